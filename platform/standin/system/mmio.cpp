// The stand-in's multimedia file calls: read-only access to regular files. A directory, a FIFO
// or a device cannot be opened, so no read can block or go on forever. '\' in a name is the
// platform's separator and becomes '/' here. Sizes are measured in 64 bits; a file longer
// than a LONG can count is one that cannot be opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/output/recording.h"
#include "platform/windows.h"

namespace {

constexpr UINT MMIOERR_CANNOTCLOSE = 256 + 4;
constexpr UINT MMIOERR_INVALIDFILE = 256 + 16;

struct MmioFile {
  int descriptor;
};

MmioFile* file_of(HMMIO handle) { return static_cast<MmioFile*>(handle); }

}  // namespace

HMMIO mmioOpenA(LPSTR name, void* info, DWORD flags) {
  // For tests that check which files were tried; kept only while a test records.
  stand_in::Observations& seen = stand_in::observations();
  if (name && seen.recording) seen.files_asked_for.emplace_back(name);
  if (!name || flags != MMIO_READ) return nullptr;
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // Non-blocking, so that opening a FIFO without a writer returns at once (and is refused).
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > static_cast<off_t>(INT32_MAX)) {
    close(descriptor);
    return nullptr;
  }
  stand_in::record_file_read(path, descriptor);
  return new MmioFile{descriptor};
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
  if (!file) return -1;
  int whence;
  switch (origin) {
    case SEEK_SET:
      whence = SEEK_SET;
      break;
    case SEEK_CUR:
      whence = SEEK_CUR;
      break;
    case SEEK_END:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  off_t position = lseek(file_of(file)->descriptor, static_cast<off_t>(offset), whence);
  if (position < 0 || position > static_cast<off_t>(INT32_MAX)) return -1;
  return static_cast<LONG>(position);
}

LONG mmioRead(HMMIO file, char* buffer, LONG count) {
  if (!file || count < 0 || (!buffer && count > 0)) return -1;
  LONG total = 0;
  while (total < count) {
    ssize_t got =
        read(file_of(file)->descriptor, buffer + total, static_cast<size_t>(count - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;  // end of the file
    total += static_cast<LONG>(got);
  }
  return total;
}

UINT mmioClose(HMMIO file, UINT flags) {
  if (!file) return MMIOERR_INVALIDFILE;
  MmioFile* open_file = file_of(file);
  int result = close(open_file->descriptor);
  delete open_file;
  return result == 0 ? 0 : MMIOERR_CANNOTCLOSE;
}
