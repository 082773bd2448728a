# Cross build for 64-bit Windows with MinGW-w64 from Linux (scripts/windows.sh: build-windows/).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KORVATH_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
