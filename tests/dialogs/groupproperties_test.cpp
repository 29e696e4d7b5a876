// The group window: counts, placement with and without a principal, the member refresh, the
// end of a group edit, deleting, and a group that an undo took away while the window was open.
#include "dialogs/groupproperties.h"

#include <QLabel>
#include <QStatusBar>

#include "dialogfixture.h"
#include "model/mhlight.h"

using namespace lmv;
using namespace lmv::test;

namespace {

class GroupDialog : public DialogTest {
 protected:
  // As the main window opens it: the group current and picked, `shown` cleared.
  void open(TgroupProperties& d, Group* g) {
    list().currentGroup = g;
    edit().select(g);
    d.hide();
    d.shown = 0;
    d.show();
  }
  Group* group(std::initializer_list<ObjectEntry*> members) {
    undo().beginStep();
    Group* g = list().newGroup();
    for (ObjectEntry* m : members) g->addMember(m);
    return g;
  }
  static QString count(QWidget& d, const char* name) { return child<QLabel>(d, name)->text(); }
  static QString status(QWidget& d) { return child<QStatusBar>(d, "status")->currentMessage(); }
};

TEST_F(GroupDialog, CountsDirectMembersByKind) {
  Riser* a = riser(100, 5, 100);
  Riser* b = riser(200, 5, 100);
  Truss* t = truss(300, 150, 100);
  undo().beginStep();
  MHLight* head = list().newMHLight();
  Group* inner = group({riser(600, 5, 400), riser(700, 5, 400)});
  Group* g = group({a, b, t, head});
  TgroupProperties d(host);
  open(d, g);
  saveShot(d, "group");
  EXPECT_EQ(d.windowTitle(), "Group Properties");
  EXPECT_EQ(count(d, "numGroups"), "0");
  EXPECT_EQ(count(d, "numLights"), "1");
  EXPECT_EQ(count(d, "numTrusses"), "1");
  EXPECT_EQ(count(d, "numRisers"), "2");
  EXPECT_TRUE(child<QLabel>(d, "orientLabel")->isEnabled());  // the truss leads the group

  // A member group counts once, whatever it holds.
  undo().beginStep();
  g->addMember(inner);
  d.refresh(1);
  EXPECT_EQ(count(d, "numGroups"), "1");
  EXPECT_EQ(count(d, "numRisers"), "2");

  // The member group cannot be deleted from its own window.
  open(d, inner);
  EXPECT_FALSE(child<QPushButton>(d, "deleteGroup")->isEnabled());
}

TEST_F(GroupDialog, PlacementMovesTheWholeGroupAndOrientationNeedsAPrincipal) {
  Riser* a = riser(100, 5, 100);
  Riser* b = riser(300, 5, 200);
  Group* g = group({a, b});
  ASSERT_EQ(g->principal, nullptr);
  TgroupProperties d(host);
  open(d, g);
  EXPECT_FALSE(child<QLabel>(d, "orientLabel")->isEnabled());
  EXPECT_FALSE(box(d, "orientY")->isEnabled());
  const IVec3 start = g->worldPositionInt();
  EXPECT_EQ(text(d, "posX"), QString::number(start.x));

  // One arrow step moves the group and every member by 1 at once.
  adjust(d, "posXAdjust")->stepUp();
  EXPECT_TRUE(at(g, start.x + 1, start.y, start.z));
  EXPECT_TRUE(at(a, 101, 5, 100));
  EXPECT_TRUE(at(b, 301, 5, 200));

  // Without a principal "Apply" leaves the orientation alone.
  setText(d, "orientY", "45");
  setText(d, "posZ", QString::number(start.z + 10));
  click(d, "apply");
  EXPECT_EQ(g->worldOrientationInt().y, 0);
  EXPECT_TRUE(at(a, 101, 5, 110));
  // Bad text keeps the group where it is.
  setText(d, "posX", "left");
  click(d, "apply");
  EXPECT_TRUE(at(a, 101, 5, 110));

  // Each use that moved the group is its own step; the Apply that changed nothing is none.
  undo().undoStep();
  EXPECT_TRUE(at(a, 101, 5, 100));
  undo().undoStep();
  EXPECT_TRUE(at(a, 100, 5, 100));
}

TEST_F(GroupDialog, RefreshReportsMembersComingAndGoing) {
  Riser* r = riser(100, 5, 100);
  Truss* t = truss(300, 150, 100);
  Group* g = group({});
  TgroupProperties d(host);
  open(d, g);
  EXPECT_EQ(count(d, "numRisers"), "0");
  struct Step {
    ObjectEntry* object;
    int change;
    const char* text;
    const char* risers;
  } steps[] = {{r, 1, "Added riser to group", "1"},
               {t, 1, "Added truss to group", "1"},
               {r, -1, "Deleted riser from group", "0"},
               {t, -1, "Deleted truss from group", "0"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    undo().beginStep();
    edit().select(s.object);
    edit().toggleSelectedInCurrentGroup();
    d.refresh(s.change);
    EXPECT_EQ(status(d), s.text);
    EXPECT_EQ(count(d, "numRisers"), s.risers);
  }
  // Another change value leaves the text; a click on the bar empties it.
  d.refresh(0);
  EXPECT_EQ(status(d), "Deleted truss from group");
  QTest::mouseClick(child<QStatusBar>(d, "status"), Qt::LeftButton);
  EXPECT_EQ(status(d), "");
}

TEST_F(GroupDialog, OkOnAnEmptyNewGroupRemovesIt) {
  Group* g = group({});
  TgroupProperties d(host);
  open(d, g);
  click(d, "OKBtn");
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(list().contains(g));
  EXPECT_EQ(host.groupEditsEnded, 1);
  EXPECT_EQ(edit().picked(), nullptr);

  // A group with members stays.
  Riser* r = riser(100, 5, 100);
  Group* kept = group({r});
  open(d, kept);
  click(d, "OKBtn");
  EXPECT_TRUE(list().contains(kept));

  // Closing the window (Escape or its title bar) ends the edit as well.
  Group* empty = group({});
  open(d, empty);
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(list().contains(empty));
  EXPECT_EQ(host.groupEditsEnded, 3);
}

TEST_F(GroupDialog, ApplyPatchesAndLocks) {
  Group* g = group({riser(100, 5, 100)});
  TgroupProperties d(host);
  open(d, g);
  QCheckBox* dmx = child<QCheckBox>(d, "dmxEnable");
  EXPECT_FALSE(dmx->isChecked());
  EXPECT_FALSE(child<QComboBox>(d, "dmxLine")->isEnabled());
  dmx->click();
  EXPECT_TRUE(child<QComboBox>(d, "dmxLine")->isEnabled());
  EXPECT_EQ(g->dmxBase, -1);  // patching waits for "Apply"
  child<QComboBox>(d, "dmxLine")->setCurrentIndex(2);
  setText(d, "dmxChannel", "10");
  child<QCheckBox>(d, "lockDevice")->setChecked(true);
  click(d, "apply");
  EXPECT_EQ(g->dmxBase, 2 * 512 + 9);
  EXPECT_EQ(g->locked, 1);
  dmx->click();
  click(d, "apply");
  EXPECT_EQ(g->dmxBase, -1);

  // Undo puts the patch and the lock back with the values.
  undo().undoStep();
  EXPECT_EQ(g->dmxBase, 2 * 512 + 9);
  EXPECT_TRUE(g->posn->v[0]->dmxEnabled);
  undo().undoStep();
  EXPECT_EQ(g->dmxBase, -1);
  EXPECT_EQ(g->locked, 0);
  EXPECT_FALSE(g->posn->v[0]->dmxEnabled);
}

TEST_F(GroupDialog, EachPressIsTakenBackByOneUndo) {
  Riser* r = riser(100, 5, 100);
  Group* g = group({r, riser(200, 5, 100)});
  const char* presses[] = {"apply", "OKBtn", "posXAdjust", "deleteGroup"};
  for (const char* press : presses) {
    SCOPED_TRACE(press);
    TgroupProperties d(host);
    open(d, g);
    setText(d, "posX", "170");
    setText(d, "posZ", "90");
    child<QCheckBox>(d, "lockDevice")->setChecked(true);
    if (!child<QCheckBox>(d, "dmxEnable")->isChecked()) click(d, "dmxEnable");
    // An arrow's press applies what the boxes hold before it steps: nothing typed is waiting.
    if (std::string(press) == "posXAdjust") click(d, "apply");
    undo().beginStep();
    const int count = list().count();
    const std::string before = fileText();
    if (std::string(press) == "posXAdjust")
      adjust(d, press)->stepUp();
    else
      click(d, press);
    EXPECT_TRUE(fileText() != before);
    undo().undoStep();
    if (std::string(press) != "deleteGroup") {
      EXPECT_TRUE(fileText() == before);
    }
    EXPECT_EQ(list().count(), count);
    EXPECT_TRUE(list().contains(g));
    undo().beginStep();
  }
}

TEST_F(GroupDialog, DeleteGroupLeavesTheMembers) {
  Riser* r = riser(100, 5, 100);
  Group* g = group({r});
  TgroupProperties d(host);
  open(d, g);
  click(d, "deleteGroup");
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(list().contains(g));
  EXPECT_TRUE(list().contains(r));
  EXPECT_EQ(r->parentGroup, nullptr);
  EXPECT_TRUE(at(r, 100, 5, 100));
  EXPECT_EQ(host.groupEditsEnded, 1);
  EXPECT_EQ(host.changes, 1);
}

// The window is open on a new group; an undo takes the group out and a later edit drops the
// undone step, which destroys the group. Every control must then leave it alone.
TEST_F(GroupDialog, AGroupThatAnUndoDestroyedIsNotTouched) {
  Riser* r = riser(100, 5, 100);
  Group* g = group({});
  TgroupProperties d(host);
  open(d, g);
  undo().beginStep();
  g->addMember(r);
  d.refresh(1);
  undo().undoStep();  // r leaves again
  undo().undoStep();  // the group goes out of the theatre
  EXPECT_FALSE(list().contains(g));
  EXPECT_EQ(d.group(), nullptr);
  undo().beginStep();
  r->setWorldPosition(150, 5, 100);  // drops the undone steps: the group is destroyed
  ASSERT_EQ(undo().cursorIndex() + 1, undo().actionCount());  // nothing left to redo
  d.refresh(1);
  adjust(d, "posXAdjust")->stepUp();
  adjust(d, "orientYAdjust")->stepDown();
  click(d, "dmxEnable");
  click(d, "apply");
  click(d, "advancedBtn");
  click(d, "deleteGroup");
  d.deactivate();
  open(d, nullptr);
  click(d, "OKBtn");
  d.show();
  d.close();
  EXPECT_TRUE(at(r, 150, 5, 100));
  EXPECT_TRUE(host.patchEditorFor.empty());
}

}  // namespace
