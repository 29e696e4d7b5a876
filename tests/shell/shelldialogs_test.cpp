// The main window with its real property and tool dialogs: created at start-up in order, the
// Preferences command through the preferences dialog, and each object kind opening its own
// dialog. Modal dialogs are driven by a timer that presses their buttons by name.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../ptypair.h"
#include "dialogs/deviceselect.h"
#include "dialogs/displayproperties.h"
#include "dialogs/dmxsimulator.h"
#include "dialogs/groupproperties.h"
#include "dialogs/lightproperties.h"
#include "dialogs/patcheditor.h"
#include "dialogs/preferences.h"
#include "dialogs/riserproperties.h"
#include "dialogs/serialcomm.h"
#include "dialogs/theatreproperties.h"
#include "engine/dmxserial.h"
#include "engine/dmxsimulator.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/mhlight.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/sharedblock.h"
#include "shell/shelldialogs.h"
#include "shell/smalldialogs.h"
#include "shell/tlmvrun.h"
#include "shelltestutil.h"
#include "windowfixture.h"

using namespace lmv;
using lmv::testing::ProgramFolder;
using lmv::testing::WindowFixture;

namespace {

// Runs act on the next modal dialog once it is open, then makes sure it is closed.
void onNextModal(std::function<void(QDialog&)> act, int* met) {
  // The callers open the dialog with a blocking modal call after this returns, so the timer is
  // what runs inside that dialog's event loop. The timer is heap-made and deletes itself when
  // done.
  auto* timer = new QTimer;
  // The try count is shared so that every copy of the lambda counts against the same limit.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act, met] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // It polls every 5 ms for up to 500 tries, about 2.5 seconds, while no modal dialog is active.
    if (!d && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    // When no dialog appears, met is left unchanged, and the caller's count check fails instead.
    if (!d) return;
    ++*met;
    act(*d);
    // If act left the dialog open, done(0) ends its modal loop so that the opening call returns.
    if (d->isVisible()) d->done(0);
  });
  timer->start(5);
}

void press(QDialog& d, const char* name) {
  auto* b = d.findChild<QAbstractButton*>(name);
  // A failed ASSERT here returns only from press, not from the test, so the failure is still
  // reported and the test carries on.
  ASSERT_NE(b, nullptr) << name;
  b->click();
}

class ShellDialogsTest : public WindowFixture {
 protected:
  // Exposure is awaited only for a visible window, because the fixture may open the window hidden.
  // processEvents then lets queued start-up work run.
  void start() {
    open();
    if (window->isVisible()) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QApplication::processEvents();
  }
  ShellDialogs& dialogs() { return *window->shellDialogs(); }
  ObjectList& list() { return *theatre().content->objectList; }
  template <class T>
  T* child(QWidget& w, const char* name) {
    // This check is non-fatal: a missing child is reported, and null is returned.
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QDialog* form(const char* name) {
    // Only direct children of the main window are searched, so the match is by name among the
    // window's own dialogs.
    return window->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
  }

  int met = 0;
};

TEST_F(ShellDialogsTest, StartUpCreatesTheRealDialogsInOrderAndFillsThem) {
  // The settings are stored before start() so that the start-up reads them while it fills the
  // dialogs.
  store.createKey(kPreferencesKey);
  store.writeInt(kPreferencesKey, "DMXOptions", 3);
  store.writeInt(kPreferencesKey, "DefaultRiserDistanceX", 70);
  store.writeInt(kPreferencesKey, "DefaultTrussDistanceZ", -40);
  start();

  // Each entry pairs an expected object name with a type check. Entries whose check always returns
  // true compare only the name. The riser check also refuses any object that casts to the truss
  // dialog, so the truss form cannot pass as the riser form.
  const std::vector<std::pair<const char*, bool (*)(QObject*)>> expected = {
      {"TsaveViewDialog", [](QObject*) { return true; }},
      {"TriserProperties",
       [](QObject* o) {
         return dynamic_cast<TriserProperties*>(o) && !dynamic_cast<TtrussProperties*>(o);
       }},
      {"TdisplayProperties", [](QObject* o) { return !!dynamic_cast<TdisplayProperties*>(o); }},
      {"TtheatreProperties", [](QObject* o) { return !!dynamic_cast<TtheatreProperties*>(o); }},
      {"TdeviceSelect", [](QObject* o) { return !!dynamic_cast<TdeviceSelect*>(o); }},
      {"Tpreferences", [](QObject* o) { return !!dynamic_cast<Tpreferences*>(o); }},
      {"TtrussProperties", [](QObject* o) { return !!dynamic_cast<TtrussProperties*>(o); }},
      {"TgroupProperties", [](QObject* o) { return !!dynamic_cast<TgroupProperties*>(o); }},
      {"TLightProperties", [](QObject* o) { return !!dynamic_cast<TLightProperties*>(o); }},
      {"TdmxSimulator", [](QObject* o) { return !!dynamic_cast<TdmxSimulator*>(o); }},
      {"TdmxAllocation", [](QObject*) { return true; }},
      {"TrubberBox", [](QObject*) { return true; }},
      {"TloadTheatreWarning", [](QObject*) { return true; }},
      {"TpatchEditor", [](QObject* o) { return !!dynamic_cast<TpatchEditor*>(o); }},
      {"TserialComm", [](QObject* o) { return !!dynamic_cast<TserialComm*>(o); }},
      {"TcheckRefresh", [](QObject*) { return true; }},
  };
  // The windows in the order they were made: the main window's children in creation order.
  std::vector<QObject*> made;
  // Dialogs whose names begin with "file" are left out of the comparison.
  for (QObject* c : window->children())
    if (qobject_cast<QDialog*>(c) && !c->objectName().startsWith("file")) made.push_back(c);
  ASSERT_EQ(made.size(), expected.size());
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(made[i]->objectName().toStdString(), expected[i].first);
    EXPECT_TRUE(expected[i].second(made[i]));
    // The lookup by name must find this very object, so no earlier child may have the same name.
    EXPECT_EQ(form(expected[i].first), made[i]);
  }

  // Step 7: the DMX source boxes; step 13: the stored offsets, the others as they were.
  QDialog& prefs = *form("Tpreferences");
  // DMXOptions 3 sets the simulator bit 1 and the card bit 2 but not the serial bit 4, so only the
  // first two boxes are ticked.
  EXPECT_TRUE(child<QCheckBox>(prefs, "simDMX")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(prefs, "realDMX")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(prefs, "serDMX")->isChecked());
  // Stored offsets show up in their dialogs. The truss's X offset, which was not stored, shows 50.
  EXPECT_EQ(child<QLineEdit>(*form("TriserProperties"), "offX")->text(), "70");
  EXPECT_EQ(child<QLineEdit>(*form("TtrussProperties"), "offZ")->text(), "-40");
  EXPECT_EQ(child<QLineEdit>(*form("TtrussProperties"), "offX")->text(), "50");
}

TEST_F(ShellDialogsTest, PreferencesCommandGoesThroughTheDialog) {
  start();
  window->windowMenu4PanelsClick();
  // The handler is queued before fileMenuConfigClick, because that call does not return until the
  // dialog closes.
  onNextModal(
      [this](QDialog& d) {
        EXPECT_EQ(d.objectName(), "Tpreferences");
        // The dialog shows the program's state.
        EXPECT_EQ(child<QLineEdit>(d, "defaultTheatrePath")->text().toStdString(),
                  folder.theatres());
        EXPECT_EQ(child<QLineEdit>(d, "dmxCardBase")->text(), "d000");
        // A name ending in a bare dot is stored with "ttr" appended, which gives "mytheatre.ttr".
        child<QLineEdit>(d, "defaultTheatreFile")->setText("mytheatre.");
        // The path is stored with a trailing slash added, and the document's theatre folder
        // follows it.
        child<QLineEdit>(d, "defaultTheatrePath")
            ->setText(QString::fromStdString(folder.path) + "Shows");
        child<QLineEdit>(d, "dmxCardBase")->setText("e800");
        // The default options value 4 plus the card bit 2 gives the dmxOptions value of 6 checked
        // below.
        child<QCheckBox>(d, "realDMX")->click();  // Card offered
        child<QSpinBox>(d, "portUpDown")->setValue(2);
        child<QLineEdit>(d, "serialDevice")->setText("/dev/ttyUSB3");
        child<QSpinBox>(d, "trussGreen")->setValue(11);
        // Blue 255 with red and green at 0 is stored as BkColor "0x020000ff".
        child<QSpinBox>(d, "bkColorBlue")->setValue(255);
        press(d, "OKBtn");
      },
      &met);
  window->fileMenuConfigClick();
  ASSERT_EQ(met, 1);

  std::string text;
  int32_t v = 0;
  ASSERT_EQ(store.readString(kPreferencesKey, "DefaultTheatreFile", text), SettingStatus::ok);
  EXPECT_EQ(text, "mytheatre.ttr");
  store.readString(kPreferencesKey, "DefaultTheatrePath", text);
  EXPECT_EQ(text, folder.path + "Shows/");
  store.readInt(kPreferencesKey, "DMXBase", v);
  EXPECT_EQ(v, 0xe800);
  store.readInt(kPreferencesKey, "DMXSerialPort", v);
  EXPECT_EQ(v, 2);
  store.readInt(kPreferencesKey, "dmxOptions", v);
  EXPECT_EQ(v, 6);
  store.readInt(kPreferencesKey, "TrussColorGreen", v);
  EXPECT_EQ(v, 11);
  store.readString(kPreferencesKey, "DMXSerialDevice", text);
  EXPECT_EQ(text, "/dev/ttyUSB3");
  store.readString(kPreferencesKey, "BkColor", text);
  EXPECT_EQ(text, "0x020000ff");
  EXPECT_EQ(window->preferences().cardBaseSegment, 0xe800);
  EXPECT_EQ(window->preferences().folders.defaultTheatreName, "mytheatre.ttr");
  EXPECT_EQ(window->document().places.theatreFolder, folder.path + "Shows/");
  EXPECT_TRUE(child<QRadioButton>(*window, "dmxPanelButton3")->isEnabled());  // Card

  // A source box takes effect at once, and Cancel does not undo it; nothing else is stored.
  store.writeInt(kPreferencesKey, "DMXSerialPort", 9);
  onNextModal(
      [this](QDialog& d) {
        // Unticking serial takes bit 4 off at once, turning 6 into 2; Cancel below does not
        // restore it. The port set to 1 is not applied, so the program keeps port 2.
        child<QCheckBox>(d, "serDMX")->click();
        child<QSpinBox>(d, "portUpDown")->setValue(1);
        press(d, "CancelBtn");
      },
      &met);
  window->fileMenuConfigClick();
  ASSERT_EQ(met, 2);
  EXPECT_EQ(window->dmxEngine().dmxOptions, 2);
  EXPECT_EQ(window->preferences().dmxOptions, 2);
  EXPECT_FALSE(child<QRadioButton>(*window, "dmxPanelButton2")->isEnabled());  // RS232
  store.readInt(kPreferencesKey, "DMXSerialPort", v);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(window->preferences().serialPort, 2);
}

TEST_F(ShellDialogsTest, EachKindOpensItsOwnDialog) {
  start();
  window->windowMenu4PanelsClick();
  // An undo step is opened before the objects are made.
  theatre().undo->beginStep();
  Riser* riser = list().newRiser();
  riser->setWorldPosition(120, 0, 40);
  Truss* truss = list().newTruss();
  ObjectEntry* light = list().newMHLight();
  Group* group = list().newGroup();

  const std::vector<std::pair<ObjectEntry*, const char*>> cases = {
      {riser, "TriserProperties"}, {truss, "TtrussProperties"}, {light, "TLightProperties"},
      {group, "TgroupProperties"}, {riser, "TriserProperties"},
  };
  const char* kinds[4] = {"TriserProperties", "TtrussProperties", "TLightProperties",
                          "TgroupProperties"};
  // The riser appears again last, to show that leaving a group for another kind turns group edit
  // mode off.
  for (const auto& [object, name] : cases) {
    SCOPED_TRACE(name);
    dialogs().showProperties(object);
    QApplication::processEvents();
    // Only the dialog for the object's own kind is visible after each call.
    for (const char* k : kinds) EXPECT_EQ(form(k)->isVisible(), std::string(k) == name) << k;
    EXPECT_EQ(theatre().content->edit->picked(), object);
    EXPECT_EQ(dialogs().groupEditMode(), object == group);
  }
  // The group stays the list's current group after the later riser is opened.
  EXPECT_EQ(list().currentGroup, group);
  // Filled from the object it opened on.
  EXPECT_EQ(child<QLineEdit>(*form("TriserProperties"), "posX")->text(), "120");

  // The selection closing hides the riser dialog it opened.
  dialogs().selectionClosed();
  EXPECT_FALSE(form("TriserProperties")->isVisible());
}

TEST_F(ShellDialogsTest, PaneOpeningIsModalAndThePatchEditorComesBack) {
  start();
  window->windowMenu4PanelsClick();
  theatre().undo->beginStep();
  Riser* riser = list().newRiser();
  riser->setWorldPosition(-30, 0, 10);
  Truss* truss = list().newTruss();

  // The patch editor is opened first on the truss, so the later modal openings have to take it
  // over.
  dialogs().showPatchEditor(truss);
  ASSERT_TRUE(form("TpatchEditor")->isVisible());

  // Inside the modal riser dialog, the editor must be visible, non-modal, switched to the riser
  // and transient for that dialog, while the dialog itself stays the active modal widget.
  onNextModal(
      [this, riser](QDialog& d) {
        // The patch editor was closed for the dialog and came back over it, as a free window
        // on the dialog's object: the dialog under it stays the one that takes input.
        EXPECT_EQ(d.objectName(), "TriserProperties");
        QApplication::processEvents();
        auto* editor = dialogs().patchEditor();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(editor->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        EXPECT_EQ(editor->currentObject(), riser);
        ASSERT_NE(editor->windowHandle(), nullptr);
        EXPECT_EQ(editor->windowHandle()->transientParent(), d.windowHandle());
        EXPECT_EQ(child<QLineEdit>(d, "posX")->text(), "-30");
        // Editing posX and pressing OK writes -20 back to the riser's world position, as checked
        // after the call returns.
        child<QLineEdit>(d, "posX")->setText("-20");
        press(d, "OKBtn");
      },
      &met);
  dialogs().openProperties(*riser);
  EXPECT_EQ(met, 1);
  EXPECT_EQ(riser->worldPositionInt().x, -20);
  // The next dialog takes the editor along again, now on its own object.
  MHLight* light = list().newMHLight();
  onNextModal(
      [this, light](QDialog& d) {
        EXPECT_EQ(d.objectName(), "TLightProperties");
        QApplication::processEvents();
        auto* editor = dialogs().patchEditor();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(editor->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        EXPECT_EQ(editor->currentObject(), light);
        // The editor's first DMX field is filled for the new light.
        EXPECT_FALSE(child<QLineEdit>(*editor, "dmx1")->text().isEmpty());
        press(d, "OKBtn");
      },
      &met);
  dialogs().openProperties(*light);
  EXPECT_EQ(met, 2);
  // Closing the editor gives it back to the main window as its parent.
  dialogs().closePatchEditor();
  EXPECT_EQ(dialogs().patchEditor()->parentWidget(), window.get());
  // "Advanced..." opens it the same way: the riser dialog under it still takes input.
  onNextModal(
      [this, riser](QDialog& d) {
        EXPECT_EQ(d.objectName(), "TriserProperties");
        QApplication::processEvents();
        // The editor is hidden first, so that only the Advanced button can bring it back.
        dialogs().patchEditor()->hide();  // came back over the dialog; closed for the click
        press(d, "advancedBtn");
        auto* editor = dialogs().patchEditor();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(editor->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        EXPECT_EQ(editor->currentObject(), riser);
        press(d, "OKBtn");
      },
      &met);
  dialogs().openProperties(*riser);
  EXPECT_EQ(met, 3);
  dialogs().closePatchEditor();

  // The theatre and display dialogs, and the object selection for one kind.
  for (const char* name : {"TtheatreProperties", "TdisplayProperties", "TdeviceSelect"}) {
    SCOPED_TRACE(name);
    const int before = met;
    onNextModal(
        [this, name](QDialog& d) {
          // The selection opens its first line's object over itself at once.
          if (std::string(name) == "TdeviceSelect") {
            EXPECT_EQ(d.objectName(), "TtrussProperties");
            EXPECT_TRUE(dialogs().selectionVisible());
            d.hide();
            d.setWindowModality(Qt::NonModal);
            form(name)->hide();
          } else {
            EXPECT_EQ(d.objectName(), name);
          }
        },
        &met);
    if (std::string(name) == "TtheatreProperties")
      dialogs().showTheatreProperties();
    else if (std::string(name) == "TdisplayProperties")
      dialogs().showDisplayProperties();
    else
      dialogs().showObjectSelection('t');
    EXPECT_EQ(met, before + 1);
  }
}

TEST_F(ShellDialogsTest, AdvancedMenuOpensTheTesterAndTheTerminal) {
  store.createKey(kPreferencesKey);
  // DMXOptions 1 sets the simulator bit, which is what enables the tester action.
  store.writeInt(kPreferencesKey, "DMXOptions", 1);
  start();
  window->windowMenu4PanelsClick();
  auto* tester = window->findChild<QAction*>("dmxSimulator");
  ASSERT_TRUE(tester->isEnabled());
  onNextModal([](QDialog& d) { EXPECT_EQ(d.objectName(), "TdmxSimulator"); }, &met);
  // The tester opens modally. The serial terminal below opens as a free window, so it is still
  // visible after trigger returns.
  tester->trigger();
  EXPECT_EQ(met, 1);
  window->findChild<QAction*>("serialComm")->trigger();
  EXPECT_TRUE(form("TserialComm")->isVisible());
  form("TserialComm")->hide();
}

}  // namespace

namespace {

TEST_F(ShellDialogsTest, NetworkSourceIsOfferedAndSteppedAfterTheTester) {
  store.createKey(kPreferencesKey);
  // Options 4 has no network bit 8, so the Network button starts hidden.
  store.writeInt(kPreferencesKey, "DMXOptions", 4);
  start();
  auto* network = child<QRadioButton>(*window, "dmxPanelButton6");
  EXPECT_EQ(network->text(), "Network");
  EXPECT_TRUE(network->isHidden());
  // The preferences offer it, at once.
  window->windowMenu4PanelsClick();
  onNextModal(
      [this](QDialog& d) {
        // Ticking netDMX adds bit 8 to 4, which is stored as 12. The button shows at once.
        child<QCheckBox>(d, "netDMX")->click();
        press(d, "OKBtn");
      },
      &met);
  window->fileMenuConfigClick();
  ASSERT_EQ(met, 1);
  EXPECT_FALSE(network->isHidden());
  int32_t v = 0;
  store.readInt(kPreferencesKey, "dmxOptions", v);
  EXPECT_EQ(v, 12);

  // F5 from Off: RS232, Network (Card disabled, Tester hidden), Off.
  window->windowMenu1PanelClick();
  const std::vector<std::pair<int, std::string>> steps = {
      {DmxRs232, "&DMX=RS232(F5)"}, {DmxNetwork, "&DMX=Network(F5)"}, {DmxOff, "&DMX=Off(F5)"}};
  auto* caption = window->findChild<QAction*>("menuBarDmx");
  for (const auto& [source, text] : steps) {
    SCOPED_TRACE(text);
    window->dmxSourceStep();
    EXPECT_EQ(window->dmxEngine().dmxSource, source);
    EXPECT_EQ(caption->text().toStdString(), text);
  }
  // Off is the first panel button, and it is checked again after the cycle.
  EXPECT_TRUE(child<QRadioButton>(*window, "dmxPanelButton1")->isChecked());
  // A click on the button picks it as well.
  network->click();
  EXPECT_EQ(window->dmxEngine().dmxSource, DmxNetwork);
  // Clicking the button selects the source and turns DMX on, the same as stepping to it.
  EXPECT_TRUE(window->dmxOn());
}

}  // namespace

namespace {

TEST_F(ShellDialogsTest, UntickingASourceInThePreferencesSwitchesItOff) {
  store.createKey(kPreferencesKey);
  // The simulator, serial and network bits (1, 4 and 8) are all on, so each box starts ticked.
  store.writeInt(kPreferencesKey, "DMXOptions", 1 | 4 | 8);
  start();
  // Each source in turn: picked, then its option taken away in the preferences.
  const struct {
    int source;
    const char* box;
  } cases[] = {{DmxSimulate, "simDMX"}, {DmxNetwork, "netDMX"}, {DmxRs232, "serDMX"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    window->windowMenu1PanelClick();
    // The source is chosen in the one-panel view. The four-panel view is then chosen before the
    // preferences open, for each case.
    window->selectDmxSource(c.source);
    ASSERT_TRUE(window->dmxOn());
    window->windowMenu4PanelsClick();
    const int before = met;
    onNextModal(
        [this, &c](QDialog& d) {
          // Unticking the box for the running source switches DMX to Off at once, before OK is
          // pressed.
          child<QCheckBox>(d, c.box)->click();
          // At once, before the dialog closes: the source is off and Off is checked.
          EXPECT_EQ(window->dmxEngine().dmxSource, DmxOff);
          EXPECT_FALSE(window->dmxOn());
          EXPECT_TRUE(child<QRadioButton>(*window, "dmxPanelButton1")->isChecked());
          press(d, "OKBtn");
        },
        &met);
    window->fileMenuConfigClick();
    ASSERT_EQ(met, before + 1);
    EXPECT_EQ(window->dmxEngine().dmxSource, DmxOff);
    EXPECT_EQ(window->findChild<QAction*>("menuBarDmx")->text().toStdString(), "&DMX=Off(F5)");
  }
}

TEST_F(ShellDialogsTest, ASerialDeviceChangedInThePreferencesIsOpenedAtOnce) {
  // Each pair gives a pseudo-terminal path that the serial link can open like a real device.
  test::PtyPair first, second;
  ASSERT_FALSE(first.path.empty() || second.path.empty());
  store.createKey(kPreferencesKey);
  store.writeInt(kPreferencesKey, "DMXOptions", 4);
  store.writeString(kPreferencesKey, "DMXSerialDevice", first.path);
  start();
  // Choosing RS232 opens the stored device at once.
  window->selectDmxSource(DmxRs232);
  ASSERT_NE(window->dmxEngine().serialLink(), nullptr);
  EXPECT_EQ(window->dmxEngine().serialLink()->portName(), first.path);

  window->windowMenu4PanelsClick();
  onNextModal(
      [this, &second](QDialog& d) {
        child<QLineEdit>(d, "serialDevice")->setText(QString::fromStdString(second.path));
        press(d, "OKBtn");
      },
      &met);
  window->fileMenuConfigClick();
  ASSERT_EQ(met, 1);
  // RS232 is still the source and now reads the device just set.
  EXPECT_EQ(window->dmxEngine().dmxSource, DmxRs232);
  // After OK, the link is reopened on the new path and waits for attention.
  EXPECT_EQ(window->dmxEngine().serialLink()->portName(), second.path);
  EXPECT_EQ(window->dmxEngine().serialLink()->state(), WaitAttention);

  // Picking RS232 again opens the device set since, too.
  store.writeString(kPreferencesKey, "DMXSerialDevice", first.path);
  window->selectDmxSource(DmxOff);
  window->selectDmxSource(DmxRs232);
  EXPECT_EQ(window->dmxEngine().serialLink()->portName(), first.path);
}

}  // namespace

namespace {

TEST_F(ShellDialogsTest, PreferencesCancelKeepsTheDrawingColours) {
  start();
  window->windowMenu4PanelsClick();
  const int riserRed = theatre().globals->riserColor[0];
  // Cancel and Escape must act the same way: the colours stay, the options stay at their default
  // 4, and no preferences key is created in the store.
  for (const char* how : {"CancelBtn", "Escape"}) {
    SCOPED_TRACE(how);
    const int before = met;
    onNextModal(
        [this, how](QDialog& d) {
          child<QSpinBox>(d, "riserRed")->setValue(10);
          child<QSpinBox>(d, "bkColorGreen")->setValue(32);
          if (std::string(how) == "Escape")
            QTest::keyClick(&d, Qt::Key_Escape);
          else
            press(d, how);
        },
        &met);
    window->fileMenuConfigClick();
    ASSERT_EQ(met, before + 1);
    EXPECT_EQ(theatre().globals->riserColor[0], riserRed);
    EXPECT_EQ(window->preferences().dmxOptions, 4);
    EXPECT_FALSE(store.keyExists(kPreferencesKey));
  }
  // The next opening shows the colours in use, not the ones cancelled.
  onNextModal(
      [this, riserRed](QDialog& d) {
        EXPECT_EQ(child<QSpinBox>(d, "riserRed")->value(), riserRed);
        EXPECT_EQ(child<QSpinBox>(d, "bkColorGreen")->value(), 0);
        press(d, "CancelBtn");
      },
      &met);
  window->fileMenuConfigClick();
  EXPECT_EQ(met, 3);
}

}  // namespace

namespace {

// Each form is held by its type; its object name (which people and tests see) is unchanged.
TEST_F(ShellDialogsTest, EveryFormIsHeldByItsType) {
  start();
  // Each accessor must return the same object that the name lookup finds among the window's direct
  // children.
  const std::vector<std::pair<QDialog*, const char*>> held = {
      {dialogs().riser(), "TriserProperties"},
      {dialogs().truss(), "TtrussProperties"},
      {dialogs().light(), "TLightProperties"},
      {dialogs().group(), "TgroupProperties"},
      {dialogs().theatreForm(), "TtheatreProperties"},
      {dialogs().display(), "TdisplayProperties"},
      {dialogs().selection(), "TdeviceSelect"},
      {dialogs().preferences(), "Tpreferences"},
      {dialogs().patchEditor(), "TpatchEditor"},
      {dialogs().dmxTester(), "TdmxSimulator"},
      {dialogs().serialComm(), "TserialComm"},
      {dialogs().saveView(), "TsaveViewDialog"},
      {dialogs().rubberBox(), "TrubberBox"},
      {dialogs().loadWarning(), "TloadTheatreWarning"},
      {dialogs().checkRefresh(), "TcheckRefresh"},
  };
  for (const auto& [dialog, name] : held) {
    SCOPED_TRACE(name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(form(name), dialog);
  }
}

}  // namespace

namespace {

// A stand-in for the main window: what the dialogs' owner asks of it, in order.
struct SiteLog : DialogSite {
  // The engine is built on the site's own memory store, with a shared-block opener that returns an
  // empty pointer.
  SiteLog() {
    DmxPlatform platform;
    platform.settings = &store;
    platform.openSharedBlock = [] { return std::unique_ptr<SharedBlock>(); };
    dmx = std::make_unique<DmxSimulator>(std::move(platform));
  }
  QWidget& dialogParent() override { return parent; }
  SettingsStore& settingsStore() override { return store; }
  Theatre* theatre() override { return &current; }
  DmxSimulator& dmxEngine() override { return *dmx; }
  void applyDmxOptions() override { calls.push_back("dmx options"); }
  // The dialog's name is logged and 0 is returned without running any loop, so openProperties
  // returns at once.
  int showModal(QDialog& dialog) override {
    calls.push_back("modal " + dialog.objectName().toStdString());
    return 0;
  }
  bool groupEditMode() const override { return groupMode; }
  void setGroupEditMode(bool on) override { groupMode = on; }
  // These overrides only log their call. The test then compares the whole log in order.
  void groupEditEnd() override { calls.push_back("group edit end"); }
  void dropDrag() override { calls.push_back("drop drag"); }

  // The dialogs are parented to this widget and read settings from this store. The theatre is made
  // here, not loaded.
  QWidget parent;
  MemorySettings store;
  Theatre current;
  std::unique_ptr<DmxSimulator> dmx;
  std::vector<std::string> calls;
  bool groupMode = false;
};

// The dialogs' owner works on a window that is no TlmvRun: a light opens modally through the
// site, the group window shows over the panes in group edit mode, ends it through the site,
// and the DMX options land on the site's engine.
TEST(ShellDialogsSite, EverythingGoesThroughTheSite) {
  SiteLog site;
  ShellDialogs dialogs(site);
  dialogs.createAll();
  ObjectList& list = *site.current.content->objectList;
  ObjectEntry* light = list.newMHLight();
  Group* group = list.newGroup();

  // The light goes through the site's showModal. Opening the group turns on group edit mode and
  // shows the group window.
  dialogs.openProperties(*light);
  EXPECT_FALSE(site.groupEditMode());
  dialogs.openProperties(*group);
  EXPECT_TRUE(site.groupEditMode());
  EXPECT_TRUE(dialogs.group()->isVisible());
  dialogs.groupEditEnded();
  // setDmxOptions writes 5 into the site's engine and then calls the site's applyDmxOptions, which
  // adds the last log entry.
  dialogs.setDmxOptions(5);
  EXPECT_EQ(site.dmx->dmxOptions, 5);
  EXPECT_EQ(dialogs.dmxOptions(), 5);
  // The log must hold exactly these four calls in this order.
  const std::vector<std::string> expected = {"modal TLightProperties", "drop drag",
                                             "group edit end", "dmx options"};
  EXPECT_EQ(site.calls, expected);
  EXPECT_EQ(dialogs.light()->parentWidget(), &site.parent);
  // The group window was shown as a free window and is hidden before the site goes out of scope.
  dialogs.group()->hide();
}

}  // namespace
