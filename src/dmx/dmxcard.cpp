/*
 * Boots a DMX card through a memory window and copies its DMX frame out. The firmware file is
 * opened in the constructor and read whole on each bootCard call. bootCard parses the hex bytes
 * after the first brace into image, then runs a fixed sequence of window writes and status polls.
 * code records the step that failed, and cardStartReport turns that code into a message. copyDmx
 * reads the card's DMX channels into frame and writes them to a DmxBuffer.
 */
#include "dmx/dmxcard.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/cardwindow.h"

namespace lmv {

namespace {
// Card window layout.
constexpr int kBootBlockSize = 447;
constexpr int kSignatureOffset = 510;
constexpr int kDownloadOffset = 768;
constexpr int kDownloadBlock = 3072;
constexpr int kAnswerOffset = 3889;
constexpr int kAnswerCount = 13;
constexpr int kStartFlag = 3902;
constexpr int kMailboxStart = 4088;
constexpr int kMailboxEnd = 4090;
constexpr int kCommand = 4092;
constexpr int kStatus = 4094;
constexpr int kWake = 4095;

// The card maker's boot code is not ours to ship: the block is written as zeros, which the
// cards we know ignore in favour of their own ROM loader.
const uint8_t kBootBlock[kBootBlockSize] = {};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%x" conversion: blanks, an optional sign and "0x", then hexadecimal digits. Returns the
// position after the number, or npos when there are no digits.
size_t scanHex(const std::string& s, size_t i, uint32_t& value) {
  while (i < s.size() && isspace(uint8_t(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // "0x" is skipped only when a hex digit follows it, so "0x" on its own scans as the number 0 and
  // stops at the x.
  if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
      hexDigit(s[i + 2]) >= 0)
    i += 2;
  const size_t start = i;
  uint32_t v = 0;
  while (i < s.size() && hexDigit(s[i]) >= 0) v = v * 16 + uint32_t(hexDigit(s[i++]));
  if (i == start) return std::string::npos;
  // A minus wraps around: "-1F" gives 0xFFFFFFE1, which parseFirmware narrows to 0xE1.
  value = negative ? uint32_t(0) - v : v;
  return i;
}
}  // namespace

bool parseFirmware(const std::string& text, std::array<uint8_t, kFirmwareSize>& image, int& count) {
  count = 0;
  size_t i = text.find('{');
  if (i == std::string::npos) return true;  // nothing after a brace: an empty image
  ++i;
  while (i < text.size() && count < kFirmwareSize) {
    const char c = text[i];
    if (c == '}') break;
    // Every character up to an 'x' is passed over. In "{0x12, 0x3}" the zeros, the comma and the
    // blank are skipped and each number is scanned from after its x, giving 0x12 and 0x03.
    if (c != 'x') {
      ++i;
      continue;
    }
    uint32_t value = 0;
    const size_t next = scanHex(text, i + 1, value);
    // An x with no digits after it marks the whole file as corrupt, which is code 2 in bootCard.
    if (next == std::string::npos) return false;
    image[size_t(count++)] = uint8_t(value);
    i = next;
  }
  return true;
}

std::string cardStartReport(int code) {
  switch (code) {
    case 0:
      return "DMX card started OK";
    case 1:
      return "DMX error 1: firmware file not found";
    case 2:
      return "DMX error 2: firmware file is corrupted";
    case 3:
      return "DMX error 3: start procedure failed";
    case 4:
      return "DMX error 4: boot protocol failed";
    default:
      return "DMX error " + std::to_string(code) + ": unknown error";
  }
}

TDMXCard::TDMXCard(const std::string& firmwarePath, std::unique_ptr<CardWindow> w)
    : window(std::move(w)) {
  // A failed open leaves file null, which bootCard reports as code 1.
  file = fopen(firmwarePath.c_str(), "r");
}

TDMXCard::~TDMXCard() {
  if (file) fclose(file);
}

bool TDMXCard::waitStatus(int offset, uint8_t wanted, int64_t limit) {
  for (int64_t i = 0; i < limit; ++i)
    if (window->read(offset) == wanted) return true;
  return false;
}

bool TDMXCard::waitNonZero(int offset, int64_t limit) {
  for (int64_t i = 0; i < limit; ++i)
    if (window->read(offset) != 0) return true;
  return false;
}

void TDMXCard::wake() {
  (void)window->read(kWake);
  window->write(kWake, 1);
}

bool TDMXCard::bootCard() {
  code = 0;
  if (!file) {
    code = 1;
    return false;
  }
  std::string text;
  char chunk[4096];
  // Rewinding lets a second boot read the file from its start again.
  rewind(file);
  while (size_t n = fread(chunk, 1, sizeof chunk, file)) text.append(chunk, n);
  if (!parseFirmware(text, image, imageSize)) {
    code = 2;
    return false;
  }
  if (!window) {
    code = 3;
    return false;
  }
  (void)window->read(kWake);
  // Every window byte below the wake byte is zeroed before the signature and the boot block are
  // written.
  for (int i = 0; i < kWake; ++i) window->write(i, 0);
  window->write(kSignatureOffset, 0x01);
  window->write(kSignatureOffset + 1, 0xEF);
  window->writeBlock(0, kBootBlock, kBootBlockSize);
  window->write(kWake, 1);

  // Each wait that runs out ends the boot with code 3: the comma expression sets code, then
  // returns false.
  if (!waitStatus(kStatus, 0xAA, kAttentionPolls)) return code = 3, false;
  window->write(kCommand, 1);
  if (!waitStatus(kStatus, 1, kAnswerPolls)) return code = 3, false;
  // The 2048-byte image is one download block; the rest of the block is zeros.
  for (int k = 0; k * kDownloadBlock < kFirmwareSize; ++k) {
    const int start = 0x8000 + kDownloadBlock * k;
    // The mailbox gets an inclusive address range one block long, high byte first; for k 0 it runs
    // from 0x8000 to 0x8BFF.
    const int end = 0x7FFF + kDownloadBlock * (k + 1);
    window->write(kMailboxStart, uint8_t(start >> 8));
    window->write(kMailboxStart + 1, uint8_t(start));
    window->write(kMailboxEnd, uint8_t(end >> 8));
    window->write(kMailboxEnd + 1, uint8_t(end));
    uint8_t block[kDownloadBlock] = {};
    const int from = k * kDownloadBlock;
    // The last block may reach past the image; n limits the copy, and the rest of block stays
    // zero.
    const int n = std::min(kDownloadBlock, kFirmwareSize - from);
    memcpy(block, image.data() + from, size_t(n));
    window->writeBlock(kDownloadOffset, block, kDownloadBlock);
    window->write(kStatus, 0);
    window->write(kCommand, 0);
    if (!waitStatus(kStatus, 1, kAnswerPolls)) return code = 3, false;
  }
  // After the download, the image's first 256 bytes go to the start of the window before command
  // 2.
  window->writeBlock(0, image.data(), 256);
  window->write(kStatus, 0);
  window->write(kCommand, 2);
  if (!waitStatus(kStatus, 3, kAnswerPolls)) return code = 3, false;

  // The answer bytes are zeroed first, so only a value the card writes can end the wait on the
  // first answer byte; running out gives code 4.
  for (int i = 0; i < kAnswerCount; ++i) window->write(kAnswerOffset + i, 0);
  window->write(kStartFlag, 1);
  wake();
  if (!waitNonZero(kAnswerOffset, kAnswerPolls)) return code = 4, false;
  return true;
}

void TDMXCard::copyDmx(DmxBuffer& dmx) {
  if (!window) return;
  window->readBlock(kCardDmxOffset, frame.data(), kCardDmxChannels);
  // DmxBuffer::write refuses the whole frame, leaving dmx untouched, when the frame does not fit
  // in dmx.
  dmx.write(0, frame);
}

}  // namespace lmv
