// gif_frames FILE OUTDIR: an animated GIF decoded by giflib, as a viewer shows it. Writes
// OUTDIR/NNNN.ppm, the whole picture after each frame is drawn over the one before (the GIFs
// the stand-in writes leave every frame in place), and prints one line a frame:
// "DELAY X Y WIDTH HEIGHT global|local", the delay in hundredths; then "comment TEXT" lines.
#include <gif_lib.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gif_frames FILE OUTDIR\n");
    return 2;
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    std::fprintf(stderr, "gif_frames: %s: %s\n", argv[1], GifErrorString(gif ? gif->Error : error));
    return 1;
  }
  int w = gif->SWidth, h = gif->SHeight;
  std::vector<unsigned char> canvas(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
  std::vector<std::string> comments;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.DelayTime = 0;
    DGifSavedExtensionToGCB(gif, i, &control);
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == COMMENT_EXT_FUNC_CODE)
        comments.emplace_back(reinterpret_cast<const char*>(b.Bytes),
                              static_cast<size_t>(b.ByteCount));
    }
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) {
      std::fprintf(stderr, "gif_frames: frame %d has no colour table\n", i);
      return 1;
    }
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x, cy = d.Top + y;
        if (cx >= w || cy >= h) continue;
        int v = image.RasterBits[static_cast<size_t>(y) * static_cast<size_t>(d.Width) +
                                 static_cast<size_t>(x)];
        if (control.TransparentColor == v) continue;
        const GifColorType& c = map->Colors[v < map->ColorCount ? v : 0];
        unsigned char* p =
            &canvas[(static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)) *
                    3];
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
      }
    char name[64];
    std::snprintf(name, sizeof name, "/%04d.ppm", i);
    std::FILE* out = std::fopen((std::string(argv[2]) + name).c_str(), "wb");
    if (!out) {
      std::perror(argv[2]);
      return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    std::fwrite(canvas.data(), 1, canvas.size(), out);
    std::fclose(out);
    std::printf("%d %d %d %d %d %s\n", control.DelayTime, d.Left, d.Top, d.Width, d.Height,
                d.ColorMap ? "local" : "global");
  }
  for (const std::string& c : comments) std::printf("comment %s\n", c.c_str());
  DGifCloseFile(gif, &error);
  return 0;
}
