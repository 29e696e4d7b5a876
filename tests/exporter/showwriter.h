#pragma once
// Lays out console show files for tests: KOR.SYS with its console texts and slot tables, and
// MEMPOOL.SYS with the show name and a chain of in-use and free blocks, all big-endian.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lmv::test {

// A growing byte buffer written at offsets.
struct Bytes {
  std::vector<uint8_t> b;
  explicit Bytes(size_t size = 0) : b(size, 0) {}
  void need(size_t n) {
    if (b.size() < n) b.resize(n, 0);
  }
  Bytes& u8(size_t at, uint32_t v) {
    need(at + 1);
    b[at] = uint8_t(v);
    return *this;
  }
  Bytes& u16(size_t at, uint32_t v) {
    need(at + 2);
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
    return *this;
  }
  Bytes& u32(size_t at, uint32_t v) {
    need(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
    return *this;
  }
  // The text's bytes, then a zero byte unless terminate is false.
  Bytes& text(size_t at, const std::string& s, bool terminate = true) {
    need(at + s.size() + (terminate ? 1 : 0));
    for (size_t i = 0; i < s.size(); ++i) b[at + i] = uint8_t(s[i]);
    if (terminate) b[at + s.size()] = 0;
    return *this;
  }
};

struct PoolBlock {
  uint32_t type;
  Bytes data;
  bool inUse = true;
};

constexpr uint32_t kVantelBase = 0x960000;
constexpr uint32_t kLegacyBase = 0xB40000;

struct ShowFiles {
  Bytes kor{16000};
  std::string name = "Spring Gala";
  uint32_t base = kVantelBase;
  std::vector<PoolBlock> blocks;
  // Link of the last block; the chain's end marker unless a test wants otherwise.
  uint32_t endLink = 0x00AAFFFC;

  PoolBlock& block(uint32_t type, bool inUse = true) {
    blocks.push_back(PoolBlock{type, Bytes(), inUse});
    return blocks.back();
  }

  // Offsets of every block in the pool image, in chain order.
  std::vector<size_t> offsets() const {
    std::vector<size_t> at;
    size_t pos = 32;
    for (const PoolBlock& blk : blocks) {
      at.push_back(pos);
      pos += 8 + (blk.data.b.size() + 3) / 4 * 4;
    }
    at.push_back(pos);  // the end marker's header
    return at;
  }

  std::vector<uint8_t> pool() const {
    Bytes p(32);
    p.text(0, name);
    std::vector<size_t> at = offsets();
    for (size_t i = 0; i < blocks.size(); ++i) {
      p.u32(at[i], uint32_t(base + at[i + 1]) | (blocks[i].inUse ? 1u : 0u));
      p.u32(at[i] + 4, blocks[i].type);
      p.need(at[i + 1]);
      std::copy(blocks[i].data.b.begin(), blocks[i].data.b.end(), p.b.begin() + at[i] + 8);
    }
    p.u32(at.back(), endLink);
    p.u32(at.back() + 4, 0);
    return p.b;
  }

  void write(const std::string& folder) const {
    std::filesystem::create_directories(folder);
    writeBytes(folder + "/KOR.SYS", kor.b);
    writeBytes(folder + "/MEMPOOL.SYS", pool());
  }

  static void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

// Pool-kind block layouts.
namespace pool {
constexpr uint32_t kPatch = 0x3C000000;
constexpr uint32_t kFixture = 0x33000000;
constexpr uint32_t kPersonality = 0x40000000;

// A personality: name (space filled to 11), dimmer bit, channel count.
inline Bytes personality(const std::string& name, bool dimmer, int channels) {
  Bytes d(24);
  d.text(0, (name + std::string(11, ' ')).substr(0, 11), false);
  d.u8(18, dimmer ? 1 : 0);
  d.u16(20, uint32_t(channels));
  return d;
}

inline Bytes fixture(int address, int personality, const std::vector<int>& dimmers) {
  Bytes d(28);
  d.u16(2, uint32_t(address));
  d.u8(26, uint32_t(personality));
  d.u8(27, uint32_t(dimmers.size()));
  for (size_t i = 0; i < dimmers.size(); ++i) d.u16(28 + 2 * i, uint32_t(dimmers[i]));
  return d;
}
}  // namespace pool

// A Vantel show: console text, no slots in use yet; the patch block comes first in the pool.
inline ShowFiles vantelShow() {
  ShowFiles s;
  s.kor.text(2497, "Vantel 4.2");
  s.block(pool::kPatch).data.need(13490 + 400);
  return s;
}

// A Morvel show: a patch block of the length these consoles write.
inline ShowFiles morvelShow(const std::string& text = "Morvel 2.0") {
  ShowFiles s;
  s.kor.text(2497, text);
  s.block(pool::kPatch).data.need(57788 - 8);
  return s;
}

// A legacy Q6 show, patch block of its fixed length.
inline ShowFiles legacyShow(const std::string& text = "Q6 3.1") {
  ShowFiles s;
  s.base = kLegacyBase;
  s.kor.text(14617, text);
  s.block(0x06000000).data.need(19464 - 8);
  return s;
}

inline Bytes& patchData(ShowFiles& s) {
  return s.blocks.front().data;
}

}  // namespace lmv::test
