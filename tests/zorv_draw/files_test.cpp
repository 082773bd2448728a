// The whole-file helpers and heap blocks, and beneath them the stand-in's read-only
// multimedia file calls, on real files in a scratch folder.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "zorv/zorv.h"

namespace {

namespace fs = std::filesystem;

// Every case runs in a new folder of its own, made the current directory, so tests can use short
// relative names. Teardown goes back to the previous directory before it deletes the folder.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/korvath-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    // Deleting an entry needs rights on the folder, not on the entry, so a file left with mode 000
    // can still be removed.
    fs::permissions(folder_, fs::perms::all);
    fs::remove_all(folder_);
  }

  static void write(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // Byte i is i * 3 + 1 modulo 256, which does not repeat within 256 bytes, so in these short
  // files a read from a wrong offset always shows.
  static std::vector<unsigned char> counting(int n) {
    std::vector<unsigned char> bytes(n);
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 3 + 1);
    return bytes;
  }
  // The listing's own descriptor is counted too. It adds the same amount on each call, so only the
  // difference between two counts has a meaning.
  static int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  }

  // A name the library refuses: exists 0, length 0, read -1, buffer untouched.
  static void expect_refused(const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(file_exists(name.c_str()), 0);
    EXPECT_EQ(file_length(name.c_str()), 0);
    unsigned char buffer[16];
    // The filler shows whether a refused read stored anything at the start of the buffer.
    std::memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(read_file_range(name.c_str(), buffer, 0, 4), -1);
    EXPECT_EQ(buffer[0], 0xCC);
  }

  fs::path folder_;
  fs::path previous_;
};

TEST_F(FilesTest, SlashesBecomeThePlatformSeparatorAndBackAgain) {
  fs::create_directories("maps/deep");
  write("maps/deep/wall.mur", counting(10));
  write("plain.mur", counting(3));
  // The stand-in takes the platform's separator...
  char name[] = "maps\\deep\\wall.mur";
  HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(mmioClose(file, 0), 0u);
  // ...and the library hands it one for every '/'.
  EXPECT_EQ(file_exists("maps/deep/wall.mur"), 1);
  EXPECT_EQ(file_length("maps/deep/wall.mur"), 10);
  unsigned char buffer[4];
  // The arguments after the buffer are the offset, then the count: 6 + 4 = 10 ends exactly at the
  // end of the file, which is still a success.
  EXPECT_EQ(read_file_range("maps/deep/wall.mur", buffer, 6, 4), 0);
  std::vector<unsigned char> ten = counting(10);
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 4),
            std::vector<unsigned char>(ten.begin() + 6, ten.end()));
  EXPECT_EQ(file_exists("plain.mur"), 1);
  EXPECT_EQ(file_length("plain.mur"), 3);
}

TEST_F(FilesTest, EmptyAndMissingFiles) {
  write("empty.mur", {});
  // An empty file and a missing one both have length 0; only file_exists tells them apart.
  EXPECT_EQ(file_exists("empty.mur"), 1);
  EXPECT_EQ(file_length("empty.mur"), 0);
  expect_refused("missing.mur");
  expect_refused("nowhere/missing.mur");
  expect_refused("");
}

TEST_F(FilesTest, ReadRanges) {
  write("hundred.mur", counting(100));
  std::vector<unsigned char> buffer(800, 0xCC);

  // A count of 0 succeeds and must leave the buffer alone.
  EXPECT_EQ(read_file_range("hundred.mur", buffer.data(), 10, 0), 0);
  EXPECT_EQ(buffer, std::vector<unsigned char>(800, 0xCC));

  EXPECT_EQ(read_file_range("hundred.mur", buffer.data(), 0, 100), 0);
  EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 100), counting(100));

  // Past the end: a failure, with the bytes that could be read delivered all the same.
  std::fill(buffer.begin(), buffer.end(), 0xCC);
  // Bytes 4 to 771 are asked for and the file ends at 99, so 96 bytes arrive before the failure is
  // reported. Byte 96 of the buffer must still hold the filler.
  EXPECT_EQ(read_file_range("hundred.mur", buffer.data(), 4, 768), -1);
  std::vector<unsigned char> hundred = counting(100);
  std::vector<unsigned char> tail(hundred.begin() + 4, hundred.end());
  EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 96), tail);
  EXPECT_EQ(buffer[96], 0xCC);

  // Offset 100 is just past the last byte, so even a single byte cannot be read there.
  EXPECT_EQ(read_file_range("hundred.mur", buffer.data(), 100, 1), -1);
  EXPECT_EQ(read_file_range("hundred.mur", buffer.data(), 5000, 1), -1);
  // Requests that cannot be met as asked fail instead of reading something else.
  std::fill(buffer.begin(), buffer.end(), 0xCC);
  EXPECT_EQ(read_file_range("hundred.mur", buffer.data(), -4, 4), -1);
  EXPECT_EQ(read_file_range("hundred.mur", buffer.data(), 0, -1), -1);
  EXPECT_EQ(buffer[0], 0xCC);
}

TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingBlocks) {
  fs::create_directory("folder");
  expect_refused("folder");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  expect_refused("pipe");  // with no writer: a blocking open or read would hang here
  // A device opens without trouble, and /dev/zero would deliver bytes without end, so the refusal
  // has to rest on the kind of file and not on a failed open.
  expect_refused("/dev/zero");
  expect_refused("/dev/null");
  // A name whose opening fails for another reason than absence.
  fs::create_symlink("loop", "loop");
  expect_refused("loop");
  write("plain.mur", counting(4));
  expect_refused("plain.mur/inside");
}

TEST_F(FilesTest, UnreadableFile) {
  write("secret.mur", counting(4));
  fs::permissions("secret.mur", fs::perms::none);
  if (geteuid() == 0) {
    // Permissions do not stop root; the other refusals are covered above.
    GTEST_SKIP() << "running as root: a mode-000 file is still readable";
  }
  expect_refused("secret.mur");
}

TEST_F(FilesTest, NamesOfTheTranslationBufferSize) {
  // 199 characters and the terminating zero make 200 bytes, the longest name that is accepted; one
  // more character is refused.
  std::string longest(199, 'n');
  write(longest, counting(2));
  EXPECT_EQ(file_exists(longest.c_str()), 1);
  EXPECT_EQ(file_length(longest.c_str()), 2);
  std::string too_long(200, 'n');
  // The file is really created, so the refusal below comes from the length of the name and not
  // from absence.
  write(too_long, counting(2));  // exists, but its name does not fit
  expect_refused(too_long);
  // 300 characters, and neither the folder nor the file is created; the call must refuse the name
  // without harm to its own memory.
  std::string very_long = "x/" + std::string(298, 'y');
  expect_refused(very_long);
}

TEST_F(FilesTest, FilesLongerThanALongAreRefused) {
  // Sparse files: no disk space is used.
  {
    int fd = open("largest.mur", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 2147483647 is the largest value of a 32-bit signed long, the type of a length on Windows.
    // The second file is one byte longer, and its length would no longer fit.
    ASSERT_EQ(ftruncate(fd, 2147483647LL), 0);
    close(fd);
  }
  EXPECT_EQ(file_exists("largest.mur"), 1);
  EXPECT_EQ(file_length("largest.mur"), 2147483647);
  {
    int fd = open("too_large.mur", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 2147483648LL), 0);
    close(fd);
  }
  expect_refused("too_large.mur");
}

TEST_F(FilesTest, NoHandleOutlivesACall) {
  write("a.mur", counting(50));
  fs::create_directory("folder");
  int before = open_descriptors();
  unsigned char buffer[64];
  // Repeated so that a leaked descriptor adds up. The calls cover success, a read that runs past
  // the end (40 + 20 = 60 of 50 bytes), a folder and a missing name, since each may leave the
  // library by a different path.
  for (int i = 0; i < 20; ++i) {
    file_exists("a.mur");
    file_length("a.mur");
    read_file_range("a.mur", buffer, 0, 10);
    read_file_range("a.mur", buffer, 40, 20);
    file_exists("folder");
    file_exists("missing");
  }
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(FilesTest, StandInSeekAndRead) {
  write("ten.mur", counting(10));
  char name[] = "ten.mur";
  HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  // A seek returns the new position, so seeking to the end gives the length. From 3, two further
  // bytes lead to 5, which leaves 10 - 5 = 5 bytes for the read.
  EXPECT_EQ(mmioSeek(file, 0, SEEK_END), 10);
  EXPECT_EQ(mmioSeek(file, 3, SEEK_SET), 3);
  EXPECT_EQ(mmioSeek(file, 2, SEEK_CUR), 5);
  EXPECT_EQ(mmioRead(file, buffer, 16), 5);  // fewer at the end
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), counting(10)[5]);
  // At the end a read returns 0, which is not an error; -1 is kept for requests that are refused,
  // such as a negative count.
  EXPECT_EQ(mmioRead(file, buffer, 4), 0);
  EXPECT_EQ(mmioSeek(file, -1, SEEK_SET), -1);
  EXPECT_EQ(mmioRead(file, buffer, -1), -1);
  EXPECT_EQ(mmioClose(file, 0), 0u);
  char write_name[] = "ten.mur";
  EXPECT_EQ(mmioOpenA(write_name, nullptr, 0x00000001L), nullptr);  // read-only
  // A null handle, as a failed open returns, must be reported as an error by each call.
  EXPECT_EQ(mmioSeek(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(mmioRead(nullptr, buffer, 1), -1);
  EXPECT_NE(mmioClose(nullptr, 0), 0u);
}

TEST(HeapTest, GetAndRelease) {
  EXPECT_EQ(heap_get(-1), nullptr);
  // A size of 0 still yields a pointer, so null from heap_get means failure and not an empty
  // block.
  void* empty = heap_get(0);
  EXPECT_NE(empty, nullptr);
  heap_release(&empty);
  EXPECT_EQ(empty, nullptr);

  auto* block = static_cast<unsigned char*>(heap_get(1000));
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, 1000);  // the whole block is usable
  // The release takes the address of the variable and sets it to null, which is why a second
  // release finds nothing to free.
  heap_release(&block);
  EXPECT_EQ(block, nullptr);
  heap_release(&block);  // twice is harmless
  EXPECT_EQ(block, nullptr);
}

}  // namespace
