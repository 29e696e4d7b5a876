#include "platform/ola/oladmxsource.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ola/DmxBuffer.h>
#include <ola/client/StreamingClient.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../core/dmxutil.h"
#include "base/runlog.h"
#include "dmx/levels.h"
#include "engine/dmxsimulator.h"
#include "model/theatre.h"
#include "platform/settings.h"
#include "platform/sharedblock.h"
#include "privateolad.h"
#include "testing/memorysharedblock.h"
#include "values/value.h"

namespace lmv {
namespace {

using namespace std::chrono_literals;
using testing::PrivateOlad;
using Clock = std::chrono::steady_clock;

constexpr const char* kConnected = "Network DMX: connected to olad";
constexpr const char* kNotRunning = "Network DMX: olad not running, retrying";

// Repeats `step` until `done` holds or the (generous) deadline passes.
bool pollUntil(const std::function<bool()>& done, const std::function<void()>& step = {},
               std::chrono::milliseconds limit = 15s) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (step) step();
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

ola::DmxBuffer levels(std::vector<uint8_t> values) {
  ola::DmxBuffer buffer;
  buffer.Set(values.data(), static_cast<unsigned>(values.size()));
  return buffer;
}

std::vector<uint8_t> universe(const std::vector<uint8_t>& buffer, int k) {
  return std::vector<uint8_t>(buffer.begin() + k * 512, buffer.begin() + (k + 1) * 512);
}

std::vector<uint8_t> padded(std::vector<uint8_t> values) {
  values.resize(512, 0);
  return values;
}

// The log's status messages of a test, in order.
class StatusCapture {
 public:
  StatusCapture() {
    setStatusSink([this](const char* text) { messages.emplace_back(text); });
  }
  ~StatusCapture() { setStatusSink({}); }
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& m : messages) n += m == text;
    return n;
  }
  std::vector<std::string> messages;
};

class OlaSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  void startOlad() {
    if (!netns.ok()) GTEST_SKIP() << netns.reason();
    std::string error;
    if (!olad.start(error)) {
      if (error.find("not installed") != std::string::npos ||
          error.find("another olad") != std::string::npos)
        GTEST_SKIP() << error;
      FAIL() << error;
    }
  }

  // A sender of its own, as a console or ola_streaming_client would be.
  bool connectSender() {
    ola::client::StreamingClient::Options options;
    options.auto_start = false;
    sender = std::make_unique<ola::client::StreamingClient>(options);
    return sender->Setup();
  }

  // Takes one frame into `buffer`, as the DMX step does.
  bool frame() { return source.takeLatest(buffer); }

  // Sends the values on every poll until the buffer holds them at buffer universe k: the first
  // frames may come before olad has taken the registration.
  ::testing::AssertionResult arrives(unsigned olaUniverse, int k,
                                     const std::vector<uint8_t>& values) {
    const auto sent = levels(values);
    const auto expected = padded(values);
    if (pollUntil([&] { return frame() && universe(buffer, k) == expected; },
                  [&] { sender->SendDmx(olaUniverse, sent); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "universe " << olaUniverse << " never reached buffer universe " << k
           << "; olad said: " << olad.outputTail();
  }

  // First in, last out: everything below lives in the namespace.
  testing::NetworkNamespace netns;
  PrivateOlad olad;
  OlaDmxSource source{50ms};
  std::unique_ptr<ola::client::StreamingClient> sender;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096 + 100, 0xEE);
};

TEST_F(OlaSourceTest, UniversesOfTheRangeFillTheBufferInOrder) {
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(connectSender());
  struct Case {
    NetworkDmxRange range;
    unsigned olaUniverse;
    int bufferUniverse;
  } cases[] = {{{1, 8}, 1, 0}, {{1, 8}, 2, 1}, {{1, 8}, 8, 7}, {{5, 2}, 6, 1}, {{0, 3}, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "range " << c.range.first << "," << c.range.count
                                      << " universe " << c.olaUniverse);
    source.start(c.range);
    const std::vector<uint8_t> values = {255, 128, 3, static_cast<uint8_t>(c.olaUniverse)};
    EXPECT_TRUE(arrives(c.olaUniverse, c.bufferUniverse, values));
    // Bytes past the range are the caller's and stay as they were.
    EXPECT_EQ(buffer.back(), 0xEE);
  }
}

TEST_F(OlaSourceTest, AShortFrameStillReplacesTheWholeUniverse) {
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(connectSender());
  source.start({1, 2});
  EXPECT_TRUE(arrives(2, 1, std::vector<uint8_t>(512, 77)));
  EXPECT_TRUE(arrives(2, 1, {9, 8, 7}));
  // The other universe was never sent: it reads as silence, not as what the caller had.
  EXPECT_EQ(universe(buffer, 0), std::vector<uint8_t>(512, 0));
}

TEST_F(OlaSourceTest, PickedAgainTheLastFramesStayUntilTheRangeChanges) {
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(connectSender());
  source.start({1, 2});
  ASSERT_TRUE(arrives(1, 0, {1, 2, 3}));
  source.stop();
  source.start({1, 2});
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  EXPECT_TRUE(frame());
  EXPECT_EQ(universe(buffer, 0), padded({1, 2, 3}));
  source.start({2, 2});
  EXPECT_TRUE(frame());
  EXPECT_EQ(universe(buffer, 0), std::vector<uint8_t>(512, 0));
}

TEST_F(OlaSourceTest, OladGoingAwayAndComingBackIsReportedOnceEachWay) {
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  StatusCapture status;
  source.start({1, 8});
  ASSERT_TRUE(pollUntil([&] { return frame() && status.count(kConnected) == 1; }));
  ASSERT_TRUE(connectSender());
  ASSERT_TRUE(arrives(1, 0, {10, 20, 30}));

  olad.kill();
  ASSERT_TRUE(pollUntil([&] { return frame() && status.count(kNotRunning) == 1; }));
  // Frames go on through many failed retries with the last values and no further message.
  const auto retries = Clock::now() + 400ms;
  while (Clock::now() < retries) {
    EXPECT_TRUE(frame());
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(universe(buffer, 0), padded({10, 20, 30}));
  EXPECT_EQ(status.messages, (std::vector<std::string>{kConnected, kNotRunning}));

  startOlad();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(pollUntil([&] { return frame() && status.count(kConnected) == 2; }));
  ASSERT_TRUE(connectSender());
  EXPECT_TRUE(arrives(1, 0, {40, 50, 60}));
  EXPECT_EQ(status.messages, (std::vector<std::string>{kConnected, kNotRunning, kConnected}));
}

TEST_F(OlaSourceTest, WithoutOladTheFrameSideNeverWaits) {
  if (testing::portAnswers(testing::kOlaRpcPort)) GTEST_SKIP() << "an olad runs on this machine";
  StatusCapture status;
  OlaDmxSource slow(std::chrono::hours(1));
  slow.start({1, 8});
  ASSERT_TRUE(pollUntil([&] { return slow.takeLatest(buffer) && status.count(kNotRunning) == 1; }));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(slow.takeLatest(buffer));
  EXPECT_EQ(status.messages, std::vector<std::string>{kNotRunning});
  EXPECT_EQ(universe(buffer, 0), std::vector<uint8_t>(512, 0));
  // Nobody started a daemon on our behalf.
  EXPECT_FALSE(testing::portAnswers(testing::kOlaRpcPort));
  // Stopping does not sit out the hour between attempts.
  const auto before = Clock::now();
  slow.stop();
  EXPECT_LT(Clock::now() - before, 10s);
  EXPECT_EQ(slow.link(), OlaDmxSource::Link::idle);
}

// Raw packets as a console sends them, to olad's inputs on the loopback interface.
std::vector<uint8_t> artDmx(uint16_t portAddress, const std::vector<uint8_t>& values) {
  std::vector<uint8_t> p = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
  const auto le16 = [&](unsigned v) { p.push_back(v & 0xFF), p.push_back(v >> 8); };
  const auto be16 = [&](unsigned v) { p.push_back(v >> 8), p.push_back(v & 0xFF); };
  le16(0x5000);    // OpDmx
  be16(14);        // protocol version
  p.push_back(0);  // sequence off
  p.push_back(0);  // physical
  le16(portAddress);
  be16(static_cast<unsigned>(values.size()));
  p.insert(p.end(), values.begin(), values.end());
  return p;
}

std::vector<uint8_t> e131Data(uint16_t universe, uint8_t sequence,
                              const std::vector<uint8_t>& values) {
  std::vector<uint8_t> p;
  const auto be16 = [&](unsigned v) { p.push_back(v >> 8), p.push_back(v & 0xFF); };
  const auto be32 = [&](unsigned v) { be16(v >> 16), be16(v & 0xFFFF); };
  const unsigned slots = static_cast<unsigned>(values.size()) + 1;  // with the start code
  const unsigned total = 125 + slots;
  be16(0x0010);  // preamble size
  be16(0);       // postamble size
  for (char c : std::string("ASC-E1.17", 9)) p.push_back(static_cast<uint8_t>(c));
  p.insert(p.end(), 3, 0);
  be16(0x7000 | (total - 16));  // root layer
  be32(4);
  for (uint8_t i = 0; i < 16; ++i) p.push_back(0xA0 + i);  // sender id
  be16(0x7000 | (total - 38));                             // framing layer
  be32(2);
  std::string name = "lumivor test";
  name.resize(64, '\0');
  p.insert(p.end(), name.begin(), name.end());
  p.push_back(100);  // priority
  be16(0);           // synchronisation universe
  p.push_back(sequence);
  p.push_back(0);  // options
  be16(universe);
  be16(0x7000 | (total - 115));  // DMP layer
  p.push_back(0x02);
  p.push_back(0xA1);
  be16(0);  // first property address
  be16(1);  // address increment
  be16(slots);
  p.push_back(0);  // start code
  p.insert(p.end(), values.begin(), values.end());
  return p;
}

// To a unicast address, or to a multicast group through the interface with `from`.
void sendUdp(const std::vector<uint8_t>& packet, uint16_t port, const char* to = "127.0.0.1",
             const char* from = nullptr) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (from) {
    in_addr source{};
    inet_pton(AF_INET, from, &source);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &source, sizeof source);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, to, &address.sin_addr);
  sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&address),
         sizeof address);
  close(fd);
}

// The private olad patches Art-Net input 0 to universe 1 and E1.31 input 0 to universe 2.
TEST_F(OlaSourceTest, ArtNetOnLoopbackReachesTheBuffer) {
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  source.start({1, 8});
  const std::vector<uint8_t> values = padded({11, 22, 33});
  EXPECT_TRUE(pollUntil([&] { return frame() && universe(buffer, 0) == values; },
                        [&] { sendUdp(artDmx(1, values), 6454); }))
      << olad.outputTail();
}

// sACN as consoles send it: multicast to the universe's group (239.255.0.2 for universe 2),
// here over the namespace's own veth pair.
TEST_F(OlaSourceTest, SacnMulticastReachesTheBuffer) {
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  source.start({1, 8});
  const std::vector<uint8_t> values = padded({44, 55, 66, 77});
  uint8_t sequence = 0;
  EXPECT_TRUE(pollUntil([&] { return frame() && universe(buffer, 1) == values; },
                        [&] {
                          sendUdp(e131Data(2, ++sequence, values), 5568, "239.255.0.2",
                                  testing::kSacnInterfaceAddress);
                        }))
      << olad.outputTail();
}

// The engine with the real source: a frame that has arrived is decoded by the next step.
TEST_F(OlaSourceTest, TheStepAfterAFrameArrivesDecodesIt) {
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(connectSender());
  Theatre theatre;
  Value* v = test::channelValue(theatre, 512 + 9);  // universe 2, channel 10
  MemorySettings settings;
  settings.writeInt(kPreferencesKey, "OlaUniverseCount", 2);
  OlaDmxSource* ola = nullptr;
  DmxPlatform platform;
  platform.settings = &settings;
  platform.openSharedBlock = [] { return std::make_unique<MemorySharedBlock>(8113); };
  platform.newNetworkSource = [&ola] {
    auto made = std::make_unique<OlaDmxSource>(50ms);
    ola = made.get();
    return made;
  };
  DmxSimulator sim(std::move(platform));
  sim.setTheatre(&theatre);
  sim.selectSource(DmxNetwork);
  ASSERT_NE(ola, nullptr);
  std::vector<uint8_t> values(10, 0);
  values[9] = 1;
  // Registration is asynchronous: send until frames get through.
  ASSERT_TRUE(pollUntil([&] { return ola->framesReceived() > 0; },
                        [&] { sender->SendDmx(2, levels(values)); }));
  // Frames of the warm-up may still be on their way; olad keeps a universe's frames in order,
  // so once a marker frame is decoded none of them is left to be taken for a later one.
  values[9] = 2;
  ASSERT_TRUE(sender->SendDmx(2, levels(values)));
  ASSERT_TRUE(pollUntil([&] {
    sim.stepDmx(0);
    return theatre.dmxBuffer.at(512 + 9) == 2;
  }));
  for (uint8_t level : {60, 61, 255, 0}) {
    SCOPED_TRACE(int(level));
    values[9] = level;
    const uint64_t before = ola->framesReceived();
    ASSERT_TRUE(sender->SendDmx(2, levels(values)));
    ASSERT_TRUE(pollUntil([&] { return ola->framesReceived() > before; }));
    sim.stepDmx(0);
    EXPECT_EQ(theatre.dmxBuffer.at(512 + 9), level);
    EXPECT_EQ(v->currentValue(), level);
  }
}

struct Outcome {
  int code;
  std::string out;  // standard output and error together
};

Outcome runCommand(const std::string& command) {
  Outcome r{-1, {}};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char chunk[512];
  while (size_t n = fread(chunk, 1, sizeof chunk, p)) r.out.append(chunk, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string lineStarting(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(start, 0) == 0) return line;
  return "<no line " + start + ">";
}

// lmvbatch as the monitor, the test as ola_streaming_client: the demo rig follows the levels.
TEST_F(OlaSourceTest, LmvbatchFollowsAStreamingClient) {
  const std::string demo = std::string(LMV_SOURCE_DIR) + "/data/Theatres/default.ttr";
  const std::string levelsFile = std::string(LMV_SOURCE_DIR) + "/data/Theatres/demo-levels.txt";
  const std::string batch = LMVBATCH_PATH;
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  const Outcome expected = runCommand(batch + " dump " + demo + " --dmx " + levelsFile);
  ASSERT_EQ(expected.code, 0) << expected.out;
  const LevelsResult demoLevels = readLevelsFile(levelsFile);
  ASSERT_TRUE(demoLevels.ok);
  std::vector<uint8_t> first(512, 0);
  for (const Level& l : demoLevels.levels)
    if (l.channel < 512) first[size_t(l.channel)] = uint8_t(l.value);

  ASSERT_TRUE(connectSender());
  std::atomic<bool> done{false};
  std::thread console([&] {
    const ola::DmxBuffer frame = levels(first);
    while (!done.load()) {
      sender->SendDmx(1, frame);
      std::this_thread::sleep_for(10ms);
    }
  });
  // An empty registry: the universes come from the option alone.
  const std::string registry = olad.folder() + "/registry.reg";
  const Outcome monitor = runCommand("LMV_REGISTRY=" + registry + " " + batch + " dump " + demo +
                                     " --source ola:1,2 --frames 60 --interval 25 --channels");
  done = true;
  console.join();
  ASSERT_EQ(monitor.code, 0) << monitor.out;
  EXPECT_NE(monitor.out.find("lmvbatch: Network DMX: connected to olad"), std::string::npos)
      << monitor.out;
  EXPECT_EQ(lineStarting(monitor.out, "light 8 "), lineStarting(expected.out, "light 8 "));
  EXPECT_NE(lineStarting(monitor.out, "light 8 ").find(" pan -39.288 "), std::string::npos);
}

// README's shell recipe: the list on standard input, with a pause before its end so that olad
// takes the frame before the client goes.
TEST_F(OlaSourceTest, TheReadmeStreamingClientRecipeDelivers) {
  const std::string client = testing::findProgram("ola_streaming_client");
  if (client.empty()) GTEST_SKIP() << "ola_streaming_client is not installed";
  startOlad();
  if (HasFatalFailure() || IsSkipped()) return;
  source.start({1, 1});
  ASSERT_TRUE(pollUntil([&] { return source.link() == OlaDmxSource::Link::connected; }));
  // Registration is asynchronous: the recipe runs again until a frame got through.
  const auto deadline = Clock::now() + 30s;
  bool arrived = false;
  while (!arrived && Clock::now() < deadline) {
    const Outcome r = runCommand("(echo 255,128,0,0,255; sleep 0.3) | " + client + " -u 1");
    ASSERT_EQ(r.code, 0) << r.out;
    arrived = frame() && universe(buffer, 0) == padded({255, 128, 0, 0, 255});
  }
  EXPECT_TRUE(arrived) << olad.outputTail();
}

TEST(LmvbatchOla, BadUniverseNumbersAreUsageErrorsAndNoOladIsAMessage) {
  const std::string demo = std::string(LMV_SOURCE_DIR) + "/data/Theatres/default.ttr";
  const std::string batch = LMVBATCH_PATH;
  for (const char* source : {"ola:1,65", "ola:x", "olaf", "ola:1,0"}) {
    SCOPED_TRACE(source);
    const Outcome r = runCommand(batch + " dump " + demo + " --source " + source + " --frames 1");
    EXPECT_EQ(r.code, 2) << r.out;
  }
  // Where no olad can be: zeros from a daemon that never answered are no reading.
  testing::NetworkNamespace netns;
  if (!netns.ok()) GTEST_SKIP() << netns.reason();
  const Outcome r = runCommand("LMV_REGISTRY=/nonexistent/registry.reg " + batch + " dump " + demo +
                               " --source ola --frames 5 --interval 10");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("lmvbatch: Network DMX: olad not running, retrying"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("lmvbatch: Network DMX: olad did not answer within the 5 frames"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("light 8 "), std::string::npos);
}

}  // namespace
}  // namespace lmv
