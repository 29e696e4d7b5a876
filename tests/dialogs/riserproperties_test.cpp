// The riser and truss dialogs driven by their control names: templates and "Add One", the
// truss origin, the stage, DMX lines and channels, group focus, typing and bad text.
#include "dialogs/riserproperties.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <functional>

#include "dialogfixture.h"

using namespace lmv;
using namespace lmv::test;

namespace {

// Adds to DialogTest an open step that imitates the main window; every test opens its dialog
// through it.
class RiserDialog : public DialogTest {
 protected:
  // Shows the dialog on an object as the main window does: picked, activation flag cleared.
  void open(TriserProperties& d, ObjectEntry* object) {
    edit().select(object);
    // Hiding first makes show() a real change from hidden, so activation runs again even if the
    // dialog was already showing. Clearing activated lets the assertion count exactly that one
    // run.
    d.hide();
    d.activated = 0;
    d.show();
    ASSERT_EQ(d.activated, 1);
  }
};

TEST_F(RiserDialog, TemplateAddsOneAfterAnotherAtTheOffset) {
  TriserProperties d(host);
  open(d, list().defaultRiser.get());
  saveShot(d, "riser-template");
  EXPECT_EQ(d.windowTitle(), "New Riser Properties");
  EXPECT_EQ(child<QPushButton>(d, "apply")->text(), "Add One");
  EXPECT_EQ(child<QLabel>(d, "positionLabel")->text(), "Posn of Next Device");
  EXPECT_FALSE(child<QPushButton>(d, "deleteRiser")->isEnabled());
  EXPECT_TRUE(box(d, "offX")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>(d, "defineStage")->isEnabled());
  // The template sits at 25, 5, 15 with an X offset of 50.
  EXPECT_EQ(text(d, "posX"), "25");
  EXPECT_EQ(text(d, "posY"), "5");
  EXPECT_EQ(text(d, "posZ"), "15");
  EXPECT_EQ(text(d, "offX"), "50");

  // Apply on a template adds a riser at the position plus the offset, 25 + 50 = 75, and moves the
  // template there too, so the second press lands at 125.
  click(d, "apply");
  ASSERT_EQ(list().count(), 1);
  EXPECT_TRUE(at(list().at(0), 75, 5, 15));
  EXPECT_TRUE(at(list().defaultRiser.get(), 75, 5, 15));
  EXPECT_EQ(text(d, "posX"), "75");
  click(d, "apply");
  ASSERT_EQ(list().count(), 2);
  EXPECT_TRUE(at(list().at(1), 125, 5, 15));
  // Each press counts as one change on the host.
  EXPECT_EQ(host.changes, 2);

  // The offsets went to the preferences.
  int32_t x = 0, y = -1;
  EXPECT_EQ(host.store.readInt(kPreferencesKey, "DefaultRiserDistanceX", x), SettingStatus::ok);
  EXPECT_EQ(host.store.readInt(kPreferencesKey, "DefaultRiserDistanceY", y), SettingStatus::ok);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 0);

  // Each press is one step: undo takes the second riser away, then the first.
  undo().undoStep();
  EXPECT_EQ(list().count(), 1);
  undo().undoStep();
  EXPECT_EQ(list().count(), 0);
}

TEST_F(RiserDialog, EditsTheTheatreOfItsHostWhateverWasBuiltSince) {
  // A Theatre built after the host must not become the one the dialog edits, so r is still the
  // riser that moves to 140.
  Riser* r = riser(100, 5, 100);
  Theatre later;
  TriserProperties d(host);
  open(d, r);
  EXPECT_EQ(text(d, "posX"), "100");
  setText(d, "posX", "140");
  click(d, "OKBtn");
  EXPECT_TRUE(at(r, 140, 5, 100));
}

TEST_F(RiserDialog, EachPressIsTakenBackByOneUndo) {
  theatre->walls->setSize(1000, 200, 500);
  Riser* r = riser(100, 5, 100);
  Truss* t = truss(300, 100, 200);
  // Each case gives the press, whether the truss dialog is needed, the object to open, an optional
  // setUp run before the snapshot, and the act whose whole effect one undo must take back.
  struct Case {
    const char* press;
    bool onTruss;
    ObjectEntry* object;
    std::function<void(TriserProperties&)> setUp, act;
  } cases[] = {
      {"Apply",
       false,
       r,
       {},
       [&](TriserProperties& d) {
         setText(d, "posX", "120");
         child<QCheckBox>(d, "lockDevice")->setChecked(true);
         click(d, "apply");
       }},
      {"OK",
       false,
       r,
       {},
       [&](TriserProperties& d) {
         setText(d, "sizeY", "20");
         click(d, "OKBtn");
       }},
      {"Add One", false, list().defaultRiser.get(), {}, [&](auto& d) { click(d, "apply"); }},
      {"DMX switch", false, r, {}, [&](auto& d) { click(d, "dmxEnable"); }},
      {"auto-butt", false, r, {}, [&](auto& d) { click(d, "autoButt"); }},
      {"define stage", false, r, {}, [&](auto& d) { click(d, "defineStage"); }},
      {"stage defaults", false, r, [&](auto& d) { click(d, "defineStage"); },
       [&](auto& d) { click(d, "stageDefaults"); }},
      {"an arrow", false, r, {}, [&](auto& d) { adjust(d, "posZAdjust")->stepUp(); }},
      {"truss origin and Apply",
       true,
       t,
       {},
       [&](TriserProperties& d) {
         setText(d, "origin", "0");
         click(d, "apply");
       }},
      {"Add One truss", true, list().defaultTruss.get(), {}, [&](auto& d) { click(d, "apply"); }},
      {"delete", false, r, {}, [&](auto& d) { click(d, "deleteRiser"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    // A fresh dialog for each case, of the truss subclass when onTruss is set, so no widget state
    // carries over between cases.
    std::unique_ptr<TriserProperties> d;
    if (c.onTruss)
      d = std::make_unique<TtrussProperties>(host);
    else
      d = std::make_unique<TriserProperties>(host);
    open(*d, c.object);
    if (c.setUp) c.setUp(*d);
    // The count and the file text are taken after setUp, so stage defaults is measured against a
    // stage that is already defined.
    const int count = list().count();
    const std::string before = fileText();
    c.act(*d);
    EXPECT_TRUE(fileText() != before);
    undo().undoStep();
    // An undone delete puts the riser back at the end of the list.
    if (std::string(c.press) != "delete") {
      EXPECT_TRUE(fileText() == before);
    }
    EXPECT_EQ(list().count(), count);
    // beginStep opens a new undo step, so the next case's act is not folded into this one's.
    undo().beginStep();
  }
}

TEST_F(RiserDialog, TemplateWithDmxPatchesEveryNewRiserAtFreeChannels) {
  // The taken riser holds the channels from 0, and recomputeDmxAddress makes the next free address
  // reflect it.
  Riser* taken = riser(900, 5, 400);
  taken->setPatch(0);
  list().recomputeDmxAddress();
  TtrussProperties d(host);
  open(d, list().defaultTruss.get());
  EXPECT_EQ(d.windowTitle(), "New Truss Properties");
  QCheckBox* dmx = child<QCheckBox>(d, "dmxEnable");
  EXPECT_FALSE(dmx->isChecked());
  dmx->click();
  EXPECT_EQ(list().defaultTruss->dmxBase, -1);  // a template is patched by Apply only
  // The channel box already shows the next free address, base 12, as channel 13.
  EXPECT_EQ(text(d, "dmxChannel"), "13");
  click(d, "apply");
  click(d, "apply");
  // Three objects: the taken riser plus two trusses, patched 12 apart at 12 and 24.
  ASSERT_EQ(list().count(), 3);
  EXPECT_EQ(list().at(1)->dmxBase, 12);
  EXPECT_EQ(list().at(2)->dmxBase, 24);
  int32_t x = 0;
  // Truss offsets are stored under their own key, apart from the riser ones.
  EXPECT_EQ(host.store.readInt(kPreferencesKey, "DefaultTrussDistanceX", x), SettingStatus::ok);
  EXPECT_EQ(x, 50);
}

TEST_F(RiserDialog, PlacedRiserInAGroupCannotBeDeleted) {
  Riser* a = riser(200, 5, 200);
  Riser* b = riser(400, 5, 200);
  // beginStep puts the making of the group in an undo step of its own, apart from the risers.
  undo().beginStep();
  Group* g = list().newGroup();
  g->addMember(a);
  TriserProperties d(host);
  open(d, a);
  EXPECT_EQ(d.windowTitle(), "Riser Properties");
  EXPECT_EQ(child<QPushButton>(d, "apply")->text(), "Apply");
  EXPECT_EQ(child<QLabel>(d, "positionLabel")->text(), "Position");
  // Group membership disables delete, and offX is greyed because a placed riser is not a template.
  EXPECT_FALSE(child<QPushButton>(d, "deleteRiser")->isEnabled());
  EXPECT_FALSE(box(d, "offX")->isEnabled());

  // A riser in no group is deleted and the dialog closes with OK.
  open(d, b);
  ASSERT_TRUE(child<QPushButton>(d, "deleteRiser")->isEnabled());
  // Delete also closes the dialog as accepted and clears the pick.
  click(d, "deleteRiser");
  EXPECT_FALSE(list().contains(b));
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(edit().picked(), nullptr);
  undo().undoStep();
  EXPECT_TRUE(list().contains(b));
}

TEST_F(RiserDialog, TrussOriginMovesThePositionSoTheEndsStay) {
  Truss* t = truss(300, 150, 250);
  // The length of 72 sets the shift: moving the origin from 50 to 0 moves x by 72 / 2 = 36, so 300
  // becomes 264 while the ends stay where they were.
  ASSERT_EQ(t->getSize().x, 72);
  TtrussProperties d(host);
  open(d, t);
  saveShot(d, "truss");
  EXPECT_EQ(d.windowTitle(), "Truss Properties");
  EXPECT_EQ(text(d, "origin"), "50");
  EXPECT_FALSE(child<QCheckBox>(d, "focusEnable")->isEnabled());
  EXPECT_NE(child<QPushButton>(d, "deleteTruss"), nullptr);
  // The truss dialog has deleteTruss and no defineStage checkbox.
  EXPECT_EQ(d.findChild<QCheckBox*>("defineStage"), nullptr);
  setText(d, "origin", "0");
  click(d, "OKBtn");
  EXPECT_EQ(t->origin, 0);
  EXPECT_TRUE(at(t, 264, 150, 250));
  EXPECT_EQ(text(d, "posX"), "264");

  // One undo puts back the split and the position together: the box never moved.
  EXPECT_EQ(undo().undoStep(), 'v' * 256 + 'v');
  EXPECT_EQ(t->origin, 50);
  EXPECT_TRUE(at(t, 300, 150, 250));
  undo().redoStep();
  EXPECT_EQ(t->origin, 0);
  EXPECT_TRUE(at(t, 264, 150, 250));
}

TEST_F(RiserDialog, StageDefaultsAndAStageThatCannotBeGivenUp) {
  theatre->walls->setSize(1000, 200, 500);
  Riser* r = riser(100, 5, 100);
  TriserProperties d(host);
  open(d, r);
  QCheckBox* stage = child<QCheckBox>(d, "defineStage");
  QCheckBox* defaults = child<QCheckBox>(d, "stageDefaults");
  // defineStage is enabled for a placed riser, but stageDefaults only once a stage is defined.
  ASSERT_TRUE(stage->isEnabled());
  EXPECT_FALSE(stage->isChecked());
  EXPECT_FALSE(defaults->isEnabled());
  // Defining the stage sets stageObject and flattens the height to 0.
  stage->click();
  EXPECT_EQ(list().stageObject, r);
  EXPECT_EQ(r->getSize().y, 0);
  EXPECT_TRUE(defaults->isEnabled());
  // The defaults put the stage on the floor at the middle of the 1000 by 500 walls, at 500, 0,
  // 250, with x and z sizes of 333 and no rotation.
  defaults->click();
  EXPECT_TRUE(at(r, 500, 0, 250));
  const IVec3 s = r->getSize();
  EXPECT_EQ(s.x, 333);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.z, 333);
  const IVec3 o = r->worldOrientationInt();
  EXPECT_EQ(o.x | o.y | o.z, 0);

  // Unchecking is refused and nothing moves.
  stage->click();
  EXPECT_TRUE(stage->isChecked());
  EXPECT_EQ(list().stageObject, r);
  EXPECT_TRUE(at(r, 500, 0, 250));

  // Undo takes the defaults back, then the stage with its height: one click, one step.
  undo().undoStep();
  EXPECT_TRUE(at(r, 100, 5, 100));
  EXPECT_EQ(r->getSize().y, 0);
  EXPECT_EQ(list().stageObject, r);
  undo().undoStep();
  // The riser's height was 10 before it became the stage.
  EXPECT_EQ(r->getSize().y, 10);
  EXPECT_EQ(list().stageObject, nullptr);
  undo().redoStep();
  EXPECT_EQ(list().stageObject, r);
  EXPECT_EQ(r->getSize().y, 0);
}

TEST_F(RiserDialog, DmxLineAndChannel) {
  Riser* r = riser(100, 5, 100);
  // 1023 is the last channel of line B: 1023 - 512 + 1 = 512.
  r->setPatch(1023);
  TriserProperties d(host);
  open(d, r);
  QCheckBox* dmx = child<QCheckBox>(d, "dmxEnable");
  QComboBox* line = child<QComboBox>(d, "dmxLine");
  EXPECT_TRUE(dmx->isChecked());
  EXPECT_EQ(line->currentText(), "B");
  EXPECT_EQ(text(d, "dmxChannel"), "512");

  // Line index 1 with channel 1 gives the base 1 * 512 + 1 - 1 = 512.
  line->setCurrentIndex(1);
  setText(d, "dmxChannel", "1");
  click(d, "apply");
  EXPECT_EQ(r->dmxBase, 512);
  EXPECT_EQ(list().nextDmxAddress(), 512);

  // Unchecked: unpatched, the boxes greyed and showing the next free address.
  dmx->click();
  EXPECT_EQ(r->dmxBase, -1);
  EXPECT_FALSE(line->isEnabled());
  EXPECT_FALSE(box(d, "dmxChannel")->isEnabled());
  const int free = list().findFreeDmxBase(*r);
  // The greyed boxes show the free base in the same form: line index * 512 + channel - 1.
  EXPECT_EQ(line->currentIndex() * 512 + text(d, "dmxChannel").toInt() - 1, free);
  dmx->click();
  EXPECT_EQ(r->dmxBase, free);
  EXPECT_TRUE(line->isEnabled());
  // The first undo takes back the re-enable (back to -1); the second takes back the disable (back
  // to 512).
  undo().undoStep();
  EXPECT_EQ(r->dmxBase, -1);
  undo().undoStep();
  EXPECT_EQ(r->dmxBase, 512);
  // The two redos bring back the free patch.
  undo().redoStep();
  undo().redoStep();
  EXPECT_EQ(r->dmxBase, free);

  // Text that is no channel keeps the present patch.
  setText(d, "dmxChannel", "x");
  click(d, "apply");
  EXPECT_EQ(r->dmxBase, free);
  // 513 is past a line's 512 channels, so Apply leaves the patch as it is here too.
  setText(d, "dmxChannel", "513");
  click(d, "apply");
  EXPECT_EQ(r->dmxBase, free);
}

TEST_F(RiserDialog, GroupFocusMakesThePrincipalWithoutMovingAnyone) {
  Truss* first = truss(300, 150, 250);
  Truss* second = truss(600, 120, 100);
  // The second truss is turned 30 about y, so a change of principal must show in the group's
  // orientation.
  second->setWorldOrientation(0, 30, 0);
  Riser* r = riser(500, 5, 300);
  undo().beginStep();
  Group* g = list().newGroup();
  g->addMember(first);  // the first truss becomes the principal
  g->addMember(second);
  g->addMember(r);
  ASSERT_EQ(g->principal, first);
  const Vec3 before[3] = {first->worldPosition(), second->worldPosition(), r->worldPosition()};

  TtrussProperties d(host);
  open(d, second);
  QCheckBox* focus = child<QCheckBox>(d, "focusEnable");
  ASSERT_TRUE(focus->isEnabled());
  EXPECT_FALSE(focus->isChecked());
  // Ticking focus makes the second truss the principal. The group takes its position and y
  // rotation, while every member stays within 1e-6 of where it was.
  focus->click();
  EXPECT_TRUE(focus->isChecked());
  EXPECT_EQ(g->principal, second);
  EXPECT_TRUE(at(g, 600, 120, 100));
  EXPECT_EQ(g->worldOrientationInt().y, 30);
  const ObjectEntry* members[3] = {first, second, r};
  for (int i = 0; i < 3; ++i) {
    const Vec3 now = members[i]->worldPosition();
    EXPECT_NEAR(now.x, before[i].x, 1e-6);
    EXPECT_NEAR(now.y, before[i].y, 1e-6);
    EXPECT_NEAR(now.z, before[i].z, 1e-6);
  }
  // It cannot be unchecked from the dialog.
  focus->click();
  EXPECT_TRUE(focus->isChecked());
  EXPECT_EQ(g->principal, second);
}

TEST_F(RiserDialog, TypingAppliesTheTextBeforeTheKeyAndOkTheFinalText) {
  Riser* r = riser(100, 5, 100);
  TriserProperties d(host);
  open(d, r);
  // setText fills the box without a key event. The key 5 then applies 300, the text before the
  // key, even though the box reads 3005.
  setText(d, "posX", "300");
  QTest::keyClick(box(d, "posX"), Qt::Key_5);
  EXPECT_EQ(text(d, "posX"), "3005");
  EXPECT_TRUE(at(r, 300, 5, 100));
  click(d, "OKBtn");
  EXPECT_TRUE(at(r, 3005, 5, 100));
  EXPECT_EQ(d.result(), QDialog::Accepted);

  // One arrow click on the height applies at once.
  open(d, r);
  // stepUp raises y from 5 to 6 at once.
  adjust(d, "posYAdjust")->stepUp();
  EXPECT_TRUE(at(r, 3005, 6, 100));
  // Undo goes back one step at a time.
  undo().undoStep();
  EXPECT_TRUE(at(r, 3005, 5, 100));
}

TEST_F(RiserDialog, TextThatIsNoNumberKeepsThePresentValues) {
  Riser* r = riser(100, 5, 100);
  r->setSize(40, 10, 20);
  TriserProperties d(host);
  open(d, r);
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"posX", "abc"},  {"posY", ""},      {"posZ", "99999999999"},
               {"sizeX", "-5"},  {"sizeY", "nan"},  {"sizeZ", "x1"},
               {"orientX", "-"}, {"orientY", "  "}, {"orientZ", "inf"}};
  for (const Case& c : cases) setText(d, c.name, c.text);
  click(d, "apply");
  EXPECT_TRUE(at(r, 100, 5, 100));
  const IVec3 s = r->getSize();
  EXPECT_EQ(s.x, 40);
  EXPECT_EQ(s.y, 10);
  EXPECT_EQ(s.z, 20);
  // No coordinate Value may become NaN or infinite from the bad texts.
  for (const Coordinates* c : {r->posn.get(), r->orient.get(), r->size.get()})
    for (const Value* v : c->v) EXPECT_TRUE(std::isfinite(v->currentValue()));
  // "12abc" reads as 12, the way "%d" reads it.
  setText(d, "posX", "12abc");
  click(d, "apply");
  EXPECT_EQ(r->worldPositionInt().x, 12);
}

TEST_F(RiserDialog, EscapeClosesTheDialogAndTakesBackItsPreview) {
  Riser* r = riser(100, 5, 100);
  TriserProperties d(host);
  open(d, r);
  // Typed and previewed (each key applies), the lock and the DMX switch clicked.
  setText(d, "posX", "120");
  QTest::keyClick(box(d, "posX"), Qt::Key_0);
  // The key 0 makes the box read 1200, while the riser moves to the text before the key, 120.
  ASSERT_TRUE(at(r, 120, 5, 100));
  click(d, "lockDevice");
  // Apply takes 1200 and the lock; this is the state that Escape returns to.
  click(d, "apply");
  // The DMX switch and y = 9 (the box then reads 99) come after Apply, so Escape takes them back.
  click(d, "dmxEnable");
  setText(d, "posY", "9");
  QTest::keyClick(box(d, "posY"), Qt::Key_9);
  ASSERT_TRUE(at(r, 1200, 9, 100));
  ASSERT_NE(r->dmxBase, -1);
  QTest::keyClick(box(d, "posY"), Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(host.patchEditorFor.empty());
  // Back to what "Apply" took: nothing after it stays, nothing is left to redo.
  EXPECT_TRUE(at(r, 1200, 5, 100));
  EXPECT_EQ(r->locked, 1);
  EXPECT_EQ(r->dmxBase, -1);
  EXPECT_EQ(undo().redoStep(), 0);
  // "Advanced..." still opens the patch editor.
  open(d, r);
  click(d, "advancedBtn");
  ASSERT_EQ(host.patchEditorFor.size(), 1u);
  EXPECT_EQ(host.patchEditorFor[0], r);
  // Losing the focus remembers where the dialog stands.
  host.placement.remembered = false;
  d.deactivate();
  EXPECT_TRUE(host.placement.remembered);
  EXPECT_EQ(host.placement.position, d.QWidget::pos());
}

TEST_F(RiserDialog, OutOfRangeNumbersAreRefusedWithAMessage) {
  Riser* r = riser(100, 5, 100);
  r->setSize(40, 10, 20);
  Truss* t = list().newTruss();
  t->setWorldPosition(0, 100, 0);
  TriserProperties d(host);
  TtrussProperties dt(host);
  struct Case {
    TriserProperties* dialog;
    ObjectEntry* object;
    const char* box;
    const char* text;
    const char* message;
    const char* shown;
  } cases[] = {
      {&d, r, "sizeX", "-5", "Size must be from 0 to 1000000: -5 refused", "40"},
      {&d, r, "posZ", "2000000", "Position must be from -1000000 to 1000000: 2000000 refused",
       "100"},
      {&d, r, "dmxChannel", "513", "DMX channel must be from 1 to 512: 513 refused", "1"},
      {&dt, t, "origin", "20000", "Origin must be from -10000 to 10000: 20000 refused", "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    open(*c.dialog, c.object);
    // The channel box is active only with DMX on, so the switch is ticked first; the box then
    // shows the free address, and that is the text it returns to.
    if (std::string(c.box) == "dmxChannel") {
      child<QCheckBox>(*c.dialog, "dmxEnable")->click();
      ASSERT_TRUE(child<QCheckBox>(*c.dialog, "dmxEnable")->isChecked());
    }
    const QString before = text(*c.dialog, c.box);
    setText(*c.dialog, c.box, c.text);
    click(*c.dialog, "OKBtn");
    // Refused: the dialog stays open, says why and shows the object's value again.
    EXPECT_TRUE(c.dialog->isVisible());
    auto* message = child<QLabel>(*c.dialog, "refusal");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text().toStdString(), c.message);
    EXPECT_EQ(text(*c.dialog, c.box).toStdString(),
              std::string(c.box) == "dmxChannel" ? before.toStdString() : std::string(c.shown));
    // The box now holds a value in range again, so the second OK closes the dialog.
    click(*c.dialog, "OKBtn");
    EXPECT_FALSE(c.dialog->isVisible());
  }
  // None of the refused texts reached the objects.
  EXPECT_EQ(r->getSize().x, 40);
  EXPECT_TRUE(at(r, 100, 5, 100));
  EXPECT_EQ(t->origin, 50);
}

}  // namespace
