// The textured wall rasterizer: fills one projected face, a trapezoid with vertical left and
// right edges, one texture column per screen column (perspective-correct, or a linear step for
// a face parallel to the screen), stretched over the column's height. This file sets a face up
// and chooses how its planned columns are stored; the rooms beside it hold the rest:
//   - app/columns.cpp: the column planner and the column loop;
//   - app/wide_plan.cpp: the planner eight columns at a time (AVX-512);
//   - app/strip_plan.cpp: the planner eight columns at a time (AVX2);
//   - app/parallel_face.cpp: faces parallel to the screen, row by row;
//   - app/column_image.cpp: the copy of the image laid by columns;
//   - app/column_tiles.cpp: columns in tiles of 64, 64 rows at a time (AVX-512);
//   - app/row_tiles.cpp: faces parallel to the screen and the fill, rows in tiles (AVX-512);
//   - app/row_strips.cpp: the same in strips of 32 columns (AVX2);
//   - app/column_strips.cpp: columns 16 x 32 pixels at a time (AVX2);
//   - app/column_blocks.cpp: magnified columns 16 x 16 pixels at a time (SSSE3);
//   - app/cover.cpp: the rows the faces drawn nearest first cover, and the fill of the rest.
//
// A frame can be drawn nearest face first: a face then stores only the rows of its columns that
// nothing nearer covers, so every pixel is written once however deep the maze behind the walls.
//
// The column mapping undoes the 3D view's projection: the ray through column i meets the face's
// line at the fraction (i - X2) d2 / (FOCAL_LENGTH (x1 - x2) - (i - VIEW_CENTRE_X) (d1 - d2)) of
// the way from end 2 to end 1, which K and W give scaled by RAY_SCALE.
#include "app/rasterizer.h"

#include <algorithm>
#include <cstdint>

#include "app/column_blocks.h"
#include "app/column_image.h"
#include "app/column_strips.h"
#include "app/column_tiles.h"
#include "app/row_strips.h"
#include "app/row_tiles.h"
#include "app/strip_plan.h"
#include "app/wide_plan.h"
#include "app/columns.h"
#include "app/cover.h"
#include "app/parallel_face.h"
#include "zorv/zorv.h"

namespace {

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// False when the face draws nothing and the work screen is not to be acquired.
bool set_up_face(const WallQuad* quad, const unsigned char* pixels, int width, int height,
                 FaceSetup* f) {
  const int64_t X1 = quad->x_end1, B1 = quad->bottom_end1;
  const int64_t X2 = quad->x_end2, B2 = quad->bottom_end2;
  const int64_t T2 = quad->top_end2, T1 = quad->top_end1;
  const int64_t x1 = quad->view_x1, d1 = quad->depth1;
  const int64_t x2 = quad->view_x2, d2 = quad->depth2;
  const int64_t cx = quad->cut_x, cd = quad->cut_depth;
  const int64_t a = width, b = height;

  if (X1 == X2) return false;
  if (pixels == nullptr || a <= 0 || b <= 0) return false;

  // The texture columns spread over the face: all of them, or for a face cut at the near
  // plane the share that is left, taken from whichever difference (depth or x) is larger.
  int64_t v = a, s = 0;
  if (cx != x2 || cd != d2) {
    if (d2 == NEAR_DEPTH) {
      int64_t num, den;
      if (d1 - cd > abs64(cx - x1)) {
        num = (NEAR_DEPTH - d1) * a, den = cd - d1;
      } else {
        num = (x2 - x1) * a, den = cx - x1;
      }
      if (den == 0) return false;  // the cut end coincides with the kept one: no face left
      v = num / den;
      s = a - v;
    } else {
      int64_t num, den;
      if (d2 - cd > abs64(cx - x2)) {
        num = (d1 - d2) * a, den = cd - d2;
      } else {
        num = (x1 - x2) * a, den = cx - x2;
      }
      if (den == 0) return false;
      v = num / den;
      s = 0;
    }
  }

  f->image_columns = a;
  f->image_rows = b;
  f->first_texture_column = s;
  f->origin_column = X2;
  // Column mapping: perspective (K, W) or, parallel to the screen, a 16.16 step du.
  f->parallel = d1 == d2;
  f->ray_offset = f->column_scale = f->parallel_step = 0;
  if (!f->parallel) {
    f->ray_offset = ((x1 - x2) * FOCAL_LENGTH * RAY_SCALE) / (d1 - d2);
    f->column_scale = (-(v * d2) * RAY_SCALE) / (d1 - d2);
  } else if (X1 - X2 + 1 != 0) {  // 0 only for a face seen from behind, which draws nothing
    f->parallel_step = (v * TEXTURE_UNIT) / (X1 - X2 + 1);
  }

  // Edges in 17.15 fixed point, starting at column X2.
  f->bottom_step = ((B1 - B2) * EDGE_UNIT) / (X1 - X2);
  f->top_step = ((T1 - T2) * EDGE_UNIT) / (X1 - X2);
  f->bottom_edge = (B2 + 1) * EDGE_UNIT;
  f->top_edge = (T2 + 1) * EDGE_UNIT;
  f->parallel_column = 0;
  f->first = X2;
  if (X2 < VIEW_LEFT) {
    f->bottom_edge += f->bottom_step * (VIEW_LEFT - X2);
    f->top_edge += f->top_step * (VIEW_LEFT - X2);
    if (f->parallel) f->parallel_column = f->parallel_step * (VIEW_LEFT - X2);
    f->first = VIEW_LEFT;
  }
  // Column X1 itself is never drawn, nor anything right of the viewport.
  f->last = (X1 < VIEW_RIGHT + 1 ? X1 : VIEW_RIGHT + 1) - 1;
  return true;
}

// The widest column path taken; each path also checks that the machine has its instructions.
int widest_allowed = AVX512_TILES;

// whole: every column's pieces are its planned rows, nothing covered. columns_image: the
// image's copy by columns, which the columns were planned in, or null (planned in the image).
void draw_planned(unsigned char* screen, const FaceSetup& f, int columns, int count, bool whole,
                  const unsigned char* columns_image, const unsigned char* pixels) {
  const bool top_down = work_screen.screen_orientation == -1;
  unsigned char* left = screen + f.first;
  const int widest = widest_allowed;
  // A face parallel to the screen that nothing covers: one texture row per screen row.
  if (whole && shares_rows(columns)) {
    if (widest >= AVX512_TILES && draw_rows_in_tiles(left, static_cast<int>(f.first), top_down,
                                                     columns, pixels, f.image_columns)) {
      return;
    }
    if (widest >= AVX2_STRIPS &&
        draw_rows_in_strips(left, top_down, columns, pixels, f.image_columns))
      return;
    draw_shared_rows(left, top_down, columns, pixels, f.image_columns);
    return;
  }
  if (columns_image != nullptr) {
    const Piece* rest = face_plan.pieces;
    int rest_count = count;
    if (widest >= AVX512_TILES && column_tiles_available()) {
      rest_count =
          draw_column_tiles(left, static_cast<int>(f.first), top_down, count, f.image_rows, &rest);
    } else if (widest >= AVX2_STRIPS && column_strips_available()) {
      rest_count = draw_column_strips(left, top_down, count, &rest);
    } else if (widest >= SSSE3_BLOCKS && column_blocks_available()) {
      rest_count = draw_column_blocks(left, top_down, count, &rest);
    }
    draw_pieces(left, top_down, rest, rest_count, 1);
  } else {
    draw_pieces(left, top_down, face_plan.pieces, count, f.image_columns);
  }
}

}  // namespace

void draw_textured_wall(const WallQuad* quad, const unsigned char* pixels, int width, int height) {
  FaceSetup f;
  if (!set_up_face(quad, pixels, width, height, &f)) return;
  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return;
  const int columns = plan_columns(f, pixels, 1);
  draw_planned(screen, f, columns, whole_columns(columns), true, nullptr, pixels);
  release_work_screen();
}

void begin_frame_behind_cover() {
  clear_cover();
  recheck_image_by_columns();
}

int draw_wall_behind_cover(const WallQuad* quad, const unsigned char* pixels, int width,
                           int height) {
  FaceSetup f;
  if (!set_up_face(quad, pixels, width, height, &f)) return 0;
  // Every column's rows lie between the ends' edges: a face behind what is covered there
  // already has nothing to draw and need not be planned.
  if (f.first <= f.last) {
    const int64_t top = std::max<int64_t>(std::min(quad->top_end1, quad->top_end2), VIEW_TOP);
    const int64_t bottom =
        std::min<int64_t>(std::max(quad->bottom_end1, quad->bottom_end2) + 1, VIEW_BOTTOM);
    if (top <= bottom && box_is_covered(static_cast<int>(f.first), static_cast<int>(top),
                                        static_cast<int>(f.last), static_cast<int>(bottom))) {
      return 0;
    }
  }
  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return 0;
  // Columns past the viewport's right edge are never planned.
  const int cover_first = static_cast<int>(std::min<int64_t>(f.first, VIEW_RIGHT)) - VIEW_LEFT;
  CoverCheck check = {cover.top + cover_first, cover.bottom + cover_first, false, false};
  // Going down a column of the image reads one cache line per texel row; its copy by columns
  // keeps a column's texels together.
  const unsigned char* columns_image = image_by_columns(pixels, f.image_columns, f.image_rows);
  const unsigned char* texels = columns_image != nullptr ? columns_image : pixels;
  const int64_t pitch = columns_image != nullptr ? f.image_rows : 1;
  int columns = widest_allowed >= AVX512_TILES ? plan_columns_wide(f, texels, pitch, &check) : -1;
  if (columns < 0 && widest_allowed >= AVX2_STRIPS) {
    columns = plan_columns_by_eight(f, texels, pitch, &check);
  }
  if (columns < 0) columns = plan_columns(f, texels, pitch, &check);
  if (check.splits) {
    release_work_screen();
    return -1;
  }
  bool whole = true;
  const int count = take_uncovered_pieces(static_cast<int>(f.first), columns, &whole);
  whole = whole && !check.covered_some;
  draw_planned(screen, f, columns, count, whole, columns_image, pixels);
  release_work_screen();
  return 0;
}

void set_widest_column_path(int widest) { widest_allowed = widest != 0 ? widest : AVX512_TILES; }

int widest_column_path() { return widest_allowed; }

#ifdef KORVATH_TESTING
#include "app/views_testing.h"

void reset_rasterizer_state() {
  reset_image_by_columns();
  clear_cover();
}
#endif
