#pragma once
// The single-instance rule: a lock file ${XDG_RUNTIME_DIR:-/tmp}/Korvalis/<name>.lock held
// with an exclusive flock for the life of this object. A crashed holder releases it.
#include <string>

namespace lmv {

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another process holds the lock. A lock file that cannot be created at all
  // does not stop the program (true).
  bool acquired() const { return owner; }
  const std::string& path() const { return lockPath; }

  static std::string lockPathFor(const std::string& name);

 private:
  int fd = -1;
  bool owner = false;
  std::string lockPath;
};

}  // namespace lmv
