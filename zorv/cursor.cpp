// The pointer's shape: a visibility counter over two cursors. Above 0 the arrow shows, at 0
// or below the hidden cursor, which the programs do not carry, so no pointer shows at all.
#include "platform/resources.h"
#include "zorv/backend.h"

CursorState cursor_state = {};

void load_cursors(HINSTANCE instance) {
  cursor_state.hidden_cursor = LoadCursorA(instance, MAKEINTRESOURCEA(HIDDEN_CURSOR_RESOURCE));
  cursor_state.arrow_cursor = LoadCursorA(nullptr, IDC_ARROW);
}

void cursor_hide() {
  if (--cursor_state.cursor_visibility == 0) SetCursor(cursor_state.hidden_cursor);
}

void cursor_show() {
  if (++cursor_state.cursor_visibility == 1) SetCursor(cursor_state.arrow_cursor);
}

void show_arrow_cursor() { SetCursor(cursor_state.arrow_cursor); }

LRESULT apply_cursor_rule() {
  SetCursor(cursor_state.cursor_visibility > 0 ? cursor_state.arrow_cursor
                                               : cursor_state.hidden_cursor);
  return 0;
}
