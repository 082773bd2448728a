// Cursors, icons and message boxes. The programs carry no resources, so only the system's
// arrow and application icon exist; a null cursor hides the pointer.
#include <string>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/user/user.h"

namespace stand_in {

namespace {

// The address of each of these objects serves as its handle, so nothing is allocated or freed for
// a cursor or icon.
struct SystemObject {
  int id;
};
SystemObject arrow_object{1};
SystemObject application_icon_object{2};

// The name is compared as a pointer value and never read as text, since the system's resource
// names are small integers cast to pointers.
bool system_resource(HINSTANCE instance, LPCSTR name, LPCSTR wanted) {
  return instance == nullptr && name == wanted;
}

}  // namespace

HCURSOR arrow_cursor() { return reinterpret_cast<HCURSOR>(&arrow_object); }

CursorState& cursor_state() {
  static CursorState s;
  return s;
}

}  // namespace stand_in

using namespace stand_in;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  count_call("LoadCursorA");
  return system_resource(instance, name, IDC_ARROW) ? arrow_cursor() : nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  count_call("LoadIconA");
  return system_resource(instance, name, IDI_APPLICATION)
             ? reinterpret_cast<HICON>(&application_icon_object)
             : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  count_call("SetCursor");
  CursorState& s = cursor_state();
  HCURSOR previous = s.current;
  s.current = cursor;
  bool visible = cursor != nullptr;
  // The host hears only of a change: arrow to null calls it once with false, and a second null
  // does not call it.
  if (visible != s.pointer_visible) {
    s.pointer_visible = visible;
    host().set_pointer_visible(visible);
  }
  return previous;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  count_call("MessageBoxA");
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";  // the platform's caption when none is given
  // Recorded before the host is called, because that call can wait for the user's OK, as the web
  // host's does.
  if (observations().recording) observations().message_boxes.push_back({c, t});
  host().message_box(c, t);
  return IDOK;
}
