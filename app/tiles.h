// What the AVX-512 tile loops share: tiles of 64 screen columns that start where the screen's
// bytes begin a cache line, and the test for the instructions they need (x86-64 with AVX-512
// BW, VL and VBMI, chosen at run time). Only the tile files include this.
#pragma once

#if defined(__x86_64__)

// The compiler's AVX-512 intrinsics leave their unused pass-through operand undefined on purpose,
// which its uninitialized-value warnings report wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include <cstdint>

#include "app/projection.h"
#include "app/view_hooks.h"

#define TILE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

constexpr int TILE = 64;

inline bool machine_has_tiles() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}

// Tiles start at columns whose bytes begin a cache line (rows are 640 bytes apart, so every row
// has the same alignment): the columns x0 = origin + 64 k, for the screen whose row 0 is at
// `row0`. The tests move the origin to try every alignment.
inline int tile_origin(const unsigned char* row0) {
  const int to_line = static_cast<int>((TILE - reinterpret_cast<uintptr_t>(row0) % TILE) % TILE);
  return (to_line + view_hook_tile_shift()) % TILE;
}

// The first column of the tile that holds column x.
inline int tile_of(int x, int origin) { return origin + ((x - origin + TILE) / TILE - 1) * TILE; }

// A column's rows relative to a block's first row y, clamped to 0 .. 64, as bytes.
TILE_TARGET inline __m512i relative_rows(__m512i a, __m512i b, __m512i y) {
  const __m512i zero = _mm512_setzero_si512(), rows64 = _mm512_set1_epi16(64);
  const __m512i low_bytes = _mm512_set_epi8(
      126, 124, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96, 94, 92, 90, 88,
      86, 84, 82, 80, 78, 76, 74, 72, 70, 68, 66, 64, 62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42,
      40, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  a = _mm512_min_epi16(_mm512_max_epi16(_mm512_sub_epi16(a, y), zero), rows64);
  b = _mm512_min_epi16(_mm512_max_epi16(_mm512_sub_epi16(b, y), zero), rows64);
  return _mm512_permutex2var_epi8(a, low_bytes, b);
}

#endif
