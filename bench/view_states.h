// The viewer states the view benchmarks time (view_bench natively, web_view_bench in the
// browser), each chosen for what it costs the 3D view.
#pragma once

struct ViewerPose {
  int x, y, heading;
};

// The walk as it starts: the face ahead fills most of the viewport.
constexpr ViewerPose kStart = {3072, 3072, 64};
// At the south end of the six-cell corridor of column 6, looking north along it.
constexpr ViewerPose kCorridor = {6 * 2048 + 1024, 6 * 2048 + 1792, 64};
// Stopped by the wall ahead at the collision margin: one face covers the whole viewport.
constexpr ViewerPose kFaceFillsScreen = {3072, 2048 + 256, 64};
// Against the corridor's west wall at the margin, looking almost along it.
constexpr ViewerPose kGrazingFace = {6 * 2048 + 256, 6 * 2048 + 1792, 63};
// The slowest state a search found while every face was painted over the ones behind it: close
// to a wall seen at a slant, the near face cut by the near plane and magnified many times.
constexpr ViewerPose kSlowestPainted = {3840, 5376, 241};
// The slowest state --search finds with magnified columns drawn 16 x 16 at a time and faces
// behind the cover skipped, again close to a wall seen at a slant (the next nine it lists are
// within 10% of it).
constexpr ViewerPose kSlowestFound = {3840, 2816, 221};
// The slowest state --search finds with columns drawn in tiles of 64 (AVX-512): a wall seen at a
// grazing angle beside far faces. The states at the top of its list lie within a few per cent
// of each other, so which comes first changes from run to run.
constexpr ViewerPose kSlowestTiled = {12544, 3328, 157};

// Every state above, by the name the benchmarks give it.
struct NamedPose {
  const char* name;
  ViewerPose pose;
};
inline constexpr NamedPose kNamedPoses[] = {
    {"start", kStart},
    {"corridor", kCorridor},
    {"face_fills_screen", kFaceFillsScreen},
    {"grazing_face", kGrazingFace},
    {"slowest_painted", kSlowestPainted},
    {"slowest_found", kSlowestFound},
    {"slowest_tiled", kSlowestTiled},
};
