#pragma once
// The reading side of the console software's shared block: each step takes the mutex without
// waiting, copies the universes into the theatre's DMX buffer (sized 512 x U above eight
// universes, else 4096) and makes the objects' selection marks follow the console's handles.
//
// The block belongs to another process, which may resize it at any moment: each step reads
// the object as it is then (a shrunk block is never read past its end, a grown one is read
// whole), and a step whose reads fall outside it is skipped.
// A busy mutex skips the frame silently; a mutex not taken for kLockPatienceMs in a row is
// reported once with the reason (too small, never set up, held), and again after it was
// taken once more. A header that declares more than the block holds is clamped to what fits
// and reported once per change.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sharedblock.h"

namespace lmv {

class Clock;
class Theatre;

class SharedBlockReader {
 public:
  static constexpr int64_t kLockPatienceMs = 5000;
  // Null block: no block. Null clock: a steady clock.
  explicit SharedBlockReader(std::unique_ptr<SharedBlock> block, const Clock* clock = nullptr);
  bool isOpen() const { return block != nullptr; }
  // False when the frame was skipped for want of the block or its mutex; a block too small
  // for what the frame reads skips it too, but with the mutex taken and released.
  bool step(Theatre& theatre);

 private:
  void copy(Theatre& theatre);
  void lockMissed();
  std::unique_ptr<SharedBlock> block;
  const Clock* clock;
  bool clampReported = false;
  bool shortReported = false;
  int64_t lockMissedSince = -1;
  bool lockReported = false;
  std::vector<uint8_t> start;    // header and the handles in use
  std::vector<uint8_t> levels;   // the universes in use
  std::vector<int32_t> handles;  // the selection's console handles
};

}  // namespace lmv
