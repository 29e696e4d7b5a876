// The wizard window driven by its controls' names on the offscreen platform, and its files
// read back by lmv's own fixture library and by lmvbatch.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "../core/testutil.h"
#include "fixtures/attributes.h"
#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "fixtures/wizardtext.h"
#include "platform/settings.h"
#include "tlmvwiz.h"
#include "values/value.h"
#include "wizarddialogs.h"

using namespace lmv;

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
// gtest finds PrintTo overloads by argument-dependent lookup, which is why they sit in Qt's
// namespace; a list prints as its items joined by |.
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{" << l.join("|").toStdString() << "}";
}
QT_END_NAMESPACE
using lmv::test::readFile;
using lmv::test::TempDir;
using lmv::test::writeFile;

namespace {

// Pan is 16 bits on channels 5 and 6; Gobo 1 has named slots from its extension file.
const char kPersonality[] =
    "DEVICE WizTest\nNAME \"Maker\" \"Wiz Test\"\nTYPE 1 12\nMIRROR 0 540 270\nDMX\n"
    "CHAN 1 B 1 0 -- H 0 \"Dimmer\" 0 0 0\n"
    "CHAN 5 S 5 0 -- E 0 \"Pan\" 0 0 0\n"
    "CHAN 6 B 6 0 -- 0 0 \"Pan Low\" 0 0 0\n"
    "CHAN 7 B 7 0 -- F 0 \"Tilt\" 0 0 0\n"
    "CHAN 8 B 8 0 -- I 0 \"Gobo\" 0 0 0\n"
    "END\n";
const char kGobos[] = "Open\n1 0\n0 1\n-1 0\nStar\n1 0\n0 1\nDots 2\n1 1\n";
const char kColours[] = "White\n255 255 255\nRed\n255 0 0\n";
// Names DMX 0..9 of Gobo 1 on channel 8 Open and 10..19 Star; the tests below see these names at
// outputs 0 and 1 of the gobo table, with Dots 2 at 2.
const char kExtension[] =
    "Device WizTest\nChanRef Gobo 1\n DmxOffset 8\n Mapping 0 9 Open\n"
    " Mapping 10 19 Star\nEnd\n";

// Runs f on the next modal dialog once it is up (polled, with a generous bound).
void onModal(std::function<void(QWidget*)> f, int tries = 500) {
  // Timers run inside the event loop of a dialog's exec, so the call must come before the action
  // that opens the dialog. Each try waits 10 ms, about five seconds in all; if no visible modal
  // widget appears, f is never run and the test sees only its missing effects.
  QTimer::singleShot(10, [f, tries] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible())
      f(w);
    else if (tries > 0)
      onModal(f, tries - 1);
  });
}

void click(QWidget* parent, const char* name) {
  auto* b = parent->findChild<QAbstractButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  // A radio button takes clicks on its circle and caption only.
  QPoint at = qobject_cast<QRadioButton*>(b) ? QPoint(6, b->height() / 2) : b->rect().center();
  QTest::mouseClick(b, Qt::LeftButton, {}, at);
}

// Replaces a box's text as typing would.
void type(QWidget* parent, const char* name, const QString& text) {
  // Found as a plain widget so line edits and spin boxes both work; Ctrl+A then Delete empties it,
  // and an empty text leaves it empty.
  QWidget* w = parent->findChild<QWidget*>(name);
  ASSERT_NE(w, nullptr) << name;
  w->setFocus();
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_Delete);
  if (!text.isEmpty()) QTest::keyClicks(w, text);
}

QString boxText(QWidget* parent, const char* name) {
  // Line edit first, then spin box; "<missing>" names a lost widget in the failure text instead of
  // dereferencing null.
  if (auto* e = parent->findChild<QLineEdit*>(name)) return e->text();
  if (auto* s = parent->findChild<QAbstractSpinBox*>(name)) return s->text();
  return "<missing>";
}

// dir must stay declared before fixtures and extensions: members initialise in declaration order
// and those two call dir.sub, whose result ends in a separator since file names are appended to
// it. Each Rig is its own temporary library; the window exists only after open.
struct Rig {
  TempDir dir{"wiz"};
  std::string fixtures = dir.sub("Personalities");
  std::string extensions = dir.sub("Extensions");
  std::unique_ptr<TlmvWiz> w;

  Rig() {
    writeFile(fixtures + "wiztest.r20", kPersonality);
    writeFile(extensions + "default.glb", kGobos);
    writeFile(extensions + "default.clb", kColours);
    writeFile(extensions + "wiztest.lmv", kExtension);
  }
  TlmvWiz& open() {
    // A second call builds a new window and then drops the earlier one.
    w = std::make_unique<TlmvWiz>(fixtures, extensions);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return *w;
  }
  TlmvWiz& openFixture() {
    open();
    return chooseWizTest();
  }
  TlmvWiz& chooseWizTest() {
    auto* box = w->findChild<QComboBox*>("Name of fixture");
    int index = box->findText("WizTest");
    // EXPECT rather than ASSERT, so a missing fixture is reported and -1 still goes to
    // chooseFixture.
    EXPECT_GE(index, 0);
    EXPECT_TRUE(w->chooseFixture(index));
    return *w;
  }
  QTreeWidget* tree() { return w->findChild<QTreeWidget*>("DMX Usage"); }
  // A node by the texts on its way down from the root's children.
  QTreeWidgetItem* node(std::initializer_list<const char*> path) {
    // Each step searches the current node's direct children; a step that misses records a failure
    // and every later step yields null.
    QTreeWidgetItem* at = tree()->topLevelItem(0);
    for (const char* text : path) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; at && i < at->childCount() && !next; ++i)
        if (at->child(i)->text(0) == text) next = at->child(i);
      if (!next) ADD_FAILURE() << "no node " << text;
      at = next;
    }
    return at;
  }
  void select(QTreeWidgetItem* item) { tree()->setCurrentItem(item); }
  DmxSpec* valueSpec(int slot) {
    // slot is an attribute index such as kDimmer; the result is null when the attribute is absent,
    // otherwise its first spec in value mode.
    DmxSpecs* s = w->fixture()->attribute(slot);
    return s ? s->firstOfMode(ModeValue) : nullptr;
  }
};

QStringList childTexts(QTreeWidgetItem* item) {
  QStringList out;
  // Hidden children are left out, so the lists match what the tree shows; a null item gives an
  // empty list.
  for (int i = 0; item && i < item->childCount(); ++i)
    if (!item->child(i)->isHidden()) out << item->child(i)->text(0);
  return out;
}

TEST(Wizard, StartsWithTheLibraryAndShowsPanOnBothItsChannels) {
  Rig rig;
  TlmvWiz& w = rig.open();
  EXPECT_EQ(w.windowTitle(), "Korvalis Lumivor Extension File Creator");
  EXPECT_EQ(w.status(), "Loading fixtures from disk done");
  auto* save = w.findChild<QPushButton*>("Save .lmv file ...");
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(w.findChild<QPushButton*>("Advanced")->text(), "Advanced");
  // The second channel box stays hidden until Advanced is on.
  EXPECT_FALSE(w.findChild<QWidget*>("Channels2")->isVisible());
  EXPECT_EQ(boxText(&w, "Path to .r20 files"), QString::fromStdString(rig.fixtures));

  rig.chooseWizTest();
  EXPECT_TRUE(save->isEnabled());
  QTreeWidgetItem* root = rig.tree()->topLevelItem(0);
  EXPECT_EQ(root->text(0), "DMX Usage");
  // Nodes follow DMX address, and the 16-bit pan gets one node on each of its channels, both
  // showing the same spec.
  EXPECT_EQ(childTexts(root), (QStringList{"Dmx 1: Dimmer", "Dmx 5: Pan", "Dmx 6: Pan",
                                           "Dmx 7: Tilt", "Dmx 8: Gobo 1"}));
  for (const char* pan : {"Dmx 5: Pan", "Dmx 6: Pan"}) {
    SCOPED_TRACE(pan);
    EXPECT_EQ(childTexts(rig.node({pan})), QStringList{"Value"});
    EXPECT_EQ(childTexts(rig.node({pan, "Value"})),
              QStringList{"Dmx 0..65535 -> Output Value -270..270"});
  }
  // Named gobo slots from the extension file.
  EXPECT_EQ(childTexts(rig.node({"Dmx 8: Gobo 1", "Value"})),
            (QStringList{"Dmx 0..9 -> Open", "Dmx 10..19 -> Star"}));
  EXPECT_EQ(childTexts(rig.node({"Dmx 1: Dimmer", "Value"})),
            QStringList{"Dmx 0..255 -> Output Value 0..255"});

  // Advanced mode shows the DMX spec layout under it.
  click(&w, "Advanced");
  EXPECT_EQ(w.findChild<QPushButton*>("Advanced")->text(), "No Advanced");
  EXPECT_TRUE(w.findChild<QWidget*>("Channels2")->isVisible());
  // Advanced puts four layout lines ahead of the ranges.
  EXPECT_EQ(childTexts(rig.node({"Dmx 6: Pan", "Value"})),
            (QStringList{"Channels: 5 6", "Mask: -1", "Big-endian", "Unsigned",
                         "Dmx 0..65535 -> Output Value -270..270"}));

  click(&w, "About ...");
  // About reports the version in the status line, and a click on that line clears it.
  EXPECT_TRUE(w.status().contains("7.00"));
  QTest::mouseClick(w.findChild<QLabel*>("StatusLine"), Qt::LeftButton);
  EXPECT_EQ(w.status(), "");
}

TEST(Wizard, ApplyTakesChannelsUpToTheFirstEmptyBoxAndSavesThem) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  click(&w, "Advanced");
  rig.select(rig.node({"Dmx 1: Dimmer", "Value"}));
  EXPECT_EQ(boxText(&w, "Channels1"), "1");
  EXPECT_EQ(boxText(&w, "Channels2"), "");
  // Boxes are 1-based and the spec is 0-based: 7 and 8 become channels 6 and 7.
  type(&w, "Channels1", "7");
  type(&w, "Channels2", "8");
  type(&w, "Channels3", "");
  type(&w, "Channels4", "9");  // after the empty box: not taken
  type(&w, "Mask", "65535");
  // Typing only marks pending edits; Apply moves them into the spec and marks the fixture unsaved.
  EXPECT_TRUE(w.pendingEdits());
  click(&w, "Apply");
  EXPECT_FALSE(w.pendingEdits());
  EXPECT_TRUE(w.unsavedChanges());
  DmxSpec* dim = rig.valueSpec(kDimmer);
  EXPECT_EQ(dim->channelCount, 2);
  EXPECT_EQ(dim->channels[0], 6);
  EXPECT_EQ(dim->channels[1], 7);
  // offset() is the first channel, 6.
  EXPECT_EQ(dim->offset(), 6);
  EXPECT_EQ(dim->mask, 65535);
  EXPECT_EQ(childTexts(rig.node({"Dmx 1: Dimmer", "Value"})).mid(0, 2),
            (QStringList{"Channels: 7 8", "Mask: 65535"}));

  // A box outside 1..512 shortens the DMX spec there; a mask that does not parse stays.
  type(&w, "Channels2", "513");
  type(&w, "Mask", "lots");
  click(&w, "Apply");
  EXPECT_EQ(dim->channelCount, 1);
  EXPECT_EQ(dim->mask, 65535);
  // The second channel is put back so the saved file lists 7 8.
  type(&w, "Channels2", "8");
  click(&w, "Apply");

  std::string path = rig.dir.file("out.lmv");
  ASSERT_TRUE(w.saveTo(path));
  EXPECT_EQ(w.status(), QString::fromStdString("Saved lmv file " + path));
  EXPECT_FALSE(w.unsavedChanges());
  std::string text = readFile(path);
  // rfind from position 0 can only match at 0, so this checks that the file starts with the
  // header.
  EXPECT_EQ(text.rfind("\n//------------------------------------------------------------------"
                       "----------\n// File name: " +
                           path + "\n// Created by: LmvWiz version 7.00\n",
                       0),
            0u)
      << text;
  // Mask 65535 is written as 16 UseBits, and DmxOffset lists the channels 1-based.
  EXPECT_NE(text.find("\nDevice WizTest\n\nChanRef Dimmer\n    Lmvmode Value\n    UseBits 1 2 3 4 "
                      "5 6 7 8 9 10 11 12 13 14 15 16\n    DmxOffset 7 8\n    Mapping 0 255 "
                      "0.000000 255.000000\nEnd\n\n"),
            std::string::npos)
      << text;
  // The untouched gobo spec lists 8 bits and keeps the extension's named mappings.
  EXPECT_NE(text.find("ChanRef Gobo 1\n    Lmvmode Value\n    UseBits 1 2 3 4 5 6 7 8\n"
                      "    DmxOffset 8\n    Mapping 0 9 Open\n    Mapping 10 19 Star\nEnd\n"),
            std::string::npos)
      << text;
}

TEST(Wizard, RangeEditsScaleOutputsNamesAndSelector) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  click(&w, "Advanced");
  QTreeWidgetItem* range =
      rig.node({"Dmx 1: Dimmer", "Value", "Dmx 0..255 -> Output Value 0..255"});
  rig.select(range);
  EXPECT_EQ(boxText(&w, "Low Output"), "0");
  EXPECT_EQ(boxText(&w, "High Output"), "255");
  // Equal DMX ends: scale 0 and the low output as offset.
  type(&w, "Low DMX", "10");
  type(&w, "High DMX", "10");
  type(&w, "Low Output", "42.5");
  type(&w, "High Output", "99");
  // Channel is 1-based, so 3 is stored as selectChannel 2; Max "junk" does not parse and leaves
  // the 32767 the spec held.
  type(&w, "Channel", "3");
  type(&w, "Min", "5");
  type(&w, "Max", "junk");
  click(&w, "Apply");
  const Range& r = rig.valueSpec(kDimmer)->ranges[0];
  EXPECT_EQ(r.scale, 0);
  EXPECT_EQ(r.offset, 42.5);
  EXPECT_EQ(r.selectChannel, 2);
  EXPECT_EQ(r.selLow, 5);
  EXPECT_EQ(r.selHigh, 32767);
  EXPECT_EQ(range->text(0), "Dmx 10 -> Output Value 42.5 if Channel 3 is 5..32767");

  // Outputs over a span, three decimals at most; boxes that do not parse keep the old value.
  type(&w, "High DMX", "13");
  type(&w, "Low Output", "0");
  type(&w, "High Output", "1");
  // Low DMX "x" keeps 10, so the span is 10..13 and scale is (1-0)/(13-10) = 1/3; the empty
  // Channel box drops the selector to -1.
  type(&w, "Low DMX", "x");
  type(&w, "Channel", "");
  click(&w, "Apply");
  EXPECT_EQ(range->text(0), "Dmx 10..13 -> Output Value 0..1");
  EXPECT_DOUBLE_EQ(r.scale, 1.0 / 3);
  EXPECT_EQ(r.selectChannel, -1);
  // Output 2 makes the scale 2/3, and the text shows the outputs rather than the scale.
  type(&w, "High Output", "2");
  click(&w, "Apply");
  EXPECT_EQ(range->text(0), "Dmx 10..13 -> Output Value 0..2");
  type(&w, "Low DMX", "11");
  click(&w, "Apply");
  EXPECT_EQ(range->text(0), "Dmx 11..13 -> Output Value 0..2");

  // Gobo names: choosing one fills both outputs; equal outputs pick the name.
  QTreeWidgetItem* star = rig.node({"Dmx 8: Gobo 1", "Value", "Dmx 10..19 -> Star"});
  rig.select(star);
  auto* names = w.findChild<QComboBox*>("Color/Gobo name");
  EXPECT_EQ(names->currentText(), "Star");
  EXPECT_EQ(names->count(), 3);
  // Outputs 1 and 2 differ, so no name fits and the box goes blank; making both 2 picks the third
  // name.
  type(&w, "High Output", "2");
  EXPECT_EQ(names->currentIndex(), -1);
  type(&w, "Low Output", "2");
  EXPECT_EQ(names->currentText(), "Dots 2");
  names->setFocus();
  // Moving to Star writes its index 1 into both output boxes.
  QTest::keyClick(names, Qt::Key_Up);  // "Star"
  EXPECT_EQ(boxText(&w, "Low Output"), "1");
  EXPECT_EQ(boxText(&w, "High Output"), "1");
  type(&w, "High DMX", "12");
  // Cancel drops the pending edit and reloads the boxes from the node, so High DMX is 19 again.
  click(&w, "Cancel");
  EXPECT_FALSE(w.pendingEdits());
  EXPECT_EQ(boxText(&w, "High DMX"), "19");
}

TEST(Wizard, ByteOrderAndSignDoNotSurviveTheFile) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  click(&w, "Advanced");
  rig.select(rig.node({"Dmx 5: Pan", "Value"}));
  click(&w, "Intel");
  click(&w, "Signed");
  click(&w, "Apply");
  // The layout lines show the new byte order and sign on the spec before saving.
  EXPECT_EQ(childTexts(rig.node({"Dmx 5: Pan", "Value"})).mid(2, 2),
            (QStringList{"Little-endian", "Signed"}));
  // Saved over the extension file that the library scan reads, replacing kExtension.
  ASSERT_TRUE(w.saveTo(rig.extensions + "wiztest.lmv"));

  // lmv's own library reads it back big-endian and unsigned, channels and ranges kept.
  GoboList gobos;
  ColorTable colours;
  gobos.loadGobos(rig.extensions);
  colours.loadColours(rig.extensions);
  // The gobo and colour tables are loaded from the same folder and handed to the list before it
  // scans.
  FixtureList list(&gobos, &colours);
  list.scan(rig.fixtures, rig.extensions);
  FixtureEntry* e = list.findEntry("WizTest");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->loadPersonality(), 1);
  DmxSpec* pan = e->attribute(kPan)->firstOfMode(ModeValue);
  EXPECT_EQ(pan->bigEndian, 1);
  EXPECT_EQ(pan->isSigned, 0);
  EXPECT_EQ(pan->channelCount, 2);
  // 0-based channels 4 and 5 are DMX 5 and 6.
  EXPECT_EQ(pan->channels[0], 4);
  EXPECT_EQ(pan->channels[1], 5);
  ASSERT_EQ(pan->ranges.size(), 1u);
  EXPECT_DOUBLE_EQ(pan->ranges[0].offset, -270);
  DmxSpec* gobo = e->attribute(kGobo1)->firstOfMode(ModeValue);
  ASSERT_EQ(gobo->ranges.size(), 2u);
  // Star was written by name and reads back as gobo index 1.
  EXPECT_EQ(gobo->ranges[1].offset, 1);
}

TEST(Wizard, GuardAsksBeforeLosingEdits) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  QTreeWidgetItem* dimmer = rig.node({"Dmx 1: Dimmer", "Value"});
  rig.select(dimmer);
  type(&w, "Channels1", "3");
  // Cancel: the tree goes back to the node being edited, the edits stay.
  QString seen;
  // Armed before the selection that opens the guard; the first label found holds the question.
  onModal([&](QWidget* d) {
    seen = d->windowTitle() + "|" + d->findChild<QLabel*>()->text();
    click(d, "Cancel action");
  });
  rig.select(rig.node({"Dmx 7: Tilt", "Value"}));
  EXPECT_EQ(seen, "Data Not Saved|Some values were modified.  Select an action:");
  // Cancel puts the tree back on the dimmer node.
  EXPECT_EQ(rig.tree()->currentItem(), dimmer);
  EXPECT_TRUE(w.pendingEdits());
  EXPECT_EQ(boxText(&w, "Channels1"), "3");
  // Discard: the action goes on and the DMX spec is as it was.
  onModal([&](QWidget* d) { click(d, "Discard changes, continue action"); });
  rig.select(rig.node({"Dmx 7: Tilt", "Value"}));
  // The tilt node's boxes now show its own channel 7, and the dimmer spec still holds 0, that is
  // DMX 1.
  EXPECT_EQ(boxText(&w, "Channels1"), "7");
  EXPECT_EQ(rig.valueSpec(kDimmer)->channels[0], 0);
  EXPECT_FALSE(w.unsavedChanges());
  // Apply: the edits are applied and the action goes on.
  type(&w, "Channels1", "9");
  onModal([&](QWidget* d) { click(d, "Apply the changes, continue action"); });
  rig.select(dimmer);
  EXPECT_EQ(rig.valueSpec(kTilt)->channels[0], 8);
  EXPECT_TRUE(w.unsavedChanges());
}

TEST(Wizard, ClosingWithUnsavedChangesAsksAndApplyOpensTheSaveDialog) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  rig.select(rig.node({"Dmx 1: Dimmer", "Value"}));
  type(&w, "Channels1", "2");
  click(&w, "Apply");
  ASSERT_TRUE(w.unsavedChanges());

  onModal([](QWidget* d) { click(d, "Cancel action"); });
  // A cancelled guard refuses the close.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());

  std::string target = rig.extensions + "wiztest.lmv";  // the name proposed
  QString folder, name, titles;
  // The inner poll is armed before the click that goes on into the save dialog, so it runs inside
  // that dialog's loop; both titles are joined with |.
  onModal([&](QWidget* d) {
    titles = d->windowTitle();
    onModal([&](QWidget* s) {
      auto* files = qobject_cast<QFileDialog*>(s);
      ASSERT_NE(files, nullptr);
      titles += "|" + s->windowTitle();
      // A slash is added so the folder compares equal to rig.extensions, which ends in one.
      folder = files->directory().absolutePath() + "/";
      name = files->selectedFiles().value(0).section('/', -1);
      static_cast<QDialog*>(files)->done(QDialog::Accepted);
    });
    click(d, "Apply the changes, continue action");
  });
  EXPECT_TRUE(w.close());
  EXPECT_EQ(titles, "Data Not Saved|Save .lmv file");
  EXPECT_EQ(folder.toStdString(), rig.extensions);
  EXPECT_EQ(name, "wiztest.lmv");
  // The dimmer edit reached the file: box 2 is written as DmxOffset 2.
  EXPECT_NE(readFile(target).find("    DmxOffset 2\n"), std::string::npos);
}

TEST(Wizard, FailedSaveKeepsEditsAndWindow) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  rig.select(rig.node({"Dmx 1: Dimmer", "Value"}));
  type(&w, "Channels1", "2");
  click(&w, "Apply");
  std::string bad = rig.dir.file("no/such/folder/x.lmv");
  EXPECT_FALSE(w.saveTo(bad));
  // The status carries the path and the system's text for a missing folder.
  EXPECT_EQ(w.status(), QString::fromStdString("Failed to open " + bad + ": " + strerror(ENOENT)));
  EXPECT_TRUE(w.unsavedChanges());
  // 0-based channel 1 is box 2; the failed save left the applied edit in place.
  EXPECT_EQ(rig.valueSpec(kDimmer)->channels[0], 1);
  // Apply at close with a save that fails: the window stays.
  onModal([&](QWidget* d) {
    onModal([&](QWidget* s) {
      auto* files = qobject_cast<QFileDialog*>(s);
      ASSERT_NE(files, nullptr);
      // Rejecting the save dialog leaves nothing saved, so the close below is refused.
      files->reject();
    });
    click(d, "Apply the changes, continue action");
  });
  EXPECT_FALSE(w.close());
  // Discard lets the close through without saving.
  onModal([](QWidget* d) { click(d, "Discard changes, continue action"); });
  EXPECT_TRUE(w.close());
}

// Drives "Select Action" on the current node: picks the choice, OK, then Confirm.
void selectAction(Rig& rig, const char* choice, std::function<void(QWidget*)> setup = {}) {
  // Delete on the tree opens the dialog. setup runs after the choice is picked, and Confirm must
  // still be off until OK is pressed.
  onModal([=](QWidget* d) {
    click(d, choice);
    if (setup) setup(d);
    EXPECT_FALSE(d->findChild<QPushButton*>("Confirm")->isEnabled());
    click(d, "OK");
    click(d, "Confirm");
  });
  QTest::keyClick(rig.tree(), Qt::Key_Delete);
}

TEST(Wizard, SelectActionAddsAndDeletesNodes) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  QTreeWidgetItem* root = rig.tree()->topLevelItem(0);
  rig.select(root);
  selectAction(rig, "Add a new Attribute/DMX channel", [](QWidget* d) {
    d->findChild<QAbstractSpinBox*>("DMX Address")->setFocus();
    // Address 11 becomes channel 10; the new spec comes up signed with mask -1.
    type(d, "DMX Address", "11");
    auto* names = d->findChild<QComboBox*>("Attribute Name");
    names->setCurrentIndex(names->findText("Frost"));
  });
  EXPECT_TRUE(w.unsavedChanges());
  EXPECT_EQ(childTexts(rig.node({"Dmx 11: Frost"})), QStringList{"Value"});
  DmxSpec* frost = rig.valueSpec(kFrost);
  ASSERT_NE(frost, nullptr);
  EXPECT_EQ(frost->channels[0], 10);
  EXPECT_EQ(frost->isSigned, 1);
  EXPECT_EQ(frost->mask, -1);

  rig.select(rig.node({"Dmx 11: Frost", "Value"}));
  // Add Range puts in a full 0..255 range with output 0..255.
  click(&w, "Add Range");
  EXPECT_EQ(childTexts(rig.node({"Dmx 11: Frost", "Value"})),
            QStringList{"Dmx 0..255 -> Output Value 0..255"});
  rig.select(rig.node({"Dmx 11: Frost"}));
  selectAction(rig, "Add a new Strobe spec");
  EXPECT_EQ(childTexts(rig.node({"Dmx 11: Frost"})), (QStringList{"Value", "Strobe"}));
  rig.select(rig.node({"Dmx 11: Frost", "Strobe"}));
  selectAction(rig, "Add a new Range");
  EXPECT_EQ(childTexts(rig.node({"Dmx 11: Frost", "Strobe"})),
            QStringList{"Dmx 0..255 -> Strobe Rate 0..255"});

  // Deleting a range on one of pan's two channel nodes removes it from both.
  rig.select(rig.node({"Dmx 5: Pan", "Value", "Dmx 0..65535 -> Output Value -270..270"}));
  selectAction(rig, "Delete this Node");
  EXPECT_TRUE(childTexts(rig.node({"Dmx 6: Pan", "Value"})).isEmpty());
  EXPECT_TRUE(rig.valueSpec(kPan)->ranges.empty());
  rig.select(rig.node({"Dmx 11: Frost", "Strobe"}));
  selectAction(rig, "Delete this Node");
  EXPECT_EQ(childTexts(rig.node({"Dmx 11: Frost"})), QStringList{"Value"});
  // Only the Value spec is left in the attribute.
  EXPECT_EQ(w.fixture()->attribute(kFrost)->count(), 1);
  rig.select(rig.node({"Dmx 6: Pan"}));
  // Deleting an attribute node removes the attribute and both of its channel nodes.
  selectAction(rig, "Delete this Node");
  EXPECT_EQ(w.fixture()->attribute(kPan), nullptr);
  EXPECT_FALSE(childTexts(root).contains("Dmx 5: Pan"));

  // Refresh rebuilds the tree from the fixture.
  click(&w, "Refresh");
  EXPECT_EQ(childTexts(rig.tree()->topLevelItem(0)),
            (QStringList{"Dmx 1: Dimmer", "Dmx 7: Tilt", "Dmx 8: Gobo 1", "Dmx 11: Frost"}));
}

// Everything a spec holds, to see that an action left it alone.
std::string specState(const DmxSpec* s) {
  // Every field, channel and range goes into one string, so any change shows as a different
  // string; doubles print with six decimals.
  if (!s) return "<none>";
  std::string out = std::to_string(s->mode) + " w" + std::to_string(s->channelCount) + " mask" +
                    std::to_string(s->mask) + " be" + std::to_string(s->bigEndian) + " sg" +
                    std::to_string(s->isSigned) + " off" + std::to_string(s->specOffset) + " ch";
  for (int c : s->channels) out += " " + std::to_string(c);
  for (const Range& r : s->ranges)
    out += " [" + std::to_string(r.low) + ".." + std::to_string(r.high) + " *" +
           std::to_string(r.scale) + " +" + std::to_string(r.offset) + "]";
  return out;
}

TEST(Wizard, AddingWhatExistsSelectsItAndChangesNothing) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> from;  // the node the dialog opens on
    const char* choice;
    const char* attribute;  // for "Add a new Attribute/DMX channel"
    int address;
    int slot;
    std::initializer_list<const char*> selected;
    const char* status;
  };
  const Case cases[] = {
      {"16-bit pan keeps its value spec",
       {"Dmx 6: Pan"},
       "Add a new Value spec",
       nullptr,
       6,
       kPan,
       {"Dmx 6: Pan", "Value"},
       "Pan already has a Value spec: selected, nothing changed"},
      {"dimmer is not moved to 18",
       {},
       "Add a new Attribute/DMX channel",
       "Dimmer",
       18,
       kDimmer,
       {"Dmx 1: Dimmer"},
       "Dimmer already exists: selected, nothing changed"},
      {"pan at its second channel",
       {},
       "Add a new Attribute/DMX channel",
       "Pan",
       6,
       kPan,
       {"Dmx 6: Pan"},
       "Pan already exists: selected, nothing changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Rig for each case keeps one case's actions from reaching the next.
    Rig rig;
    TlmvWiz& w = rig.openFixture();
    std::string before = specState(rig.valueSpec(c.slot));
    QStringList nodes = childTexts(rig.tree()->topLevelItem(0));
    // An empty path means the root node.
    rig.select(c.from.size() ? rig.node(c.from) : rig.tree()->topLevelItem(0));
    selectAction(rig, c.choice, [&](QWidget* d) {
      if (c.attribute) {
        auto* names = d->findChild<QComboBox*>("Attribute Name");
        names->setCurrentIndex(names->findText(c.attribute));
      }
      d->findChild<QAbstractSpinBox*>("DMX Address")->setFocus();
      type(d, "DMX Address", QString::number(c.address));
    });
    // Spec, spec count, node list and saved state stay as before; only the selection and status
    // change.
    EXPECT_EQ(specState(rig.valueSpec(c.slot)), before);
    EXPECT_EQ(w.fixture()->attribute(c.slot)->count(), 1);
    EXPECT_EQ(childTexts(rig.tree()->topLevelItem(0)), nodes);
    EXPECT_EQ(rig.tree()->currentItem(), rig.node(c.selected));
    EXPECT_EQ(w.status(), c.status);
    EXPECT_FALSE(w.unsavedChanges());
  }
}

// Answers every "Data Not Saved" with one choice and cancels every "Select Action", counting
// both, for as long as it lives.
struct DialogAnswers {
  // Polls every 5 ms and tells the dialogs apart by object name. The timer stops when the struct
  // goes out of scope, so each scope's counts cover only its own presses.
  const char* warningChoice;
  int warnings = 0, actions = 0;
  QTimer timer;
  explicit DialogAnswers(const char* choice) : warningChoice(choice) {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* d = QApplication::activeModalWidget();
      if (!d || !d->isVisible()) return;
      if (d->objectName() == "TwarningDialog") {
        ++warnings;
        click(d, warningChoice);
      } else if (d->objectName() == "ToptionsDialog") {
        ++actions;
        click(d, "Cancel");
      }
    });
    timer.start(5);
  }
};

// A press on a node as the mouse gives it: on the tree's viewport, then the context menu the
// window system sends for the right button.
void pressNode(Rig& rig, QTreeWidgetItem* item, Qt::MouseButton button) {
  QWidget* view = rig.tree()->viewport();
  // The press lands at the centre of the item's rectangle, so the item must be visible; the caller
  // expands the tree first.
  QPoint at = rig.tree()->visualItemRect(item).center();
  QTest::mousePress(view, button, {}, at);
  if (button == Qt::RightButton) {
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &menu);
  }
  QTest::mouseRelease(view, button, {}, at);
  // Flushes queued events so their effects are in place before the caller checks them.
  QApplication::processEvents();
}

TEST(Wizard, CancelledGuardPutsTheHighlightBackAndAsksOnce) {
  Rig rig;
  TlmvWiz& w = rig.openFixture();
  QTreeWidgetItem* dimmer = rig.node({"Dmx 1: Dimmer", "Value"});
  QTreeWidgetItem* tilt = rig.node({"Dmx 7: Tilt", "Value"});
  rig.tree()->expandAll();
  pressNode(rig, dimmer, Qt::LeftButton);
  ASSERT_EQ(rig.tree()->currentItem(), dimmer);
  type(&w, "Channels1", "3");
  // Left and right presses must each ask once, open no Select Action, and leave highlight,
  // selection and typed text on the dimmer.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    SCOPED_TRACE(button == Qt::LeftButton ? "left" : "right");
    DialogAnswers answers("Cancel action");
    pressNode(rig, tilt, button);
    EXPECT_EQ(answers.warnings, 1);
    EXPECT_EQ(answers.actions, 0);
    EXPECT_EQ(rig.tree()->currentItem(), dimmer);
    EXPECT_EQ(rig.tree()->selectedItems(), QList<QTreeWidgetItem*>{dimmer});
    EXPECT_TRUE(w.pendingEdits());
    EXPECT_EQ(boxText(&w, "Channels1"), "3");
  }
  // Discard on a right click: asked once, then "Select Action" opens on the clicked node.
  DialogAnswers answers("Discard changes, continue action");
  pressNode(rig, tilt, Qt::RightButton);
  EXPECT_EQ(answers.warnings, 1);
  EXPECT_EQ(answers.actions, 1);
  EXPECT_EQ(rig.tree()->currentItem(), tilt);
  EXPECT_EQ(rig.tree()->selectedItems(), QList<QTreeWidgetItem*>{tilt});
  EXPECT_EQ(boxText(&w, "Channels1"), "7");
  // The discarded 3 never reached the spec.
  EXPECT_EQ(rig.valueSpec(kDimmer)->channels[0], 0);
}

TEST(Wizard, MissingAndBrokenFoldersStartWithWhatCouldBeRead) {
  Rig rig;
  // The broken personality is not read and the bad mapping in zz.lmv is counted as a problem, so
  // only WizTest is listed.
  writeFile(rig.fixtures + "broken.r20", "DEVICE\n\x01\x02garbage\nDMX\nCHAN 9999999 S\n");
  writeFile(rig.extensions + "zz.lmv", "Device WizTest\nChanRef Nothing\n Mapping x\nEnd\n");
  TlmvWiz& w = rig.open();
  EXPECT_EQ(w.findChild<QComboBox*>("Name of fixture")->count(), 1);
  EXPECT_TRUE(w.status().startsWith("Loading fixtures from disk done - 1 of 2 .r20 files not read"))
      << w.status().toStdString();
  EXPECT_TRUE(w.status().contains("problem(s) in the files")) << w.status().toStdString();

  // New paths through Enter: a folder without personalities gives an empty list.
  type(&w, "Path to .r20 files", QString::fromStdString(rig.dir.file("none")));
  type(&w, "Path to .lmv files", QString::fromStdString(rig.dir.file("none2")));
  // Return in the extension path box reloads from both path boxes.
  QTest::keyClick(w.findChild<QLineEdit*>("Path to .lmv files"), Qt::Key_Return);
  EXPECT_EQ(w.findChild<QComboBox*>("Name of fixture")->count(), 0);
  EXPECT_EQ(boxText(&w, "Path to .r20 files").toStdString(), rig.dir.file("none") + "/");
  EXPECT_TRUE(w.status().contains("not found")) << w.status().toStdString();
  EXPECT_FALSE(w.findChild<QPushButton*>("Save .lmv file ...")->isEnabled());
}

TEST(Wizard, FoldersFromTheSettings) {
  MemorySettings store;
  std::string fixtures = "/default/P/", extensions = "/default/E/";
  // An empty store leaves the defaults and still succeeds.
  EXPECT_TRUE(readWizardFolders(store, fixtures, extensions));
  EXPECT_EQ(fixtures, "/default/P/");
  store.writeString(kWizardKey, "FixturePath", "/lib/P");
  store.writeString(kWizardKey, "ExtensionPath", "/lib/E/");
  EXPECT_TRUE(readWizardFolders(store, fixtures, extensions));
  // A missing trailing slash is added.
  EXPECT_EQ(fixtures, "/lib/P/");
  EXPECT_EQ(extensions, "/lib/E/");
  // A number stored under a path key makes the read fail with an error text.
  store.writeInt(kWizardKey, "ExtensionPath", 3);
  std::string error;
  EXPECT_FALSE(readWizardFolders(store, fixtures, extensions, &error));
  EXPECT_FALSE(error.empty());
}

TEST(WizardText, NumbersAndRangeTexts) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0"},       {1.5, "1.5"},   {2.0 / 3, "0.667"},
               {-0.0001, "0"}, {-270, "-270"}, {12.3456, "12.346"}};
  // At most three decimals, trailing zeros dropped, and a value that rounds to zero prints as 0
  // without a sign.
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.v), c.text) << c.v;

  GoboList gobos;
  WizardTables tables{&gobos, nullptr};
  DmxSpec spec;
  Range named(3, 3, 0, 4);  // beyond the one built-in gobo
  EXPECT_EQ(rangeText(kGobo1, spec, named, tables), "Dmx 3 -> Output Value 4");
  spec.mode = ModeSpeed;
  // Range takes low, high, scale and offset: the high output is -10 + 0.5*127 = 53.5.
  Range speed(0, 127, 0.5, -10);
  EXPECT_EQ(rangeText(kGobo1Rotate, spec, speed, tables), "Dmx 0..127 -> Speed -10..53.5");
  spec.mode = ModeStrobe;
  // Strobe mode labels the output Strobe Rate, whatever the attribute.
  EXPECT_EQ(rangeText(kShutter, spec, named, tables), "Dmx 3 -> Strobe Rate 4");
}

TEST(WizardText, WheelNamesThatWouldNotReadBackAreWrittenAsNumbers) {
  TempDir dir("wiznames");
  std::string ext = dir.sub("E");
  writeFile(ext + "default.clb", "White\nRed 2\nGreen\n");
  ColorTable colours;
  colours.loadColours(ext);
  FixtureEntry e;
  DmxSpec* s = e.ensureAttribute(kColorWheel1)->specFor(ModeValue, 1, nullptr, 255, 1, 0);
  s->addRange(0, 9, 0, 0);
  s->addRange(10, 19, 0, 1);
  s->addRange(20, 29, 0, 2);
  std::string path = dir.file("c.lmv");
  // Only the colour table is given; index 1 is expected as its bounds 1 and 1, while indices 0 and
  // 2 keep their names.
  ASSERT_TRUE(writeExtensionFile(path, e, WizardTables{nullptr, &colours}));
  std::string text = readFile(path);
  EXPECT_NE(text.find("    Mapping 0 9 White\n    Mapping 10 19 1.000000 1.000000\n"
                      "    Mapping 20 29 Green\n"),
            std::string::npos)
      << text;
}

TEST(WizardText, SelectorRangesAreWrittenWithTheirCondition) {
  FixtureEntry e;
  DmxSpec* s = e.ensureAttribute(kGobo1Rotate)->specFor(ModeValue, 1, nullptr, 255, 1, 0);
  s->addRange(0, 255, 360.0 / 255, 0);
  // Selector channel 4 is written 1-based as "if 5" with its bounds 0 127, and the outputs are 0
  // and 360/255*255 = 360.
  s->ranges[0].selectChannel = 4;
  s->ranges[0].selLow = 0;
  s->ranges[0].selHigh = 127;
  TempDir dir("wizsel");
  ASSERT_TRUE(writeExtensionFile(dir.file("s.lmv"), e, WizardTables{}));
  EXPECT_NE(readFile(dir.file("s.lmv"))
                .find("ChanRef Gobo 1 Rotate\n    Lmvmode Value\n    UseBits 1 2 3 4 5 6 7 8\n"
                      "    DmxOffset 1\n    Mapping if 5 0 127 0 255 0.000000 360.000000\nEnd\n"),
            std::string::npos)
      << readFile(dir.file("s.lmv"));
}

TEST(WizardText, BytesPlacedAwayFromTheirDefaultAreListed) {
  FixtureEntry e;
  DmxSpec* s = e.ensureAttribute(kTilt)->specFor(ModeValue, 2, nullptr, -1, 1, 0);
  s->channels[0] = 5;
  s->channels[1] = 1;  // the fine byte on channel 2, below the coarse one
  TempDir dir("wizbytes");
  ASSERT_TRUE(writeExtensionFile(dir.file("t.lmv"), e, WizardTables{}));
  // Both channels are written 1-based, in the order they are stored.
  EXPECT_NE(readFile(dir.file("t.lmv")).find("    DmxOffset 6 2\n"), std::string::npos);
}

}  // namespace
