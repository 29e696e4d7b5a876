/*
 * Drives the patch editor dialog against a LightRig model, reaching each control through its
 * object name. The tests cover the object combo and the DMX range it shows, the value list offered
 * for a group and for a light, and the channels, mask, byte order and range table of one value's
 * spec tabs. They also check that the byte-order labels do not write to the model, and when the
 * open flag is kept or cleared. The fixture's helpers look up children by name. chooseValue
 * selects an attribute entry by its visible label and fails the test when the label is absent.
 */
#include "dialogs/patcheditor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include "core/lightutil.h"
#include "model/group.h"
#include "model/riser.h"
#include "toolhost.h"

using namespace lmv;
using namespace lmv::test;

namespace {

struct PatchEditorTest : ::testing::Test {
  ObjectList& list() { return rig.list(); }
  QString text(const char* name) { return textOf(d.findChild<QWidget*>(name)); }
  QComboBox* combo(const char* name) { return d.findChild<QComboBox*>(name); }
  // Chooses a Value by its label.
  void chooseValue(const char* label) {
    const int i = combo("attribute")->findText(label);
    ASSERT_GE(i, 0) << label;
    combo("attribute")->setCurrentIndex(i);
  }

  // Members are built in declaration order, so rig exists before host takes its theatre, and host
  // exists before d is built on it.
  LightRig rig;
  ToolHost host{nullptr, rig.theatre.get()};
  TpatchEditor d{host};
};

TEST_F(PatchEditorTest, ObjectsAndTheirDmxRange) {
  MHLight* head = list().newMHLight();  // patched at 0, 16 channels
  Riser* riser = list().newRiser();
  riser->fixtureHandle = 7;
  MMLight* far = list().newMMLight();
  far->setPatch(520);
  far->beam->colour->intensity->setDmxOffset(65536 + 521);
  ASSERT_EQ(head->dmxBase, 0);
  ASSERT_EQ(head->channelCount, 16);

  d.showFor(head);
  saveShot(d, "patcheditor");
  QComboBox* objects = combo("fixture");
  // Four template entries (indices 0 to 3) come before the three placed objects, so the head, made
  // first, sits at index 4.
  ASSERT_EQ(objects->count(), 7);
  EXPECT_EQ(objects->itemText(0), "Default MMLight");
  EXPECT_EQ(objects->itemText(3), "Default Truss");
  EXPECT_EQ(objects->itemText(4), "Fixture 0: MHLight");
  EXPECT_EQ(objects->itemText(5), "Fixture 1: Riser: handle 7");
  EXPECT_EQ(objects->currentIndex(), 4);
  // Lines hold 512 channels each: dmxBase 0 shows as line A channel 1, and the last of the head's
  // 16 channels as A 16.
  EXPECT_EQ(text("dmx1"), "A 1");
  EXPECT_EQ(text("dmx2"), "A 16");
  EXPECT_EQ(text("dmxPatch"), "");

  objects->setCurrentIndex(6);
  // Patch 520 is past the first 512 channels, so it shows as line B, channel 520 - 512 + 1 = 9;
  // dmxPatch reads B 10, which is channel 521 counted the same way.
  EXPECT_EQ(text("dmx1"), "B 9");
  EXPECT_EQ(text("dmxPatch"), "B 10");
  objects->setCurrentIndex(5);  // an unpatched riser
  EXPECT_EQ(text("dmx1"), "");
  EXPECT_EQ(text("dmx2"), "");
  objects->setCurrentIndex(1);  // a template shows no range
  EXPECT_EQ(text("dmx1"), "");
}

TEST_F(PatchEditorTest, ValueListsByKind) {
  MHLight* head = list().newMHLight();
  Group* g = list().newGroup();
  ASSERT_EQ(g->addMember(head), 1);
  d.showFor(g);
  QComboBox* values = combo("attribute");
  // A group's list has six entries, ending with the orientation z-coordinate, and it has no size
  // entry.
  ASSERT_EQ(values->count(), 6);
  EXPECT_EQ(values->itemText(5), "Orientation z-coord");
  EXPECT_EQ(values->findText("Size x-coord"), -1);

  d.showFor(head);
  // Showing the head refills the same combo in place, to 26 entries, and resets the selection to
  // the first.
  ASSERT_EQ(values->count(), 26);
  EXPECT_EQ(values->itemText(9), "Auto-butt");
  EXPECT_EQ(values->itemText(10), "Pan angle");
  EXPECT_EQ(values->itemText(25), "Gobo 2 orientation");
  EXPECT_EQ(values->currentIndex(), 0);
  // No second gobo: its entries show nothing.
  chooseValue("Gobo wheel 2");
  EXPECT_EQ(text("mask"), "");
  EXPECT_EQ(d.findChild<QTableWidget*>("ranges")->rowCount(), 0);
}

TEST_F(PatchEditorTest, SpecOfAPatchedValue) {
  Riser* riser = list().newRiser();
  riser->setPatch(520);
  d.showFor(riser);
  chooseValue("Position y-coord");  // offset 2: channels 522 and 523
  // Base 520 plus offset 2 gives 522, shown as line B channel 11; the next channel, 523, is B 12,
  // and the third line combo stays on its first entry with no channel.
  EXPECT_EQ(combo("chan1Line")->currentText(), "B");
  EXPECT_EQ(text("chan1Chan"), "11");
  EXPECT_EQ(combo("chan2Line")->currentText(), "B");
  EXPECT_EQ(text("chan2Chan"), "12");
  EXPECT_EQ(combo("chan3Line")->currentIndex(), 0);
  EXPECT_EQ(text("chan3Chan"), "");
  EXPECT_EQ(text("mask"), "ffffffff");
  EXPECT_TRUE(d.findChild<QCheckBox*>("bigEndian")->isChecked());
  EXPECT_TRUE(d.findChild<QCheckBox*>("isSigned")->isChecked());
  // With bigEndian checked, the first channel is labelled MSB and the last LSB.
  EXPECT_EQ(d.findChild<QLabel*>("firstChan")->text(), "MSB");
  EXPECT_EQ(d.findChild<QLabel*>("lastChan")->text(), "LSB");
  auto* ranges = d.findChild<QTableWidget*>("ranges");
  // The single range row runs from low Dmx 0 to ffff, written in hexadecimal.
  ASSERT_EQ(ranges->rowCount(), 1);
  EXPECT_EQ(ranges->horizontalHeaderItem(0)->text(), "low Dmx");
  EXPECT_EQ(ranges->item(0, 0)->text(), "0");
  EXPECT_EQ(ranges->item(0, 1)->text(), "ffff");

  // The Speed tab of a Value with only a VALUE spec is empty.
  auto* tabs = d.findChild<QTabBar*>("specs");
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(1), "Speed");
  tabs->setCurrentIndex(1);
  EXPECT_EQ(text("mask"), "");
  EXPECT_EQ(text("maxRate"), "");
  EXPECT_EQ(text("chan1Chan"), "");
  EXPECT_FALSE(d.findChild<QCheckBox*>("bigEndian")->isChecked());
  EXPECT_EQ(ranges->rowCount(), 0);
  // Choosing another Value goes back to the first tab.
  chooseValue("Position x-coord");
  EXPECT_EQ(tabs->currentIndex(), 0);
  // x-coord has offset 0, so its first channel is B 9 (520 - 512 + 1).
  EXPECT_EQ(text("chan1Chan"), "9");

  // Unpatched, the channels stay blank.
  riser->disablePatch();
  // showFor is called again after disablePatch so that the widgets are refilled from the unpatched
  // riser.
  d.showFor(riser);
  EXPECT_EQ(text("chan1Chan"), "");
  EXPECT_EQ(combo("chan1Line")->currentIndex(), 0);
}

TEST_F(PatchEditorTest, ByteOrderLabelsOnlyDisplay) {
  MHLight* head = list().newMHLight();
  // The pan position spec is made little-endian in the model before the dialog reads it, so the
  // labels start as LSB then MSB.
  head->pan->positionSpec()->bigEndian = 0;
  d.showFor(head);
  chooseValue("Pan angle");
  auto* first = d.findChild<QLabel*>("firstChan");
  auto* last = d.findChild<QLabel*>("lastChan");
  EXPECT_EQ(first->text(), "LSB");
  EXPECT_EQ(last->text(), "MSB");
  // The checkbox drives only the two labels: after the click they read MSB then LSB, yet the
  // spec's bigEndian is still 0.
  QTest::mouseClick(d.findChild<QCheckBox*>("bigEndian"), Qt::LeftButton);
  EXPECT_EQ(first->text(), "MSB");
  EXPECT_EQ(last->text(), "LSB");
  EXPECT_EQ(head->pan->positionSpec()->bigEndian, 0);

  // The flag is set after showFor; hide leaves it set, and only the OK button clears it while
  // hiding the dialog.
  EXPECT_TRUE(d.openFlag());
  d.hide();  // the main window hides it and keeps the flag
  EXPECT_TRUE(d.openFlag());
  d.showFor(head);
  QTest::mouseClick(d.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(d.openFlag());
}

}  // namespace
