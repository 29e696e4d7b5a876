#include "probes.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
namespace instkit {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

const char* runtimeFolder() {
  const char* dir = getenv("XDG_RUNTIME_DIR");
  return dir && *dir ? dir : "/tmp";
}

// Through syscall(): the libc wrappers are newer than some systems, and their header lacks a
// C++ linkage block on others.
int openProcess(pid_t pid) {
  return int(syscall(SYS_pidfd_open, pid, 0));
}
int signalProcess(int pidfd, int signal) {
  return int(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

bool fits(int written, unsigned long size) {
  return written >= 0 && unsigned(written) < size;
}

// The USB DMX service's block: its size, and where it keeps the handle of its window.
constexpr const char* kUsbBlockName = "/Z7DmxUsb";
constexpr off_t kUsbBlockSize = 133136;
constexpr off_t kUsbWindowOffset = 4;
constexpr const char* kUsbServiceLock = "KorUsbInstance";

// Whether /proc/locks lists a flock on the file (dev, ino) taken by process pid. Waiters
// ("->" lines) do not hold the lock.
bool processHoldsFlock(pid_t pid, dev_t dev, ino_t ino) {
  FILE* locks = fopen("/proc/locks", "re");
  if (!locks) return false;
  bool found = false;
  char line[256];
  while (!found && fgets(line, sizeof line, locks)) {
    if (strstr(line, "->")) continue;
    char kind[16];
    int holder = 0;
    unsigned devMajor = 0, devMinor = 0;
    unsigned long long inode = 0;
    if (sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%llu", kind, &holder, &devMajor, &devMinor,
               &inode) != 5)
      continue;
    found = strcmp(kind, "FLOCK") == 0 && holder == pid && devMajor == major(dev) &&
            devMinor == minor(dev) && inode == ino;
  }
  fclose(locks);
  return found;
}

}  // namespace

bool lockFilePath(const char* name, char* out, unsigned long size) {
  return fits(snprintf(out, size, "%s/Korvalis/%s.lock", runtimeFolder(), name), size);
}

bool lockHeld(const char* name) {
  char path[PATH_MAX];
  if (!lockFilePath(name, path, sizeof path)) return false;
  // Read-only and non-blocking: a probe needs no write access, and a FIFO planted under the
  // lock's name must not stall the installer.
  Fd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
    flock(fd.get(), LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

bool sessionBusNameHasOwner(const char* name) {
  char address[PATH_MAX + 64];
  const char* env = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (env && *env) {
    if (!fits(snprintf(address, sizeof address, "%s", env), sizeof address)) return false;
  } else {
    // Without an address libdbus would try to autolaunch a bus; the user's bus socket is the
    // only other place a running lmv can be, and no bus there means no lmv.
    char socketPath[PATH_MAX];
    if (!fits(snprintf(socketPath, sizeof socketPath, "%s/bus", runtimeFolder()),
              sizeof socketPath))
      return false;
    struct stat st;
    if (stat(socketPath, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    char* escaped = dbus_address_escape_value(socketPath);
    if (!escaped) return false;
    bool ok = fits(snprintf(address, sizeof address, "unix:path=%s", escaped), sizeof address);
    dbus_free(escaped);
    if (!ok) return false;
  }
  // We are a guest in the installer's process: leave its SIGPIPE disposition alone (libdbus
  // sends with MSG_NOSIGNAL) and never let a lost bus end the process.
  dbus_connection_set_change_sigpipe(FALSE);
  DBusError error;
  dbus_error_init(&error);
  bool owned = false;
  if (DBusConnection* bus = dbus_connection_open_private(address, &error)) {
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    if (dbus_bus_register(bus, &error)) owned = dbus_bus_name_has_owner(bus, name, &error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
  dbus_error_free(&error);
  return owned;
}

// The service's window has no Linux counterpart; what it keeps in bytes 4..7 of its block is
// taken as its process id, and "send the window command 135" becomes SIGTERM to that process.
// A stale block (the service crashed, the number now belongs to someone else) must never hit
// an unrelated process, so the signal goes through a pidfd, which pins the process, and only
// after the kernel's lock table shows that very process holding the service's
// "KorUsbInstance" lock. Anything that does not check out is left alone. Like the window
// message, the call returns once the service is done, here when it has ended or waitMs passed.
void closeUsbService(int waitMs) {
  unsigned char head[kUsbWindowOffset + 4];
  {
    Fd block(shm_open(kUsbBlockName, O_RDONLY | O_CLOEXEC, 0));
    if (!block) return;  // the service is not running
    struct stat st;
    if (fstat(block.get(), &st) != 0 || st.st_size < kUsbBlockSize) return;
    // pread rather than a mapping: a block shrunk under us cannot fault here.
    if (pread(block.get(), head, sizeof head, 0) != ssize_t(sizeof head)) return;
  }
  const unsigned char* h = head + kUsbWindowOffset;
  uint32_t handle =
      uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 | uint32_t(h[3]) << 24;
  if (handle == 0 || handle > uint32_t(INT_MAX)) return;
  pid_t pid = pid_t(handle);

  Fd process(openProcess(pid));
  if (!process) return;
  char lockPath[PATH_MAX];
  struct stat lock;
  if (!lockFilePath(kUsbServiceLock, lockPath, sizeof lockPath) || stat(lockPath, &lock) != 0)
    return;
  if (!processHoldsFlock(pid, lock.st_dev, lock.st_ino)) return;
  if (signalProcess(process.get(), SIGTERM) != 0) return;

  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long spent =
        (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (spent >= waitMs) return;
    pollfd ended{process.get(), POLLIN, 0};
    int r = poll(&ended, 1, int(waitMs - spent));
    if (r > 0 || (r < 0 && errno != EINTR)) return;
  }
}

bool systemIsWindowsXp(bool embedded) {
  struct utsname system;
  if (uname(&system) != 0 || embedded) return false;
  // Windows answers uname only through its POSIX layers, as "CYGWIN_NT-5.1" and the like.
  const char* nt = strstr(system.sysname, "_NT-");
  return nt && strncmp(nt + 4, "5.1", 3) == 0 && (nt[7] == '\0' || nt[7] == '-');
}

FileTime lastWriteUtc(const char* path, std::tm& fields) {
  if (!path) return FileTime::Unreadable;
  struct stat st;
  if (stat(path, &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FileTime::Missing : FileTime::Unreadable;
  time_t seconds = st.st_mtim.tv_sec;
  return gmtime_r(&seconds, &fields) ? FileTime::Ok : FileTime::Unreadable;
}

}  // namespace instkit
