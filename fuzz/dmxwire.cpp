// The pure decoders of the console links, each given the whole input: a DMX frame body, bare
// run-length runs, a selection body and a shared block's header. Checked: buffers keep their
// size, and counts stay inside the bytes they were read from. (The encoders, which walk every
// channel whatever the input, have a target of their own: dmxencode.)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "dmx/dmxbuffer.h"
#include "dmx/dmxwire.h"
#include "fuzzutil.h"

namespace {

using lmvfuzz::fail;

void decode(std::span<const uint8_t> in) {
  for (int size : {lmv::kDefaultDmxSize, lmv::kUniverseSize, 0}) {
    lmv::DmxBuffer dmx(size);
    (void)lmv::applyDmxBody(in, dmx);
    if (dmx.size() != size) fail("a body changed the buffer's size");
  }
  // Runs over fewer channels than the buffer holds must stop at the limit given.
  const int limit = in.empty() ? 0 : in[0] * 16;
  lmv::DmxBuffer dmx(lmv::kDefaultDmxSize);
  dmx.fill(0, lmv::kDefaultDmxSize, 0xA5);
  (void)lmv::decodeRuns(in, dmx, limit);
  // Compared whole rather than a channel at a time, which would cost more than the decoding.
  static const std::vector<uint8_t> untouched(lmv::kDefaultDmxSize, 0xA5);
  if (limit < lmv::kDefaultDmxSize &&
      memcmp(dmx.data() + limit, untouched.data(), size_t(lmv::kDefaultDmxSize - limit)) != 0)
    fail("runs wrote past their channel limit");

  int count = -1;
  if (lmv::selectionCount(in, count) == lmv::BodyResult::ok) {
    if (count < 0 || 2 + 2 * size_t(count) > in.size()) fail("a selection counts beyond its body");
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum += lmv::selectionHandle(in, i);
    (void)sum;
  }

  const lmv::BlockHeader h = lmv::readBlockHeader(in);
  if (h.valid != (in.size() >= 8)) fail("a header is valid without its eight bytes");
  if (h.usableHandles < 0 || h.usableUniverses < 0) fail("negative usable counts");
  if (h.usableHandles > 0 && 8 + 4 * int64_t(h.usableHandles) > int64_t(in.size()))
    fail("usable handles lie outside the block");
  if (h.usableUniverses > 0 &&
      h.universeOffset + int64_t(h.usableUniverses) * lmv::kUniverseSize > int64_t(in.size()))
    fail("usable universes lie outside the block");
  for (int i = 0; i < h.usableHandles; ++i) (void)lmv::blockHandle(in, i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  decode(in);
  return 0;
}
