// Input: the polled mouse state, the rings of mouse events and keys, the key tables, and the
// pumps and waits that fill them. All of it is filled only while one of these calls (or a
// present) takes messages from the platform: every message taken passes first through
// translate_input_message, which keeps key and pointer messages from the window procedure.
//
// Fixed rings and tables, no allocation, so the main loop can poll every frame.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zorv/backend.h"

// Everything empty and released; the last move at (312, 192) until the first one comes.
InputState input_state = {};

namespace {

// Virtual keys that give a character code of their own; a range maps its keys in order.
// Every other key passes its virtual-key code on to the steps after the table. The
// punctuation follows the legends of a French keyboard.
struct KeyMapping {
  int first_vk;
  int last_vk;
  int code;
};

constexpr KeyMapping key_mappings[] = {
    {VK_LEFT, VK_LEFT, '<'},
    {VK_UP, VK_UP, '^'},  // dropped again below: Up yields nothing
    {VK_RIGHT, VK_RIGHT, '>'},
    {VK_DOWN, VK_DOWN, 'v'},
    {VK_NUMPAD0, VK_NUMPAD9, '0'},
    {VK_MULTIPLY, VK_MULTIPLY, '*'},
    {VK_ADD, VK_ADD, '+'},
    {VK_SUBTRACT, VK_SUBTRACT, '-'},
    {VK_DECIMAL, VK_DECIMAL, '.'},
    {VK_DIVIDE, VK_DIVIDE, '/'},
    {VK_OEM_1, VK_OEM_1, '$'},
    {VK_OEM_PLUS, VK_OEM_PLUS, '='},
    {VK_OEM_COMMA, VK_OEM_COMMA, ','},
    {VK_OEM_PERIOD, VK_OEM_PERIOD, ';'},
    {VK_OEM_2, VK_OEM_2, ':'},
    {VK_OEM_3, VK_OEM_3, '%'},
    {VK_OEM_4, VK_OEM_4, ')'},
    {VK_OEM_5, VK_OEM_5, '*'},
    {VK_OEM_6, VK_OEM_6, '^'},  // dropped again below
    {VK_OEM_8, VK_OEM_8, '!'},
    {VK_OEM_102, VK_OEM_102, '<'},
};

// Accented letters of the Western 8-bit code page that wait_key returns without their accent.
struct Folding {
  unsigned char accented;
  char plain;
};

constexpr Folding accent_foldings[] = {
    {0xE9, 'e'}, {0xE8, 'e'}, {0xEA, 'e'}, {0xEB, 'e'}, {0xE0, 'a'}, {0xE2, 'a'}, {0xE4, 'a'},
    {0xEF, 'i'}, {0xEE, 'i'}, {0xFB, 'u'}, {0xF9, 'u'}, {0xFC, 'u'}, {0xF4, 'o'}, {0xF6, 'o'},
};

int fold_accent(int code) {
  for (const Folding& f : accent_foldings)
    if (f.accented == code) return f.plain;
  return code;
}

// Bits 30 and 31 of a key message's lParam: the key was down before, the key is released.
bool first_press(LPARAM lparam) { return ((static_cast<uint32_t>(lparam) >> 30) & 3) == 0; }

// A pointer message's position in work-screen pixels: through the backend's zoom, window scale
// and origin,
// then forced into the work screen. A position left of or above the client area arrives as a
// large 16-bit value and lands at 0.
void pointer_position(LPARAM lparam, int* x, int* y) {
  int zoom = work_screen.zoom_factor != 0 ? work_screen.zoom_factor : 1;
  if (work_screen.window_scale > 1) zoom *= work_screen.window_scale;
  int px = static_cast<int>(LOWORD(lparam)) / zoom;
  int py = (static_cast<int>(HIWORD(lparam)) - work_screen.display_origin_y) / zoom;
  if (px < 0 || px > 10000) px = 0;
  if (py < 0 || py > 10000) py = 0;
  if (px >= SCREEN_WIDTH) px = SCREEN_WIDTH - 1;
  if (py >= SCREEN_HEIGHT) py = SCREEN_HEIGHT - 1;
  *x = px;
  *y = py;
}

void translate_key_down(const MSG* message) {
  int vk = static_cast<int>(message->wParam & 0xFF);
  input_state.keyboard_state[vk] = 0x80;
  int code = map_virtual_key(vk);
  WORD chars[2] = {0, 0};
  UINT scan_code = static_cast<UINT>((static_cast<uint32_t>(message->lParam) >> 16) & 0xFF);
  bool first = first_press(message->lParam);
  if (ToAscii(static_cast<UINT>(message->wParam), scan_code, input_state.keyboard_state, chars,
              0) != 0) {
    // Auto-repeats queue their character again each time. '^' alone is a dead accent.
    int c = chars[0] & 0xFF;
    if (c != '^') queue_key(c);
  } else {
    if (code == 0) return;
    if (first) queue_key(code);
  }
  if (code != 0 && first) input_state.key_held[code] = 1;
}

// Hands on a message that the translation did not consume.
void pass_on(const MSG* message) {
  if (translate_input_message(message)) return;
  TranslateMessage(message);
  DispatchMessageA(message);
}

// Takes every waiting message through the translation; never waits.
void pump_messages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) pass_on(&message);
}

// Waits for one message and hands it on. False when the platform gave the quit message: it is
// not passed on, and after it nothing more comes, so the caller stops waiting instead of
// hanging. (The shutdown itself drains the queue up to that message and unwinds before any
// wait could see it.)
bool wait_for_message() {
  MSG message;
  if (GetMessageA(&message, nullptr, 0, 0) <= 0) return false;
  pass_on(&message);
  return true;
}

void empty_rings() {
  input_state.mouse_ring = MouseRing{};
  input_state.key_ring = KeyRing{};
}

}  // namespace

int map_virtual_key(int virtual_key) {
  int code = virtual_key;
  for (const KeyMapping& m : key_mappings) {
    if (virtual_key >= m.first_vk && virtual_key <= m.last_vk) {
      code = m.code + (virtual_key - m.first_vk);
      break;
    }
  }
  if (code >= 'A' && code <= 'Z') code += 32;
  if (code >= 128) code = 0;
  if (code < 32 && code != 8 && code != 13 && code != 27) code = 0;
  if (code == '^') code = 0;
  return code;
}

void queue_key(int code) {
  KeyRing& ring = input_state.key_ring;
  if (ring.count >= KEY_RING_SIZE) return;
  ring.keys[ring.write] = code;
  ring.write = (ring.write + 1) % KEY_RING_SIZE;
  ++ring.count;
}

void queue_mouse_event(int kind, int x, int y, int time) {
  MouseRing& ring = input_state.mouse_ring;
  if (ring.count >= MOUSE_RING_SIZE) return;
  ring.events[ring.write] = {kind, x, y, time};
  ring.write = (ring.write + 1) % MOUSE_RING_SIZE;
  ++ring.count;
}

void update_mouse_state(int x, int y, int flags) {
  MouseState& m = input_state.mouse_state;
  m.x = std::clamp(x, 0, SCREEN_WIDTH - 1);
  m.y = std::clamp(y, 0, SCREEN_HEIGHT - 1);
  m.buttons = ((flags & MK_LBUTTON) ? LEFT_BUTTON_HELD : 0) |
              ((flags & MK_RBUTTON) ? RIGHT_BUTTON_HELD : 0);
}

int translate_input_message(const MSG* message) {
  int x = 0;
  int y = 0;
  int flags = static_cast<int>(message->wParam);
  int kind = MOUSE_NONE;
  switch (message->message) {
    case WM_MOUSEMOVE:
      pointer_position(message->lParam, &x, &y);
      input_state.last_move_x = x;
      input_state.last_move_y = y;
      update_mouse_state(x, y, flags);
      return 1;
    case WM_LBUTTONDOWN:
      kind = MOUSE_LEFT_PRESS;
      break;
    case WM_LBUTTONUP:
      kind = MOUSE_LEFT_RELEASE;
      break;
    case WM_RBUTTONDOWN:
      kind = MOUSE_RIGHT_PRESS;
      break;
    case WM_RBUTTONUP:
      kind = MOUSE_RIGHT_RELEASE;
      break;
    case WM_KEYDOWN:
      translate_key_down(message);
      return 1;
    case WM_KEYUP: {
      int vk = static_cast<int>(message->wParam & 0xFF);
      input_state.keyboard_state[vk] = 0;
      int code = map_virtual_key(vk);
      if (code != 0) input_state.key_held[code] = 0;
      return 1;
    }
    default:
      return 0;
  }
  pointer_position(message->lParam, &x, &y);
  update_mouse_state(x, y, flags);
  queue_mouse_event(kind, x, y, static_cast<int>(message->time & 0xFFFF));
  return 1;
}

int poll_mouse_events() {
  pump_messages();
  return input_state.mouse_ring.count;
}

int poll_keys() {
  pump_messages();
  return input_state.key_ring.count;
}

int take_mouse_event() {
  if (poll_mouse_events() == 0) return MOUSE_NONE;
  MouseRing& ring = input_state.mouse_ring;
  input_state.last_mouse_event = ring.events[ring.read];
  ring.read = (ring.read + 1) % MOUSE_RING_SIZE;
  --ring.count;
  return input_state.last_mouse_event.kind;
}

int wait_key() {
  while (poll_keys() == 0) {
    if (!wait_for_message()) return 0;
  }
  KeyRing& ring = input_state.key_ring;
  int code = ring.keys[ring.read] & 0xFF;
  ring.read = (ring.read + 1) % KEY_RING_SIZE;
  --ring.count;
  return fold_accent(code);
}

void flush_input() {
  poll_keys();
  poll_mouse_events();
  empty_rings();
}

void wait_mouse_event() {
  flush_input();
  while (poll_mouse_events() == 0) {
    if (!wait_for_message()) return;
  }
}

void wait_left_click() {
  flush_input();
  for (;;) {
    int kind = take_mouse_event();
    if (kind == MOUSE_LEFT_PRESS) return;
    // Wait for a message only when nothing is queued: events already queued behind the one
    // just thrown away are looked at first, so a left press queued behind a right click is
    // never left waiting for some later message.
    if (kind == MOUSE_NONE && !wait_for_message()) return;
  }
}
