// The shared-block source through the engine's step, on an in-memory block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "../sharedobjects.h"
#include "dmx/dmxwire.h"
#include "dmxutil.h"
#include "engine/sharedblockreader.h"
#include "model/content.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "platform/clock.h"
#include "platform/sharedblock.h"
#include "testutil.h"

using namespace lmv;
using lmv::test::channelValue;

namespace {

// Runs the engine on a MemorySharedBlock with its source set to DmxFile: a test fills the block,
// steps one frame and checks the theatre's buffer, the selection marks and the log. setUpBlock has
// to come before write and step, since both go through engine.
class SharedSource : public ::testing::Test {
 protected:
  // A block of the size the writer would make for u universes and h handles.
  void setUpBlock(int universes, int handles, int64_t size = 0) {
    // A zero size takes the writer's layout from sharedBlockSize, and any other size overrides it.
    // setUpBlock(0, 0), for one, gives 8113 bytes.
    engine =
        std::make_unique<test::Engine>(size_t(size ? size : sharedBlockSize(universes, handles)));
    engine->sim->dmxSource = DmxFile;
    engine->sim->setTheatre(&theatre);
  }
  void write(int universes, std::vector<int32_t> handles, std::vector<uint8_t> levels) {
    // writeBlock returns false when the block is too small for the layout. This ASSERT then ends
    // only the helper, and the calling test runs on.
    ASSERT_TRUE(writeBlock(engine->block->bytes, levels, universes, handles));
  }
  void step() { engine->sim->stepDmx(0); }

  test::LogCapture log;
  Theatre theatre;
  std::unique_ptr<test::Engine> engine;
};

// Four universes are 2048 channels, so the copy stops there and the 9s prefilled past them stay.
// One frame locks and unlocks the block once each.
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
  // Times 7, wrapped to a byte, repeats only every 256 channels, so a copy shifted by fewer than
  // that shows as differences.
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
  // Handle 40 is the group g, so its member sub and, through sub, inner are marked too. 41 marks
  // fixture, and other, whose 42 is not written, stays unmarked.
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

// With heldByWriter the lock fails, so the three steps skip the copy: the value keeps 100, and the
// clock is never moved, so nothing is logged. Once the block is released, the next frame delivers
// 200.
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
  // Universe data starts at 4008 here, and 8113 - 4008 leaves room for eight whole universes.
  // Marking the first and the last of their channels shows that both ends arrive.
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
  // With H = 65535 the universes' offset is 8 + 4 × 65535, past the 8113 bytes, so no universe is
  // usable and the 3s stay.
  step();
  EXPECT_EQ(theatre.dmxBuffer.at(0), 3);
}

TEST_F(SharedSource, AMutexNeverTakenIsReportedOnceAfterAFewSeconds) {
  setUpBlock(1, 0);
  engine->block->heldByWriter = true;
  for (int64_t t : {int64_t(0), int64_t(1000), SharedBlockReader::kLockPatienceMs - 1}) {
    engine->clock.set(t);
    step();
  }
  EXPECT_TRUE(log.problems().empty());
  // The report comes at the first step that reaches kLockPatienceMs; the later steps, though the
  // block is still held, add none.
  for (int64_t t : {SharedBlockReader::kLockPatienceMs, int64_t(9000), int64_t(60000)}) {
    engine->clock.set(t);
    step();
  }
  ASSERT_EQ(log.problems().size(), 1u);
  EXPECT_EQ(log.problems()[0], "Shared block not read for 5 s: held by its writer");
  // Taken once, then stuck again: a new report after a new wait.
  engine->block->heldByWriter = false;
  step();
  engine->block->heldByWriter = true;
  engine->clock.set(70000);
  step();
  engine->clock.set(75000);
  step();
  EXPECT_EQ(log.problems().size(), 2u);
}

// The real POSIX objects, resized by "another process" between frames.
class SharedSourceOnPosix : public ::testing::Test {
 protected:
  // The reader gets the fixture's ManualClock, so the tests set the time that the lock patience
  // counts.
  std::unique_ptr<SharedBlockReader> openReader() {
    std::string error;
    auto b = PosixSharedBlock::open(names, &error);
    EXPECT_TRUE(b) << error;
    return std::make_unique<SharedBlockReader>(std::move(b), &clock);
  }
  static void resize(const std::string& name, off_t size) { test::resizeSharedObject(name, size); }
  test::SharedObjects objects{"r"};
  // This is a reference into objects, so objects has to be declared above it to be built first.
  const SharedBlockNames& names = objects.names;
  ManualClock clock;
  test::LogCapture log;
  Theatre theatre;
};

TEST_F(SharedSourceOnPosix, ABlockShrunkUnderTheReaderSkipsFramesAndGrownIsReadWhole) {
  // lmv first: the block it creates holds eight universes.
  auto reader = openReader();
  std::string error;
  auto writer = SharedBlockWriter::open(names, 8113, &error);
  ASSERT_TRUE(writer) << error;
  std::vector<uint8_t> levels(16 * 512);
  levels[3] = 30;
  levels[15 * 512 + 1] = 160;
  ASSERT_TRUE(writeBlock(writer->bytes(), levels, 8, {}));
  ASSERT_TRUE(reader->step(theatre));
  EXPECT_EQ(theatre.dmxBuffer.at(3), 30);

  // At 4096 bytes the header stays valid but the block ends before 4008 + 512. At 8 bytes only the
  // header fits, and at 0 bytes not even that; the log check below expects that last case.
  for (off_t size : {4096, 8, 0}) {
    SCOPED_TRACE(size);
    resize(names.block, size);
    reader->step(theatre);
    EXPECT_EQ(theatre.dmxBuffer.at(3), 30);  // kept, never read from beyond the end
  }
  EXPECT_TRUE(log.contains("Shared block is 0 bytes, too small for its 8-byte header"));

  // Then the console grows it to sixteen universes: all of them arrive.
  writer.reset();
  // Reopened at sharedBlockSize(16, 0), the block grows under the open reader. Its next step reads
  // all 16 × 512 channels and logs nothing.
  writer = SharedBlockWriter::open(names, size_t(sharedBlockSize(16, 0)), &error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writeBlock(writer->bytes(), levels, 16, {}));
  log.clear();
  ASSERT_TRUE(reader->step(theatre));
  EXPECT_EQ(theatre.dmxBuffer.size(), 16 * 512);
  EXPECT_EQ(theatre.dmxBuffer.at(15 * 512 + 1), 160);
  EXPECT_EQ(theatre.dmxBuffer.at(3), 30);
  EXPECT_TRUE(log.problems().empty());
}

TEST_F(SharedSourceOnPosix, AMutexObjectTheReaderCanNeverLockIsNamed) {
  struct Case {
    const char* name;
    off_t size;  // the console's object before the reader opens it
    const char* reason;
  };
  const Case cases[] = {
      {"too small", 40, " is 40 bytes; it needs 48: a ready word, then a robust"},
      {"stale, zero-filled", 48, " has no ready word (0x4B4F5231 at offset 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first removes the previous objects and then makes the mutex object by hand at the
    // given size. After kLockPatienceMs, two steps give a single report naming the mutex and the
    // reason it can't be locked.
    unlinkSharedBlock(names);
    int fd = shm_open(names.mutex.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, c.size), 0);
    close(fd);
    auto reader = openReader();
    log.clear();
    clock.set(0);
    reader->step(theatre);
    clock.set(SharedBlockReader::kLockPatienceMs);
    reader->step(theatre);
    reader->step(theatre);
    ASSERT_EQ(log.problems().size(), 1u);
    EXPECT_NE(log.problems()[0].find("mutex " + names.mutex + c.reason), std::string::npos)
        << log.problems()[0];
  }
}

// This test uses the fixture only for theatre and log, without setUpBlock. With openSharedBlock
// giving null, the step does nothing, and the 8 set before it stays.
TEST_F(SharedSource, NoBlockIsNoStep) {
  DmxPlatform p;
  p.openSharedBlock = [] { return std::unique_ptr<SharedBlock>(); };
  DmxSimulator sim(std::move(p));
  sim.dmxSource = DmxFile;
  sim.setTheatre(&theatre);
  theatre.dmxBuffer.set(0, 8);
  sim.stepDmx(0);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 8);
}

}  // namespace
