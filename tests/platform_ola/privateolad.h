#pragma once
// A private olad for tests: a fresh config folder (only the Art-Net and E1.31 plugins, their
// first input ports patched to universes 1 and 2, Art-Net on the loopback interface), started as
// "nobody" when the tests run as root (olad refuses root), waited for on its RPC port and
// stopped by its process id. The daemon dies with the test process.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace lmv::testing {

inline constexpr uint16_t kOlaRpcPort = 9010;

// True when something accepts TCP connections on 127.0.0.1:port.
bool portAnswers(uint16_t port);
// Path of an executable named `name` on $PATH, or "".
std::string findProgram(const std::string& name);

class PrivateOlad {
 public:
  PrivateOlad();
  ~PrivateOlad();
  PrivateOlad(const PrivateOlad&) = delete;
  PrivateOlad& operator=(const PrivateOlad&) = delete;

  // Starts olad and waits (bounded) until its RPC port answers; false with a reason otherwise.
  bool start(std::string& error);
  // SIGTERM, then SIGKILL when it does not end in time; waits for the process and the port.
  void stop();
  // SIGKILL: olad goes away without a goodbye.
  void kill();
  bool running() const { return pid > 0; }
  const std::string& folder() const { return configDir; }
  // The end of olad's own output, for failure messages.
  std::string outputTail() const;

 private:
  void reap(int signal, int graceMs);
  std::string configDir;
  pid_t pid = -1;
};

}  // namespace lmv::testing
