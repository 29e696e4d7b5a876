#pragma once
// A shared block for tests, fuzzing and benchmarks.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/sharedblock.h"

namespace lmv {

// In memory, for tests: the bytes and a mutex state set by hand.
class MemorySharedBlock : public SharedBlock {
 public:
  explicit MemorySharedBlock(size_t size) : bytes(size, 0) {}
  int64_t size() override { return int64_t(bytes.size()); }
  bool read(int64_t offset, std::span<uint8_t> out) override;
  LockResult tryLock() override {
    if (heldByWriter) return LockResult::busy;
    ++locks;
    return LockResult::taken;
  }
  void unlock() override { ++unlocks; }
  std::string lockProblem() const override { return heldByWriter ? "held by its writer" : ""; }

  std::vector<uint8_t> bytes;
  bool heldByWriter = false;
  int locks = 0;
  int unlocks = 0;
};

}  // namespace lmv
