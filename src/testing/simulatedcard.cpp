#include "testing/simulatedcard.h"

namespace lmv {

uint8_t SimulatedCard::read(int offset) {
  if (offset < 0 || offset >= kCardWindowSize) return 0;
  if (offset == 4094) ++polls;
  return bytes[size_t(offset)];
}

void SimulatedCard::write(int offset, uint8_t value) {
  if (offset < 0 || offset >= kCardWindowSize) return;
  bytes[size_t(offset)] = value;
  if (offset == 4095 && value == 1) {
    // First wake: the card runs its boot block and asks for attention; the second wake, after
    // the download, starts the firmware, which answers at 3889.
    if (++wakes == 1) {
      if (answers(Stage::attention)) {
        bytes[4094] = 0xAA;
        reached = Stage::attention;
      }
    } else if (reached == Stage::start && bytes[3902] == 1 && answers(Stage::started)) {
      bytes[3889] = 1;
      reached = Stage::started;
    }
    return;
  }
  if (offset != 4092) return;
  // A command: the status byte answers it.
  if (value == 1 && reached == Stage::attention && answers(Stage::command1)) {
    bytes[4094] = 1;
    reached = Stage::command1;
  } else if (value == 0 && (reached == Stage::command1 || reached == Stage::download) &&
             answers(Stage::download)) {
    mailboxStart = bytes[4088] << 8 | bytes[4089];
    mailboxEnd = bytes[4090] << 8 | bytes[4091];
    downloaded.insert(downloaded.end(), bytes.begin() + 768, bytes.begin() + 768 + 3072);
    bytes[4094] = 1;
    reached = Stage::download;
  } else if (value == 2 && reached == Stage::download && answers(Stage::start)) {
    bytes[4094] = 3;
    reached = Stage::start;
  }
}

}  // namespace lmv
