// A face parallel to the screen, drawn row by row: a row that reads the same texture row as the
// one above it is a copy of that row. On a face near enough that neighbouring columns show the
// same texture column, those columns form runs, each filled with its texel a word at a time.
#include "app/parallel_face.h"

#include <cstdint>
#include <cstring>

#include "app/columns.h"

namespace {

// Runs of neighbouring planned columns with the same texture column (start, column); one more
// start closes the last run.
int run_start[VIEW_WIDTH + 1];
int run_column[VIEW_WIDTH];

// Bytes begin .. end - 1 of a row of `columns` bytes become `value`, a word of eight at a
// time where the word stays inside the row. A word may reach past `end` into the next runs:
// they are filled after this one and overwrite it.
inline void fill_run(unsigned char* row, int begin, int end, int columns, unsigned char value) {
  const uint64_t word = value * 0x0101010101010101ull;
  int n = begin;
  for (; n < end && n + 8 <= columns; n += 8) std::memcpy(row + n, &word, 8);
  for (; n < end; ++n) row[n] = value;
}

// One word per run, each a run's texel eight times; a word reaching past its run is written
// over by the next. The pointers do not alias, which keeps the loop's values in registers
// (every byte store would otherwise make the compiler reload them).
void fill_word_runs(unsigned char* __restrict out, const unsigned char* __restrict source,
                    const int* __restrict starts, const int* __restrict columns, int count) {
  for (int k = 0; k < count; ++k) {
    const uint64_t word = source[columns[k]] * 0x0101010101010101ull;
    std::memcpy(out + starts[k], &word, 8);
  }
}

}  // namespace

bool shares_rows(int columns) {
  if (columns == 0) return false;
  const ColumnPlan p0 = planned_column(0);
  for (int n = 1; n < columns; ++n) {
    const ColumnPlan p = planned_column(n);
    if (p.top != p0.top || p.bottom != p0.bottom || p.H != p0.H || p.F != p0.F) return false;
  }
  return true;
}

void draw_shared_rows(unsigned char* left, bool top_down, int columns, const unsigned char* pixels,
                      ptrdiff_t texture_pitch) {
  const int* plan_column = face_plan.texture_column;
  int runs = 0, longest = 0;
  for (int n = 0; n < columns; ++n) {
    if (runs > 0 && plan_column[n] == run_column[runs - 1]) continue;
    if (runs > 0 && n - run_start[runs - 1] > longest) longest = n - run_start[runs - 1];
    run_start[runs] = n;
    run_column[runs] = plan_column[n];
    ++runs;
  }
  run_start[runs] = columns;
  if (runs > 0 && columns - run_start[runs - 1] > longest) longest = columns - run_start[runs - 1];
  const bool use_runs = 2 * runs <= columns;
  // Runs of at most eight whose word stays inside the row can each be one word.
  const bool short_runs = use_runs && longest <= 8;
  int word_runs = runs;
  while (word_runs > 0 && run_start[word_runs - 1] + 8 > columns) --word_runs;

  const ColumnPlan p = planned_column(0);
  uint32_t H = p.H;
  uint32_t previous_texture_row = 0;
  const unsigned char* previous = nullptr;
  for (int y = p.top; y < p.bottom; ++y, H += p.F) {
    unsigned char* out = row_address(left, top_down, y);
    const uint32_t texture_row = H >> TEXTURE_SHIFT;
    if (previous != nullptr && texture_row == previous_texture_row) {
      std::memcpy(out, previous, static_cast<size_t>(columns));
    } else {
      const unsigned char* source = pixels + texture_pitch * texture_row;
      if (short_runs) {
        // Every run is at most a word long: one word per run, the last few bytewise.
        fill_word_runs(out, source, run_start, run_column, word_runs);
        for (int k = word_runs; k < runs; ++k) {
          const unsigned char value = source[run_column[k]];
          for (int n = run_start[k]; n < run_start[k + 1]; ++n) out[n] = value;
        }
      } else if (use_runs) {
        for (int k = 0; k < runs; ++k) {
          fill_run(out, run_start[k], run_start[k + 1], columns, source[run_column[k]]);
        }
      } else {
        for (int n = 0; n < columns; ++n) out[n] = source[plan_column[n]];
      }
      previous_texture_row = texture_row;
    }
    previous = out;
  }
}
