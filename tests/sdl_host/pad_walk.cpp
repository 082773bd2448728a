// The windowed walk with a gamepad the test holds: maze_windowed as it is (its frame, backend
// and the SDL host), and beside it a thread that plugs in one of SDL's virtual game
// controllers and moves its stick and buttons as the test writes into a command file.
//
//   pad_walk COMMANDS WALL-IMAGE
//
// COMMANDS is read as it grows, a line a command:
//   attach                    plugs the pad in (says "pad: attached")
//   detach                    unplugs it ("pad: detached")
//   stick X Y                 the left stick's axes, -32768..32767
//   button NAME down|up       a, b, start, dpad_left, dpad_right, dpad_up, dpad_down
// Each command done is said on standard output ("pad: done N").
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/standin/core/core.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/start/start.h"
#include "platform/windows.h"

namespace {

std::atomic<bool> stopping{false};

void say(const std::string& line) {
  std::printf("pad: %s\n", line.c_str());
  std::fflush(stdout);
}

int button_of(const std::string& name) {
  static const struct {
    const char* name;
    SDL_GameControllerButton button;
  } names[] = {{"a", SDL_CONTROLLER_BUTTON_A},
               {"b", SDL_CONTROLLER_BUTTON_B},
               {"start", SDL_CONTROLLER_BUTTON_START},
               {"dpad_left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
               {"dpad_right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
               {"dpad_up", SDL_CONTROLLER_BUTTON_DPAD_UP},
               {"dpad_down", SDL_CONTROLLER_BUTTON_DPAD_DOWN}};
  for (const auto& n : names)
    if (name == n.name) return n.button;
  return -1;
}

void drive(std::string commands) {
  // The host starts SDL's game controllers; the pad comes after.
  while (!stopping && !SDL_WasInit(SDL_INIT_GAMECONTROLLER))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  SDL_Joystick* pad = nullptr;
  int done = 0;
  std::streamoff read = 0;
  std::string partial;
  while (!stopping) {
    std::ifstream in(commands, std::ios::binary);
    in.seekg(read);
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read += static_cast<std::streamoff>(chunk.size());
    partial += chunk;
    size_t end;
    while ((end = partial.find('\n')) != std::string::npos) {
      std::istringstream line(partial.substr(0, end));
      partial.erase(0, end + 1);
      std::string what;
      line >> what;
      if (what == "attach" && !pad) {
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "korvath test pad";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        say(pad ? "attached" : std::string("cannot attach: ") + SDL_GetError());
      } else if (what == "detach" && pad) {
        SDL_JoystickID id = SDL_JoystickInstanceID(pad);
        SDL_JoystickClose(pad);
        pad = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
          if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        say("detached");
      } else if (what == "stick" && pad) {
        int x = 0, y = 0;
        line >> x >> y;
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
      } else if (what == "button" && pad) {
        std::string name, state;
        line >> name >> state;
        int b = button_of(name);
        if (b >= 0) SDL_JoystickSetVirtualButton(pad, b, state == "down" ? 1 : 0);
      }
      say("done " + std::to_string(++done));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (pad) SDL_JoystickClose(pad);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pad_walk COMMANDS WALL-IMAGE\n");
    return 2;
  }
  std::thread driver(drive, std::string(argv[1]));
  // The recording names the program the walk is, so that its playback finds nothing amiss.
  stand_in::set_program_name("maze_windowed");
  stand_in::start_from_environment();
  static int instance_marker;
  std::string line = argv[2];
  int result =
      WinMain(reinterpret_cast<HINSTANCE>(&instance_marker), nullptr, line.data(), SW_SHOWDEFAULT);
  stopping = true;
  driver.join();
  stand_in::finish();
  return result;
}
