# Cross build for 32-bit Windows with MinGW-w64 from Linux (scripts/windows.sh:
# build-windows-32/).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KORVATH_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
