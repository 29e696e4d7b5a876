// The serial receiver's state machine on an in-memory port and a hand-driven clock.
#include "engine/dmxserial.h"

#include <gtest/gtest.h>

#include <random>

#include "dmxutil.h"
#include "model/content.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "testing/fakeserialport.h"
#include "testutil.h"

using namespace lmv;
using lmv::test::dmxWith;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(uint8_t(b));
  return v;
}

std::vector<uint8_t> rleFrame(std::initializer_list<int> runs) {
  std::vector<uint8_t> body{1, 0};
  for (int r : runs) body.push_back(uint8_t(r));
  return encodeFrame(FrameDmx, body);
}

class SerialLink : public ::testing::Test {
 protected:
  SerialLink() { relink(2000); }
  // A new link on the same line (the old one closes it first).
  void relink(int timeout) {
    link.reset();
    link = std::make_unique<DmxSerial>("COM3", 38400, timeout,
                                       std::make_unique<FakeSerialPort>(line), &clock, &theatre);
  }
  // 'Z' and its answer: the link then expects a frame.
  void attend() {
    line->push({'Z'});
    link->receive();
    ASSERT_EQ(link->state(), ReadSignature);
    line->written.clear();
  }
  // Some DMX that a reopen would clear.
  void prefill() { theatre.dmxBuffer.fill(0, 4096, 9); }
  void send(const std::vector<uint8_t>& frame) {
    line->push(frame);
    link->receive();
  }
  std::string writtenText() const {
    return std::string(line->written.begin(), line->written.end());
  }

  test::LogCapture log;
  Theatre theatre;
  ManualClock clock;
  std::shared_ptr<FakeSerialPort::Line> line = std::make_shared<FakeSerialPort::Line>();
  std::unique_ptr<DmxSerial> link;
};

TEST_F(SerialLink, OpensWithTheSettings) {
  EXPECT_EQ(line->lastName, "COM3");
  EXPECT_EQ(line->lastBaud, 38400);
  EXPECT_EQ(link->state(), WaitAttention);
  EXPECT_TRUE(log.contains("Serial comm started OK"));
  link.reset();
  EXPECT_FALSE(line->open);
}

TEST_F(SerialLink, OnlyTheLastDrainedByteCountsAsAttention) {
  line->push({'a', 'b', 'Z'});
  link->receive();
  EXPECT_EQ(line->written, bytes({0x11}));
  EXPECT_EQ(link->state(), ReadSignature);
  EXPECT_TRUE(log.contains("Serial link established"));

  line->written.clear();
  link->openPort();
  line->push({'Z', 'a', 'b'});
  link->receive();
  EXPECT_TRUE(line->written.empty());
  EXPECT_EQ(link->state(), WaitAttention);
}

TEST_F(SerialLink, PlainFrameSetsItsUniversesAndAnswers) {
  attend();
  prefill();
  std::vector<uint8_t> levels(1024, 0x42);
  send(encodePlainFrame(levels, 2));
  EXPECT_EQ(line->written, bytes({0x06}));
  DmxBuffer want(4096);
  want.fill(0, 1024, 0x42);
  want.fill(1024, 4096 - 1024, 9);
  EXPECT_EQ(dmxDifferences(want, theatre.dmxBuffer), "");
  EXPECT_EQ(link->packets(), 1);
  EXPECT_EQ(link->state(), ReadSignature);  // the next frame needs no 'Z'
}

TEST_F(SerialLink, RunLengthSkipsAndCopies) {
  attend();
  prefill();
  send(rleFrame({0x83, 0x00, 0x7F}));
  EXPECT_EQ(line->written, bytes({0x06}));
  DmxBuffer want(4096);
  want.fill(0, 4096, 9);
  want.set(4, 0x7F);
  EXPECT_EQ(dmxDifferences(want, theatre.dmxBuffer), "");
}

// Every fault the link meets: its message, an answer where the protocol gives one, the
// reopen that zeroes the first 4096 channels, and the state it leaves.
TEST_F(SerialLink, FaultsReopenAndZero) {
  struct Case {
    const char* name;
    std::vector<uint8_t> input;
    const char* message;
    std::vector<uint8_t> answer;
    SerialState state;
    int packets;
  };
  std::vector<uint8_t> sig = bytes({'K', 'O', 'R', 'V', 'A', 'L', 'I', 'S'});
  auto with = [&](std::initializer_list<int> tail) {
    auto v = sig;
    for (int b : tail) v.push_back(uint8_t(b));
    return v;
  };
  std::vector<uint8_t> sevenUniverses = encodePlainFrame(std::vector<uint8_t>(4096), 6);
  sevenUniverses[13] = 7;
  const Case cases[] = {
      {"bad signature",
       bytes({'K', 'O', 'R', 'V', 'A', 'L', 'I', 'Z'}),
       "Serial comm Bad Signature error",
       {},
       WaitAttention,
       0},
      {"length 4101", with({0x10, 0x05}), "Serial comm Bad Length error", {}, WaitAttention, 0},
      {"length 1", with({0x00, 0x01}), "Serial comm Bad Length error", {}, WaitAttention, 0},
      {"frame type 4",
       with({0x00, 0x02, 4}),
       "Serial comm Bad FrameType error",
       {0x15},
       WaitAttention,
       0},
      {"compression code 2",
       encodeFrame(FrameDmx, bytes({2, 0})),
       "Serial comm Bad CompressionCode error",
       {0x06},
       ReadSignature,
       1},
      {"run-length past its bytes",
       rleFrame({0x83, 0x01, 0x7F}),
       "Serial comm Bad Parse error",
       {0x06},
       ReadSignature,
       1},
      {"seven universes", sevenUniverses, "Serial comm Bad Length error", {0x06}, ReadSignature, 1},
      {"selection count too large",
       encodeFrame(FrameSelection, bytes({0, 2, 0, 1})),
       "Serial comm Bad Parse error",
       {0x06},
       ReadSignature,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relink(2000);
    line->incoming.clear();
    attend();
    prefill();
    log.clear();
    send(c.input);
    EXPECT_TRUE(log.contains(c.message));
    EXPECT_TRUE(log.contains("Serial comm started OK"));
    EXPECT_EQ(line->written, c.answer);
    EXPECT_EQ(dmxDifferences(DmxBuffer(4096), theatre.dmxBuffer), "");
    EXPECT_EQ(link->state(), c.state);
    EXPECT_EQ(link->packets(), c.packets);
  }
}

TEST_F(SerialLink, AfterABadCompressionCodeTheNextFrameNeedsNoAttention) {
  attend();
  send(encodeFrame(FrameDmx, bytes({5, 0})));
  ASSERT_EQ(link->state(), ReadSignature);
  send(encodePlainFrame(std::vector<uint8_t>(512, 3), 1));
  EXPECT_EQ(theatre.dmxBuffer.at(511), 3);
  EXPECT_EQ(link->packets(), 2);
}

TEST_F(SerialLink, EveryTwentiethPacketIsReported) {
  attend();
  const auto frame = encodeFrame(2, {});  // type 2: accepted, nothing applied
  for (int i = 1; i <= 41; ++i) {
    log.clear();
    send(frame);
    const bool reported = log.contains("Serial " + std::to_string(i) + " packets");
    EXPECT_EQ(reported, i % 20 == 0) << i;
  }
  EXPECT_EQ(link->packets(), 41);
}

TEST_F(SerialLink, ASilentConsoleTimesOutUnlessTheTimeoutIsZero) {
  attend();
  line->push(bytes({'K', 'O', 'R'}));
  link->receive();
  clock.advance(2000);
  link->receive();
  EXPECT_FALSE(log.contains("Timeout"));  // deadline not yet passed
  clock.advance(1);
  link->receive();
  EXPECT_TRUE(log.contains("Serial comm Timeout error"));
  EXPECT_EQ(link->state(), WaitAttention);

  log.clear();
  relink(0);
  attend();
  line->push(bytes({'K', 'O', 'R'}));
  link->receive();
  clock.advance(1000000);
  link->receive();
  EXPECT_FALSE(log.contains("Timeout"));
  EXPECT_EQ(link->state(), ReadSignature);
}

TEST_F(SerialLink, WaitingForAttentionHasNoDeadline) {
  clock.advance(100000);
  link->receive();
  EXPECT_FALSE(log.contains("Timeout"));
  EXPECT_EQ(link->state(), WaitAttention);
}

TEST_F(SerialLink, ReadAndWriteFailures) {
  attend();
  line->readFails = true;
  log.clear();
  link->receive();
  EXPECT_TRUE(log.contains("Serial comm Bad Read error"));
  EXPECT_EQ(line->written, bytes({0x15}));
  line->readFails = false;

  // The device is gone: a bad frame's reopen fails, and each later frame tries once more,
  // saying so once, naming the device, for as long as the failure stays the same.
  attend();
  line->openResult = SerialOpen::badHandle;
  line->openProblem = "cannot open serial device /dev/ttyS2: No such file or directory";
  const std::string gone =
      "Serial comm Bad Handle error: cannot open serial device /dev/ttyS2: No such file or "
      "directory";
  log.clear();
  send(bytes({'K', 'O', 'R', 'V', 'A', 'L', 'I', 'Z'}));
  EXPECT_EQ(link->state(), LinkClosed);
  const int opens = line->opens;
  for (int frame = 0; frame < 600; ++frame) link->receive();
  EXPECT_EQ(line->opens, opens + 600);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Serial comm Bad Signature error", gone}));
  EXPECT_EQ(link->openFailure(), gone);
  // Picked again by the user: the same failure is said again.
  link->openPort();
  EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), gone), 2);
  // A port that says nothing of its own is named by its device.
  line->openProblem.clear();
  link->receive();
  EXPECT_TRUE(log.contains("Serial comm Bad Handle error: /dev/ttyS2"));
  line->openResult = SerialOpen::badSetState;
  link->receive();
  link->receive();
  EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(),
                       "Serial comm Bad SetCommState error: /dev/ttyS2"),
            1);
  line->openResult = SerialOpen::badGetState;
  link->receive();
  EXPECT_TRUE(log.contains("Serial comm Bad GetCommState error"));
  line->openResult = SerialOpen::ok;
  link->receive();
  EXPECT_EQ(link->state(), WaitAttention);
  EXPECT_EQ(link->openFailure(), "");
  // Gone again after it worked: a change of state, said again.
  line->openResult = SerialOpen::badSetState;
  log.clear();
  link->openPort();
  link->receive();
  EXPECT_EQ(log.messages,
            std::vector<std::string>{"Serial comm Bad SetCommState error: /dev/ttyS2"});
  line->openResult = SerialOpen::ok;
  link->receive();

  line->writeFails = true;
  log.clear();
  line->push({'Z'});
  link->receive();
  EXPECT_TRUE(log.contains("Serial comm Bad Write error"));
  EXPECT_EQ(link->state(), WaitAttention);
}

TEST_F(SerialLink, AFrameArrivingByteByByteTakesSeveralCalls) {
  attend();
  line->readChunk = 1;
  line->push(encodePlainFrame(std::vector<uint8_t>(512, 1), 1));
  int calls = 0;
  while (link->packets() == 0 && calls < 1000) {
    link->receive();
    ++calls;
  }
  EXPECT_EQ(link->packets(), 1);
  EXPECT_GT(calls, 40);  // at most 12 reads per call
  EXPECT_EQ(theatre.dmxBuffer.at(511), 1);
}

TEST_F(SerialLink, SelectionMarksHandlesAndGroupMembers) {
  ObjectList& list = *theatre.content->objectList;
  Riser* lone = list.newRiser();
  Riser* member = list.newRiser();
  Riser* other = list.newRiser();
  Group* g = list.newGroup();
  ASSERT_EQ(g->addMember(member), 1);
  lone->fixtureHandle = 300;
  g->fixtureHandle = 7;
  other->fixtureHandle = 8;
  other->marked = 1;
  attend();
  const uint16_t handles[] = {7, 300};
  send(encodeSelectionFrame(handles));
  EXPECT_EQ(lone->marked, 1);
  EXPECT_EQ(g->marked, 1);
  EXPECT_EQ(member->marked, 1);
  EXPECT_EQ(other->marked, 0);
  send(encodeSelectionFrame({}));
  for (const auto& o : list.objects()) EXPECT_EQ(o->marked, 0);
}

// Random bytes in every state: the link never reads or writes outside its buffers (the
// sanitizer build checks) and always ends in a state of the machine.
TEST_F(SerialLink, RandomBytesInEveryState) {
  std::mt19937 rng(11);
  test::LogCapture quiet;
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> noise(size_t(rng() % 600));
    for (auto& b : noise) b = uint8_t(rng());
    // Start some rounds from a valid header so the later states see noise too.
    if (round % 3 == 0) {
      line->push({'Z'});
      auto head = encodeFrame(int(rng() % 5), std::vector<uint8_t>(rng() % 64));
      head.resize(size_t(rng() % head.size() + 1));
      line->push(head);
    }
    line->push(noise);
    for (int i = 0; i < 3; ++i) link->receive();
    clock.advance(int64_t(rng() % 3000));
    ASSERT_LE(int(link->state()), int(ReadBody));
    ASSERT_EQ(theatre.dmxBuffer.size(), 4096);
  }
}

}  // namespace

namespace {

// A frame whose body stops short: the deadline of the body step ends it, the buffer is zeroed
// and the link waits for a new 'Z'; the half frame is not applied.
TEST_F(SerialLink, ABodyCutShortTimesOut) {
  attend();
  auto frame = encodePlainFrame(std::vector<uint8_t>(1024, 7), 2);
  frame.resize(frame.size() - 100);
  send(frame);
  EXPECT_EQ(link->state(), ReadBody);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 0);
  clock.advance(2001);
  link->receive();
  EXPECT_TRUE(log.contains("Serial comm Timeout error"));
  EXPECT_EQ(link->state(), WaitAttention);
  EXPECT_EQ(link->packets(), 0);
  EXPECT_TRUE(line->written.empty());
}

}  // namespace
