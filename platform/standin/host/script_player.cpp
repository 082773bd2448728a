// Playing a script (see script_player.h): the frame clock, the user it moves, and captures.
#include "platform/standin/host/script_player.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/standin/host/capture.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/user/host_input.h"

namespace stand_in {

void ScriptedUser::move(int to_x, int to_y) {
  x = to_x;
  y = to_y;
  post_pointer(WM_MOUSEMOVE, x, y, buttons);
}

void ScriptedUser::button(bool left, bool down) {
  WPARAM flag = left ? MK_LBUTTON : MK_RBUTTON;
  // The flags go out as they are after the change, so a press carries its own button.
  buttons = down ? (buttons | flag) : (buttons & ~flag);
  UINT message =
      left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
  post_pointer(message, x, y, buttons);
}

void ScriptedUser::key_down(UINT virtual_key, bool repeat) {
  post_key(WM_KEYDOWN, virtual_key, scan_code_of(virtual_key), repeat);
}

void ScriptedUser::key_up(UINT virtual_key) {
  post_key(WM_KEYUP, virtual_key, scan_code_of(virtual_key), false);
}

void ScriptedUser::key(UINT virtual_key, bool shift) {
  if (shift && virtual_key != VK_SHIFT) key_down(VK_SHIFT, false);
  key_down(virtual_key, false);
  key_up(virtual_key);
  if (shift && virtual_key != VK_SHIFT) key_up(VK_SHIFT);
}

ScriptPlayer::ScriptPlayer(Script script, std::string capture_dir, bool announce)
    : script_(std::move(script)),
      capture_dir_(std::move(capture_dir)),
      announce_(announce),
      layout_(256, -1) {}

void ScriptPlayer::picture_shown() {
  ++clock_;
  run_due();
}

namespace {

// A script puts no more messages than this into the queue ahead of the program: the actions
// due beyond them wait for the program to take some (a script of millions of moves in one
// frame would otherwise hold them all as messages at once).
constexpr size_t max_queued_by_script = 4096;

}  // namespace

void ScriptPlayer::perform_next() {
  ScriptAction a = script_.actions.front();
  script_.actions.pop_front();
  perform(a);
}

void ScriptPlayer::run_due() {
  while (!used_up() && script_.actions.front().frame <= clock_ &&
         messages_queued() < max_queued_by_script)
    perform_next();
}

void ScriptPlayer::jump() {
  if (used_up()) return;
  if (script_.actions.front().frame > clock_) clock_ = script_.actions.front().frame;
  // At least one, however full the queue: the program waits for what it has not got yet.
  perform_next();
  run_due();
}

int ScriptPlayer::layout_character(UINT virtual_key, bool shift) const {
  if (virtual_key >= layout_.size() || layout_[virtual_key] < 0) return -1;
  return shift ? layout_[virtual_key] >> 8 : layout_[virtual_key] & 0xFF;
}

void ScriptPlayer::perform(const ScriptAction& a) {
  using Kind = ScriptAction::Kind;
  switch (a.kind) {
    case Kind::move:
      user.move(a.x, a.y);
      break;
    case Kind::press:
    case Kind::release:
      if (a.at) user.x = a.x, user.y = a.y;
      user.button(a.left, a.kind == Kind::press);
      break;
    case Kind::key:
      user.key(a.virtual_key, a.shift);
      break;
    case Kind::key_down:
      if (a.layout && a.virtual_key < layout_.size()) layout_[a.virtual_key] = a.x | a.y << 8;
      post_key(a.system ? WM_SYSKEYDOWN : WM_KEYDOWN, a.virtual_key, scan_code_of(a.virtual_key),
               a.repeat);
      break;
    case Kind::key_up:
      post_key(a.system ? WM_SYSKEYUP : WM_KEYUP, a.virtual_key, scan_code_of(a.virtual_key),
               false);
      break;
    case Kind::capture:
      capture(script_.name_of(a));
      break;
    case Kind::close:
      post_user_close();
      break;
    case Kind::deactivate:
    case Kind::activate:
      post_focus(a.kind == Kind::activate);
      break;
  }
}

void ScriptPlayer::capture(const std::string& name) {
  // Taken into the picture kept from the last capture, which then needs no new memory.
  Picture& picture = captured_;
  take_picture(&picture);
#ifndef __EMSCRIPTEN__  // the page has no capture folder (nor libpng)
  if (!capture_dir_.empty() && ensure_capture_folder(capture_dir_)) {
    std::string error;
    std::string base = capture_dir_ + "/" + name;
    if (!write_png(base + ".png", picture, &error))
      std::fprintf(stderr, "korvath: capture %s.png: %s\n", name.c_str(), error.c_str());
    if (!write_raw(base + ".raw", picture, &error))
      std::fprintf(stderr, "korvath: capture %s.raw: %s\n", name.c_str(), error.c_str());
  }
#endif
  if (announce_) std::fprintf(stderr, "korvath: capture %s at frame %ld\n", name.c_str(), clock_);
  record_capture(name);
  post_capture(name, picture);
}

bool ensure_capture_folder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "korvath: cannot make the capture folder %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace stand_in
