# Cross build for 64-bit ARM Linux (scripts/arm64.sh: build-arm64/) with Debian's
# gcc-aarch64-linux-gnu, against the arm64 multiarch -dev packages (.ci/packages): their
# headers sit in /usr/include, their libraries and pkg-config files in
# /usr/lib/aarch64-linux-gnu. The build's tools and tests run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Only the arm64 libraries: CMake's own searches take the multiarch folder from
# CMAKE_LIBRARY_ARCHITECTURE, and pkg-config reads only the arm64 .pc files, so a library
# found by pkg-config needs nothing but its :arm64 package.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# The arm64 loader and libraries are installed beside the host's (/lib/ld-linux-aarch64.so.1),
# so qemu needs no root of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
