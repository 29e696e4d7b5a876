#include "platform/sharedblock.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <mutex>

namespace lmv {

namespace {
// A header asking for more than this is not believed when sizing the block at open.
constexpr int64_t kLargestBlock = int64_t(64) << 20;

std::string failure(const std::string& what, const std::string& name) {
  return what + " " + name + ": " + strerror(errno);
}

int64_t fileSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// The mutex object belongs to other processes too, and one of them may shrink it between our
// size check and our access, which then faults. Such a fault ends the access instead of the
// program: accesses run under a jump target that the SIGBUS handler returns to; a fault
// anywhere else goes on to the handler that was there before (by default, the end).
// The handler can only find the jump target through static storage: one per thread, set only
// around an access; the previous action is kept once, when the handler is installed.
constexpr int kVanished = -1;
thread_local sigjmp_buf* faultExit = nullptr;
struct sigaction previousBusAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
  if (faultExit) siglongjmp(*faultExit, 1);
  if (previousBusAction.sa_flags & SA_SIGINFO) {
    if (previousBusAction.sa_sigaction)
      return previousBusAction.sa_sigaction(signal, info, context);
  } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
    return previousBusAction.sa_handler(signal);
  }
  // The faulting access runs again under the default action.
  sigaction(SIGBUS, &previousBusAction, nullptr);
}

// Runs the access (pthread calls and loads only: nothing to unwind); kVanished when the object
// shrank under it.
template <class Access>
int guarded(Access access) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction a {};
    a.sa_sigaction = onBusError;
    a.sa_flags = SA_SIGINFO;
    sigemptyset(&a.sa_mask);
    sigaction(SIGBUS, &a, &previousBusAction);
  });
  sigjmp_buf back;
  if (sigsetjmp(back, 1) != 0) {
    faultExit = nullptr;
    return kVanished;
  }
  faultExit = &back;
  const int rc = access();
  faultExit = nullptr;
  return rc;
}

int32_t littleEndian32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}
}  // namespace

SharedBlockNames SharedBlockNames::withSuffix(const std::string& suffix) {
  SharedBlockNames n;
  n.block += suffix;
  n.mutex += suffix;
  return n;
}

struct SharedMutex::Shared {
  std::atomic<uint32_t> ready;
  pthread_mutex_t mutex;
};

std::unique_ptr<SharedMutex> SharedMutex::open(const std::string& name, std::string* error) {
  std::unique_ptr<SharedMutex> m(new SharedMutex);
  m->name = name;
  bool creator = true;
  m->fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (m->fd < 0 && errno == EEXIST) {
    creator = false;
    m->fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (m->fd < 0) {
    if (error) *error = failure("cannot open mutex", name);
    return nullptr;
  }
  if (creator && ftruncate(m->fd, sizeof(Shared)) != 0) {
    if (error) *error = failure("cannot size mutex", name);
    shm_unlink(name.c_str());
    return nullptr;
  }
  void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, m->fd, 0);
  if (p == MAP_FAILED) {
    if (error) *error = failure("cannot map mutex", name);
    return nullptr;
  }
  m->shared = static_cast<Shared*>(p);
  if (creator) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&m->shared->mutex, &a);
    pthread_mutexattr_destroy(&a);
    m->shared->ready.store(kSharedMutexReady, std::memory_order_release);
    m->confirmed = true;
  }
  return m;
}

SharedMutex::~SharedMutex() {
  if (shared) munmap(shared, sizeof(Shared));
  if (fd >= 0) close(fd);
}

// A page of the mapping beyond the object's end faults when touched, and the object belongs
// to other processes too: its size is checked before every use, not only the first.
bool SharedMutex::ready() {
  const int64_t have = fileSize(fd);
  if (have < int64_t(sizeof(Shared))) return vanished(have);
  if (!confirmed) {
    const int word = guarded(
        [this] { return int(shared->ready.load(std::memory_order_acquire) == kSharedMutexReady); });
    if (word == kVanished) return vanished(fileSize(fd));
    confirmed = word == 1;
    if (!confirmed)
      lastProblem = "mutex " + name +
                    " has no ready word (0x4B4F5231 at offset 0): its creator never set it up";
  }
  return confirmed;
}

bool SharedMutex::vanished(int64_t size) {
  static_assert(offsetof(Shared, mutex) == 8, "the layout writers are told about");
  confirmed = false;
  held = false;
  lastProblem = "mutex " + name + " is " + std::to_string(size) + " bytes; it needs " +
                std::to_string(sizeof(Shared)) +
                ": a ready word, then a robust process-shared mutex at offset 8";
  return false;
}

LockResult SharedMutex::taken(int rc, int busyCode, const char* busyText) {
  if (rc == kVanished) {
    vanished(fileSize(fd));
    return LockResult::busy;
  }
  if (rc == 0) {
    held = true;
    lastProblem.clear();
    return LockResult::taken;
  }
  if (rc == busyCode) {
    lastProblem = "mutex " + name + busyText;
    return LockResult::busy;
  }
  lastProblem = "mutex " + name + " cannot be locked: " + strerror(rc);
  return LockResult::failed;
}

LockResult SharedMutex::tryLock() {
  if (!ready()) return LockResult::busy;
  return taken(guarded([this] {
                 int rc = pthread_mutex_trylock(&shared->mutex);
                 if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(&shared->mutex);
                 return rc;
               }),
               EBUSY, " is held by its writer");
}

LockResult SharedMutex::lock(int timeoutMs) {
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  int64_t ns = until.tv_nsec + int64_t(timeoutMs % 1000) * 1000000;
  until.tv_sec += timeoutMs / 1000 + ns / 1000000000;
  until.tv_nsec = long(ns % 1000000000);
  while (!ready()) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
      return LockResult::busy;
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return taken(guarded([this, &until] {
                 int rc = pthread_mutex_timedlock(&shared->mutex, &until);
                 if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(&shared->mutex);
                 return rc;
               }),
               ETIMEDOUT, " is held by another writer");
}

// An object shrunk while held cannot be released; whoever shrank it took the mutex with it.
void SharedMutex::unlock() {
  if (held && fileSize(fd) >= int64_t(sizeof(Shared)))
    guarded([this] { return pthread_mutex_unlock(&shared->mutex); });
  held = false;
}

std::unique_ptr<PosixSharedBlock> PosixSharedBlock::open(const SharedBlockNames& names,
                                                         std::string* error) {
  bool writable = true;
  int fd = shm_open(names.block.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    writable = false;
    fd = shm_open(names.block.c_str(), O_RDONLY | O_CLOEXEC, 0);
  }
  if (fd < 0) {
    if (error) *error = failure("cannot open shared block", names.block);
    return nullptr;
  }
  std::unique_ptr<PosixSharedBlock> b(new PosixSharedBlock);
  b->fd = fd;
  int64_t have = fileSize(fd);
  if (have < 8 && writable && ftruncate(fd, 8) == 0) have = 8;
  // The room the header asks for: 17 + 4 max(H, 1000) + 512 max(U, 8).
  int64_t need = 17 + 4 * 1000 + 512 * 8;
  uint8_t header[8] = {};
  if (have >= 8 && b->read(0, header)) {
    const int64_t u = std::max<int64_t>(littleEndian32(header), 8);
    const int64_t h = std::max<int64_t>(littleEndian32(header + 4), 1000);
    const int64_t asked = 17 + 4 * h + 512 * u;
    if (asked <= kLargestBlock) need = asked;
  }
  if (have < need && writable && ftruncate(fd, need) == 0) have = need;
  if (have <= 0) {
    if (error) *error = "shared block " + names.block + " is empty and cannot be sized";
    return nullptr;
  }
  b->mutex = SharedMutex::open(names.mutex, error);
  if (!b->mutex) return nullptr;
  return b;
}

PosixSharedBlock::~PosixSharedBlock() {
  if (fd >= 0) close(fd);
}

int64_t PosixSharedBlock::size() {
  return fileSize(fd);
}

bool PosixSharedBlock::read(int64_t offset, std::span<uint8_t> out) {
  if (offset < 0) return false;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = pread(fd, out.data() + done, out.size() - done, off_t(offset) + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the object ends before
    done += size_t(n);
  }
  return true;
}

std::unique_ptr<SharedBlockWriter> SharedBlockWriter::open(const SharedBlockNames& names,
                                                           size_t minSize, std::string* error) {
  int fd = shm_open(names.block.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = failure("cannot create shared block", names.block);
    return nullptr;
  }
  int64_t have = fileSize(fd);
  if (have < int64_t(minSize)) {
    if (ftruncate(fd, off_t(minSize)) != 0) {
      if (error) *error = failure("cannot size shared block", names.block);
      close(fd);
      return nullptr;
    }
    have = int64_t(minSize);
  }
  void* p = mmap(nullptr, size_t(have), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) {
    if (error) *error = failure("cannot map shared block", names.block);
    return nullptr;
  }
  std::unique_ptr<SharedBlockWriter> w(new SharedBlockWriter);
  w->data = static_cast<uint8_t*>(p);
  w->size = size_t(have);
  w->mutexPart = SharedMutex::open(names.mutex, error);
  if (!w->mutexPart) return nullptr;
  return w;
}

SharedBlockWriter::~SharedBlockWriter() {
  if (data) munmap(data, size);
}

void unlinkSharedBlock(const SharedBlockNames& names) {
  shm_unlink(names.block.c_str());
  shm_unlink(names.mutex.c_str());
}

}  // namespace lmv
