#pragma once
// The console software's shared DMX block: a named POSIX shared-memory object and a robust
// process-shared mutex in a second one. The reader maps the block read-only; a writer (the
// console, or lmvfeed) maps it read-write. Failures are results and an error text.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lmv {

struct SharedBlockNames {
  std::string block = "/DmxMapFile";
  std::string mutex = "/SynchDmxMapFile";
  // The same names with a suffix (tests add their pid so runs never meet).
  static SharedBlockNames withSuffix(const std::string& suffix);
};

enum class LockResult { taken, busy, failed };

// The reader's side of the block. Another process owns the object and may resize it at any
// moment, so the reader never touches it through a mapping: every read checks the object as
// it is now and copies what lies inside it.
class SharedBlock {
 public:
  virtual ~SharedBlock() = default;
  // The object's size at this moment; -1 when it cannot be told.
  virtual int64_t size() = 0;
  // Copies the bytes from offset on into out; false unless all of them lay inside the object.
  virtual bool read(int64_t offset, std::span<uint8_t> out) = 0;
  // Never waits. A mutex abandoned by a writer that died holding it counts as taken.
  virtual LockResult tryLock() = 0;
  virtual void unlock() = 0;
  // Why the last tryLock did not take the mutex, for the log; "" after it did.
  virtual std::string lockProblem() const = 0;
};

// The robust mutex living in its own shared object; created and initialised by whoever comes
// first, opened by the others. The object's layout, for writers in any language:
//   offset 0: uint32 ready word, kSharedMutexReady once the creator has initialised the mutex
//   offset 8: pthread_mutex_t, PTHREAD_PROCESS_SHARED and PTHREAD_MUTEX_ROBUST
// 48 bytes in all on x86-64 Linux.
inline constexpr uint32_t kSharedMutexReady = 0x4B4F5231;
class SharedMutex {
 public:
  // Null (and error set) when it can neither be created nor opened.
  static std::unique_ptr<SharedMutex> open(const std::string& name, std::string* error);
  ~SharedMutex();
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  LockResult tryLock();
  // Waits at most timeoutMs for the mutex (writers only; the reader never waits).
  LockResult lock(int timeoutMs);
  void unlock();
  // Why the last tryLock or lock did not take it; "" after it did.
  const std::string& problem() const { return lastProblem; }

 private:
  struct Shared;
  SharedMutex() = default;
  // False while the object is too small to hold the mutex (touching it would fault) or its
  // creator has not finished setting it up; checked before every use.
  bool ready();
  bool vanished(int64_t size);  // the object is too small for the mutex: false, with the reason
  // The result of a lock call (kVanished when the object shrank under it) as a LockResult.
  LockResult taken(int rc, int busyCode, const char* busyText);
  std::string name;
  Shared* shared = nullptr;
  int fd = -1;
  bool confirmed = false;
  bool held = false;
  std::string lastProblem;
};

// The POSIX block as the reader opens it: created at its minimum size (17 + 4H' + 512U' for
// the header found in it) when it does not exist yet, or grown to that; a larger block stands.
// Reads go through the descriptor, so a writer that shrinks the object only shortens what can
// be read, and one that grows it is seen at the next read.
class PosixSharedBlock : public SharedBlock {
 public:
  static std::unique_ptr<PosixSharedBlock> open(const SharedBlockNames& names, std::string* error);
  ~PosixSharedBlock() override;
  PosixSharedBlock(const PosixSharedBlock&) = delete;
  PosixSharedBlock& operator=(const PosixSharedBlock&) = delete;

  int64_t size() override;
  bool read(int64_t offset, std::span<uint8_t> out) override;
  LockResult tryLock() override { return mutex->tryLock(); }
  void unlock() override { mutex->unlock(); }
  std::string lockProblem() const override { return mutex->problem(); }

 private:
  PosixSharedBlock() = default;
  int fd = -1;
  std::unique_ptr<SharedMutex> mutex;
};

// A writer's read-write mapping of the block, grown to at least minSize.
class SharedBlockWriter {
 public:
  static std::unique_ptr<SharedBlockWriter> open(const SharedBlockNames& names, size_t minSize,
                                                 std::string* error);
  ~SharedBlockWriter();
  SharedBlockWriter(const SharedBlockWriter&) = delete;
  SharedBlockWriter& operator=(const SharedBlockWriter&) = delete;

  std::span<uint8_t> bytes() { return {data, size}; }
  SharedMutex& mutex() { return *mutexPart; }

 private:
  SharedBlockWriter() = default;
  uint8_t* data = nullptr;
  size_t size = 0;
  std::unique_ptr<SharedMutex> mutexPart;
};

// Removes both names (tests clean up with it; the console software never does).
void unlinkSharedBlock(const SharedBlockNames& names);

}  // namespace lmv
