#pragma once
// The 4096-byte memory window that a PC DMX card shares with the program. Every access is a
// single byte (the card watches its mailbox bytes as they are written); offsets outside the
// window read 0 and are not written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lmv {

inline constexpr int kCardWindowSize = 4096;

class CardWindow {
 public:
  virtual ~CardWindow() = default;
  virtual uint8_t read(int offset) = 0;
  virtual void write(int offset, uint8_t value) = 0;
  // Bulk copies, clipped to the window.
  virtual void readBlock(int offset, uint8_t* into, int count);
  virtual void writeBlock(int offset, const uint8_t* bytes, int count);
};

// /dev/mem mapped at the window's physical address; needs root. Null (and error set) when the
// window cannot be mapped.
std::unique_ptr<CardWindow> openDevMemWindow(uint32_t address, std::string* error);

}  // namespace lmv
