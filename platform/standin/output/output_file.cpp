// OutputFile (see output_file.h).
#include "platform/standin/output/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace stand_in {

OutputFiles& output_files() {
  static OutputFiles r;
  return r;
}

namespace {

std::string error_text(int code) { return std::strerror(code ? code : EIO); }

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed to the file they point to (which need not exist).
bool follow_links(const std::string& path, std::string* result, std::string* error) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat there;
    if (lstat(p.c_str(), &there) != 0 || !S_ISLNK(there.st_mode)) {
      *result = p;
      return true;
    }
    std::vector<char> target(static_cast<size_t>(there.st_size > 0 ? there.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(p.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      *error = error_text(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    std::string to(target.data(), static_cast<size_t>(n));
    p = to[0] == '/' ? to : folder_of(p) + "/" + to;
  }
  *error = error_text(ELOOP);
  return false;
}

// The same file however it is named: its folder's real path and its own name.
std::string identity_of(const std::string& destination) {
  char* real = realpath(folder_of(destination).c_str(), nullptr);
  std::string folder = real ? real : folder_of(destination);
  std::free(real);
  return folder + "/" + name_of(destination);
}

// Partial files of `destination` whose writer is gone (no lock on them any more).
void remove_stale_partials(const std::string& destination) {
  std::string folder = folder_of(destination);
  std::string prefix = name_of(destination) + ".partial-";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string full = folder + "/" + name;
    int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat by_fd, by_name;
    if (fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(full.c_str(), &by_name) == 0 && by_name.st_dev == by_fd.st_dev &&
        by_name.st_ino == by_fd.st_ino)
      unlink(full.c_str());
    close(fd);
  }
  closedir(dir);
}

// An unnamed file to put a file together in before it goes to a device or FIFO.
int open_spool() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string name = folder + "/korvath-spool-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) unlink(buffer.data());
  return fd;
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Data syncs of the partial file on a thread of their own, so that a recording's lines reach
// the disk as they come and the walk never waits for it.
struct OutputFile::Syncer {
#ifndef __EMSCRIPTEN__
  explicit Syncer(int descriptor) : fd(descriptor), thread([this] { run(); }) {}
  ~Syncer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_one();
    thread.join();
  }
  void written() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      dirty = true;
    }
    wake.notify_one();
  }
  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return dirty || stop; });
      if (stop) return;
      dirty = false;
      lock.unlock();
      fdatasync(fd);
      lock.lock();
    }
  }
  int fd;
  std::mutex mutex;
  std::condition_variable wake;
  bool dirty = false, stop = false;
  std::thread thread;
#else
  explicit Syncer(int) {}
  void written() {}
#endif
};

bool OutputFile::open(const std::string& path, std::string* error, Writes writes) {
  abandon();
  std::string destination;
  if (!follow_links(path, &destination, error)) return false;
  struct stat there;
  bool exists = stat(destination.c_str(), &there) == 0;
  if (!exists && errno != ENOENT) {
    *error = error_text(errno);
    return false;
  }
  if (exists && S_ISDIR(there.st_mode)) {
    *error = "it is a folder";
    return false;
  }
  if (exists) {
    for (const InputFile& input : output_files().inputs) {
      if (input.device == there.st_dev && input.inode == there.st_ino) {
        *error = "it is " + input.what;
        return false;
      }
    }
  }
  path_ = path;
  destination_ = destination;
  mode_ = Mode::partial;
  if (!exists || S_ISREG(there.st_mode)) {
    const std::vector<std::string>& written = output_files().written;
    if (std::find(written.begin(), written.end(), identity_of(destination)) != written.end()) {
      *error = "another output of this walk is written to it";
      return false;
    }
    return open_partial(error, exists, exists ? static_cast<unsigned>(there.st_mode & 0777) : 0);
  }

  // A device or a FIFO: written as it is. Not waiting for a FIFO's reader, and one that has
  // none is said so.
  int fd = ::open(destination.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ENXIO && S_ISFIFO(there.st_mode) ? "it is a FIFO that nothing reads"
                                                       : error_text(errno);
    return false;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (writes == Writes::in_order) {
    mode_ = Mode::direct;
    fd_ = fd;
    working_ = destination;
    return true;
  }
  int spool = open_spool();
  if (spool < 0) {
    *error = error_text(errno);
    close(fd);
    return false;
  }
  mode_ = Mode::spooled;
  fd_ = spool;
  destination_fd_ = fd;
  working_ = "/proc/self/fd/" + std::to_string(spool);
  return true;
}

bool OutputFile::open_partial(std::string* error, bool existed, unsigned mode) {
  remove_stale_partials(destination_);
  std::string name = destination_ + ".partial-XXXXXX";
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
      *error = error_text(errno);
      return false;
    }
    // Locked while it is written: only one whose writer is gone counts as stale. A file
    // another run took for stale in the moment before the lock is given up for a new one.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      continue;
    }
    if (!existed) {
      // The file the user gets has the permissions any new file of theirs would. (A mask
      // that leaves the owner nothing, as the browser's file system gives, is no mask.)
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
      if ((mode & 0600) != 0600) mode = 0644;
    }
    fchmod(fd, static_cast<mode_t>(mode));
    mode_ = Mode::partial;
    fd_ = fd;
    working_ = buffer.data();
    identity_ = identity_of(destination_);
    output_files().written.push_back(identity_);
    registered_ = true;
    return true;
  }
  *error = error_text(EEXIST);
  return false;
}

std::FILE* OutputFile::stream() {
  if (!stream_ && fd_ >= 0) {
    int fd = dup(fd_);
    stream_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !stream_) close(fd);
  }
  return stream_;
}

int OutputFile::release_descriptor() { return fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1; }

bool OutputFile::write_at(long offset, const void* data, size_t size, std::string* error) {
  const char* bytes = static_cast<const char*>(data);
  if (fd_ < 0 || mode_ == Mode::direct) {
    *error = error_text(fd_ < 0 ? EBADF : ESPIPE);
    return false;
  }
  while (size > 0) {
    ssize_t n = pwrite(fd_, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = error_text(n < 0 ? errno : EIO);
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<long>(n);
  }
  return true;
}

bool OutputFile::flush(std::string* error) {
  if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) {
    *error = error_text(errno);
    return false;
  }
  if (mode_ == Mode::partial && fd_ >= 0) {
    if (!syncer_) syncer_ = new Syncer(fd_);
    syncer_->written();
  }
  return true;
}

void OutputFile::stop_syncing() {
  delete syncer_;
  syncer_ = nullptr;
}

bool OutputFile::commit(std::string* error) {
  if (!is_open()) {
    *error = "nothing was written";
    return false;
  }
  stop_syncing();
  bool ok = true;
  auto failed = [&](int code) {
    if (ok) *error = error_text(code);
    ok = false;
  };
  if (stream_) {
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) failed(errno);
    if (std::fclose(stream_) != 0) failed(errno);
    stream_ = nullptr;
  }
  if (ok && mode_ == Mode::partial && fsync(fd_) != 0) failed(errno);
  if (ok && mode_ == Mode::spooled) {
    // The file, put together, goes to the device or FIFO in one piece.
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    for (;;) {
      ssize_t n = pread(fd_, buffer.data(), buffer.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed(errno);
      if (n <= 0) break;
      if (!write_all(destination_fd_, buffer.data(), static_cast<size_t>(n))) {
        failed(errno);
        break;
      }
      at += n;
    }
  }
  if (mode_ != Mode::partial && close(fd_) != 0) failed(errno);
  if (destination_fd_ >= 0 && close(destination_fd_) != 0) failed(errno);
  if (mode_ != Mode::partial) fd_ = -1;
  destination_fd_ = -1;
  if (ok && mode_ == Mode::partial && std::rename(working_.c_str(), destination_.c_str()) != 0)
    failed(errno);
  if (!ok) {
    abandon();
    return false;
  }
  // Renamed while locked, so that no run takes it for stale meanwhile.
  close(fd_);
  fd_ = -1;
  working_.clear();
  release();
  return true;
}

void OutputFile::abandon() {
  stop_syncing();
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (mode_ == Mode::partial && !working_.empty() && fd_ >= 0) unlink(working_.c_str());
  if (fd_ >= 0) close(fd_);
  if (destination_fd_ >= 0) close(destination_fd_);
  fd_ = destination_fd_ = -1;
  working_.clear();
  release();
}

void OutputFile::release() {
  if (!registered_) return;
  registered_ = false;
  std::vector<std::string>& written = output_files().written;
  auto it = std::find(written.begin(), written.end(), identity_);
  if (it != written.end()) written.erase(it);
}

void note_input_file(const std::string& path, const std::string& what) {
  struct stat there;
  if (stat(path.c_str(), &there) == 0)
    output_files().inputs.push_back({there.st_dev, there.st_ino, what});
}

}  // namespace stand_in
