/*
 * Checks DMX decoding and the value list. DmxSpec reads a run of channels, big- or little-endian
 * and signed or not, and maps the raw number through the first range that applies, with select
 * channels gating ranges. A Value holds a number set by hand or, once DMX is enabled, one decoded
 * from its specs, where speed, pulse and strobe modes also depend on a clock. ValueList holds the
 * values, the DMX buffer and the clock, and its update decodes them. Text load and save, the old
 * file syntax, Coordinates, and updateIfNeeded matching update are covered as well.
 */
#include "values/value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "model/coordinates.h"
#include "platform/clock.h"
#include "testutil.h"

using namespace lmv;
using lmv::test::StringLoad;

namespace {

// A value list over its own DMX buffer and a hand-driven clock.
class ValueFixture : public ::testing::Test {
 protected:
  // Each fixture owns a zeroed 64-byte DMX buffer and a clock that only moves when told to.
  ValueFixture() {
    list.setDmxBuffer(dmx, sizeof dmx);
    list.setClock(&clock);
  }
  void at(double seconds) {
    // Rounds to whole milliseconds, so 0.25 s becomes exactly 250 ms whatever the floating-point
    // error.
    clock.set(int64_t(seconds * 1000 + 0.5));
    list.update();
  }
  uint8_t dmx[64] = {};
  ManualClock clock;
  ValueList list;
};

// One decoding case: channel layout, raw bytes from channel 0, ranges, the expected number, and
// whether any range applied.
struct DecodeCase {
  const char* name;
  int count;
  int bigEndian;
  int isSigned;
  std::vector<uint8_t> bytes;  // channels 0..count-1
  std::vector<Range> ranges;
  double expected;
  bool applies;
};

TEST(DmxSpec, DecodingTable) {
  auto range = [](int lo, int hi, double scale, double offset) {
    return Range(lo, hi, scale, offset);
  };
  // Traces: 0x1234 = 4660, 4660 * 0.5 + 10 = 2340; signed 0xFFFE = -2, -2 * 0.5 + 10 = 9; 200
  // misses 0..127 but fits 128..255, 200 * 2 + 1 = 401. The signed-byte case shows the range is
  // tested on the raw 128 while the result uses -128.
  const DecodeCase cases[] = {
      {"big-endian 16 bit", 2, 1, 0, {0x12, 0x34}, {range(0, 65535, 0.5, 10)}, 2340, true},
      {"little-endian 16 bit", 2, 0, 0, {0x34, 0x12}, {range(0, 65535, 0.5, 10)}, 2340, true},
      {"signed uses sign-filled value", 2, 1, 1, {0xFF, 0xFE}, {range(0, 65535, 0.5, 10)}, 9, true},
      {"signed byte tests raw 128", 1, 1, 1, {0x80}, {range(0, 255, 1, 0)}, -128, true},
      {"signed little-endian msb last",
       2,
       0,
       1,
       {0x00, 0x80},
       {range(0, 65535, 1, 0)},
       -32768,
       true},
      {"first applying range wins",
       1,
       1,
       0,
       {200},
       {range(0, 127, 1, 0), range(128, 255, 2, 1), range(0, 255, 9, 9)},
       401,
       true},
      {"no range applies gives 0", 1, 1, 0, {200}, {range(0, 127, 1, 0)}, 0, false},
      {"no ranges at all", 1, 1, 0, {200}, {}, 0, false},
      {"24 bit", 3, 1, 0, {0x01, 0x02, 0x03}, {range(0, 16777215, 1, 0)}, 0x010203, true},
      {"32 bit full range", 4, 1, 0, {0, 0, 1, 0}, {range(0, -1, 1, 0)}, 256, true},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t buf[8] = {};
    memcpy(buf, c.bytes.data(), c.bytes.size());
    DmxSpec spec;
    spec.channels[0] = 0;
    spec.setLayout(c.count, c.bigEndian, c.isSigned);
    spec.mask = 0x0F;  // masks are kept, never applied
    spec.ranges = c.ranges;
    double out = -1;
    // evaluate reports whether a range applied, and when none does it still writes 0 over the
    // preset -1.
    EXPECT_EQ(spec.evaluate(DmxView{buf, 8}, out), c.applies);
    EXPECT_DOUBLE_EQ(out, c.expected);
  }
}

TEST(DmxSpec, SelectChannelsAndChannelsOutsideBuffer) {
  uint8_t buf[8] = {};
  DmxSpec spec;
  spec.channels[0] = 5;
  spec.setLayout(1, 1, 0);
  // With channel 6 at 127 the gated range is skipped and the second gives 100; at 128 the first
  // applies, 100 + 1000 = 1100.
  spec.addRange(0, 127, 1, 1000);  // placed first, applies only while channel 6 >= 128
  spec.ranges[0].selectChannel = 6;
  spec.ranges[0].selLow = 128;
  spec.addRange(0, 255, 1, 0);
  DmxView view{buf, 8};
  double out = 0;
  buf[5] = 100;
  buf[6] = 127;
  spec.evaluate(view, out);
  EXPECT_EQ(out, 100);
  buf[6] = 128;
  spec.evaluate(view, out);
  EXPECT_EQ(out, 1100);
  // Channels and select channels beyond the buffer read as 0.
  spec.channels[0] = 5000;
  spec.ranges[0].selectChannel = -7;
  spec.ranges[0].selLow = 0;
  spec.evaluate(view, out);
  EXPECT_EQ(out, 1000);
  // Select channel 9000 reads 0, which is below selLow 1, so the first range fails and the second
  // gives 0.
  spec.ranges[0].selectChannel = 9000;
  spec.ranges[0].selLow = 1;
  spec.evaluate(view, out);
  EXPECT_EQ(out, 0);
}

TEST(DmxSpec, ConfigureRebaseInterpolateAndInverse) {
  DmxSpec spec;
  // As the evaluations show, raw 10 gives 100 and raw 11 gives 102, two per step; the second read
  // shifts the buffer by one byte.
  spec.configure(1, 1, 0, 2.0, 10, 100);
  uint8_t buf[4] = {10, 11};
  double out = 0;
  spec.evaluate(DmxView{buf, 4}, out);
  EXPECT_EQ(out, 100);
  spec.evaluate(DmxView{buf + 1, 3}, out);
  EXPECT_EQ(out, 102);
  EXPECT_EQ(spec.rawForValue(100), int(10 * 256 + 0.5));  // one-channel specs scale by 256

  DmxSpec pos;
  pos.channels[0] = 7;
  pos.setLayout(2, 1, 0);
  pos.addRange(0, 255, 1, 0);
  pos.ranges[0].selectChannel = 9;
  pos.specOffset = 2;
  // With specOffset 2, base 100 puts the channels at 102 and 103, and the select channel moves
  // from 9 to 104.
  pos.setBase(100);
  EXPECT_EQ(pos.channels[0], 102);
  EXPECT_EQ(pos.channels[1], 103);
  EXPECT_EQ(pos.ranges[0].selectChannel, 104);
  // The channels keep 300 and 301 while start() still reports the full 65836.
  pos.setOffset(65536 + 300);
  EXPECT_EQ(pos.channels[0], 300);
  EXPECT_EQ(pos.channels[1], 301);
  EXPECT_EQ(pos.start(), 300 + 65536);
  pos.specBase = -1;  // unpatched: nothing moves
  pos.rebase();
  EXPECT_EQ(pos.channels[0], 300);
  // A value beyond the one range has no raw number and gives -1; on this two-channel spec 200 maps
  // straight to 200, with no factor of 256.
  EXPECT_EQ(pos.rawForValue(1000), -1);
  EXPECT_EQ(pos.rawForValue(200), 200);

  DmxSpec two;
  two.addRange(0, 100, 1, 0);
  two.addRange(200, 300, 1, 0);
  // The fraction is spread over the ranges in order: 0.25 lands halfway through 0..100 (50) and
  // 0.75 halfway through 200..300 (250).
  EXPECT_DOUBLE_EQ(two.interpolate(0.25), 50);
  EXPECT_DOUBLE_EQ(two.interpolate(0.75), 250);
  two.ranges.back().low = 70000;  // a last range from 65536 up takes the whole fraction
  two.ranges.back().high = 70100;
  EXPECT_DOUBLE_EQ(two.interpolate(0.5), 70050);
  // With no ranges at all, interpolate gives 0.
  EXPECT_EQ(DmxSpec().interpolate(0.5), 0);
}

TEST_F(ValueFixture, DisabledValueKeepsWhatWasSet) {
  Value* v = list.newValue();
  v->positionSpec()->addRange(0, 255, 1, 0);
  // The number set by hand holds while DMX is off, even though the buffer changes.
  v->setValue(42);
  dmx[3] = 200;  // least significant of the four big-endian channels 0..3
  at(1);
  EXPECT_EQ(v->currentValue(), 42);
  v->enableDmx();
  at(2);
  // Once enabled, the four-channel position spec reads 0, 0, 0, 200, so the value becomes 200.
  EXPECT_EQ(v->currentValue(), 200);
}

TEST_F(ValueFixture, SpeedPulseAndStrobeOverTime) {
  const int position[1] = {0};
  const int rateChannel[1] = {1};
  // Each value gets a position spec on channel 0 and a rate spec of the given mode on channel 1,
  // both over 0..255.
  auto build = [&](int mode) {
    Value* v = list.newValue();
    v->clearSpecs();
    DmxSpec* pos = v->specFor(ModeValue, 1, position, -1, 1, 0);
    pos->addRange(0, 255, 1, 0);
    v->specFor(mode, 1, rateChannel, -1, 1, 0)->addRange(0, 255, 1, 0);
    v->enableDmx();
    return v;
  };
  dmx[0] = 0;
  dmx[1] = 60;  // cycles per minute... per second here: the rate is decoded as 60
  Value* speed = build(ModeSpeed);
  Value* pulse = build(ModePulse);
  Value* strobe = build(ModeStrobe);
  // The position channel holds no range match for the strobe, so it opens fully.
  strobe->specs.at(0)->ranges[0].low = 1;

  struct Step {
    double t, speed, pulse;
  } steps[] = {{0, 0, 0},          {0.25, 63.75, 63.75},   {0.5, 127.5, 127.5},
               {1.0, 0, 254.9745}, {1.5, 127.5, 127.4745}, {2.25, 63.75, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    at(s.t);
    EXPECT_NEAR(speed->currentValue(), s.speed, 1e-6);
    EXPECT_NEAR(pulse->currentValue(), s.pulse, 1e-6);
  }

  // Strobe (running since t = 0): rate 0 closes, 1 opens fully, 120 alternates every
  // quarter second.
  dmx[1] = 0;
  at(3);
  EXPECT_EQ(strobe->currentValue(), 0);
  dmx[1] = 1;
  at(3.1);
  EXPECT_EQ(strobe->currentValue(), 255);
  dmx[1] = 120;
  struct Flash {
    double t, value;
  } flashes[] = {{3.2, 255}, {3.3, 0}, {3.4, 0}, {3.5, 255}, {3.65, 255}, {3.9, 0}};
  for (const Flash& f : flashes) {
    SCOPED_TRACE(f.t);
    at(f.t);
    EXPECT_EQ(strobe->currentValue(), f.value);
  }
}

TEST_F(ValueFixture, CopySwapAndBaseAll) {
  Value* a = list.newValue();
  Value* b = list.newValue();
  a->setValue(5);
  a->positionSpec()->addRange(0, 255, 2, 0);
  b->setValue(7);
  b->setDmxBase(10);
  // swapWith exchanges the set numbers and the specs of the two values but not their places in the
  // list.
  a->swapWith(*b);
  EXPECT_EQ(a->currentValue(), 7);
  EXPECT_EQ(b->currentValue(), 5);
  EXPECT_EQ(b->positionSpec()->ranges.size(), 1u);
  EXPECT_EQ(a->positionSpec()->ranges.size(), 0u);
  EXPECT_EQ(a->specs.at(0)->owner, a);  // copied specs belong to their new value
  EXPECT_EQ(list.values.first(), a);    // list order untouched

  const int ch[2] = {3, 4};
  b->specFor(ModeSpeed, 2, ch, -1, 1, 0);
  // setBaseAll turns DMX on and moves the first channel of every spec, rate specs included, to 50.
  b->setBaseAll(50);
  EXPECT_EQ(b->dmxEnabled, 1);
  EXPECT_EQ(b->positionSpec()->channels[0], 50);
  EXPECT_EQ(b->specs.firstOfMode(ModeSpeed)->channels[0], 50);
  EXPECT_EQ(b->dmxStart(), 50);
}

// The globals' four values of a saved theatre, exactly as written.
const char* kFourValues = R"(Globals
 smoke
  Value
   valueBuffer
    100.000000
   dmxEnabled
    0
   dmxSpec 0
    DmxSpec
     mode
      0
     channels
      0 1 2 3
     mbimdd
      -1 1 0 1000000.000000 0 0
)";

TEST_F(ValueFixture, ValueSectionRoundTripAndBase) {
  // Drops the two leading lines so the section starts at Value; the loop below then strips the two
  // remaining spaces of indent from each line.
  std::string text = std::string(kFourValues).substr(strlen("Globals\n smoke\n"));
  // Re-indent to prefix "" so the section stands alone.
  std::string section;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) section += l.substr(2) + "\n";
  // Appends a range with select channel 6 and select bounds 128..255, so those fields go through
  // the round trip as well.
  section += "   range 0\n    0 255 2.500000 -1.000000 6 128 255\n";
  StringLoad s(section);
  Value* v = list.newValue();
  v->load(s.load);
  EXPECT_EQ(s.load.state, ReadEnd);
  char* buf = nullptr;
  size_t size = 0;
  // open_memstream, from POSIX, collects the written text in a malloc'd buffer, which is freed
  // after the comparison.
  FILE* out = open_memstream(&buf, &size);
  v->save(out, "");
  fclose(out);
  EXPECT_TRUE(test::sameText(section, std::string(buf, size)));
  free(buf);
  ASSERT_EQ(v->specs.count(), 1);
  EXPECT_EQ(v->positionSpec()->ranges[0].selectChannel, 6);

  // The written number is value + base; reading fills value and leaves base alone.
  Value* w = list.newValue();
  w->base = 10;
  w->value = 5;
  out = open_memstream(&buf, &size);
  w->save(out, "");
  fclose(out);
  StringLoad back(std::string(buf, size));
  free(buf);
  Value* fresh = list.newValue();
  fresh->load(back.load);
  // 5 + 10 = 15 went into the file; the fresh value reads all of it as value, and its base stays
  // 0.
  EXPECT_EQ(fresh->value, 15);
  EXPECT_EQ(fresh->base, 0);
}

TEST_F(ValueFixture, SpecsWithoutModeStaySeparate) {
  StringLoad s(
      "Value\n valueBuffer\n  1.000000\n dmxEnabled\n  1\n"
      " dmxSpec 0\n  DmxSpec\n   channels\n    7\n"
      " dmxSpec 1\n  DmxSpec\n   channels\n    9\n");
  Value* v = list.newValue();
  v->load(s.load);
  EXPECT_EQ(s.load.state, ReadEnd);
  // Two specs without a mode line stay as two entries; they are not merged into one.
  ASSERT_EQ(v->specs.count(), 2);
  EXPECT_EQ(v->specs.at(0)->channels[0], 7);
  EXPECT_EQ(v->specs.at(1)->channels[0], 9);
}

TEST_F(ValueFixture, RangeLineWithoutSelectMembersGetsDefaults) {
  StringLoad s("DmxSpec\n mode\n  1\n channels\n  7 8 9 10 11\n range 0\n  0 255 1 0\n");
  DmxSpec spec;
  spec.load(s.load);
  EXPECT_EQ(spec.mode, ModeSpeed);
  // The channel count stops at four, so 11 is dropped and 10 is the last channel kept.
  EXPECT_EQ(spec.channelCount, 4);  // further channel tokens ignored
  EXPECT_EQ(spec.channels[3], 10);
  ASSERT_EQ(spec.ranges.size(), 1u);
  // A range line of only four numbers gets no select channel and the widest select bounds.
  EXPECT_EQ(spec.ranges[0].selectChannel, -1);
  EXPECT_EQ(spec.ranges[0].selLow, -32768);
  EXPECT_EQ(spec.ranges[0].selHigh, 32767);
}

TEST_F(ValueFixture, OldSyntaxSingleAndTriple) {
  std::vector<DMXEntry> legacy = {{1, 12}, {13, 24}};
  list.dmxList = &legacy;
  list.fileVersion = 4000;
  list.loadingDmxBase = 10;

  StringLoad one(
      "Value\n dmxEntry\n  1\n value\n  1 44\n structure\n  0 2 1 1 0 0 100 0.5 0\n"
      " dmxBytes\n  9\n");
  Value* v = list.newValue();
  v->load(one.load);
  EXPECT_EQ(one.load.state, ReadEnd);
  // Bytes 1 and 44 are read big-endian as 256 + 44 = 300, and 300 * 0.5 + 100 = 250.
  EXPECT_DOUBLE_EQ(v->value, (256 + 44) * 0.5 + 100);
  EXPECT_EQ(v->dmxEnabled, 1);
  EXPECT_EQ(v->positionSpec()->specBase, 10);
  // Entry 1 starts at channel 13, and with loading base 10 the stored offset is 13 - 10 = 3.
  EXPECT_EQ(v->positionSpec()->specOffset, 3);
  EXPECT_EQ(v->positionSpec()->channels[0], 13);
  EXPECT_EQ(v->positionSpec()->channelCount, 2);

  Coordinates c(list);
  StringLoad three(
      "Coordinates\n value\n  Value\n   dmxEntry\n    0\n   value\n    0 1 0 2 255 254\n"
      "   structure\n    0 2 3 1 1 0 0 1.0 0\n");
  c.load(three.load);
  double got[3];
  c.get(got);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 2);
  // Bytes 255 and 254 read as 0xFFFE, which signed is -2.
  EXPECT_EQ(got[2], -2);  // signed, sign filled from the most significant byte
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Entry 0 starts at channel 1, and two channels per value put the three at 1, 3 and 5, so the
    // offsets are 1 - 10, 3 - 10 and 5 - 10.
    EXPECT_EQ(c.v[k]->positionSpec()->specOffset, k * 2 + 1 - 10);
    EXPECT_EQ(c.v[k]->positionSpec()->channels[0], 1 + 2 * k);
    EXPECT_EQ(c.v[k]->dmxEnabled, 1);
  }

  Coordinates entryOnly(list);
  StringLoad noStructure("Coordinates\n value\n  Value\n   dmxEntry\n    1\n");
  entryOnly.load(noStructure.load);
  // With no structure line, the three values of entry 1 sit on consecutive channels 13, 14 and 15.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(entryOnly.v[k]->positionSpec()->specOffset, 13 + k - 10);
  // legacy is local to this function, so the list's pointer to it is cleared before it goes.
  list.dmxList = nullptr;
}

TEST_F(ValueFixture, CoordinatesReadValuesInOrderWhateverTheirIndex) {
  Coordinates c(list, 0.0625);
  // Positions decode two signed big-endian channels at 1/16.
  EXPECT_EQ(c.v[0]->positionSpec()->channelCount, 2);
  EXPECT_EQ(c.v[0]->positionSpec()->isSigned, 1);
  EXPECT_EQ(c.v[0]->positionSpec()->ranges[0].scale, 0.0625);
  std::string section = "Coordinates\n";
  // Indices 7, 7, 0, 9 carry 8, 8, 1, 10. The first three land in v[0..2] in file order, which
  // equals(8, 8, 1) shows; the index written never picks the slot.
  for (int i : {7, 7, 0, 9}) {
    section += " value " + std::to_string(i) + "\n  Value\n   valueBuffer\n    " +
               std::to_string(i + 1) + ".0\n";
  }
  StringLoad s(section);
  c.load(s.load);
  EXPECT_EQ(s.load.state, ReadEnd);
  EXPECT_TRUE(c.equals(8, 8, 1));
}

}  // namespace

namespace {

// Two lists built alike over the same bytes: one decodes on every frame, the other only when
// something could have changed; after every step both hold the same values.
struct TwinLists {
  TwinLists() {
    for (ValueList* l : {&always, &lazy}) {
      l->setDmxBuffer(dmx, sizeof dmx);
      l->setClock(&clock);
    }
  }
  // A value on channel `position`, with an optional rate channel of the mode.
  void add(int position, int mode = -1, int rate = 0) {
    for (ValueList* l : {&always, &lazy}) {
      Value* v = l->newValue();
      v->clearSpecs();
      const int pos[1] = {position};
      v->specFor(ModeValue, 1, pos, -1, 1, 0)->addRange(0, 255, 1, 0);
      const int r[1] = {rate};
      if (mode >= 0) v->specFor(mode, 1, r, -1, 1, 0)->addRange(0, 255, 1, 0);
      v->enableDmx();
    }
  }
  // Reads each value's current number in list order, so the two lists compare element by element.
  std::vector<double> values(ValueList& l) {
    std::vector<double> out;
    for (Value* v : l.values) out.push_back(v->currentValue());
    return out;
  }
  uint8_t dmx[16] = {};
  ManualClock clock;
  ValueList always, lazy;
};

TEST(ValueListUpdate, LeftOutOnlyWhenNothingCouldChange) {
  TwinLists twins;
  twins.add(0);
  twins.add(1);
  struct Step {
    const char* what;
    std::function<void(TwinLists&)> change;
    bool moved;  // a value differs from before
  } steps[] = {
      {"first update", [](TwinLists&) {}, false},
      {"same bytes", [](TwinLists&) {}, false},
      {"a level moves", [](TwinLists& t) { t.dmx[1] = 99; }, true},
      {"an unused channel moves", [](TwinLists& t) { t.dmx[9] = 5; }, false},
      {"time alone", [](TwinLists& t) { t.clock.advance(500); }, false},
      {"an edit",
       [](TwinLists& t) {
         for (ValueList* l : {&t.always, &t.lazy}) l->values.first()->setValue(7);
       },
       true},
      {"a rotating value",
       [](TwinLists& t) {
         t.dmx[3] = 60;
         // The new speed value is checked on its first update; the step expects no value to move.
         t.add(2, ModeSpeed, 3);
       },
       false},
      {"rotation runs on", [](TwinLists& t) { t.clock.advance(250); }, true},
      {"and on", [](TwinLists& t) { t.clock.advance(250); }, true},
      {"rate 0 holds it", [](TwinLists& t) { t.dmx[3] = 0; }, false},
      {"and holds", [](TwinLists& t) { t.clock.advance(250); }, false},
      {"a rate again", [](TwinLists& t) { t.dmx[3] = 120; }, false},
      {"runs on", [](TwinLists& t) { t.clock.advance(250); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(twins);
    // Both calls report whether any value moved; the always list decodes every frame and gives the
    // reference result.
    const bool alwaysMoved = twins.always.update();
    const bool lazyMoved = twins.lazy.updateIfNeeded();
    EXPECT_EQ(twins.values(twins.lazy), twins.values(twins.always));
    EXPECT_EQ(lazyMoved, s.moved);
    EXPECT_EQ(alwaysMoved, s.moved);
  }
}

}  // namespace

namespace {

// The list decodes from its own copy of the driven values' specs and state; every way a
// value or its specs change between two updates must reach that copy.
TEST_F(ValueFixture, UpdateFollowsEveryChangeOfSpecsAndValues) {
  auto onChannel = [&](int channel) {
    Value* v = list.newValue();
    v->clearSpecs();
    const int c[1] = {channel};
    v->specFor(ModeValue, 1, c, -1, 1, 0)->addRange(0, 255, 1, 0);
    v->enableDmx();
    return v;
  };
  // v starts on channel 0, reading 10; other stays on channel 9 throughout and must keep tracking
  // dmx[9].
  Value* v = onChannel(0);
  Value* other = onChannel(9);
  dmx[0] = 10;
  dmx[5] = 20;
  dmx[7] = 33;
  dmx[9] = 44;
  const std::string section =
      "Value\n valueBuffer\n  1.000000\n dmxEnabled\n  1\n dmxSpec 0\n  DmxSpec\n   mode\n"
      "    0\n   channels\n    7\n   range 0\n    0 255 1.000000 0.000000 -1 -32768 32767\n";
  struct Step {
    const char* what;
    std::function<void()> change;
    double expected;
  } steps[] = {
      {"first update", [] {}, 10},
      {"set by hand, decoded again", [&] { v->setValue(3); }, 10},
      {"rebased", [&] { v->setDmxBase(5); }, 20},
      {"scaled", [&] { v->configure(1, 1, 0, 2.0, 0, 0); }, 40},
      {"loaded",
       [&] {
         StringLoad in(section);
         v->load(in.load);
       },
       33},
      {"copied", [&] { v->copyFrom(*other); }, 44},
      {"switched off keeps the value", [&] { v->disableDmx(); }, 44},
      {"and takes one set by hand", [&] { v->setValue(1); }, 1},
      {"switched on again", [&] { v->enableDmx(); }, 44},
      {"its level moves", [&] { dmx[9] = 45; }, 45},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    // One update after each change must show the change at once.
    list.update();
    EXPECT_EQ(v->currentValue(), s.expected);
    EXPECT_EQ(other->currentValue(), dmx[9]);
  }
}

}  // namespace
