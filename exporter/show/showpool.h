#pragma once
// Bounded big-endian reading of the two show files. KOR.SYS is read at fixed offsets;
// MEMPOOL.SYS is a chain of blocks, walked once into an index so that a block is found
// without walking again. Every read is checked against the data it may touch: a read that
// would leave it fails and records why in a fault text (the first fault wins); nothing here
// throws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace lmv::exporter {

// First fault met while reading the show; empty while everything read fine.
class Fault {
 public:
  void set(std::string text) {
    if (message.empty()) message = std::move(text);
  }
  bool any() const { return !message.empty(); }
  const std::string& text() const { return message; }

 private:
  std::string message;
};

// Big-endian readers over a byte span, false when the read does not fit.
bool readU8(std::span<const uint8_t> data, size_t at, uint32_t& out);
bool readU16(std::span<const uint8_t> data, size_t at, uint32_t& out);
bool readU32(std::span<const uint8_t> data, size_t at, uint32_t& out);
// The text from at up to its zero byte or the end of the data; empty when at is outside.
std::string readText(std::span<const uint8_t> data, size_t at);

// KOR.SYS, read at fixed offsets; a read outside the file records a fault and gives 0.
class ConsoleFile {
 public:
  ConsoleFile(std::span<const uint8_t> data, Fault& fault) : data(data), fault(fault) {}
  uint32_t byte(size_t at) const;
  uint32_t word16(size_t at) const;

 private:
  std::span<const uint8_t> data;
  Fault& fault;
};

// One block of the pool: its data (after link and type) up to the next block or the end of
// the file. Reads outside that data record a fault naming the block and give 0.
class Block {
 public:
  Block(std::span<const uint8_t> data, uint32_t type, Fault& fault)
      : data(data), type(type), fault(fault) {}
  uint32_t u8(size_t at) const;
  uint32_t u16(size_t at) const;
  uint32_t u32(size_t at) const;
  // n bytes from at, or an empty span (and a fault) when they do not fit.
  std::span<const uint8_t> bytes(size_t at, size_t n) const;
  bool has(size_t at, size_t n) const { return at <= data.size() && n <= data.size() - at; }

 private:
  void outside(size_t at, size_t n) const;
  std::span<const uint8_t> data;
  uint32_t type;
  Fault& fault;
};

// The chain of MEMPOOL.SYS from offset 32, walked once. The chain ends at a link of
// 0x00AAFFFC or 0xFFFFFFFF. Anything else that ends it is damage and records a fault: a link
// back to a block already visited, a link outside the file (as in a file cut short), a block
// header cut by the end of the file, or a file that ends before the chain begins.
class Pool {
 public:
  static constexpr size_t kChainStart = 32;
  Pool(std::span<const uint8_t> data, uint32_t poolBase, Fault& fault);

  // The first in-use block of that type.
  std::optional<Block> findBlock(uint32_t type) const;
  // 0 without such a block; else the next block's offset minus the block's, truncated to a
  // multiple of 4.
  int64_t blockLength(uint32_t type) const;

 private:
  struct Entry {
    size_t offset;
    int64_t next;  // file offset the link names (may lie outside the file)
  };
  std::span<const uint8_t> data;
  Fault& fault;
  std::unordered_map<uint32_t, Entry> firstInUse;
};

}  // namespace lmv::exporter
