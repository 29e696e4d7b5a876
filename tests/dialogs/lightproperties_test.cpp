/*
 * Tests the light properties dialog on a LightRig. It covers template mode (Add One places lights
 * one stored offset apart and moves the template along), auto-patching in whole blocks,
 * personality lists per light kind, compass and tilt choices, parsing and refusing typed values,
 * Escape reverting every edit, patching with a separate dimmer, delete rules, Locate, global
 * colour, gobo tabs and choosing a personality. Each test picks its light in the edit session
 * before building the dialog, so the dialog opens on that light. Typed boxes apply their value to
 * the light as soon as it is accepted.
 */
#include "dialogs/lightproperties.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>

#include "core/lightutil.h"
#include "dialogs/textupdown.h"
#include "model/beam.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/group.h"
#include "toolhost.h"

using namespace lmv;
using namespace lmv::test;

namespace {

struct LightPropertiesTest : ::testing::Test {
  // A fresh rig for every test, and the host points at its theatre, so lights and stored settings
  // never carry over between tests.
  void SetUp() override {
    rig = std::make_unique<LightRig>();
    host.current = rig->theatre.get();
  }
  ObjectList& list() { return rig->list(); }
  EditSession& edit() { return *rig->theatre->content->edit; }

  std::unique_ptr<LightRig> rig;
  ToolHost host;
};

// Gives one character per button in the order north, east, south, west: "o" where the button has a
// caption, "." where it is blank. For example, "..o." means south is marked.
QString compassCaptions(TLightProperties& d) {
  QString out;
  for (const char* n : {"north", "east", "south", "west"})
    out += d.findChild<QPushButton*>(n)->text().isEmpty() ? "." : "o";
  return out;
}

TEST_F(LightPropertiesTest, TemplateAddsLightsOneOffsetApart) {
  Light* templ = list().defaultMHLight.get();
  edit().select(templ);
  TLightProperties d(host);
  d.show();
  saveShot(d, "lightproperties_template");
  EXPECT_EQ(d.windowTitle(), "New Moving Head Light Properties");
  EXPECT_EQ(d.findChild<QPushButton*>("apply")->text(), "Add One");
  EXPECT_EQ(d.findChild<QLabel*>("positionLabel")->text(), "Posn of Last Device");
  EXPECT_FALSE(d.findChild<QPushButton*>("deleteLight")->isEnabled());
  EXPECT_TRUE(d.findChild<QWidget*>("offX")->isEnabled());
  // The template's orientation y 90 shows as 180, pointing south.
  EXPECT_EQ(textOf(d.findChild<QWidget*>("orientY")), "180");
  EXPECT_EQ(compassCaptions(d), "..o.");

  typeInto(d.findChild<QWidget*>("posX"), "100");
  EXPECT_EQ(templ->worldPositionInt().x, 100);
  auto* addOne = d.findChild<QPushButton*>("apply");
  // Each Add One puts a light one X offset (25) past the template and moves the template there:
  // from 100 the lights land at 125, 150 and 175, and the template ends at 175.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(addOne, Qt::LeftButton);
  ASSERT_EQ(list().count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list().at(i)->worldPositionInt().x, 125 + 25 * i);
    EXPECT_EQ(list().at(i)->typeLetter, 'h');
  }
  EXPECT_EQ(templ->worldPositionInt().x, 175);
  EXPECT_EQ(textOf(d.findChild<QWidget*>("posX")), "175");
  // One objectsChanged call per light added, and the offset in use is written to the store under
  // DefaultLightDistanceX.
  EXPECT_EQ(host.objectChanges, 3);
  int32_t stored = 0;
  EXPECT_EQ(host.memory.readInt(kPreferencesKey, "DefaultLightDistanceX", stored),
            SettingStatus::ok);
  EXPECT_EQ(stored, 25);
}

TEST_F(LightPropertiesTest, OffsetsComeFromTheStore) {
  // Only Y is stored, so X falls back to the 25 seen above.
  host.memory.writeInt(kPreferencesKey, "DefaultLightDistanceY", -40);
  TLightProperties d(host);
  EXPECT_EQ(textOf(d.findChild<QWidget*>("offX")), "25");
  EXPECT_EQ(textOf(d.findChild<QWidget*>("offY")), "-40");
}

TEST_F(LightPropertiesTest, AutoPatchedBlocksNeverCrossALine) {
  Light* templ = list().defaultMHLight.get();
  edit().select(templ);
  TLightProperties d(host);
  d.show();
  ASSERT_TRUE(d.findChild<QCheckBox*>("dmxEnable")->isChecked());
  ASSERT_TRUE(d.findChild<QCheckBox*>("dmxAuto")->isChecked());
  // A 14-channel personality: 36 blocks fill line A up to 503, the 37th must not straddle.
  auto* type = d.findChild<QComboBox*>("fixtureType");
  type->setEditText("Orbit250");
  d.fixtureTypeChange();
  EXPECT_EQ(templ->getPersonality(), "Orbit250");
  auto* addOne = d.findChild<QPushButton*>("apply");
  for (int i = 0; i < 40; ++i) QTest::mouseClick(addOne, Qt::LeftButton);
  ASSERT_EQ(list().count(), 40);
  std::vector<int> bases;
  for (const auto& o : list().objects()) {
    ASSERT_EQ(o->channelCount, 14);
    ASSERT_GE(o->dmxBase, 0);
    // The first and last channel of each block, divided by 512, must give the same line.
    EXPECT_EQ(o->dmxBase / 512, (o->dmxBase + 13) / 512) << o->dmxBase;
    bases.push_back(o->dmxBase);
  }
  std::sort(bases.begin(), bases.end());
  // Sorted bases at least 14 apart means no two blocks overlap.
  for (size_t i = 1; i < bases.size(); ++i) EXPECT_GE(bases[i], bases[i - 1] + 14);
  EXPECT_EQ(bases.front(), 0);
  EXPECT_EQ(bases[36], 512);
}

TEST_F(LightPropertiesTest, PersonalitiesOfTheLightsKindOnly) {
  auto labels = [&](Light* l) {
    edit().select(l);
    TLightProperties d(host);
    d.show();
    QStringList out;
    auto* type = d.findChild<QComboBox*>("fixtureType");
    for (int i = 0; i < type->count(); ++i) out << type->itemText(i);
    // No personality is chosen when the dialog opens, whichever light it shows.
    EXPECT_EQ(type->currentIndex(), -1);
    return out;
  };
  const QStringList heads = labels(list().defaultMHLight.get());
  const QStringList mirrors = labels(list().defaultMMLight.get());
  EXPECT_FALSE(heads.isEmpty());
  EXPECT_FALSE(mirrors.isEmpty());
  // The two kinds share no personality, and exactly one mirror entry contains "Glint".
  for (const QString& m : mirrors) EXPECT_FALSE(heads.contains(m)) << m.toStdString();
  EXPECT_TRUE(mirrors.filter("Glint").size() == 1);
}

TEST_F(LightPropertiesTest, CompassAndTiltChoices) {
  MHLight* l = list().newMHLight();
  edit().select(l);
  TLightProperties d(host);
  d.show();
  EXPECT_EQ(d.windowTitle(), "Moving Head Light Properties");
  QTest::mouseClick(d.findChild<QPushButton*>("east"), Qt::LeftButton);
  EXPECT_EQ(compassCaptions(d), ".o..");
  EXPECT_EQ(textOf(d.findChild<QWidget*>("orientY")), "90");
  // The shown angle is the stored y plus 90: east shows 90 while the light stays at 0, and the
  // template's 90 showed as 180. Clicking a compass button changes only the box.
  EXPECT_EQ(l->worldOrientationInt().y, 0);

  // Negative shown angles count too.
  typeInto(d.findChild<QWidget*>("orientY"), "-90");
  EXPECT_EQ(compassCaptions(d), "...o");
  EXPECT_EQ(l->worldOrientationInt().y, -180);

  auto* tilt = d.findChild<QComboBox*>("fixtureTilt");
  ASSERT_EQ(tilt->count(), 16);
  EXPECT_EQ(tilt->itemText(0), "-Horizontal");
  tilt->setCurrentIndex(7);
  // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a user's pick
  // would send it.
  emit tilt->activated(7);
  EXPECT_EQ(tilt->currentText(), "Vertical Down");
  EXPECT_EQ(textOf(d.findChild<QWidget*>("orientZ")), "0");
  EXPECT_EQ(l->worldOrientationInt().z, 0);
  typeInto(d.findChild<QWidget*>("orientZ"), "45");
  // 45 matches none of the 16 tilt choices, so the list shows no choice; -30 matches "30 deg Up".
  EXPECT_EQ(tilt->currentIndex(), -1);
  EXPECT_EQ(l->worldOrientationInt().z, 45);
  typeInto(d.findChild<QWidget*>("orientZ"), "-30");
  EXPECT_EQ(tilt->currentText(), "30 deg Up");
}

TEST_F(LightPropertiesTest, TypedBoxesFollowTheirRules) {
  MHLight* l = list().newMHLight();
  l->setPan(30);
  edit().select(l);
  TLightProperties d(host);
  d.show();
  saveShot(d, "lightproperties_light");
  EXPECT_EQ(textOf(d.findChild<QWidget*>("pan")), "30");
  typeInto(d.findChild<QWidget*>("pan"), "abc");
  EXPECT_DOUBLE_EQ(l->getPan(), 30);  // not a number: kept
  typeInto(d.findChild<QWidget*>("pan"), "-45");
  EXPECT_DOUBLE_EQ(l->getPan(), -45);
  // A group separator is accepted: "1,000" sets 1000.
  typeInto(d.findChild<QWidget*>("posX"), "1,000");
  EXPECT_EQ(l->worldPositionInt().x, 1000);
  typeInto(d.findChild<QWidget*>("posZ"), "x");
  // "x" is not a number, so z keeps its 0.
  EXPECT_EQ(l->worldPositionInt().z, 0);
  // The size columns: sizeX is the light's z, sizeY its length x, sizeZ its y.
  typeInto(d.findChild<QWidget*>("sizeX"), "7");
  typeInto(d.findChild<QWidget*>("sizeY"), "20");
  typeInto(d.findChild<QWidget*>("sizeZ"), "9");
  EXPECT_EQ(l->getSize().x, 20);
  EXPECT_EQ(l->getSize().y, 9);
  EXPECT_EQ(l->getSize().z, 7);
  // An arrow step applies too.
  d.findChild<TextUpDown*>("tilt")->stepBy(3);
  EXPECT_DOUBLE_EQ(l->getTilt(), 3);
}

TEST_F(LightPropertiesTest, OutOfRangeValuesAreRefusedAndTheOldValueKept) {
  MHLight* l = list().newMHLight();
  l->fixtureHandle = 5;
  l->beam->setConeAngle(20);
  edit().select(l);
  TLightProperties d(host);
  d.show();
  auto* message = d.findChild<QLabel*>("refusal");
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->isVisible());
  const int base = l->dmxBase;
  // Each case types a value outside the box's range. goboNumber checks only that a message shows,
  // not its wording.
  struct Case {
    const char* box;
    const char* text;
    const char* message;
  } cases[] = {
      {"fixtureHandle", "300", "Fixture handle must be from -1 to 255: 300 refused"},
      {"coneAngle", "999", "Cone angle must be from 0 to 255: 999 refused"},
      {"goboNumber", "99", nullptr},
      {"dmxLine", "Z", "DMX line must be A to L or a number from 1 to 12: Z refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    QWidget* w = d.findChild<QWidget*>(c.box);
    ASSERT_NE(w, nullptr);
    // Combo boxes give no textOf text, so their current text is used for the before and after
    // comparison.
    const QString before =
        textOf(w).isEmpty() ? qobject_cast<QComboBox*>(w)->currentText() : textOf(w);
    // A combo takes typing through its own line edit, the path a user's keys would take.
    if (auto* combo = qobject_cast<QComboBox*>(w))
      typeInto(combo->lineEdit(), c.text);
    else
      typeInto(w, c.text);
    // Refused while typing: said at once, and the light keeps its value from before the edit.
    EXPECT_TRUE(message->isVisible());
    if (c.message) {
      EXPECT_EQ(message->text().toStdString(), c.message);
    }
    EXPECT_EQ(l->fixtureHandle, 5);
    EXPECT_DOUBLE_EQ(l->beam->getConeAngle(), 20);
    EXPECT_DOUBLE_EQ(l->beam->goboIndex(0), 0);
    EXPECT_EQ(l->dmxBase, base);
    // OK keeps the dialog open and puts the box back.
    d.findChild<QPushButton*>("OKBtn")->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(textOf(w).isEmpty() ? qobject_cast<QComboBox*>(w)->currentText() : textOf(w), before);
    EXPECT_TRUE(message->isVisible());
  }
  // In range again: taken, the message goes, and OK closes.
  QWidget* handle = d.findChild<QWidget*>("fixtureHandle");
  typeInto(handle, "200");
  EXPECT_EQ(l->fixtureHandle, 200);
  EXPECT_FALSE(message->isVisible());
  // Clicked into, the box keeps 200 for a refused edit, even after the window was left and
  // came back to the front.
  QFocusEvent clicked(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(handle, &clicked);
  typeInto(handle, "256");
  QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(handle, &back);
  EXPECT_EQ(l->fixtureHandle, 200);
  d.findChild<QPushButton*>("OKBtn")->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(textOf(handle), "200");
  // The first OK only restored 200; with nothing refused, the second OK closes the dialog.
  d.findChild<QPushButton*>("OKBtn")->click();
  EXPECT_FALSE(d.isVisible());
}

TEST_F(LightPropertiesTest, EscapeTakesBackWhatTheDialogChanged) {
  MHLight* l = list().newMHLight();
  l->fixtureHandle = 5;
  l->setPan(30);
  const int base = l->dmxBase;
  edit().select(l);
  TLightProperties d(host);
  d.show();
  typeInto(d.findChild<QWidget*>("fixtureHandle"), "77");
  typeInto(d.findChild<QWidget*>("pan"), "-45");
  typeInto(d.findChild<QComboBox*>("dmxLine")->lineEdit(), "C");
  QTest::mouseClick(d.findChild<QCheckBox*>("lockDevice"), Qt::LeftButton);
  ASSERT_EQ(l->fixtureHandle, 77);
  ASSERT_DOUBLE_EQ(l->getPan(), -45);
  ASSERT_NE(l->dmxBase, base);
  // Escape is sent to pan's inner line edit and still closes the dialog. It reverts the handle,
  // the pan, the line change that moved dmxBase, and the lock.
  QTest::keyClick(d.findChild<QWidget*>("pan")->findChild<QLineEdit*>(), Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(l->fixtureHandle, 5);
  EXPECT_DOUBLE_EQ(l->getPan(), 30);
  EXPECT_EQ(l->dmxBase, base);
  EXPECT_EQ(l->locked, 0);
}

TEST_F(LightPropertiesTest, EveryBoxShowsItsWholeText) {
  MHLight* l = list().newMHLight();
  // 13.0588 must show all its digits, and -9999 is a wide value to fit in its box.
  l->beam->setConeAngle(13.0588);
  l->setPan(-9999);
  edit().select(l);
  TLightProperties d(host);
  d.show();
  saveShot(d, "lightproperties_cone");
  QWidget* cone = d.findChild<QWidget*>("coneAngle");
  EXPECT_EQ(textOf(cone), "13.0588");
  for (TextUpDown* b : d.findChildren<TextUpDown*>()) {
    SCOPED_TRACE(b->objectName().toStdString());
    QLineEdit* e = b->findChild<QLineEdit*>();
    ASSERT_NE(e, nullptr);
    const QMargins m = e->textMargins();
    // The usable width is the line edit's contents width minus its text margins and a further 4
    // pixels; its text and both range ends must fit in it.
    const int room = e->contentsRect().width() - m.left() - m.right() - 4;
    // Its own text and either end of its range fit without scrolling.
    for (const QString& t :
         {e->text(), QString::number(b->minimum()), QString::number(b->maximum())})
      EXPECT_LE(e->fontMetrics().horizontalAdvance(t), room) << t.toStdString();
  }
}

TEST_F(LightPropertiesTest, PatchAndSeparateDimmer) {
  MHLight* l = list().newMHLight();
  ASSERT_EQ(l->dmxBase, 0);
  Value* intensity = l->beam->colour->intensity;
  // This dimmer offset is shown as channel 101 on the dimmer boxes.
  intensity->setDmxOffset(65536 + 100);
  edit().select(l);
  TLightProperties d(host);
  d.show();
  EXPECT_EQ(d.findChild<QComboBox*>("dmxLine")->currentText(), "A");
  EXPECT_EQ(textOf(d.findChild<QWidget*>("dmxChannel")), "1");
  ASSERT_TRUE(d.findChild<QWidget*>("dimmerChannel")->isEnabled());
  EXPECT_EQ(textOf(d.findChild<QWidget*>("dimmerChannel")), "101");

  typeInto(d.findChild<QComboBox*>("dimmerLine")->lineEdit(), "B");
  typeInto(d.findChild<QWidget*>("dimmerChannel"), "10");
  // Lines are 512 channels each and typed channels count from 1: line B channel 10 is 512 + 9 =
  // 521.
  EXPECT_EQ(intensity->dmxStart(), 65536 + 521);

  // Line "C" channel 5 patches the light at 1028; the dimmer stays where it was put.
  typeInto(d.findChild<QComboBox*>("dmxLine")->lineEdit(), "C");
  typeInto(d.findChild<QWidget*>("dmxChannel"), "5");
  // Line C channel 5 is 2 * 512 + 4 = 1028; patching the light leaves the dimmer's 521 alone.
  EXPECT_EQ(l->dmxBase, 1028);
  EXPECT_EQ(intensity->dmxStart(), 65536 + 521);
  EXPECT_EQ(list().nextDmxAddress(), 1028);

  // Unchecking DMX unpatches and greys out the boxes, which show the next free address.
  QTest::mouseClick(d.findChild<QCheckBox*>("dmxEnable"), Qt::LeftButton);
  EXPECT_EQ(l->dmxBase, -1);
  EXPECT_FALSE(d.findChild<QWidget*>("dmxChannel")->isEnabled());
  EXPECT_FALSE(d.findChild<QWidget*>("dimmerChannel")->isEnabled());
  // When DMX is unchecked, the dimmer box is left empty rather than holding an address.
  EXPECT_TRUE(textOf(d.findChild<QWidget*>("dimmerChannel")).isEmpty());
  EXPECT_FALSE(d.findChild<QWidget*>("dmxAuto")->isEnabled());
}

TEST_F(LightPropertiesTest, DeleteOnlyForLightsOutsideGroups) {
  MHLight* lone = list().newMHLight();
  MMLight* member = list().newMMLight();
  Group* g = list().newGroup();
  // addMember returns 1 here, so member has a parent group before the cases run.
  ASSERT_EQ(g->addMember(member), 1);
  struct Case {
    Light* light;
    bool deletable;
  } cases[] = {{list().defaultMHLight.get(), false},
               {list().defaultMMLight.get(), false},
               {member, false},
               {lone, true}};
  // Both templates and the grouped light are refused; only the lone light can be deleted.
  for (const Case& c : cases) {
    edit().select(c.light);
    TLightProperties d(host);
    d.show();
    EXPECT_EQ(d.findChild<QPushButton*>("deleteLight")->isEnabled(), c.deletable);
  }
  edit().select(lone);
  TLightProperties d(host);
  d.show();
  QTest::mouseClick(d.findChild<QPushButton*>("deleteLight"), Qt::LeftButton);
  EXPECT_FALSE(list().contains(lone));
  EXPECT_TRUE(list().contains(member));
  // Deleting the light makes one objectsChanged call and closes the dialog.
  EXPECT_EQ(host.objectChanges, 1);
  EXPECT_FALSE(d.isVisible());
}

TEST_F(LightPropertiesTest, LocateAndGlobalColour) {
  MHLight* a = list().newMHLight();
  MMLight* b = list().newMMLight();
  edit().select(a);
  TLightProperties d(host);
  d.show();
  typeInto(d.findChild<QWidget*>("red"), "10");
  typeInto(d.findChild<QWidget*>("green"), "20");
  typeInto(d.findChild<QWidget*>("blue"), "30");
  // The global box pushes the colour just typed to the other light (b's blue becomes 30), then
  // unchecks itself.
  QTest::mouseClick(d.findChild<QCheckBox*>("globalColorBeams"), Qt::LeftButton);
  EXPECT_FALSE(d.findChild<QCheckBox*>("globalColorBeams")->isChecked());
  EXPECT_DOUBLE_EQ(b->beam->colour->rgbo[2]->currentValue(), 30);
  a->setTilt(40);
  // Locate sets the cone to 1, tilt to 0 and red to 255, and the colour boxes show the new values.
  QTest::mouseClick(d.findChild<QPushButton*>("locateButton"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(a->beam->getConeAngle(), 1);
  EXPECT_DOUBLE_EQ(a->getTilt(), 0);
  EXPECT_DOUBLE_EQ(a->beam->colour->rgbo[0]->currentValue(), 255);
  EXPECT_EQ(textOf(d.findChild<QWidget*>("green")), "255");
}

}  // namespace
namespace {
TEST_F(LightPropertiesTest, GoboTabsOnePerGobo) {
  MHLight* l = list().newMHLight();
  // Orbit575 binds two gobo wheels. Wheel 1 gets index 3 and orientation 45, so the second tab has
  // values that differ from the first.
  l->bindPersonality("Orbit575", false);
  ASSERT_EQ(l->beam->goboCount(), 2);
  l->beam->setGoboIndex(1, 3);
  l->beam->setGoboOrientation(1, 45);
  edit().select(l);
  TLightProperties d(host);
  d.show();
  auto* tabs = d.findChild<QTabBar*>("goboWheels");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Gobo Wheel 1");
  // Only the first tab carries the full label; the second shows just its number.
  EXPECT_EQ(tabs->tabText(1), "2");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(tabs->isVisible());
  tabs->setCurrentIndex(1);
  EXPECT_EQ(textOf(d.findChild<QWidget*>("goboNumber")), "3");
  EXPECT_EQ(textOf(d.findChild<QWidget*>("goboOrient")), "45");
  typeInto(d.findChild<QWidget*>("goboOrient"), "90");
  // The box edits only the wheel of the current tab; wheel 0 keeps 0.
  EXPECT_EQ(l->beam->goboOrientation(1), 90);
  EXPECT_EQ(l->beam->goboOrientation(0), 0);
  saveShot(d, "lightproperties_gobos");
}
}  // namespace
namespace {
TEST_F(LightPropertiesTest, ChoosingAPersonalityResetsTheBeamLeavingTheBoxDoesNot) {
  MMLight* l = list().newMMLight();
  l->beam->colour->rgbo[0]->setValue(10);
  l->beam->setAperture(0.5);
  edit().select(l);
  TLightProperties d(host);
  d.show();
  auto* type = d.findChild<QComboBox*>("fixtureType");
  // editingFinished is sent by hand to copy focus leaving the box; it must not rebind the
  // personality or reset the beam.
  emit type->lineEdit()->editingFinished();  // focus passing through changes nothing
  EXPECT_DOUBLE_EQ(l->beam->colour->rgbo[0]->currentValue(), 10);
  EXPECT_DOUBLE_EQ(l->beam->getAperture(), 0.5);

  const int glint = type->findText("Glint", Qt::MatchContains);
  ASSERT_GE(glint, 0);
  type->setCurrentIndex(glint);
  // Activating Glint binds Glint150 and resets the beam: aperture 1 and intensity 255.
  emit type->activated(glint);
  EXPECT_EQ(l->getPersonality(), "Glint150");
  EXPECT_DOUBLE_EQ(l->beam->getAperture(), 1);
  EXPECT_DOUBLE_EQ(l->beam->colour->intensity->currentValue(), 255);
  // Red has no DMX in this personality: white, and the boxes say so.
  ASSERT_FALSE(l->beam->colour->rgbo[0]->dmxEnabled);
  EXPECT_DOUBLE_EQ(l->beam->colour->rgbo[0]->currentValue(), 255);
  EXPECT_EQ(textOf(d.findChild<QWidget*>("red")), "255");
  // Glint150 drives 8 channels.
  EXPECT_EQ(l->channelCount, 8);
}
}  // namespace
