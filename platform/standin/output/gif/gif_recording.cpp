// The stand-in's GIF: the pictures as they reach the display, numbered from the program's
// first, into a GifAnimation (see gif.h).
#include <cstdio>
#include <memory>

#include "platform/standin/core/core.h"
#include "platform/standin/output/gif/gif.h"
#include "platform/standin/core/host.h"
#include "platform/standin/output/recording.h"

namespace stand_in {

GifRecording& gif_recording() {
  static GifRecording s;
  return s;
}

namespace {

// The rate a walk is paced at when nothing says otherwise.
constexpr int usual_refresh_hz = 60;

uint32_t pack(Rgb c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

void give_up(const char* what) {
  GifRecording& s = gif_recording();
  std::fprintf(stderr, "korvath: the GIF %s could not be %s: %s; nothing is kept\n", s.path.c_str(),
               what, s.animation->error().c_str());
  s.animation.reset();
}

}  // namespace

void start_gif(const std::string& path) {
  GifRecording& s = gif_recording();
  finish_gif();
#ifdef __EMSCRIPTEN__
  std::unique_ptr<GifSink> sink = make_page_gif_sink(path);
#else
  // Said now, not when the first picture comes, if the file cannot be made there.
  std::string error;
  std::unique_ptr<GifSink> sink = make_file_gif_sink(path, &error);
  if (!sink) {
    std::fprintf(stderr, "korvath: cannot write the GIF %s: %s; the walk goes on without it\n",
                 path.c_str(), error.c_str());
    return;
  }
#endif
  // The walk's own rate; a recording played unpaced keeps the rate it was recorded at.
  int rate = host().refresh_hz();
  if (rate <= 0) rate = played_refresh_hz();
  if (rate <= 0) rate = usual_refresh_hz;
  std::string maker = std::string("korvath ") + korvath_version + " " +
                      (program_name().empty() ? "program" : program_name());
  s.path = path;
  s.animation = std::make_unique<GifAnimation>(std::move(sink), rate, s.pictures + 1, maker);
}

bool gif_running() { return gif_recording().animation != nullptr; }

void gif_picture_shown() {
  GifRecording& s = gif_recording();
  ++s.pictures;
  if (!s.animation) return;
  const Desktop& d = desktop();
  take_picture(&s.picture);
  const Picture& p = s.picture;
  bool indexed = palette_device() || d.settings.depth == 4;
  bool ok;
  if (indexed && p.raw.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) {
    uint32_t palette[256];
    for (uint32_t v = 0; v < 256; ++v) palette[v] = pack(desktop_colour(v));
    ok = s.animation->add_indexed(s.pictures, p.width, p.height, p.raw.data(), palette);
  } else {
    ok = p.rgb.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) ||
         s.animation->add_colours(s.pictures, p.width, p.height, p.rgb.data());
  }
  if (!ok) give_up("written");
}

void finish_gif() {
  GifRecording& s = gif_recording();
  if (!s.animation) return;
  if (!s.animation->finish()) {
    give_up("written");
    return;
  }
  const GifAnimation::Figures& f = s.animation->figures();
  std::fprintf(stderr, "korvath: the GIF %s has %ld frames of %ld pictures\n", s.path.c_str(),
               f.frames, f.pictures);
  s.animation.reset();
}

}  // namespace stand_in
