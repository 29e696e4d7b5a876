/*
 * Checks how the network DMX source gets its range of universes and how the simulator uses it. The
 * range can come from an option text that overrides the stored range, from the stored preferences
 * with defaults and clamps, or from the boxes typed in the preferences dialog, and each path is
 * tested on its own. FakeNetworkSource replaces the receiver, so a test sets the frame it returns
 * and can make it report busy. The NetworkStep fixture builds a simulator whose platform hands out
 * that fake. Selecting or starting the network source records the range on the fake, and each step
 * copies the fake's frame into the theatre's DMX buffer.
 */
#include "dmx/networksource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "dmxutil.h"
#include "platform/settings.h"
#include "testing/memorysharedblock.h"
#include "testutil.h"

namespace lmv {
namespace {

// Each case starts from the range {2, 5}, as if read from settings. A text that parses replaces
// it, and any failure must leave it untouched and fill the error. From the cases: an empty text
// keeps the settings, ':3' replaces only the first universe, the count must lie in 1 to 64 and the
// first in 0 to 65535, and a space, a trailing comma, a third field or a missing colon is refused.
TEST(NetworkDmxRange, SourceOptionText) {
  struct Case {
    const char* text;
    bool ok;
    int first;
    int count;
  } cases[] = {
      {"", true, 2, 5},       {":3", true, 3, 5},           {":0,1", true, 0, 1},
      {":1,64", true, 1, 64}, {":65535,2", true, 65535, 2}, {":1,65", false, 0, 0},
      {":1,0", false, 0, 0},  {":-1", false, 0, 0},         {":", false, 0, 0},
      {":1,", false, 0, 0},   {":1,2,3", false, 0, 0},      {"3", false, 0, 0},
      {": 1", false, 0, 0},   {":65536", false, 0, 0},      {":99999999999999", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NetworkDmxRange range{2, 5};  // what the settings said
    std::string error;
    ASSERT_EQ(parseNetworkDmxRange(c.text, range, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(range, (NetworkDmxRange{c.first, c.count}));
    } else {
      EXPECT_FALSE(error.empty());
      // A refused text must not half-apply: ':1,65' has a valid first universe of 1, yet the range
      // stays {2, 5}.
      EXPECT_EQ(range, (NetworkDmxRange{2, 5}));
    }
  }
}

// Each stored value outside its limits is clamped to the nearest limit and logs one warning. A
// count of 500 becomes 64 and 0 becomes 1, and with nothing stored the range is {1, 8}.
TEST(NetworkDmxRange, PreferencesWithDefaultsAndLimits) {
  struct Case {
    const char* name;
    int first;  // -1000: not stored
    int count;
    NetworkDmxRange expected;
    const char* warning;  // "" for none
  } cases[] = {
      {"nothing stored", -1000, -1000, {1, 8}, ""},
      {"both stored", 17, 4, {17, 4}, ""},
      {"count above the limit",
       1,
       500,
       {1, 64},
       "OlaUniverseCount 500 is out of range 1 to 64; 64 is used"},
      {"count zero", 1, 0, {1, 1}, "OlaUniverseCount 0 is out of range 1 to 64; 1 is used"},
      {"negative first",
       -5,
       2,
       {0, 2},
       "OlaFirstUniverse -5 is out of range 0 to 65535; 0 is used"},
      {"first above the limit",
       70000,
       2,
       {65535, 2},
       "OlaFirstUniverse 70000 is out of range 0 to 65535; 65535 is used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    MemorySettings store;
    // The -1000 marker leaves the key absent, so the reader falls back to its default for it.
    if (c.first != -1000) store.writeInt(kPreferencesKey, "OlaFirstUniverse", c.first);
    if (c.count != -1000) store.writeInt(kPreferencesKey, "OlaUniverseCount", c.count);
    EXPECT_EQ(readNetworkDmxRange(store), c.expected);
    EXPECT_EQ(log.problems(),
              *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
  // A value of the wrong type keeps the defaults from there on.
  MemorySettings store;
  store.writeString(kPreferencesKey, "OlaFirstUniverse", "5");
  store.writeInt(kPreferencesKey, "OlaUniverseCount", 3);
  // The first universe is stored as text, so the valid count of 3 written after it is not used
  // either, and {1, 8} comes back whole.
  EXPECT_EQ(readNetworkDmxRange(store), (NetworkDmxRange{1, 8}));
}

// networkRangeFromText takes the two boxes and a fallback of {5, 8}. A box that is empty or not a
// number keeps the fallback's value. A number out of range is clamped and described, and the two
// messages are joined by a newline, first universe before count. The warning starts as 'stale' to
// prove the call overwrites it, with an empty string when nothing was clamped.
TEST(NetworkDmxRange, TypedInThePreferencesWithAWarningOnAClamp) {
  // The lowest first universe is the settings reader's.
  const int low = clampNetworkDmxRange(-1000, 8).first;
  const std::string lowText = std::to_string(low);
  struct Case {
    std::string first, count;
    int wantFirst, wantCount;
    std::string warning;
  } cases[] = {
      {"3", "16", 3, 16, ""},
      {"2", "64", 2, 64, ""},
      {"2", "100", 2, 64, "Universe count 100 is out of range (1 to 64): 64 is used"},
      {"70000", "0", 65535, 1,
       "First universe 70000 is out of range (" + lowText +
           " to 65535): 65535 is used\nUniverse count 0 is out of range (1 to 64): 1 is used"},
      {"-4", "x", low, 8,
       "First universe -4 is out of range (" + lowText + " to 65535): " + lowText + " is used"},
      {"", "", 5, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + "," + c.count);
    std::string warning = "stale";
    const NetworkDmxRange r = networkRangeFromText(c.first, c.count, {5, 8}, warning);
    EXPECT_EQ(r.first, c.wantFirst);
    EXPECT_EQ(r.count, c.wantCount);
    EXPECT_EQ(warning, c.warning);
  }
}

// The buffer holds count × 512 channels but never less than eight universes: 1 and 8 universes
// both give 4096, 9 give 4608 and 64 give 32768.
TEST(NetworkDmxRange, BufferSizeNeverBelowEightUniverses) {
  EXPECT_EQ((NetworkDmxRange{1, 1}).bufferSize(), 4096);
  EXPECT_EQ((NetworkDmxRange{1, 8}).bufferSize(), 4096);
  EXPECT_EQ((NetworkDmxRange{1, 9}).bufferSize(), 4608);
  EXPECT_EQ((NetworkDmxRange{1, 64}).bufferSize(), 32768);
}

// A network source whose receiver is the test: it says what arrived and when it is busy.
struct FakeNetwork {
  // Every range passed to start, in call order, so a test sees how often the receiver was started
  // and with what.
  std::vector<NetworkDmxRange> starts;
  int stops = 0;
  // The frame that takeLatest hands out: 64 universes of 512 channels, the largest count a range
  // allows.
  std::vector<uint8_t> latest = std::vector<uint8_t>(64 * 512, 0);
  // While set, takeLatest reports no new frame and copies nothing.
  bool busy = false;
};

class FakeNetworkSource : public NetworkDmxSource {
 public:
  explicit FakeNetworkSource(FakeNetwork& fake) : fake(fake) {}
  void start(const NetworkDmxRange& range) override { fake.starts.push_back(range); }
  void stop() override { ++fake.stops; }
  bool hasConnected() const override { return true; }
  // Copies the smaller of the two sizes, so a buffer shorter than 64 universes gets only its
  // leading channels.
  bool takeLatest(std::span<uint8_t> out) override {
    if (fake.busy) return false;
    std::memcpy(out.data(), fake.latest.data(), std::min(out.size(), fake.latest.size()));
    return true;
  }

 private:
  FakeNetwork& fake;
};

class NetworkStep : public ::testing::Test {
 protected:
  // Builds a fresh simulator on the fixture's settings, clock and fake. Without the network
  // factory, the platform has no way to make a network source. The simulator is kept in sim so
  // that the returned reference stays valid for the whole test.
  DmxSimulator& engine(bool withNetwork = true) {
    DmxPlatform p;
    p.settings = &settings;
    p.clock = &clock;
    p.openSharedBlock = [] { return std::make_unique<MemorySharedBlock>(8113); };
    if (withNetwork)
      p.newNetworkSource = [this] { return std::make_unique<FakeNetworkSource>(fake); };
    sim = std::make_unique<DmxSimulator>(std::move(p));
    sim->setTheatre(&theatre);
    return *sim;
  }
  Theatre theatre;
  MemorySettings settings;
  ManualClock clock;
  FakeNetwork fake;
  std::unique_ptr<DmxSimulator> sim;
};

TEST_F(NetworkStep, PickedItFillsItsUniversesAndABusyReceiverKeepsLastFrame) {
  settings.writeInt(kPreferencesKey, "OlaFirstUniverse", 3);
  settings.writeInt(kPreferencesKey, "OlaUniverseCount", 10);
  // 9 × 512 + 4 = 4612 lies past the eight-universe floor of 4096, so this channel exists only if
  // the buffer grew to ten universes.
  const int channel = 9 * 512 + 4;  // in the tenth universe
  Value* v = test::channelValue(theatre, channel);
  DmxSimulator& sim = engine();
  sim.selectSource(DmxNetwork);
  EXPECT_EQ(sim.dmxSource, DmxNetwork);
  ASSERT_EQ(fake.starts, std::vector<NetworkDmxRange>{(NetworkDmxRange{3, 10})});

  fake.latest[channel] = 200;
  sim.stepDmx(0);
  // Ten universes give 10 × 512 = 5120 channels.
  ASSERT_EQ(theatre.dmxBuffer.size(), 5120);
  EXPECT_EQ(theatre.dmxBuffer.at(channel), 200);
  EXPECT_EQ(v->currentValue(), 200);

  // A busy receiver: the step must keep the previous frame rather than pick up the new value 7.
  fake.busy = true;
  fake.latest[channel] = 7;
  sim.stepDmx(100);
  EXPECT_EQ(theatre.dmxBuffer.at(channel), 200);
  EXPECT_EQ(v->currentValue(), 200);
  fake.busy = false;
  sim.stepDmx(200);
  EXPECT_EQ(v->currentValue(), 7);

  // Another source: the receiver stops and the buffer goes back to eight universes.
  sim.selectSource(DmxSimulate);
  // Picking another source stops the receiver exactly once.
  EXPECT_EQ(fake.stops, 1);
  sim.stepDmx(300);
  EXPECT_EQ(theatre.dmxBuffer.size(), 4096);
}

TEST_F(NetworkStep, BufferSizeFollowsTheUniverseCount) {
  DmxSimulator& sim = engine();
  // The last case goes from 64 back down to 2 universes, so the buffer must shrink too, to the
  // floor of 4096.
  for (auto [count, size] : {std::pair{1, 4096}, {8, 4096}, {9, 4608}, {64, 32768}, {2, 4096}}) {
    SCOPED_TRACE(count);
    sim.startNetworkSource({1, count});
    sim.dmxSource = DmxNetwork;
    // Writes the last channel of the requested range. For count 9 that is index 4607, which fits
    // only if the buffer grew to 4608.
    fake.latest[size_t(count) * 512 - 1] = uint8_t(count);
    sim.stepDmx(0);
    EXPECT_EQ(theatre.dmxBuffer.size(), size);
    EXPECT_EQ(theatre.dmxBuffer.at(count * 512 - 1), count);
  }
}

// Without a network factory, picking the network source logs that it is missing. Stepping then
// leaves the buffer's contents and its eight-universe size alone.
TEST_F(NetworkStep, WithoutANetworkSourceThePickSaysSoAndFramesGoOn) {
  test::LogCapture log;
  DmxSimulator& sim = engine(false);
  theatre.dmxBuffer.set(0, 42);
  sim.selectSource(DmxNetwork);
  EXPECT_TRUE(log.contains("Network DMX: not available in this build"));
  sim.stepDmx(0);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 42);
  EXPECT_EQ(theatre.dmxBuffer.size(), 4096);
}

// Fixes the network source's number at 16 and its caption text.
TEST(DmxSources, NetworkNumberAndCaption) {
  EXPECT_EQ(DmxNetwork, 16);
  EXPECT_STREQ(dmxSourceCaption(DmxNetwork), "&DMX=Network(F5)");
}

}  // namespace
}  // namespace lmv
