// The theatre dialog (box, smoke, switches, the walls' colours passing through) and the
// display dialog (scale, depth and the current view's numbers).
#include <QLabel>
#include <QTimer>

#include "dialogfixture.h"
#include "dialogs/displayproperties.h"
#include "dialogs/theatreproperties.h"
#include "model/color.h"
#include "model/globals.h"
#include "model/viewentry.h"
#include "model/viewlist.h"

using namespace lmv;
using namespace lmv::test;

namespace {

using TheatreDialog = DialogTest;
using DisplayDialog = DialogTest;

TEST_F(TheatreDialog, SmokeAndSizesOutOfRangeAreRefusedWithAMessage) {
  TtheatreProperties d(host);
  d.show();
  saveShot(d, "theatre");
  EXPECT_EQ(text(d, "theatreSizeX"), "1000");
  EXPECT_EQ(text(d, "theatreSmoke"), "100");
  auto* message = child<QLabel>(d, "refusal");
  // The refusal label stays hidden until an Apply meets a value out of range.
  EXPECT_FALSE(message->isVisible());
  struct Case {
    const char* box;
    const char* text;
    const char* refusal;  // null: taken
    const char* shown;    // what the box shows afterwards
  } cases[] = {
      {"theatreSmoke", "37", nullptr, "37"},
      {"theatreSmoke", "150", "Smoke must be from 0 to 100: 150 refused", "37"},
      {"theatreSmoke", "-5", "Smoke must be from 0 to 100: -5 refused", "37"},
      {"theatreSmoke", "500", "Smoke must be from 0 to 100: 500 refused", "37"},
      {"theatreSmoke", "much", nullptr, "much"},
      {"theatreSmoke", "0", nullptr, "0"},
      {"theatreSizeX", "0", "Width must be from 1 to 1000000: 0 refused", "1000"},
      {"theatreSizeY", "-100", "Height must be from 1 to 1000000: -100 refused", "200"},
      {"theatreSizeZ", "800", nullptr, "800"},
  };
  // Tracks the smoke level the model should hold; it changes only when a numeric smoke value is
  // taken.
  int level = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.text);
    setText(d, c.box, c.text);
    click(d, "theatrePropertiesApply");
    EXPECT_EQ(message->isVisible(), c.refusal != nullptr);
    if (c.refusal) {
      EXPECT_EQ(message->text().toStdString(), c.refusal);
    }
    // A refused value is replaced in its box by the value last taken: 37 for smoke, 1000 for width
    // and 200 for height.
    EXPECT_EQ(text(d, c.box), c.shown);
    if (std::string(c.box) == "theatreSmoke" && !c.refusal && std::string(c.text) != "much")
      level = std::stoi(c.text);
    EXPECT_EQ(theatre->globals->smokeLevel(), level);
  }
  int size[3];
  // Only the depth of 800 got through; the refused width and height left 1000 and 200.
  theatre->walls->getSize(size);
  EXPECT_EQ(size[0], 1000);
  EXPECT_EQ(size[1], 200);
  EXPECT_EQ(size[2], 800);
  // OK with a refused value keeps the dialog open with its message.
  setText(d, "theatreSmoke", "101");
  click(d, "theatrePropertiesOK");
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(message->isVisible());
  // The box shows 0, the last smoke value taken, while the message stays up; the second OK then
  // closes with that value.
  EXPECT_EQ(text(d, "theatreSmoke"), "0");
  click(d, "theatrePropertiesOK");
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(TheatreDialog, CancelAndEscapePutBackWhatTheDialogChanged) {
  // Entry 3 sits at x 300; the preview below doubles the width and so doubles this x, and Cancel
  // must bring it back.
  ViewEntry* user = theatre->viewList->entry(3);
  ASSERT_NE(user, nullptr);
  int before[3];
  user->getPosition(before);
  ASSERT_EQ(before[0], 300);
  auto width = [&] {
    int size[3];
    theatre->walls->getSize(size);
    return size[0];
  };
  TtheatreProperties d(host);
  // Typed and cancelled: nothing changes.
  QTimer::singleShot(0, &d, [&] {
    setText(d, "theatreSizeX", "2000");
    setText(d, "theatreSmoke", "20");
    click(d, "theatrePropertiesCancel");
  });
  // Without Apply nothing reached the model, so width 1000 and smoke 100 remain.
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_EQ(width(), 1000);
  EXPECT_EQ(theatre->globals->smokeLevel(), 100);

  // Applied, then cancelled: the box, the smoke and the views come back.
  QTimer::singleShot(0, &d, [&] {
    setText(d, "theatreSizeX", "2000");
    setText(d, "theatreSmoke", "20");
    child<QCheckBox>(d, "theatreCones")->setChecked(false);
    click(d, "theatrePropertiesApply");
    EXPECT_EQ(width(), 2000);
    int after[3];
    user->getPosition(after);
    EXPECT_EQ(after[0], 600);  // the views follow the box while previewed
    setText(d, "theatreSizeX", "3000");
    // Cancel after Apply restores the state from when the dialog opened, not the last applied
    // state: width, smoke, the cones switch and the view positions all return.
    click(d, "theatrePropertiesCancel");
  });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_EQ(width(), 1000);
  EXPECT_EQ(theatre->globals->smokeLevel(), 100);
  EXPECT_EQ(theatre->globals->cones(), 1);
  int back[3];
  user->getPosition(back);
  EXPECT_EQ(back[0], 300);

  // Escape is Cancel.
  QTimer::singleShot(0, &d, [&] {
    setText(d, "theatreSmoke", "40");
    click(d, "theatrePropertiesApply");
    EXPECT_EQ(theatre->globals->smokeLevel(), 40);
    // Escape after an Apply undoes smoke 40 back to 100, just as Cancel does.
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_EQ(theatre->globals->smokeLevel(), 100);

  // What OK took stays.
  QTimer::singleShot(0, &d, [&] {
    setText(d, "theatreSizeX", "1500");
    click(d, "theatrePropertiesOK");
  });
  // OK keeps the 1500 width; no restore follows.
  EXPECT_EQ(d.exec(), QDialog::Accepted);
  EXPECT_EQ(width(), 1500);
}

TEST_F(TheatreDialog, ConesOffKeepsTheSpots) {
  TtheatreProperties d(host);
  d.show();
  EXPECT_TRUE(child<QCheckBox>(d, "theatreCones")->isChecked());
  child<QCheckBox>(d, "theatreCones")->setChecked(false);
  click(d, "theatrePropertiesApply");
  EXPECT_EQ(theatre->globals->cones(), 0);
  // Turning cones off leaves spots on, since the two are separate switches in the globals.
  EXPECT_EQ(theatre->globals->spots(), 1);
}

TEST_F(TheatreDialog, OkWithoutChangesKeepsBoxGridAndWallColoursExactly) {
  // A non-default wall colour and grid frequency make any rewrite on OK show up, because OK
  // without edits must leave both exactly as they were.
  theatre->walls->backColor[3]->setRgb(255, 0, 128);
  theatre->walls->setGridFrequency(40);
  auto colours = [&] {
    std::vector<int> out;
    for (auto& c : theatre->walls->backColor) {
      int rgb[3];
      c->effectiveRgb(rgb);
      out.insert(out.end(), rgb, rgb + 3);
    }
    return out;
  };
  const std::vector<int> before = colours();
  TtheatreProperties d(host);
  d.show();
  // The ceiling colour boxes exist but are hidden and disabled; they still hold the colour's red
  // of 255, so it passes through unchanged.
  EXPECT_FALSE(box(d, "ceilingRed")->isVisible());
  EXPECT_FALSE(box(d, "ceilingRed")->isEnabled());
  EXPECT_EQ(text(d, "ceilingRed"), "255");
  EXPECT_EQ(text(d, "theatreGridFrequency"), "40");
  click(d, "theatrePropertiesOK");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The effective RGB triples of every back colour are compared, not just the one changed above.
  EXPECT_EQ(colours(), before);
  EXPECT_EQ(theatre->walls->getGridFrequency(), 40);
  int size[3];
  theatre->walls->getSize(size);
  EXPECT_EQ(size[0], 1000);
  EXPECT_EQ(size[1], 200);
  EXPECT_EQ(size[2], 500);
}

TEST_F(TheatreDialog, BoxTextThatIsNoSizeKeepsTheBox) {
  TtheatreProperties d(host);
  d.show();
  setText(d, "theatreSizeX", "wide");
  setText(d, "theatreSizeY", "0");
  setText(d, "theatreSizeZ", "-20");
  // Each dimension is checked on its own: text, zero and a negative number each keep that
  // dimension.
  click(d, "theatrePropertiesApply");
  int size[3];
  theatre->walls->getSize(size);
  EXPECT_EQ(size[0], 1000);
  EXPECT_EQ(size[1], 200);
  EXPECT_EQ(size[2], 500);
}

TEST_F(DisplayDialog, NumbersKeepOnlyDigitsAndMinusAndApplyOnEnter) {
  TdisplayProperties d(host);
  d.show();
  saveShot(d, "display");
  ViewEntry& view = *theatre->viewList->currentView;
  int p[3], o[3];
  view.getPosition(p);
  EXPECT_EQ(text(d, "viewPosXVal"), QString::number(p[0]));

  // Only digits and minus are kept, so "1,000" reads 1000 and "12.5" reads 125.
  setText(d, "viewPosXVal", "1,000");
  setText(d, "viewPosYVal", "12.5");
  setText(d, "viewRotYVal", "-45");
  // Nothing changes before Enter.
  QTest::keyClick(box(d, "viewPosZVal"), Qt::Key_1);
  int q[3];
  view.getPosition(q);
  EXPECT_EQ(q[0], p[0]);
  setText(d, "viewPosZVal", "700");
  // Return in one box applies all the edited boxes at once: x, y, z and the y rotation.
  QTest::keyClick(box(d, "viewPosXVal"), Qt::Key_Return);
  view.getPosition(q);
  view.getOrientation(o);
  EXPECT_EQ(q[0], 1000);
  EXPECT_EQ(q[1], 125);
  EXPECT_EQ(q[2], 700);
  EXPECT_EQ(o[1], -45);
  // Editing the numbers sets the view type to '?' and bumps viewsChanged once.
  EXPECT_EQ(view.viewType, '?');
  EXPECT_EQ(theatre->viewList->viewsChanged, 1);

  // One arrow click moves the view 10 units along z.
  adjust(d, "viewPosZAdjust")->stepUp();
  view.getPosition(q);
  EXPECT_EQ(q[2], 710);
  EXPECT_EQ(text(d, "viewPosZVal"), "710");
  adjust(d, "viewRotXAdjust")->stepDown();
  view.getOrientation(o);
  EXPECT_EQ(o[0], -1);

  // A box without a digit keeps the view's value.
  setText(d, "viewPosYVal", "high");
  // Keypad Enter applies just as Return does; "high" has no digit, so y stays 125.
  QTest::keyClick(box(d, "viewPosYVal"), Qt::Key_Enter);
  view.getPosition(q);
  EXPECT_EQ(q[1], 125);
}

TEST_F(DisplayDialog, ScaleAndDepthSwitches) {
  ViewList& views = *theatre->viewList;
  TdisplayProperties d(host);
  d.show();
  QCheckBox* depth = child<QCheckBox>(d, "depthCheck");
  QCheckBox* same = child<QCheckBox>(d, "sameScaleCheck");
  EXPECT_TRUE(same->isChecked());
  EXPECT_FALSE(depth->isChecked());
  // Depth on switches panes 1 to 3 to perspective, and depth off switches them back; pane 0 is not
  // checked.
  depth->click();
  EXPECT_EQ(views.showDepth->currentValue(), 1);
  for (int pane = 1; pane < 4; ++pane) EXPECT_TRUE(views.isPerspective(pane)) << pane;
  depth->click();
  EXPECT_EQ(views.showDepth->currentValue(), 0);
  for (int pane = 1; pane < 4; ++pane) EXPECT_FALSE(views.isPerspective(pane)) << pane;
  // Clicking the checked same-scale box clears the sameScale value to 0.
  same->click();
  EXPECT_EQ(views.sameScale->currentValue(), 0);
}

}  // namespace
