/*
 * Runs a throwaway olad for tests inside a network namespace made only for the calling thread.
 * NetworkNamespace unshares that thread's network namespace and configures loopback and a veth
 * pair through the shell, and it keeps a descriptor to the old namespace so it can switch back.
 * PrivateOlad makes a temporary config folder, writes every plugin's config, forks olad (as
 * "nobody" when running as root), then polls the RPC port until it answers. The required order is
 * to construct a NetworkNamespace, check ok(), then call PrivateOlad::start on the same thread,
 * which refuses unless active() is true there. Destroying a PrivateOlad stops the daemon by pid
 * and deletes the folder.
 */
#include "privateolad.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace lmv::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Every plugin of olad 0.10; all but the two network inputs stay off, so start-up is quick and
// nothing probes serial or USB devices.
const char* const kPlugins[] = {"dummy",      "espnet",  "ftdidmx", "gpio",     "karate",
                                "kinet",      "milinst", "opendmx", "osc",      "openpixelcontrol",
                                "pathport",   "renard",  "sandnet", "shownet",  "spi",
                                "stageprofi", "uartdmx", "usbdmx",  "usbserial"};

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // The stream state after the write covers both a failed open and a failed write.
  return static_cast<bool>(out);
}

}  // namespace

bool portAnswers(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused or unreachable connection gives false, and the descriptor is closed either way.
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to "/usr/bin:/bin"; an empty PATH entry produces the candidate "/" +
  // name.
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    // The first executable match in PATH order wins.
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// This is thread_local because unshare moves only the calling thread, so other threads read false
// here.
thread_local bool NetworkNamespace::inside = false;

NetworkNamespace::NetworkNamespace() {
  // The home namespace is opened before unsharing so leave() can setns back to it. O_CLOEXEC keeps
  // the descriptor out of the shell and olad.
  home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home < 0) {
    why = std::string("cannot open this thread's network namespace: ") + strerror(errno);
    return;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("cannot make a network namespace (needs root): ") + strerror(errno);
    return;
  }
  entered = true;
  inside = true;
  // The shell is forked from this thread, so it configures the new namespace.
  const int rc = std::system(
      "ip link set lo up && ip link add v0 type veth peer name v1 && "
      "ip addr add 10.250.0.1/24 dev v0 && ip addr add 10.250.0.2/24 dev v1 && "
      "ip link set v0 up && ip link set v1 up && ip route add 224.0.0.0/4 dev v0 && "
      "echo 64 > /proc/sys/net/ipv4/igmp_max_memberships");
  // std::system returns the raw wait status, so a shell that exits with 1 shows up here as 256.
  if (rc != 0) {
    why = "cannot set up the namespace's interfaces with ip (exit " + std::to_string(rc) + ")";
    // Leaving on failure puts the thread back home and makes ok() false, so the caller can skip.
    leave();
  }
}

NetworkNamespace::~NetworkNamespace() {
  leave();
  if (home >= 0) close(home);
}

void NetworkNamespace::leave() {
  // The guard makes leave() a no-op when called twice, or from the destructor after a constructor
  // that failed.
  if (!entered) return;
  // Never stay in the test's namespace: a failure here would leave the rest of the run in it.
  if (setns(home, CLONE_NEWNET) != 0) std::abort();
  entered = false;
  inside = false;
}

PrivateOlad::PrivateOlad() {
  char pattern[] = "/tmp/lmv-olad-XXXXXX";
  // mkdtemp fills in the XXXXXX in place. On failure configDir stays empty, and start() then
  // refuses with "no temporary folder".
  if (mkdtemp(pattern)) configDir = pattern;
}

PrivateOlad::~PrivateOlad() {
  stop();
  if (!configDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(configDir, ignored);
  }
}

std::string PrivateOlad::outputTail() const {
  std::ifstream in(configDir + "/olad.out", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  // Only the last 1500 bytes are kept, so the error messages stay short.
  return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

bool PrivateOlad::start(std::string& error) {
  if (configDir.empty()) {
    error = "no temporary folder";
    return false;
  }
  const std::string olad = findProgram("olad");
  if (olad.empty()) {
    error = "olad is not installed";
    return false;
  }
  // Never on the host's network: the caller must have entered a NetworkNamespace.
  if (!NetworkNamespace::active()) {
    error = "not in a network namespace of its own";
    return false;
  }
  // A daemon that already answers would make the wait loop below succeed at once for the wrong
  // process.
  if (portAnswers(kOlaRpcPort)) {
    error = "another olad already answers on port 9010";
    return false;
  }
  // The config is written on every start: olad saves its own over it when it stops.
  bool ok = true;
  // Through the && chain, the first failed write skips all later ones.
  for (const char* plugin : kPlugins)
    ok = ok && writeFile(configDir + "/ola-" + plugin + ".conf", "enabled = false\n");
  ok = ok && writeFile(configDir + "/ola-artnet.conf",
                       "enabled = true\nip = 127.0.0.1\nuse_loopback = true\n"
                       "always_broadcast = false\noutput_ports = 0\n");
  // E1.31 takes no loopback interface: it gets the namespace's veth end.
  ok = ok && writeFile(configDir + "/ola-e131.conf",
                       std::string("enabled = true\nip = ") + kSacnInterfaceAddress +
                           "\ninput_ports = 4\noutput_ports = 0\ndraft_discovery = false\n");
  // Device "plugin-device", port direction and number = universe: Art-Net in 0 to 1, E1.31 in 0
  // to 2.
  ok = ok && writeFile(configDir + "/ola-port.conf", "2-1-I-0 = 1\n11-1-I-0 = 2\n");
  if (!ok) {
    error = "could not write the olad config in " + configDir;
    return false;
  }

  uid_t uid = getuid();
  gid_t gid = getgid();
  // olad must be able to rewrite its config on stop, so as root every file and the folder itself
  // go to nobody.
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
      error = "running as root and there is no user nobody";
      return false;
    }
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    for (const auto& entry : std::filesystem::directory_iterator(configDir))
      if (chown(entry.path().c_str(), uid, gid) != 0) ok = false;
    if (chown(configDir.c_str(), uid, gid) != 0) ok = false;
    if (!ok) {
      error = "could not hand the config folder to nobody";
      return false;
    }
  }

  const std::string output = configDir + "/olad.out";
  // The parent pid is taken before fork so the child can tell whether its parent has already gone.
  const pid_t parent = getpid();
  pid = fork();
  if (pid < 0) {
    error = "fork failed";
    return false;
  }
  if (pid == 0) {
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (geteuid() == 0) {
      // setgroups and setgid come before setuid, because once the uid is dropped the process may
      // no longer change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    }
    // Set after the change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before PR_SET_PDEATHSIG took effect, the child was reparented and would
    // outlive the test, so it exits with 125.
    if (getppid() != parent) _exit(125);
    execl(olad.c_str(), "olad", "-c", configDir.c_str(), "--no-http", "--no-register-with-dns-sd",
          "-l", "2", static_cast<char*>(nullptr));
    // This line runs only when execl fails.
    _exit(127);
  }

  // The loop polls every 10 ms for up to 20 s, about 2000 tries.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (portAnswers(kOlaRpcPort)) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // The child is already reaped, so the pid is cleared to stop a later stop() from signalling
      // a reused pid.
      pid = -1;
      error = "olad ended at start-up: " + outputTail();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error = "olad did not answer on port 9010 within 20 s: " + outputTail();
  stop();
  return false;
}

void PrivateOlad::reap(int signal, int graceMs) {
  // Besides skipping an already reaped process, the guard keeps pids 0 and -1 out of kill, since
  // those would signal whole groups.
  if (pid <= 0) return;
  ::kill(pid, signal);
  const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  // After SIGKILL the wait blocks, so the process is always reaped before pid is reset.
  waitpid(pid, nullptr, 0);
  pid = -1;
}

void PrivateOlad::stop() {
  reap(SIGTERM, 5000);
}

void PrivateOlad::kill() {
  // With the same 5000 ms grace, a process that somehow outlives the first SIGKILL gets a second
  // one, followed by a blocking wait.
  reap(SIGKILL, 5000);
}

}  // namespace lmv::testing
