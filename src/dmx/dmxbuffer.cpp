/*
 * Bounds-checked writes into the DMX byte vector, plus a text report of how two buffers differ.
 */
#include "dmx/dmxbuffer.h"

#include <algorithm>
#include <cstring>

namespace lmv {

bool DmxBuffer::set(int channel, uint8_t value) {
  if (channel < 0 || channel >= size()) return false;
  bytes_[size_t(channel)] = value;
  return true;
}

bool DmxBuffer::write(int start, std::span<const uint8_t> values) {
  // A start equal to the size is allowed for an empty span; because start is checked first, size()
  // - start cannot go negative.
  if (start < 0 || start > size() || values.size() > size_t(size() - start)) return false;
  // An empty span may carry a null pointer, so memcpy is skipped for it.
  if (!values.empty()) memcpy(bytes_.data() + start, values.data(), values.size());
  return true;
}

bool DmxBuffer::fill(int start, int count, uint8_t value) {
  if (start < 0 || count < 0 || start > size() || count > size() - start) return false;
  memset(bytes_.data() + start, value, size_t(count));
  return true;
}

void DmxBuffer::resize(int channels) {
  if (channels == size()) return;
  if (channels <= 0) {
    bytes_.clear();
    bytes_.shrink_to_fit();
    return;
  }
  bytes_.resize(size_t(channels), 0);
}

std::string dmxDifferences(const DmxBuffer& expected, const DmxBuffer& actual, int maxLines) {
  std::string out;
  if (expected.size() != actual.size())
    out += "size: expected " + std::to_string(expected.size()) + ", got " +
           std::to_string(actual.size()) + "\n";
  // Scanning up to the longer size compares channels past the shorter buffer against the 0 that
  // at() returns there.
  const int n = std::max(expected.size(), actual.size());
  int lines = 0, more = 0;
  for (int c = 0; c < n; ++c) {
    if (expected.at(c) == actual.at(c)) continue;
    // lines counts every difference: with maxLines 16 and 20 differing channels, 16 lines are
    // written and the last line reports 4 more.
    if (lines++ < maxLines)
      out += "channel " + std::to_string(c) + ": expected " + std::to_string(expected.at(c)) +
             ", got " + std::to_string(actual.at(c)) + "\n";
    else
      ++more;
  }
  if (more) out += "... and " + std::to_string(more) + " more channels\n";
  return out;
}

}  // namespace lmv
