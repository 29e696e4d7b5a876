/*
 * Encodes and decodes the console link bytes over plain spans. The bounded readers only ever clear
 * their `ok` flag, so a caller sets it once and can chain several reads. Decoders apply a frame
 * body to a DmxBuffer and return a BodyResult. Encoders build run-length frames from the run lists
 * made by runsFor, so one run format serves both directions. The shared block side computes the
 * reserved size, reads a header clamped to the mapped bytes, and writes a block in the same
 * layout.
 */
#include "dmx/dmxwire.h"

#include <algorithm>

namespace lmv {

uint16_t readBigEndian16(std::span<const uint8_t> bytes, size_t offset, bool& ok) {
  // Comparing offset with size first keeps size() - offset from wrapping. A short span returns 0,
  // and on success ok is left as the caller set it, never set to true here.
  if (offset > bytes.size() || bytes.size() - offset < 2) {
    ok = false;
    return 0;
  }
  return uint16_t(bytes[offset] << 8 | bytes[offset + 1]);
}

int32_t readLittleEndian32(std::span<const uint8_t> bytes, size_t offset, bool& ok) {
  if (offset > bytes.size() || bytes.size() - offset < 4) {
    ok = false;
    return 0;
  }
  const uint8_t* p = bytes.data() + offset;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

BodyResult decodeRuns(std::span<const uint8_t> runs, DmxBuffer& dmx, int channels) {
  int channel = 0;
  size_t i = 0;
  while (i < runs.size()) {
    const uint8_t control = runs[i++];
    // The low seven bits hold the run length minus one, so k is 1..128. With the top bit set the
    // run skips k channels; otherwise k data bytes follow. Example: 0x83 skips 4 channels, and
    // 0x02 writes the next 3 bytes.
    const int k = (control & 0x7F) + 1;
    if (control & 0x80) {
      if (channel + k > channels) return BodyResult::badParse;
      channel += k;
      continue;
    }
    // Data written by earlier runs stays in the buffer when this run is short or passes the
    // channel limit.
    if (runs.size() - i < size_t(k) || channel + k > channels ||
        !dmx.write(channel, runs.subspan(i, size_t(k))))
      return BodyResult::badParse;
    channel += k;
    i += size_t(k);
  }
  return BodyResult::ok;
}

BodyResult applyDmxBody(std::span<const uint8_t> body, DmxBuffer& dmx) {
  if (body.empty()) return BodyResult::badLength;  // not even a compression code
  const uint8_t code = body[0];
  if (code > 1) return BodyResult::badCompressionCode;
  // Run-length runs start at offset 2, and the universe-count byte is not read for them. A body of
  // two bytes or fewer is an empty run list, which succeeds.
  if (code == 1) return decodeRuns(body.size() > 2 ? body.subspan(2) : body.subspan(0, 0), dmx);
  if (body.size() < 2) return BodyResult::badLength;
  const int universes = body[1];
  if (universes > kMaxSerialUniverses) return BodyResult::badLength;
  const size_t count = size_t(universes) * kUniverseSize;
  // A frame shorter than its universes would fill them with whatever came before it.
  if (body.size() - 2 < count) return BodyResult::badLength;
  return dmx.write(0, body.subspan(2, count)) ? BodyResult::ok : BodyResult::badLength;
}

BodyResult selectionCount(std::span<const uint8_t> body, int& count) {
  bool ok = true;
  const int n = readBigEndian16(body, 0, ok);
  // The read fails first for a body under two bytes, so body.size() - 2 is only evaluated when it
  // cannot wrap. Example: a 7-byte body holds (7 - 2) / 2 = 2 handles, so N = 3 is refused.
  if (!ok || size_t(n) > (body.size() - 2) / 2) return BodyResult::badParse;
  count = n;
  return BodyResult::ok;
}

uint16_t selectionHandle(std::span<const uint8_t> body, int index) {
  bool ok = true;
  // An index past the body yields 0 instead of a read outside it.
  return readBigEndian16(body, 2 + 2 * size_t(index), ok);
}

std::vector<uint8_t> encodeFrame(int type, std::span<const uint8_t> body, uint8_t reserved) {
  std::vector<uint8_t> f(std::begin(kSignature), std::end(kSignature));
  // The length counts the type and reserved bytes plus the body, which is every byte from offset
  // 10, sent big-endian. Example: a 1026-byte body gives 1028, sent as bytes 0x04 0x04.
  const size_t length = body.size() + 2;
  f.push_back(uint8_t(length >> 8));
  f.push_back(uint8_t(length));
  f.push_back(uint8_t(type));
  f.push_back(reserved);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

namespace {
uint8_t levelAt(std::span<const uint8_t> levels, int channel) {
  return size_t(channel) < levels.size() ? levels[size_t(channel)] : uint8_t(0);
}

// The runs as units: a skip is one byte, a data run its control byte and data.
struct Run {
  bool skip;
  int start;
  int count;
  size_t bytes() const { return skip ? 1 : size_t(count) + 1; }
};

std::vector<Run> runsFor(std::span<const uint8_t> levels, std::span<const uint8_t> previous,
                         int count) {
  std::vector<Run> runs;
  for (int c = 0; c < count;) {
    // Each run holds channels that all agree on whether they changed, capped at 128 to fit one
    // control byte. Example: 200 unchanged channels become skips of 128 and 72.
    const bool skip = levelAt(levels, c) == levelAt(previous, c);
    int k = 1;
    while (c + k < count && k < 128 && (levelAt(levels, c + k) == levelAt(previous, c + k)) == skip)
      ++k;
    runs.push_back({skip, c, k});
    c += k;
  }
  return runs;
}

void appendRun(std::vector<uint8_t>& out, const Run& r, std::span<const uint8_t> levels) {
  out.push_back(uint8_t((r.skip ? 0x80 : 0) | (r.count - 1)));
  if (!r.skip)
    for (int i = 0; i < r.count; ++i) out.push_back(levelAt(levels, r.start + i));
}

void appendSkipTo(std::vector<uint8_t>& out, int channel) {
  // Every frame's runs restart at channel 0, so a continuation frame must skip up to `channel` in
  // steps of at most 128. Example: 300 gives 0xFF, 0xFF, 0xAB (128 + 128 + 44).
  for (int c = 0; c < channel; c += 128)
    out.push_back(uint8_t(0x80 | (std::min(128, channel - c) - 1)));
}
}  // namespace

std::vector<uint8_t> encodeRuns(std::span<const uint8_t> levels, std::span<const uint8_t> previous,
                                int count) {
  std::vector<uint8_t> out;
  for (const Run& r : runsFor(levels, previous, count)) appendRun(out, r, levels);
  return out;
}

std::vector<uint8_t> encodePlainFrame(std::span<const uint8_t> levels, int universes) {
  universes = std::clamp(universes, 0, kMaxSerialUniverses);
  std::vector<uint8_t> body{0, uint8_t(universes)};
  for (int c = 0; c < universes * kUniverseSize; ++c) body.push_back(levelAt(levels, c));
  return encodeFrame(FrameDmx, body);
}

std::vector<std::vector<uint8_t>> encodeRunLengthFrames(std::span<const uint8_t> levels,
                                                        std::span<const uint8_t> previous) {
  // 4100 - 4 leaves 4096 bytes of runs per frame.
  const size_t room = kMaxFrameLength - 2 - 2;  // body minus compression code and unused byte
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> runs;
  bool hasData = false;
  auto finish = [&] {
    std::vector<uint8_t> body{1, 0};
    body.insert(body.end(), runs.begin(), runs.end());
    frames.push_back(encodeFrame(FrameDmx, body));
    runs.clear();
    hasData = false;
  };
  size_t lastData = 0;  // runs.size() after the last data run: trailing skips are dropped
  for (const Run& r : runsFor(levels, previous, kSerialChannels)) {
    if (r.skip) {
      // A skip that does not fit is dropped. Any data run after it then overflows as well and
      // starts the next frame with appendSkipTo, so channel positions stay right.
      if (runs.size() + 1 <= room) runs.push_back(uint8_t(0x80 | (r.count - 1)));
      continue;
    }
    // On overflow the trailing skips are cut and the frame is closed. The new frame first skips
    // from channel 0 up to this run's start.
    if (runs.size() + r.bytes() > room) {
      runs.resize(lastData);
      finish();
      appendSkipTo(runs, r.start);
    }
    appendRun(runs, r, levels);
    lastData = runs.size();
    hasData = true;
  }
  runs.resize(lastData);
  // An unchanged frame still yields one frame with an empty run list. After a split, a tail made
  // only of skips adds no further frame.
  if (hasData || frames.empty()) finish();
  return frames;
}

std::vector<uint8_t> encodeSelectionFrame(std::span<const uint16_t> handles) {
  // At most (4100 - 4) / 2 = 2048 handles. The body is then 2 + 4096 bytes, and with the type and
  // reserved bytes the length is exactly kMaxFrameLength. Handles beyond that are not sent.
  const size_t n = std::min<size_t>(handles.size(), (kMaxFrameLength - 4) / 2);
  std::vector<uint8_t> body{uint8_t(n >> 8), uint8_t(n)};
  for (size_t i = 0; i < n; ++i) {
    body.push_back(uint8_t(handles[i] >> 8));
    body.push_back(uint8_t(handles[i]));
  }
  return encodeFrame(FrameSelection, body);
}

int64_t sharedBlockSize(int universes, int handles) {
  // With the floors applied, any request up to 1000 handles and 8 universes gives 17 + 4 * 1000 +
  // 512 * 8 = 8113 bytes.
  return 17 + 4 * int64_t(std::max(handles, kBlockMinHandles)) +
         int64_t(kUniverseSize) * std::max(universes, kBlockMinUniverses);
}

BlockHeader readBlockHeader(std::span<const uint8_t> block) {
  return readBlockHeader(block, int64_t(block.size()));
}

BlockHeader readBlockHeader(std::span<const uint8_t> start, int64_t size) {
  BlockHeader h;
  // ok starts false for a size under 8, so a short block stays invalid even when the span itself
  // holds eight bytes.
  bool ok = size >= 8;
  h.universes = readLittleEndian32(start, 0, ok);
  h.handles = readLittleEndian32(start, 4, ok);
  if (!ok) return h;
  h.valid = true;
  // The handle area is reserved for at least 1000 entries, so universes begin at byte 4008 or
  // later, whatever H declares, negative values included.
  h.universeOffset = 8 + 4 * int64_t(std::max(h.handles, kBlockMinHandles));
  if (h.handles > 0)
    h.usableHandles = int(std::min<int64_t>({h.handles, (size - 8) / 4, kBlockMaxHandles}));
  if (h.universes > 0 && size > h.universeOffset)
    h.usableUniverses = int(std::min<int64_t>(
        {h.universes, (size - h.universeOffset) / kUniverseSize, kBlockMaxUniverses}));
  h.clamped =
      h.usableHandles < std::max(h.handles, 0) || h.usableUniverses < std::max(h.universes, 0);
  return h;
}

int32_t blockHandle(std::span<const uint8_t> block, int index) {
  bool ok = true;
  return readLittleEndian32(block, 8 + 4 * size_t(index), ok);
}

bool writeBlock(std::span<uint8_t> block, std::span<const uint8_t> levels, int universes,
                std::span<const int32_t> handles) {
  const int h = int(handles.size());
  // sharedBlockSize minus 9 is 8 + 4H' + 512U': the header, the reserved handle area and the
  // universe area that this function writes into.
  if (universes < 0 || int64_t(block.size()) < sharedBlockSize(universes, h) - 9) return false;
  auto put = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) block[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
  };
  put(0, universes);
  put(4, h);
  for (int i = 0; i < h; ++i) put(8 + 4 * size_t(i), handles[size_t(i)]);
  const size_t base = 8 + 4 * size_t(std::max(h, kBlockMinHandles));
  for (int c = 0; c < universes * kUniverseSize; ++c) block[base + size_t(c)] = levelAt(levels, c);
  return true;
}

}  // namespace lmv
