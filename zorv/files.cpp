// Whole-file helpers over the platform's multimedia file calls. Each opens the file, does one
// thing and closes it, so no handle outlives a call. Names use '/' as separator and are turned
// into the platform's form in a 200-byte buffer; a longer name fails as if the file could not
// be opened.
#include "zorv/backend.h"

namespace {

constexpr int NAME_BUFFER_SIZE = 200;

// Copies the name with every '/' turned into '\'; false when it does not fit.
bool translate_name(const char* name, char (&into)[NAME_BUFFER_SIZE]) {
  if (!name) return false;
  for (int i = 0;; ++i) {
    if (i == NAME_BUFFER_SIZE) return false;
    char c = name[i];
    into[i] = c == '/' ? '\\' : c;
    if (c == '\0') return true;
  }
}

HMMIO open_for_reading(const char* name) {
  char translated[NAME_BUFFER_SIZE];
  if (!translate_name(name, translated)) return nullptr;
  return mmioOpenA(translated, nullptr, MMIO_READ);
}

}  // namespace

int file_exists(const char* name) {
  HMMIO file = open_for_reading(name);
  if (!file) return 0;
  mmioClose(file, 0);
  return 1;
}

int file_length(const char* name) {
  HMMIO file = open_for_reading(name);
  if (!file) return 0;
  LONG length = mmioSeek(file, 0, SEEK_END);
  mmioClose(file, 0);
  return length;
}

int read_file_range(const char* name, void* buffer, int offset, int count) {
  // A negative count or offset can never be read as asked: without these checks a failed
  // seek would read from the start, and a read of -1 bytes would compare equal to its error.
  if (count < 0 || offset < 0) return -1;
  HMMIO file = open_for_reading(name);
  if (!file) return -1;
  mmioSeek(file, offset, SEEK_SET);
  LONG read = mmioRead(file, static_cast<char*>(buffer), count);
  mmioClose(file, 0);
  return read == count ? 0 : -1;
}
