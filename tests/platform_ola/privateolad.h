#pragma once
// A private olad for tests, in a network namespace of the test's own so that nothing it does
// (sACN joins multicast groups on whatever interface it finds) reaches a real network: a fresh
// config folder (only the Art-Net and E1.31 plugins, their first input ports patched to
// universes 1 and 2, Art-Net on the loopback interface, E1.31 on a veth end that exists only in
// the namespace), started as "nobody" when the tests run as root (olad refuses root), waited
// for on its RPC port and stopped by its process id. The daemon dies with the test process.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace lmv::testing {

inline constexpr uint16_t kOlaRpcPort = 9010;
// The namespace's veth end that olad's E1.31 input listens on.
inline constexpr const char* kSacnInterfaceAddress = "10.250.0.1";

// Moves the calling thread into a new network namespace: loopback up and a veth pair v0
// (10.250.0.1) / v1 (10.250.0.2) with the multicast route on v0, seen nowhere else. Whatever
// the thread starts while it is there (olad, libola clients and their threads, lmvbatch, the
// sockets of senders) lives in it; the destructor takes the thread home, and the namespace ends
// with the last process in it. Needs root (CI runs as root); otherwise ok() is false and
// reason() says why, for GTEST_SKIP.
class NetworkNamespace {
 public:
  NetworkNamespace();
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;
  bool ok() const { return entered; }
  const std::string& reason() const { return why; }
  // Whether the calling thread is in one now.
  static bool active() { return inside; }

 private:
  void leave();
  static thread_local bool inside;
  int home = -1;
  bool entered = false;
  std::string why;
};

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
