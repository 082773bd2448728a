// The thread's one message queue: what hosts post (pointer, keys, close, focus) and what the
// program posts, in arrival order, until the program takes them (messages.cpp).
//
// Focus changes wait in the queue in arrival order with the input, and are delivered as sent
// messages when the program next takes a message, so a host never runs a window procedure.
// WM_PAINT is never queued: it is made up when nothing else is left (see take_paint).
#include "platform/standin/core/host.h"
#include "platform/standin/user/user.h"

namespace stand_in {

MessageQueue& message_queue() {
  static MessageQueue q;
  return q;
}

void queue_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MessageQueue& q = message_queue();
  QueueEntry e;
  e.msg.hwnd = window;
  e.msg.message = message;
  e.msg.wParam = wparam;
  e.msg.lParam = lparam;
  e.msg.time = host().now_ms();
  e.msg.pt = q.pointer;
  q.entries.push_back(e);
  ++q.posted;
}

void queue_focus_change(bool gained) {
  MessageQueue& q = message_queue();
  QueueEntry e;
  e.focus_change = true;
  e.gained = gained;
  q.entries.push_back(e);
  ++q.posted;
}

void remove_queued_messages(HWND window) {
  std::deque<QueueEntry>& entries = message_queue().entries;
  for (size_t i = 0; i < entries.size();) {
    if (!entries[i].focus_change && entries[i].msg.hwnd == window)
      entries.erase(entries.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

bool anything_queued() { return !message_queue().entries.empty(); }

size_t queued_count() { return message_queue().entries.size(); }

uint64_t queued_ever() { return message_queue().posted; }

}  // namespace stand_in

using namespace stand_in;

void PostQuitMessage(int exit_code) {
  count_call("PostQuitMessage");
  queue_message(nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0);
}
