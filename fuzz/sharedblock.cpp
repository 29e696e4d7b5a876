// Shared-block contents, header included, read by the shared-block reader from the in-memory
// block, twice (the second read is the one that no longer reports a clamped header). Checked:
// the DMX buffer gets the size the usable universes give, and holds the block's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dmx/dmxwire.h"
#include "dmx/sharedblockreader.h"
#include "fuzzutil.h"
#include "model/content.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "platform/sharedblock.h"

namespace {

// One theatre for the whole run, with objects behind a few console handles.
lmv::Theatre& theatre() {
  static lmv::Theatre* t = [] {
    lmvfuzz::scratch();
    auto* th = new lmv::Theatre;
    lmv::ObjectList& list = *th->content->objectList;
    lmv::Riser* a = list.newRiser();
    lmv::Riser* inner = list.newRiser();
    lmv::Group* g = list.newGroup();
    lmv::Group* sub = list.newGroup();
    sub->addMember(inner);
    g->addMember(sub);
    a->fixtureHandle = 1;
    g->fixtureHandle = 2;
    list.newRiser()->fixtureHandle = 2147483647;
    return th;
  }();
  return *t;
}

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmv::Theatre& t = theatre();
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
