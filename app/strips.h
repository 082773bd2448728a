// What the AVX2 strip files share: the test for the instructions they need (x86-64 with AVX2,
// chosen at run time) and the compiler target their functions are built for. Only the strip
// files include this.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#define STRIP_TARGET __attribute__((target("avx2")))

inline bool machine_has_strips() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif
