// The thread's one message queue: what hosts post (pointer, keys, close, focus), what the
// program posts, and how PeekMessageA/GetMessageA hand it out.
//
// Focus changes wait in the queue in arrival order with the input, and are delivered as sent
// messages when the program next takes a message, so a host never runs a window procedure.
// WM_PAINT is never queued: it is made up when nothing else is left (see take_paint).
// Every entry is taken off the queue before a procedure runs, so a procedure that leaves by
// unwinding loses nothing and repeats nothing.
#include <deque>

#include "platform/standin/core/core.h"
#include "platform/standin/host/host.h"
#include "platform/standin/host/interrupt.h"
#include "platform/standin/host/recording.h"
#include "platform/standin/user/user.h"

namespace stand_in {

namespace {

struct Entry {
  bool focus_change = false;
  bool gained = false;
  MSG msg{};
};

struct Queue {
  std::deque<Entry> entries;
  POINT pointer{0, 0};
  uint64_t posted = 0;  // every entry ever queued
};

Queue& queue() {
  static Queue q;
  return q;
}

// WM_QUIT passes any filter, so that even a filtered wait ends.
bool matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (m.message == WM_QUIT) return true;
  if (window && m.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

bool is_pointer_message(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP; }

void post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Entry e;
  e.msg.hwnd = window;
  e.msg.message = message;
  e.msg.wParam = wparam;
  e.msg.lParam = lparam;
  e.msg.time = host().now_ms();
  e.msg.pt = queue().pointer;
  queue().entries.push_back(e);
  ++queue().posted;
}

// The next message for the caller, after delivering the focus changes queued before it.
bool take_message(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  std::deque<Entry>& entries = queue().entries;
  for (;;) {
    size_t i = 0;
    while (i < entries.size() && !entries[i].focus_change &&
           !matches(entries[i].msg, window, first, last))
      ++i;
    if (i == entries.size()) {
      bool paint_wanted = (first == 0 && last == 0) || (first <= WM_PAINT && WM_PAINT <= last);
      return paint_wanted && take_paint(msg, window, remove);
    }
    if (entries[i].focus_change) {
      bool gained = entries[i].gained;
      entries.erase(entries.begin() + long(i));
      change_focus(gained);
      continue;
    }
    *msg = entries[i].msg;
    if (!remove) return true;
    entries.erase(entries.begin() + long(i));
    if (is_pointer_message(msg->message) && msg->hwnd) {
      deliver(msg->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg->hwnd),
              LPARAM(HTCLIENT | (LPARAM(msg->message) << 16)));
      if (!find_window(msg->hwnd)) continue;  // gone meanwhile
    }
    return true;
  }
}

}  // namespace

void remove_queued_messages(HWND window) {
  std::deque<Entry>& entries = queue().entries;
  for (size_t i = 0; i < entries.size();) {
    if (!entries[i].focus_change && entries[i].msg.hwnd == window)
      entries.erase(entries.begin() + long(i));
    else
      ++i;
  }
}

void reset_message_queue() { queue() = Queue{}; }

bool anything_queued() { return !queue().entries.empty(); }

size_t queued_count() { return queue().entries.size(); }

uint64_t queued_ever() { return queue().posted; }

void enqueue_pointer(UINT message, int x, int y, WPARAM buttons) {
  HWND main = main_window();
  if (!main) return;
  queue().pointer = {x, y};
  post(main, message, buttons, MAKELPARAM(x, y));
}

void enqueue_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat) {
  HWND main = main_window();
  if (!main) return;
  // Repeat count 1; bit 30: the key was down before; bit 31: it is being released.
  LPARAM lparam = 1 | LPARAM(scan_code & 0xFF) << 16;
  if (message == WM_KEYUP || message == WM_SYSKEYUP)
    lparam |= LPARAM(1) << 30 | LPARAM(1) << 31;
  else if (repeat)
    lparam |= LPARAM(1) << 30;
  post(main, message, virtual_key, lparam);
}

void enqueue_close() {
  if (HWND main = main_window()) post(main, WM_CLOSE, 0, 0);
}

void enqueue_focus(bool gained) {
  Entry e;
  e.focus_change = true;
  e.gained = gained;
  queue().entries.push_back(e);
  ++queue().posted;
}

}  // namespace stand_in

using namespace stand_in;

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  count_call("PeekMessageA");
  if (!msg) return FALSE;
  end_walk_if_interrupted();
  host().poll();
  return take_message(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last) {
  count_call("GetMessageA");
  if (!msg || (window && !find_window(window))) return -1;
  for (;;) {
    end_walk_if_interrupted();
    host().poll();
    if (take_message(msg, window, first, last, true)) return msg->message == WM_QUIT ? 0 : 1;
    if (window && !find_window(window)) return -1;  // destroyed meanwhile: nothing will come
    wait_for_input();
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  count_call("DispatchMessageA");
  if (!msg || !msg->hwnd) return 0;
  return deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  count_call("PostQuitMessage");
  post(nullptr, WM_QUIT, WPARAM(exit_code), 0);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window && !find_window(window)) return FALSE;
  post(window, message, wparam, lparam);
  return TRUE;
}
