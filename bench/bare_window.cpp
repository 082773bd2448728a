// bare_window [--surface]: the least an SDL2 program does to put a picture on the screen: a
// window of the walk's size, centred, its surface filled and shown, then waiting for the window
// to close. The start-up benchmark's yardstick (start_up.py). SDL shows a window's surface
// through a renderer of its own unless told otherwise; --surface tells it to hand the surface
// to the display as it is, as the walk's host does where no graphics processor draws.
#include <SDL.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--surface") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400, 0);
  if (window == nullptr) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 32, 64, 128));
  SDL_UpdateWindowSurface(window);
  for (SDL_Event event; SDL_WaitEvent(&event) && event.type != SDL_QUIT;) {
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
