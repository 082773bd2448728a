# wallimage: the image readers on the memory backend. The backend's shutdown reaches the frame,
# and the frame the application's entry, so the tool links the whole system like a program.
if(WIN32)
  # No libpng on Windows: the tools write PNG through the platform's imaging component.
  add_library(korvath_wic_png STATIC ${CMAKE_CURRENT_SOURCE_DIR}/png/wic_png.cpp)
  target_link_libraries(korvath_wic_png PUBLIC ole32 windowscodecs uuid)
  set(png_library korvath_wic_png)
else()
  find_package(PNG REQUIRED)
  set(png_library PNG::PNG)
endif()
korvath_link(wallimage korvath_image korvath_app korvath_zorv korvath_backend_memory korvath_platform)
korvath_deliverable_setting(wallimage 0)
target_link_libraries(wallimage PRIVATE ${png_library})

# maze_render: one frame of either view off-screen, on the memory backend; like wallimage it
# reaches the frame through the backend's shutdown.
korvath_link(maze_render korvath_app korvath_image korvath_zorv korvath_backend_memory korvath_platform)
korvath_deliverable_setting(maze_render 0)
target_link_libraries(maze_render PRIVATE ${png_library})
