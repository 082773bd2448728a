// A file that appears under its name only once it is complete: it is written under a
// temporary name beside it and renamed at the end, so a failure, or a program that stops
// half-way, never leaves a half-written file where the user asked for one.
#pragma once

#include <cstdio>
#include <string>

namespace stand_in {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // Makes the temporary file; false with the reason in *error when the folder takes none.
  bool open(const std::string& path, std::string* error);
  bool is_open() const { return !temp_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& temp_path() const { return temp_; }

  // Buffered writing to the temporary file.
  std::FILE* stream();
  // Hands the temporary file's descriptor over to someone who closes it (giflib).
  int release_descriptor();

  // Everything written reaches the disk and the file takes its name; false with the reason
  // (and nothing left behind) when that fails.
  bool commit(std::string* error);
  // The temporary file goes.
  void abandon();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
};

}  // namespace stand_in
