#pragma once
// The PC DMX card: its firmware image read from "pcdmx.src", the boot handshake through the
// mailbox of the card's 4096-byte window, and the six universes the card keeps at offset 272.
// Failures end the boot with an error code (1 firmware file not found, 2 corrupted, 3 start
// procedure failed, 4 boot protocol failed); nothing throws. Owns the window and the file.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "dmx/dmxbuffer.h"

namespace lmv {

class CardWindow;

inline constexpr int kFirmwareSize = 2048;
inline constexpr int kCardDmxOffset = 272;
inline constexpr int kCardDmxChannels = 3072;  // six universes

// The image after the first "{": each "x" followed by a hexadecimal number gives the next
// byte (its low byte); other characters are skipped; "}" or the end of the text ends it; at
// most 2048 bytes. False when an "x" has no number after it (the file is corrupted).
bool parseFirmware(const std::string& text, std::array<uint8_t, kFirmwareSize>& image, int& count);

// The report of a start result: "DMX card started OK", "DMX error 1: firmware file not found", ...
std::string cardStartReport(int code);

class TDMXCard {
 public:
  // Opens the firmware file; the window may be null (no access to the card's memory), which
  // fails the start with code 3.
  TDMXCard(const std::string& firmwarePath, std::unique_ptr<CardWindow> window);
  ~TDMXCard();
  TDMXCard(const TDMXCard&) = delete;
  TDMXCard& operator=(const TDMXCard&) = delete;

  // The whole boot; true when the card started. Busy-waits on the card's status byte.
  bool bootCard();
  int errorCode() const { return code; }
  // The card's six universes into channels 0..3071 (the buffer holds 4096).
  void copyDmx(DmxBuffer& dmx);

  std::array<uint8_t, kFirmwareSize> image{};
  int imageSize = 0;

  // Poll limits of the handshake (the card's documented ones).
  static constexpr int64_t kAttentionPolls = 1048575;
  static constexpr int64_t kAnswerPolls = 16777215;

 private:
  bool waitStatus(int offset, uint8_t wanted, int64_t limit);
  bool waitNonZero(int offset, int64_t limit);
  void wake();

  FILE* file = nullptr;
  std::unique_ptr<CardWindow> window;
  int code = 0;
  std::array<uint8_t, kCardDmxChannels> frame{};
};

}  // namespace lmv
