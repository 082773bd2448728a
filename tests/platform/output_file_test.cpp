// The walk's output files (OutputFile) against what stands at the path: a new or regular file
// replaced whole, a symbolic link written through, a device or FIFO written directly (a file
// with patches put together aside first), a folder, an input of the run and a file another
// output writes refused; partial files named as such, locked, and removed by the next writer
// once stale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/standin/output/output_file.h"

namespace {

using stand_in::OutputFile;
namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::output_files() = stand_in::OutputFiles{};
    std::string t = (fs::temp_directory_path() / "korvath-output-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override {
    stand_in::output_files() = stand_in::OutputFiles{};
    fs::remove_all(dir_);
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> listing(const std::string& folder = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.empty() ? dir_ : folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Writes "hello" in order (or "hellX" patched to "hello") and commits.
bool write_hello(const std::string& path, std::string* error,
                 OutputFile::Writes writes = OutputFile::Writes::in_order) {
  OutputFile f;
  if (!f.open(path, error, writes)) return false;
  std::fputs(writes == OutputFile::Writes::in_order ? "hello" : "hellX", f.stream());
  if (writes == OutputFile::Writes::with_patches) {
    if (!f.flush(error) || !f.write_at(4, "o", 1, error)) return false;
  }
  return f.commit(error);
}

TEST_F(OutputFileTest, ANewFileAppearsWholeUnderItsNameOnlyAtTheEnd) {
  OutputFile f;
  std::string error;
  ASSERT_TRUE(f.open(at("walk.txt"), &error)) << error;
  // Named so that it says what it is.
  std::string partial = fs::path(f.temp_path()).filename().string();
  EXPECT_EQ(partial.rfind("walk.txt.partial-", 0), 0u) << partial;
  EXPECT_EQ(partial.size(), std::string("walk.txt.partial-").size() + 6);
  std::fputs("line 1\n", f.stream());
  ASSERT_TRUE(f.flush(&error)) << error;
  // A run killed now leaves the lines written so far in the partial file.
  EXPECT_EQ(read_text(f.temp_path()), "line 1\n");
  EXPECT_FALSE(fs::exists(at("walk.txt")));
  ASSERT_TRUE(f.commit(&error)) << error;
  EXPECT_EQ(read_text(at("walk.txt")), "line 1\n");
  EXPECT_EQ(listing(), std::vector<std::string>{"walk.txt"});
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  write_text(at("old.gif"), "old");
  chmod(at("old.gif").c_str(), 0600);
  std::string error;
  ASSERT_TRUE(write_hello(at("old.gif"), &error)) << error;
  struct stat st;
  ASSERT_EQ(stat(at("old.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read_text(at("old.gif")), "hello");
}

TEST_F(OutputFileTest, ASymbolicLinkIsWrittenThroughToItsTargetInTheTargetsFolder) {
  fs::create_directory(at("elsewhere"));
  write_text(at("elsewhere/target.gif"), "old");
  fs::create_symlink("elsewhere/target.gif", at("link.gif"));   // relative
  fs::create_symlink(at("link.gif"), at("link2.gif"));          // a link to a link
  fs::create_symlink("elsewhere/new.gif", at("dangling.gif"));  // to no file yet
  for (const char* name : {"link.gif", "link2.gif"}) {
    SCOPED_TRACE(name);
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.open(at(name), &error)) << error;
    EXPECT_EQ(fs::path(f.temp_path()).parent_path(), fs::path(at("elsewhere")));
    std::fputs(name, f.stream());
    ASSERT_TRUE(f.commit(&error)) << error;
    EXPECT_TRUE(fs::is_symlink(at(name)));
    EXPECT_EQ(read_text(at("elsewhere/target.gif")), name);
  }
  std::string error;
  ASSERT_TRUE(write_hello(at("dangling.gif"), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(at("dangling.gif")));
  EXPECT_EQ(read_text(at("elsewhere/new.gif")), "hello");
  EXPECT_EQ(listing(at("elsewhere")), (std::vector<std::string>{"new.gif", "target.gif"}));
}

TEST_F(OutputFileTest, WhatTakesNoFileIsRefusedWithItsReason) {
  fs::create_directory(at("folder"));
  fs::create_symlink("loop2", at("loop1"));
  fs::create_symlink("loop1", at("loop2"));
  write_text(at("script.txt"), "1 close\n");
  fs::create_symlink("script.txt", at("script-link.txt"));
  stand_in::note_input_file(at("script.txt"), "the script this walk plays");
  mkfifo(at("fifo").c_str(), 0600);
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {at("folder"), "it is a folder"},
      {at("loop1"), "Too many levels of symbolic links"},
      {at("none/walk.txt"), "No such file or directory"},
      {at("script.txt"), "it is the script this walk plays"},
      {at("script-link.txt"), "it is the script this walk plays"},
      {at("fifo"), "it is a FIFO that nothing reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OutputFile f;
    std::string error;
    EXPECT_FALSE(f.open(c.path, &error));
    EXPECT_EQ(error, c.reason);
  }
  EXPECT_EQ(read_text(at("script.txt")), "1 close\n");
  EXPECT_EQ(listing(), (std::vector<std::string>{"fifo", "folder", "loop1", "loop2",
                                                 "script-link.txt", "script.txt"}));
}

TEST_F(OutputFileTest, TwoOutputsOfOneRunNeverWriteOneFile) {
  OutputFile first, second;
  std::string error;
  ASSERT_TRUE(first.open(at("walk.gif"), &error)) << error;
  EXPECT_FALSE(second.open(dir_ + "/./walk.gif", &error));
  EXPECT_EQ(error, "another output of this walk is written to it");
  ASSERT_TRUE(first.commit(&error)) << error;
  // Once the first is done the name is free again.
  EXPECT_TRUE(second.open(at("walk.gif"), &error)) << error;
}

// A device is written as it is: it stays a device and nothing is made beside it.
TEST_F(OutputFileTest, ADeviceIsWrittenDirectly) {
  std::vector<std::string> devices = {"/dev/null"};
  // One of the test's own where it may make one (as root): the null device's numbers.
  if (mknod(at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) devices.push_back(at("null"));
  for (const std::string& device : devices) {
    for (auto writes : {OutputFile::Writes::in_order, OutputFile::Writes::with_patches}) {
      SCOPED_TRACE(device);
      std::string error;
      EXPECT_TRUE(write_hello(device, &error, writes)) << error;
      struct stat st;
      ASSERT_EQ(stat(device.c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
  }
  EXPECT_EQ(listing().size(), devices.size() - 1);
  // A device that takes nothing says so.
  std::string error;
  EXPECT_FALSE(write_hello("/dev/full", &error));
  EXPECT_EQ(error, "No space left on device");
}

// A FIFO with a reader gets the bytes: in order as they are flushed, or, for a file with
// patches, whole at the end.
TEST_F(OutputFileTest, AFifoWithAReaderGetsTheFile) {
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  for (auto writes : {OutputFile::Writes::in_order, OutputFile::Writes::with_patches}) {
    std::string got;
    std::thread reader([&] {
      int fd = open(at("fifo").c_str(), O_RDONLY);
      char buffer[64];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
      close(fd);
    });
    // The reader is there before the writer opens (a FIFO without one is refused).
    int probe = -1;
    for (int i = 0; i < 500 && probe < 0; ++i) {
      probe = open(at("fifo").c_str(), O_WRONLY | O_NONBLOCK);
      if (probe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string error;
    bool written = write_hello(at("fifo"), &error, writes);
    if (probe >= 0) close(probe);
    reader.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(got, "hello");
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"fifo"});
}

TEST_F(OutputFileTest, StalePartialFilesGoLiveOnesStay) {
  write_text(at("walk.gif.partial-AbC123"), "left by a run that was killed");
  write_text(at("walk.gif.partial-LiVe99"), "being written");
  write_text(at("walk.gif.partial-long-name"), "not one of its partial files");
  write_text(at("other.gif.partial-AbC123"), "another file's");
  int live = open(at("walk.gif.partial-LiVe99").c_str(), O_RDONLY);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  // Another run's lock is another open file: a child holds it here.
  pid_t holder = fork();
  if (holder == 0) {
    pause();
    _exit(0);
  }
  close(live);
  std::string error;
  ASSERT_TRUE(write_hello(at("walk.gif"), &error)) << error;
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"other.gif.partial-AbC123", "walk.gif",
                                      "walk.gif.partial-LiVe99", "walk.gif.partial-long-name"}));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  // Its writer gone, the next run removes it.
  ASSERT_TRUE(write_hello(at("walk.gif"), &error)) << error;
  EXPECT_FALSE(fs::exists(at("walk.gif.partial-LiVe99")));
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesNothing) {
  {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.open(at("half.gif"), &error)) << error;
    std::fputs("GIF89a", f.stream());
    ASSERT_TRUE(f.flush(&error));
  }
  EXPECT_TRUE(listing().empty());
}

}  // namespace
