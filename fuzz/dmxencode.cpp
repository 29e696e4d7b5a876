// The encoders of the console links against their decoders: the first half of the input as
// levels over the second half must decode back to the levels, and the input as big-endian
// handles must give a selection that reads back in order, as many as fit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "dmx/dmxbuffer.h"
#include "dmx/dmxwire.h"
#include "fuzzutil.h"

namespace {

using lmvfuzz::fail;

// levels over previous, as lmvfeed sends them, must turn previous into levels.
void roundTrip(std::span<const uint8_t> in) {
  const std::span<const uint8_t> levels = in.first(in.size() / 2);
  const std::span<const uint8_t> previous = in.subspan(in.size() / 2);
  // Both as whole channel ranges, zero past their ends.
  auto channels = [](std::span<const uint8_t> s) {
    std::vector<uint8_t> c(lmv::kSerialChannels, 0);
    if (!s.empty()) memcpy(c.data(), s.data(), std::min(s.size(), c.size()));
    return c;
  };
  const std::vector<uint8_t> wanted = channels(levels);
  lmv::DmxBuffer dmx(lmv::kDefaultDmxSize);
  dmx.write(0, channels(previous));
  for (const std::vector<uint8_t>& frame : lmv::encodeRunLengthFrames(levels, previous)) {
    if (frame.size() > size_t(lmv::kMaxFrameSize)) fail("an encoded frame is too long");
    const std::span<const uint8_t> f(frame);
    if (lmv::applyDmxBody(f.subspan(lmv::kHeaderSize), dmx) != lmv::BodyResult::ok)
      fail("an encoded frame does not decode");
  }
  if (memcmp(dmx.data(), wanted.data(), wanted.size()) != 0)
    fail("encoded runs do not give the levels back");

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
  roundTrip(std::span<const uint8_t>(data, size));
  return 0;
}
