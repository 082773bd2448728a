// Writes the generated GIF streams of the tests (every code size against every depth, in their
// small form) into a folder, one file each, as seeds for the differential fuzz target.
//   make_gif_seeds FOLDER
#include <cstdio>
#include <string>

#include "tests/image/gif_streams.h"
#include "tests/image/gif_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_gif_seeds FOLDER\n");
    return 2;
  }
  for (const gif_streams::Stream& s : gif_streams::generated_streams(true)) {
    const std::string path = std::string(argv[1]) + "/" + s.name + ".gif";
    if (!gif_writer::write_file(path, s.file)) {
      std::fprintf(stderr, "make_gif_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
