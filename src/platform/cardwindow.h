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

// A card in memory that answers the boot handshake as the real one does: after a wake it
// shows 0xAA, acknowledges command 1 and every download block with status 1, the start
// command 2 with status 3, and the second wake with a non-zero byte at offset 3889. Tests stop
// it at any stage to see the start fail there, and put DMX into its window.
class SimulatedCard : public CardWindow {
 public:
  enum class Stage { never, attention, command1, download, start, started };
  SimulatedCard() : bytes(kCardWindowSize, 0) {}

  uint8_t read(int offset) override;
  void write(int offset, uint8_t value) override;

  Stage answersUpTo = Stage::started;  // the last stage it answers
  Stage reached = Stage::never;
  std::vector<uint8_t> downloaded;  // the blocks it was sent, in order
  int mailboxStart = -1, mailboxEnd = -1;
  int polls = 0;  // reads of the status byte
  std::vector<uint8_t> bytes;

 private:
  bool answers(Stage s) const { return int(s) <= int(answersUpTo); }
  int wakes = 0;
};

}  // namespace lmv
