// Bytes of the console's serial link fed to the receiver through the in-memory port, arriving
// in pieces across frames while the clock moves on. The first two bytes set how:
//   byte 0, low 4 bits: bytes that arrive before each receive() (0: all at once)
//   byte 0, high 4 bits: milliseconds the clock moves on after each receive()
//   byte 1, low 4 bits: most bytes one read returns (0: no limit)
//   byte 1, bit 4: no timeout; bit 5: the port fails one read at the end; bit 6: writes fail
//   on every seventh receive()
// The rest is the byte stream. Checked: the DMX buffer keeps its size, only the three answers
// are written, and every acknowledged frame is counted once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/dmxserial.h"
#include "fuzzutil.h"
#include "handletheatre.h"
#include "model/theatre.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "testing/fakeserialport.h"

namespace {

using lmvfuzz::fail;

constexpr size_t kPieces[16] = {0, 1, 2, 3, 5, 8, 11, 12, 13, 64, 100, 512, 1000, 3084, 4110, 4111};
constexpr int64_t kSteps[16] = {0,   0,    0,    1,    5,    10,   100,   500,
                                999, 1000, 1999, 2000, 2001, 4000, 60000, 1};
constexpr size_t kChunks[16] = {0, 0, 1, 2, 3, 4, 7, 8, 10, 11, 12, 100, 511, 1024, 4096, 4111};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  lmv::Theatre& t = lmvfuzz::handleTheatre(65535);
  t.resizeDmxBuffer(lmv::kDefaultDmxSize);
  t.dmxBuffer.fill(0, lmv::kDefaultDmxSize, 7);
  t.content->objectList->clearMarks();

  const size_t piece = kPieces[data[0] & 15];
  const int64_t step = kSteps[data[0] >> 4];
  auto line = std::make_shared<lmv::FakeSerialPort::Line>();
  line->readChunk = kChunks[data[1] & 15];
  const int timeout = (data[1] & 0x10) ? 0 : 2000;
  const bool failRead = data[1] & 0x20;
  const bool flakyWrites = data[1] & 0x40;
  const uint8_t* stream = data + 2;
  const size_t length = size - 2;

  lmv::ManualClock clock;
  lmv::DmxSerial link("COM1", 38400, timeout, std::make_unique<lmv::FakeSerialPort>(line), &clock);
  size_t sent = 0;
  // Enough calls for every piece to arrive and be read, and a few more for what is left.
  const size_t calls = (piece ? length / piece + 1 : 1) + length / 12 + 8;
  for (size_t i = 0; i < calls; ++i) {
    const size_t n = piece ? std::min(piece, length - sent) : length - sent;
    line->incoming.insert(line->incoming.end(), stream + sent, stream + sent + n);
    sent += n;
    line->writeFails = flakyWrites && i % 7 == 6;
    link.receive();
    clock.advance(step);
    if (sent == length && line->incoming.empty() && i + 4 < calls) i = calls - 4;
  }
  if (failRead) {
    line->readFails = true;
    link.receive();
    line->readFails = false;
    link.receive();
  }

  if (t.dmxBuffer.size() != lmv::kDefaultDmxSize) fail("the DMX buffer changed its size");
  if (link.state() > lmv::ReadBody) fail("the link is in no state");
  long acks = 0;
  for (uint8_t b : line->written) {
    if (b != lmv::kReplyAttention && b != lmv::kReplyAck && b != lmv::kReplyNak)
      fail("the link wrote something other than an answer");
    acks += b == lmv::kReplyAck;
  }
  if (acks != link.packets()) fail("acknowledged frames and counted frames differ");
  return 0;
}
