// The "fill" way as it is described, in two plain steps, for the SDL host's tests: the
// picture made larger by a whole factor, nearest, then sampled linearly down to the view (the
// sample point and the weights in 256ths). It shares no code with the host's one-pass scale.
#pragma once

#include <cstdint>
#include <vector>

namespace fill_reference {

// pic: pw x ph colours (0xRRGGBB), row 0 first; the result vw x vh.
inline std::vector<uint32_t> two_steps(const std::vector<uint32_t>& pic, int pw, int ph, int factor,
                                       int vw, int vh) {
  int bw = pw * factor, bh = ph * factor;
  std::vector<uint32_t> big(static_cast<size_t>(bw) * static_cast<size_t>(bh));
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x)
      big[static_cast<size_t>(y) * static_cast<size_t>(bw) + static_cast<size_t>(x)] =
          pic[static_cast<size_t>(y / factor) * static_cast<size_t>(pw) +
              static_cast<size_t>(x / factor)];
  auto sample = [](int i, int size, int view, int* p, int* q, int* share) {
    long long u = (2LL * i + 1) * size * 256 / (2LL * view) - 128;
    if (u < 0) u = 0;
    if (u > (size - 1) * 256LL) u = (size - 1) * 256LL;
    *p = static_cast<int>(u / 256);
    *q = *p + 1 < size ? *p + 1 : *p;
    *share = static_cast<int>(u % 256);
  };
  std::vector<uint32_t> out(static_cast<size_t>(vw) * static_cast<size_t>(vh));
  for (int y = 0; y < vh; ++y) {
    int y0, y1, sy;
    sample(y, bh, vh, &y0, &y1, &sy);
    for (int x = 0; x < vw; ++x) {
      int x0, x1, sx;
      sample(x, bw, vw, &x0, &x1, &sx);
      uint32_t c[4] = {
          big[static_cast<size_t>(y0) * static_cast<size_t>(bw) + static_cast<size_t>(x0)],
          big[static_cast<size_t>(y0) * static_cast<size_t>(bw) + static_cast<size_t>(x1)],
          big[static_cast<size_t>(y1) * static_cast<size_t>(bw) + static_cast<size_t>(x0)],
          big[static_cast<size_t>(y1) * static_cast<size_t>(bw) + static_cast<size_t>(x1)]};
      uint32_t v = 0;
      for (int shift : {16, 8, 0}) {
        int ch[4];
        for (int k = 0; k < 4; ++k) ch[k] = static_cast<int>(c[k] >> shift & 255);
        int top = ch[0] * (256 - sx) + ch[1] * sx, bottom = ch[2] * (256 - sx) + ch[3] * sx;
        v |= static_cast<uint32_t>((top * (256 - sy) + bottom * sy + 32768) >> 16) << shift;
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(vw) + static_cast<size_t>(x)] = v;
    }
  }
  return out;
}

}  // namespace fill_reference
