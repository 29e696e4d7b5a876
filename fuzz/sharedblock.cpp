// Shared-block contents, header included, read by the shared-block reader from the in-memory
// block, twice (the second read is the one that no longer reports a clamped header). Checked:
// the DMX buffer gets the size the usable universes give, and holds the block's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dmx/dmxwire.h"
#include "engine/sharedblockreader.h"
#include "fuzzutil.h"
#include "handletheatre.h"
#include "model/theatre.h"
#include "platform/sharedblock.h"
#include "testing/memorysharedblock.h"

namespace {

using lmvfuzz::fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmv::Theatre& t = lmvfuzz::handleTheatre(2147483647);
  t.resizeDmxBuffer(lmv::kDefaultDmxSize);
  t.dmxBuffer.fill(0, lmv::kDefaultDmxSize, 7);
  auto owned = std::make_unique<lmv::MemorySharedBlock>(size);
  if (size) memcpy(owned->bytes.data(), data, size);
  lmv::MemorySharedBlock& block = *owned;
  lmv::SharedBlockReader reader(std::move(owned));
  for (int i = 0; i < 2; ++i)
    if (!reader.step(t)) fail("a free block was not read");
  if (block.locks != 2 || block.unlocks != 2) fail("the mutex was not released");

  const lmv::BlockHeader h = lmv::readBlockHeader(block.bytes);
  if (!h.valid) return 0;
  const int u = h.usableUniverses;
  const int want = u > lmv::kBlockMinUniverses ? u * lmv::kUniverseSize : lmv::kDefaultDmxSize;
  if (t.dmxBuffer.size() != want) fail("the DMX buffer does not fit the usable universes");
  for (int c = 0; c < u * lmv::kUniverseSize; ++c)
    if (t.dmxBuffer.at(c) != data[size_t(h.universeOffset) + size_t(c)])
      fail("the DMX buffer does not hold the block's universes");
  return 0;
}
