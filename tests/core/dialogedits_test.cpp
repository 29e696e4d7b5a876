// What the property dialogs do to the theatre, without a window: number reading, DMX
// notation, stage defaults, the truss origin shift and the theatre's settings record.
#include "model/dialogedits.h"

#include <gtest/gtest.h>

#include "model/color.h"
#include "model/content.h"
#include "model/globals.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/walls.h"

using namespace lmv;

namespace {

// Each case runs the same text through scanInt and scanDigits. scanInt reads one leading integer
// after spaces and an optional sign, and stops at the first other character, so "1,000" gives 1
// and "5-3" gives 5. scanDigits joins digits across commas, points and letters, so "1,000" gives
// 1000 and "1e3" gives 13. It takes a minus sign before them ("x-3y" gives -3) but stops at a
// later one ("5-3" gives 5). Both refuse text without digits and a number too large for an int.
TEST(DialogEdits, NumbersReadAsTheBoxesReadThem) {
  struct Case {
    const char* text;
    bool scanOk;
    int scanned;
    bool digitsOk;
    int digits;
  } cases[] = {
      {"1,000", true, 1, true, 1000}, {"12.5", true, 12, true, 125},
      {"-45", true, -45, true, -45},  {"  7", true, 7, true, 7},
      {"abc", false, 0, false, 0},    {"", false, 0, false, 0},
      {"-", false, 0, false, 0},      {"99999999999", false, 0, false, 0},
      {"1e3", true, 1, true, 13},     {"+5", true, 5, true, 5},
      {"x-3y", false, 0, true, -3},   {"5-3", true, 5, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The output is preset to 12345 so that a refused text can be seen to leave it untouched.
    int v = 12345;
    EXPECT_EQ(scanInt(c.text, v), c.scanOk);
    EXPECT_EQ(v, c.scanOk ? c.scanned : 12345);
    v = 12345;
    EXPECT_EQ(scanDigits(c.text, v), c.digitsOk);
    EXPECT_EQ(v, c.digitsOk ? c.digits : 12345);
  }
}

TEST(DialogEdits, DmxLinesAndChannels) {
  EXPECT_EQ(dmxAddress(1, 1), 512);
  EXPECT_EQ(dmxAddress(0, 1), 0);
  EXPECT_EQ(dmxAddress(7, 512), 4095);
  struct Case {
    int address, line, channel;
  } cases[] = {{1023, 1, 512}, {0, 0, 1}, {512, 1, 1}, {4095, 7, 512}, {-1, 0, 1}, {9000, 7, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    int line = -1, channel = -1;
    dmxLineAndChannel(c.address, line, channel);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(channel, c.channel);
  }
}

TEST(DialogEdits, StageDefaultsAndTrussOrigin) {
  // The position is half the first and third sizes, with y at 0. Both cases fit a size of two
  // thirds of the smaller of the first and third sizes: 500 gives 333 and 300 gives 200.
  const StageDefaults s = stageDefaults({1000, 200, 500});
  EXPECT_EQ(s.position.x, 500);
  EXPECT_EQ(s.position.y, 0);
  EXPECT_EQ(s.position.z, 250);
  EXPECT_EQ(s.size.x, 333);
  EXPECT_EQ(s.size.y, 0);
  EXPECT_EQ(s.size.z, 333);
  EXPECT_EQ(stageDefaults({300, 10, 900}).size.x, 200);

  // The cases fit (second - first) percent of the length, truncated toward zero. (0-50)*72/100 =
  // -36, and (33-50)*10/100 = -1.7 becomes -1. A result beyond the int range saturates at
  // 2147483647.
  EXPECT_EQ(trussOriginShift(50, 0, 72), -36);
  EXPECT_EQ(trussOriginShift(0, 50, 72), 36);
  EXPECT_EQ(trussOriginShift(50, 33, 10), -1);  // truncated toward zero
  EXPECT_EQ(trussOriginShift(-10000, 10000, 2000000000), 2147483647);
}

// Only a readable number outside kSmokeRange is refused, and this includes one too large for an
// int. Text that is not a number ("abc", "", " 7x", "-") is taken. A refusal writes "<name> must
// be from 0 to 100: <text> refused" into the message.
TEST(DialogEdits, TypedNumbersOutOfTheirRangeAreRefused) {
  struct Case {
    const char* text;
    bool taken;
  } cases[] = {{"50", true},   {"0", true},   {"100", true}, {"101", false}, {"-5", false},
               {"500", false}, {"abc", true}, {"", true},    {" 7x", true},  {"99999999999", false},
               {"-", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The message starts as "untouched" to prove that a taken text never writes it.
    std::string message = "untouched";
    EXPECT_EQ(checkBoxRange(c.text, "Smoke", kSmokeRange, message), c.taken);
    const std::string expected =
        c.taken ? "untouched" : std::string("Smoke must be from 0 to 100: ") + c.text + " refused";
    EXPECT_EQ(message, expected);
  }
  // theatreRefusals gives one FormRefusal per bad field, with sizes before smoke. The size "800"
  // is inside 1..1000000 and is not refused, while the smoke "500" is.
  const std::string sizes[3] = {"0", "-100", "800"};
  const std::vector<FormRefusal> refused = theatreRefusals(sizes, "500");
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0].field, "theatreSizeX");
  EXPECT_EQ(refused[0].message, "Width must be from 1 to 1000000: 0 refused");
  EXPECT_EQ(refused[1].field, "theatreSizeY");
  EXPECT_EQ(refused[1].message, "Height must be from 1 to 1000000: -100 refused");
  EXPECT_EQ(refused[2].field, "theatreSmoke");
  const std::string fine[3] = {"1", "200", "x"};
  // A size that is not a number is not refused either, just as in the smoke box.
  EXPECT_TRUE(theatreRefusals(fine, "0").empty());
}

TEST(DialogEdits, ACancelledPreviewIsTakenBackWithNothingToRedo) {
  Theatre t;
  ObjectList& list = *t.content->objectList;
  Undo& undo = *t.undo;
  undo.beginStep();
  Riser* r = list.newRiser();
  r->setWorldPosition(10, 0, 10);
  undo.beginStep();
  r->setWorldPosition(20, 0, 10);
  // Undoing the second move before the dialog opens leaves a redo pending, which the rest of the
  // test watches.
  undo.undoStep();  // something to redo before the dialog opens
  ASSERT_EQ(r->worldPositionInt().x, 10);

  // A dialog that changes nothing takes nothing back and leaves the redo alone.
  int mark = undo.cursorIndex();
  undo.revertTo(mark);
  EXPECT_NE(undo.redoStep(), 0);
  EXPECT_EQ(r->worldPositionInt().x, 20);

  // Previewed in several steps, with a field and a patch: all taken back, nothing to redo.
  undo.beginStep();
  mark = undo.cursorIndex();
  const int base = r->dmxBase, handle = r->fixtureHandle;
  r->setWorldPosition(30, 5, 10);
  undo.beginStep();
  setLocked(*r, 1);
  setFixtureHandle(*r, 42);
  patchObject(*r, 600);
  list.newTruss();
  undo.revertTo(mark);
  EXPECT_EQ(r->worldPositionInt().x, 20);
  EXPECT_EQ(r->worldPositionInt().y, 0);
  EXPECT_EQ(r->locked, 0);
  EXPECT_EQ(r->fixtureHandle, handle);
  EXPECT_EQ(r->dmxBase, base);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(undo.redoStep(), 0);
  // What came before the dialog still undoes step by step.
  undo.undoStep();
  EXPECT_EQ(r->worldPositionInt().x, 10);
}

TEST(DialogEdits, TheatreSettingsComeBackUnchanged) {
  Theatre t;
  // Face 4 is given distinct channels so that the round trip can be seen to keep each of them.
  t.walls->backColor[4]->setRgb(255, 1, 254);
  TheatreSettings s = readTheatreSettings(t);
  applyTheatreSettings(t, s);
  const TheatreSettings again = readTheatreSettings(t);
  for (int f = 0; f < 5; ++f)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(again.faceRgb[f][c], s.faceRgb[f][c]) << f << c;
  EXPECT_EQ(again.faceRgb[4][0], 255);

  // Applying out-of-range settings clamps or skips them. Smoke 150 becomes 100, and a width of 0
  // is not applied, so the walls keep 1000. Cones set to 0 leave spots at 1.
  s.smoke = 150;
  s.size[0] = 0;  // no box edge below 1
  s.cones = 0;
  applyTheatreSettings(t, s);
  EXPECT_EQ(t.globals->smokeLevel(), 100);
  EXPECT_EQ(t.globals->cones(), 0);
  EXPECT_EQ(t.globals->spots(), 1);
  int size[3];
  t.walls->getSize(size);
  EXPECT_EQ(size[0], 1000);
}

}  // namespace

namespace {

// Each setStage is its own undo step. Removing b, which is then the stage, clears stageObject, and
// undoing the removal makes b the stage again. The undos then step back to a and to no stage, and
// two redos return to b.
TEST(DialogEdits, StageChangesUndoWithTheRemovalsAroundThem) {
  Theatre t;
  ObjectList& list = *t.content->objectList;
  t.undo->beginStep();
  Riser* a = list.newRiser();
  Riser* b = list.newRiser();
  t.undo->beginStep();
  setStage(list, a);
  t.undo->beginStep();
  setStage(list, b);
  t.undo->beginStep();
  list.removeObject(b);
  EXPECT_EQ(list.stageObject, nullptr);
  t.undo->undoStep();  // b comes back as the stage
  EXPECT_EQ(list.stageObject, b);
  t.undo->undoStep();
  EXPECT_EQ(list.stageObject, a);
  t.undo->undoStep();
  EXPECT_EQ(list.stageObject, nullptr);
  t.undo->redoStep();
  t.undo->redoStep();
  EXPECT_EQ(list.stageObject, b);
  // A riser outside the theatre cannot become the stage.
  t.undo->redoStep();
  t.undo->beginStep();
  setStage(list, b);
  EXPECT_EQ(list.stageObject, nullptr);
}

}  // namespace
