// The termios serial port on pseudo-terminals, and its device names.
#include "platform/serialport.h"
#include "../ptypair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace lmv;

namespace {

using Pty = test::PtyPair;

// Reads until n bytes came or a generous deadline passed.
std::string readPort(SerialPort& port, size_t n) {
  std::string got;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < n && std::chrono::steady_clock::now() < until) {
    uint8_t buf[256];
    long r = port.read(buf, std::min(sizeof buf, n - got.size()));
    if (r < 0) break;
    got.append(reinterpret_cast<char*>(buf), size_t(r));
  }
  return got;
}

TEST(SerialDevicePath, ComNamesMapToTtyS) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/ttyS0"}, {"COM12", "/dev/ttyS11"}, {"COM0", "COM0"},
      {"COMx", "COMx"},       {"COM", "COM"},           {"/dev/ttyUSB0", "/dev/ttyUSB0"},
  };
  for (auto [name, path] : cases) EXPECT_EQ(serialDevicePath(name), path) << name;
}

TEST(TermiosSerialPort, OpenFailuresNameTheirStep) {
  TermiosSerialPort port;
  EXPECT_EQ(port.open("/nonexistent/tty", 38400), SerialOpen::badHandle);
  EXPECT_FALSE(port.isOpen());
  char file[] = "/tmp/lmvserialXXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(port.open(file, 38400), SerialOpen::badGetState);  // not a terminal
  unlink(file);
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  EXPECT_EQ(port.open(pty.path, 12345), SerialOpen::badSetState);  // no such speed
  EXPECT_FALSE(port.isOpen());
}

TEST(TermiosSerialPort, ReadsReturnAtOnceAndBytesGoBothWays) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TermiosSerialPort port;
  ASSERT_EQ(port.open(pty.path, 38400), SerialOpen::ok);
  uint8_t buf[16];
  EXPECT_EQ(port.read(buf, sizeof buf), 0);  // nothing waiting: no wait either
  ASSERT_EQ(::write(pty.master, "Zab", 3), 3);
  EXPECT_EQ(readPort(port, 3), "Zab");
  const uint8_t reply = 0x11;
  EXPECT_EQ(port.write(&reply, 1), 1);
  EXPECT_EQ(pty.read(1), "\x11");
}

TEST(TermiosSerialPort, AVanishedDeviceFailsTheRead) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TermiosSerialPort port;
  ASSERT_EQ(port.open(pty.path, 38400), SerialOpen::ok);
  close(pty.master);
  pty.master = -1;
  uint8_t buf[4];
  EXPECT_EQ(port.read(buf, sizeof buf), -1);
}

}  // namespace
