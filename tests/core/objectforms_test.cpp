// The riser, truss and group dialogs' records and buttons without a window: what a press does
// to the theatre, and that one undo takes each press back whole.
#include "model/objectforms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/content.h"
#include "model/editsession.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "model/walls.h"
#include "platform/settings.h"
#include "testutil.h"

namespace lmv {
namespace {

// The constructor sizes the walls and builds the scene inside one undo step: a placed riser, a
// truss, and a group holding that truss, another new riser and a second truss. It then opens a
// fresh step, so the first press in a test is recorded apart from the setup.
class ObjectForms : public ::testing::Test {
 protected:
  ObjectForms() {
    theatre.walls->setSize(1000, 200, 500);
    undo().beginStep();
    placed = list().newRiser();
    placed->setWorldPosition(100, 5, 100);
    truss = list().newTruss();
    truss->setWorldPosition(300, 100, 200);
    group = list().newGroup();
    group->addMember(truss);
    group->addMember(list().newRiser());
    other = list().newTruss();
    group->addMember(other);
    undo().beginStep();
  }
  ObjectList& list() { return *theatre.content->objectList; }
  Undo& undo() { return *theatre.undo; }
  // The theatre as a file says it.
  std::string text() {
    // Saving to a file and reading it back gives the whole theatre as text, which the tests
    // compare before and after a press.
    const std::string path = dir.file("t.ttr");
    EXPECT_TRUE(theatre.save(path));
    return test::readFile(path);
  }
  // Fills the boxes from the object, then its DMX fields through refreshRiserDmx, so a test
  // changes only the boxes it cares about.
  RiserForm filled(Riser& r) {
    RiserForm f;
    fillRiserForm(r, f);
    refreshRiserDmx(r, f, false);
    return f;
  }

  test::TempDir dir{"forms"};
  MemorySettings store;
  Theatre theatre;
  Riser* placed = nullptr;
  Truss* truss = nullptr;
  Truss* other = nullptr;  // a member besides truss
  Group* group = nullptr;
};

// For each press the text must change. One undo must restore it exactly, or for a delete restore
// just the object count, and one redo must give the after-text again.
TEST_F(ObjectForms, EveryPressIsOneUndoStep) {
  struct Case {
    const char* press;
    std::function<void()> act;
    bool keepsOrder = true;  // an undone delete puts the object back at the end of the list
  } cases[] = {
      {"placed riser Apply with every box changed",
       [&] {
         RiserForm f = filled(*placed);
         f.pos = {"110", "6", "90"};
         f.size = {"40", "20", "30"};
         f.orient = {"0", "45", "0"};
         f.lockDevice = true;
         f.dmxEnable = true;
         f.dmxLine = 1;
         f.dmxChannel = "5";
         // On a placed riser the return value is ignored; on a template the cases below expect it
         // to return the added object.
         applyRiserButton(*placed, f, &store);
       }},
      {"typed box of a truss with a new origin",
       [&] {
         RiserForm f = filled(*truss);
         f.origin = "0";
         f.pos[1] = "120";
         applyRiserForm(*truss, f, &store);
       }},
      {"Add One on the riser template",
       [&] {
         Riser& templ = *list().defaultRiser;
         RiserForm f = filled(templ);
         f.dmxEnable = true;
         ASSERT_NE(applyRiserButton(templ, f, &store), nullptr);
       }},
      {"Add One on the truss template",
       [&] {
         Riser& templ = *list().defaultTruss;
         RiserForm f = filled(templ);
         ASSERT_NE(applyRiserButton(templ, f, &store), nullptr);
       }},
      {"auto-butt switch", [&] { setRiserAutoButt(*placed, !placed->getAutoButt()); }},
      {"define stage",
       [&] {
         RiserForm f = filled(*placed);
         defineRiserStage(*placed, f, &store);
       }},
      {"stage defaults",
       [&] {
         RiserForm f = filled(*placed);
         applyStageDefaults(*placed, f, &store);
       }},
      {"group focus",
       [&] {
         ASSERT_NE(group->principal, other);
         // Asserting first that other is not yet principal makes the focus a real change to the
         // saved text.
         focusTruss(*other);
       }},
      {"delete riser", [&] { deleteFromDialog(*placed); }, false},
      {"group arrows",
       [&] {
         GroupForm f;
         fillGroupForm(*group, f);
         f.pos = {"10", "20", "30"};
         applyGroupPlacement(*group, f);
       }},
      {"group Apply",
       [&] {
         GroupForm f;
         fillGroupForm(*group, f);
         f.pos[0] = "77";
         f.lockDevice = true;
         f.dmxEnable = true;
         f.dmxChannel = "100";
         applyGroupForm(*group, f);
       }},
      {"delete group", [&] { deleteFromDialog(*group); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    const int count = list().count();
    const std::string before = text();
    c.act();
    const std::string after = text();
    EXPECT_TRUE(after != before);
    undo().undoStep();
    if (c.keepsOrder)
      EXPECT_TRUE(test::sameText(before, text()));
    else
      EXPECT_EQ(list().count(), count);
    undo().redoStep();
    EXPECT_TRUE(test::sameText(after, text()));
    // Undo again and begin a new step, so the next case starts from the fixture's own state.
    undo().undoStep();
    undo().beginStep();
  }
}

// Boxes that are not numbers or are out of range keep the riser's value. Only out-of-range entries
// count as refusals: here posZ at 2000000 and sizeX at -3, while 'junk' is not refused.
TEST_F(ObjectForms, ApplyReadsTheBoxesAndKeepsWhatTheyCannotSay) {
  RiserForm f = filled(*placed);
  EXPECT_EQ(f.pos, (std::array<std::string, 3>{"100", "5", "100"}));
  EXPECT_FALSE(f.dmxEnable);
  f.pos = {"120", "junk", "2000000"};  // no number, out of range: both keep the riser's
  f.size[0] = "-3";
  f.dmxEnable = true;
  f.dmxLine = 2;
  f.dmxChannel = "10";
  EXPECT_EQ(riserFormRefusals(*placed, f).size(), 2u);  // posZ, sizeX
  applyRiserForm(*placed, f, &store);
  const IVec3 p = placed->worldPositionInt();
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 5);
  EXPECT_EQ(p.z, 100);
  // dmxLine 2 and channel box 10 give 2 × 512 + 9 = 1033. The channel box counts from 1 and
  // dmxBase from 0.
  EXPECT_EQ(placed->dmxBase, 2 * 512 + 9);
  EXPECT_EQ(list().nextDmxAddress(), 2 * 512 + 9);

  // settleRiserForm writes back, into the refused boxes only, the values the riser kept; posZ
  // returns to 100.
  settleRiserForm(*placed, f, riserFormRefusals(*placed, f));
  EXPECT_EQ(f.pos[2], "100");
  EXPECT_EQ(f.size[0], std::to_string(placed->getSize().x));
  EXPECT_EQ(f.pos[1], "junk");  // no refusal: left as typed
}

// Moving the origin to 0 keeps the truss ends in place, so its position shifts by half the length,
// from x to x - length / 2. Add One on the template places the new truss at the template's
// position plus the offsets and stores the Z offset in preferences.
TEST_F(ObjectForms, TrussOriginKeepsTheEndsAndAddOneUsesTheOffsets) {
  RiserForm f = filled(*truss);
  const int length = truss->getSize().x;
  const int x = truss->worldPositionInt().x;
  f.origin = "0";
  applyRiserForm(*truss, f, &store);
  EXPECT_EQ(truss->origin, 0);
  EXPECT_EQ(truss->worldPositionInt().x, x - length / 2);
  // The form's position box is rewritten to the shifted position.
  EXPECT_EQ(f.pos[0], std::to_string(x - length / 2));

  Riser& templ = *list().defaultTruss;
  RiserForm t = filled(templ);
  t.offsets = {"0", "0", "30"};
  const int z = templ.worldPositionInt().z;
  ObjectEntry* added = applyRiserButton(templ, t, &store);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->typeLetter, 't');
  EXPECT_EQ(added->worldPositionInt().z, z + 30);
  EXPECT_EQ(t.pos[2], std::to_string(z + 30));
  int32_t stored = 0;
  EXPECT_EQ(store.readInt(kPreferencesKey, "DefaultTrussDistanceZ", stored), SettingStatus::ok);
  EXPECT_EQ(stored, 30);
}

}  // namespace
}  // namespace lmv
