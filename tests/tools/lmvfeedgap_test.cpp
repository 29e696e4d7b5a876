// lmvfeed's serial console against a receiver played by the test on a pseudo-terminal, which
// stops answering for one frame as lmv does while it is in design mode.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <thread>

#include "../core/testutil.h"
#include "../ptypair.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out;  // standard output and error together
};

Outcome runFeed(const std::string& args) {
  Outcome r;
  FILE* p = popen((std::string(LMVFEED_PATH) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The receiver's side: the next whole frame (header with its length, then the rest), skipping
// attention bytes that came while it was not answering. Empty when none came in time.
std::string readFrame(const lmv::test::PtyPair& pty) {
  std::string head;
  while (head.empty() || head == "Z") {
    head = pty.read(1);
    if (head.empty()) return "";
  }
  head += pty.read(9);
  if (head.size() < 10) return "";
  size_t length = size_t(uint8_t(head[8])) << 8 | uint8_t(head[9]);
  std::string body = pty.read(length);
  return body.size() == length ? head + body : "";
}

TEST(LmvFeed, KeepsSendingAfterAMissingReplyUnlessOnce) {
  lmv::test::TempDir dir;
  lmv::test::writeFile(dir.file("l.txt"), "1 255\n2 128\n");
  for (bool once : {false, true}) {
    SCOPED_TRACE(once ? "--once" : "default");
    lmv::test::PtyPair pty;
    ASSERT_FALSE(pty.path.empty());
    Outcome feed;
    std::thread console([&] {
      feed = runFeed("serial " + pty.path + " " + dir.file("l.txt") +
                     " --repeat 3 --interval 0 --timeout 300" + (once ? " --once" : ""));
    });
    std::string frames[4];
    ASSERT_EQ(pty.read(1), "Z");
    pty.write("\x11");
    frames[0] = readFrame(pty);
    pty.write("\x06");
    frames[1] = readFrame(pty);  // left unanswered: the receiver is away
    if (!once) {
      // Back again: the first 'Z' of the gap is answered, the frame comes again, then the rest.
      ASSERT_EQ(pty.read(1), "Z");
      pty.write("\x11");
      frames[2] = readFrame(pty);
      pty.write("\x06");
      frames[3] = readFrame(pty);
      pty.write("\x06");
    }
    console.join();
    EXPECT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_NE(feed.out.find("lmvfeed: no reply to the DMX frame"), std::string::npos) << feed.out;
    if (once) {
      EXPECT_EQ(feed.code, 1) << feed.out;
      EXPECT_EQ(feed.out.find("answers again"), std::string::npos) << feed.out;
    } else {
      EXPECT_EQ(feed.code, 0) << feed.out;
      EXPECT_EQ(frames[2], frames[0]);
      EXPECT_EQ(frames[3], frames[0]);
      EXPECT_NE(feed.out.find("lmvfeed: the receiver answers again after "), std::string::npos)
          << feed.out;
    }
  }
}

}  // namespace
