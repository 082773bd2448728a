// The column planner eight columns at a time, where the machine can (x86-64 with AVX2).
#pragma once

#include "app/columns.h"

// Plans the face's columns as plan_columns does, with the same results; -1, with nothing
// planned, where it cannot (no such machine, a column whose ray runs along the face, or values
// too large for its integers or for a double's exact range), and the caller plans with
// plan_columns.
int plan_columns_by_eight(const FaceSetup& f, const unsigned char* texels, int64_t pitch,
                          CoverCheck* cover);
