/*
 * Each step tries the block's mutex once, and only with it held does copy run: the header and
 * handle table go into start and the universes into levels, and only then does the theatre get its
 * DMX buffer and the objects their marks. The flags shortReported, clampReported and lockReported
 * hold the state of the last step, so each problem is logged once when it appears and again only
 * after it has cleared and returned.
 */
#include "engine/sharedblockreader.h"

#include "base/runlog.h"
#include "dmx/dmxwire.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "platform/clock.h"

namespace lmv {

SharedBlockReader::SharedBlockReader(std::unique_ptr<SharedBlock> b, const Clock* c)
    : block(std::move(b)), clock(c) {}

bool SharedBlockReader::step(Theatre& theatre) {
  if (!block) return false;
  if (block->tryLock() != LockResult::taken) {
    lockMissed();
    return false;
  }
  // A taken lock ends the run of misses, so the next miss starts a fresh patience window that may
  // report again.
  lockMissedSince = -1;
  lockReported = false;
  // Released on every way out.
  struct Unlock {
    SharedBlock& b;
    ~Unlock() { b.unlock(); }
  } unlock{*block};
  copy(theatre);
  return true;
}

void SharedBlockReader::lockMissed() {
  const int64_t now = (clock ? *clock : steadyClock()).nowMs();
  if (lockMissedSince < 0) lockMissedSince = now;
  // Misses at 0 ms and 4999 ms stay silent; the one at 5000 ms logs "5 s", and later misses in the
  // same run log nothing.
  if (lockReported || now - lockMissedSince < kLockPatienceMs) return;
  lockReported = true;
  logError("Shared block not read for %lld s: %s",
           static_cast<long long>(now - lockMissedSince) / 1000, block->lockProblem().c_str());
}

void SharedBlockReader::copy(Theatre& theatre) {
  const int64_t size = block->size();
  uint8_t header[8];
  const bool tooShort = size < int64_t(sizeof header) || !block->read(0, header);
  if (tooShort && !shortReported)
    logError("Shared block is %lld bytes, too small for its 8-byte header",
             static_cast<long long>(size));
  // The flag follows the current state, so a block that recovers and shrinks again is reported
  // again.
  shortReported = tooShort;
  if (tooShort) return;

  const BlockHeader h = readBlockHeader(header, size);
  if (h.clamped && !clampReported) {
    logError("Shared block declares %d universes and %d handles; %d and %d fit in its %lld bytes",
             h.universes, h.handles, h.usableUniverses, h.usableHandles,
             static_cast<long long>(size));
  }
  clampReported = h.clamped;

  // Both copies first: the writer may shrink the object between the size and the reads.
  const int u = h.usableUniverses;
  start.resize(8 + 4 * size_t(h.usableHandles));
  levels.resize(size_t(u) * kUniverseSize);
  // A failed read returns before the theatre is touched, so its buffer and marks keep the last
  // good frame.
  if (!block->read(0, start) || (u > 0 && !block->read(h.universeOffset, levels))) return;

  // Only more than kBlockMinUniverses universes grow the buffer to u times kUniverseSize; fewer
  // keep kDefaultDmxSize.
  theatre.resizeDmxBuffer(u > kBlockMinUniverses ? u * kUniverseSize : kDefaultDmxSize);
  if (u > 0) theatre.dmxBuffer.write(0, levels);

  if (!theatre.content || !theatre.content->objectList) return;
  ObjectList& objects = *theatre.content->objectList;
  handles.clear();
  for (int i = 0; i < h.usableHandles; ++i) {
    const int32_t handle = blockHandle(start, i);
    // Objects without a console handle carry -1; no entry of the table stands for them.
    if (handle >= 0) handles.push_back(handle);
  }
  // The marks are replaced by this step's handles, so an object the console deselected loses its
  // mark.
  objects.setMarks(handles);
}

}  // namespace lmv
