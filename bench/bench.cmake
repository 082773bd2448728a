# gif_decode_bench: the GIF reader beside giflib (a reference here only, never linked into the
# programs). The reader's library reaches the frame, and the frame the application entry, so
# the benchmark links the system as a program does.
find_package(GIF REQUIRED)
add_executable(gif_decode_bench gif_decode_bench.cpp)
korvath_link(gif_decode_bench korvath_image korvath_app korvath_zorv korvath_backend_memory korvath_platform)
korvath_deliverable_setting(gif_decode_bench 0)
target_link_libraries(gif_decode_bench PRIVATE benchmark::benchmark GIF::GIF)

# view_bench: both views' frame time beside a memset and a memcpy of the work screen.
add_executable(view_bench view_bench.cpp)
korvath_link(view_bench korvath_app korvath_image korvath_zorv korvath_backend_memory korvath_platform)
korvath_deliverable_setting(view_bench 0)
target_link_libraries(view_bench PRIVATE benchmark::benchmark)
