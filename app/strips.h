// What the AVX2 strip files share: the test for the instructions they need (x86-64 with AVX2,
// chosen at run time), the compiler target their functions are built for, and tiles of 64
// columns that fit the screen's cache lines. Only the strip files include this.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "app/view_hooks.h"

// Each function starts a cache line, so that how its loops meet the instruction cache does not
// change with where the linker puts it (which moves the frame time by several per cent).
#define STRIP_TARGET __attribute__((target("avx2"), aligned(64)))

inline bool machine_has_strips() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Tiles of 64 columns start at columns whose bytes begin a cache line (rows are 640 bytes
// apart, so every row has the same alignment): the columns origin + 64 k, for the screen whose
// row 0 is at `row0`. The tests move the origin to try every alignment.
inline int strip_tile_origin(const unsigned char* row0) {
  const int to_line = static_cast<int>((64 - reinterpret_cast<uintptr_t>(row0) % 64) % 64);
  return (to_line + view_hook_tile_shift()) % 64;
}

// The first column of the tile that holds column x.
inline int strip_tile_of(int x, int origin) { return origin + ((x - origin + 64) / 64 - 1) * 64; }

#endif
