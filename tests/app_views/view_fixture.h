// What the view tests share: a fresh stand-in, library and world per case on the memory
// backend, logical access to its buffers, and wall images laid against inaccessible pages so
// that a read outside the image faults at once.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include "platform/windows.h"
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "app/views.h"
#include "app/views_testing.h"
#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "tests/support/reset_list.h"
#include "zorv/zorv.h"

// The viewport both views draw in, both bounds included.
constexpr int kViewLeft = VIEW_LEFT, kViewRight = VIEW_RIGHT, kViewTop = VIEW_TOP,
              kViewBottom = VIEW_BOTTOM;

inline bool in_viewport(int x, int y) {
  return x >= kViewLeft && x <= kViewRight && y >= kViewTop && y <= kViewBottom;
}

// Logical pixel (x, y) of a 640 x 400 work screen stored with the given orientation.
inline unsigned char& logical_pixel(unsigned char* work, int orientation, int x, int y) {
  int row = orientation == -1 ? y : SCREEN_HEIGHT - 1 - y;
  return work[static_cast<std::ptrdiff_t>(row) * SCREEN_WIDTH + x];
}

// A wall image in its own pages with an inaccessible page on both sides; `at_end` puts its last
// byte against the page after it (catches overruns), otherwise its first byte against the page
// before it (catches underruns).
class GuardedImage {
 public:
  GuardedImage(int width, int height, bool at_end,
               const std::function<unsigned char(int u, int v)>& texel)
      : width_(width), height_(height) {
#ifdef _WIN32
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    page_ = system.dwPageSize;
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    size_t bytes = static_cast<size_t>(width) * height;
    size_t body = (bytes + page_ - 1) / page_ * page_;
    if (body == 0) body = page_;
    size_ = body + 2 * page_;
#ifdef _WIN32
    void* region = VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (region == nullptr) throw std::bad_alloc();
#else
    void* region = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::bad_alloc();
#endif
    region_ = static_cast<unsigned char*>(region);
    pixels_ = region_ + page_ + (at_end ? body - bytes : 0);
    for (int v = 0; v < height; ++v)
      for (int u = 0; u < width; ++u) pixels_[static_cast<size_t>(v) * width + u] = texel(u, v);
#ifdef _WIN32
    DWORD before;
    VirtualProtect(region_, page_, PAGE_NOACCESS, &before);
    VirtualProtect(region_ + page_ + body, page_, PAGE_NOACCESS, &before);
  }
  ~GuardedImage() { VirtualFree(region_, 0, MEM_RELEASE); }
#else
    mprotect(region_, page_, PROT_NONE);
    mprotect(region_ + page_ + body, page_, PROT_NONE);
  }
  ~GuardedImage() { munmap(region_, size_); }
#endif
  GuardedImage(const GuardedImage&) = delete;
  GuardedImage& operator=(const GuardedImage&) = delete;

  const unsigned char* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  unsigned char at(int u, int v) const { return pixels_[static_cast<size_t>(v) * width_ + u]; }
  void set(int u, int v, unsigned char value) {
    pixels_[static_cast<size_t>(v) * width_ + u] = value;
  }
  // Makes it the loaded wall image.
  void install() const {
    WallImage.pixels = pixels_;
    WallImage.width = width_;
    WallImage.height = height_;
  }

 private:
  int width_, height_;
  size_t page_ = 0, size_ = 0;
  unsigned char* region_ = nullptr;
  unsigned char* pixels_ = nullptr;
};

// Every case starts from a fresh stand-in, library and world on the windowed memory layout.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { start(-1); }
  void TearDown() override {
    marker_lines_hook = nullptr;
    wall_quad_hook = nullptr;
    shuffled_rows_hook = nullptr;
    scalar_columns_only = false;
    WallImage.pixels = nullptr;
    memory_backend_stop();
  }

  void start(int orientation) {
    reset_for_test();
    memory_backend_start(memory_layout_windowed(orientation));
    orientation_ = orientation;
    init_world();
  }
  void restart(int orientation) {
    memory_backend_stop();
    start(orientation);
  }

  // The buffer the next drawing goes to, and the one presented last.
  unsigned char* drawing() { return memory_drawing_buffer() + work_screen.work_offset; }
  unsigned char* shown() { return memory_shown_buffer() + work_screen.work_offset; }
  unsigned char& at(unsigned char* work, int x, int y) {
    return logical_pixel(work, orientation_, x, y);
  }
  void fill(unsigned char* work, unsigned char value) {
    std::memset(work, value, SCREEN_WIDTH * SCREEN_HEIGHT);
  }

  int orientation_ = -1;
};
