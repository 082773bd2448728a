// The web host: the desktop's picture in a page's <canvas>, and the page's pointer, keys, focus
// and visibility as messages for the program's window.
//
// The page's side lives in shell.js, which hands every instance of the program an object
// `Module.korvath` (the canvas, a queue of what the user did, and the promises the waits
// below resolve on). The program never runs while the page handles an event: the page only
// queues, and poll() takes the queue in. Waits suspend the program through Asyncify and give
// the browser its thread back, so nothing spins: GetMessageA waits for the next event, a
// present for the display's next frame (which a hidden page never gets), a message box for
// its OK.
//
// KORVATH_SCRIPT (a walk shared as a link, which the page puts into the program's files) plays
// through the headless host's script player, as headless and in the SDL window, so the pictures
// are the headless playback's frame for frame. The player waits at the program's first wait
// (its title) until the page says the visitor asked to watch; it plays the walk up to the end
// the recording had, and there hands the pointer and keys to the visitor.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/host/present.h"
#include "platform/standin/host/script.h"
#include "platform/standin/host/script_player.h"
#include "platform/standin/host/web/web_host.h"
#include "platform/standin/output/gif/gif.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/user/host_input.h"

namespace {

// What the page queued, as four numbers: kind, then per kind
//   pointer: message, x, y (picture pixels), buttons flags (wparam)
//   key:     message, virtual key, repeat
//   close, focus (gained 0/1), record (the page's Record button: 1 start the GIF, 0 finish it),
//   watch (the visitor asked to watch the shared walk).
enum EventKind {
  event_pointer = 1,
  event_key = 2,
  event_close = 3,
  event_focus = 4,
  event_record = 5,
  event_watch = 6
};

}  // namespace

// clang-format off
EM_JS(int, web_take_event, (int* out), {
  const k = Module.korvath;
  if (!k.queue.length) return 0;
  const e = k.queue.shift();
  for (let i = 0; i < 5; ++i) HEAP32[(out >> 2) + i] = e[i] | 0;
  return 1;
});

EM_ASYNC_JS(void, web_wait_event, (), { await Module.korvath.nextEvent(); });

// Resolves at the display's next frame: the next animation frame after a picture went to the
// canvas (`drawn`), else a timer at the same pace (shell.js); a hidden page has none, so it
// waits until shown.
EM_ASYNC_JS(void, web_wait_frame, (int drawn), { await Module.korvath.nextFrame(!!drawn); });

// Gives the page one turn, its events and pictures, without waiting for a frame: a message to
// itself comes back after what is queued already (a zero timer would be held back to 4 ms).
EM_ASYNC_JS(void, web_yield, (), {
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { channel.port1.close(); resolve(); };
    channel.port2.postMessage(0);
  });
});

EM_ASYNC_JS(void, web_message_box, (const char* caption, const char* text), {
  await Module.korvath.messageBox(UTF8ToString(caption), UTF8ToString(text));
});

// The picture is `rgba` (width x height, kept by the host in the heap); what changed is the
// rectangle x, y, w, h of it.
EM_JS(void, web_draw, (const uint32_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.korvath.draw(HEAPU8, rgba, width, height, x, y, w, h);
});

EM_JS(void, web_window, (const char* title, int shown, int exclusive), {
  Module.korvath.window(UTF8ToString(title), !!shown, !!exclusive);
});

// The program is done (its WinMain returned): the page says so.
EM_JS(void, web_finished, (), { Module.korvath.finished(); });

EM_JS(void, web_pointer_visible, (int visible), { Module.korvath.pointerVisible(!!visible); });

// The shared walk is played out: the pointer and keys are the visitor's.
EM_JS(void, web_handed_over, (), {
  if (Module.korvath.handedOver) Module.korvath.handedOver();
});
// clang-format on

namespace stand_in {

namespace {

constexpr int default_refresh_hz = 60;
// What the page offers to save the GIF as.
constexpr char gif_name[] = "korvath-walk.gif";

class WebHost final : public Host {
 public:
  WebHost() { start_playing(); }
  ~WebHost() override { web_finished(); }

  void open_window(const std::string& title, int, int) override {
    title_ = western_to_utf8(title);
    web_window(title_.c_str(), 1, exclusive_);
  }

  void enter_exclusive(int, int) override {
    exclusive_ = true;
    web_window(title_.c_str(), 1, 1);
  }

  void close_window() override {
    exclusive_ = false;
    web_window(title_.c_str(), 0, 0);
  }

  void show_frame() override {
    bool drawn = draw();
    // Unpaced only when the settings ask for it; the browser's frames are the refresh. Unpaced,
    // the page still has its turn at every present, or it would never answer again. Until the
    // program first waits for the user it is starting up, and its few pictures (cleared
    // screens, then the title) are not held for a display frame each: the title then shows
    // some 50 ms sooner.
    if (desktop().settings.refresh_hz != 0 && waited_)
      web_wait_frame(drawn ? 1 : 0);
    else
      web_yield();
    if (playing()) {
      player_->picture_shown();
      hand_over_when_played_out(false);
    }
  }

  void palette_changed() override { dirty_ = true; }

  void poll() override {
    // The user's input comes in at the places a recording can name (recording.h).
    if (input_turn()) take_events();
    if (playing()) {
      player_->run_due();
      hand_over_when_played_out(false);
    }
    if (dirty_) draw();
  }

  void wait() override {
    waited_ = true;
    if (dirty_) draw();
    for (;;) {
      take_events();
      if (playing() && watching_) {
        player_->run_due();
        if (!messages_waiting() && !player_->used_up()) {
          // Nothing due: the script's clock jumps to its next action, as headless.
          player_->jump();
          continue;
        }
        // Played out while the program waits: nothing more can come from the walk.
        hand_over_when_played_out(!messages_waiting());
      }
      if (messages_waiting()) return;
      if (!main_window_exists()) {
        // No window, so no input can ever come: end the wait as the other hosts do.
        post_quit();
        return;
      }
      web_wait_event();
    }
  }

  void message_box(const std::string& caption, const std::string& text) override {
    std::string c = western_to_utf8(caption), t = western_to_utf8(text);
    std::fprintf(stderr, "message box: %s: %s\n", c.c_str(), t.c_str());
    web_message_box(c.c_str(), t.c_str());
  }

  void set_pointer_visible(bool visible) override { web_pointer_visible(visible ? 1 : 0); }

  uint32_t now_ms() override {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
  }

  int refresh_hz() override {
    int hz = desktop().settings.refresh_hz;
    return hz >= 0 ? hz : default_refresh_hz;
  }

  // The page gives no layout for a key alone; ToAscii then uses the US layout.
  int layout_character(UINT virtual_key, bool shift) override {
    return playing() ? player_->layout_character(virtual_key, shift) : -1;
  }

 private:
  // KORVATH_SCRIPT: read and parsed as the other hosts do; the walk's end is kept for the
  // visitor to walk on from.
  void start_playing() {
    Script script;
    std::string path;
    if (!script_from_environment(&script, &path, refresh_hz())) return;
    end_frame_ = take_walk_end(&script.actions);
    player_ = std::make_unique<ScriptPlayer>(std::move(script), "", false);
  }

  bool playing() const { return player_ && !handed_over_; }

  // Once every action is played and the walk's end is reached (or the program waits, so that
  // nothing more can come), the visitor has the pointer and keys.
  void hand_over_when_played_out(bool waiting) {
    if (!playing() || !player_->used_up()) return;
    if (!waiting && player_->clock() < end_frame_) return;
    handed_over_ = true;
    std::fprintf(stderr,
                 "korvath: the shared walk is played out; the pointer and keys are "
                 "the visitor's\n");
    web_handed_over();
  }

  // The picture in the canvas's RGBA, converted where it changed into pixels kept here, which
  // the page reads in place; a picture the same as the last one is not handed over at all.
  // True when something went to the canvas.
  bool draw() {
    dirty_ = false;
    shown_picture(&shown_);
    changes_.update(shown_);
    PixelRect changed = refresh_pixels(shown_, changes_, WordOrder::rgba, &rgba_);
    if (changed.w <= 0 || changed.h <= 0) return false;
    web_draw(rgba_.data(), shown_.width, shown_.height, changed.x, changed.y, changed.w, changed.h);
    return true;
  }

  void take_events() {
    int e[5];
    while (web_take_event(e)) {
      // While a walk plays, what the page's user does reaches the program only as its end.
      if (playing() && (e[0] == event_pointer || e[0] == event_key || e[0] == event_focus))
        continue;
      switch (e[0]) {
        case event_watch:
          watching_ = true;
          break;
        case event_pointer:
          post_pointer(static_cast<UINT>(e[1]), e[2], e[3], static_cast<WPARAM>(e[4]));
          break;
        case event_key:
          post_key(static_cast<UINT>(e[1]), static_cast<UINT>(e[2]),
                   scan_code_of(static_cast<UINT>(e[2])), e[3] != 0);
          break;
        case event_close:
          post_user_close();
          break;
        case event_focus:
          post_focus(e[1] != 0);
          break;
        case event_record:
          if (e[1])
            start_gif(gif_name);
          else
            finish_gif();
          break;
        default:
          break;
      }
    }
  }

  std::unique_ptr<ScriptPlayer> player_;  // KORVATH_SCRIPT
  long end_frame_ = -1;
  bool watching_ = false;  // the visitor asked to watch
  bool handed_over_ = false;
  std::string title_;
  bool exclusive_ = false;
  bool dirty_ = false;
  bool waited_ = false;  // the program has waited for the user once
  ShownPicture shown_;
  PictureChanges changes_;
  std::vector<uint32_t> rgba_;
};

}  // namespace

std::unique_ptr<Host> make_web_host() { return std::make_unique<WebHost>(); }

}  // namespace stand_in
