// lmvbatch as a DMX monitor against lmvfeed as the console: over a pair of pseudo-terminals
// joined by a relay, and through a shared block with the test's pid in its names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "../core/testutil.h"
#include "../ptypair.h"
#include "../sharedobjects.h"

namespace {

// `code` is the exit status, or -1 when the command could not be started or did not exit normally.
struct Outcome {
  int code;
  std::string out;  // standard output and error together
};

// Runs the command through the shell with its error stream merged into the output. It reads in
// 512-byte chunks until end of file, then `pclose` waits for the command to finish before its
// status is decoded.
Outcome runCommand(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  Outcome r{-1, {}};
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The arguments are pasted into a shell command as written, so they split on spaces and expand as
// any shell line would.
Outcome batch(const std::string& args) {
  return runCommand(std::string(LMVBATCH_PATH) + " " + args);
}
Outcome feed(const std::string& args) {
  return runCommand(std::string(LMVFEED_PATH) + " " + args);
}

// The demo theatre and a levels file, both in the source tree; each end-to-end test compares what
// a monitor receives against a direct `--dmx` load of the same levels.
const std::string kDemo = std::string(LMV_SOURCE_DIR) + "/data/Theatres/default.ttr";
const std::string kLevels = std::string(LMV_SOURCE_DIR) + "/data/Theatres/demo-levels.txt";

// Prefix test on each line, since `rfind` at position 0 only matches at the start. The trailing
// space in prefixes such as "light 8 " keeps "light 80" from matching. When no line matches, the
// returned marker names the prefix, so a failed comparison shows which line was missing.
std::string lineStarting(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(start, 0) == 0) return line;
  return "<no line " + start + ">";
}

// Two pseudo-terminals whose masters a thread joins, like a null-modem cable: what one
// program writes to its end the other reads from its own.
class NullModem {
 public:
  // Opens both pseudo-terminal pairs and sets every descriptor raw, so bytes pass with no echo or
  // line translation. If `openpty` fails the constructor returns before the relay starts, and that
  // end's path stays empty.
  NullModem() {
    for (End& e : ends) {
      char name[128] = {};
      if (openpty(&e.master, &e.slave, name, nullptr, nullptr) != 0) return;
      e.path = name;
      for (int fd : {e.master, e.slave}) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
      }
    }
    // The relay starts only once both ends exist, because `run` polls both masters.
    relay = std::thread([this] { run(); });
  }
  // Sets `stop` first; the relay sees it within one 20-unit poll timeout. The thread is joined
  // before any descriptor is closed, so it never reads from a closed one.
  ~NullModem() {
    stop = true;
    if (relay.joinable()) relay.join();
    for (End& e : ends) {
      if (e.master >= 0) close(e.master);
      if (e.slave >= 0) close(e.slave);
    }
  }
  // The name of end `i` for a program to open; empty when its pair could not be opened.
  const std::string& path(int i) const { return ends[i].path; }

 private:
  // -1 marks a descriptor that was never opened, so the destructor closes only real ones.
  struct End {
    int master = -1, slave = -1;
    std::string path;
  };
  // Copies whatever arrives on one master to the other master. The short poll timeout means `stop`
  // is checked again even when no data flows.
  void run() {
    while (!stop) {
      pollfd p[2] = {{ends[0].master, POLLIN, 0}, {ends[1].master, POLLIN, 0}};
      if (poll(p, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        char buf[4096];
        ssize_t n = read(ends[i].master, buf, sizeof buf);
        // A failed or empty read (n <= 0) skips the copy. The inner loop repeats partial writes
        // until the whole chunk is passed on, and drops the rest if a write fails.
        for (ssize_t done = 0; n > 0 && done < n;) {
          ssize_t w = write(ends[1 - i].master, buf + done, size_t(n - done));
          if (w <= 0) break;
          done += w;
        }
      }
    }
  }
  End ends[2];
  std::thread relay;
  std::atomic<bool> stop{false};
};

// The console writes levels into end 1 while `lmvbatch` monitors end 0. Light 8 and the selection
// must come out as they would from loading the levels directly.
TEST(DmxFeed, SerialLinkEndToEnd) {
  Outcome expected = batch("dump " + kDemo + " --dmx " + kLevels);
  ASSERT_EQ(expected.code, 0) << expected.out;
  NullModem modem;
  ASSERT_FALSE(modem.path(1).empty());
  // Without a deadline the levels stay after the console has finished; with one, the link
  // would time out and zero them.
  lmv::test::TempDir dir;
  lmv::test::writeFile(dir.file("registry.reg"),
                       "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Settings]\n"
                       "\"DMXSerialTimeout\"=dword:00000000\n"
                       // 250000 baud, the speed of DMX itself: beyond the fixed termios table.
                       "\"DMXSerialBaud\"=dword:0003d090\n");
  // The same link is used for the plain protocol and for `--rle`.
  for (const char* mode : {"", " --rle"}) {
    SCOPED_TRACE(mode);
    Outcome console;
    // The console runs on its own thread because both programs must be running at once. `console`
    // is read only after the join.
    std::thread consoleThread([&] {
      console = feed("serial " + modem.path(1) + " " + kLevels + " --select 101,110" + mode +
                     " --interval 0");
    });
    // The registry file is passed in through `LMV_REGISTRY`, so the monitor's link uses that
    // timeout and baud. It reads 60 frames, one every 50 interval units.
    Outcome monitor = runCommand("LMV_REGISTRY=" + dir.file("registry.reg") + " " + LMVBATCH_PATH +
                                 " dump " + kDemo + " --source serial:" + modem.path(0) +
                                 " --frames 60 --interval 50 --channels");
    consoleThread.join();
    EXPECT_EQ(console.code, 0) << console.out;
    ASSERT_EQ(monitor.code, 0) << monitor.out;
    EXPECT_NE(monitor.out.find("lmvbatch: Serial link established"), std::string::npos)
        << monitor.out;
    EXPECT_EQ(lineStarting(monitor.out, "light 8 "), lineStarting(expected.out, "light 8 "));
    // Pins the pan value itself, so equal but wrong lines cannot both pass.
    EXPECT_NE(lineStarting(monitor.out, "light 8 ").find(" pan -39.288 "), std::string::npos);
    // The handles sent with `--select` must show as `selected 1` on objects 8 and 17, while object
    // 9 stays unselected.
    EXPECT_NE(lineStarting(monitor.out, "object 8 ").find(" selected 1"), std::string::npos);
    EXPECT_NE(lineStarting(monitor.out, "object 17 ").find(" selected 1"), std::string::npos);
    EXPECT_NE(lineStarting(monitor.out, "object 9 ").find(" selected 0"), std::string::npos);
    // The leading newline makes this match only at the start of a line printed by `--channels`.
    EXPECT_NE(monitor.out.find("\ndmx 1 "), std::string::npos);
  }
}

TEST(DmxFeed, SharedBlockEndToEnd) {
  // The pid in the suffix keeps these shared-object names apart from any other run of the test.
  // The console exits before the monitor starts, so the block must outlive the process that wrote
  // it.
  const std::string suffix = "_feed" + std::to_string(getpid());
  const std::string env = "LMV_SHM_SUFFIX=" + suffix + " ";
  Outcome expected = batch("dump " + kDemo + " --dmx " + kLevels);
  Outcome console = runCommand(env + LMVFEED_PATH + " shm " + kLevels + " --select 101,110");
  EXPECT_EQ(console.code, 0) << console.out;
  Outcome monitor =
      runCommand(env + LMVBATCH_PATH + " dump " + kDemo + " --source shm --frames 2 --channels");
  // Both names are unlinked before the assertions, so a failed `ASSERT` cannot leave them behind.
  shm_unlink(("/DmxMapFile" + suffix).c_str());
  shm_unlink(("/SynchDmxMapFile" + suffix).c_str());
  ASSERT_EQ(monitor.code, 0) << monitor.out;
  EXPECT_EQ(lineStarting(monitor.out, "light 8 "), lineStarting(expected.out, "light 8 "));
  EXPECT_NE(lineStarting(monitor.out, "object 8 ").find(" selected 1"), std::string::npos);
  EXPECT_NE(lineStarting(monitor.out, "object 17 ").find(" selected 1"), std::string::npos);
  EXPECT_NE(lineStarting(monitor.out, "object 10 ").find(" selected 0"), std::string::npos);
  EXPECT_NE(monitor.out.find("\ndmx 1 "), std::string::npos);
}

// Checks every 5 ms for up to 20 seconds. One final check after the deadline still counts a
// condition met at the last moment.
bool pollUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Another process must never be able to end the monitor: the console shrinks the block and
// the mutex object under a running lmvbatch, which skips those frames and finishes.
TEST(DmxFeed, ObjectsShrunkUnderTheMonitorNeverKillIt) {
  const std::string suffix = "_shrink" + std::to_string(getpid());
  const std::string block = "/DmxMapFile" + suffix, mutex = "/SynchDmxMapFile" + suffix;
  lmv::test::TempDir dir;
  const std::string out = dir.file("out.txt");
  // With 8 universes the console creates the block, and the monitor later finds it there.
  Outcome console = runCommand("LMV_SHM_SUFFIX=" + suffix + " " + LMVFEED_PATH + " shm " + kLevels +
                               " --universes 8");
  ASSERT_EQ(console.code, 0) << console.out;
  // A forked child, rather than `popen`, gives the test the monitor's pid so it can watch that
  // process's open files.
  const pid_t monitor = fork();
  ASSERT_GE(monitor, 0);
  // In the child, standard output and error both go to `out`. Exit code 127 reports that `execl`
  // failed.
  if (monitor == 0) {
    setenv("LMV_SHM_SUFFIX", suffix.c_str(), 1);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    // 300 frames at interval 10 keep the monitor running while the objects are resized under it.
    execl(LMVBATCH_PATH, "lmvbatch", "dump", kDemo.c_str(), "--source", "shm", "--frames", "300",
          "--interval", "10", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Each entry here is a symlink to something the monitor holds open.
  const std::string fdFolder = "/proc/" + std::to_string(monitor) + "/fd";
  // The mutex object is the last thing the reader opens.
  const bool opened = pollUntil([&] {
    std::error_code ec;
    // The error-code overloads make a folder that vanished, because the child already exited,
    // count as "not yet" rather than throw.
    for (const auto& e : std::filesystem::directory_iterator(fdFolder, ec)) {
      std::error_code lec;
      if (std::filesystem::read_symlink(e.path(), lec).string() == "/dev/shm" + mutex) return true;
    }
    return false;
  });
  auto said = [&](const std::string& text) {
    return pollUntil([&] { return lmv::test::readFile(out).find(text) != std::string::npos; });
  };
  // The block is set to 4096 and then to 0 bytes, and after each the monitor must log that it
  // noticed. Then the block goes to 8 and the mutex to 0 without waiting for a log line. The
  // monitor must still exit with status 0.
  if (opened) {
    lmv::test::resizeSharedObject(block, 4096);
    EXPECT_TRUE(said("fit in its 4096 bytes")) << lmv::test::readFile(out);
    lmv::test::resizeSharedObject(block, 0);
    EXPECT_TRUE(said("Shared block is 0 bytes")) << lmv::test::readFile(out);
    lmv::test::resizeSharedObject(block, 8);
    lmv::test::resizeSharedObject(mutex, 0);
  }
  // The test waits for the monitor to finish before unlinking, so the names are removed only after
  // the monitor is done with them.
  int status = 0;
  waitpid(monitor, &status, 0);
  shm_unlink(block.c_str());
  shm_unlink(mutex.c_str());
  ASSERT_TRUE(opened) << lmv::test::readFile(out);
  // `WTERMSIG` is printed only on failure, which is when the child was ended by a signal.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << lmv::test::readFile(out);
  EXPECT_NE(lmv::test::readFile(out).find("theatre "), std::string::npos);
}

// Every command in the table runs while the array is built, before any check. Each case then needs
// its exit code and a piece of text in the output.
TEST(DmxFeed, SourcesThatCannotBeUsedAndUsage) {
  lmv::test::TempDir dir;
  lmv::test::writeFile(dir.file("l.txt"), "1 255\n");
  struct Case {
    const char* name;
    Outcome outcome;
    int code;
    const char* message;
  };
  // A suffix containing slashes gives a shared-object name that cannot be created.
  const Case cases[] = {
      {"no such serial device",
       batch("dump " + kDemo + " --source serial:/nonexistent/tty --frames 1"), 1,
       "cannot open serial device /nonexistent/tty"},
      {"serial with an empty device", batch("dump " + kDemo + " --source serial: --frames 1"), 2,
       "--source serial: needs a device"},
      {"source without frames", batch("dump " + kDemo + " --source tester"), 2, "--frames"},
      {"unknown source", batch("dump " + kDemo + " --source midi --frames 1"), 2, "--source"},
      {"source on a report", batch("export-report " + kDemo + " x.csv --source shm --frames 1"), 2,
       "dump and render only"},
      {"block that cannot be created",
       runCommand(std::string("LMV_SHM_SUFFIX=/no/such ") + LMVBATCH_PATH + " dump " + kDemo +
                  " --source shm --frames 1"),
       1, "/DmxMapFile/no/such"},
      {"feed: no such device", feed("serial /nonexistent/tty " + dir.file("l.txt")), 1,
       "cannot open serial device /nonexistent/tty: No such file or directory"},
      {"feed: block that cannot be created",
       runCommand(std::string("LMV_SHM_SUFFIX=/no/such ") + LMVFEED_PATH + " shm " +
                  dir.file("l.txt")),
       1, "/DmxMapFile/no/such"},
      {"feed: bad levels", feed("shm " + dir.file("none.txt")), 2, "cannot read"},
      {"feed: bad handle list", feed("shm " + dir.file("l.txt") + " --select 1,x"), 2, "--select"},
      {"feed: no mode", feed(""), 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.outcome.code, c.code) << c.outcome.out;
    EXPECT_NE(c.outcome.out.find(c.message), std::string::npos) << c.outcome.out;
  }
}

// The simulator entry goes into a registry file passed through `LMV_REGISTRY`; the dump must then
// show channel 5 at 200.
TEST(DmxFeed, TesterSourceDumpsItsChannels) {
  lmv::test::TempDir dir;
  lmv::test::writeFile(dir.file("registry.reg"),
                       "REGEDIT4\n\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\DMXSimulator]\n"
                       "\"0\"=\"4 4 200 200 2\"\n");
  Outcome r = runCommand("LMV_REGISTRY=" + dir.file("registry.reg") + " " + LMVBATCH_PATH +
                         " dump " + kDemo + " --source tester --frames 2 --interval 0 --channels");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\ndmx 5 200\n"), std::string::npos) << r.out;
}

// lmvfeed's serial console against a receiver played by the test, which stops answering for
// one frame as lmv does while it is in design mode.

// The receiver's side: the next whole frame (header with its length, then the rest), skipping
// attention bytes that came while it was not answering. Empty when none came in time.
std::string readFrame(const lmv::test::PtyPair& pty) {
  // Waits for a first byte that is not 'Z'. An empty read means nothing came in time, and the
  // function gives up.
  std::string head;
  while (head.empty() || head == "Z") {
    head = pty.read(1);
    if (head.empty()) return "";
  }
  // The header is 10 bytes long. Bytes 8 and 9 hold the body length, high byte first: 0x02 then
  // 0x01 gives 513.
  head += pty.read(9);
  if (head.size() < 10) return "";
  size_t length = size_t(uint8_t(head[8])) << 8 | uint8_t(head[9]);
  std::string body = pty.read(length);
  // A body cut short yields an empty string, the same as no frame at all.
  return body.size() == length ? head + body : "";
}

// The same levels are sent 3 times with a 300 timeout. By default the feed must resend the
// unanswered frame once the receiver is back; with `--once` it must give up with status 1.
TEST(LmvFeed, KeepsSendingAfterAMissingReplyUnlessOnce) {
  lmv::test::TempDir dir;
  lmv::test::writeFile(dir.file("l.txt"), "1 255\n2 128\n");
  for (bool once : {false, true}) {
    SCOPED_TRACE(once ? "--once" : "default");
    lmv::test::PtyPair pty;
    ASSERT_FALSE(pty.path.empty());
    Outcome fed;
    std::thread console([&] {
      // A feed that waits for good must not hold the test: timeout ends it.
      fed = runCommand(std::string("timeout 30 ") + LMVFEED_PATH + " serial " + pty.path + " " +
                       dir.file("l.txt") + " --repeat 3 --interval 0 --timeout 300" +
                       (once ? " --once" : ""));
    });
    std::string frames[4];
    // The feed sends 'Z' before its first frame and waits for this reply.
    EXPECT_EQ(pty.read(1), "Z");
    pty.write("\x11");
    frames[0] = readFrame(pty);
    pty.write("\x06");
    frames[1] = readFrame(pty);  // left unanswered: the receiver is away
    if (!once) {
      // Back again: the first 'Z' of the gap is answered, the frame comes again, then the rest.
      EXPECT_EQ(pty.read(1), "Z");
      pty.write("\x11");
      frames[2] = readFrame(pty);
      pty.write("\x06");
      frames[3] = readFrame(pty);
      // Answers the last frame so the feed can finish with status 0.
      pty.write("\x06");
    }
    console.join();
    EXPECT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_NE(fed.out.find("lmvfeed: no reply to the DMX frame"), std::string::npos) << fed.out;
    // With `--once` the missing reply ends the run, so no recovery line may appear.
    if (once) {
      EXPECT_EQ(fed.code, 1) << fed.out;
      EXPECT_EQ(fed.out.find("answers again"), std::string::npos) << fed.out;
    } else {
      EXPECT_EQ(fed.code, 0) << fed.out;
      EXPECT_EQ(frames[2], frames[0]);
      EXPECT_EQ(frames[3], frames[0]);
      EXPECT_NE(fed.out.find("lmvfeed: the receiver answers again after "), std::string::npos)
          << fed.out;
    }
  }
}

}  // namespace
