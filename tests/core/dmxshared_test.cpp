// The shared-block source through the engine's step, on an in-memory block.
#include <gtest/gtest.h>

#include "dmx/dmxwire.h"
#include "dmx/sharedblockreader.h"
#include "dmxutil.h"
#include "model/content.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "testutil.h"

using namespace lmv;
using lmv::test::channelValue;

namespace {

class SharedSource : public ::testing::Test {
 protected:
  // A block of the size the writer would make for u universes and h handles.
  void setUpBlock(int universes, int handles, int64_t size = 0) {
    engine =
        std::make_unique<test::Engine>(size_t(size ? size : sharedBlockSize(universes, handles)));
    engine->sim->dmxSource = DmxFile;
  }
  void write(int universes, std::vector<int32_t> handles, std::vector<uint8_t> levels) {
    ASSERT_TRUE(writeBlock(engine->block->bytes, levels, universes, handles));
  }
  void step() { engine->sim->stepDmx(0); }

  test::LogCapture log;
  Theatre theatre;
  std::unique_ptr<test::Engine> engine;
};

TEST_F(SharedSource, FourUniversesLeaveTheRestOfTheBuffer) {
  setUpBlock(4, 0);
  theatre.dmxBuffer.fill(0, 4096, 9);
  write(4, {}, std::vector<uint8_t>(2048, 1));
  step();
  DmxBuffer want(4096);
  want.fill(0, 2048, 1);
  want.fill(2048, 2048, 9);
  EXPECT_EQ(dmxDifferences(want, theatre.dmxBuffer), "");
  EXPECT_EQ(engine->block->locks, 1);
  EXPECT_EQ(engine->block->unlocks, 1);
}

TEST_F(SharedSource, TwelveUniversesGrowTheBuffer) {
  setUpBlock(12, 0);
  std::vector<uint8_t> levels(6144);
  for (size_t c = 0; c < levels.size(); ++c) levels[c] = uint8_t(c * 7);
  write(12, {}, levels);
  step();
  DmxBuffer want(6144);
  want.write(0, levels);
  EXPECT_EQ(dmxDifferences(want, theatre.dmxBuffer), "");
}

TEST_F(SharedSource, SelectionFollowsHandlesThroughGroups) {
  setUpBlock(1, 2);
  ObjectList& list = *theatre.content->objectList;
  Riser* fixture = list.newRiser();
  Riser* inner = list.newRiser();
  Riser* other = list.newRiser();
  Group* g = list.newGroup();
  Group* sub = list.newGroup();
  ASSERT_EQ(sub->addMember(inner), 1);
  ASSERT_EQ(g->addMember(sub), 1);
  g->fixtureHandle = 40;
  fixture->fixtureHandle = 41;
  other->fixtureHandle = 42;
  write(1, {40, 41}, {});
  step();
  for (ObjectEntry* o : std::initializer_list<ObjectEntry*>{fixture, inner, g, sub})
    EXPECT_EQ(o->marked, 1);
  EXPECT_EQ(other->marked, 0);

  // H = 0 clears the selection every frame; a selection made here is replaced.
  write(1, {}, {});
  step();
  other->marked = 1;
  step();
  for (const auto& o : list.objects()) EXPECT_EQ(o->marked, 0);

  // A handle of -1 is nobody, not every object without a handle.
  write(1, {-1}, {});
  step();
  for (const auto& o : list.objects()) EXPECT_EQ(o->marked, 0);
}

TEST_F(SharedSource, ABusyMutexFreezesTheValuesWithoutAMessage) {
  setUpBlock(1, 0);
  Value* v = channelValue(theatre, 3);
  std::vector<uint8_t> levels(512);
  levels[3] = 100;
  write(1, {}, levels);
  step();
  EXPECT_EQ(v->currentValue(), 100);
  engine->block->heldByWriter = true;
  levels[3] = 200;
  write(1, {}, levels);
  log.clear();
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(v->currentValue(), 100);
  EXPECT_TRUE(log.problems().empty());
  engine->block->heldByWriter = false;
  step();
  EXPECT_EQ(v->currentValue(), 200);
}

TEST_F(SharedSource, AHeaderBeyondTheBlockIsClampedAndReportedOnce) {
  setUpBlock(0, 0);  // 8113 bytes: room for eight universes
  std::vector<uint8_t>& b = engine->block->bytes;
  b[0] = 20;  // U = 20
  b[4008] = 5;
  b[4008 + 8 * 512 - 1] = 6;
  step();
  step();
  EXPECT_EQ(theatre.dmxBuffer.size(), 4096);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 5);
  EXPECT_EQ(theatre.dmxBuffer.at(4095), 6);
  ASSERT_EQ(log.problems().size(), 1u);
  EXPECT_NE(log.problems()[0].find("declares 20 universes"), std::string::npos);

  // Handles beyond the mapping: the universes' offset lies outside; nothing is copied.
  b[0] = 1;
  b[4] = 0xFF;
  b[5] = 0xFF;  // H = 65535
  theatre.dmxBuffer.fill(0, 4096, 3);
  step();
  EXPECT_EQ(theatre.dmxBuffer.at(0), 3);
}

TEST_F(SharedSource, NoBlockIsNoStep) {
  DmxPlatform p;
  p.openSharedBlock = [] { return std::unique_ptr<SharedBlock>(); };
  DmxSimulator sim(std::move(p));
  sim.dmxSource = DmxFile;
  theatre.dmxBuffer.set(0, 8);
  sim.stepDmx(0);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 8);
}

}  // namespace
