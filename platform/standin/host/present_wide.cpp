// The wide lookups of present_wide.h. The 256 words are kept as four planes of 256 bytes, each
// plane four 64-byte registers; a group of 64 indices looks up each plane with two two-table
// byte permutes (the index's low seven bits) and keeps the one its high bit names. The four
// planes are then interleaved into 64 words by unpacking, which works within 128-bit lanes: so
// the indices are first put in the order that makes each 16 words come out as 16 pixels in a
// row. Every byte of every word is the plane's byte of the same index, so each word is the
// table's word for its pixel.
#include "platform/standin/host/present_wide.h"

#if defined(__x86_64__)

// The compiler's AVX-512 intrinsics leave their unused pass-through operand undefined on
// purpose, which its uninitialized-value warnings report wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#define WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace stand_in {

namespace {

bool allowed = true;

bool machine_has_them() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}

// Position 16 L + 4 v + e of the indices (lane L of the unpacked halves) holds pixel
// 16 v + 4 L + e: the pixel that word e of lane L in output v must show.
struct alignas(64) UnpackOrder {
  uint8_t bytes[64];
};

constexpr UnpackOrder make_unpack_order() {
  UnpackOrder o{};
  for (int p = 0; p < 64; ++p)
    o.bytes[p] = static_cast<uint8_t>(16 * (p % 16 / 4) + 4 * (p / 16) + p % 4);
  return o;
}

constexpr UnpackOrder unpack_order = make_unpack_order();

WIDE_TARGET inline void put(uint32_t* at, __m512i v, bool stream) {
  if (stream)
    _mm512_stream_si512(reinterpret_cast<__m512i*>(at), v);
  else
    _mm512_storeu_si512(at, v);
}

WIDE_TARGET int put_wide(const uint8_t (*planes)[256], const uint8_t* in, int n, uint32_t* out,
                         size_t pitch, int factor, bool past_caches) {
  __m512i table[4][4];
  for (int k = 0; k < 4; ++k)
    for (int q = 0; q < 4; ++q) table[k][q] = _mm512_loadu_si512(planes[k] + 64 * q);
  const __m512i order = _mm512_load_si512(unpack_order.bytes);
  const __m512i left = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  const __m512i right =
      _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
  auto on_line = [](const uint32_t* p) { return (reinterpret_cast<uintptr_t>(p) & 63) == 0; };
  const bool stream = past_caches && on_line(out) && (factor == 1 || on_line(out + pitch));
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i idx = _mm512_permutexvar_epi8(order, _mm512_loadu_si512(in + i));
    const __mmask64 high = _mm512_movepi8_mask(idx);
    __m512i byte[4];
    for (int k = 0; k < 4; ++k) {
      const __m512i low_half = _mm512_permutex2var_epi8(table[k][0], idx, table[k][1]);
      const __m512i high_half = _mm512_permutex2var_epi8(table[k][2], idx, table[k][3]);
      byte[k] = _mm512_mask_blend_epi8(high, low_half, high_half);
    }
    const __m512i b01_lo = _mm512_unpacklo_epi8(byte[0], byte[1]);
    const __m512i b01_hi = _mm512_unpackhi_epi8(byte[0], byte[1]);
    const __m512i b23_lo = _mm512_unpacklo_epi8(byte[2], byte[3]);
    const __m512i b23_hi = _mm512_unpackhi_epi8(byte[2], byte[3]);
    const __m512i words[4] = {
        _mm512_unpacklo_epi16(b01_lo, b23_lo), _mm512_unpackhi_epi16(b01_lo, b23_lo),
        _mm512_unpacklo_epi16(b01_hi, b23_hi), _mm512_unpackhi_epi16(b01_hi, b23_hi)};
    if (factor == 1) {
      for (int v = 0; v < 4; ++v) put(out + i + 16 * v, words[v], stream);
    } else {
      for (int v = 0; v < 4; ++v) {
        const __m512i l = _mm512_permutexvar_epi32(left, words[v]);
        const __m512i r = _mm512_permutexvar_epi32(right, words[v]);
        uint32_t* a = out + 2 * (i + 16 * v);
        put(a, l, stream);
        put(a + 16, r, stream);
        put(a + pitch, l, stream);
        put(a + pitch + 16, r, stream);
      }
    }
  }
  return i;
}

}  // namespace

bool wide_lookups_available() { return allowed && machine_has_them(); }

void allow_wide_lookups(bool allow) { allowed = allow; }

int put_indices_wide(const uint8_t (*planes)[256], const uint8_t* in, int n, uint32_t* out,
                     size_t pitch, int factor, bool past_caches) {
  if (!wide_lookups_available() || (factor != 1 && factor != 2) || n < 64) return 0;
  return put_wide(planes, in, n, out, pitch, factor, past_caches);
}

}  // namespace stand_in

#elif defined(__aarch64__)

// On 64-bit ARM every machine has NEON (chosen at compile time): 16 indices at a time look up
// each plane as four 64-byte tables, the first with a lookup that gives 0 past its table and
// the others with lookups that leave the bytes past theirs as they were, the index less 64,
// 128 and 192. An interleaving store then puts the four planes' bytes together as 16 words.
#include <arm_neon.h>

namespace stand_in {

namespace {

bool allowed = true;

inline uint8x16_t look_up(const uint8x16x4_t* table, uint8x16_t index) {
  const uint8x16_t quarter = vdupq_n_u8(64);
  uint8x16_t r = vqtbl4q_u8(table[0], index);
  index = vsubq_u8(index, quarter);
  r = vqtbx4q_u8(r, table[1], index);
  index = vsubq_u8(index, quarter);
  r = vqtbx4q_u8(r, table[2], index);
  index = vsubq_u8(index, quarter);
  return vqtbx4q_u8(r, table[3], index);
}

}  // namespace

bool wide_lookups_available() { return allowed; }

void allow_wide_lookups(bool allow) { allowed = allow; }

int put_indices_wide(const uint8_t (*planes)[256], const uint8_t* in, int n, uint32_t* out,
                     size_t pitch, int factor, bool) {
  if (!allowed || (factor != 1 && factor != 2) || n < 16) return 0;
  uint8x16x4_t table[4][4];
  for (int k = 0; k < 4; ++k)
    for (int q = 0; q < 4; ++q) table[k][q] = vld1q_u8_x4(planes[k] + 64 * q);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t index = vld1q_u8(in + i);
    uint8x16x4_t bytes;
    for (int k = 0; k < 4; ++k) bytes.val[k] = look_up(table[k], index);
    if (factor == 1) {
      vst4q_u8(reinterpret_cast<uint8_t*>(out + i), bytes);
      continue;
    }
    // Each word twice: the bytes of pixels 0-7 doubled, then of 8-15, on both rows.
    uint8x16x4_t left, right;
    for (int k = 0; k < 4; ++k) {
      left.val[k] = vzip1q_u8(bytes.val[k], bytes.val[k]);
      right.val[k] = vzip2q_u8(bytes.val[k], bytes.val[k]);
    }
    uint32_t* a = out + 2 * i;
    vst4q_u8(reinterpret_cast<uint8_t*>(a), left);
    vst4q_u8(reinterpret_cast<uint8_t*>(a + 16), right);
    vst4q_u8(reinterpret_cast<uint8_t*>(a + pitch), left);
    vst4q_u8(reinterpret_cast<uint8_t*>(a + pitch + 16), right);
  }
  return i;
}

}  // namespace stand_in

#else

namespace stand_in {

bool wide_lookups_available() { return false; }
void allow_wide_lookups(bool) {}
int put_indices_wide(const uint8_t (*)[256], const uint8_t*, int, uint32_t*, size_t, int, bool) {
  return 0;
}

}  // namespace stand_in

#endif
