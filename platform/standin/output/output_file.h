// A file the walk writes (a recording, a GIF, a capture, a screenshot, a converted image),
// written so that what stands at the path is respected and nothing half-written appears under
// its name:
//  - a new file, or a regular file, is written under PATH.partial-XXXXXX beside it and takes
//    its name (replacing the old file, whose permissions it keeps) only once complete; a
//    symbolic link is followed, so the file it points to is replaced, in that file's folder;
//  - a device, a FIFO or another file that is not regular is written directly: nothing is
//    made beside it and nothing renamed over it;
//  - a folder, a file this run reads (its script, its wall image) and a file another output
//    of the run is writing are refused.
// A partial file stays locked while it is written; one left by a run that was killed is
// removed by the next one that writes the same path.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace stand_in {

class OutputFile {
 public:
  // How the writer writes: straight on, or also back into what it wrote (write_at), which a
  // FIFO or a device cannot take: the file is then put together aside and copied there whole.
  enum class Writes { in_order, with_patches };

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // False with the reason in *error when the path takes no file.
  bool open(const std::string& path, std::string* error, Writes writes = Writes::in_order);
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // The file being written, by a name a writer may open itself.
  const std::string& temp_path() const { return working_; }

  // Buffered writing.
  std::FILE* stream();
  // A descriptor of the file for a writer that closes it itself (giflib).
  int release_descriptor();
  // Writes over bytes already written (Writes::with_patches), after the stream or descriptor
  // has had its last write.
  bool write_at(long offset, const void* data, size_t size, std::string* error);
  // What the stream holds reaches the file now (a SIGKILL loses none of it) and the disk soon
  // after, without the writer waiting for the disk.
  bool flush(std::string* error);

  // Everything written reaches the file and the disk, and the file takes its name; false with
  // the reason (and nothing left behind) when that fails.
  bool commit(std::string* error);
  // What was written goes (a device or FIFO keeps what it was given).
  void abandon();

 private:
  enum class Mode { partial, direct, spooled };
  bool open_partial(std::string* error, bool existed, unsigned mode);
  void stop_syncing();
  void release();

  std::string path_;         // as the caller named it
  std::string destination_;  // where the bytes end up, links followed
  std::string working_;      // the file written: the partial file, the destination or the spool
  Mode mode_ = Mode::partial;
  int fd_ = -1;              // the working file, kept for syncing, patching and the end
  int destination_fd_ = -1;  // spooled: the device or FIFO
  std::FILE* stream_ = nullptr;
  bool registered_ = false;  // among the outputs being written (partial files only)
  std::string identity_;     // the destination's folder's real path and its name
  struct Syncer;
  Syncer* syncer_ = nullptr;
};

// A file this run reads, by its name: an output to it is refused, saying what it is
// ("the script this walk plays"). Noted by what reads it.
void note_input_file(const std::string& path, const std::string& what);

// What the outputs of this run know of each other: the files it reads, and the files being
// written.
struct InputFile {
  dev_t device;
  ino_t inode;
  std::string what;
};
struct OutputFiles {
  std::vector<InputFile> inputs;
  std::vector<std::string> written;  // the destinations of the partial files being written
};
OutputFiles& output_files();

}  // namespace stand_in
