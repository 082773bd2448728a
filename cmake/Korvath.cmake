# The one build setting of a deliverable: 1 for the full-screen build, 0 for the windowed one.
# It defines `fullscreen_build`, read by the frame (window class) and the title screen (its wait).
function(korvath_deliverable_setting target fullscreen)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/deliverable_setting.cpp)
  # Per target, not per source file: one folder may hold programs of both settings.
  target_compile_definitions(${target} PRIVATE KORVATH_FULLSCREEN_BUILD=${fullscreen})
endfunction()
