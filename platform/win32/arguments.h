// The command line as Windows keeps it (UTF-16), made into the ANSI words the programs and the
// tools take. A word that names an existing file whose name the programs would refuse (80 bytes
// or more: Explorer hands over full paths) or that has no spelling in the ANSI code page
// (a Japanese name on a Western Windows, an emoji) becomes that file's short name, which is
// plain ASCII. Every other word is the ANSI text it always was.
#pragma once

#include <string>

// One word (without quotes), as the program gets it.
std::string ansi_argument(const std::wstring& word);

// The program's command line (WinMain's, without the program's name) rebuilt from the UTF-16
// one: blanks separate words, a double-quoted part keeps its blanks; each word as
// ansi_argument gives it, quoted again where it holds a blank.
std::string ansi_command_line(const wchar_t* command_line);

// For a tool's main(): argc and argv made again from the process's UTF-16 command line, the
// words as ansi_argument gives them. The strings live as long as the process.
void use_ansi_arguments(int* argc, char*** argv);
