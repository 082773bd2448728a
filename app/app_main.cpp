// The application's entry: start the library's screen, choose and load the wall image, and
// hand over to the walk; the program ends by destroying the window.
#include <cstring>

#include "app/walk.h"
#include "app/world.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

namespace {

// The name buffer holds at most 79 characters and the terminator.
enum { NAME_CAPACITY = 80 };

const char* const default_names[] = {"image2.mur", "image.mur", "tuerk009.gif"};

}  // namespace

int app_main(int argc, char** argv) {
  char name[NAME_CAPACITY];

  screen_init();
  init_world();
  cursor_hide();        // no pointer while loading
  use_single_buffer();  // loading messages go straight to the visible screen
  set_pen_color(255);

  // An argument that does not fit the buffer is refused like a missing file, never cut:
  // a cut name could open some other file.
  bool name_fits = true;
  if (argc == 2) {
    size_t n = std::strlen(argv[1]);
    if (n < NAME_CAPACITY) {
      std::memcpy(name, argv[1], n + 1);
    } else {
      name_fits = false;
      name[0] = '\0';
    }
  } else {
    std::strcpy(name, default_names[0]);
    if (!file_exists(name)) {
      std::strcpy(name, default_names[1]);
      if (!file_exists(name)) std::strcpy(name, default_names[2]);
    }
  }

  // The GIF reader says itself why it failed; a raw file without pixels says nothing.
  int loaded = name_fits ? load_wall_image(name, 1) : WALL_IMAGE_MISSING;
  if (loaded == WALL_IMAGE_MISSING) console_write("can't find file");
  if (loaded == WALL_IMAGE_BAD_RAW) console_write("can't load wall image");
  if (loaded == WALL_IMAGE_LOADED) {
    apply_wall_palette(WallImage.palette);
    use_double_buffer();
    cursor_show();
    run_maze();
    heap_release(&WallImage.pixels);
  } else {
    set_exit_status(1);  // no walk: the program failed, whoever started it should know
  }

  present_and_keep();
  destroy_main_window();
}
