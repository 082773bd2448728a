# wallimage: the image readers on the memory backend. The backend's shutdown reaches the frame,
# and the frame the application's entry, so the tool links the whole system like a program.
find_package(PNG REQUIRED)
korvath_link(wallimage korvath_image korvath_app korvath_zorv korvath_backend_memory korvath_platform)
korvath_deliverable_setting(wallimage 0)
target_link_libraries(wallimage PRIVATE PNG::PNG)

# maze_render: one frame of either view off-screen, on the memory backend; like wallimage it
# reaches the frame through the backend's shutdown.
korvath_link(maze_render korvath_app korvath_image korvath_zorv korvath_backend_memory korvath_platform)
korvath_deliverable_setting(maze_render 0)
target_link_libraries(maze_render PRIVATE PNG::PNG)
