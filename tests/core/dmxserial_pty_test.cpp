// The serial receiver on a real pseudo-terminal: a frame end to end, and a soak of random
// bytes (the sanitizer build checks every access).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "../ptypair.h"
#include "engine/dmxserial.h"
#include "model/theatre.h"
#include "platform/serialport.h"
#include "testutil.h"

using namespace lmv;

namespace {

using Pty = test::PtyPair;

using Clock = std::chrono::steady_clock;

// A 'Z' goes to the master end. Once its 0x11 answer is drained, a 512-channel frame follows, and
// receive and drain alternate until the packet is counted or 10 seconds pass.
TEST(SerialLinkPty, AFrameEndToEnd) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  test::LogCapture log;
  Theatre theatre;
  DmxSerial link(pty.path, 38400, 5000, std::make_unique<TermiosSerialPort>(), nullptr, &theatre);
  ASSERT_EQ(link.state(), WaitAttention);
  std::vector<uint8_t> out{'Z'};
  std::vector<uint8_t> levels(512, 0);
  levels[0] = 200;
  levels[511] = 17;
  const auto frame = encodePlainFrame(levels, 1);
  std::string replies;
  const auto until = Clock::now() + std::chrono::seconds(10);
  bool frameSent = false;
  ASSERT_EQ(::write(pty.master, out.data(), 1), 1);
  while (link.packets() == 0 && Clock::now() < until) {
    link.receive();
    replies += pty.drain();
    if (!frameSent && replies.find('\x11') != std::string::npos) {
      ASSERT_EQ(::write(pty.master, frame.data(), frame.size()), ssize_t(frame.size()));
      frameSent = true;
    }
  }
  while (replies.size() < 2 && Clock::now() < until) replies += pty.drain();
  EXPECT_EQ(replies, "\x11\x06");
  EXPECT_EQ(theatre.dmxBuffer.at(0), 200);
  EXPECT_EQ(theatre.dmxBuffer.at(511), 17);
}

// 3 MiB of random bytes go in 4096-byte chunks within 60 seconds. Writes may be partial, so
// receive and drain run between them to keep the pseudo-terminal from filling. After each chunk
// the state must be one of the machine's and the buffer must stay at 4096 channels.
TEST(SerialLinkPty, MegabytesOfRandomBytes) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  test::LogCapture log;
  Theatre theatre;
  DmxSerial link(pty.path, 38400, 2000, std::make_unique<TermiosSerialPort>(), nullptr, &theatre);
  std::mt19937 rng(3);
  std::vector<uint8_t> chunk(4096);
  size_t sent = 0;
  const size_t total = size_t(3) << 20;
  const auto until = Clock::now() + std::chrono::seconds(60);
  int round = 0;
  while (sent < total && Clock::now() < until) {
    for (auto& b : chunk) b = uint8_t(rng());
    // Now and then a real header, so that the later states see noise too.
    if (++round % 4 == 0) {
      const char head[] = "ZKORVALIS";
      std::copy(head, head + 9, chunk.begin() + long(rng() % 4000));
    }
    size_t done = 0;
    while (done < chunk.size() && Clock::now() < until) {
      ssize_t n = ::write(pty.master, chunk.data() + done, chunk.size() - done);
      if (n > 0) done += size_t(n);
      link.receive();
      pty.drain();
    }
    sent += done;
    ASSERT_LE(int(link.state()), int(ReadBody));
  }
  EXPECT_GE(sent, total);
  EXPECT_EQ(theatre.dmxBuffer.size(), 4096);
}

}  // namespace
