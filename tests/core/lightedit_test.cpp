// The light dialog's rules without a window: addresses, the shown y angle and compass, the
// tilt choices, typed numbers, and what Apply, the DMX refresh and "Add One" do to lights.
#include "model/lightedit.h"

#include <gtest/gtest.h>

#include "dmx/serialterminal.h"
#include "fixtures/gobolist.h"
#include "lightutil.h"
#include "model/beam.h"
#include "model/color.h"
#include "model/patchview.h"
#include "model/theatre.h"
#include "platform/serialport.h"
#include "platform/settings.h"
#include "testing/fakeserialport.h"
#include "values/value.h"

namespace lmv {
namespace {

// Each address splits into lines of 512 channels, lettered A to L and then numbered from 13, with
// the channel counted from 1; reading the line and channel text back must give the same address.
// For example, 520 = 512 + 8, which is line B, channel 9.
TEST(LightEditRules, AddressesAsLineAndChannel) {
  struct Case {
    int address;
    const char* line;
    int channel;
  } cases[] = {{0, "A", 1},   {511, "A", 512},  {512, "B", 1},  {1023, "B", 512},
               {520, "B", 9}, {6143, "L", 512}, {6144, "13", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const DmxLineChannel at = splitDmxAddress(c.address);
    EXPECT_EQ(dmxLineText(at.line), c.line);
    EXPECT_EQ(at.channel, c.channel);
    int back = -1;
    ASSERT_TRUE(readDmxAddress(c.line, std::to_string(c.channel), back));
    EXPECT_EQ(back, c.address);
  }
  // The starting 7 is overwritten on success: lower-case "b" is read as line B and the space
  // before 10 is accepted, so 512 + 10 - 1 = 521.
  int a = 7;
  EXPECT_TRUE(readDmxAddress("b", " 10", a));
  EXPECT_EQ(a, 521);
  EXPECT_TRUE(readDmxAddress("2", "1", a));  // a line typed as a number
  EXPECT_EQ(a, 512);
  EXPECT_FALSE(readDmxAddress("", "1", a));
  EXPECT_FALSE(readDmxAddress("A", "x", a));
  EXPECT_FALSE(readDmxAddress("A", "0", a));  // before the first channel
  // After the three refused reads, a still holds the 512 from the line-2 read, because a failed
  // read leaves its target untouched.
  EXPECT_EQ(a, 512);
}

// scanDecimal skips leading blanks, takes a sign and digits, and stops at the first other
// character. It leaves the target as it was when there are no digits, and clamps an overflow to
// the int maximum.
TEST(LightEditRules, TypedNumbers) {
  int v = 5;
  EXPECT_TRUE(scanDecimal(" -12abc", v));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(scanDecimal("abc", v));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(scanDecimal("99999999999", v));
  EXPECT_EQ(v, 2147483647);
  // Commas are dropped rather than read as decimal points, so "-2,5" gives -25, and text without
  // digits gives 0.
  EXPECT_EQ(readPlacementNumber("1,000"), 1000);
  EXPECT_EQ(readPlacementNumber("-2,5"), -25);
  EXPECT_EQ(readPlacementNumber("east"), 0);
}

// The shown y angle is the stored angle plus 90, and the way back subtracts 90, reduced by whole
// turns. For example, 270 + 90 shows as 0, and a shown 500 becomes 410, which stores as 50.
TEST(LightEditRules, ShownYAngleCompassAndTilt) {
  EXPECT_EQ(shownOrientY(0), 90);
  EXPECT_EQ(shownOrientY(270), 0);
  EXPECT_EQ(shownOrientY(-180), -90);
  EXPECT_EQ(orientYFromShown(90), 0);
  EXPECT_EQ(orientYFromShown(0), -90);
  EXPECT_EQ(orientYFromShown(500), 50);
  // Quarter turns map to compass points 0 to 3 from either side, so -90 is 3 like 270. An angle
  // between quarters, or a full 360, gives -1.
  const int compass[][2] = {{0, 0},    {90, 1},  {180, 2}, {270, 3}, {-270, 1},
                            {-180, 2}, {-90, 3}, {45, -1}, {360, -1}};
  for (const auto& c : compass) EXPECT_EQ(compassFor(c[0]), c[1]) << c[0];
  // The result indexes kFixtureTilts, or is -1 when no entry matches, as for 45.
  EXPECT_EQ(tiltChoiceFor(0), 7);
  EXPECT_STREQ(kFixtureTilts[tiltChoiceFor(180)].text, "Vertical Up");
  EXPECT_EQ(tiltChoiceFor(45), -1);
}

// "Spot A" appears twice, so the selected index decides which one is meant, but only when it
// points at an item with that text. A selection on "Wash" falls back to the first text match,
// index 0.
TEST(LightEditRules, PersonalityFromTheBoxText) {
  const std::vector<PersonalityChoice> choices = {
      {"Spot A", "SpotA"}, {"Wash", "Wash1"}, {"Spot A", "SpotA2"}};
  EXPECT_EQ(resolvePersonality("Spot A", 2, choices), 2);  // the selected item wins
  EXPECT_EQ(resolvePersonality("Spot A", 1, choices), 0);
  EXPECT_EQ(resolvePersonality("Wash1", -1, choices), 1);  // a device name
  EXPECT_EQ(resolvePersonality("Nothing", 0, choices), -1);
}

// Each test gets a fresh rig with the bundled library and an in-memory settings store, so offsets
// written by Apply are checked without real preferences.
struct LightEditTest : ::testing::Test {
  ObjectList& list() { return rig.list(); }
  test::LightRig rig;
  MemorySettings store;
};

TEST_F(LightEditTest, FillAndApplyRoundTrip) {
  MHLight* l = list().newMHLight();
  l->setWorldPosition(10, 20, 30);
  l->setSize(15, 5, 7);
  l->setWorldOrientation(0, 0, 20);
  LightForm f;
  fillLightForm(*l, f);
  // The size set as (15, 5, 7) shows in a different order, and y orientation 0 shows as 90.
  EXPECT_EQ(f.size, (std::array<std::string, 3>{"7", "15", "5"}));
  EXPECT_EQ(f.orient[1], "90");
  EXPECT_TRUE(f.dmxEnable);
  f.pos[0] = "11";
  // A shown y of 180 stores as 180 - 90 = 90.
  f.orient[1] = "180";
  f.pan = "12";
  f.red = "9";
  // Line B, channel 3 gives 512 + 3 - 1 = 514. The list's next DMX address is then 514 as well.
  f.dmxLine = "B";
  f.dmxChannel = "3";
  applyLightForm(*l, f, &store);
  EXPECT_EQ(l->worldPositionInt().x, 11);
  EXPECT_EQ(l->worldOrientationInt().y, 90);
  EXPECT_EQ(l->getSize().y, 5);
  EXPECT_DOUBLE_EQ(l->getPan(), 12);
  EXPECT_DOUBLE_EQ(l->beam->colour->rgbo[0]->currentValue(), 9);
  EXPECT_EQ(l->dmxBase, 514);
  EXPECT_EQ(list().nextDmxAddress(), 514);
  // A placed light writes no offsets.
  EXPECT_FALSE(store.keyExists(kPreferencesKey));
}

TEST_F(LightEditTest, TemplatesKeepTheirPatchModeAndStoreOffsets) {
  Light& templ = *list().defaultMMLight;
  LightForm f;
  fillLightForm(templ, f);
  EXPECT_TRUE(f.dmxAuto);
  // Only the Y offset, -5, is written. The unreadable "oops" leaves DefaultLightDistanceZ absent
  // instead of storing 0.
  f.offsets = {"30", "-5", "oops"};
  applyLightForm(templ, f, &store);
  // With auto on, the template's base is -2, which is kept apart from the -1 it gets once the DMX
  // box is cleared.
  EXPECT_EQ(templ.dmxBase, -2);
  int32_t v = 0;
  EXPECT_EQ(store.readInt(kPreferencesKey, "DefaultLightDistanceY", v), SettingStatus::ok);
  EXPECT_EQ(v, -5);
  EXPECT_EQ(store.readInt(kPreferencesKey, "DefaultLightDistanceZ", v), SettingStatus::missing);
  f.dmxAuto = false;
  f.dmxLine = "A";
  f.dmxChannel = "100";
  applyLightForm(templ, f, &store);
  EXPECT_EQ(templ.dmxBase, 99);
  f.dmxEnable = false;
  applyLightForm(templ, f, &store);
  EXPECT_EQ(templ.dmxBase, -1);
  // The refresh never patches a template.
  const DmxRefresh r = refreshLightDmx(templ, true, true, true);
  EXPECT_EQ(templ.dmxBase, -1);
  EXPECT_EQ(r.address, 99);  // the search starts where the last Apply put it
  EXPECT_FALSE(r.dimmerEnabled);
}

// Each Add One puts the new light at the template position plus the step and moves the template by
// the same step, so three adds leave it at 100 + 3 * 25 = 175. New lights are patched from
// nextDmxAddress, which the loop advances by the 16 channels, giving bases 0, 16 and 32.
TEST_F(LightEditTest, AddOneMovesTheTemplateAndPatchesTheNewLight) {
  Light& templ = *list().defaultMHLight;
  templ.setWorldPosition(100, 50, 60);
  for (int i = 0; i < 3; ++i) {
    Light* added = addOneLight(templ, {25, 0, 0});
    ASSERT_TRUE(added);
    EXPECT_EQ(added->worldPositionInt().x, 125 + 25 * i);
    EXPECT_EQ(added->dmxBase, 16 * i);
    list().nextDmxAddress() = added->dmxBase + added->channelCount;
  }
  EXPECT_EQ(templ.worldPositionInt().x, 175);
  // Only a template adds lights.
  EXPECT_EQ(addOneLight(*static_cast<Light*>(list().at(0)), {1, 0, 0}), nullptr);
  EXPECT_EQ(list().count(), 3);
}

TEST_F(LightEditTest, RefreshOfAPlacedLight) {
  MHLight* a = list().newMHLight();  // 0..15
  MHLight* b = list().newMHLight();  // 16..31
  ASSERT_EQ(b->dmxBase, 16);
  // Auto: the light's own block is no obstacle; the first free one from the search start.
  list().nextDmxAddress() = 0;
  a->disablePatch();
  // Since a is unpatched, block 0..15 is free, and b, searching from 0, moves there.
  DmxRefresh r = refreshLightDmx(*b, true, true, true);
  EXPECT_EQ(r.address, 0);
  EXPECT_EQ(b->dmxBase, 0);
  // Without auto a patched light keeps its base; unpatched it takes the next free one.
  r = refreshLightDmx(*b, true, false, true);
  EXPECT_EQ(r.address, 0);
  r = refreshLightDmx(*a, true, false, false);  // while filling: nothing is patched
  // a is unpatched and b holds 0..15, so the next free address is 16. Because the last argument is
  // false, a itself stays at -1.
  EXPECT_EQ(r.address, 16);
  EXPECT_EQ(a->dmxBase, -1);
  // With the DMX box off the light is unpatched, yet the address found is still reported.
  r = refreshLightDmx(*b, false, false, true);
  EXPECT_EQ(b->dmxBase, -1);
  EXPECT_EQ(r.address, 0);
}

TEST_F(LightEditTest, PatchViewOfALight) {
  MHLight* l = list().newMHLight();
  l->setPatch(520);
  const PatchRange r = patchRange(*l, false);
  // Base 520 is line B, channel 9. The 16 channels end at 535, which is line B, channel 24.
  EXPECT_EQ(r.first, "B 9");
  EXPECT_EQ(r.last, "B 24");
  EXPECT_EQ(patchRange(*list().defaultMHLight, true).first, "");
  const PatchSpecView v = patchSpecView(l->pan, ModeValue);
  ASSERT_TRUE(v.present);
  EXPECT_EQ(v.lineItem[0], 2);
  EXPECT_EQ(v.channel[0], 13);  // offset 4 from 520
  // Pan has a value spec but no strobe spec, and a null spec gives an absent view.
  EXPECT_FALSE(patchSpecView(l->pan, ModeStrobe).present);
  EXPECT_FALSE(patchSpecView(nullptr, ModeValue).present);
}

TEST_F(LightEditTest, OutOfRangeValuesAreRefusedAndTheLightKeepsItsOwn) {
  MHLight* l = list().newMHLight();
  l->fixtureHandle = 5;
  l->beam->setConeAngle(20);
  l->setPatch(0);
  // Without a gobo list a count of 1 is assumed. Valid gobo numbers run up to the count minus one,
  // so count + 98 is out of range.
  const int gobos = list().gobos ? list().gobos->count() : 1;
  LightForm f;
  fillLightForm(*l, f);
  f.fixtureHandle = "300";
  f.coneAngle = "999";
  f.goboNumber = std::to_string(gobos + 98);
  f.dmxLine = "Z";
  f.dmxChannel = "7";
  f.red = "-5";
  f.pan = "45";  // in range: applied with the rest
  std::vector<std::string> fields;
  for (const FormRefusal& r : lightFormRefusals(*l, f)) fields.push_back(r.field);
  // Refusals come in a fixed field order, not the order the fields were set. Channel 7 passes,
  // since only the line is wrong.
  EXPECT_EQ(fields, (std::vector<std::string>{"fixtureHandle", "coneAngle", "red", "goboNumber",
                                              "dmxLine"}));
  EXPECT_EQ(lightFormRefusals(*l, f)[0].message,
            "Fixture handle must be from -1 to 255: 300 refused");
  EXPECT_EQ(lightFormRefusals(*l, f)[4].message,
            "DMX line must be A to L or a number from 1 to 12: Z refused");
  // Apply takes the fields that are in range and leaves each refused one as the light had it:
  // handle 5, cone 20, gobo 0, base 0 and red 255.
  applyLightForm(*l, f, &store);
  EXPECT_EQ(l->fixtureHandle, 5);
  EXPECT_DOUBLE_EQ(l->beam->getConeAngle(), 20);
  EXPECT_DOUBLE_EQ(l->beam->goboIndex(0), 0);
  EXPECT_EQ(l->dmxBase, 0);
  EXPECT_DOUBLE_EQ(l->beam->colour->rgbo[0]->currentValue(), 255);
  EXPECT_DOUBLE_EQ(l->getPan(), 45);

  // The edges of the ranges are taken; a channel beyond 512 is refused too.
  f.fixtureHandle = "-1";
  f.coneAngle = "255";
  f.goboNumber = std::to_string(gobos - 1);
  f.dmxLine = "L";
  // 513 is one past the 512 channels of a line, while every other field sits on the edge of its
  // range and passes.
  f.dmxChannel = "513";
  f.red = "0";
  fields.clear();
  for (const FormRefusal& r : lightFormRefusals(*l, f)) fields.push_back(r.field);
  EXPECT_EQ(fields, std::vector<std::string>{"dmxChannel"});
  applyLightForm(*l, f, &store);
  EXPECT_EQ(l->fixtureHandle, -1);
  EXPECT_DOUBLE_EQ(l->beam->getConeAngle(), 255);
  EXPECT_EQ(l->dmxBase, 0);  // the line alone does not move the patch

  // What the light already holds is not typed: a handle from a file stays without a word.
  l->fixtureHandle = 1000;
  f = LightForm{};
  fillLightForm(*l, f);
  EXPECT_TRUE(lightFormRefusals(*l, f).empty());
  // Offsets count for the templates only.
  f.offsets = {"20000", "0", "0"};
  EXPECT_TRUE(lightFormRefusals(*l, f).empty());
  fillLightForm(*list().defaultMHLight, f);
  f.offsets = {"20000", "0", "0"};
  // For the template, an X offset of 20000 is the only refusal, whereas the placed light above
  // ignored the same offsets.
  ASSERT_EQ(lightFormRefusals(*list().defaultMHLight, f).size(), 1u);
  EXPECT_EQ(lightFormRefusals(*list().defaultMHLight, f)[0].field, "offX");
  f = LightForm{};
  fillLightForm(*l, f);
  // A larger DMX buffer offers its lines.
  rig.theatre->resizeDmxBuffer(64 * 512);
  f.dmxLine = "Z";
  EXPECT_TRUE(lightFormRefusals(*l, f).empty());
}

// An unedited cone text must give back exactly the angle that was set. The pan edit makes Apply
// run over all the other fields.
TEST_F(LightEditTest, AConeAngleComesBackAsItWasShown) {
  MHLight* l = list().newMHLight();
  l->beam->setConeAngle(13.0588);
  LightForm f;
  fillLightForm(*l, f);
  EXPECT_EQ(f.coneAngle, "13.0588");
  f.pan = "10";
  applyLightForm(*l, f, &store);
  EXPECT_DOUBLE_EQ(l->beam->getConeAngle(), 13.0588);
}

TEST(SerialTerminalRules, LinesHexAndFullBuffer) {
  auto line = std::make_shared<FakeSerialPort::Line>();
  SerialTerminal t([line] { return std::make_unique<FakeSerialPort>(line); });
  // An empty port or baud is refused before any port is made, and the reason is left in status.
  EXPECT_FALSE(t.open("", "9600"));
  EXPECT_EQ(t.status, "Must specify Comm Port");
  EXPECT_FALSE(t.open("COM1", ""));
  EXPECT_EQ(t.status, "Must specify Baud Rate");
  ASSERT_TRUE(t.open("COM1", "9600"));
  EXPECT_EQ(line->lastBaud, 9600);
  t.hexMode = true;
  // In hex mode each byte shows as a space and two digits, so 30 bytes make 90 characters.
  // lineStart then points past the added line end, at 91.
  line->push(std::vector<uint8_t>(30, 0xe0));  // 90 characters: a line end follows
  EXPECT_TRUE(t.poll());
  EXPECT_EQ(t.text.size(), 91u);
  EXPECT_EQ(t.text.substr(0, 6), " e0 e0");
  EXPECT_EQ(t.lineStart, 91u);
  line->push({0x0a});
  t.poll();
  EXPECT_EQ(t.text.substr(91), " 0a");
  // Filled to one below kTerminalFull, the buffer takes one more character and refuses the next,
  // with a status that asks for Clear.
  t.text.assign(kTerminalFull - 1, '.');
  t.hexMode = false;
  line->push({'a'});
  EXPECT_TRUE(t.poll());
  line->push({'b'});
  EXPECT_FALSE(t.poll());
  EXPECT_EQ(t.status, "Receive buffer is full - press Clear");
  // Failed writes, reads and state settings each give a status that names the failing call and its
  // error, and the failed open leaves the terminal closed.
  line->writeFails = true;
  EXPECT_FALSE(t.sendHex("41"));
  EXPECT_EQ(t.status.rfind("WriteFile() failed - error ", 0), 0u);
  line->readFails = true;
  // Clearing the full buffer makes the read failure, not the full buffer, the reason poll reports.
  t.clear();
  EXPECT_FALSE(t.poll());
  EXPECT_EQ(t.status.rfind("ReadFile() failed - error ", 0), 0u);
  line->openResult = SerialOpen::badSetState;
  EXPECT_FALSE(t.open("COM1", "38400"));
  EXPECT_EQ(t.status.rfind("SetCommState() failed - error ", 0), 0u);
  EXPECT_FALSE(t.isOpen());
}

}  // namespace
}  // namespace lmv
