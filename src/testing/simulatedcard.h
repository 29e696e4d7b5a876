#pragma once
// A DMX card for tests.
#include <cstdint>
#include <vector>

#include "platform/cardwindow.h"

namespace lmv {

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
