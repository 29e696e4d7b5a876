// File > "Import Fixture (GDTF)...": a file dialog, a mode choice, and the fixture in the
// theatre's index at once.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputDialog>
#include <QtTest/QTest>

#include "../exchange/gdtfutil.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "platform/settings.h"
#include "shell/tlmvrun.h"
#include "shelltestutil.h"
#include "windowtestutil.h"

namespace lmv {
namespace {

using lmv::testing::ModalDriver;

// The main window on a copy of the program folder, its log in the folder.
class ExchangeMenu : public ::testing::Test {
 protected:
  // APPDATA is pointed into the copied folder before any window is built, so settings and logs
  // written while the windows start land there and not in the real profile.
  ExchangeMenu() {
    setenv("APPDATA", (folder.path + "appdata").c_str(), 1);
    createWindows(window);
    window.AllFormsCreated();
    QApplication::processEvents();
  }
  // Undoes the setenv so the next test's folder is the one that counts.
  ~ExchangeMenu() override { unsetenv("APPDATA"); }

  // Declaration order matters: folder and store are constructed before window, which takes both in
  // its initializer.
  lmv::testing::ProgramFolder folder;
  MemorySettings store;
  TlmvRun window{store, folder.path, {}};
};

TEST_F(ExchangeMenu, ImportFixtureAsksForFileAndModeAndListsItAtOnce) {
  test::GdtfText g;
  // Two modes with different channel counts, so the choice dialog's texts and the picked index can
  // be told apart.
  g.modes.push_back({"Wide", test::channel("1", "Pan") + test::channel("2", "Tilt") +
                                 test::channel("3", "Dimmer") + test::channel("4", "Zoom")});
  g.modes.push_back({"Small", test::channel("1", "Dimmer")});
  const std::string path = folder.path + "spot.gdtf";
  test::writeGdtf(path, g);

  QAction* item = window.findChild<QAction*>("fileMenuImportGdtf");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "Import Fixture (GDTF)...");
  ModalDriver modal;
  std::string offered;
  // The handler for the mode choice is queued before the file is picked, because picking the file
  // is what opens that second modal dialog.
  modal.onNext([&](QDialog& d) {
    EXPECT_EQ(d.objectName().toStdString(), "gdtfOpen");
    modal.onNext([&](QDialog& choose) {
      auto* box = choose.findChild<QComboBox*>();
      ASSERT_NE(box, nullptr);
      for (int i = 0; i < box->count(); ++i) offered += box->itemText(i).toStdString() + ";";
      // Index 1 is "Small", the second mode pushed above.
      box->setCurrentIndex(1);
      choose.accept();
    });
    ModalDriver::pickFile(d, path);
  });
  item->trigger();
  // Two modals met: the file dialog and the mode choice.
  EXPECT_EQ(modal.met, 2);
  EXPECT_EQ(offered, "Wide: 4 channels;Small: 1 channels;");
  // The entry is found by its underscored name at once, without reopening the theatre.
  FixtureEntry* e = window.document().theatre()->content->fixtureList->findEntry("Acme_Spot_Small");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->label(), "Acme Spot Small");
  EXPECT_TRUE(lmv::testing::exists(folder.path + "Personalities/Acme_Spot_Small.r20"));
}

// Export the open theatre's rig, then import it into the same theatre: one undo step takes the
// whole import back.
TEST_F(ExchangeMenu, ExportAndImportRigWithOneUndoStep) {
  // The four-panel view switches the window into design mode, where the rig can be changed and
  // undone.
  window.windowMenu4PanelsClick();  // design mode
  QApplication::processEvents();
  ObjectList& list = *window.document().theatre()->content->objectList;
  const int before = list.count();
  ASSERT_GT(before, 0);

  ModalDriver modal;
  const std::string rig = folder.path + "rig";
  modal.onNext([&](QDialog& d) {
    EXPECT_EQ(d.objectName().toStdString(), "mvrSave");
    ModalDriver::pickFile(d, rig);
  });
  window.findChild<QAction*>("fileMenuExportMvr")->trigger();
  ASSERT_TRUE(lmv::testing::exists(rig + ".mvr"));

  // As above, the target dialog's handler is queued before the file pick opens it.
  modal.onNext([&](QDialog& d) {
    modal.onNext([&](QDialog& where) {
      EXPECT_EQ(where.objectName().toStdString(), "mvrTargetDialog");
      ModalDriver::press(where, "mvrIntoCurrent");
    });
    ModalDriver::pickFile(d, rig + ".mvr");
  });
  window.findChild<QAction*>("fileMenuImportMvr")->trigger();
  // Three modals in all: the save dialog, the open dialog and the target choice.
  EXPECT_EQ(modal.met, 3);
  Theatre* t = window.document().theatre();
  // The same object list address shows the import went into the current theatre rather than a new
  // one.
  ASSERT_EQ(&*t->content->objectList, &list);  // the same theatre
  EXPECT_GT(list.count(), before + 10);
  window.editMenuUndoClick();
  EXPECT_EQ(list.count(), before);
}

}  // namespace
}  // namespace lmv
