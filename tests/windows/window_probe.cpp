// Looks at and steers the programs' windows from another Windows process of the same desktop,
// for the end-to-end tests under Wine:
//   window_probe client            the client area of the "OutputWClass" window on the screen:
//                                  "X Y WIDTH HEIGHT", or exit code 1 when there is none
//   window_probe box               a message box on the desktop: "CAPTION|TEXT", else exit 1
//   window_probe box-ok            the box's OK pressed, as by a click on it, else exit 1
//   window_probe close             the user closing the window (the system menu's Close)
//   window_probe activate-other MS another window takes the activation for MS milliseconds,
//                                  then the program's window is activated again (restored
//                                  first when it was minimised, as the task bar does)
//   window_probe class-icon        the window class's icon drawn at 32 x 32 on black, as the
//                                  task bar would: 32 rows of 32 pixels, "RRGGBB" each, in hex
//   window_probe shortcut FILE     a shortcut's target and working folder: "TARGET|FOLDER"
//   window_probe uninstall NAME    the command of the "Apps and features" entry called NAME
//                                  (in either view of the registry), else exit 1
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

int press_box_ok() {
  HWND dialog = FindWindowA("#32770", nullptr);
  if (dialog == nullptr) return 1;
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0) ? 0 : 1;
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
  std::printf("%s\n",
              was_other ? "the other window was active" : "the other window was not active");
  return was_other ? 0 : 1;
}

int class_icon() {
  HWND window = program_window();
  if (window == nullptr) return 1;
  HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON));
  if (icon == nullptr) {
    std::printf("no icon\n");
    return 1;
  }
  constexpr int side = 32;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = side;
  info.bmiHeader.biHeight = -side;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc == nullptr || bitmap == nullptr) return 1;
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::memset(bits, 0, side * side * 4);
  const bool drawn = DrawIconEx(dc, 0, 0, icon, side, side, 0, nullptr, DI_NORMAL);
  GdiFlush();
  const unsigned char* p = static_cast<const unsigned char*>(bits);
  for (int y = 0; drawn && y < side; ++y) {
    for (int x = 0; x < side; ++x, p += 4) std::printf("%02x%02x%02x", p[2], p[1], p[0]);
    std::printf("\n");
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return drawn ? 0 : 1;
}

int shortcut(const char* file) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  IShellLinkA* link = nullptr;
  IPersistFile* persist = nullptr;
  char target[MAX_PATH] = {}, folder[MAX_PATH] = {};
  std::wstring wide(file, file + std::strlen(file));
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr))
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) hr = persist->Load(wide.c_str(), STGM_READ);
  if (SUCCEEDED(hr)) hr = link->GetPath(target, MAX_PATH, nullptr, 0);
  if (SUCCEEDED(hr)) hr = link->GetWorkingDirectory(folder, MAX_PATH);
  if (SUCCEEDED(hr)) std::printf("%s|%s\n", target, folder);
  if (persist != nullptr) persist->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  return SUCCEEDED(hr) ? 0 : 1;
}

int uninstall_entry_in(const char* name, REGSAM view) {
  HKEY entries = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                    0, KEY_READ | view, &entries) != ERROR_SUCCESS)
    return 1;
  int found = 1;
  char key[256];
  for (DWORD i = 0; found != 0; ++i) {
    DWORD key_length = sizeof key;
    if (RegEnumKeyExA(entries, i, key, &key_length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    char display[256] = {}, command[512] = {};
    DWORD display_length = sizeof display - 1, command_length = sizeof command - 1;
    if (RegGetValueA(entries, key, "DisplayName", RRF_RT_REG_SZ, nullptr, display,
                     &display_length) == ERROR_SUCCESS &&
        std::strcmp(display, name) == 0 &&
        RegGetValueA(entries, key, "UninstallString",
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, command,
                     &command_length) == ERROR_SUCCESS) {
      std::printf("%s\n", command);
      found = 0;
    }
  }
  RegCloseKey(entries);
  return found;
}

// A 32-bit product's entry is in the 32-bit view of a 64-bit Windows: both are looked in.
int uninstall_entry(const char* name) {
  return uninstall_entry_in(name, KEY_WOW64_64KEY) == 0 ? 0
                                                        : uninstall_entry_in(name, KEY_WOW64_32KEY);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "client") == 0) return client();
  if (argc >= 2 && std::strcmp(argv[1], "box") == 0) return box();
  if (argc >= 2 && std::strcmp(argv[1], "box-ok") == 0) return press_box_ok();
  if (argc >= 2 && std::strcmp(argv[1], "close") == 0) return close_program();
  if (argc >= 3 && std::strcmp(argv[1], "activate-other") == 0)
    return activate_other(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  if (argc >= 2 && std::strcmp(argv[1], "class-icon") == 0) return class_icon();
  if (argc >= 3 && std::strcmp(argv[1], "shortcut") == 0) return shortcut(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "uninstall") == 0) return uninstall_entry(argv[2]);
  std::fprintf(stderr,
               "usage: window_probe client|box|box-ok|close|activate-other MS|class-icon|"
               "shortcut FILE|uninstall NAME\n");
  return 2;
}
