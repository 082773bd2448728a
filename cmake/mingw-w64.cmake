# What the two Windows cross builds share (cmake/mingw-w64-x86_64.cmake, cmake/mingw-w64-i686.cmake
# set KORVATH_MINGW_PREFIX and the processor, then include this). The C and C++ runtimes are
# linked statically, so the programs need nothing beside them on a Windows machine.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KORVATH_MINGW_PREFIX}-gcc-posix)  # posix threads: Google Test needs std::mutex
set(CMAKE_CXX_COMPILER ${KORVATH_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVATH_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVATH_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The optimisation of the Linux build (GCC 12 at -O3 warns falsely on some vector resizes).
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
