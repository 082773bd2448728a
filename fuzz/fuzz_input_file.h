// The readers read files by name, through the library's file calls and the stand-in's
// multimedia file layer. Each fuzz input is put into one in-memory file per process (memfd),
// named by its /proc/self/fd path: the readers open, seek, read and close it with their real
// calls, and no disk is touched.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/memory/memory_backend.h"

inline int fuzz_input_descriptor() {
  static const int fd = [] {
    int made = memfd_create("korvath-fuzz-input", MFD_CLOEXEC);
    if (made < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return made;
  }();
  return fd;
}

inline const char* fuzz_input_path() {
  static const std::string path = "/proc/self/fd/" + std::to_string(fuzz_input_descriptor());
  return path.c_str();
}

// False when the file cannot be written (the input is then skipped).
inline bool write_fuzz_input(const unsigned char* data, size_t size) {
  const int fd = fuzz_input_descriptor();
  if (ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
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
