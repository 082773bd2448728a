// The column planner and the column loop. A face is planned first, one record per screen
// column; the pixels are then stored in strips of columns a band of rows at a time, which keeps
// the rows in the cache and gives the same pixels as going down each column in turn.
//
// Every intermediate is a 64-bit integer, so nothing wraps, even for images up to
// 65535 x 65535 or faces almost parallel to the view. The texture column is clamped into the
// image, and the rows of a column are cut where the texture row would pass the image's last
// one, so no texel outside the image is ever read.
#include "app/columns.h"

#include <algorithm>
#include <cstdlib>

FacePlan face_plan;

namespace {

enum { STRIP_COLUMNS = 64, BAND_ROWS = 64 };

// One column's rows, top to bottom: per pixel one texel load, one store, one add to H and
// one to the address (four at a time where there are four).
inline void draw_column(unsigned char* out, ptrdiff_t pitch, int rows, const unsigned char* texels,
                        ptrdiff_t texture_pitch, uint32_t H, uint32_t F) {
  for (; rows >= 4; rows -= 4) {
    out[0] = texels[texture_pitch * (H >> TEXTURE_SHIFT)];
    H += F;
    out[pitch] = texels[texture_pitch * (H >> TEXTURE_SHIFT)];
    H += F;
    out[2 * pitch] = texels[texture_pitch * (H >> TEXTURE_SHIFT)];
    H += F;
    out[3 * pitch] = texels[texture_pitch * (H >> TEXTURE_SHIFT)];
    H += F;
    out += 4 * pitch;
  }
  for (; rows > 0; --rows) {
    *out = texels[texture_pitch * (H >> TEXTURE_SHIFT)];
    H += F;
    out += pitch;
  }
}

}  // namespace

int plan_columns(FaceSetup f, const unsigned char* texels, int64_t pitch, CoverCheck* cover) {
  const int64_t a = f.image_columns;
  const int64_t texture_rows = f.image_rows * TEXTURE_UNIT;  // H must stay below this
  int64_t last_spread = 0, F = 0;
  int columns = 0;
  for (int64_t i = f.first; i <= f.last;
       ++i, ++columns, f.bottom_edge += f.bottom_step, f.top_edge += f.top_step) {
    int64_t e = 0;
    const int64_t U = f.parallel_column;
    if (!f.parallel) {
      e = (i - VIEW_CENTRE_X) * RAY_SCALE - f.ray_offset;
      if (e == 0) break;  // the ray runs along the face: the face ends here
    } else {
      f.parallel_column += f.parallel_step;
    }
    FacePlan& p = face_plan;
    const int n = columns;
    p.top[n] = p.bottom[n] = VIEW_TOP;  // no rows unless found below
    p.H[n] = p.F[n] = 0;
    int64_t ybot = f.bottom_edge >> EDGE_SHIFT;
    if (ybot > VIEW_BOTTOM + 1) ybot = VIEW_BOTTOM + 1;
    int64_t ytop = f.top_edge >> EDGE_SHIFT;
    // Rows that nearer faces cover already need no texture column: nothing is stored there.
    const bool behind = cover != nullptr && cover->top[n] < cover->bottom[n];
    if (behind && std::max<int64_t>(ytop, VIEW_TOP) >= cover->top[n] && ybot <= cover->bottom[n]) {
      p.texels[n] = texels;
      p.texture_column[n] = 0;
      cover->covered_some = true;
      continue;
    }
    int64_t c = f.parallel ? f.first_texture_column + (U >> TEXTURE_SHIFT)
                           : f.first_texture_column + (f.column_scale * (i - f.origin_column)) / e;
    // Rounding (and odd cuts) can put c a column or so past the kept span: stay in the image.
    if (c < 0) c = 0;
    if (c > a - 1) c = a - 1;
    p.texels[n] = texels + c * pitch;
    p.texture_column[n] = static_cast<int>(c);
    const int64_t spread = ((f.bottom_edge - f.top_edge) >> EDGE_SHIFT) + 1;
    if (spread <= 0) continue;
    // Neighbouring columns often have the same height, and so the same step.
    if (spread != last_spread) {
      F = texture_rows / spread;
      last_spread = spread;
    }
    int64_t H = 0;
    if (ytop < VIEW_TOP) {
      H = (VIEW_TOP - ytop) * F;
      ytop = VIEW_TOP;
    }
    // The texture's b rows are spread over one row more than is drawn, so H stays below
    // b x 65536; cutting the column where it would not is a guard only. It also keeps
    // every H that is used below 2^32.
    // The division is needed only where the last row's H would reach b x 65536.
    if (F > 0 && ybot > ytop && H + (ybot - ytop - 1) * F >= texture_rows) {
      int64_t rows_left = H < texture_rows ? (texture_rows - 1 - H) / F + 1 : 0;
      if (ybot - ytop > rows_left) ybot = ytop + rows_left;
    }
    if (ybot > ytop) {
      p.top[n] = static_cast<int>(ytop);
      p.bottom[n] = static_cast<int>(ybot);
      p.H[n] = static_cast<uint32_t>(H);
      p.F[n] = static_cast<uint32_t>(F);
      if (behind && (p.top[n] > cover->bottom[n] || p.bottom[n] < cover->top[n])) {
        cover->splits = true;
      }
    }
  }
  return columns;
}

bool plannable_in_doubles(const FaceSetup& f, int lanes) {
  // Values below this stay exact in a double, with room for one rounding of their bound.
  constexpr double EXACT = 4503599627370496.0;  // 2^52
  const int64_t count = f.last - f.first + 1;
  const double reach = static_cast<double>(
      std::max(std::llabs(f.first - f.origin_column), std::llabs(f.last - f.origin_column)));
  if (!f.parallel) {
    // (i - VIEW_CENTRE_X) x RAY_SCALE - K is 0 only where K is a multiple of RAY_SCALE.
    if (f.ray_offset % RAY_SCALE == 0) {
      const int64_t along = VIEW_CENTRE_X + f.ray_offset / RAY_SCALE;
      if (along >= f.first && along <= f.last) return false;
    }
    if (static_cast<double>(std::llabs(f.column_scale)) * reach >= EXACT ||
        static_cast<double>(std::llabs(f.ray_offset)) + 1e6 >= EXACT) {
      return false;
    }
  } else if (static_cast<double>(std::llabs(f.parallel_column)) +
                 static_cast<double>(std::llabs(f.parallel_step)) * (count + lanes) >=
             EXACT) {
    return false;
  }
  const double edge_reach = static_cast<double>(count + lanes);
  if (static_cast<double>(std::llabs(f.bottom_edge)) +
              static_cast<double>(std::llabs(f.bottom_step)) * edge_reach >=
          EXACT ||
      static_cast<double>(std::llabs(f.top_edge)) +
              static_cast<double>(std::llabs(f.top_step)) * edge_reach >=
          EXACT) {
    return false;
  }
  return true;
}

int whole_columns(int columns) {
  int count = 0;
  for (int n = 0; n < columns; ++n) {
    const FacePlan& p = face_plan;
    if (p.top[n] < p.bottom[n]) face_plan.pieces[count++] = {n, p.top[n], p.bottom[n]};
  }
  return count;
}

// A whole column of 337 rows 640 bytes apart would not stay in the cache; a band of rows of a
// strip of columns does.
void draw_pieces(unsigned char* left, bool top_down, const Piece* list, int count,
                 ptrdiff_t texture_pitch) {
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  int strip_first = 0;
  while (strip_first < count) {
    const int strip_end = list[strip_first].n - list[strip_first].n % STRIP_COLUMNS + STRIP_COLUMNS;
    int strip_last = strip_first;
    while (strip_last < count && list[strip_last].n < strip_end) ++strip_last;
    for (int band = VIEW_TOP; band <= VIEW_BOTTOM; band += BAND_ROWS) {
      const int band_end = band + BAND_ROWS;
      for (int k = strip_first; k < strip_last; ++k) {
        const Piece& piece = list[k];
        const int top = piece.top > band ? piece.top : band;
        const int bottom = piece.bottom < band_end ? piece.bottom : band_end;
        if (top >= bottom) continue;
        const FacePlan& p = face_plan;
        const int n = piece.n;
        uint32_t H = p.H[n] + static_cast<uint32_t>(top - p.top[n]) * p.F[n];
        draw_column(row_address(left, top_down, top) + n, pitch, bottom - top, p.texels[n],
                    texture_pitch, H, p.F[n]);
      }
    }
    strip_first = strip_last;
  }
}
