// The SDL2 host: the desktop's picture in a real window, and the user's pointer, keys, focus
// and close button as messages for the program's window.
//
// The window appears when the program first shows a picture or waits with its window visible,
// so a full-screen program goes straight to full screen. The picture is kept as a streaming
// texture of the colours the desktop shows; a repaint of the window (exposure, resizing) uses
// it again without asking the program. The host never spins: waits block on SDL's event
// wait, and presents are paced by vsync where the driver has it, else by a timer.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/desktop.h"
#include "platform/host/host.h"
#include "platform/host/sdl/sdl_keys.h"
#include "platform/host/sdl/sdl_view.h"
#include "platform/keyboard.h"
#include "platform/window_system.h"

namespace stand_in {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int default_refresh_hz = 60;

class SdlHost final : public Host {
 public:
  SdlHost() { SDL_StopTextInput(); }

  ~SdlHost() override {
    destroy_window();
    SDL_Quit();
  }

  void open_window(const std::string& title, int width, int height) override {
    title_ = western_to_utf8(title);
    client_w_ = width > 0 ? width : 640;
    client_h_ = height > 0 ? height : 400;
    wanted_ = true;
    if (window_) {
      SDL_SetWindowTitle(window_, title_.c_str());
      SDL_ShowWindow(window_);
    }
  }

  void enter_exclusive(int width, int height) override {
    exclusive_ = true;
    wanted_ = true;
    client_w_ = width;
    client_h_ = height;
    if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
      if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        std::fprintf(stderr, "korvath: cannot go full screen: %s\n", SDL_GetError());
    }
    realize();
  }

  void close_window() override {
    destroy_window();
    wanted_ = false;
    exclusive_ = false;
  }

  void show_frame() override {
    if (realize() && upload()) present();
    pace();
  }

  void palette_changed() override { palette_dirty_ = true; }

  void poll() override {
    drain_events();
    // A palette change with no picture after it is shown at most once a frame.
    if (palette_dirty_ && window_ && Clock::now() - last_present_ >= frame_period()) show_again();
  }

  void wait() override {
    realize();
    if (palette_dirty_) show_again();
    for (;;) {
      drain_events();
      if (messages_waiting()) return;
      if (!main_window_exists()) {
        // No window, so no input can ever come: end the wait as the headless host does.
        PostQuitMessage(0);
        return;
      }
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 1000)) handle(event);
    }
  }

  void message_box(const std::string& caption, const std::string& text) override {
    std::string c = western_to_utf8(caption), t = western_to_utf8(text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(), window_) != 0)
      std::fprintf(stderr, "message box: %s: %s\n", c.c_str(), t.c_str());
  }

  void set_pointer_visible(bool visible) override {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  uint32_t now_ms() override { return SDL_GetTicks(); }

  int refresh_hz() override {
    int hz = desktop().settings.refresh_hz;
    if (hz >= 0) return hz;
    SDL_DisplayMode mode;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
      return mode.refresh_rate;
    return default_refresh_hz;
  }

  int layout_character(UINT virtual_key, bool shift) override {
    return layout_character_of(virtual_key, shift);
  }

 private:
  // The SDL window, made when the program first needs it seen.
  bool realize() {
    if (window_) return true;
    if (!wanted_ || failed_) return false;
    window_ = make_window();
    if (!window_) return give_up("cannot open a window");
    renderer_ = make_renderer();
    if (!renderer_) return give_up("cannot draw into the window");
    SDL_RendererInfo info;
    // SDL's own blitter may claim vsync without waiting for the display: the timer paces it.
    vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 &&
             (info.flags & SDL_RENDERER_PRESENTVSYNC) && std::strcmp(info.name, "software") != 0;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
  }

  SDL_Window* make_window() {
    Uint32 flags = SDL_WINDOW_RESIZABLE | (exclusive_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            client_w_, client_h_, flags);
  }

  // A graphics driver first; but one that rasterizes on the processor (as under a virtual X
  // server) costs far more for one scaled picture than SDL's own blitter, so then the window
  // starts again with that. A renderer the user names in SDL_RENDER_DRIVER is kept.
  SDL_Renderer* make_renderer() {
    // Vsync only when the host's own rate paces; a rate from the desktop's settings is timed.
    Uint32 vsync = desktop().settings.refresh_hz < 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* r = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (r && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && rasterizes_on_processor(r)) {
      SDL_DestroyRenderer(r);
      SDL_DestroyWindow(window_);
      r = nullptr;
      window_ = make_window();
      if (!window_) return nullptr;
    }
    if (r) return r;
    // The blitter's picture goes to the window as it is, not through yet another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    r = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    return r ? r : SDL_CreateRenderer(window_, -1, 0);
  }

  static bool rasterizes_on_processor(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
      return false;
    // The renderer's context is current: ask the driver who draws.
    constexpr unsigned gl_renderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(gl_renderer) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* software :
         {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
      if (std::strstr(text, software)) return true;
    return false;
  }

  bool give_up(const char* what) {
    std::fprintf(stderr, "korvath: %s: %s\n", what, SDL_GetError());
    destroy_window();
    failed_ = true;
    return false;
  }

  void destroy_window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    texture_w_ = texture_h_ = 0;
    buttons_ = 0;
  }

  // The desktop's picture, in the colours it shows now, into the texture. The palette
  // desktop (and exclusive mode), which every frame of the system takes, is turned through a
  // 256-colour table straight into the texture; other desktops go through desktop_picture().
  bool upload() {
    palette_dirty_ = false;
    const Desktop& d = desktop();
    const uint8_t* page = nullptr;
    const uint32_t* values = nullptr;
    int w = 0, h = 0;
    Picture picture;
    if (d.exclusive) {
      w = d.mode_width;
      h = d.mode_height;
      page = d.exclusive_page;
    } else if (palette_device()) {
      Window* main = find_window(main_window());
      if (!main) return false;
      w = main->surface.width;
      h = main->surface.height;
      values = main->surface.pixels.data();
    } else {
      picture = desktop_picture();
      w = picture.width;
      h = picture.height;
    }
    if (w <= 0 || h <= 0 || !texture_of_size(w, h)) return false;
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &memory, &pitch) != 0) return false;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      Rgb c = d.system_palette[i];
      colours[i] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
    for (int y = 0; y < h; ++y) {
      // RGB888 holds 0x00RRGGBB in a 32-bit word, as the picture does.
      auto* row =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + size_t(y) * size_t(pitch));
      size_t at = size_t(y) * size_t(w);
      if (page) {
        for (int x = 0; x < w; ++x) row[x] = colours[page[at + size_t(x)]];
      } else if (values) {
        for (int x = 0; x < w; ++x) row[x] = colours[values[at + size_t(x)] & 0xFF];
      } else if (d.exclusive || picture.rgb.empty()) {
        std::fill(row, row + w, 0u);  // exclusive mode before the first page exists
      } else {
        std::copy(picture.rgb.begin() + long(at), picture.rgb.begin() + long(at) + w, row);
      }
    }
    SDL_UnlockTexture(texture_);
    return true;
  }

  bool texture_of_size(int w, int h) {
    if (texture_ && texture_w_ == w && texture_h_ == h) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    texture_w_ = texture_ ? w : 0;
    texture_h_ = texture_ ? h : 0;
    if (!texture_)
      std::fprintf(stderr, "korvath: cannot make the picture's texture: %s\n", SDL_GetError());
    return texture_ != nullptr;
  }

  void show_again() {
    if (realize() && upload()) present();
  }

  ViewRect view() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    return fit_picture(texture_w_, texture_h_, out_w, out_h);
  }

  void present() {
    if (!renderer_) return;
    SDL_RenderClear(renderer_);
    if (texture_) {
      ViewRect v = view();
      SDL_Rect dst{v.x, v.y, v.w, v.h};
      SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
    last_present_ = Clock::now();
  }

  Clock::duration frame_period() {
    int hz = refresh_hz();
    if (hz <= 0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1000000000LL / hz));
  }

  // Sleeps to the next frame's deadline. With vsync the present has already waited for the
  // display; the timer then only keeps a driver whose vsync does not wait from spinning.
  void pace() {
    Clock::duration period = frame_period();
    if (period == Clock::duration::zero()) return;
    if (vsync_ && window_) period = period * 3 / 4;
    Clock::time_point now = Clock::now();
    if (next_deadline_ < now - period) next_deadline_ = now;
    std::this_thread::sleep_until(next_deadline_);
    next_deadline_ += period;
  }

  void drain_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        post_user_close();
        break;
      case SDL_WINDOWEVENT:
        handle_window_event(event.window);
        break;
      case SDL_MOUSEMOTION:
        if (is_ours(event.motion.windowID)) pointer(WM_MOUSEMOVE, event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (is_ours(event.button.windowID)) button(event.button);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        key(event.key);
        break;
      default:
        break;
    }
  }

  bool is_ours(Uint32 window_id) const { return window_ && window_id == SDL_GetWindowID(window_); }

  void handle_window_event(const SDL_WindowEvent& e) {
    if (!is_ours(e.windowID)) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE:
        post_user_close();
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        post_focus(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        post_focus(false);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
        present();
        break;
      default:
        break;
    }
  }

  WPARAM pointer_flags() const {
    WPARAM flags = buttons_;
    SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mods & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
  }

  void pointer(UINT message, int window_x, int window_y) {
    if (!renderer_ || !texture_) return;
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    int x = 0, y = 0;
    output_to_picture(view(), texture_w_, texture_h_, window_to_output(window_x, win_w, out_w),
                      window_to_output(window_y, win_h, out_h), &x, &y);
    post_pointer(message, x, y, pointer_flags());
  }

  void button(const SDL_MouseButtonEvent& e) {
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    WPARAM flag;
    UINT message;
    if (e.button == SDL_BUTTON_LEFT) {
      flag = MK_LBUTTON;
      message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    } else if (e.button == SDL_BUTTON_RIGHT) {
      flag = MK_RBUTTON;
      message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    } else {
      return;
    }
    // The flags are those after the change, so a press carries its own button.
    buttons_ = down ? (buttons_ | flag) : (buttons_ & ~flag);
    pointer(message, e.x, e.y);
  }

  void key(const SDL_KeyboardEvent& e) {
    if (!window_) return;
    SDL_Keymod mods = SDL_GetModState();
    UINT vk = virtual_key_of(e.keysym.scancode, e.keysym.sym, (mods & KMOD_NUM) != 0);
    if (vk == 0) return;
    bool down = e.type == SDL_KEYDOWN;
    bool system = is_system_key(vk, (mods & KMOD_ALT) != 0, (mods & KMOD_CTRL) != 0);
    UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // The scan code names the key's place, whatever the layout prints on it.
    UINT place = virtual_key_of(e.keysym.scancode, SDLK_UNKNOWN, true);
    post_key(message, vk, scan_code_of(place), down && e.repeat != 0);
  }

  std::string title_;
  int client_w_ = 640, client_h_ = 400;
  bool wanted_ = false;     // the program's window is visible
  bool exclusive_ = false;  // full screen
  bool failed_ = false;     // no window could be made; the program runs on unseen
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool vsync_ = false;
  bool palette_dirty_ = false;
  WPARAM buttons_ = 0;
  Clock::time_point last_present_{};
  Clock::time_point next_deadline_{};
};

}  // namespace

std::unique_ptr<Host> make_sdl_host() {
  // Ctrl+C and the like keep their usual effect; the program's own window decides on closing.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Scaled pixels stay exact.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  if (SDL_GetNumVideoDisplays() < 1) {
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<SdlHost>();
}

}  // namespace stand_in
