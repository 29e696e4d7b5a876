#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace lmv {

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool lastWriteTime(const std::string& path, int64_t& ns) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool touchFile(const std::string& path) {
  return utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
}

std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    std::string full = folder + e->d_name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// "/dev/stdout", "/dev/fd/N", "/proc/self/fd/N": the open descriptor the name stands for, else
// -1. Such a name is written through a copy of that descriptor, so a shell's redirection
// (a pipe, a terminal, a file opened for appending) is honoured as it stands.
int namedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.size() <= prefix.size() || path.size() > prefix.size() + 6 ||
        path.compare(0, prefix.size(), prefix) != 0)
      continue;
    int n = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return -1;
      n = n * 10 + (path[i] - '0');
    }
    return n;
  }
  return -1;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a write through path finally reaches: symbolic links are followed one by one (a
// relative link counts from its own folder) until a name that is no link, a link that
// dangles (its target is then created) or a descriptor name. Empty, with errno, on a loop.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    if (namedDescriptor(path) >= 0) return path;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return path;
    std::string to(buf.data(), size_t(n));
    path = to[0] == '/' ? to : folderOf(path) + to;
  }
  errno = ELOOP;
  return std::string();
}

// A temporary file is named "<target name>.tmp-<writer pid>-XXXXXX" and its writer holds an
// exclusive flock on it from its creation until it is renamed or given up. A writer killed
// before either leaves the file behind; the next write of the same target removes it. The
// flock is what proves a file abandoned: the kernel drops it with the writer's last
// descriptor, so a lock we obtain means nobody writes that file any more. The pid in the
// name covers the moment between the file's creation and its lock (the writer is alive then)
// and spares opening the files of writers that are plainly still running.
std::string tempPrefix(const std::string& target) {
  const std::string folder = folderOf(target);
  // The name is cut so that a long target name still leaves room for the suffix.
  return target.substr(folder.size()).substr(0, 200) + ".tmp-";
}

void removeStaleTemps(const std::string& target) {
  const std::string folder = folderOf(target);
  const std::string prefix = tempPrefix(target);
  const int saved = errno;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    errno = saved;
    return;
  }
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // "<pid>-XXXXXX"
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10 || rest.size() != dash + 7) continue;
    long pid = 0;
    bool digits = true;
    for (size_t i = 0; i < dash; ++i) {
      if (rest[i] < '0' || rest[i] > '9') digits = false;
      pid = pid * 10 + (rest[i] - '0');
    }
    if (!digits || pid <= 0 || pid > INT32_MAX || pid == long(getpid())) continue;
    if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
  errno = saved;
}

mode_t currentUmask() {
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : target(std::move(path)) {
  std::string real = followLinks(target);
  if (real.empty()) return;
  int fd = -1;
  if (int named = namedDescriptor(real); named >= 0) {
    fd = fcntl(named, F_DUPFD_CLOEXEC, 3);
    writesDirect = true;
  } else {
    struct stat st;
    if (stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return;
    }
    if (stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      // A pipe or device cannot be replaced, and replacing it would break whoever uses it.
      fd = open(real.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      writesDirect = true;
    } else {
      target = real;
      removeStaleTemps(target);
      // In the target's own folder, so that the rename stays on one file system.
      std::string pattern =
          folderOf(target) + tempPrefix(target) + std::to_string(getpid()) + "-XXXXXX";
      fd = mkostemp(pattern.data(), O_CLOEXEC);
      if (fd >= 0) {
        temp = pattern;
        // Held until the descriptor closes; a file system without locks still gets its file.
        flock(fd, LOCK_EX | LOCK_NB);
      }
    }
  }
  if (fd < 0) return;
  file = fdopen(fd, "wb");
  if (!file) {
    int saved = errno;
    close(fd);
    if (!temp.empty()) unlink(temp.c_str());
    temp.clear();
    errno = saved;
  }
}

AtomicFile::~AtomicFile() {
  int saved = errno;
  if (file) fclose(file);
  if (!temp.empty()) unlink(temp.c_str());
  errno = saved;
}

bool AtomicFile::commit() {
  if (!file) return false;
  bool ok = fflush(file) == 0 && !ferror(file);
  int saved = errno;
  if (ok && !writesDirect) {
    ok = fsync(fileno(file)) == 0;
    saved = errno;
    // Keep the owner and permissions a user gave the file being replaced; a new file gets
    // what the umask allows, as any other program's file would.
    struct stat st;
    int fd = fileno(file);
    if (stat(target.c_str(), &st) == 0) {
      if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Only the owner's own files can be given away; the copy then stays ours.
      }
      fchmod(fd, st.st_mode & 07777);
    } else {
      fchmod(fd, 0666 & ~currentUmask());
    }
  }
  if (fclose(file) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  file = nullptr;
  if (ok && !writesDirect && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (ok) temp.clear();
  errno = saved;
  return ok;
}

}  // namespace lmv
