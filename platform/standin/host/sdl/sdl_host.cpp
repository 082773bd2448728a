// The SDL2 host: the desktop's picture in a real window, and the user's pointer, keys, focus
// and close button as messages for the program's window.
//
// The window appears when the program first shows a picture or waits with its window visible.
// The picture is kept in the colours the desktop shows (sdl_screen.h draws it); a repaint of
// the window (exposure, resizing) shows it again without asking the program. The host never
// spins: waits block on SDL's event wait, and presents are paced by vsync where the driver has
// it, else by a timer.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/standin/core/core.h"
#include "platform/standin/host/host.h"
#include "platform/standin/host/sdl/sdl_keys.h"
#include "platform/standin/host/sdl/sdl_screen.h"
#include "platform/standin/host/sdl/sdl_view.h"
#include "platform/standin/host/sdl/x11_send_errors.h"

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
    // A window shown before the mode was set is made again full screen from the start: that
    // needs no window manager to carry it out, and one that is there maps it full screen.
    if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) destroy_window();
    show_desktop();
  }

  void close_window() override {
    destroy_window();
    wanted_ = false;
    exclusive_ = false;
  }

  void show_frame() override {
    show_desktop();
    pace();
  }

  void palette_changed() override { palette_dirty_ = true; }

  void poll() override {
    drain_events();
    // A palette change with no picture after it is shown at most once a frame.
    if (palette_dirty_ && window_ && Clock::now() - last_present_ >= frame_period()) show_desktop();
  }

  void wait() override {
    // A window not yet seen shows what the program has drawn so far.
    if (!window_ || palette_dirty_) show_desktop();
    for (;;) {
      drain_events();
      if (messages_waiting()) return;
      if (!main_window_exists()) {
        // No window, so no input can ever come: end the wait as the headless host does.
        post_quit();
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
    // The box is the program's own: on the platform it does not take the activation away. So
    // the window gets the focus back, and the loss the box caused, which SDL has still to
    // report, goes unreported until the focus is back (or half a second has gone).
    if (window_ && desktop().program_active) {
      SDL_RaiseWindow(window_);
      SDL_SetWindowInputFocus(window_);
      focus_loss_ignored_until_ = SDL_GetTicks() + 500;
    }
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
    // Vsync only when the host's own rate paces; a rate from the desktop's settings is timed.
    if (!screen_.attach(window_, desktop().settings.refresh_hz < 0))
      return give_up("cannot draw into the window");
    return true;
  }

  SDL_Window* make_window() {
    if (!exclusive_)
      return SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              client_w_, client_h_, SDL_WINDOW_RESIZABLE);
    // Full screen is the window manager's to carry out; given the display's own bounds the
    // window covers the display even where no window manager runs.
    SDL_Rect bounds{0, 0, client_w_, client_h_};
    SDL_GetDisplayBounds(0, &bounds);
    return SDL_CreateWindow(title_.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                            SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  bool give_up(const char* what) {
    std::fprintf(stderr, "korvath: %s: %s\n", what, SDL_GetError());
    destroy_window();
    failed_ = true;
    return false;
  }

  void destroy_window() {
    screen_.detach();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    buttons_ = 0;
  }

  // Shows the desktop's picture in the colours it shows now. The palette desktop and
  // exclusive mode, which every frame of the system takes, are read in place through a table
  // of the 256 system colours; other desktops through desktop_picture().
  void show_desktop() {
    palette_dirty_ = false;
    if (!realize()) return;
    const Desktop& d = desktop();
    SdlPicture p;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      Rgb c = d.system_palette[i];
      colours[i] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
    Picture other;
    std::vector<uint8_t> black;
    if (d.exclusive) {
      p.width = d.mode_width;
      p.height = d.mode_height;
      p.indices = d.exclusive_page;
      if (!p.indices) {  // before the first page exists
        black.assign(size_t(std::max(p.width, 0)) * size_t(std::max(p.height, 0)), 0);
        p.indices = black.data();
      }
      p.colours = colours;
    } else if (palette_device()) {
      if (const ClientSurface* main = main_window_surface()) {
        p.width = main->width;
        p.height = main->height;
        p.values = main->pixels.data();
        p.colours = colours;
      }
    } else {
      other = desktop_picture();
      p.width = other.width;
      p.height = other.height;
      if (other.rgb.size() == size_t(p.width) * size_t(p.height)) p.rgb = other.rgb.data();
    }
    screen_.show(p);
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
    if (screen_.vsync()) period = period * 3 / 4;
    pacer_.wait(period);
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
        focus_loss_ignored_until_ = 0;
        post_focus(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!SDL_TICKS_PASSED(SDL_GetTicks(), focus_loss_ignored_until_)) break;
        post_focus(false);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
        show_desktop();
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
    if (!window_ || screen_.picture_width() <= 0) return;
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    screen_.output_size(&out_w, &out_h);
    int x = 0, y = 0;
    output_to_picture(screen_.view(), screen_.picture_width(), screen_.picture_height(),
                      window_to_output(window_x, win_w, out_w),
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
  SdlScreen screen_;
  bool palette_dirty_ = false;
  WPARAM buttons_ = 0;
  Uint32 focus_loss_ignored_until_ = 0;  // after a message box (SDL_GetTicks)
  Clock::time_point last_present_{};
  FramePacer pacer_;
};

}  // namespace

std::unique_ptr<Host> make_sdl_host() {
  // Without a display to show on there is no window: the stand-in then runs headless. SDL
  // would otherwise settle for a driver that draws nowhere, and the program would run on
  // unseen with nobody to close it; a driver the user names is taken as asked.
  const char* named = std::getenv("SDL_VIDEODRIVER");
  bool driver_named = named && *named;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!driver_named && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) return nullptr;
  // Ctrl+C and the like keep their usual effect; the program's own window decides on closing.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Scaled pixels stay exact.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (set("DISPLAY")) ignore_late_x11_send_errors();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool draws_nowhere = !driver_named && driver &&
                       (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
  if (draws_nowhere || SDL_GetNumVideoDisplays() < 1) {
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<SdlHost>();
}

}  // namespace stand_in
