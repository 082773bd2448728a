# libFuzzer targets for the two image readers (configure with -DCMAKE_CXX_COMPILER=clang++).
# The readers are compiled into each target with coverage and the sanitizers; the rest of the
# system (console, files, memory backend, and the frame they reach) is linked as usual.
set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
file(GLOB fuzz_reader_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/image/*.cpp)
foreach(target fuzz_gif_reader fuzz_raw_reader)
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp ${fuzz_reader_sources})
  target_compile_options(${target} PRIVATE ${fuzz_flags})
  target_link_options(${target} PRIVATE ${fuzz_flags})
  korvath_link(${target} korvath_app korvath_zorv korvath_backend_memory korvath_platform)
  korvath_deliverable_setting(${target} 0)
endforeach()
