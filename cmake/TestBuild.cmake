# The libraries that carry what only tests switch (the views' hooks and in-order painter, the
# app's and the backends' resets, the memory backend's switches) are built a second time for
# the test programs, as TARGET_for_tests, with KORVATH_TESTING defined and the sources only
# that build has. The programs, the tools and the benchmarks link the first build, which is
# compiled without any of it; korvath_test (tests/CMakeLists.txt) links the second.

# korvath_test_build(TARGET [SOURCES ...]): TARGET_for_tests, made at the end of TARGET's folder
# so that it has every source and setting the folder gave TARGET.
function(korvath_test_build target)
  if(NOT KORVATH_TESTS OR EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  # The call's arguments are read when it runs: written out now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL korvath_make_test_build [[${target}]] [[${ARG_SOURCES}]])")
endfunction()

function(korvath_make_test_build target extra_sources)
  get_target_property(type ${target} TYPE)
  string(REPLACE "_LIBRARY" "" type ${type})
  get_target_property(sources ${target} SOURCES)
  set(copy ${target}_for_tests)
  add_library(${copy} ${type} ${sources} ${extra_sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
      LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
      INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_LIBRARIES
      INTERFACE_LINK_OPTIONS)
    get_target_property(value ${target} ${property})
    if(value)
      set_property(TARGET ${copy} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  target_compile_definitions(${copy} PRIVATE KORVATH_TESTING)
endfunction()

# The build a test program links in place of LIB: LIB_for_tests where there is one.
function(korvath_test_libraries out)
  set(libraries)
  foreach(library IN LISTS ARGN)
    if(TARGET ${library}_for_tests)
      list(APPEND libraries ${library}_for_tests)
    else()
      list(APPEND libraries ${library})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
