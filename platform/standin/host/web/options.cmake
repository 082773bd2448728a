# The browser build's settings for every target (scripts/web.sh configures it with emcmake).
# The resume at shutdown is a C++ exception that crosses frames suspended by Asyncify, so
# exceptions are on everywhere; the host's waits are Asyncify suspensions. Static data starts
# at 64 KiB, as it does on the platform: below that a pointer is taken for an atom (a class
# name given as a number).
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sGLOBAL_BASE=65536 -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sMODULARIZE=1
  -sEXPORT_NAME=korvathProgram -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS,ENV)

# Debian's em++ runs its optimiser under Node, which must find Debian's acorn module.
set(KORVATH_NODE_PATH "/usr/share/nodejs" CACHE STRING "Where Node finds acorn for em++")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=${KORVATH_NODE_PATH}")

# The build for browsers with WebAssembly SIMD (scripts/web.sh builds it beside the plain one,
# and the page picks it where the browser validates a SIMD module): the compiler may use the
# 128-bit instructions anywhere, and turns the SSSE3 intrinsics of the column blocks into them.
option(KORVATH_WASM_SIMD "Build for WebAssembly SIMD" OFF)
if(KORVATH_WASM_SIMD)
  add_compile_options(-msimd128 -mssse3)
  add_link_options(-msimd128)
endif()
