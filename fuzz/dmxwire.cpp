// The pure decoders of the console links, each given the whole input: a DMX frame body, bare
// run-length runs, a selection body and a shared block's header. Checked: buffers keep their
// size, counts stay inside the bytes they were read from, and what the encoders make decodes
// back to what they were given (the first half of the input as levels over the second half).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  for (int c = limit; c < lmv::kDefaultDmxSize; ++c)
    if (dmx.at(c) != 0xA5) fail("runs wrote past their channel limit");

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

// levels over previous, as lmvfeed sends them, must turn previous into levels.
void roundTrip(std::span<const uint8_t> in) {
  const std::span<const uint8_t> levels = in.first(in.size() / 2);
  const std::span<const uint8_t> previous = in.subspan(in.size() / 2);
  auto at = [](std::span<const uint8_t> s, int c) {
    return size_t(c) < s.size() ? s[size_t(c)] : 0;
  };
  lmv::DmxBuffer dmx(lmv::kDefaultDmxSize);
  for (int c = 0; c < lmv::kSerialChannels; ++c) dmx.set(c, at(previous, c));
  for (const std::vector<uint8_t>& frame : lmv::encodeRunLengthFrames(levels, previous)) {
    if (frame.size() > size_t(lmv::kMaxFrameSize)) fail("an encoded frame is too long");
    const std::span<const uint8_t> f(frame);
    if (lmv::applyDmxBody(f.subspan(lmv::kHeaderSize), dmx) != lmv::BodyResult::ok)
      fail("an encoded frame does not decode");
  }
  for (int c = 0; c < lmv::kSerialChannels; ++c)
    if (dmx.at(c) != at(levels, c)) fail("encoded runs do not give the levels back");

  // Selections: as many handles as fit, read back in order.
  std::vector<uint16_t> handles;
  for (size_t i = 0; i + 1 < in.size(); i += 2) handles.push_back(uint16_t(in[i] << 8 | in[i + 1]));
  const std::vector<uint8_t> sel = lmv::encodeSelectionFrame(handles);
  if (sel.size() > size_t(lmv::kMaxFrameSize)) fail("an encoded selection is too long");
  const std::span<const uint8_t> body = std::span<const uint8_t>(sel).subspan(lmv::kHeaderSize);
  int count = -1;
  if (lmv::selectionCount(body, count) != lmv::BodyResult::ok) fail("a selection does not decode");
  if (size_t(count) != std::min(handles.size(), size_t(lmv::kMaxFrameLength - 4) / 2))
    fail("a selection lost handles that fit");
  for (int i = 0; i < count; ++i)
    if (lmv::selectionHandle(body, i) != handles[size_t(i)]) fail("a selection reads back wrong");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  decode(in);
  roundTrip(in);
  return 0;
}
