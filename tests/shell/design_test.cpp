// Design-mode interaction in the window under the offscreen platform: keys, the palette, mouse
// in the panes (by their names), the rubber box and undo, with time from a manual clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/dmxsimulator.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/globals.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "model/walls.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/core/shellsettings.h"
#include "shell/smalldialogs.h"
#include "shell/tlmvrun.h"
#include "shelltestutil.h"
#include "windowfixture.h"
#include "windowtestutil.h"

using namespace lmv;
using lmv::testing::ModalDriver;
using lmv::testing::ProgramFolder;
using lmv::testing::readText;
using lmv::testing::WindowFixture;

namespace {

// Positions are compared as "x,y,z" strings so that a failing check prints all three coordinates
// at once.
std::string str(const IVec3& v) {
  return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// Each test calls start, and design where it needs design mode, before touching panes; the panes
// are addressed by index and the palette and dialogs by object name.
class DesignTest : public WindowFixture {
 protected:
  void start() {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A fixed window size makes pane sizes, and the screen points computed from them, the same in
    // every test; processEvents lets the resize reach the panes before any pick.
    window->resize(1100, 800);
    QApplication::processEvents();
  }
  EditSession& edit() { return *theatre().content->edit; }
  std::string status() { return window->statusText(5).toStdString(); }
  std::string logText() { return readText(appdata + "/Korvalis/Lumivor/log.txt"); }
  // Keys go to the main window, so whether one acts depends on the window's current mode rather
  // than on which pane has focus.
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window.get(), Qt::Key(k), m);
  }
  // An object of this kind in no group that a pick at its screen point finds.
  ObjectEntry* pickable(char letter, int paneIndex, QPoint& at) {
    // Objects are tried in list order; the first of the wanted letter, outside any group, whose
    // own screen point picks it back and not something in front of it, is returned.
    for (const auto& o : list().objects()) {
      if (o->typeLetter != letter || o->parentGroup) continue;
      int x = 0, y = 0;
      o->screenPoint(paneIndex, x, y);
      if (list().pickBest(paneIndex, x, y, false) == o.get()) {
        // The trial pick may leave a selection behind, so it is cleared on both the found and the
        // not-found path before the test presses anything.
        list().clearSelection();
        at = QPoint(x, y);
        return o.get();
      }
    }
    list().clearSelection();
    return nullptr;
  }
  void wheel(QWidget* w, int delta) {
    // The wheel event carries only an angle delta of (0, delta); 120 is one notch, and the tests
    // expect one notch to turn an object by one unit of its y orientation.
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
  // A new group from the palette, added with a press in pane 1: its window, open.
  QDialog* newGroup() {
    QTest::mouseClick(child<QPushButton>("group"), Qt::LeftButton);
    // The palette click and the pane press are kept a double-click interval apart so they are not
    // read as a double click.
    clock.advance(kDoubleClickMs);
    QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // A second interval after the press, so a test's next click in the pane is a fresh single
    // click on a group member rather than the second half of a double click.
    clock.advance(kDoubleClickMs);
    auto* groupWindow = window->findChild<QDialog*>("TgroupProperties");
    EXPECT_TRUE(groupWindow->isVisible());
    EXPECT_TRUE(window->design().groupEditMode);
    return groupWindow;
  }
  // Runs action with a modal driver that records the dialog's name and closes it.
  std::vector<std::string> dialogsOpenedBy(const std::function<void()>& action, int expected) {
    // names is captured by reference, so the action must meet every queued handler before this
    // returns.
    std::vector<std::string> names;
    // One handler is queued per expected dialog, since each onNext meets a single dialog.
    for (int i = 0; i < expected; ++i)
      modal.onNext([&names](QDialog& d) {
        // The dialog's "mode" property, empty when it has none, is appended to its name, so the
        // same dialog opened in different modes gives different strings.
        names.push_back(d.objectName().toStdString() + d.property("mode").toString().toStdString());
        d.reject();
      });
    action();
    // A short wait gives queued events a turn before the recorded names are returned.
    QTest::qWait(1);
    return names;
  }

  ModalDriver modal;
};

TEST_F(DesignTest, F5StepsThroughTheOfferedSources) {
  start();  // default options: RS232 offered, Card disabled, Tester hidden
  ASSERT_TRUE(window->runMode());
  auto* rs232 = child<QRadioButton>("dmxPanelButton2");
  auto* off = child<QRadioButton>("dmxPanelButton1");
  // From Off, F5 moves to RS232, the only offered source; the next press goes back to Off, passing
  // over the disabled Card and the hidden Tester.
  key(Qt::Key_F5);
  EXPECT_TRUE(rs232->isChecked());
  EXPECT_EQ(window->dmxEngine().dmxSource, int(DmxRs232));
  // Choosing RS232 starts the serial link as well as checking the radio button.
  EXPECT_NE(window->dmxEngine().serialLink(), nullptr);  // the serial link started
  EXPECT_TRUE(window->dmxOn());
  key(Qt::Key_F5);
  EXPECT_TRUE(off->isChecked());
  EXPECT_FALSE(window->dmxOn());
  key(Qt::Key_F5);
  EXPECT_TRUE(rs232->isChecked());
  // F5 is a run-mode key.
  window->windowMenu4PanelsClick();
  // In design mode F5 is ignored, so the source stays at RS232.
  key(Qt::Key_F5);
  EXPECT_TRUE(rs232->isChecked());
}

TEST_F(DesignTest, F5WithNothingOptionalLeavesOff) {
  // The DMX options are written to the stored preferences before start, so the window reads them
  // at start-up; with none offered, two presses of F5 stay at Off.
  store.writeInt(kPreferencesKey, "DMXOptions", 0);
  start();
  key(Qt::Key_F5);
  key(Qt::Key_F5);
  EXPECT_TRUE(child<QRadioButton>("dmxPanelButton1")->isChecked());
  EXPECT_EQ(window->dmxEngine().dmxSource, int(DmxOff));
}

TEST_F(DesignTest, F4StepsTheSmoke) {
  start();
  // Starting from 100, F4 wraps to 0 and then steps by 25 back up to 100; the line edit follows
  // each step and the menu caption shows the last.
  window->applySmoke(100);
  for (int level : {0, 25, 50, 75, 100}) {
    key(Qt::Key_F4);
    EXPECT_EQ(theatre().globals->smokeLevel(), level);
    EXPECT_EQ(child<QLineEdit>("smokeValue")->text().toInt(), level);
  }
  QAction* smoke = child<QAction>("menuBarSmoke");
  EXPECT_EQ(smoke->text().toStdString(), "S&moke=100(F4)");
}

TEST_F(DesignTest, ASmokeLevelOutOfRangeIsRefused) {
  start();
  window->applySmoke(40);
  auto* box = child<QLineEdit>("smokeValue");
  // Values above 100 and below 0 are refused: the level stays 40, the box is reset to "40", and
  // the status names the refused text.
  for (const char* typed : {"500", "-5", "101"}) {
    SCOPED_TRACE(typed);
    box->setText(typed);
    emit box->editingFinished();
    EXPECT_EQ(theatre().globals->smokeLevel(), 40);
    EXPECT_EQ(box->text(), "40");
    EXPECT_EQ(window->statusText(5).toStdString(),
              std::string("Smoke must be from 0 to 100: ") + typed + " refused");
  }
  // 100 itself is accepted, so both ends of the range are allowed.
  box->setText("100");
  emit box->editingFinished();
  EXPECT_EQ(theatre().globals->smokeLevel(), 100);
}

TEST_F(DesignTest, F6StepsTheLockInDesignModeOnly) {
  start();
  key(Qt::Key_F6);  // run mode: nothing
  EXPECT_EQ(window->design().lock, LockNone);
  // Once in design mode, F6 cycles from the default LockNone through trusses, all, and back to
  // none.
  window->windowMenu4PanelsClick();
  for (const char* name : {"lockTrusses", "lockAll", "lockNone"}) {
    key(Qt::Key_F6);
    EXPECT_TRUE(child<QRadioButton>(name)->isChecked()) << name;
  }
}

TEST_F(DesignTest, DragInPlanChangesXAndZKeepsYAndOneUndoRestores) {
  start();
  design();
  QPoint at;
  ObjectEntry* riser = pickable('r', 0, at);
  ASSERT_NE(riser, nullptr);
  const IVec3 before = riser->worldPositionInt();
  // A press on the riser starts a drag in pane 0 at once: the drag pane is set, the pointer
  // hidden, and the status names the selection.
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(window->design().dragPane, 0);
  EXPECT_TRUE(window->design().pointerHidden());
  EXPECT_EQ(status(), "riser selected");
  // A move of (30, 20) in the plan pane changes x and z while the height stays put.
  QTest::mouseMove(pane(0), at + QPoint(30, 20));
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 20));
  EXPECT_EQ(window->design().dragPane, -1);
  EXPECT_FALSE(window->design().pointerHidden());
  const IVec3 after = riser->worldPositionInt();
  EXPECT_NE(after.x, before.x);
  EXPECT_NE(after.z, before.z);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(str(list().defaultRiser->worldPositionInt()),
            str(after));  // the next riser starts here
  // Press, move and release form a single undo step, so one Ctrl+Z puts back the position from
  // before the press.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(str(riser->worldPositionInt()), str(before));
}

TEST_F(DesignTest, WithLockAllALeftPressStartsARubberBox) {
  start();
  design();
  QPoint at;
  ASSERT_NE(pickable('r', 0, at), nullptr);
  // With LockAll, a press on a riser starts a rubber box instead of a drag, and nothing is picked.
  window->design().lock = LockAll;
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(window->design().dragPane, -1);
  EXPECT_EQ(edit().rubberBoxPane, 0);
  EXPECT_EQ(edit().picked(), nullptr);
  // Releasing ends the rubber box in the same pane.
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(edit().rubberBoxPane, -1);
}

TEST_F(DesignTest, ArrowsAndWheelTurnTheDraggedObjectInThePlanPane) {
  start();
  design();
  QPoint at;
  ObjectEntry* riser = pickable('r', 0, at);
  ASSERT_NE(riser, nullptr);
  const int y0 = riser->worldOrientationInt().y;
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(window->design().dragPane, 0);
  // One notch during a drag turns the dragged riser by 1, and status panel 2 shows the new y
  // orientation.
  wheel(pane(0), 120);
  EXPECT_EQ(riser->worldOrientationInt().y, y0 + 1);
  EXPECT_EQ(window->statusText(2).toInt(), y0 + 1);  // orientation y in panel 2
  // With the middle button held, the same notch turns by 45, so y0 + 1 becomes y0 + 46.
  QTest::mousePress(pane(0), Qt::MiddleButton, Qt::NoModifier, at);
  wheel(pane(0), 120);
  QTest::mouseRelease(pane(0), Qt::MiddleButton, Qt::NoModifier, at);
  EXPECT_EQ(riser->worldOrientationInt().y, y0 + 46);
  // The two arrow keys together add 1 + 90 to the turn.
  key(Qt::Key_Right);
  key(Qt::Key_Up);
  EXPECT_EQ(riser->worldOrientationInt().y, y0 + 46 + 1 + 90);
  // F2 in the middle of the drag ends it: no dangling pick, the pointer shown again.
  key(Qt::Key_F2);
  EXPECT_EQ(window->design().dragPane, -1);
  EXPECT_FALSE(window->design().pointerHidden());
  EXPECT_EQ(edit().picked(), nullptr);
  // A release after the drag has ended must not bring the pick back.
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(edit().picked(), nullptr);
}

TEST_F(DesignTest, WheelWithoutADragTurnsTheObjectUnderThePointer) {
  start();
  design();
  QPoint at;
  ObjectEntry* riser = pickable('r', 0, at);
  ASSERT_NE(riser, nullptr);
  const int y0 = riser->worldOrientationInt().y;
  // The pointer is moved over the riser with no button held, so the wheel turns whatever lies
  // under it.
  QTest::mouseMove(pane(0), at);
  // Two notches back turn the riser by -2 without starting a drag or leaving a pick.
  wheel(pane(0), -240);
  EXPECT_EQ(riser->worldOrientationInt().y, y0 - 2);
  EXPECT_EQ(window->design().dragPane, -1);
  EXPECT_EQ(edit().picked(), nullptr);
}

TEST_F(DesignTest, PaletteReleases400And600MsApart) {
  start();
  design();
  auto* riser = child<QPushButton>("riser");
  auto click = [&] { QTest::mouseClick(riser, Qt::LeftButton); };
  // 600 ms apart: the default riser's properties, twice, each once its wait is over.
  auto names = dialogsOpenedBy(
      [&] {
        // Clicks 600 ms apart count as two single clicks; after the second, the clock passes the
        // double-click interval and the timeout opens the second properties dialog.
        click();
        clock.advance(600);
        click();
        clock.advance(kDoubleClickMs);
        window->paletteClickTimeout();
      },
      2);
  EXPECT_EQ(names, (std::vector<std::string>{"TriserProperties", "TriserProperties"}));
  EXPECT_EQ(edit().picked(), list().defaultRiser.get());  // what the properties edited
  // A full second's gap keeps the next pair from pairing with the last click above.
  clock.advance(1000);
  // 400 ms apart: the object selection for risers, which opens its first line's riser over
  // itself; the default riser's properties never open.
  names = dialogsOpenedBy(
      [&] {
        click();
        clock.advance(400);
        click();
      },
      2);
  // The riser properties that the selection list opens over itself are met first, then the list.
  EXPECT_EQ(names, (std::vector<std::string>{"TriserProperties", "TdeviceSelectr"}));
  // No single click is left pending once a double click has been taken.
  EXPECT_FALSE(window->design().paletteClickPending());
}

// A real double click: the first release must not open the modal properties at once, or
// the second click lands on a blocked window and the list can never open.
TEST_F(DesignTest, PaletteClickWaitsForASecondOne) {
  start();
  design();
  std::string opened;
  modal.onNext([&](QDialog& d) {
    opened = d.objectName().toStdString();
    d.reject();
  });
  QTest::mouseClick(child<QPushButton>("riser"), Qt::LeftButton);
  // After one release nothing opens yet; the click waits to see whether a second one follows.
  EXPECT_EQ(modal.met, 0);
  EXPECT_TRUE(window->design().paletteClickPending());
  clock.advance(kDoubleClickMs - 1);
  window->paletteClickTimeout();  // a timer that came early: the click waits on
  EXPECT_EQ(modal.met, 0);
  // One more millisecond reaches the interval exactly, and the wait counts as over at equality.
  clock.advance(1);
  window->paletteClickTimeout();
  EXPECT_EQ(modal.met, 1);
  EXPECT_EQ(opened, "TriserProperties");
  // The properties dialog opened for the default riser, the template that new risers start from.
  EXPECT_EQ(edit().picked(), list().defaultRiser.get());
}

TEST_F(DesignTest, RightPressOnTrussThenPressInPaneTwoAddsATruss) {
  start();
  design();
  const int count = list().count();
  // A right press on a palette button arms adding that kind, with a prompt in the status.
  QTest::mousePress(child<QPushButton>("truss"), Qt::RightButton);
  EXPECT_EQ(window->design().addKind, AddTruss);
  EXPECT_EQ(status(), "Click a panel to add a Truss");
  QTest::mouseClick(child<QPushButton>("truss"), Qt::RightButton);  // the release is ignored
  const QPoint at(pane(1)->width() / 2, pane(1)->height() / 2);
  // A press in pane index 1 adds the truss, appended at the end of the list, and leaves add mode.
  QTest::mousePress(pane(1), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(pane(1), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(list().count(), count + 1);
  ObjectEntry* truss = list().at(count);
  EXPECT_EQ(truss->typeLetter, 't');
  EXPECT_EQ(window->design().addKind, AddNone);
  EXPECT_EQ(status(), "Added truss to theatre");
  // The default truss takes the new truss's position.
  EXPECT_EQ(str(list().defaultTruss->worldPositionInt()), str(truss->worldPositionInt()));
}

TEST_F(DesignTest, RightClickOnTheFloorOrOutsideTheBox) {
  start();
  // With an empty theatre, a point in pane 0 either hits the box's floor or lies outside it, and
  // no object can catch the click.
  window->document().buildEmpty();  // nothing to pick, only the box
  design();
  QPoint floor(-1, -1), outside(-1, -1);
  for (int y = 1; y < pane(0)->height(); y += 3)  // (0, 0) would mean the centre to QTest
    for (int x = 1; x < pane(0)->width(); x += 3) {
      // The pane is scanned in 3-pixel steps, keeping the first floor point and the first outside
      // point.
      const bool hit = theatre().walls->hitTest(0, x, y);
      if (hit && floor.x() < 0) floor = QPoint(x, y);
      if (!hit && outside.x() < 0) outside = QPoint(x, y);
    }
  ASSERT_GE(floor.x(), 0);
  ASSERT_GE(outside.x(), 0);
  auto names = dialogsOpenedBy(
      [&] { QTest::mousePress(pane(0), Qt::RightButton, Qt::NoModifier, floor); }, 1);
  EXPECT_EQ(names, std::vector<std::string>{"TtheatreProperties"});
  names = dialogsOpenedBy(
      [&] { QTest::mousePress(pane(0), Qt::RightButton, Qt::NoModifier, outside); }, 1);
  EXPECT_EQ(names, std::vector<std::string>{"TdisplayProperties"});
}

TEST_F(DesignTest, RightPressOnARiserOpensItsProperties) {
  start();
  design();
  QPoint at;
  ASSERT_NE(pickable('r', 0, at), nullptr);
  auto names =
      dialogsOpenedBy([&] { QTest::mousePress(pane(0), Qt::RightButton, Qt::NoModifier, at); }, 1);
  EXPECT_EQ(names, std::vector<std::string>{"TriserProperties"});
}

TEST_F(DesignTest, SmallRubberBoxReturnsThePaneToAutomaticFitting) {
  start();
  design();
  window->design().lock = LockAll;
  ViewList& vl = *theatre().viewList;
  // The pane is set to hold its fit by hand; a 2-pixel box is too small to ask anything and sets
  // the pane back to automatic fitting.
  vl.paneFitMode[0] = FitHeld;
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  QTest::mouseMove(pane(0), QPoint(42, 42));
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(42, 42));
  EXPECT_EQ(vl.paneFitMode[0], FitAuto);
  EXPECT_EQ(edit().rubberBoxPane, -1);
}

TEST_F(DesignTest, LargeRubberBoxAsksAndZoomsOnOk) {
  start();
  design();
  window->design().lock = LockAll;
  ViewList& vl = *theatre().viewList;
  // A box 10 pixels in from each corner spans nearly the whole pane, large enough for the dialog
  // to be asked.
  const QPoint a(10, 10), b(pane(0)->width() - 10, pane(0)->height() - 10);
  modal.onNext([](QDialog& d) {
    EXPECT_EQ(d.objectName(), "TrubberBox");
    EXPECT_TRUE(d.findChild<QRadioButton*>("zoom")->isChecked());
    EXPECT_TRUE(d.findChild<QRadioButton*>("group")->isEnabled());  // the rig is inside
    ModalDriver::press(d, "okButton");
  });
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, a);
  QTest::mouseMove(pane(0), b);
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, b);
  EXPECT_EQ(modal.met, 1);
  // OK with zoom checked zooms the pane to the box and holds that fit.
  EXPECT_EQ(vl.paneFitMode[0], FitHeld);
  EXPECT_EQ(edit().rubberBoxPane, -1);
}

TEST_F(DesignTest, UndoAndRedoTellTheStep) {
  start();
  design();
  // The undo history is cleared first, so the first Ctrl+Z has nothing to undo.
  window->editMenuClearUndoClick();
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(status(), "Nothing to undo  ");
  const int count = list().count();
  QTest::mousePress(child<QPushButton>("riser"), Qt::RightButton);
  // The right press arms adding a riser and the click adds it, which is recorded as a single step.
  QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  ASSERT_EQ(list().count(), count + 1);
  key(Qt::Key_Z, Qt::ControlModifier);
  // The status names what the undo did, the inverse of the recorded step.
  EXPECT_EQ(status(), "Removed riser from theatre");
  EXPECT_EQ(list().count(), count);
  // Ctrl+Shift+Z redoes the step.
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(status(), "Added riser to theatre");
  EXPECT_EQ(list().count(), count + 1);
  // Undo is a design-mode key.
  window->windowMenu1PanelClick();
  // The single-panel layout is run mode, where Ctrl+Z is ignored and the riser stays.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(list().count(), count + 1);
}

TEST_F(DesignTest, CoordinatePanelsAndTheStatusBarClick) {
  start();
  design();
  QTest::mouseMove(pane(0), QPoint(pane(0)->width() / 2, pane(0)->height() / 2));
  // Over the plan pane, the first two status panels show coordinates prefixed "w:" and "d:".
  EXPECT_EQ(window->statusText(0).left(2), "w:");
  EXPECT_EQ(window->statusText(1).left(2), "d:");
  EXPECT_EQ(window->statusText(2), "");  // the plan cannot tell the height
  QTest::mousePress(child<QPushButton>("group"), Qt::LeftButton);
  QTest::mouseRelease(child<QPushButton>("group"), Qt::LeftButton);
  EXPECT_EQ(window->design().addKind, AddGroup);
  EXPECT_EQ(status(), "Click a panel to add a Group");
  // A click on the status bar cancels the pending add and clears its prompt.
  QTest::mouseClick(child<QWidget>("status"), Qt::LeftButton);
  EXPECT_EQ(window->design().addKind, AddNone);
  EXPECT_EQ(status(), "");
}

TEST_F(DesignTest, ReleaseWithoutPressAndOutsideThePaneLeaveNoState) {
  start();
  design();
  // A release with no press before it, in pane index 2, leaves neither a drag nor a rubber box.
  QTest::mouseRelease(pane(2), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_EQ(window->design().dragPane, -1);
  EXPECT_EQ(edit().rubberBoxPane, -1);
  QPoint at;
  ObjectEntry* riser = pickable('r', 0, at);
  ASSERT_NE(riser, nullptr);
  const IVec3 before = riser->worldPositionInt();
  clock.advance(kDoubleClickMs);  // not a double click with the release above
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  // A press followed by a release outside the pane, with no move in between, ends the drag without
  // moving the riser or keeping the pick.
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(-30, at.y()));
  EXPECT_EQ(window->design().dragPane, -1);
  EXPECT_EQ(edit().picked(), nullptr);
  EXPECT_FALSE(window->design().pointerHidden());
  EXPECT_EQ(str(riser->worldPositionInt()), str(before));
}

TEST_F(DesignTest, PaneDoubleClickOpensTheSelectionAtThePointer) {
  start();
  design();
  // LockAll keeps the presses from starting a drag; two clicks 300 ms apart on the riser form a
  // double click.
  window->design().lock = LockAll;
  QPoint at;
  ASSERT_NE(pickable('r', 0, at), nullptr);
  auto names = dialogsOpenedBy(
      [&] {
        QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, at);
        clock.advance(300);
        QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, at);
      },
      2);
  EXPECT_EQ(names, (std::vector<std::string>{"TriserProperties", "TdeviceSelectp"}));
}

TEST_F(DesignTest, GroupAddedFromThePaletteEndsWithItsWindow) {
  start();
  design();
  const int count = list().count();
  QTest::mouseClick(child<QPushButton>("group"), Qt::LeftButton);
  // The group is added with a press in pane 0, which opens its window and enters group edit mode.
  QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  ASSERT_EQ(list().count(), count + 1);
  EXPECT_TRUE(window->design().groupEditMode);
  auto* groupWindow = window->findChild<QDialog*>("TgroupProperties");
  EXPECT_TRUE(groupWindow->isVisible());
  groupWindow->reject();  // closed while still empty: the group goes again
  EXPECT_FALSE(window->design().groupEditMode);
  EXPECT_EQ(list().count(), count);
}

// A right click in the middle of a drag opens a dialog; the drag ends there, the object
// dropped where it is in the drag's undo step, and it no longer follows the pointer.
TEST_F(DesignTest, ADialogEndsTheDrag) {
  start();
  design();
  QPoint at;
  ObjectEntry* riser = pickable('r', 0, at);
  ASSERT_NE(riser, nullptr);
  const IVec3 before = riser->worldPositionInt();
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseMove(pane(0), at + QPoint(30, 20));
  ASSERT_NE(str(riser->worldPositionInt()), str(before));
  auto names = dialogsOpenedBy(
      [&] { QTest::mousePress(pane(0), Qt::RightButton, Qt::NoModifier, at + QPoint(30, 20)); }, 1);
  EXPECT_EQ(names.size(), 1u);
  const IVec3 dropped = riser->worldPositionInt();
  EXPECT_EQ(window->design().dragPane, -1);
  EXPECT_FALSE(window->design().pointerHidden());
  // Moves and the release after the dialog no longer move the riser.
  QTest::mouseMove(pane(0), at + QPoint(60, 50));
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 50));
  EXPECT_EQ(str(riser->worldPositionInt()), str(dropped));
  EXPECT_EQ(str(list().defaultRiser->worldPositionInt()), str(dropped));  // as at a drop
  // The distance moved before the dialog belongs to the drag's step, so one undo returns the riser
  // to its start.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(str(riser->worldPositionInt()), str(before));
}

// Steps undone, then dialogs confirmed without a change: nothing is recorded, so both steps
// redo exactly (the dialog's own edit included).
TEST_F(DesignTest, RedoIsExactAfterDialogsThatChangeNothing) {
  start();
  design();
  // A clean history, so the two steps below are the only ones to undo and redo.
  window->editMenuClearUndoClick();
  QTest::mousePress(child<QPushButton>("riser"), Qt::RightButton);
  QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  ObjectEntry* riser = list().at(list().count() - 1);
  ASSERT_EQ(riser->typeLetter, 'r');
  const IVec3 added = riser->worldPositionInt();
  // The properties dialog moves the riser 40 in x: a second step, after the add.
  modal.onNext([&](QDialog& d) {
    d.findChild<QLineEdit*>("posX")->setText(QString::number(added.x + 40));
    ModalDriver::press(d, "OKBtn");
  });
  window->showProperties(riser);
  ASSERT_EQ(modal.met, 1);
  ASSERT_EQ(riser->worldPositionInt().x, added.x + 40);
  // Two undos take back the move and then the add, leaving both steps to redo.
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_FALSE(list().contains(riser));
  // Dialogs opened and confirmed as they are.
  modal.onNext([](QDialog& d) { ModalDriver::press(d, "theatrePropertiesOK"); });
  window->showTheatreProperties();
  // The first object is selected before its properties open, as a pick would do.
  edit().select(list().at(0));
  modal.onNext([](QDialog& d) { ModalDriver::press(d, "OKBtn"); });
  window->showProperties(list().at(0));
  ASSERT_EQ(modal.met, 3);
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(status(), "Added riser to theatre");
  ASSERT_TRUE(list().contains(riser));
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  // A prefix test: the second redo must not report that there is nothing left to redo.
  EXPECT_NE(status().rfind("Nothing to redo", 0), 0u) << status();
  // The redone dialog edit restores the x moved by 40.
  EXPECT_EQ(riser->worldPositionInt().x, added.x + 40);
}

// Theatre and display properties are undone on their own, never with the drag before them;
// OK with nothing changed neither adds a step nor marks the theatre changed.
TEST_F(DesignTest, TheatreAndDisplayPropertiesAreStepsOfTheirOwn) {
  start();
  design();
  // Step and modification counts are taken before the unchanged OK, which must leave both as they
  // are.
  const int actions = theatre().undo->actionCount();
  const int changes = theatre().modificationCount;
  modal.onNext([](QDialog& d) { ModalDriver::press(d, "theatrePropertiesOK"); });
  window->showTheatreProperties();
  ASSERT_EQ(modal.met, 1);
  EXPECT_EQ(theatre().undo->actionCount(), actions);
  EXPECT_EQ(theatre().modificationCount, changes);

  QPoint at;
  ObjectEntry* riser = pickable('r', 0, at);
  ASSERT_NE(riser, nullptr);
  const IVec3 before = riser->worldPositionInt();
  QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseMove(pane(0), at + QPoint(30, 20));
  QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 20));
  const IVec3 dragged = riser->worldPositionInt();
  const int smoke = theatre().globals->smokeLevel();
  modal.onNext([&](QDialog& d) {
    // The smoke is set to a value that surely differs from the current one: 60 if it is 40,
    // otherwise 40.
    d.findChild<QLineEdit*>("theatreSmoke")->setText(QString::number(smoke == 40 ? 60 : 40));
    ModalDriver::press(d, "theatrePropertiesOK");
  });
  window->showTheatreProperties();
  ViewList& vl = *theatre().viewList;
  int view[3];
  vl.currentView->getPosition(view);
  modal.onNext([&](QDialog& d) {
    auto* x = d.findChild<QLineEdit*>("viewPosXVal");
    x->setText(QString::number(view[0] + 100));
    // Return in the X field applies the view change straight away; closing with reject afterwards
    // does not undo it.
    QTest::keyClick(x, Qt::Key_Return);
    d.reject();
  });
  window->showDisplayProperties();
  ASSERT_EQ(modal.met, 3);
  int moved[3];
  vl.currentView->getPosition(moved);
  ASSERT_EQ(moved[0], view[0] + 100);

  // Each undo takes back one dialog's change or the drag, in reverse order, so none is merged with
  // another.
  key(Qt::Key_Z, Qt::ControlModifier);  // the view
  vl.currentView->getPosition(moved);
  EXPECT_EQ(moved[0], view[0]);
  EXPECT_NE(theatre().globals->smokeLevel(), smoke);
  key(Qt::Key_Z, Qt::ControlModifier);  // the smoke
  EXPECT_EQ(theatre().globals->smokeLevel(), smoke);
  EXPECT_EQ(str(riser->worldPositionInt()), str(dragged));
  key(Qt::Key_Z, Qt::ControlModifier);  // the drag
  EXPECT_EQ(str(riser->worldPositionInt()), str(before));
}

// The group window tells which way each click changed its members.
TEST_F(DesignTest, GroupWindowSaysWhatWasAddedOrTakenOut) {
  start();
  design();
  QPoint at;
  ASSERT_NE(pickable('r', 0, at), nullptr);
  QDialog* groupWindow = newGroup();
  auto* says = groupWindow->findChild<QStatusBar*>("status");
  ASSERT_NE(says, nullptr);
  // In group edit mode, a click on a riser adds it to the group, and the window says so and counts
  // it.
  QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(says->currentMessage().toStdString(), "Added riser to group");
  EXPECT_EQ(groupWindow->findChild<QLabel*>("numRisers")->text(), "1");
  // The next click is kept apart from this one so it toggles the member again rather than forming
  // a double click.
  clock.advance(kDoubleClickMs);
  QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(says->currentMessage().toStdString(), "Deleted riser from group");
  EXPECT_EQ(groupWindow->findChild<QLabel*>("numRisers")->text(), "0");
}

// A new theatre (menu or bus) closes every window bound to the old one's objects and ends
// group editing: the group window's Apply cannot move objects of the new theatre.
TEST_F(DesignTest, ReplacingTheTheatreClosesItsWindows) {
  // Both paths run on a fresh window; the window is reset at the end of each pass, so start opens
  // a new one.
  for (const bool byMenu : {false, true}) {
    SCOPED_TRACE(byMenu ? "File > New" : "NewTheatre");
    start();
    design();
    QDialog* groupWindow = newGroup();
    auto* patch = window->findChild<QDialog*>("TpatchEditor");
    window->showPatchEditor(list().at(0));
    ASSERT_TRUE(patch->isVisible());
    if (byMenu) {
      // The save question is answered no, so the changed theatre is dropped without saving.
      modal.onNext([](QDialog& d) { ModalDriver::press(d, "noButton"); });
      window->fileMenuNewClick();
    } else {
      // The bus path is driven through handleMessage directly, with no bus connection.
      window->handleMessage(MsgNewTheatre, 0, 0);
    }
    EXPECT_FALSE(groupWindow->isVisible());
    EXPECT_FALSE(patch->isVisible());
    EXPECT_FALSE(window->design().groupEditMode);
    EXPECT_FALSE(window->document().isModified());
    // A press in a pane is a press again, no group toggle.
    design();
    // The click is kept apart from the group window's last click so it is a single press.
    clock.advance(kDoubleClickMs);
    QPoint at;
    ObjectEntry* riser = pickable('r', 0, at);
    ASSERT_NE(riser, nullptr);
    // The click picks the riser rather than adding it to a group, as group editing has ended.
    QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(riser->parentGroup, nullptr);
    EXPECT_FALSE(window->design().groupEditMode);
    window.reset();
  }
}

TEST_F(DesignTest, RubberBoxDialogEvenlyToggles) {
  start();
  // The rubber-box dialog already exists hidden in the window, so it can be prepared and clicked
  // without a drag.
  auto* d = dynamic_cast<TrubberBox*>(window->findChild<QDialog*>("TrubberBox"));
  ASSERT_NE(d, nullptr);
  d->prepare(64 + 4 + 2);  // lights
  auto* snap = d->findChild<QRadioButton*>("snap");
  auto* evenly = d->findChild<QRadioButton*>("evenly");
  // Evenly stays disabled until snap is chosen; with snap checked, risers and toTruss are
  // disabled.
  EXPECT_FALSE(evenly->isEnabled());
  QTest::mouseClick(snap, Qt::LeftButton);
  EXPECT_TRUE(evenly->isEnabled());
  EXPECT_FALSE(d->findChild<QRadioButton*>("risers")->isEnabled());
  EXPECT_FALSE(d->findChild<QRadioButton*>("toTruss")->isEnabled());
  QTest::mouseClick(evenly, Qt::LeftButton);
  EXPECT_TRUE(evenly->isChecked());
  // A second click on the checked evenly button unchecks it, which a plain exclusive radio button
  // would not do.
  QTest::mouseClick(evenly, Qt::LeftButton);
  EXPECT_FALSE(evenly->isChecked());
}

}  // namespace
