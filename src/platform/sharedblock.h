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

// The reader's side of the block.
class SharedBlock {
 public:
  virtual ~SharedBlock() = default;
  // The whole mapping as it was when opened; empty when not open.
  virtual std::span<const uint8_t> view() const = 0;
  // Never waits. A mutex abandoned by a writer that died holding it counts as taken.
  virtual LockResult tryLock() = 0;
  virtual void unlock() = 0;
};

// The robust mutex living in its own shared object; created and initialised by whoever comes
// first, opened by the others.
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

 private:
  struct Shared;
  SharedMutex() = default;
  bool ready();  // false while the creator has not finished setting it up
  Shared* shared = nullptr;
  int fd = -1;
  bool confirmed = false;
};

// The POSIX block as the reader opens it: created at its minimum size (17 + 4H' + 512U' for
// the header found in it) when it does not exist yet, or grown to that; a larger block is
// mapped whole.
class PosixSharedBlock : public SharedBlock {
 public:
  static std::unique_ptr<PosixSharedBlock> open(const SharedBlockNames& names, std::string* error);
  ~PosixSharedBlock() override;
  PosixSharedBlock(const PosixSharedBlock&) = delete;
  PosixSharedBlock& operator=(const PosixSharedBlock&) = delete;

  std::span<const uint8_t> view() const override { return {data, size}; }
  LockResult tryLock() override { return mutex->tryLock(); }
  void unlock() override { mutex->unlock(); }

 private:
  PosixSharedBlock() = default;
  const uint8_t* data = nullptr;
  size_t size = 0;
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

// In memory, for tests: the bytes and a mutex state set by hand.
class MemorySharedBlock : public SharedBlock {
 public:
  explicit MemorySharedBlock(size_t size) : bytes(size, 0) {}
  std::span<const uint8_t> view() const override { return bytes; }
  LockResult tryLock() override {
    if (heldByWriter) return LockResult::busy;
    ++locks;
    return LockResult::taken;
  }
  void unlock() override { ++unlocks; }

  std::vector<uint8_t> bytes;
  bool heldByWriter = false;
  int locks = 0;
  int unlocks = 0;
};

}  // namespace lmv
