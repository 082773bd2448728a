// The names Explorer hands over, made to fit what the programs take (platform/win32/arguments.h).
#include "platform/win32/arguments.h"

#include <vector>

#include "platform/win32/win32.h"
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

// The programs' name buffer: 79 bytes and the terminator.
constexpr size_t NAME_LIMIT = 80;

// The word in the ANSI code page, and whether every character had a place there.
std::string to_ansi(const std::wstring& word, bool* exact) {
  *exact = true;
  if (word.empty()) return std::string();
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, word.data(),
                                    static_cast<int>(word.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, word.data(), static_cast<int>(word.size()),
                        ansi.data(), n, nullptr, &used_default);
  *exact = n > 0 && !used_default;
  return ansi;
}

bool plain_ascii(const std::wstring& text) {
  for (wchar_t c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

}  // namespace

std::string ansi_argument(const std::wstring& word) {
  bool exact = true;
  std::string ansi = to_ansi(word, &exact);
  if (exact && ansi.size() < NAME_LIMIT) return ansi;
  if (GetFileAttributesW(word.c_str()) == INVALID_FILE_ATTRIBUTES) return ansi;
  const DWORD needed = GetShortPathNameW(word.c_str(), nullptr, 0);
  if (needed == 0) return ansi;
  std::wstring short_name(needed, L'\0');
  const DWORD n = GetShortPathNameW(word.c_str(), short_name.data(), needed);
  if (n == 0 || n >= needed) return ansi;
  short_name.resize(n);
  // A volume without short names gives the long name back: the word stays as it was, and the
  // program refuses it as ever.
  if (!plain_ascii(short_name)) return ansi;
  return to_ansi(short_name, &exact);
}

std::string ansi_command_line(const wchar_t* command_line) {
  std::string line;
  const wchar_t* at = command_line != nullptr ? command_line : L"";
  // The words as the program frame cuts them: blanks separate, quotes group, two quotes within
  // quotes are one quote character.
  while (*at != L'\0') {
    while (*at == L' ') ++at;
    if (*at == L'\0') break;
    std::wstring word;
    bool quoted = false;
    while (*at != L'\0' && (quoted || *at != L' ')) {
      if (*at != L'"') {
        word += *at++;
      } else if (quoted && at[1] == L'"') {
        word += L'"';
        at += 2;
      } else {
        quoted = !quoted;
        ++at;
      }
    }
    const std::string ansi = ansi_argument(word);
    if (!line.empty()) line += ' ';
    if (ansi.find_first_of(" \"") == std::string::npos && !ansi.empty()) {
      line += ansi;
    } else {
      line += '"';
      for (char c : ansi) line += c == '"' ? std::string("\"\"") : std::string(1, c);
      line += '"';
    }
  }
  return line;
}

void use_ansi_arguments(int* argc, char*** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;  // the CRT's ANSI words, as before
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  words.clear();
  for (int i = 0; i < count; ++i) words.push_back(ansi_argument(wide[i]));
  LocalFree(wide);
  pointers.clear();
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  *argc = count;
  *argv = pointers.data();
}
