// The rasterizer's columns: what it plans for each screen column of a face, the pieces of
// them that are to be stored, and the plain loop that stores them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/projection.h"
#include "zorv/zorv.h"

// The column mapping's ray offsets, (i - VIEW_CENTRE_X) x RAY_SCALE for column i, and its K and
// W carry this factor; a texture column is W (i - X2) / ((i - VIEW_CENTRE_X) RAY_SCALE - K),
// with K, W and X2 as FaceSetup holds them.
enum { RAY_SCALE = 256 };

// The fixed-point units of a face's columns: the edges are 17.15 (EDGE_UNIT is one screen
// row), the texture positions and steps 16.16 (TEXTURE_UNIT is one texel).
constexpr int EDGE_SHIFT = 15, EDGE_UNIT = 1 << EDGE_SHIFT;
constexpr int TEXTURE_SHIFT = 16, TEXTURE_UNIT = 1 << TEXTURE_SHIFT;

// Everything a face's columns are planned from: the texture span, the column mapping and the
// edges at the first column drawn. The letters are the mapping's, as above.
struct FaceSetup {
  int64_t image_columns, image_rows;  // a, b
  int64_t first_texture_column;       // s: where the face's span starts (cut faces show a part)
  int64_t origin_column;              // X2: the screen column of end 2, where the steps start
  bool parallel;                      // parallel to the screen: a constant step, no perspective
  int64_t ray_offset, column_scale;   // K, W: the perspective mapping
  int64_t parallel_step;              // du: a parallel face's texture column step, 16.16
  int64_t bottom_step, top_step;      // dB, dT: edge steps per screen column, 17.15
  int64_t bottom_edge, top_edge;      // Bf, Tf: the edges at the first column drawn, 17.15
  int64_t parallel_column;            // U: a parallel face's texture column there, 16.16
  int64_t first, last;                // the screen columns drawn
};

// The rows top .. bottom - 1 of planned column n that are to be stored. A column gives one
// piece, or two where a nearer face covers its middle; pieces come in column order.
struct Piece {
  int n, top, bottom;
};

// The face being drawn: its planned columns, from its first column on, and the pieces to
// store. Planned column n shows texture column texture_column[n], whose texels start at
// texels[n], in its rows top[n] .. bottom[n] - 1 (none when they are equal), with the texture
// row position H[n] (16.16) at its top row and the step F[n] per row.
struct FacePlan {
  const unsigned char* texels[VIEW_WIDTH];
  int texture_column[VIEW_WIDTH];
  int top[VIEW_WIDTH], bottom[VIEW_WIDTH];
  uint32_t H[VIEW_WIDTH], F[VIEW_WIDTH];
  Piece pieces[2 * VIEW_WIDTH];
};
extern FacePlan face_plan;

// Planned column n as one value.
struct ColumnPlan {
  const unsigned char* texels;
  int top, bottom;
  uint32_t H, F;
};
inline ColumnPlan planned_column(int n) {
  return {face_plan.texels[n], face_plan.top[n], face_plan.bottom[n], face_plan.H[n],
          face_plan.F[n]};
}

// The rows nearer faces cover, in planned column n top[n] .. bottom[n] - 1 (none when
// top[n] >= bottom[n]), and what planning a face behind them finds: whether some column of it
// is wholly covered (it is then planned with no rows), and whether some column's rows neither
// touch nor overlap the covered ones there.
struct CoverCheck {
  const short* top;
  const short* bottom;
  bool covered_some;
  bool splits;
};

// Plans every column: its texture column, its rows and where in the texture they start.
// Returns the number of columns planned, from column f.first on. Texture column c's texels
// start at texels + c x pitch.
int plan_columns(FaceSetup f, const unsigned char* texels, int64_t pitch,
                 CoverCheck* cover = nullptr);

// Whether a planner that works in doubles, `lanes` columns at a time, can plan the face with
// plan_columns' results: every value it makes stays an integer below 2^52 in magnitude, and no
// column's ray runs along the face.
bool plannable_in_doubles(const FaceSetup& f, int lanes);

// Every planned column whole, as one piece each; returns the number of pieces.
int whole_columns(int columns);

// The pieces, one texel load and one store a pixel; texels[texture_pitch * row] is a column's
// texel in that texture row.
void draw_pieces(unsigned char* left, bool top_down, const Piece* list, int count,
                 ptrdiff_t texture_pitch);

// Row y of the work screen at `left`, in either row order.
inline unsigned char* row_address(unsigned char* left, bool top_down, int y) {
  return left + static_cast<ptrdiff_t>(top_down ? y : (SCREEN_HEIGHT - 1) - y) * SCREEN_WIDTH;
}
