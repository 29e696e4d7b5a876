#pragma once
// A pseudo-terminal pair in raw mode for serial tests: the code under test opens the slave by
// its path, the test plays the far end on the non-blocking master.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace lmv::test {

struct PtyPair {
  PtyPair() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    path = name;
    for (int fd : {master, slave}) {
      termios t{};
      tcgetattr(fd, &t);
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    closeMaster();
    if (slave >= 0) ::close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void write(const std::string& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What arrived at the far end: up to `count` bytes, waiting a generous deadline at most.
  std::string read(size_t count, int seconds = 5) const {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
      char buf[256];
      const ssize_t n = ::read(master, buf, std::min(sizeof buf, count - out.size()));
      if (n > 0) out.append(buf, size_t(n));
    }
    return out;
  }
  // Everything waiting at the far end now, without waiting.
  std::string drain() const {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    return out;
  }

  int master = -1, slave = -1;
  std::string path;
};

}  // namespace lmv::test
