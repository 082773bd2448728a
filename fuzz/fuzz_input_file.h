// The readers read files by name: each fuzz input is written to one file per process, which
// is removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/memory/memory_backend.h"

inline const char* fuzz_input_path(const char* suffix) {
  static const std::string path = [suffix] {
    std::string p = "/tmp/korvath-fuzz-" + std::to_string(getpid()) + suffix;
    static std::string kept;
    kept = p;
    std::atexit([] { std::remove(kept.c_str()); });
    return p;
  }();
  return path.c_str();
}

// False when the file cannot be written (the input is then skipped).
inline bool write_fuzz_input(const char* path, const unsigned char* data, size_t size) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// The console and the palette upload need a display: the memory backend, started once.
inline void start_fuzz_display() {
  static const bool started = [] {
    setenv("KORVATH_HOST", "headless", 1);
    memory_backend_start(memory_layout_windowed());
    return true;
  }();
  (void)started;
}
