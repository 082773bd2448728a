// Looks at and steers the programs' windows from another Windows process of the same desktop,
// for the end-to-end tests under Wine:
//   window_probe client            the client area of the "OutputWClass" window on the screen:
//                                  "X Y WIDTH HEIGHT", or exit code 1 when there is none
//   window_probe box               a message box on the desktop: "CAPTION|TEXT", else exit 1
//   window_probe close             the user closing the window (the system menu's Close)
//   window_probe activate-other MS another window takes the activation for MS milliseconds,
//                                  then the program's window is activated again (restored
//                                  first when it was minimised, as the task bar does)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND program_window() { return FindWindowA("OutputWClass", nullptr); }

BOOL CALLBACK find_box_text(HWND child, LPARAM found) {
  char class_name[32] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  // A message box's text is the static control with the identifier 0xFFFF.
  if (std::strcmp(class_name, "Static") == 0 && GetDlgCtrlID(child) == 0xFFFF) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

int client() {
  HWND window = program_window();
  if (window == nullptr) return 1;
  RECT r;
  POINT origin = {0, 0};
  if (!GetClientRect(window, &r) || !ClientToScreen(window, &origin)) return 1;
  std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, r.right - r.left, r.bottom - r.top);
  return 0;
}

int box() {
  HWND dialog = FindWindowA("#32770", nullptr);
  if (dialog == nullptr) return 1;
  char caption[256] = {}, text[512] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  HWND label = nullptr;
  EnumChildWindows(dialog, find_box_text, reinterpret_cast<LPARAM>(&label));
  if (label != nullptr) GetWindowTextA(label, text, sizeof text);
  std::printf("%s|%s\n", caption, text);
  return 0;
}

int close_program() {
  HWND window = program_window();
  if (window == nullptr) return 1;
  return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
}

LRESULT CALLBACK other_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

void pump_for(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
  }
}

int activate_other(DWORD milliseconds) {
  HWND program = program_window();
  if (program == nullptr) return 1;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = other_procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "KorvathOtherWindow";
  RegisterClassA(&wc);
  HWND other = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "another window",
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                               nullptr, wc.hInstance, nullptr);
  if (other == nullptr) return 1;
  SetForegroundWindow(other);
  SetActiveWindow(other);
  pump_for(milliseconds);
  const bool was_other = GetForegroundWindow() == other;
  DestroyWindow(other);
  // As the task bar does: a program that lost exclusive mode was minimised on the way.
  if (IsIconic(program)) ShowWindow(program, SW_RESTORE);
  SetForegroundWindow(program);
  pump_for(200);
  std::printf("%s\n", was_other ? "the other window was active" : "the other window was not active");
  return was_other ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "client") == 0) return client();
  if (argc >= 2 && std::strcmp(argv[1], "box") == 0) return box();
  if (argc >= 2 && std::strcmp(argv[1], "close") == 0) return close_program();
  if (argc >= 3 && std::strcmp(argv[1], "activate-other") == 0)
    return activate_other(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  std::fprintf(stderr, "usage: window_probe client|box|close|activate-other MS\n");
  return 2;
}
