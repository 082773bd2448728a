// The column planner eight columns at a time, on x86-64 machines with AVX-512 F, DQ and VL
// (chosen at run time); elsewhere plan_columns plans every face.
//
// Every step is plan_columns' own in 64-bit lanes, with two divisions made by the
// floating-point divider: for |n| and |d| below 2^53 the correctly rounded quotient of n / d
// lies closer to it than 1 / |d|, and a quotient that is no integer lies at least that far
// from one, so both truncate alike. Faces whose products could reach that range, and the rare
// ones with a column whose ray runs along the face or whose texture rows would need the cut
// at the image's last row, are left to plan_columns.
#include "app/wide_plan.h"

#if defined(__x86_64__)

// The compiler's AVX-512 intrinsics leave their unused pass-through operand undefined on purpose,
// which its uninitialized-value warnings report wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

#define PLAN_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))

namespace {

const bool has_wide_plan = __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512dq") &&
                           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");

// Products below this are exact in a double, with room for one rounding of their bound.
constexpr double EXACT = 4503599627370496.0;  // 2^52

PLAN_TARGET int plan_wide(const FaceSetup& f, const unsigned char* texels, int64_t pitch,
                          CoverCheck* cover) {
  if (f.first > f.last) return 0;
  const int count = static_cast<int>(f.last - f.first + 1);
  if (!f.parallel) {
    // (i - VIEW_CENTRE_X) x RAY_SCALE - K is 0 only where K is a multiple of RAY_SCALE.
    if (f.ray_offset % RAY_SCALE == 0) {
      const int64_t along = VIEW_CENTRE_X + f.ray_offset / RAY_SCALE;
      if (along >= f.first && along <= f.last) return -1;
    }
    const double reach = static_cast<double>(
        std::max(std::llabs(f.first - f.origin_column), std::llabs(f.last - f.origin_column)));
    if (static_cast<double>(std::llabs(f.column_scale)) * reach >= EXACT ||
        static_cast<double>(std::llabs(f.ray_offset)) + 1e6 >= EXACT) {
      return -1;
    }
  }
  const int64_t texture_rows = f.image_rows * TEXTURE_UNIT;
  const __m512i lane = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i eight = _mm512_set1_epi64(8);
  __m512i i = _mm512_add_epi64(_mm512_set1_epi64(f.first), lane);
  __m512i Bf = _mm512_add_epi64(_mm512_set1_epi64(f.bottom_edge),
                                _mm512_mullo_epi64(lane, _mm512_set1_epi64(f.bottom_step)));
  __m512i Tf = _mm512_add_epi64(_mm512_set1_epi64(f.top_edge),
                                _mm512_mullo_epi64(lane, _mm512_set1_epi64(f.top_step)));
  __m512i U = _mm512_add_epi64(_mm512_set1_epi64(f.parallel_column),
                               _mm512_mullo_epi64(lane, _mm512_set1_epi64(f.parallel_step)));
  const __m512i dB8 = _mm512_set1_epi64(8 * f.bottom_step), dT8 = _mm512_set1_epi64(8 * f.top_step);
  const __m512i du8 = _mm512_set1_epi64(8 * f.parallel_step);
  const __m512i s = _mm512_set1_epi64(f.first_texture_column),
                X2 = _mm512_set1_epi64(f.origin_column);
  const __m512i K = _mm512_set1_epi64(f.ray_offset), W = _mm512_set1_epi64(f.column_scale);
  const __m512i centre = _mm512_set1_epi64(VIEW_CENTRE_X), zero = _mm512_setzero_si512();
  const __m512i last_column = _mm512_set1_epi64(f.image_columns - 1);
  const __m512i top_row = _mm512_set1_epi64(VIEW_TOP);
  const __m512i end_row = _mm512_set1_epi64(VIEW_BOTTOM + 1);
  const __m512i rows = _mm512_set1_epi64(texture_rows), one = _mm512_set1_epi64(1);
  const __m512d rows_d = _mm512_set1_pd(static_cast<double>(texture_rows));
  const __m512i base = _mm512_set1_epi64(reinterpret_cast<int64_t>(texels));
  const __m512i texel_pitch = _mm512_set1_epi64(pitch);
  bool splits = false, covered_some = false;
  for (int n = 0; n < count; n += 8) {
    const __mmask8 here = count - n >= 8 ? 0xFF : static_cast<__mmask8>((1u << (count - n)) - 1);
    __m512i c;
    if (!f.parallel) {
      const __m512i e = _mm512_sub_epi64(_mm512_slli_epi64(_mm512_sub_epi64(i, centre), 8), K);
      const __m512i num = _mm512_mullo_epi64(W, _mm512_sub_epi64(i, X2));
      c = _mm512_add_epi64(
          s, _mm512_cvttpd_epi64(_mm512_div_pd(_mm512_cvtepi64_pd(num), _mm512_cvtepi64_pd(e))));
    } else {
      c = _mm512_add_epi64(s, _mm512_srai_epi64(U, TEXTURE_SHIFT));
      U = _mm512_add_epi64(U, du8);
    }
    c = _mm512_min_epi64(_mm512_max_epi64(c, zero), last_column);
    const __m512i ybot = _mm512_min_epi64(_mm512_srai_epi64(Bf, EDGE_SHIFT), end_row);
    __m512i ytop = _mm512_srai_epi64(Tf, EDGE_SHIFT);
    const __m512i spread =
        _mm512_add_epi64(_mm512_srai_epi64(_mm512_sub_epi64(Bf, Tf), EDGE_SHIFT), one);
    __mmask8 behind = 0, covered = 0;
    __m512i cover_top = zero, cover_bottom = zero;
    if (cover != nullptr) {
      cover_top = _mm512_cvtepi16_epi64(_mm_maskz_loadu_epi16(here, cover->top + n));
      cover_bottom = _mm512_cvtepi16_epi64(_mm_maskz_loadu_epi16(here, cover->bottom + n));
      behind = _mm512_mask_cmplt_epi64_mask(here, cover_top, cover_bottom);
      covered = _mm512_mask_cmple_epi64_mask(
          _mm512_mask_cmpge_epi64_mask(behind, _mm512_max_epi64(ytop, top_row), cover_top), ybot,
          cover_bottom);
    }
    const __mmask8 spread_out = _mm512_mask_cmpgt_epi64_mask(here, spread, zero);
    const __mmask8 planned = spread_out & static_cast<__mmask8>(~covered);
    const __m512i F = _mm512_maskz_cvttpd_epi64(
        spread_out, _mm512_div_pd(rows_d, _mm512_cvtepi64_pd(
                                              _mm512_mask_blend_epi64(spread_out, one, spread))));
    const __mmask8 above = _mm512_cmplt_epi64_mask(ytop, top_row);
    const __m512i H = _mm512_maskz_mullo_epi64(above, _mm512_sub_epi64(top_row, ytop), F);
    ytop = _mm512_max_epi64(ytop, top_row);
    const __mmask8 drawn = _mm512_mask_cmpgt_epi64_mask(planned, ybot, ytop);
    // The cut at the image's last row: a guard the faces of the view never need.
    const __m512i last_H = _mm512_add_epi64(
        H, _mm512_mullo_epi64(_mm512_sub_epi64(_mm512_sub_epi64(ybot, ytop), one), F));
    const __mmask8 stepped = _mm512_mask_cmpgt_epi64_mask(drawn, F, zero);
    if (_mm512_mask_cmpge_epi64_mask(stepped, last_H, rows) != 0) {
      return -1;
    }
    const __m512i texture_column = _mm512_maskz_mov_epi64(static_cast<__mmask8>(~covered), c);
    const __m512i texels_at =
        _mm512_add_epi64(base, _mm512_mullo_epi64(texture_column, texel_pitch));
    _mm512_mask_storeu_epi64(face_plan.texels + n, here, texels_at);
    _mm256_mask_storeu_epi32(face_plan.texture_column + n, here,
                             _mm512_cvtepi64_epi32(texture_column));
    const __m512i top = _mm512_mask_blend_epi64(drawn, top_row, ytop);
    const __m512i bottom = _mm512_mask_blend_epi64(drawn, top_row, ybot);
    _mm256_mask_storeu_epi32(face_plan.top + n, here, _mm512_cvtepi64_epi32(top));
    _mm256_mask_storeu_epi32(face_plan.bottom + n, here, _mm512_cvtepi64_epi32(bottom));
    _mm256_mask_storeu_epi32(face_plan.H + n, here,
                             _mm512_cvtepi64_epi32(_mm512_maskz_mov_epi64(drawn, H)));
    _mm256_mask_storeu_epi32(face_plan.F + n, here,
                             _mm512_cvtepi64_epi32(_mm512_maskz_mov_epi64(drawn, F)));
    splits = splits || (_mm512_mask_cmpgt_epi64_mask(drawn & behind, top, cover_bottom) |
                        _mm512_mask_cmplt_epi64_mask(drawn & behind, bottom, cover_top)) != 0;
    covered_some = covered_some || covered != 0;
    i = _mm512_add_epi64(i, eight);
    Bf = _mm512_add_epi64(Bf, dB8);
    Tf = _mm512_add_epi64(Tf, dT8);
  }
  if (cover != nullptr) {
    cover->splits = cover->splits || splits;
    cover->covered_some = cover->covered_some || covered_some;
  }
  return count;
}

}  // namespace

int plan_columns_wide(const FaceSetup& f, const unsigned char* texels, int64_t pitch,
                      CoverCheck* cover) {
  return has_wide_plan ? plan_wide(f, texels, pitch, cover) : -1;
}

#else

int plan_columns_wide(const FaceSetup&, const unsigned char*, int64_t, CoverCheck*) { return -1; }

#endif
