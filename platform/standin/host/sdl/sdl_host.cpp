// The SDL2 host: the desktop's picture in a real window, and the user's pointer, keys, focus
// and close button as messages for the program's window.
//
// The window appears when the program first shows a picture or waits with its window visible.
// The picture is kept in the colours the desktop shows (SdlScreen draws it, converting only
// what changed); a repaint of the window (exposure, resizing) shows it again without asking
// the program. The host never
// spins: waits block on SDL's event wait, and presents are paced to the simulated display's
// rate (choose_pacing), by vsync where the monitor's refresh allows it, else by a timer.
//
// What is the user's business alone stays here: the window's size (a whole factor that suits
// the display), full screen on Alt+Enter (filling the screen, or sharp: Alt+F), screenshots on
// Alt+S or PrintScreen. The program and the simulated desktop see none of it. Keys and
// gamepads that steer reach the program only as the pointer and buttons they move
// (sdl_steer.h).
#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/host/script.h"
#include "platform/standin/host/script_player.h"
#include "platform/standin/host/sdl/sdl.h"
#include "platform/standin/host/sdl/sdl_fill.h"
#include "platform/standin/host/sdl/sdl_host.h"
#include "platform/standin/host/sdl/sdl_steer.h"
#include "platform/standin/output/interrupt.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/user/host_input.h"

namespace stand_in {

namespace {

using Clock = std::chrono::steady_clock;

class SdlHost final : public Host {
 public:
  SdlHost() {
    SDL_StopTextInput();
    std::string message;
    asked_factor_ = asked_factor(setting_value("KORVATH_SCALE").c_str(), &message);
    if (asked_factor_ < 0) {
      std::fprintf(stderr, "korvath: %s; the window opens at the factor that suits the display\n",
                   message.c_str());
      asked_factor_ = 0;
    }
    full_way_ = full_screen_way(std::getenv("KORVATH_FULL_SCREEN"), &message);
    if (!message.empty())
      std::fprintf(stderr, "korvath: %s; full screen fills the screen\n", message.c_str());
    pads_.start();
    start_playing();
  }

  ~SdlHost() override {
    waker_.reset();  // before SDL goes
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
    flipped_ = false;
    wanted_ = true;
    client_w_ = width;
    client_h_ = height;
    // A window shown before the mode was set goes full screen in place: the user may be
    // closing it already, and a close sent to a window made again would be lost.
    if (window_ && !full_screen()) {
      saved_ = false;
      make_full_screen();
    }
    show_desktop();
  }

  void close_window() override {
    destroy_window();
    wanted_ = false;
    exclusive_ = false;
    flipped_ = false;
    saved_ = false;
  }

  void show_frame() override {
    // The first picture of all (a window's first paint, all in colour 0) waits for the next,
    // and so is not held for a refresh either: a program that sets an exclusive mode right
    // after that paint, as DirectDraw programs do, then gets a window full screen from the
    // start, not one made full screen in place, which SDL does by waiting up to 100 ms for a
    // window manager that may not be there.
    if (window_ || pictures_before_window_++ > 0) {
      show_desktop();
      pace();
    }
    if (playing()) {
      player_->picture_shown();
      hand_over_when_played_out();
    }
  }

  void palette_changed() override { palette_dirty_ = true; }

  void poll() override {
    // The user's input comes in at the places a recording can name (recording.h).
    if (input_turn()) {
      drain_events();
      steer();
    }
    if (playing()) {
      player_->run_due();
      hand_over_when_played_out();
    }
    // A palette change with no picture after it is shown at most once a frame.
    if (palette_dirty_ && window_ && Clock::now() - last_present_ >= frame_period()) show_desktop();
  }

  void wait() override {
    // A window not yet seen shows what the program has drawn so far.
    if (!window_ || palette_dirty_) show_desktop();
    for (;;) {
      drain_events();
      if (playing()) {
        player_->run_due();
        if (!messages_waiting() && !player_->used_up()) {
          // Nothing due: the script's clock jumps to its next action, as headless.
          player_->jump();
          hand_over_when_played_out();
          continue;
        }
        hand_over_when_played_out();
      }
      if (messages_waiting() || interruption_pending()) return;
      if (!main_window_exists()) {
        // No window, so no input can ever come: end the wait as the headless host does.
        post_quit();
        return;
      }
      // A held key moves the pointer on while the program waits (at its title).
      bool growing = finger_.growing(SDL_GetTicks());
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, growing ? 16 : 1000)) handle(event);
      steer();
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

  // The simulated display's rate, whatever the monitor's.
  int refresh_hz() override {
    int hz = desktop().settings.refresh_hz;
    return hz >= 0 ? hz : simulated_refresh_hz;
  }

  int layout_character(UINT virtual_key, bool shift) override {
    if (playing()) return player_->layout_character(virtual_key, shift);
    return layout_character_of(virtual_key, shift);
  }

 private:
  // KORVATH_SCRIPT: the script (a recording) plays in the window instead of the user's pointer
  // and keys; the window's own close button, Alt+Enter and screenshots still work.
  void start_playing() {
    Script script;
    std::string path;
    if (!script_from_environment(&script, &path, refresh_hz())) return;
    const char* captures = std::getenv("KORVATH_CAPTURE");
    player_ = std::make_unique<ScriptPlayer>(std::move(script), captures ? captures : "", true);
    std::fprintf(stderr,
                 "korvath: playing %s in the window; the pointer and keys are the "
                 "script's until it ends\n",
                 path.c_str());
  }

  bool playing() const { return player_ && !handed_over_; }

  void hand_over_when_played_out() {
    if (!player_->used_up() || handed_over_) return;
    handed_over_ = true;
    std::fprintf(stderr, "korvath: the script is played out; the pointer and keys are yours\n");
  }

  // The SDL window, made when the program first needs it seen.
  bool realize() {
    if (window_) return true;
    if (!wanted_ || failed_) return false;
    bool full = exclusive_ != flipped_;
    window_ = make_window(full);
    if (!window_) return give_up("cannot open a window");
    if (!screen_.attach(window_, refresh_hz() > 0)) return give_up("cannot draw into the window");
    decide_pacing();
    if (!full) {
      // Sized once the drawing area's pixels per window unit are known, then shown.
      place_window();
      SDL_ShowWindow(window_);
    }
    return true;
  }

  SDL_Window* make_window(bool full) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!full)
      return SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              client_w_, client_h_, flags | SDL_WINDOW_HIDDEN);
    // Full screen is the window manager's to carry out; given the display's own bounds the
    // window covers the display even where no window manager runs.
    SDL_Rect bounds{0, 0, client_w_, client_h_};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_Window* window = SDL_CreateWindow(title_.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                                          flags | SDL_WINDOW_HIDDEN);
    if (!window) return nullptr;
    ask_for_full_screen(window);
    SDL_ShowWindow(window);
    return window;
  }

  // Full screen through the window manager; where none runs, the window placed over the
  // display is all there is to it (SDL would wait for one in vain, 100 ms at every start).
  void ask_for_full_screen(SDL_Window* window) {
    covering_ = !window_manager_runs(window);
    if (!covering_) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  bool full_screen() const {
    return covering_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

  int display_index() const {
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    return display < 0 ? 0 : display;
  }

  // The window at its opening size, centred in the display's usable area: the picture at the
  // factor asked for, else the largest that fits in three quarters of that area, counted in
  // the drawing area's pixels (more than the window's units on a high-density display).
  void place_window() {
    int display = display_index();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 &&
        SDL_GetDisplayBounds(display, &usable) != 0)
      usable = SDL_Rect{0, 0, client_w_, client_h_};
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    screen_.output_size(&out_w, &out_h);
    double per_unit_x = win_w > 0 && out_w > 0 ? static_cast<double>(out_w) / win_w : 1.0;
    double per_unit_y = win_h > 0 && out_h > 0 ? static_cast<double>(out_h) / win_h : 1.0;
    int factor = asked_factor_ > 0
                     ? asked_factor_
                     : opening_factor(client_w_, client_h_, static_cast<int>(usable.w * per_unit_x),
                                      static_cast<int>(usable.h * per_unit_y));
    int w = std::max(1, static_cast<int>(std::lround(client_w_ * factor / per_unit_x)));
    int h = std::max(1, static_cast<int>(std::lround(client_h_ * factor / per_unit_y)));
    SDL_SetWindowSize(window_, w, h);
    // A window larger than the area (a factor asked for) keeps its top left corner on it.
    SDL_SetWindowPosition(window_, std::max(usable.x, usable.x + (usable.w - w) / 2),
                          std::max(usable.y, usable.y + (usable.h - h) / 2));
  }

  // Full screen for the window there is. Placed over the display first, as when made full
  // screen from the start, it covers the display even where no window manager carries out the
  // request.
  void make_full_screen() {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display_index(), &bounds) == 0) {
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    ask_for_full_screen(window_);
  }

  // Alt+Enter: full screen for a windowed program, a window for one in exclusive mode, and back.
  void toggle_full_screen() {
    if (!window_) return;
    int pic_x = 0, pic_y = 0;
    bool pointer_over = pointer_on_picture(&pic_x, &pic_y);
    flipped_ = !flipped_;
    if (exclusive_ != flipped_) {
      SDL_GetWindowPosition(window_, &saved_x_, &saved_y_);
      SDL_GetWindowSize(window_, &saved_w_, &saved_h_);
      saved_ = true;
      make_full_screen();
    } else {
      SDL_SetWindowFullscreen(window_, 0);
      covering_ = false;
      if (saved_) {
        SDL_SetWindowSize(window_, saved_w_, saved_h_);
        SDL_SetWindowPosition(window_, saved_x_, saved_y_);
      } else {
        place_window();  // a program that began in exclusive mode: its opening size
      }
    }
    // On its way the window passes through sizes and places it does not keep (and SDL puts
    // the pointer back at its old window coordinates), and the pointer seen through those
    // would jerk the walk. So the pointer goes back over the picture pixel it was over, and
    // pointer moves wait until it is there, or else until the window has its new size (or a
    // window manager has had half a second to settle it otherwise).
    SDL_GetWindowSize(window_, &settle_w_, &settle_h_);
    settle_until_ = SDL_GetTicks() + 500;
    warp_pending_ = false;
    show_desktop(true);
    if (pointer_over) {
      int win_w = 0, win_h = 0, out_w = 0, out_h = 0, out_x = 0, out_y = 0;
      SDL_GetWindowSize(window_, &win_w, &win_h);
      screen_.output_size(&out_w, &out_h);
      picture_to_output(screen_.view(), screen_.picture_width(), screen_.picture_height(), pic_x,
                        pic_y, &out_x, &out_y);
      warp_x_ = output_to_window(out_x, win_w, out_w);
      warp_y_ = output_to_window(out_y, win_h, out_h);
      warp_pending_ = true;
      SDL_WarpMouseInWindow(window_, warp_x_, warp_y_);
    }
  }

  // Alt+F: full screen fills the screen, or keeps whole factors; said on standard error, since
  // in a window it shows only at the next full screen.
  void switch_way() {
    full_way_ = full_way_ == ShowWay::fill ? ShowWay::sharp : ShowWay::fill;
    std::fprintf(stderr, "korvath: full screen is now \"%s\"%s\n", way_name(full_way_),
                 full_way_ == ShowWay::fill ? ": as large as the screen allows"
                                            : ": whole factors, black around");
    if (window_) show_desktop(true);
  }

  // The picture pixel under the pointer, when the pointer is in the window.
  bool pointer_on_picture(int* pic_x, int* pic_y) {
    if (!window_ || SDL_GetMouseFocus() != window_ || screen_.picture_width() <= 0) return false;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    window_to_picture(x, y, pic_x, pic_y);
    return true;
  }

  void window_to_picture(int window_x, int window_y, int* pic_x, int* pic_y) {
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    screen_.output_size(&out_w, &out_h);
    output_to_picture(screen_.view(), screen_.picture_width(), screen_.picture_height(),
                      window_to_output(window_x, win_w, out_w),
                      window_to_output(window_y, win_h, out_h), pic_x, pic_y);
  }

  bool settling() {
    if (settle_until_ && SDL_TICKS_PASSED(SDL_GetTicks(), settle_until_)) settle_until_ = 0;
    return settle_until_ != 0;
  }

  int monitor_hz() {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display_index(), &mode) == 0 && mode.refresh_rate > 0)
      return mode.refresh_rate;
    return 0;
  }

  void decide_pacing() {
    int monitor = monitor_hz();
    pacing_ = choose_pacing(refresh_hz(), monitor, screen_.vsync());
    static bool told = false;
    if (pacing_.way != PacingWay::timer || told) return;
    told = true;
    if (!screen_.vsync())
      std::fprintf(stderr, "korvath: no vsync here; presents are paced by a timer at %d Hz\n",
                   refresh_hz());
    else
      std::fprintf(stderr,
                   "korvath: the monitor's %d Hz is no whole multiple of %d Hz; presents are "
                   "paced by a timer\n",
                   monitor, refresh_hz());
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
    covering_ = false;
    buttons_ = 0;
    left_sources_ = right_sources_ = 0;
    finger_.let_go();
    finger_down_ = false;
  }

  // Shows the desktop's picture in the colours it shows now, read in place. `whole`: the
  // window lost what it showed.
  void show_desktop(bool whole = false) {
    palette_dirty_ = false;
    if (!realize()) return;
    screen_.set_fill(exclusive_ != flipped_ && full_way_ == ShowWay::fill);
    shown_picture(&shown_);
    screen_.show(shown_, whole);
    last_present_ = Clock::now();
  }

  Clock::duration frame_period() {
    int hz = refresh_hz();
    if (hz <= 0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1000000000LL / hz));
  }

  // Sleeps to the next frame's deadline. With vsync the present has already waited for the
  // display, and the frame is presented again for each further refresh it stays; the timer
  // then only keeps a driver whose vsync does not wait from spinning.
  void pace() {
    Clock::duration period = frame_period();
    if (period == Clock::duration::zero()) return;
    if (window_ && pacing_.way == PacingWay::vsync) {
      for (int i = 1; i < pacing_.refreshes_per_frame; ++i) screen_.present_again();
      period = period * 3 / 4;
    }
    pacer_.wait(period);
  }

  // One pump, then what it queued: SDL_PollEvent would ask the display server again for every
  // event it hands out.
  void drain_events() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      handle(event);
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
        if (is_ours(event.motion.windowID) && !playing())
          pointer(WM_MOUSEMOVE, event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (is_ours(event.button.windowID) && !playing()) button(event.button);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        key(event.key);
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERAXISMOTION:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        pad(event);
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
        if (!playing()) post_focus(true);  // a script plays its own focus changes
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!SDL_TICKS_PASSED(SDL_GetTicks(), focus_loss_ignored_until_)) break;
        if (!playing()) post_focus(false);
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!warp_pending_ && e.data1 == settle_w_ && e.data2 == settle_h_) settle_until_ = 0;
        show_desktop(true);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
        show_desktop(true);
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
    if (message == WM_MOUSEMOVE && settling()) {
      if (!warp_pending_ || window_x != warp_x_ || window_y != warp_y_) return;
      settle_until_ = 0;
      warp_pending_ = false;
    }
    int x = 0, y = 0;
    window_to_picture(window_x, window_y, &x, &y);
    post_at(message, x, y);
  }

  // A pointer message at a picture pixel, which is where the pointer is from now on.
  void post_at(UINT message, int x, int y) {
    pointer_x_ = x;
    pointer_y_ = y;
    post_pointer(message, x, y, pointer_flags());
  }

  // ---- steering without a pointer (sdl_steer.h)

  // Where the finger holds the pointer now: the picture's centre and the finger's offset,
  // kept on the picture. Once let go, the pointer is back at the centre and stays there.
  void steer() {
    if (!window_ || playing() || screen_.picture_width() <= 0) return;
    bool holding = finger_.holding();
    if (!holding && !finger_down_) return;
    int dx = 0, dy = 0;
    finger_.offset(SDL_GetTicks(), &dx, &dy);
    int x = std::clamp(client_w_ / 2 + dx, 0, client_w_ - 1);
    int y = std::clamp(client_h_ / 2 + dy, 0, client_h_ - 1);
    finger_down_ = holding;
    if (x != pointer_x_ || y != pointer_y_) post_at(WM_MOUSEMOVE, x, y);
  }

  // The left or right button held or let go by a key or a pad: `source` a bit of its own, so
  // that the button is up only once every source has let go.
  void hold_button(WPARAM flag, unsigned source, bool down) {
    if (!window_ || playing() || screen_.picture_width() <= 0) return;
    unsigned& sources = flag == MK_LBUTTON ? left_sources_ : right_sources_;
    unsigned before = sources;
    sources = down ? (sources | source) : (sources & ~source);
    if (static_cast<bool>(before) == static_cast<bool>(sources) ||
        static_cast<bool>(buttons_ & flag) == static_cast<bool>(sources))
      return;
    buttons_ = sources ? (buttons_ | flag) : (buttons_ & ~flag);
    UINT message = flag == MK_LBUTTON ? (sources ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                                      : (sources ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    if (pointer_x_ < 0) {
      pointer_x_ = client_w_ / 2;  // no pointer message yet: the finger starts at the centre
      pointer_y_ = client_h_ / 2;
    }
    post_at(message, pointer_x_, pointer_y_);
  }

  void pad(const SDL_Event& event) {
    pad_inputs_.clear();
    pads_.handle(event, &pad_inputs_);
    for (const PadInput& in : pad_inputs_) {
      switch (in.kind) {
        case PadInput::stick:
          finger_.stick(in.x, in.y);
          break;
        case PadInput::direction:
          finger_.key(in.steer, in.down, SDL_GetTicks());
          break;
        case PadInput::left_button:
          hold_button(MK_LBUTTON, source_pad, in.down);
          break;
        case PadInput::right_button:
          hold_button(MK_RBUTTON, source_pad, in.down);
          break;
        case PadInput::start:
          // A click, which leaves the title.
          if (in.down && !(buttons_ & MK_LBUTTON)) {
            hold_button(MK_LBUTTON, source_start, true);
            hold_button(MK_LBUTTON, source_start, false);
          }
          break;
      }
    }
    steer();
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
    // The host's own keys, and their releases, never reach the program.
    SDL_Scancode place_code = e.keysym.scancode;
    bool in_range = place_code > SDL_SCANCODE_UNKNOWN && place_code < SDL_NUM_SCANCODES;
    if (e.type == SDL_KEYDOWN) {
      HostKey action = host_key_of(place_code, e.keysym.sym, e.keysym.mod);
      if (action != HostKey::none) {
        if (in_range) held_by_host_.set(static_cast<size_t>(place_code));
        if (e.repeat) return;
        if (action == HostKey::toggle_full_screen) toggle_full_screen();
        if (action == HostKey::screenshot) take_screenshot();
        if (action == HostKey::switch_way) switch_way();
        return;
      }
    } else if (in_range && held_by_host_.test(static_cast<size_t>(place_code))) {
      held_by_host_.reset(static_cast<size_t>(place_code));
      return;
    }
    if (playing()) return;  // the script's keys reach the program, not the user's
    // Steering keys and the keys of the left button are the host's: the program sees the
    // pointer and the button they move, never the keys.
    SteerDirection direction;
    if (steer_direction_of(place_code, &direction)) {
      if (!e.repeat) finger_.key(direction, e.type == SDL_KEYDOWN, SDL_GetTicks());
      steer();
      return;
    }
    if (is_button_key(place_code)) {
      if (!e.repeat) hold_button(MK_LBUTTON, source_keys, e.type == SDL_KEYDOWN);
      return;
    }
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
  bool exclusive_ = false;  // the program's exclusive mode: full screen
  bool flipped_ = false;    // the user's Alt+Enter: the other of window and full screen
  bool saved_ = false;      // where the window was before it went full screen
  int saved_x_ = 0, saved_y_ = 0, saved_w_ = 0, saved_h_ = 0;
  int asked_factor_ = 0;  // KORVATH_SCALE, 0 when not asked
  Pacing pacing_;
  Uint32 settle_until_ = 0;  // after Alt+Enter (SDL_GetTicks), 0 when settled
  int settle_w_ = 0, settle_h_ = 0;
  bool warp_pending_ = false;  // the pointer is on its way back over its picture pixel
  int warp_x_ = 0, warp_y_ = 0;
  std::bitset<SDL_NUM_SCANCODES> held_by_host_;
  bool failed_ = false;  // no window could be made; the program runs on unseen
  int pictures_before_window_ = 0;
  bool covering_ = false;  // full screen by covering the display, with no window manager
  SDL_Window* window_ = nullptr;
  SdlScreen screen_;
  ShownPicture shown_;
  bool palette_dirty_ = false;
  WPARAM buttons_ = 0;
  // Steering without a pointer: where the pointer was last put (picture pixels), the finger,
  // the pads, and who holds a button (source_* bits).
  static constexpr unsigned source_keys = 1, source_pad = 2, source_start = 4;
  int pointer_x_ = -1, pointer_y_ = -1;
  Finger finger_;
  bool finger_down_ = false;  // the finger has the pointer away from where it was let go
  Gamepads pads_;
  std::vector<PadInput> pad_inputs_;
  unsigned left_sources_ = 0, right_sources_ = 0;
  ShowWay full_way_ = ShowWay::fill;     // KORVATH_FULL_SCREEN, Alt+F
  Uint32 focus_loss_ignored_until_ = 0;  // after a message box (SDL_GetTicks)
  Clock::time_point last_present_{};
  FramePacer pacer_;
  std::unique_ptr<ScriptPlayer> player_;  // KORVATH_SCRIPT
  bool handed_over_ = false;              // the script is played out
  // A signal ends the event wait at once (SDL's own wait does not end for one).
  std::unique_ptr<InterruptionWaker> waker_ = std::make_unique<InterruptionWaker>([] {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  });
};

}  // namespace

std::unique_ptr<Host> make_sdl_host(bool asked, std::string* error) {
  // Without a display to show on there is no window: SDL would otherwise settle for a driver
  // that draws nowhere, and the program would run on unseen with nobody to close it.
  if (start_sdl_video(asked, error) != SdlVideo::started) return nullptr;
  return std::make_unique<SdlHost>();
}

}  // namespace stand_in
