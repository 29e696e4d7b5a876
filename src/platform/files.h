#pragma once
// File-system services: existence, last-write times, sorted directory listings and
// atomic replacement of a file. Errors are results (false, empty), never exceptions.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lmv {

bool fileExists(const std::string& path);
// Last-write time in nanoseconds since the epoch; false if the file cannot be examined.
bool lastWriteTime(const std::string& path, int64_t& ns);
// Sets the last-write time to now (a file renamed into a folder is otherwise older than the
// folder's own time); false on failure.
bool touchFile(const std::string& path);
// Names (not paths) of the regular files in folder matching a shell pattern, compared
// without case, sorted by name so that every caller sees a reproducible order.
std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern);

// Writes go to a temporary file beside the target; commit() renames it over the target, so
// a crash or failure never leaves a half-written file. Without commit() the temporary file
// is removed. A symbolic link is followed: its final target is replaced (the temporary file
// sits in that target's folder) and the link stays. A target that is no regular file (a
// FIFO, a terminal or other device, /dev/stdout and the /dev/fd names) is written directly,
// since it cannot be replaced; that write cannot be taken back. A replaced file keeps its
// permissions (and, where allowed, its owner). On failure errno tells why.
// The temporary file is "<name>.tmp-<pid>-XXXXXX", locked (flock) by its writer while it
// exists; a writer killed mid-write leaves it, and the next AtomicFile of the same target
// removes every such file whose writer is gone (pid not running and lock free).
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The stream to write, or nullptr when the file could not be created.
  FILE* stream() const { return file; }
  // Flushes, closes and renames; false (and a replaceable target untouched) on any failure.
  bool commit();
  // Whether writes go straight to the target (a pipe or device) rather than to a copy.
  bool direct() const { return writesDirect; }

 private:
  std::string target;
  std::string temp;
  FILE* file = nullptr;
  bool writesDirect = false;
};

}  // namespace lmv
