#include "shell/core/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lmv {

std::string SingleInstance::lockPathFor(const std::string& name) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime ? runtime : "/tmp";
  return base + "/Korvalis/" + name + ".lock";
}

SingleInstance::SingleInstance(const std::string& name) : lockPath(lockPathFor(name)) {
  mkdir(lockPath.substr(0, lockPath.rfind('/')).c_str(), 0700);  // may exist already
  fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    owner = true;  // no place for a lock: run rather than refuse
    return;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    owner = true;
  } else {
    owner = errno != EWOULDBLOCK;
  }
}

SingleInstance::~SingleInstance() {
  if (fd >= 0) close(fd);  // closing releases the lock
}

}  // namespace lmv
