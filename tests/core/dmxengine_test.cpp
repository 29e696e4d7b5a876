// The DMX buffer, the per-frame step and the channel tester with its stored table.
#include <gtest/gtest.h>

#include "dmxutil.h"
#include "engine/dmxserial.h"
#include "engine/dmxsimulator.h"
#include "model/theatre.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "testutil.h"

using namespace lmv;
using lmv::test::channelValue;
using lmv::test::dmxWith;
using lmv::test::Engine;

namespace {

// Reads outside the 8 channels give 0. set, write and fill refuse any range that reaches past the
// end and then write nothing. Writing 3 bytes at 6 would end at 9, and filling 5 from 4 would end
// at 9. An empty write at the end is accepted. fill(4, 4, 0) clears what write put at 5..7, so the
// buffer equals a fresh one.
TEST(DmxBuffer, ReadsOutsideAreZeroAndWritesAreChecked) {
  DmxBuffer b(8);
  EXPECT_EQ(b.at(-1), 0);
  EXPECT_EQ(b.at(8), 0);
  EXPECT_TRUE(b.set(7, 9));
  EXPECT_FALSE(b.set(8, 9));
  EXPECT_FALSE(b.set(-1, 9));
  const uint8_t three[3] = {1, 2, 3};
  EXPECT_TRUE(b.write(5, three));
  EXPECT_FALSE(b.write(6, three));  // one byte over: nothing written
  EXPECT_FALSE(b.write(-1, three));
  EXPECT_TRUE(b.write(8, std::span<const uint8_t>()));
  EXPECT_EQ(lmv::dmxDifferences(dmxWith(8, {{5, 1}, {6, 2}, {7, 3}}), b), "");
  EXPECT_FALSE(b.fill(4, 5, 0));
  EXPECT_TRUE(b.fill(4, 4, 0));
  EXPECT_EQ(b, DmxBuffer(8));
}

// Growing keeps every byte and zero-fills the rest. Shrinking discards the bytes past the new
// size. dmxDifferences reports the size first and then each differing channel, with its first
// argument as the expected side.
TEST(DmxBuffer, ResizeKeepsBytesAndDifferencesNameChannels) {
  DmxBuffer b(4096);
  b.set(4095, 7);
  b.resize(8192);
  EXPECT_EQ(b.at(4095), 7);
  EXPECT_EQ(b.at(4096), 0);
  b.set(5000, 1);
  b.resize(4096);
  b.resize(8192);
  EXPECT_EQ(b.at(5000), 0);  // bytes beyond a shrink do not come back
  EXPECT_EQ(lmv::dmxDifferences(dmxWith(4, {{1, 127}}), dmxWith(5, {{1, 126}})),
            "size: expected 4, got 5\nchannel 1: expected 127, got 126\n");
}

TEST(Tester, TriangleOverTwoSecondsAndBigEndianRows) {
  struct Case {
    SimulatorRow row;
    int64_t tick;
    std::vector<std::pair<int, int>> expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 255, 2}, 0, {}},
      {{0, 0, 0, 255, 2}, 500, {{0, 127}}},
      {{0, 0, 0, 255, 2}, 1000, {{0, 255}}},
      {{0, 0, 0, 255, 2}, 1500, {{0, 127}}},
      {{0, 0, 0, 255, 2}, 2000, {}},
      {{10, 11, 0, 65535, 2}, 1000, {{10, 255}, {11, 255}}},
      {{10, 11, 0, 65535, 2}, 500, {{10, 127}, {11, 255}}},   // 32767.5 -> 0x7FFF
      {{20, 22, 0, 65535, 2}, 1000, {{21, 255}, {22, 255}}},  // three channels: top byte 0
      {{-1, 5, 0, 255, 2}, 1000, {}},                         // start unset
      {{6, 5, 0, 255, 2}, 1000, {}},                          // end below start
      {{4090, 5000, 0, 255, 2}, 1000, {{4095, 0}}},           // beyond the buffer: not written
      {{0, 0, 100, 200, 0}, 1234, {{0, 100}}},                // period 0 holds the minimum
      {{0, 1, -1, -1, 2}, 1000, {{0, 255}, {1, 255}}},        // negative values sign-fill
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "row " << c.row[0] << ".." << c.row[1] << " tick " << c.tick);
    SimulatorTable table = emptySimulatorTable();
    // Only row 3 is set; every other row stays unset.
    table[3] = c.row;
    DmxBuffer dmx(4096);
    runTester(table, c.tick, dmx);
    EXPECT_EQ(dmxDifferences(dmxWith(4096, c.expected), dmx), "");
  }
}

TEST(Tester, LaterRowsOverwriteEarlierOnes) {
  SimulatorTable table = emptySimulatorTable();
  // Rows run in table order, so row 1's 7 replaces the low byte that row 0 wrote on channel 1.
  table[0] = {0, 1, 0, 65535, 2};
  table[1] = {1, 1, 7, 7, 2};
  DmxBuffer dmx(4096);
  runTester(table, 1000, dmx);
  EXPECT_EQ(dmxDifferences(dmxWith(4096, {{0, 255}, {1, 7}}), dmx), "");
}

class StepDmx : public ::testing::Test {
 protected:
  // stepDmx writes into the theatre passed to setTheatre and updates the channel values from it.
  StepDmx() { engine.sim->setTheatre(&theatre); }
  Theatre theatre;
  Engine engine;
};

// DmxOff skips both the tester and the value update. With the simulator as source, tick 1000 is
// the top of the triangle, and the value follows channel 0 in the same step.
TEST_F(StepDmx, OffTouchesNeitherBufferNorValues) {
  Value* v = channelValue(theatre, 0);
  theatre.dmxBuffer.set(0, 99);
  engine.sim->simulatorTable[0] = {0, 0, 0, 255, 2};
  engine.sim->dmxSource = DmxOff;
  engine.sim->stepDmx(1000);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 99);
  EXPECT_EQ(v->currentValue(), 0);  // not updated
  engine.sim->dmxSource = DmxSimulate;
  engine.sim->stepDmx(1000);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 255);
  EXPECT_EQ(v->currentValue(), 255);
}

TEST_F(StepDmx, TesterShrinksTheBufferAfterALargeBlock) {
  // A 16-universe block grows the buffer to 8192 channels; the tester takes it back to 4096.
  engine.block->bytes.assign(size_t(17 + 4000 + 512 * 16), 0);
  engine.block->bytes[0] = 16;
  engine.block->bytes[8 + 4000 + 512 * 15] = 42;
  engine.sim->dmxSource = DmxFile;
  engine.sim->stepDmx(0);
  ASSERT_EQ(theatre.dmxBuffer.size(), 8192);
  EXPECT_EQ(theatre.dmxBuffer.at(512 * 15), 42);
  engine.sim->dmxSource = DmxSimulate;
  engine.sim->stepDmx(0);
  EXPECT_EQ(theatre.dmxBuffer.size(), 4096);
}

TEST_F(StepDmx, SourcesThatAreNotReadyLeaveTheBufferAndStillUpdateValues) {
  Value* v = channelValue(theatre, 2);
  theatre.dmxBuffer.set(2, 50);
  // With the card not started and no serial link open, the buffer is left alone, but the values
  // are still refreshed from it.
  for (int source : {DmxCard, DmxRs232}) {
    engine.sim->dmxSource = source;  // card not started, no serial link
    engine.sim->stepDmx(0);
    EXPECT_EQ(theatre.dmxBuffer.at(2), 50);
    EXPECT_EQ(v->currentValue(), 50);
  }
}

// The simulator keeps writing into the theatre it was given. A Theatre built afterwards does not
// take its place.
TEST_F(StepDmx, WritesIntoItsTheatreWhateverWasBuiltSince) {
  Theatre later;
  engine.sim->simulatorTable[0] = {0, 0, 0, 255, 2};
  engine.sim->dmxSource = DmxSimulate;
  engine.sim->stepDmx(1000);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 255);
  EXPECT_EQ(later.dmxBuffer.at(0), 0);
}

TEST_F(StepDmx, NoTheatreIsNoStep) {
  Engine other;
  {
    Theatre second;
    other.sim->setTheatre(&second);
    // Detaching the theatre leaves the simulator without one, and stepDmx then returns without
    // writing.
    other.sim->setTheatre(nullptr);  // as before the theatre goes
  }
  other.sim->dmxSource = DmxSimulate;
  other.sim->stepDmx(0);  // must not crash with no theatre
  SUCCEED();
}

TEST(DmxSources, NumbersAndCaptions) {
  EXPECT_STREQ(dmxSourceCaption(DmxOff), "&DMX=Off(F5)");
  EXPECT_STREQ(dmxSourceCaption(DmxSimulate), "&DMX=Simulate(F5)");
  EXPECT_STREQ(dmxSourceCaption(DmxCard), "&DMX=Card(F5)");
  EXPECT_STREQ(dmxSourceCaption(DmxRs232), "&DMX=RS232(F5)");
  EXPECT_STREQ(dmxSourceCaption(DmxFile), "&DMX=File(F5)");
  // The sources are fixed numbers, with the card at 2 and the file at 8.
  EXPECT_EQ(DmxCard, 2);
  EXPECT_EQ(DmxFile, 8);
}

// Each source needs its own option bit: simulate 1, card 2, RS232 4, network kDmxOptionNetwork.
// All bits (15) offer every source, and clearing a source's bit withdraws it. Off and File need no
// bit.
TEST(DmxSources, EachOptionOffersItsSource) {
  struct Case {
    int source, option;
  } cases[] = {{DmxSimulate, 1}, {DmxCard, 2}, {DmxRs232, 4}, {DmxNetwork, kDmxOptionNetwork}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_TRUE(sourceOffered(c.source, c.option));
    EXPECT_TRUE(sourceOffered(c.source, 15));
    EXPECT_FALSE(sourceOffered(c.source, 15 & ~c.option));
  }
  EXPECT_TRUE(sourceOffered(DmxOff, 0));
  EXPECT_TRUE(sourceOffered(DmxFile, 0));
}

// settingsChanged reopens the serial link only when the device name differs and RS232 is the
// current source. Otherwise the new name is first used when RS232 is picked again.
TEST(DmxSources, ASerialDeviceChangedInThePreferencesIsOpenedNow) {
  Engine e;
  e.settings.createKey(kPreferencesKey);
  e.settings.writeString(kPreferencesKey, "DMXSerialDevice", "/dev/ttyUSB0");
  e.sim->selectSource(DmxRs232);
  ASSERT_NE(e.sim->serialLink(), nullptr);
  EXPECT_EQ(e.line->lastName, "/dev/ttyUSB0");
  const int opens = e.line->opens;
  e.sim->settingsChanged();  // nothing changed: the link stays as it is
  EXPECT_EQ(e.line->opens, opens);

  e.settings.writeString(kPreferencesKey, "DMXSerialDevice", "/dev/ttyUSB1");
  e.sim->settingsChanged();  // applied while RS232 is the source
  EXPECT_EQ(e.sim->serialLink()->portName(), "/dev/ttyUSB1");
  EXPECT_EQ(e.line->lastName, "/dev/ttyUSB1");

  e.settings.writeString(kPreferencesKey, "DMXSerialDevice", "/dev/ttyACM0");
  e.sim->selectSource(DmxOff);
  e.sim->settingsChanged();  // not the source: nothing opens
  EXPECT_EQ(e.line->lastName, "/dev/ttyUSB1");
  e.sim->selectSource(DmxRs232);  // picked again: the device now set
  EXPECT_EQ(e.sim->serialLink()->portName(), "/dev/ttyACM0");
  EXPECT_EQ(e.line->lastName, "/dev/ttyACM0");
}

// Loading first resets every row to -1, which clears row 50. A row takes up to five
// whitespace-separated integers from its string and stops at the first that is not a number. "4 5
// 10" fills three fields, "junk 1 2" fills none, and anything after five is ignored. Non-string
// values and rows past 99 are skipped.
TEST(SimulatorTable, LoadTakesWhatEachRowSupplies) {
  Engine e;
  e.sim->simulatorTable[50] = {1, 2, 3, 4, 5};
  e.sim->loadSimulatorTable();  // no key: all unset
  EXPECT_EQ(e.sim->simulatorTable, emptySimulatorTable());

  e.settings.writeString(kSimulatorKey, "0", "0 0 0 255 2");
  e.settings.writeString(kSimulatorKey, "1", "4 5 10");  // the rest stays -1
  e.settings.writeString(kSimulatorKey, "2", "junk 1 2");
  e.settings.writeInt(kSimulatorKey, "3", 7);  // wrong type: the row stays unset
  e.settings.writeString(kSimulatorKey, "99", " 7\t8 9 10 11 extra");
  e.settings.writeString(kSimulatorKey, "100", "1 1 1 1 1");  // beyond the table
  e.sim->loadSimulatorTable();
  SimulatorTable want = emptySimulatorTable();
  want[0] = {0, 0, 0, 255, 2};
  want[1] = {4, 5, 10, -1, -1};
  want[99] = {7, 8, 9, 10, 11};
  EXPECT_EQ(e.sim->simulatorTable, want);
}

// Channel cells are shown from 1 and stored from 0, so "513" is stored as 512, and both "0" and
// "1" store 0. A cell that is not a number stores -1. The value and period columns are stored as
// typed. All 100 rows are written, including empty ones.
TEST(SimulatorTable, SaveCountsChannelsFromOneAndKeepsFieldsOfNonNumbers) {
  Engine e;
  e.sim->loadSimulatorTable();
  SimulatorCells cells = e.sim->simulatorCells();
  EXPECT_EQ(cells[0][0], "-1");
  EXPECT_EQ(cells[0][4], "-1");
  cells[0] = {"1", "1", "0", "255", "2"};
  cells[1] = {"0", "2", "x", "", "3"};  // 0 and 1 both mean the first channel
  cells[2] = {"513", "514", "0", "65535", "4"};
  ASSERT_TRUE(e.sim->saveSimulatorTable(cells));
  std::string text;
  ASSERT_EQ(e.settings.readString(kSimulatorKey, "0", text), SettingStatus::ok);
  EXPECT_EQ(text, "0 0 0 255 2");
  e.settings.readString(kSimulatorKey, "1", text);
  EXPECT_EQ(text, "0 1 -1 -1 3");
  e.settings.readString(kSimulatorKey, "2", text);
  EXPECT_EQ(text, "512 513 0 65535 4");
  e.settings.readString(kSimulatorKey, "99", text);
  EXPECT_EQ(text, "-1 -1 -1 -1 -1");  // every row is written
  EXPECT_EQ(e.settings.valueNames(kSimulatorKey).size(), 100u);

  // Shown again from 1; loading gives back the same table.
  EXPECT_EQ(e.sim->simulatorCells()[2][0], "513");
  SimulatorTable saved = e.sim->simulatorTable;
  e.sim->loadSimulatorTable();
  EXPECT_EQ(e.sim->simulatorTable, saved);
}

}  // namespace

namespace {

// The update gathers the DMX-driven values once; switching, removing and relinking values
// after a frame must still be seen.
TEST(ValueUpdate, FollowsDmxSwitchesAfterTheFirstFrame) {
  Theatre t;
  ManualClock clock;
  t.valueList.setClock(&clock);
  Value* a = channelValue(t, 0);
  Value* b = channelValue(t, 1);
  b->disableDmx();
  t.dmxBuffer.set(0, 10);
  t.dmxBuffer.set(1, 20);
  t.valueList.update();
  EXPECT_EQ(a->currentValue(), 10);
  EXPECT_EQ(b->currentValue(), 0);
  b->enableDmx();
  a->disableDmx();
  t.dmxBuffer.set(0, 30);
  t.valueList.update();
  EXPECT_EQ(a->currentValue(), 10);
  EXPECT_EQ(b->currentValue(), 20);
  t.valueList.unlink(b);
  t.dmxBuffer.set(1, 40);
  t.valueList.update();
  EXPECT_EQ(b->currentValue(), 20);
  t.valueList.relink(b);
  t.valueList.update();
  EXPECT_EQ(b->currentValue(), 40);
  // The clock is declared after the theatre and is destroyed first. It is detached here so the
  // value list holds no pointer to it.
  t.valueList.setClock(nullptr);
}

}  // namespace
