// The program's entry on this machine: main() starts the stand-in and calls WinMain with the
// command line the platform's start-up code would give (the arguments joined by single blanks,
// without the program's own name and the blanks after it).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/standin/core/core.h"
#include "platform/standin/host/host.h"
#include "platform/standin/host/recording.h"
#include "platform/windows.h"

namespace {

const char help_text[] =
    "A walk through a textured 3D maze.\n"
    "\n"
    "Usage: %s [WALL-IMAGE]\n"
    "  WALL-IMAGE  one wall-image file, raw (.mur) or GIF; without it the program tries\n"
    "              image2.mur, image.mur and tuerk009.gif in that order.\n"
    "\n"
    "Controls:\n"
    "  the pointer's distance from the centre of the screen turns the view and moves you\n"
    "  forwards or backwards; hold the left button for the map; keys 0 to 7 set the map's\n"
    "  scale; the right button ends the walk.\n"
    "\n"
    "Keys of the window (the walk never sees them):\n"
    "  Alt+Enter            full screen and back\n"
    "  Alt+S, PrintScreen   a screenshot of the picture at its own size,\n"
    "                       korvath-YYYYMMDD-HHMMSS.png in $XDG_PICTURES_DIR, else\n"
    "                       ~/Pictures, else the current folder\n"
    "\n"
    "Environment of the platform stand-in:\n"
    "  KORVATH_HOST=sdl|headless     where the picture goes (default sdl: a window)\n"
    "  KORVATH_DEPTH=4|8|8-nopalette|16|24|32\n"
    "                                bits per pixel of the simulated desktop (default 8,\n"
    "                                with a palette)\n"
    "  KORVATH_SCREEN=WxH            the desktop's size (default 1024x768)\n"
    "  KORVATH_DIB_ORIENTATION=-1|1  WinG's recommended bitmap rows: -1 top-down (default),\n"
    "                                1 bottom-up\n"
    "  KORVATH_SOUND=present|absent|refuse\n"
    "                                the sound device (default present)\n"
    "  KORVATH_REFRESH=HZ            the simulated display's refresh rate, which sets the\n"
    "                                walking speed; 0 unpaced (default 60 in a window,\n"
    "                                whatever the monitor; headless: unpaced)\n"
    "  KORVATH_SCALE=N               the window's opening size: the picture N times, 1 to 8\n"
    "                                (default: the largest whole factor that fits in three\n"
    "                                quarters of the display)\n"
    "  KORVATH_MONITOR_REFRESH=HZ    test setting: the monitor's refresh rate as the window\n"
    "                                takes it to be (default: what the display reports)\n"
    "  KORVATH_SCRIPT=FILE           headless: the user's actions, one a line,\n"
    "                                'FRAME ACTION ARGS' (move X Y, press left|right,\n"
    "                                release left|right, key K, capture NAME, close,\n"
    "                                deactivate, activate); '#' starts a comment\n"
    "  KORVATH_CAPTURE=DIR           headless: where captures (NAME.png, NAME.raw) and\n"
    "                                messages.txt go\n"
    "\n"
    "Recording a walk, playing it back, sharing it as an animated GIF:\n"
    "  KORVATH_RECORD=FILE           writes what reached the program (pointer, buttons,\n"
    "                                keys, focus, close, screenshots), each line after the\n"
    "                                frame it came at, as a script KORVATH_SCRIPT plays back\n"
    "                                to the same frames; its first line names the program,\n"
    "                                the version and the desktop settings\n"
    "  KORVATH_SCRIPT=FILE           in a window too: the recording moves the pointer and\n"
    "                                presses the keys at the recorded speed; the window's\n"
    "                                close button, Alt+Enter and screenshots still work\n"
    "  KORVATH_GIF=FILE              writes the pictures shown as an animated GIF at the\n"
    "                                walk's speed (also: walk_gif SCRIPT OUT.gif)\n";

}  // namespace

// The exit status is 0 for the two information options and whatever WinMain returned otherwise.
int main(int argc, char** argv) {
  // The option counts only as the sole argument. With a second argument beside it, it is passed on
  // to WinMain as ordinary command-line text.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    // A caller may start a program with no arguments at all or with a null name, so the usage line
    // falls back to "maze".
    std::printf(help_text, argc > 0 && argv[0] ? argv[0] : "maze");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("korvath %s\n", stand_in::korvath_version);
    return 0;
  }
  // This string owns the characters WinMain receives, so it must live until WinMain has returned.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    // No quotes are added, so the border between arguments is not kept: the two arguments "my" and
    // "wall.gif" and the single argument "my wall.gif" both give the line "my wall.gif".
    if (i > 1) line += ' ';
    line += argv[i];
  }
  // The platform's start-up code leaves no blank or control character at the start.
  size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ') ++start;
  // Only the front is cut, and blanks further on stay. The loop compares as unsigned char because
  // bytes from 0x80 up, as in UTF-8 file names, would be negative where char is signed and would
  // be dropped as control characters. A line of nothing but blanks becomes empty.
  line.erase(0, start);

  // Without a usable argv[0] no name is set here, and the start goes ahead all the same.
  if (argc > 0 && argv[0]) stand_in::set_program_name(argv[0]);
  stand_in::start_from_environment();
  // Its address serves as the instance handle: not null, and valid for the whole run because the
  // variable is static. Nothing may be read through it as if it were a loaded module.
  static int instance_marker;
  // The previous instance is null, as it is for every Win32 program. data() gives the writable,
  // null-terminated text that WinMain's char pointer parameter calls for, even when the line is
  // empty.
  int result = WinMain(reinterpret_cast<HINSTANCE>(&instance_marker), nullptr, line.data(),
                       SW_SHOWDEFAULT);
  // Reached only when WinMain returns; a call to exit() inside it would skip this line. The result
  // is kept in a variable so that the shutdown can run before it is handed back.
  stand_in::finish();
  return result;
}
