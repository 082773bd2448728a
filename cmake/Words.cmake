# The words users read are written once, in docs/words.txt; docs/words.py puts them into each
# place they are read at build time. korvath_words(OUTPUT FORM [TEMPLATE FILE]) makes OUTPUT in
# that form (program-help, stand-in-help, man, html, text; see docs/words.py); a target that
# lists OUTPUT among its sources, or depends on it, has it made first.
find_program(KORVATH_PYTHON python3 HINTS /usr/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(KORVATH_WORDS ${PROJECT_SOURCE_DIR}/docs/words.txt)
set(KORVATH_WORDS_TOOL ${PROJECT_SOURCE_DIR}/docs/words.py)
# Where the C++ forms go: sources include them as "words/NAME.inc".
set(KORVATH_WORDS_INCLUDE ${CMAKE_BINARY_DIR}/generated)

function(korvath_words output form)
  cmake_parse_arguments(ARG "" "TEMPLATE" "" ${ARGN})
  set(template)
  set(depends ${KORVATH_WORDS} ${KORVATH_WORDS_TOOL})
  if(ARG_TEMPLATE)
    set(template --template ${ARG_TEMPLATE})
    list(APPEND depends ${ARG_TEMPLATE})
  endif()
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${KORVATH_PYTHON} ${KORVATH_WORDS_TOOL} ${KORVATH_WORDS} ${form} ${template}
            --out ${output}
    DEPENDS ${depends} VERBATIM)
endfunction()
