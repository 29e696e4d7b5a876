// The termios serial port on pseudo-terminals, and its device names.
#include "platform/serialport.h"
#include "../ptypair.h"
#include "platform/serialspeed.h"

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
    // Asks for no more than the bytes still missing, capped at the buffer, so the call never
    // consumes more than n bytes. A result of 0 means nothing has arrived yet, and the loop tries
    // again until the deadline.
    long r = port.read(buf, std::min(sizeof buf, n - got.size()));
    // A negative result is a failed read (see AVanishedDeviceFailsTheRead), and retrying after it
    // would only spin until the deadline.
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
  // COM followed by a number N from 1 up maps to /dev/ttyS(N-1), so COM12 becomes ttyS11. COM0, a
  // suffix that is not a digit, a bare COM and any other path pass through unchanged.
  for (auto [name, path] : cases) EXPECT_EQ(serialDevicePath(name), path) << name;
}

TEST(TermiosSerialPort, OpenFailuresNameTheirStepAndDevice) {
  TermiosSerialPort port;
  EXPECT_EQ(port.open("/nonexistent/tty", 38400), SerialOpen::badHandle);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(port.openProblem(),
            "cannot open serial device /nonexistent/tty: No such file or directory");
  char file[] = "/tmp/lmvserialXXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  // mkstemp gives a regular file, which opens but has no terminal settings, so the open fails at
  // the second step instead of the first.
  EXPECT_EQ(port.open(file, 38400), SerialOpen::badGetState);  // not a terminal
  EXPECT_NE(port.openProblem().find(std::string("cannot read the line settings of ") + file),
            std::string::npos);
  unlink(file);
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  // A pty opens and has settings, but applying 0 baud is refused, which is the third failure step.
  // The port is left closed.
  EXPECT_EQ(port.open(pty.path, 0), SerialOpen::badSetState);
  EXPECT_EQ(port.openProblem(),
            "serial device " + pty.path + " does not take 0 baud: Invalid argument");
  EXPECT_FALSE(port.isOpen());
  // The same object is reused after three failures, which shows that a successful open clears the
  // last problem text.
  ASSERT_EQ(port.open(pty.path, 38400), SerialOpen::ok);
  EXPECT_EQ(port.openProblem(), "");
}

// Speeds beyond the fixed table go through termios2; a pty takes any speed and reports it.
TEST(TermiosSerialPort, AnySpeedIsSet) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  for (int baud : {31250, 250000, 12345, 38400, 115200}) {
    SCOPED_TRACE(baud);
    TermiosSerialPort port;
    ASSERT_EQ(port.open(pty.path, baud), SerialOpen::ok) << port.openProblem();
    // lineSpeed reads the rate back from the slave side. 31250, 250000 and 12345 are not among the
    // classic termios rates.
    EXPECT_EQ(lineSpeed(pty.slave), baud);
  }
}

TEST(TermiosSerialPort, ReadsReturnAtOnceAndBytesGoBothWays) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TermiosSerialPort port;
  ASSERT_EQ(port.open(pty.path, 38400), SerialOpen::ok);
  uint8_t buf[16];
  // The port must not block: with nothing written by the master, read returns 0 at once.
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
  // Closing the master end is what makes the device vanish under the open port.
  close(pty.master);
  pty.master = -1;
  uint8_t buf[4];
  EXPECT_EQ(port.read(buf, sizeof buf), -1);
}

}  // namespace
