// OutputFile (see output_file.h).
#include "platform/standin/host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace stand_in {

// Any file still in progress is given up first, so one object can serve several paths in turn.
// temp_ is set only after mkstemp succeeds, and it alone decides is_open(), so a failed open
// leaves the object closed.
bool OutputFile::open(const std::string& path, std::string* error) {
  abandon();
  struct stat there;
  if (stat(path.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
    *error = "it is a folder";
    return false;
  }
  std::vector<char> name(path.begin(), path.end());
  // mkstemp overwrites the six X's in place, so they must end the name and the buffer must be
  // writable.
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  // The file the user gets has the permissions any new file of theirs would.
  // (A mask that leaves the owner nothing, as the browser's file system gives, is no mask.)
  mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0666 & ~mask;
  // mkstemp creates the file for its owner only. With a mask of 022 the mode becomes 0644.
  fchmod(fd, (mode & 0600) == 0600 ? mode : 0644);
  path_ = path;
  temp_ = name.data();
  fd_ = fd;
  return true;
}

std::FILE* OutputFile::stream() {
  if (!stream_ && fd_ >= 0) {
    stream_ = fdopen(fd_, "wb");
    // The stream now owns the descriptor; keeping it in fd_ as well would close it twice.
    if (stream_) fd_ = -1;
  }
  return stream_;
}

// temp_ stays set, so commit still renames the file. It has no descriptor left to sync, so the
// taker must have finished writing and closed it by then.
int OutputFile::release_descriptor() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

bool OutputFile::commit(std::string* error) {
  if (!is_open()) {
    *error = "nothing was written";
    return false;
  }
  bool ok = true;
  if (stream_) {
    // fflush comes before fsync, which sees only what has left the stream's buffer. ferror catches
    // writes that failed earlier, when errno may hold nothing, hence EIO below.
    ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    if (!ok) *error = std::strerror(errno ? errno : EIO);
    if (std::fclose(stream_) != 0 && ok) {
      ok = false;
      *error = std::strerror(errno);
    }
    stream_ = nullptr;
  }
  if (fd_ >= 0) {
    if (fsync(fd_) != 0 && ok) {
      ok = false;
      *error = std::strerror(errno);
    }
    close(fd_);
    fd_ = -1;
  }
  // Renaming comes last, after syncing and closing, and replaces a file already at path_ in one
  // step.
  if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    *error = std::strerror(errno);
  }
  if (!ok) {
    abandon();
    return false;
  }
  temp_.clear();
  return true;
}

void OutputFile::abandon() {
  if (stream_) std::fclose(stream_);
  if (fd_ >= 0) close(fd_);
  stream_ = nullptr;
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace stand_in
