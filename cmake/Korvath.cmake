# Helpers shared by the folders' lists.
#
# The library calls the backend and the application entry, and they call the library back, so
# the static libraries depend on each other in a circle: link them as one group.
function(korvath_link target)
  if(EMSCRIPTEN)
    # wasm-ld, like lld, finds symbols in any archive whatever the order.
    target_link_libraries(${target} PRIVATE ${ARGN})
  else()
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${ARGN}>")
  endif()
endfunction()

# The one build setting of a deliverable: 1 for the full-screen build, 0 for the windowed one.
# It defines `fullscreen_build`, read by the frame (window class) and the title screen (its wait).
function(korvath_deliverable_setting target fullscreen)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/deliverable_setting.cpp)
  # Per target, not per source file: one folder may hold programs of both settings.
  target_compile_definitions(${target} PRIVATE KORVATH_FULLSCREEN_BUILD=${fullscreen})
endfunction()

# A static library of every .cpp in the calling folder (optionally leaving some out).
function(korvath_folder_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX ".*/${x}$")
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
endfunction()
