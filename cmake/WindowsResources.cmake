# The resources of the Windows programs: the icon (drawn at build time by make_icon, every size
# in one .ico, tools/CMakeLists.txt), version information and the manifest, compiled per
# program from platform/win32/resources.rc.in.
set(KORVATH_ICON_FILE ${CMAKE_BINARY_DIR}/korvath.ico)
set(KORVATH_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/platform/win32/korvath.manifest)
# The programs as linked, with their symbols (the ones in bin/ are stripped).
set(KORVATH_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)

# korvath_windows_resources(TARGET DESCRIPTION): DESCRIPTION is the file's description, which
# Windows shows for the program (Task Manager, the file's properties).
function(korvath_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(KORVATH_FILE_NAME ${target})
  set(KORVATH_FILE_DESCRIPTION ${description})
  set(KORVATH_VERSION_QUAD "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(KORVATH_VERSION ${PROJECT_VERSION})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/platform/win32/resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The script names the resources by the numbers the program frame loads.
  korvath_include_root(${target} platform/resources.h)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${KORVATH_ICON_FILE};${KORVATH_MANIFEST_FILE}")
  add_dependencies(${target} korvath_icon)
  # Release files go out stripped; the same link with its symbols is kept in symbols/, for the
  # check that no test code is in them (test_symbols.py).
  set_property(GLOBAL APPEND PROPERTY KORVATH_WINDOWS_PROGRAMS ${target})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVATH_SYMBOLS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${KORVATH_SYMBOLS_DIR}/
    COMMAND "$<$<CONFIG:Release>:${CMAKE_STRIP};--strip-all;$<TARGET_FILE:${target}>>"
    VERBATIM COMMAND_EXPAND_LISTS)
endfunction()
