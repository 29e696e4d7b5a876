// The design-mode rules that need no window: smoke and DMX steps, undo texts, the rubber box
// dialog's enabling rules and turning by view kind; and the palette clicks with a fake host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/content.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "shell/core/designsession.h"
#include "shell/core/transaction.h"

using namespace lmv;

TEST(DesignRulesTest, SmokeStepFromEveryBand) {
  const int from[] = {100, 0, 25, 50, 75, 12, 13, 37, 38, 62, 63, 87, 88, -5};
  const int to[] = {0, 25, 50, 75, 100, 25, 50, 50, 75, 75, 100, 100, 0, 25};
  for (size_t i = 0; i < std::size(from); ++i) {
    SCOPED_TRACE(from[i]);
    EXPECT_EQ(nextSmokeLevel(from[i]), to[i]);
  }
}

TEST(DesignRulesTest, DmxStepSkipsWhatIsNotOffered) {
  struct Case {
    bool available[4];  // Off, RS232, Card, Tester
    int from, to;
  } cases[] = {
      {{true, true, false, false}, 0, 1},  // RS232 only: Off, RS232, Off, RS232
      {{true, true, false, false}, 1, 0},
      {{true, false, false, false}, 0, 0},  // nothing optional: Off stays
      {{true, true, true, true}, 3, 0},     // wraps after the tester
      {{true, false, true, true}, 0, 2},
      {{true, false, false, true}, 2, 3},    // from a source no longer offered
      {{false, false, false, false}, 2, 2},  // nothing at all: the start stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    EXPECT_EQ(nextDmxStep(c.from, c.available), c.to);
  }
}

TEST(DesignRulesTest, UndoAndRedoTexts) {
  struct Case {
    int result;
    bool redo;
    const char* text;
  } cases[] = {
      {'O' * 256 + 'r', false, "Removed riser from theatre"},
      {'O' * 256 + 'r', true, "Added riser to theatre"},
      {'o' * 256 + 'h', false, "Added moving head light to theatre"},
      {'G' * 256 + 'm', false, "Removed moving mirror light from group"},
      {'g' * 256 + 't', true, "Removed truss from group"},
      {'v' * 256 + 'g', false, "Restored value group "},
      {'p' * 256 + 'h', true, "Changed personality moving head light "},
      {'A' * 256 + 'x', false, "Added value  "},
      {0, false, "Nothing to undo  "},
      {0, true, "Nothing to redo  "},
      {'Z' * 256 + 'r', false, "Nothing to undo  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(undoMessage(c.result, c.redo), c.text);
  }
}

TEST(DesignRulesTest, RubberBoxChoicesFollowTheBox) {
  using F = RubberBoxForm;
  // Nothing countable inside: only Zoom.
  F form;
  form.apply(2);
  EXPECT_TRUE(form.enabled[F::Zoom]);
  EXPECT_FALSE(form.enabled[F::Group]);
  EXPECT_FALSE(form.enabled[F::Align]);
  EXPECT_FALSE(form.enabled[F::Evenly]);

  // Lights only, one truss: Align offers lights, to line and to truss.
  form = F();
  form.checked[F::Zoom] = false;
  form.checked[F::Align] = true;
  form.apply(64 + 16 + 4 + 2);
  EXPECT_TRUE(form.enabled[F::Group]);
  EXPECT_TRUE(form.checked[F::Lights]);
  EXPECT_FALSE(form.enabled[F::Risers]);
  EXPECT_TRUE(form.enabled[F::ToTruss]);
  EXPECT_TRUE(form.enabled[F::Evenly]);

  // Risers only: risers checked, to truss disabled and to line checked.
  form.checked[F::ToLine] = false;
  form.checked[F::ToTruss] = true;
  form.apply(64 + 16 + 8);
  EXPECT_TRUE(form.checked[F::Risers]);
  EXPECT_FALSE(form.enabled[F::Lights]);
  EXPECT_FALSE(form.enabled[F::ToTruss]);
  EXPECT_TRUE(form.checked[F::ToLine]);
  EXPECT_FALSE(form.checked[F::ToTruss]);

  // Align checked but the next box holds one light only: Align gives way to Zoom.
  form.apply(64 + 2);
  EXPECT_TRUE(form.checked[F::Zoom]);
  EXPECT_FALSE(form.checked[F::Align]);
  EXPECT_FALSE(form.enabled[F::Lights]);
  EXPECT_FALSE(form.enabled[F::ToLine]);
}

TEST(DesignRulesTest, TurningByViewKind) {
  struct Case {
    char view;
    int x, y, z;
  } cases[] = {{'p', 0, 5, 0}, {'s', 5, 0, 0}, {'f', 0, 0, 5}, {'?', 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    int a[3];
    turnAngles(c.view, 5, a);
    EXPECT_EQ(a[0], c.x);
    EXPECT_EQ(a[1], c.y);
    EXPECT_EQ(a[2], c.z);
  }
}

namespace {

// Records what the session asks of its window.
class FakeDesignHost : public DesignHost {
 public:
  Theatre* theatre() override { return &stage; }
  bool designMode() const override { return design; }
  int paneWidth(int) const override { return 400; }
  int paneHeight(int) const override { return 300; }
  void setStatusPanel(int panel, const std::string& text) override {
    if (panel == 5) status = text;
  }
  void setPointerHidden(bool) override {}
  void movePointer(int, int, int) override {}
  void showProperties(ObjectEntry& object) override { properties.push_back(&object); }
  void showTheatreProperties() override {}
  void showDisplayProperties() override {}
  void showObjectSelection(char mode) override { lists += mode; }
  void closePatchEditor() override {}
  bool groupWindowVisible() const override { return groupWindow; }
  void hideGroupWindow() override { groupWindow = false; }
  void refreshGroupMembers(int change) override { memberChanges.push_back(change); }
  void waitForSecondClick(int ms) override { waits.push_back(ms); }
  int askRubberBox(int, RubberBoxChoice&) override { return 0; }
  void fixtureSelected(int) override {}

  Theatre stage;
  bool design = true;
  bool groupWindow = false;
  std::string status;
  std::vector<int> memberChanges;
  std::vector<ObjectEntry*> properties;
  std::string lists;
  std::vector<int> waits;
};

}  // namespace

// A single click acts only once the double-click interval is over (the window's timer, or the
// next click when the timer has not come yet); a second click within it lists the objects.
TEST(DesignSessionTest, PaletteClickWaitsForASecondOne) {
  FakeDesignHost host;
  host.stage.undo->beginStep();
  host.stage.content->objectList->newRiser();
  ObjectEntry* templ = host.stage.content->objectList->defaultRiser.get();
  DesignSession session(host);

  session.paletteRelease(AddRiser, Button::Left, 1000);
  EXPECT_TRUE(host.properties.empty());
  EXPECT_EQ(host.waits, std::vector<int>{kDoubleClickMs});
  session.paletteRelease(AddRiser, Button::Left, 1300);  // a double click
  EXPECT_EQ(host.lists, "r");
  EXPECT_FALSE(session.paletteClickPending());
  session.paletteClickDue(1600);  // a late timer finds nothing to do
  EXPECT_TRUE(host.properties.empty());

  session.paletteRelease(AddRiser, Button::Middle, 3000);
  session.paletteClickDue(3400);  // early: waits for the rest
  EXPECT_EQ(host.waits.back(), 100);
  EXPECT_TRUE(host.properties.empty());
  session.paletteClickDue(3500);
  EXPECT_EQ(host.properties, std::vector<ObjectEntry*>{templ});

  // 600 ms apart with no timer between: the first acts at the second, which then waits.
  session.paletteRelease(AddRiser, Button::Left, 5000);
  session.paletteRelease(AddRiser, Button::Left, 5600);
  EXPECT_EQ(host.properties.size(), 2u);
  EXPECT_TRUE(session.paletteClickPending());
  session.endInteraction();  // any other command drops the waiting click
  session.paletteClickDue(7000);
  EXPECT_EQ(host.properties.size(), 2u);
  EXPECT_EQ(host.lists, "r");
}

// The interaction without a window, through the fake host: each in milliseconds what the
// window tests drive with real mouse events.
class DesignSessionHostTest : public ::testing::Test {
 protected:
  DesignSessionHostTest() {
    host.stage.undo->enableRecording();
    session.lock = LockNone;
  }
  ObjectList& list() { return *host.stage.content->objectList; }

  FakeDesignHost host;
  DesignSession session{host};
};

TEST_F(DesignSessionHostTest, ThePaletteArmsAKindAndAPressAddsItAsOneStep) {
  const int count = list().count();
  session.paletteRightPress(AddTruss);
  EXPECT_EQ(session.addKind, AddTruss);
  EXPECT_EQ(host.status, "Click a panel to add a Truss");
  session.paletteRelease(AddTruss, Button::Right, 1000);  // the right release is ignored
  session.press(1, 200, 150, Button::Left);
  session.release(1, 200, 150, Button::Left, 1100);
  ASSERT_EQ(list().count(), count + 1);
  EXPECT_EQ(list().at(count)->typeLetter, 't');
  EXPECT_EQ(session.addKind, AddNone);
  EXPECT_EQ(undoSteps(host.stage), 1);
  EXPECT_EQ(session.undo(), "Removed truss from theatre");
  EXPECT_EQ(list().count(), count);
  EXPECT_EQ(session.redo(), "Added truss to theatre");
  EXPECT_EQ(list().count(), count + 1);
  EXPECT_EQ(session.undo(), "Removed truss from theatre");
  EXPECT_EQ(session.undo(), "Nothing to undo  ");
}

TEST_F(DesignSessionHostTest, AGroupFromThePaletteOpensItsWindowAndGoesIfLeftEmpty) {
  const int count = list().count();
  session.groupPress();
  session.groupRelease(1000);
  EXPECT_EQ(host.status, "Click a panel to add a Group");
  session.press(0, 30, 30, Button::Left);
  ASSERT_EQ(list().count(), count + 1);
  ASSERT_EQ(host.properties.size(), 1u);
  EXPECT_EQ(host.properties[0]->typeLetter, 'g');
  EXPECT_TRUE(session.groupEditMode);
  session.endGroupEdit();
  EXPECT_FALSE(session.groupEditMode);
  EXPECT_EQ(list().count(), count);

  // A double click on the group button lists the groups instead, once there is one.
  session.groupPress();
  session.groupRelease(5000);
  session.press(0, 30, 30, Button::Left);
  host.groupWindow = true;
  session.groupRelease(8000);
  session.groupRelease(8200);
  EXPECT_EQ(host.lists, "g");
  EXPECT_FALSE(host.groupWindow);
  EXPECT_FALSE(session.groupEditMode);
}

TEST_F(DesignSessionHostTest, ReleasesWithoutAPressAndTheTheatreClosingLeaveNoState) {
  session.release(0, 10, 10, Button::Left, 1000);
  session.release(0, -5, 900, Button::Right, 2000);
  EXPECT_EQ(session.dragPane, -1);
  EXPECT_FALSE(session.pointerHidden());
  EXPECT_EQ(undoSteps(host.stage), 0);
  session.paletteRightPress(AddRiser);
  session.groupEditMode = true;
  session.theatreClosing();
  EXPECT_EQ(session.addKind, AddNone);
  EXPECT_FALSE(session.groupEditMode);
  // Run mode: a press never adds, whatever was armed.
  host.design = false;
  session.paletteRightPress(AddRiser);
  const int count = list().count();
  session.press(0, 50, 50, Button::Left);
  EXPECT_EQ(list().count(), count);
}

TEST_F(DesignSessionHostTest, LockStepsNoneTrussesAll) {
  const int expected[] = {LockTrusses, LockAll, LockNone};
  for (int lock : expected) {
    session.lockStep();
    EXPECT_EQ(session.lock, lock);
  }
}
