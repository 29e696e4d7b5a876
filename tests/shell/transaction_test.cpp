// One user action, one undo step: each way the shell edits the theatre, driven as a person
// (or the console) would, adds exactly one step, and one undo gives back the theatre as it
// was, compared as saved text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/textupdown.h"
#include "engine/framerunner.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/globals.h"
#include "model/mhlight.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "platform/clock.h"
#include "platform/qt/qimagecanvas.h"
#include "platform/settings.h"
#include "shell/core/transaction.h"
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

// edit returns whether its callback recorded anything. Recording is enabled first; after that, an
// empty callback adds no undo step and leaves the modification count alone.
TEST(TransactionTest, OneStepMarkedChangedOnlyWhenSomethingWasRecorded) {
  Theatre t;
  t.undo->enableRecording();
  const int changes = t.modificationCount;
  EXPECT_FALSE(edit(&t, [] {}));
  EXPECT_EQ(t.modificationCount, changes);
  EXPECT_EQ(undoSteps(t), 0);
  // Two calls make two steps, the second adding a riser and a truss together. The count goes to 3,
  // so the theatre starts with one object. Undoing the last step removes both objects at once, 3 →
  // 1.
  EXPECT_TRUE(edit(&t, [&] { t.content->objectList->newRiser(); }));
  EXPECT_TRUE(edit(&t, [&] {
    t.content->objectList->newRiser();
    t.content->objectList->newTruss();
  }));
  EXPECT_GT(t.modificationCount, changes);
  EXPECT_EQ(undoSteps(t), 2);
  EXPECT_EQ(t.content->objectList->count(), 3);
  t.undo->undoStep();
  EXPECT_EQ(t.content->objectList->count(), 1);
  EXPECT_EQ(undoSteps(t), 1);
  // With no theatre, edit returns false without running the callback; the FAIL inside would fire
  // if it ran.
  EXPECT_FALSE(edit(nullptr, [] { FAIL() << "no theatre, no change"; }));
}

// The lines where two saved theatres differ, with the line before each for context; "" when
// they are the same.
std::string differences(const std::string& a, const std::string& b) {
  // Reads both texts line by line in step. Equal lines only update previous, which is the context
  // printed before each differing line.
  std::istringstream sa(a), sb(b);
  std::string la, lb, previous, out;
  int line = 0, shown = 0;
  while (true) {
    // Both getlines run on every pass, so the line numbers stay aligned even after one text has
    // ended.
    const bool ga = bool(std::getline(sa, la)), gb = bool(std::getline(sb, lb));
    if (!ga && !gb) break;
    ++line;
    if (ga && gb && la == lb) {
      previous = la;
      continue;
    }
    // After six differing lines, the rest is cut to "...".
    if (++shown > 6) return out + "...\n";
    out += std::to_string(line) + " " + previous + " | " + (ga ? la : "<end>") + " -> " +
           (gb ? lb : "<end>") + "\n";
    // Once either text has ended, every later line would differ, so the comparison stops there.
    if (!ga || !gb) break;
  }
  return out;
}

class OneStepTest : public WindowFixture {
 protected:
  // Shows the window, waits until it is exposed, then sizes it to 1100 × 800 so the pane points
  // used by the cases fall inside the panes.
  void start() {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1100, 800);
    QApplication::processEvents();
  }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window.get(), Qt::Key(k), m);
  }
  void wheel(QWidget* w, int delta) {
    // A vertical wheel event at (5, 5) inside the widget, with the matching global point.
    // sendEvent delivers it at once, not through the event queue.
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
  // The screen point in pane 1 of a riser in no group that a press there picks.
  QPoint riserAt() {
    // Only risers ('r') outside any group are considered, and one is taken only if picking at its
    // own screen point in pane 0 returns that same object, so a press there grabs it. The
    // selection is cleared before returning, so each case starts with nothing selected.
    for (const auto& o : list().objects()) {
      if (o->typeLetter != 'r' || o->parentGroup) continue;
      int x = 0, y = 0;
      o->screenPoint(0, x, y);
      if (list().pickBest(0, x, y, false) == o.get()) {
        list().clearSelection();
        return {x, y};
      }
    }
    ADD_FAILURE() << "no pickable riser";
    return {};
  }
  // The first light outside any group, for the cases that open the light dialog on a placed light.
  ObjectEntry* placedLight() {
    for (const auto& o : list().objects())
      if (o->isLight() && !o->parentGroup) return o.get();
    ADD_FAILURE() << "no placed light";
    return nullptr;
  }
  // The fixture handle of the first light, grouped or not; -1 when there is none.
  int firstLightHandle() {
    for (const auto& o : list().objects())
      if (o->isLight()) return o->fixtureHandle;
    return -1;
  }
  // Every snapshot goes to the same path, so two states are compared as saved theatre text.
  std::string saved() {
    const std::string path = folder.path + "snapshot.ttr";
    EXPECT_TRUE(theatre().save(path));
    return readText(path);
  }

  ModalDriver modal;
};

// Every entry point that edits: set-up (not counted), then the action.
TEST_F(OneStepTest, EachEntryPointIsOneStepAndOneUndoRestores) {
  // A case's name, whether it runs in run mode (one pane) or in design mode, and the action. Any
  // setup before the action is not counted as a step.
  struct Case {
    const char* name;
    bool runMode;
    std::function<void()> act;
  };
  QPoint at;
  const std::vector<Case> cases = {
      {"palette riser, press in pane", false,
       [&] {
         // A right press and release on the palette button, then a left click at (50, 50) in the
         // first pane. The whole sequence must be one step.
         QTest::mousePress(child<QPushButton>("riser"), Qt::RightButton);
         QTest::mouseRelease(child<QPushButton>("riser"), Qt::RightButton);
         QTest::mouseClick(pane(0), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
       }},
      {"palette truss, press in pane 2", false,
       [&] {
         QTest::mousePress(child<QPushButton>("truss"), Qt::RightButton);
         QTest::mouseRelease(child<QPushButton>("truss"), Qt::RightButton);
         QTest::mouseClick(pane(1), Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
       }},
      {"drag a riser", false,
       [&] {
         // Press, move and release together must give one step, not one step per mouse event.
         at = riserAt();
         QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseMove(pane(0), at + QPoint(30, 20));
         QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 20));
       }},
      {"arrow keys and the wheel during a drag", false,
       [&] {
         // Arrow keys and a wheel notch while the button is held belong to the same single step as
         // the drag.
         at = riserAt();
         QTest::mousePress(pane(0), Qt::LeftButton, Qt::NoModifier, at);
         key(Qt::Key_Right);
         key(Qt::Key_Up);
         wheel(pane(0), 120);
         QTest::mouseRelease(pane(0), Qt::LeftButton, Qt::NoModifier, at);
       }},
      {"F4 smoke", true, [&] { key(Qt::Key_F4); }},
      {"smoke slider", true,
       [&] {
         // The new value is chosen from the current one, so there is always a real change: 50
         // moves to 43, anything else to 50.
         const int level = theatre().globals->smokeLevel();
         child<QSlider>("smokeAdjust")->setValue(level == 50 ? 43 : 50);
       }},
      {"smoke box", true,
       [&] {
         auto* box = child<QLineEdit>("smokeValue");
         // The same for the box: 33 becomes 34, anything else 33. Emitting editingFinished applies
         // the text the way finishing a typed entry would.
         box->setText(QString::number(theatre().globals->smokeLevel() == 33 ? 34 : 33));
         emit box->editingFinished();
       }},
      {"view button", true,
       [&] { QTest::mouseClick(child<QPushButton>("sideView"), Qt::LeftButton); }},
      {"Save View into slot 2", false,
       [&] {
         // slot(1) is the second slot's radio button; clicking saveButton stores the view.
         window->fileMenuSaveViewClick();
         auto* d = dynamic_cast<TsaveViewDialog*>(window->findChild<QDialog*>("TsaveViewDialog"));
         ASSERT_NE(d, nullptr);
         d->slot(1)->setChecked(true);
         d->findChild<QPushButton*>("saveButton")->click();
       }},
      {"bus DeleteFixture", false,
       [&] { EXPECT_EQ(window->answerMessage(MsgDeleteFixture, 0, firstLightHandle()), 0); }},
      {"bus SetView", true, [&] { window->answerMessage(MsgSetView, 2, 0); }},
      {"theatre properties OK", false,
       [&] {
         const int smoke = theatre().globals->smokeLevel();
         // The handler is queued before the call that opens the dialog, because the dialog runs
         // modally inside that call.
         modal.onNext([&](QDialog& d) {
           d.findChild<QLineEdit*>("theatreSmoke")->setText(QString::number(smoke == 40 ? 60 : 40));
           ModalDriver::press(d, "theatrePropertiesOK");
         });
         window->showTheatreProperties();
       }},
      {"display properties, a position typed", false,
       [&] {
         modal.onNext([&](QDialog& d) {
           // X goes up by 100 and Return applies it. Rejecting the dialog afterwards must neither
           // take that step back nor add one.
           auto* x = d.findChild<QLineEdit*>("viewPosXVal");
           x->setText(QString::number(x->text().toInt() + 100));
           QTest::keyClick(x, Qt::Key_Return);
           d.reject();
         });
         window->showDisplayProperties();
       }},
      {"light properties Add One", false,
       [&] {
         modal.onNext([&](QDialog& d) {
           // Apply in a dialog opened on the list's defaultMHLight is the Add One case.
           ModalDriver::press(d, "apply");
           d.reject();
         });
         window->showProperties(static_cast<ObjectEntry*>(list().defaultMHLight.get()));
       }},
      // The light dialog's own buttons, on a placed light.
      {"light properties, a position typed and Apply", false,
       [&] {
         modal.onNext([&](QDialog& d) {
           auto* x = d.findChild<TextUpDown*>("posX");
           // X goes up by 50 through the TextUpDown before Apply.
           x->setNumber(x->text().toInt() + 50);
           ModalDriver::press(d, "apply");
           d.reject();
         });
         window->showProperties(placedLight());
       }},
      {"light properties Locate", false,
       [&] {
         modal.onNext([&](QDialog& d) {
           ModalDriver::press(d, "locateButton");
           d.reject();
         });
         window->showProperties(placedLight());
       }},
      {"light properties auto-butt", false,
       [&] {
         modal.onNext([&](QDialog& d) {
           d.findChild<QCheckBox*>("autoButt")->click();
           d.reject();
         });
         window->showProperties(placedLight());
       }},
      // Closing the dialog after the switch adds nothing of its own.
      {"light properties DMX switched", false,
       [&] {
         modal.onNext([&](QDialog& d) {
           d.findChild<QCheckBox*>("dmxEnable")->click();
           d.reject();
         });
         window->showProperties(placedLight());
       }},
      {"light properties, every beam this colour", false,
       [&] {
         modal.onNext([&](QDialog& d) {
           // Each colour box found is set to 17; the checkbox then applies that colour to every
           // beam.
           for (const char* name : {"red", "green", "blue"})
             if (auto* b = d.findChild<TextUpDown*>(name)) b->setNumber(17);
           d.findChild<QCheckBox*>("globalColorBeams")->click();
           d.reject();
         });
         window->showProperties(placedLight());
       }},
      {"light properties Delete Light", false,
       [&] {
         modal.onNext([&](QDialog& d) { ModalDriver::press(d, "deleteLight"); });
         window->showProperties(placedLight());
       }},
  };

  start();
  design();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Advancing the test clock by twice the double-click time keeps each case's clicks from
    // pairing with the previous case's.
    clock.advance(2 * kDoubleClickMs);  // no case is a double click on the one before
    // Run-mode cases switch to one pane and the others to design mode, before the baseline is
    // taken, so the switch is not part of the action.
    if (c.runMode)
      window->windowMenu1PanelClick();
    else
      design();
    // The baseline is the saved text and the undo step count before the action.
    const std::string before = saved();
    const int steps = undoSteps(theatre());
    const int met = modal.met;
    c.act();
    // Lets events queued by the action run before anything is counted.
    QTest::qWait(1);
    // At most one modal dialog is handled per case.
    EXPECT_LE(modal.met - met, 1);
    EXPECT_EQ(undoSteps(theatre()), steps + 1);
    EXPECT_NE(differences(before, saved()), "");
    // Every case is undone with Ctrl+Z in four-pane mode. The undo must remove exactly the one
    // step and give back the saved text unchanged.
    window->windowMenu4PanelsClick();
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undoSteps(theatre()), steps);
    EXPECT_EQ(differences(before, saved()), "");
  }
}

}  // namespace

namespace {

// The window's panes after a light dialog's Apply moved a light (an erase outside any frame,
// then the edit) are the same pixels as a first drawing of the same theatre on new canvases:
// nothing of the old place is left.
TEST_F(OneStepTest, PanesAfterALightDialogApplyAreAFreshDrawing) {
  start();
  design();
  // The dialog moves the placed light 120 in X and applies the change.
  modal.onNext([&](QDialog& d) {
    auto* x = d.findChild<TextUpDown*>("posX");
    x->setNumber(x->text().toInt() + 120);
    ModalDriver::press(d, "apply");
    d.reject();
  });
  window->showProperties(placedLight());
  QTest::qWait(1);
  // The window draws its panes once after the move.
  frame();
  // A separate runner draws the same theatre once, on new canvases sized like each pane and with
  // the window's background colour. Each window pane must match its counterpart pixel for pixel.
  std::array<std::unique_ptr<QImageCanvas>, 4> fresh;
  FrameRunner runner(steadyClock());
  runner.backgroundColor = window->backgroundColor();
  for (int i = 0; i < 4; ++i) {
    const QImage& shown = window->paneImage(i);
    fresh[size_t(i)] = std::make_unique<QImageCanvas>(shown.width(), shown.height());
    runner.canvases[i] = fresh[size_t(i)].get();
  }
  runner.draw(theatre());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(window->paneImage(i).isNull());
    EXPECT_TRUE(window->paneImage(i) == fresh[size_t(i)]->image());
  }
}

}  // namespace
