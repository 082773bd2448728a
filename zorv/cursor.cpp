// The pointer's shape: a visibility counter over two cursors. Above 0 the arrow shows, at 0
// or below the hidden cursor, which the programs do not carry, so no pointer shows at all.
#include "platform/resources.h"
#include "zorv/backend.h"

HCURSOR hidden_cursor;
HCURSOR arrow_cursor;
int cursor_visibility = 1;

void load_cursors(HINSTANCE instance) {
  hidden_cursor = LoadCursorA(instance, MAKEINTRESOURCEA(HIDDEN_CURSOR_RESOURCE));
  arrow_cursor = LoadCursorA(nullptr, IDC_ARROW);
}

void cursor_hide() {
  if (--cursor_visibility == 0) SetCursor(hidden_cursor);
}

void cursor_show() {
  if (++cursor_visibility == 1) SetCursor(arrow_cursor);
}

void show_arrow_cursor() { SetCursor(arrow_cursor); }

LRESULT apply_cursor_rule() {
  SetCursor(cursor_visibility > 0 ? arrow_cursor : hidden_cursor);
  return 0;
}
