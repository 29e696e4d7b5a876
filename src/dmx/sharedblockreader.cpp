/*
 * Each step takes the shared block's mutex without waiting, reads the header from the block's
 * view, copies the usable universes into the theatre's DMX buffer and moves the object list's
 * selection marks to the handles the block lists. The header decides both counts. clampReported
 * follows the latest header, so a clamp is logged once per unbroken run of clamped frames and
 * logged again after a header that fits.
 */
#include "dmx/sharedblockreader.h"

#include "base/runlog.h"
#include "dmx/dmxwire.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/theatre.h"

namespace lmv {

SharedBlockReader::SharedBlockReader(std::unique_ptr<SharedBlock> b) : block(std::move(b)) {}

bool SharedBlockReader::step(Theatre& theatre) {
  if (!block) return false;
  const LockResult lock = block->tryLock();
  if (lock != LockResult::taken) return false;
  // Released on every way out.
  struct Unlock {
    SharedBlock& b;
    ~Unlock() { b.unlock(); }
  } unlock{*block};

  const std::span<const uint8_t> view = block->view();
  const BlockHeader h = readBlockHeader(view);
  // An unreadable header still counts as a taken frame: true, with the buffer and the marks left
  // as they were.
  if (!h.valid) return true;
  if (h.clamped && !clampReported) {
    logError("Shared block declares %d universes and %d handles; %d and %d fit in its %zu bytes",
             h.universes, h.handles, h.usableUniverses, h.usableHandles, view.size());
  }
  clampReported = h.clamped;

  const int u = h.usableUniverses;
  theatre.resizeDmxBuffer(u > kBlockMinUniverses ? u * kUniverseSize : kDefaultDmxSize);
  if (u > 0)
    theatre.dmxBuffer.write(0, view.subspan(size_t(h.universeOffset), size_t(u) * kUniverseSize));

  if (!theatre.content || !theatre.content->objectList) return true;
  ObjectList& objects = *theatre.content->objectList;
  objects.clearMarks();
  for (int i = 0; i < h.usableHandles; ++i) {
    const int32_t handle = blockHandle(view, i);
    // Objects without a console handle carry -1; no entry of the table stands for them.
    if (handle >= 0) objects.markByHandle(handle);
  }
  return true;
}

}  // namespace lmv
