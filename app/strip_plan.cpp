// The column planner four columns at a time, on x86-64 machines with AVX2 (chosen at run
// time); elsewhere plan_columns plans every face.
//
// Every value of plan_columns is an integer below 2^52 in magnitude here, so a double holds it
// exactly, and so do the sums, differences and products the planner makes of them. Shifts
// right are floors of exact quotients by powers of two. The two divisions are made by the
// divider: for |n| and |d| below 2^53 the correctly rounded quotient of n / d lies closer to it
// than 1 / |d|, and a quotient that is no integer lies at least that far from one, so both
// truncate alike. Faces whose values could leave that range, and the rare ones with a column
// whose ray runs along the face or whose texture rows would need the cut at the image's last
// row, are left to plan_columns.
#include "app/strip_plan.h"

#include "app/strips.h"

#if defined(__x86_64__)

namespace {

// Four doubles holding unsigned 32-bit integers, as those integers.
STRIP_TARGET inline __m128i to_u32(__m256d v) {
  const __m256d half = _mm256_set1_pd(2147483648.0);
  return _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(v, half)),
                       _mm_set1_epi32(static_cast<int>(0x80000000u)));
}

STRIP_TARGET inline __m256d floor_by(__m256d v, double power_of_two) {
  return _mm256_floor_pd(_mm256_mul_pd(v, _mm256_set1_pd(1.0 / power_of_two)));
}

STRIP_TARGET inline __m256d broadcast(int64_t v) { return _mm256_set1_pd(static_cast<double>(v)); }

STRIP_TARGET int plan_four(const FaceSetup& f, const unsigned char* texels, int64_t pitch,
                           CoverCheck* cover) {
  if (f.first > f.last) return 0;
  const int count = static_cast<int>(f.last - f.first + 1);
  if (!plannable_in_doubles(f, 4)) return -1;
  const double texture_rows = static_cast<double>(f.b * 65536);
  const __m256d lane = _mm256_setr_pd(0, 1, 2, 3);
  const __m256d four = _mm256_set1_pd(4);
  __m256d i = _mm256_add_pd(broadcast(f.first), lane);
  __m256d Bf = _mm256_add_pd(broadcast(f.Bf), _mm256_mul_pd(lane, broadcast(f.dB)));
  __m256d Tf = _mm256_add_pd(broadcast(f.Tf), _mm256_mul_pd(lane, broadcast(f.dT)));
  __m256d U = _mm256_add_pd(broadcast(f.U), _mm256_mul_pd(lane, broadcast(f.du)));
  const __m256d dB4 = broadcast(4 * f.dB), dT4 = broadcast(4 * f.dT), du4 = broadcast(4 * f.du);
  const __m256d s = broadcast(f.s), X2 = broadcast(f.X2);
  const __m256d K = broadcast(f.K), W = broadcast(f.W);
  const __m256d centre = broadcast(VIEW_CENTRE_X), ray_scale = broadcast(RAY_SCALE);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1);
  const __m256d last_column = broadcast(f.a - 1);
  const __m256d top_row = broadcast(VIEW_TOP), end_row = broadcast(VIEW_BOTTOM + 1);
  const __m256d rows = _mm256_set1_pd(texture_rows);
  bool splits = false, covered_some = false;
  for (int n = 0; n < count; n += 4) {
    const int here_count = count - n < 4 ? count - n : 4;
    const __m256d here =
        _mm256_cmp_pd(lane, _mm256_set1_pd(static_cast<double>(here_count)), _CMP_LT_OQ);
    __m256d c;
    if (!f.parallel) {
      const __m256d e = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(i, centre), ray_scale), K);
      const __m256d num = _mm256_mul_pd(W, _mm256_sub_pd(i, X2));
      c = _mm256_add_pd(s, _mm256_round_pd(_mm256_div_pd(num, e),
                                           _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    } else {
      c = _mm256_add_pd(s, floor_by(U, 65536));
      U = _mm256_add_pd(U, du4);
    }
    c = _mm256_min_pd(_mm256_max_pd(c, zero), last_column);
    const __m256d ybot = _mm256_min_pd(floor_by(Bf, 32768), end_row);
    __m256d ytop = floor_by(Tf, 32768);
    const __m256d spread = _mm256_add_pd(floor_by(_mm256_sub_pd(Bf, Tf), 32768), one);
    __m256d behind = zero, covered = zero, cover_top = zero, cover_bottom = zero;
    if (cover != nullptr) {
      alignas(16) short ct[4] = {0, 0, 0, 0}, cb[4] = {0, 0, 0, 0};
      const short* top_at = cover->top + n;
      const short* bottom_at = cover->bottom + n;
      if (here_count < 4) {
        for (int k = 0; k < here_count; ++k) {
          ct[k] = top_at[k];
          cb[k] = bottom_at[k];
        }
        top_at = ct;
        bottom_at = cb;
      }
      cover_top = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(
          reinterpret_cast<const __m128i*>(top_at))));
      cover_bottom = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(
          reinterpret_cast<const __m128i*>(bottom_at))));
      behind = _mm256_and_pd(here, _mm256_cmp_pd(cover_top, cover_bottom, _CMP_LT_OQ));
      covered = _mm256_and_pd(
          behind,
          _mm256_and_pd(_mm256_cmp_pd(_mm256_max_pd(ytop, top_row), cover_top, _CMP_GE_OQ),
                        _mm256_cmp_pd(ybot, cover_bottom, _CMP_LE_OQ)));
    }
    const __m256d spread_out = _mm256_and_pd(here, _mm256_cmp_pd(spread, zero, _CMP_GT_OQ));
    const __m256d planned = _mm256_andnot_pd(covered, spread_out);
    const __m256d F = _mm256_and_pd(
        spread_out, _mm256_round_pd(_mm256_div_pd(rows, _mm256_blendv_pd(one, spread, spread_out)),
                                    _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    const __m256d above = _mm256_cmp_pd(ytop, top_row, _CMP_LT_OQ);
    const __m256d H = _mm256_and_pd(above, _mm256_mul_pd(_mm256_sub_pd(top_row, ytop), F));
    ytop = _mm256_max_pd(ytop, top_row);
    const __m256d drawn = _mm256_and_pd(planned, _mm256_cmp_pd(ybot, ytop, _CMP_GT_OQ));
    // The cut at the image's last row: a guard the faces of the view never need.
    const __m256d last_H =
        _mm256_add_pd(H, _mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(ybot, ytop), one), F));
    const __m256d stepped = _mm256_and_pd(drawn, _mm256_cmp_pd(F, zero, _CMP_GT_OQ));
    if (_mm256_movemask_pd(_mm256_and_pd(stepped, _mm256_cmp_pd(last_H, rows, _CMP_GE_OQ))) != 0) {
      return -1;
    }
    const __m256d texture_column = _mm256_andnot_pd(covered, c);
    const __m256d top = _mm256_blendv_pd(top_row, ytop, drawn);
    const __m256d bottom = _mm256_blendv_pd(top_row, ybot, drawn);
    const __m128i columns = _mm256_cvttpd_epi32(texture_column);
    const __m128i tops = _mm256_cvttpd_epi32(top), bottoms = _mm256_cvttpd_epi32(bottom);
    const __m128i Hs = to_u32(_mm256_and_pd(drawn, H)), Fs = to_u32(_mm256_and_pd(drawn, F));
    // texels + texture column x pitch, four pointers (the pitch is the image's height or 1).
    const __m256i texels_at = _mm256_add_epi64(
        _mm256_set1_epi64x(reinterpret_cast<int64_t>(texels)),
        _mm256_mul_epi32(_mm256_cvtepi32_epi64(columns), _mm256_set1_epi64x(pitch)));
    FacePlan& p = face_plan;
    if (here_count == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.texels + n), texels_at);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p.texture_column + n), columns);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p.top + n), tops);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p.bottom + n), bottoms);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p.H + n), Hs);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p.F + n), Fs);
    } else {
      alignas(32) const unsigned char* at[4];
      alignas(16) int c4[4], t4[4], b4[4];
      alignas(16) uint32_t h4[4], f4[4];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), texels_at);
      _mm_store_si128(reinterpret_cast<__m128i*>(c4), columns);
      _mm_store_si128(reinterpret_cast<__m128i*>(t4), tops);
      _mm_store_si128(reinterpret_cast<__m128i*>(b4), bottoms);
      _mm_store_si128(reinterpret_cast<__m128i*>(h4), Hs);
      _mm_store_si128(reinterpret_cast<__m128i*>(f4), Fs);
      for (int k = 0; k < here_count; ++k) {
        p.texels[n + k] = at[k];
        p.texture_column[n + k] = c4[k];
        p.top[n + k] = t4[k];
        p.bottom[n + k] = b4[k];
        p.H[n + k] = h4[k];
        p.F[n + k] = f4[k];
      }
    }
    const __m256d in_front = _mm256_and_pd(drawn, behind);
    splits = splits || _mm256_movemask_pd(_mm256_and_pd(
                           in_front, _mm256_or_pd(_mm256_cmp_pd(top, cover_bottom, _CMP_GT_OQ),
                                                  _mm256_cmp_pd(bottom, cover_top, _CMP_LT_OQ)))) != 0;
    covered_some = covered_some || _mm256_movemask_pd(covered) != 0;
    i = _mm256_add_pd(i, four);
    Bf = _mm256_add_pd(Bf, dB4);
    Tf = _mm256_add_pd(Tf, dT4);
  }
  if (cover != nullptr) {
    cover->splits = cover->splits || splits;
    cover->covered_some = cover->covered_some || covered_some;
  }
  return count;
}

}  // namespace

int plan_columns_by_four(const FaceSetup& f, const unsigned char* texels, int64_t pitch,
                         CoverCheck* cover) {
  return machine_has_strips() ? plan_four(f, texels, pitch, cover) : -1;
}

#else

int plan_columns_by_four(const FaceSetup&, const unsigned char*, int64_t, CoverCheck*) {
  return -1;
}

#endif
