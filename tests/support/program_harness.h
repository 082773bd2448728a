// Runs the program frame (WinMain) with an application body chosen by the test: the harness
// provides app_main, which calls the body given to run_program. The test links the program
// frame and one backend beside it.
#pragma once

#include <functional>
#include <string>

// Calls WinMain with this command line; `body` plays app_main. Returns WinMain's result.
int run_program(std::function<int(int, char**)> body, const std::string& command_line = "");

// The same with a body that ends the way the programs do: the body, then the last picture
// shown and the window destroyed (which resumes at WinMain).
int run_program_to_end(std::function<void()> body, const std::string& command_line = "");

// Whether app_main was reached in the last run (false when the frame stopped before it).
bool program_body_ran();
