#pragma once
// The theatre's DMX buffer: one byte per channel, channels counted from 0 across universes of
// 512. Reads outside the buffer give 0; writes are checked against the size and refused whole
// when they do not fit, so no source can write past the end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lmv {

inline constexpr int kUniverseSize = 512;
inline constexpr int kDefaultDmxSize = 4096;  // eight universes

// Read-only view of DMX bytes: bytes outside it read as 0.
struct DmxView {
  const uint8_t* data = nullptr;
  int size = 0;
  uint8_t at(int channel) const {
    return channel >= 0 && channel < size ? data[channel] : uint8_t(0);
  }
};

class DmxBuffer {
 public:
  explicit DmxBuffer(int size = 0) { resize(size); }

  int size() const { return int(bytes_.size()); }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<const uint8_t> bytes() const { return bytes_; }
  DmxView view() const { return DmxView{bytes_.data(), size()}; }

  uint8_t at(int channel) const {
    return channel >= 0 && channel < size() ? bytes_[size_t(channel)] : uint8_t(0);
  }
  uint8_t operator[](int channel) const { return at(channel); }

  // False (and nothing written) outside the buffer.
  bool set(int channel, uint8_t value);
  // Writes the bytes from channel start on; false (and nothing written) unless all fit.
  bool write(int start, std::span<const uint8_t> values);
  // Sets count channels from start to value; false (and nothing written) unless all fit.
  bool fill(int start, int count, uint8_t value);

  // Keeps the existing bytes and zeroes new ones; the same size again does nothing. Storage
  // only grows (a shrink keeps its capacity), so switching sizes back and forth does not
  // allocate every time; 0 or below frees it.
  void resize(int channels);

  bool operator==(const DmxBuffer& other) const { return bytes_ == other.bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Channel-by-channel differences for test assertions: "" when equal, else one line per
// differing channel ("channel 5: expected 127, got 0", counted from 0) up to maxLines, and
// the sizes when they differ.
std::string dmxDifferences(const DmxBuffer& expected, const DmxBuffer& actual, int maxLines = 16);

}  // namespace lmv
