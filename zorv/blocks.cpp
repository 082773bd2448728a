// Screen blocks: rectangles of the work screen saved into heap memory and drawn back, opaque
// or with colour 255 transparent.
//
// A grab that reaches outside the work screen stores 0 for those pixels; a paste whose source
// rectangle reaches outside its block draws nothing, as does a paste that reaches past an
// edge after the vertical clipping. So neither ever touches memory outside the screen or the
// block.
#include <cstring>

#include "zorv/pixel_address.h"
#include "zorv/backend.h"

ScreenBlock* new_block_record(ScreenBlock** block) {
  auto* record = static_cast<ScreenBlock*>(heap_get(sizeof(ScreenBlock)));
  *block = record;
  if (record) {
    record->width = 0;
    record->height = 0;
    record->mode = 0;
    record->pixels = nullptr;
  }
  return record;
}

void free_block_record(ScreenBlock** block) {
  if (!*block) return;
  if ((*block)->mode != 0) heap_release(&(*block)->pixels);
  (*block)->mode = 0;
  heap_release(block);
}

namespace {

// Row `row` of the grab rectangle: the screen's pixels from column x on, 0 where the
// rectangle lies off the screen.
void grab_row(unsigned char* screen, unsigned char* into, int x, int y, int width) {
  if (y < 0 || y >= SCREEN_HEIGHT) {
    std::memset(into, 0, static_cast<std::size_t>(width));
    return;
  }
  long long first = x < 0 ? 0 : x;  // first and last screen columns inside the rectangle
  long long last = static_cast<long long>(x) + width - 1;
  if (last > SCREEN_WIDTH - 1) last = SCREEN_WIDTH - 1;
  if (first > last) {
    std::memset(into, 0, static_cast<std::size_t>(width));
    return;
  }
  int lead = static_cast<int>(first - x);
  int count = static_cast<int>(last - first + 1);
  std::memset(into, 0, static_cast<std::size_t>(lead));
  const unsigned char* from = pixel_address(screen, static_cast<int>(first), y);
  if (work_screen.zoom_factor == 1) {
    std::memcpy(into + lead, from, static_cast<std::size_t>(count));
  } else {
    // The top-left byte of each z x z square.
    for (int j = 0; j < count; ++j) into[lead + j] = from[j * work_screen.zoom_factor];
  }
  std::memset(into + lead + count, 0, static_cast<std::size_t>(width - lead - count));
}

}  // namespace

void grab_block(ScreenBlock** block, int x, int y, int width, int height) {
  unsigned char* screen = acquire_work_screen();
  if (!screen) return;
  ScreenBlock* record = *block;
  if (!record) {
    release_work_screen();
    return;
  }
  if (record->mode == 0 || record->width != width || record->height != height) {
    if (record->mode != 0) heap_release(&record->pixels);
    record->mode = 0;
    // A negative size asks for no block at all (heap_get refuses it).
    long long size = width < 0 || height < 0 ? -1 : static_cast<long long>(width) * height;
    record->pixels = static_cast<unsigned char*>(heap_get(size));
    if (record->pixels) {
      record->mode = 1;
      record->width = width;
      record->height = height;
    }
  }
  if (record->mode != 0) {
    for (int i = 0; i < height; ++i) {
      long long row = static_cast<long long>(y) + i;
      int screen_row = row < -1 ? -1 : row > SCREEN_HEIGHT ? SCREEN_HEIGHT : static_cast<int>(row);
      grab_row(screen, record->pixels + static_cast<std::size_t>(i) * width, x, screen_row, width);
    }
  }
  release_work_screen();
}

void paste_block(ScreenBlock** block, int dx, int dy, int sx, int sy, int width, int height) {
  unsigned char* screen = acquire_work_screen();
  if (!screen) return;
  ScreenBlock* record = *block;
  if (!record) {
    release_work_screen();
    return;
  }
  // 64 bits, so that no adjustment can overflow.
  long long top = dy, source_top = sy, rows = height, w = width;
  if (top < 0 && top + rows > SCREEN_HEIGHT) {
    // Taller than the screen on both sides: rejected below.
  } else if (top < 0) {
    rows += top;
    source_top -= top;
    top = 0;
  } else if (top + rows > SCREEN_HEIGHT) {
    rows = SCREEN_HEIGHT - top;
  }
  bool drawn = rows > 0 && dx >= 0 && top >= 0 && sx >= 0 && source_top >= 0 && dx < SCREEN_WIDTH &&
               top < SCREEN_HEIGHT && dx + w <= SCREEN_WIDTH && top + rows <= SCREEN_HEIGHT &&
               record->mode != 0;
  // The source rectangle must lie inside the block.
  drawn = drawn && w >= 0 && sx + w <= record->width && source_top + rows <= record->height;
  if (drawn) {
    int z = work_screen.zoom_factor;
    for (long long i = 0; i < rows; ++i) {
      const unsigned char* from = record->pixels + (source_top + i) * record->width + sx;
      unsigned char* to = pixel_address(screen, dx, static_cast<int>(top + i));
      if (record->mode == 1 && z == 1) {
        std::memcpy(to, from, static_cast<std::size_t>(w));
        continue;
      }
      for (long long j = 0; j < w; ++j) {
        if (record->mode != 1 && from[j] == 255) continue;
        store_pixel(to + j * z, from[j]);
      }
    }
  }
  release_work_screen();
}

void paste_whole_block(ScreenBlock** block, int x, int y) {
  if (!*block) return;
  paste_block(block, x, y, 0, 0, (*block)->width, (*block)->height);
}
