// The column planner eight columns at a time, on x86-64 machines with AVX2 (chosen at run
// time); elsewhere plan_columns plans every face.
//
// The edges and rows are 32-bit integers, eight columns a register, where every edge value the
// face's columns reach stays below 2^30 in magnitude (the faces of the view stay far below).
// The two divisions are made in doubles, four columns a register: every value they take is an
// integer below 2^52 in magnitude, so a double holds it exactly, and for |n| and |d| below
// 2^53 the correctly rounded quotient of n / d lies closer to it than 1 / |d|, while a quotient
// that is no integer lies at least that far from one, so both truncate alike. Faces outside
// those ranges, and the rare ones with a column whose ray runs along the face, are left to
// plan_columns.
//
// plan_columns' cut at the image's last texture row is never needed: with spread rows
// ((Bf - Tf) >> 15) + 1, a column's rows lie at most spread - 1 below Tf >> 15 (a floor of a
// sum exceeds the sum of the floors by at most one), so H stays at most (spread - 1) F, below
// b x 65536 since F = b x 65536 / spread. For the same reason every H drawn is below 2^32.
#include "app/strip_plan.h"

#include "app/strips.h"

#if defined(__x86_64__)

#include <cstdlib>

namespace {

constexpr int LANES = 8;

// Whether Bf, Tf and their difference stay 32-bit integers over every column planned.
bool edges_fit(const FaceSetup& f) {
  constexpr int64_t LIMIT = int64_t{1} << 30;
  const int64_t reach = f.last - f.first + 1 + LANES;
  return std::llabs(f.bottom_edge) < LIMIT && std::llabs(f.top_edge) < LIMIT &&
         std::llabs(f.bottom_step) < LIMIT / reach && std::llabs(f.top_step) < LIMIT / reach &&
         std::llabs(f.bottom_edge) + std::llabs(f.bottom_step) * reach < LIMIT &&
         std::llabs(f.top_edge) + std::llabs(f.top_step) * reach < LIMIT;
}

// Four doubles holding unsigned 32-bit integers, as those integers.
STRIP_TARGET inline __m128i to_u32(__m256d v) {
  const __m256d half = _mm256_set1_pd(2147483648.0);
  return _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(v, half)),
                       _mm_set1_epi32(static_cast<int>(0x80000000u)));
}

STRIP_TARGET inline __m256d truncated(__m256d v) {
  return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

STRIP_TARGET inline __m256d broadcast(int64_t v) { return _mm256_set1_pd(static_cast<double>(v)); }

STRIP_TARGET inline __m256i join(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight shorts from `at`, of which the first `count` are read, as 32-bit integers.
STRIP_TARGET inline __m256i rows_of(const short* at, int count) {
  if (count == LANES) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  }
  alignas(16) short rows[LANES] = {};
  for (int k = 0; k < count; ++k) rows[k] = at[k];
  return _mm256_cvtepi16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(rows)));
}

STRIP_TARGET int plan_eight(const FaceSetup& f, const unsigned char* texels, int64_t pitch,
                            CoverCheck* cover) {
  if (f.first > f.last) return 0;
  const int count = static_cast<int>(f.last - f.first + 1);
  if (!plannable_in_doubles(f, LANES) || !edges_fit(f)) return -1;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i dB = _mm256_set1_epi32(static_cast<int>(f.bottom_step));
  const __m256i dT = _mm256_set1_epi32(static_cast<int>(f.top_step));
  __m256i Bf = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(f.bottom_edge)),
                                _mm256_mullo_epi32(lane, dB));
  __m256i Tf = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(f.top_edge)),
                                _mm256_mullo_epi32(lane, dT));
  const __m256i dB8 = _mm256_slli_epi32(dB, 3), dT8 = _mm256_slli_epi32(dT, 3);
  const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
  const __m256i top_row = _mm256_set1_epi32(VIEW_TOP);
  const __m256i end_row = _mm256_set1_epi32(VIEW_BOTTOM + 1);
  // The column mapping in doubles, columns n .. n + 3 and n + 4 .. n + 7: the perspective
  // mapping's numerator W (i - X2) and divisor (i - VIEW_CENTRE_X) RAY_SCALE - K, or U.
  const __m256d quarter = _mm256_setr_pd(0, 1, 2, 3);
  const double first = static_cast<double>(f.first);
  const __m256d i0 = _mm256_add_pd(_mm256_set1_pd(first), quarter);
  const __m256d i4 = _mm256_add_pd(_mm256_set1_pd(first + 4), quarter);
  const __m256d W = broadcast(f.column_scale), X2 = broadcast(f.origin_column),
                K = broadcast(f.ray_offset);
  const __m256d centre = broadcast(VIEW_CENTRE_X), ray_scale = broadcast(RAY_SCALE);
  __m256d num0 = _mm256_mul_pd(W, _mm256_sub_pd(i0, X2));
  __m256d num4 = _mm256_mul_pd(W, _mm256_sub_pd(i4, X2));
  __m256d e0 = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(i0, centre), ray_scale), K);
  __m256d e4 = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(i4, centre), ray_scale), K);
  const __m256d num_step = broadcast(LANES * f.column_scale), e_step = broadcast(LANES * RAY_SCALE);
  __m256d U0 = _mm256_add_pd(broadcast(f.parallel_column),
                             _mm256_mul_pd(quarter, broadcast(f.parallel_step)));
  __m256d U4 = _mm256_add_pd(U0, broadcast(4 * f.parallel_step));
  const __m256d U_step = broadcast(LANES * f.parallel_step),
                per_texel = _mm256_set1_pd(1.0 / TEXTURE_UNIT);
  const __m256d s = broadcast(f.first_texture_column), last_column = broadcast(f.image_columns - 1);
  const __m256d zero_d = _mm256_setzero_pd();
  const __m256d rows = broadcast(f.image_rows * TEXTURE_UNIT);
  const __m256i base = _mm256_set1_epi64x(reinterpret_cast<int64_t>(texels));
  const __m256i texel_pitch = _mm256_set1_epi64x(pitch);
  __m256i splits = zero, covered_some = zero;
  FacePlan& p = face_plan;
  for (int n = 0; n < count; n += LANES) {
    const int here_count = count - n < LANES ? count - n : LANES;
    const __m256i here = _mm256_cmpgt_epi32(_mm256_set1_epi32(here_count), lane);
    __m256d c0, c4;
    if (!f.parallel) {
      c0 = _mm256_add_pd(s, truncated(_mm256_div_pd(num0, e0)));
      c4 = _mm256_add_pd(s, truncated(_mm256_div_pd(num4, e4)));
      num0 = _mm256_add_pd(num0, num_step);
      num4 = _mm256_add_pd(num4, num_step);
      e0 = _mm256_add_pd(e0, e_step);
      e4 = _mm256_add_pd(e4, e_step);
    } else {
      c0 = _mm256_add_pd(s, _mm256_floor_pd(_mm256_mul_pd(U0, per_texel)));
      c4 = _mm256_add_pd(s, _mm256_floor_pd(_mm256_mul_pd(U4, per_texel)));
      U0 = _mm256_add_pd(U0, U_step);
      U4 = _mm256_add_pd(U4, U_step);
    }
    // Rounding (and odd cuts) can put c a column or so past the kept span: stay in the image.
    c0 = _mm256_min_pd(_mm256_max_pd(c0, zero_d), last_column);
    c4 = _mm256_min_pd(_mm256_max_pd(c4, zero_d), last_column);
    const __m256i ybot = _mm256_min_epi32(_mm256_srai_epi32(Bf, 15), end_row);
    const __m256i ytop = _mm256_srai_epi32(Tf, 15);
    const __m256i spread = _mm256_add_epi32(_mm256_srai_epi32(_mm256_sub_epi32(Bf, Tf), 15), one);
    const __m256i first_row = _mm256_max_epi32(ytop, top_row);
    __m256i behind = zero, covered = zero, cover_top = zero, cover_bottom = zero;
    if (cover != nullptr) {
      cover_top = rows_of(cover->top + n, here_count);
      cover_bottom = rows_of(cover->bottom + n, here_count);
      behind = _mm256_and_si256(here, _mm256_cmpgt_epi32(cover_bottom, cover_top));
      // Rows nearer faces cover already need no texture column: nothing is stored there.
      covered = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(cover_top, first_row),
                                                    _mm256_cmpgt_epi32(ybot, cover_bottom)),
                                    behind);
    }
    const __m256i spread_out = _mm256_and_si256(here, _mm256_cmpgt_epi32(spread, zero));
    const __m256i divisor = _mm256_blendv_epi8(one, spread, spread_out);
    const __m128i F0 =
        to_u32(truncated(_mm256_div_pd(rows, _mm256_cvtepi32_pd(_mm256_castsi256_si128(divisor)))));
    const __m128i F4 = to_u32(
        truncated(_mm256_div_pd(rows, _mm256_cvtepi32_pd(_mm256_extracti128_si256(divisor, 1)))));
    const __m256i drawn = _mm256_andnot_si256(
        covered, _mm256_and_si256(spread_out, _mm256_cmpgt_epi32(ybot, first_row)));
    const __m256i F = _mm256_and_si256(drawn, join(F0, F4));
    // Above the viewport the texture rows are skipped: exact in 32 bits for a drawn column.
    const __m256i H = _mm256_mullo_epi32(_mm256_sub_epi32(first_row, ytop), F);
    const __m256i columns =
        _mm256_andnot_si256(covered, join(_mm256_cvttpd_epi32(c0), _mm256_cvttpd_epi32(c4)));
    const __m256i top = _mm256_blendv_epi8(top_row, first_row, drawn);
    const __m256i bottom = _mm256_blendv_epi8(top_row, ybot, drawn);
    // texels + texture column x pitch (the pitch is the image's height or 1).
    const __m256i at0 = _mm256_add_epi64(
        base,
        _mm256_mul_epi32(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(columns)), texel_pitch));
    const __m256i at4 = _mm256_add_epi64(
        base,
        _mm256_mul_epi32(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(columns, 1)), texel_pitch));
    if (here_count == LANES) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.texels + n), at0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.texels + n + 4), at4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.texture_column + n), columns);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.top + n), top);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.bottom + n), bottom);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.H + n), H);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.F + n), F);
    } else {
      const __m256i here0 = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(here));
      const __m256i here4 = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(here, 1));
      _mm256_maskstore_epi64(reinterpret_cast<long long*>(p.texels + n), here0, at0);
      _mm256_maskstore_epi64(reinterpret_cast<long long*>(p.texels + n + 4), here4, at4);
      _mm256_maskstore_epi32(p.texture_column + n, here, columns);
      _mm256_maskstore_epi32(p.top + n, here, top);
      _mm256_maskstore_epi32(p.bottom + n, here, bottom);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(p.H + n), here, H);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(p.F + n), here, F);
    }
    // A drawn column whose rows neither touch nor overlap the covered ones.
    splits = _mm256_or_si256(
        splits, _mm256_and_si256(_mm256_and_si256(drawn, behind),
                                 _mm256_or_si256(_mm256_cmpgt_epi32(top, cover_bottom),
                                                 _mm256_cmpgt_epi32(cover_top, bottom))));
    covered_some = _mm256_or_si256(covered_some, covered);
    Bf = _mm256_add_epi32(Bf, dB8);
    Tf = _mm256_add_epi32(Tf, dT8);
  }
  if (cover != nullptr) {
    cover->splits = cover->splits || !_mm256_testz_si256(splits, splits);
    cover->covered_some = cover->covered_some || !_mm256_testz_si256(covered_some, covered_some);
  }
  return count;
}

}  // namespace

int plan_columns_by_eight(const FaceSetup& f, const unsigned char* texels, int64_t pitch,
                          CoverCheck* cover) {
  return machine_has_strips() ? plan_eight(f, texels, pitch, cover) : -1;
}

#else

int plan_columns_by_eight(const FaceSetup&, const unsigned char*, int64_t, CoverCheck*) {
  return -1;
}

#endif
