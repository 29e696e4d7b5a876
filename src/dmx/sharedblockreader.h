#pragma once
// The reading side of the console software's shared block: each step takes the mutex without
// waiting, copies the universes into the theatre's DMX buffer (sized 512 x U above eight
// universes, else 4096) and makes the objects' selection marks follow the console's handles.
// A busy mutex skips the frame silently. A header that declares more than the mapped block
// holds is clamped to what fits and reported once.
#include <memory>

#include "platform/sharedblock.h"

namespace lmv {

class Theatre;

class SharedBlockReader {
 public:
  explicit SharedBlockReader(std::unique_ptr<SharedBlock> block);  // null: no block
  bool isOpen() const { return block != nullptr; }
  // False when the frame was skipped (no block, or its writer holds the mutex).
  bool step(Theatre& theatre);

 private:
  std::unique_ptr<SharedBlock> block;
  bool clampReported = false;
};

}  // namespace lmv
