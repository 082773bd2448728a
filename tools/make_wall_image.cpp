// Makes the wall image the project ships: 128 x 128 bricks with mortar and some variation in
// colour, in the raw wall-image format. Palette entry 0 is black and 255 white, so the title
// screen (cleared to 0, written in 255) reads well. Deterministic: the same bytes every run.
//
// Usage: make_wall_image OUTPUT.mur
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int SIZE = 128;
constexpr int BRICK_WIDTH = 32;
constexpr int BRICK_HEIGHT = 16;
constexpr int MORTAR = 2;

// Palette layout: 1..15 dark greys, 16..143 brick shades (dark to light), 144..207 mortar
// greys, 208..254 a soft ramp of moss greens for stains.
constexpr int BRICK_FIRST = 16, BRICK_COUNT = 128;
constexpr int MORTAR_FIRST = 144, MORTAR_COUNT = 64;
constexpr int MOSS_FIRST = 208, MOSS_COUNT = 47;

uint32_t state = 0x2545F491u;
uint32_t next_random() {  // xorshift32
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
int random_below(int n) { return static_cast<int>(next_random() % static_cast<uint32_t>(n)); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void make_palette(uint8_t* p) {
  auto set = [&](int i, int r, int g, int b) {
    p[3 * i] = static_cast<uint8_t>(clamp(r, 0, 255));
    p[3 * i + 1] = static_cast<uint8_t>(clamp(g, 0, 255));
    p[3 * i + 2] = static_cast<uint8_t>(clamp(b, 0, 255));
  };
  set(0, 0, 0, 0);
  for (int i = 1; i < 16; ++i) set(i, i * 6, i * 6, i * 6);
  for (int i = 0; i < BRICK_COUNT; ++i) {
    int t = i * 255 / (BRICK_COUNT - 1);  // 0 dark .. 255 light
    set(BRICK_FIRST + i, 70 + t * 150 / 255, 28 + t * 80 / 255, 18 + t * 55 / 255);
  }
  for (int i = 0; i < MORTAR_COUNT; ++i) {
    int t = i * 255 / (MORTAR_COUNT - 1);
    set(MORTAR_FIRST + i, 90 + t * 110 / 255, 86 + t * 106 / 255, 78 + t * 98 / 255);
  }
  for (int i = 0; i < MOSS_COUNT; ++i) {
    int t = i * 255 / (MOSS_COUNT - 1);
    set(MOSS_FIRST + i, 50 + t * 60 / 255, 70 + t * 90 / 255, 30 + t * 40 / 255);
  }
  set(255, 255, 255, 255);
}

void make_pixels(std::vector<uint8_t>& px) {
  // One base shade per brick, so neighbouring bricks differ.
  constexpr int rows = SIZE / BRICK_HEIGHT;
  constexpr int cols = SIZE / BRICK_WIDTH + 1;
  int shade[rows][cols];
  for (auto& row : shade)
    for (int& s : row) s = 30 + random_below(70);

  for (int y = 0; y < SIZE; ++y) {
    int brick_row = y / BRICK_HEIGHT;
    int offset = (brick_row % 2) ? BRICK_WIDTH / 2 : 0;
    for (int x = 0; x < SIZE; ++x) {
      int bx = (x + offset) % SIZE;
      int brick_col = (x + offset) / BRICK_WIDTH;
      bool mortar = (y % BRICK_HEIGHT) < MORTAR || (bx % BRICK_WIDTH) < MORTAR;
      int value;
      if (mortar) {
        value = MORTAR_FIRST + clamp(20 + random_below(30), 0, MORTAR_COUNT - 1);
      } else {
        int in_y = y % BRICK_HEIGHT;
        int edge = (in_y == MORTAR || bx % BRICK_WIDTH == MORTAR) ? 18 : 0;  // lit top-left edge
        int dark = (in_y == BRICK_HEIGHT - 1) ? 20 : 0;                      // shadowed bottom
        int s = shade[brick_row][brick_col % cols] + edge - dark + random_below(17) - 8;
        value = BRICK_FIRST + clamp(s, 0, BRICK_COUNT - 1);
        if (random_below(100) < 2) value = MOSS_FIRST + random_below(MOSS_COUNT);
      }
      px[static_cast<size_t>(y) * SIZE + x] = static_cast<uint8_t>(value);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_wall_image OUTPUT.mur\n");
    return 1;
  }
  uint8_t header[4] = {SIZE >> 8, SIZE & 255, SIZE >> 8, SIZE & 255};
  uint8_t palette[768];
  std::vector<uint8_t> pixels(SIZE * SIZE);
  make_palette(palette);
  make_pixels(pixels);

  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(palette, 1, sizeof palette, f) == sizeof palette &&
            std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "make_wall_image: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
