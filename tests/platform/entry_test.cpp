// The program's main: --help and --version, the command line WinMain receives, and the exit
// code it passes on. Runs the probe program (entry_probe.cpp) as a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ProbeRun {
  std::string out;
  int code;
};

// Arguments are passed through the shell in single quotes; none of ours contain one.
ProbeRun run_probe(const std::vector<std::string>& args) {
  std::string command = "KORVATH_HOST=headless " KORVATH_PROGRAM_RUNNER ENTRY_PROBE;
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>/dev/null";
  ProbeRun r{"", -1};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Entry, ArgumentsJoinedWithSingleBlanksAndWinMainsResultReturned) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{}, ""},
      {{"image.mur"}, "image.mur"},
      {{"a", "b"}, "a b"},
      {{"two  blanks", "x"}, "\"two  blanks\" x"},  // quoted as the platform's shell does
      {{"say \"hi\"", "q\"q"}, "\"say \"\"hi\"\"\" \"q\"\"q\""},
      {{"", "after-empty"}, "after-empty"},  // no blank at the start, as the platform gives it
      {{"--version", "x"}, "--version x"},   // not alone: an ordinary argument
      {{"--help", "x"}, "--help x"},
  };
  for (const Case& c : cases) {
    ProbeRun r = run_probe(c.args);
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.out, "[" + c.line + "] instance:1 previous:0 show:10\n");
  }
}

TEST(Entry, HelpAndVersionAlone) {
  ProbeRun v = run_probe({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "korvath 1.0\n");
  ProbeRun h = run_probe({"--help"});
  EXPECT_EQ(h.code, 0);
  // The program's own words first, with its name as started, then the stand-in's.
  const std::string own = std::string("probe help for ") + ENTRY_PROBE + ", 100% of it\n";
  EXPECT_EQ(h.out.substr(0, own.size()), own);
  for (const char* needle : {"Alt+Enter", "PrintScreen", "KORVATH_HOST", "KORVATH_DEPTH",
                             "KORVATH_SCREEN", "KORVATH_DIB_ORIENTATION", "KORVATH_SOUND",
                             "KORVATH_REFRESH", "KORVATH_SCRIPT", "KORVATH_CAPTURE"})
    EXPECT_NE(h.out.find(needle, own.size()), std::string::npos) << needle;
  EXPECT_EQ(h.out.find("[--help]"), std::string::npos);  // WinMain did not run
}

}  // namespace
