/*
 * Bounds-checked big-endian readers and three views built on them: KOR.SYS read at fixed offsets,
 * one MEMPOOL.SYS block, and an index of the pool's chain. Pool's constructor walks the chain once
 * from offset 32 and keeps the offset and link of the first in-use block of each type. findBlock
 * and blockLength then answer from that index without walking the chain again. Every view holds
 * the same Fault by reference, so the Fault must outlive them. A failed read records a text there
 * and yields 0 or an empty span.
 */
#include "show/showpool.h"

#include <unordered_set>

#include "base/text.h"

namespace lmv::exporter {

namespace {

bool fits(std::span<const uint8_t> data, size_t at, size_t n) {
  // Written as n <= size - at, after checking at <= size, so that a huge at + n cannot wrap around
  // and pass the check.
  return at <= data.size() && n <= data.size() - at;
}

// Either of these two link values ends the chain normally.
constexpr uint32_t kChainEnd = 0x00AAFFFC;
constexpr uint32_t kChainEndAll = 0xFFFFFFFF;

}  // namespace

bool readU8(std::span<const uint8_t> data, size_t at, uint32_t& out) {
  if (!fits(data, at, 1)) return false;
  out = data[at];
  return true;
}

bool readU16(std::span<const uint8_t> data, size_t at, uint32_t& out) {
  if (!fits(data, at, 2)) return false;
  // Big-endian: the bytes 0x12 0x34 give 0x1234.
  out = uint32_t(data[at]) << 8 | data[at + 1];
  return true;
}

bool readU32(std::span<const uint8_t> data, size_t at, uint32_t& out) {
  if (!fits(data, at, 4)) return false;
  out = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
        data[at + 3];
  return true;
}

std::string readText(std::span<const uint8_t> data, size_t at) {
  std::string text;
  // The loop does not run when at is past the end, so an outside offset gives an empty text.
  for (size_t i = at; i < data.size() && data[i] != 0; ++i) text += char(data[i]);
  return text;
}

uint32_t ConsoleFile::byte(size_t at) const {
  uint32_t v = 0;
  // On failure v is still 0, so a caller that ignores the fault reads 0.
  if (!readU8(data, at, v)) fault.set(format("KOR.SYS is too short: offset %zu is outside it", at));
  return v;
}

uint32_t ConsoleFile::word16(size_t at) const {
  uint32_t v = 0;
  if (!readU16(data, at, v))
    fault.set(format("KOR.SYS is too short: offset %zu is outside it", at));
  return v;
}

void Block::outside(size_t at, size_t n) const {
  // Only the first fault is told: a damaged block may be read outside thousands of times.
  if (fault.any()) return;
  // at + n is reported as the number of data bytes the read needed, e.g. u32 at 10 asks for 14.
  fault.set(format("MEMPOOL.SYS is damaged: block %08X holds %zu data bytes, %zu needed", type,
                   data.size(), at + n));
}

uint32_t Block::u8(size_t at) const {
  uint32_t v = 0;
  if (!readU8(data, at, v)) outside(at, 1);
  return v;
}

uint32_t Block::u16(size_t at) const {
  uint32_t v = 0;
  if (!readU16(data, at, v)) outside(at, 2);
  return v;
}

uint32_t Block::u32(size_t at) const {
  uint32_t v = 0;
  if (!readU32(data, at, v)) outside(at, 4);
  return v;
}

std::span<const uint8_t> Block::bytes(size_t at, size_t n) const {
  if (!has(at, n)) {
    outside(at, n);
    return {};
  }
  return data.subspan(at, n);
}

Pool::Pool(std::span<const uint8_t> data, uint32_t poolBase, Fault& fault)
    : data(data), fault(fault) {
  std::unordered_set<size_t> visited;
  size_t at = kChainStart;
  // A pool ends its chain with an end link; one cut short ends without, and whatever the
  // slot tables name beyond the cut would be missing from the report without a word.
  if (at >= data.size()) {
    fault.set(
        format("MEMPOOL.SYS is damaged: its %zu bytes end before the block chain at "
               "offset %zu",
               data.size(), at));
    return;
  }
  while (true) {
    // A set of visited offsets ends a chain that links back on itself, which would otherwise loop
    // forever.
    if (!visited.insert(at).second) {
      fault.set(format("MEMPOOL.SYS is damaged: the block chain loops back to offset %zu", at));
      return;
    }
    uint32_t link = 0;
    if (!readU32(data, at, link)) {
      fault.set(format("MEMPOOL.SYS is damaged: the block at offset %zu is cut off", at));
      return;
    }
    if (link == kChainEnd || link == kChainEndAll) return;
    // Bit 0 of a link marks the block as in use; with it cleared, the link minus poolBase is a
    // file offset. For example, with poolBase 0x1000, the link 0x1041 is in use and points to
    // offset 0x40.
    int64_t next = int64_t(link & ~uint32_t(1)) - int64_t(poolBase);
    if (link & 1) {
      uint32_t type = 0;
      if (!readU32(data, at + 4, type)) {
        fault.set(format("MEMPOOL.SYS is damaged: the block at offset %zu is cut off", at));
        return;
      }
      // try_emplace keeps the first in-use block of each type and ignores later ones. The entry is
      // stored before next is checked, so a block whose link leaves the file is still indexed.
      firstInUse.try_emplace(type, Entry{at, next});
    }
    if (next < 0 || next >= int64_t(data.size())) {
      fault.set(
          format("MEMPOOL.SYS is damaged: the block at offset %zu links to offset %lld, "
                 "outside the file's %zu bytes",
                 at, static_cast<long long>(next), data.size()));
      return;
    }
    at = size_t(next);
  }
}

std::optional<Block> Pool::findBlock(uint32_t type) const {
  auto it = firstInUse.find(type);
  if (it == firstInUse.end()) return std::nullopt;
  const Entry& e = it->second;
  // The data run to the next block when it follows this one inside the file, else to the end.
  size_t begin = e.offset + 8;
  size_t end = data.size();
  if (e.next > int64_t(e.offset) && e.next < int64_t(data.size())) end = size_t(e.next);
  // The guard applies when next lies between the offset and begin. For example, offset 100 and
  // next 140 give data 108..140; next 104 gives an empty span.
  if (end < begin) end = begin;
  return Block(data.subspan(begin, end - begin), type, fault);
}

int64_t Pool::blockLength(uint32_t type) const {
  auto it = firstInUse.find(type);
  if (it == firstInUse.end()) return 0;
  // For example, offset 100 and next 143 give 43 / 4 * 4 = 40. A next below the offset gives a
  // negative value, truncated toward zero.
  return (it->second.next - int64_t(it->second.offset)) / 4 * 4;
}

}  // namespace lmv::exporter
