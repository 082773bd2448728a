// How the program takes its messages: PeekMessageA and GetMessageA hand out the queue's entries
// (message_queue.cpp), deliver the focus changes queued before them and make up WM_PAINT when
// nothing else is left; DispatchMessageA and PostMessageA.
//
// Every entry is taken off the queue before a procedure runs, so a procedure that leaves by
// unwinding loses nothing and repeats nothing.
#include "platform/standin/core/host.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/user/host_input.h"
#include "platform/standin/user/user.h"

namespace stand_in {

namespace {

// WM_QUIT passes any filter, so that even a filtered wait ends.
bool matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (m.message == WM_QUIT) return true;
  if (window && m.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

bool is_pointer_message(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP; }

// The next message for the caller, after delivering the focus changes queued before it.
bool take_message(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  std::deque<QueueEntry>& entries = message_queue().entries;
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
      entries.erase(entries.begin() + static_cast<long>(i));
      change_focus(gained);
      continue;
    }
    *msg = entries[i].msg;
    if (!remove) return true;
    entries.erase(entries.begin() + static_cast<long>(i));
    if (is_pointer_message(msg->message) && msg->hwnd) {
      deliver(msg->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg->hwnd),
              static_cast<LPARAM>(HTCLIENT | (static_cast<LPARAM>(msg->message) << 16)));
      if (!find_window(msg->hwnd)) continue;  // gone meanwhile
    }
    return true;
  }
}

}  // namespace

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

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window && !find_window(window)) return FALSE;
  queue_message(window, message, wparam, lparam);
  return TRUE;
}
