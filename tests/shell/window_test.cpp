// The main window under the offscreen platform: start-up from a settings store, frames,
// layouts and the document commands, with modal dialogs driven by their buttons' names.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtTest/QTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "base/runlog.h"
#include "dmx/levels.h"
#include "engine/dmxsimulator.h"
#include "model/content.h"
#include "model/globals.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "report/report.h"
#include "shell/smalldialogs.h"
#include "shell/tlmvrun.h"
#include "shelltestutil.h"
#include "windowfixture.h"
#include "windowtestutil.h"

using namespace lmv;
using lmv::testing::exists;
using lmv::testing::ModalDriver;
using lmv::testing::ProgramFolder;
using lmv::testing::readText;
using lmv::testing::WindowFixture;

namespace {

class WindowTest : public WindowFixture {
 protected:
  // Opens with optional arguments and settings store. Exposure is waited for only when the window
  // is visible, since an embedded window stays hidden.
  void start(std::vector<std::string> args = {}, SettingsStore* settings = nullptr) {
    open(std::move(args), settings);
    if (window->isVisible()) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QApplication::processEvents();
  }
  // The log lies in the Korvalis/Lumivor folder under the fixture's appdata.
  std::string logText() { return readText(appdata + "/Korvalis/Lumivor/log.txt"); }
  // Finds a widget by object name; a null result means no such child.
  template <class T>
  T* child(const char* name) {
    return window->findChild<T*>(name);
  }

  ModalDriver modal;
};

// On an empty store: position 50, 50, size 540 × 380, run mode, DMX options 4 and a render
// interval of 100.
TEST_F(WindowTest, StartsWithDefaultsOnAnEmptyStore) {
  start();
  EXPECT_EQ(window->x(), 50);
  EXPECT_EQ(window->y(), 50);
  EXPECT_EQ(window->width(), 540);
  EXPECT_EQ(window->height(), 380);
  EXPECT_TRUE(window->runMode());
  EXPECT_EQ(window->preferences().dmxOptions, 4);
  // With these options the RS232 button is enabled, the card button is disabled and the tester
  // button is hidden. A later test shows that options 1 reveals the tester.
  EXPECT_TRUE(child<QRadioButton>("dmxPanelButton2")->isEnabled());   // RS232
  EXPECT_FALSE(child<QRadioButton>("dmxPanelButton3")->isEnabled());  // Card
  EXPECT_TRUE(child<QRadioButton>("dmxPanelButton4")->isHidden());    // Tester
  EXPECT_EQ(window->renderInterval(), 100);
  EXPECT_EQ(window->windowTitle().toStdString(), "Korvalis Lumivor 7.20 []");
  EXPECT_GT(theatre().content->objectList->objects().size(), 0u);
  EXPECT_TRUE(child<QPushButton>("userView1")->isChecked());
  EXPECT_NE(logText().find("System information  Start of session"), std::string::npos);
  EXPECT_NE(logText().find("Software version 7.20"), std::string::npos);
  // Every window of the start-up list exists, findable by name.
  for (const char* name :
       {"TsaveViewDialog", "TriserProperties", "TdisplayProperties", "TtheatreProperties",
        "TdeviceSelect", "Tpreferences", "TtrussProperties", "TgroupProperties", "TLightProperties",
        "TdmxSimulator", "TdmxAllocation", "TrubberBox", "TloadTheatreWarning", "TpatchEditor",
        "TserialComm", "TcheckRefresh"})
    EXPECT_NE(window->findChild<QDialog*>(name), nullptr) << name;
}

TEST_F(WindowTest, JunkOrUnreadableStoreStartsWithDefaults) {
  // A store file with a non-hex dword, a stray line, an unterminated string and control bytes. The
  // second path is a folder, which cannot be read as a file. Both must start with the defaults and
  // still have a theatre.
  const std::string junk = folder.path + "junk.reg";
  {
    FILE* f = fopen(junk.c_str(), "wb");
    fputs(
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Positions]\n"
        "\"Left\"=dword:zz\ngarbage line\n\"Width\"=\"wide\n\x01\x02\n",
        f);
    fclose(f);
  }
  for (const std::string& path : {junk, folder.path + "Theatres"}) {  // a folder: unreadable
    SCOPED_TRACE(path);
    FileSettings settings(path);
    start({}, &settings);
    EXPECT_EQ(window->x(), 50);
    EXPECT_EQ(window->width(), 540);
    EXPECT_EQ(window->preferences().dmxOptions, 4);
    EXPECT_NE(window->document().theatre(), nullptr);
    // The window is destroyed before the next path's start opens another.
    window.reset();
  }
}

TEST_F(WindowTest, PreferencesOkStoresTheFormAndCancelStoresNothing) {
  start();
  // A rejected preferences dialog writes no preferences key at all.
  window->windowMenu4PanelsClick();
  modal.onNext([](QDialog& d) { d.reject(); });
  window->fileMenuConfigClick();
  EXPECT_EQ(modal.met, 1);
  EXPECT_FALSE(store.keyExists(kPreferencesKey));
  // Riser red 10 and background green 32, then OK: the form is stored, the background colour
  // changes, and the riser colour reaches the current theatre at once.
  modal.onNext([](QDialog& d) {
    d.findChild<QSpinBox*>("riserRed")->setValue(10);
    d.findChild<QSpinBox*>("bkColorGreen")->setValue(32);
    ModalDriver::press(d, "OKBtn");
  });
  window->fileMenuConfigClick();
  EXPECT_EQ(modal.met, 2);
  int32_t v = 0;
  ASSERT_EQ(store.readInt(kPreferencesKey, "RiserColorRed", v), SettingStatus::ok);
  EXPECT_EQ(v, 10);
  std::string bk;
  store.readString(kPreferencesKey, "BkColor", bk);
  EXPECT_EQ(bk, "0x02002000");
  EXPECT_EQ(window->backgroundColor(), colorNumber(0, 32, 0));
  std::string path;
  // The default theatre path is stored as well, as the fixture's theatre folder.
  store.readString(kPreferencesKey, "DefaultTheatrePath", path);
  EXPECT_EQ(path, folder.theatres());
  EXPECT_EQ(theatre().globals->riserColor[0], 10);  // the colours applied at once
}

TEST_F(WindowTest, RefreshFixturesOnlyAfterYes) {
  start();
  window->windowMenu4PanelsClick();
  // No leaves status field 5 empty; Yes refreshes and writes its message there.
  modal.onNext([](QDialog& d) { ModalDriver::press(d, "noButton"); });
  window->fileMenuRefreshFixturesClick();
  EXPECT_EQ(window->statusText(5), "");
  modal.onNext([](QDialog& d) { ModalDriver::press(d, "yesButton"); });
  window->fileMenuRefreshFixturesClick();
  EXPECT_EQ(modal.met, 2);
  EXPECT_EQ(window->statusText(5), "Refreshing all fixtures ... done");
}

TEST_F(WindowTest, StoredBoundsAreClampedThenRaisedToTheMinimum) {
  // Left −20 is clamped to 0, and width −5 is raised to the minimum of 300.
  store.writeInt(kPositionsKey, "Left", -20);
  store.writeInt(kPositionsKey, "Width", -5);
  start();
  EXPECT_EQ(window->x(), 0);
  EXPECT_EQ(window->width(), 300);
}

TEST_F(WindowTest, EmbeddedLoadsAFileNameWithBlanksAndStaysHidden) {
  // The name arrives split at its blank into two arguments, ".../My" and "Show.ttr". The window
  // loads it as the one path that was copied.
  const std::string show = folder.path + "My Show.ttr";
  std::filesystem::copy_file(folder.theatres() + "default.ttr", show);
  // A Left of 300 is stored, but an embedded start reads no bounds, so x stays at 50.
  store.writeInt(kPositionsKey, "Left", 300);
  start({"-embed", folder.path + "My", "Show.ttr"});
  EXPECT_TRUE(window->embedded());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->x(), 50);  // no bounds read when embedded
  EXPECT_EQ(window->document().currentFile(), show);
}

TEST_F(WindowTest, CsvBuildsAnEmptyTheatreImportsTheReportAndSelectsSharedMemory) {
  const std::string rig = folder.path + "rig.csv";
  size_t objects = 0;
  {
    struct NoHost : DocumentHost {
      void theatreBuilt(Theatre&, bool) override {}
      void captionChanged(const std::string&) override {}
      void selectFirstUserView() override {}
    } host;
    TheatreDocument doc(host);
    doc.places.fixtureFolder = folder.path + "Personalities/";
    doc.places.extensionFolder = folder.path + "Extensions/";
    ASSERT_TRUE(doc.load(folder.theatres() + "default.ttr"));
    ASSERT_TRUE(exportReport(*doc.theatre(), rig));
    for (const auto& o : doc.theatre()->content->objectList->objects())
      if (o->typeLetter == 'h' || o->typeLetter == 'm') ++objects;
  }
  start({"-csv", rig});
  size_t lights = 0;
  for (const auto& o : theatre().content->objectList->objects())
    if (o->typeLetter == 'h' || o->typeLetter == 'm') ++lights;
  EXPECT_EQ(lights, objects);
  // The CSV start also selects DMX source 8, checks panel button 5 and turns DMX on. Nothing
  // becomes current, because the theatre was built, not loaded from a file.
  EXPECT_EQ(window->dmxEngine().dmxSource, 8);
  EXPECT_TRUE(child<QRadioButton>("dmxPanelButton5")->isChecked());
  EXPECT_TRUE(window->dmxOn());
  EXPECT_EQ(window->document().currentFile(), "");
}

TEST_F(WindowTest, DefaultTheatrePathWithoutTrailingSlash) {
  // The default.ttr moves to Shows, and the path is stored without a trailing slash. Preferences
  // append "/", and start-up loads the theatre from there.
  std::filesystem::create_directories(folder.path + "Shows");
  std::filesystem::copy_file(folder.theatres() + "default.ttr", folder.path + "Shows/default.ttr");
  std::filesystem::remove(folder.theatres() + "default.ttr");
  store.writeString(kPreferencesKey, "DefaultTheatrePath", folder.path + "Shows");
  start();
  EXPECT_EQ(window->preferences().folders.theatres, folder.path + "Shows/");
  EXPECT_EQ(window->windowTitle().toStdString(), "Korvalis Lumivor 7.20 []");  // it loaded
}

TEST_F(WindowTest, LongAppDataPutsTheLogInTheProgramFolder) {
  // With an APPDATA holding a 120-character name, the log goes to the program folder instead.
  setenv("APPDATA", (folder.path + std::string(120, 'x')).c_str(), 1);
  start();
  EXPECT_NE(readText(folder.path + "log.txt").find("Start of session"), std::string::npos);
}

TEST_F(WindowTest, SettingOfTheWrongTypeEndsItsGroupOnly) {
  // RenderDelay is stored as a string where a number is read, so the render interval stays at 100
  // and the log records the exception. DMXOptions sits in another group and is still read as 1,
  // which shows the tester button.
  store.writeString(kSettingsKey, "RenderDelay", "fast");
  store.writeInt(kPreferencesKey, "DMXOptions", 1);
  start();
  EXPECT_EQ(window->renderInterval(), 100);
  EXPECT_NE(logText().find("Exception:run,line14:"), std::string::npos);
  EXPECT_EQ(window->preferences().dmxOptions, 1);
  EXPECT_FALSE(child<QRadioButton>("dmxPanelButton4")->isHidden());
}

TEST_F(WindowTest, DesignFrameWithoutChangesDrawsNothing) {
  start();
  // In design mode a second frame with no changes draws nothing and leaves status field 3 as it
  // was. Switching to one pane draws once.
  window->windowMenu4PanelsClick();
  frame();
  const int drawn = window->framesDrawn();
  ASSERT_GT(drawn, 0);
  const QString mean = window->statusText(3);
  frame();
  EXPECT_EQ(window->framesDrawn(), drawn);
  EXPECT_EQ(window->statusText(3), mean);
  window->windowMenu1PanelClick();
  frame();
  EXPECT_EQ(window->framesDrawn(), drawn + 1);  // the switch of mode draws
  frame();
  EXPECT_EQ(window->framesDrawn(), drawn + 1);  // run mode too draws only what changed
  EXPECT_EQ(window->statusText(4), "0/s");      // the ring is not full yet
}

// Another theatre in the window is drawn on the next tick, in either mode, even when it takes
// the place (and the address) of the one before.
TEST_F(WindowTest, ANewTheatreTakesOverTheNextDmxAddressAndTheDmxEngine) {
  // The next DMX address is set to 300, and New must carry it over and point the DMX engine at the
  // new theatre. The pointer check alone cannot show replacement, since the new theatre may sit at
  // the old address; the name check does.
  start();
  theatre().content->objectList->nextDmxAddress() = 300;
  EXPECT_EQ(window->dmxEngine().theatre(), &theatre());
  theatre().name = "before";
  window->fileMenuNewClick();
  ASSERT_NE(theatre().name, "before");  // a new one, maybe where the old one was in memory
  EXPECT_EQ(theatre().content->objectList->nextDmxAddress(), 300);
  EXPECT_EQ(window->dmxEngine().theatre(), &theatre());
}

TEST_F(WindowTest, ANewTheatreIsDrawnAtOnce) {
  start();
  // In each mode two frames settle the drawing, then New must be drawn on the very next frame.
  for (bool design : {false, true}) {
    SCOPED_TRACE(design);
    design ? window->windowMenu4PanelsClick() : window->windowMenu1PanelClick();
    frame();
    frame();
    const int drawn = window->framesDrawn();
    window->fileMenuNewClick();
    frame();
    EXPECT_EQ(window->framesDrawn(), drawn + 1);
  }
}

// Run mode with a console: a frame is drawn when a decoded value moves, and an idle console
// (the same levels again) costs no drawing.
TEST_F(WindowTest, RunFramesFollowTheDmxValuesOnly) {
  start();
  window->windowMenu1PanelClick();
  DmxSimulator& dmx = window->dmxEngine();
  // Starts from an empty simulator table, puts one sweeping row in it and selects the simulator as
  // the DMX source. While the value moves, each frame draws: three frames, three drawings.
  dmx.simulatorTable = emptySimulatorTable();
  dmx.simulatorTable[0] = {0, 1, 20224, 35839, 2};  // the first light's pan sweeps in 2 s
  window->selectDmxSource(DmxSimulate);
  frame();
  const int drawn = window->framesDrawn();
  for (int i = 1; i <= 3; ++i) {
    frame();
    EXPECT_EQ(window->framesDrawn(), drawn + i);
  }
  dmx.simulatorTable[0] = {0, 1, 30000, 30000, 2};  // steady levels
  // One frame takes in the switch to the steady row; after that, frames with the same levels draw
  // nothing.
  frame();
  const int steady = window->framesDrawn();
  frame();
  frame();
  EXPECT_EQ(window->framesDrawn(), steady);
  // A width 40 pixels larger draws once even with steady levels.
  window->resize(window->width() + 40, window->height());  // a new pane size draws
  QApplication::processEvents();
  frame();
  EXPECT_EQ(window->framesDrawn(), steady + 1);
}

// The window and lmvbatch draw through the same frame: each pane, and `lmvbatch render` at that
// pane's size of the theatre the window shows (saved, with lmvbatch's colours and the same DMX
// levels decoded at the same time), give the same pixels, in run and in design mode.
TEST_F(WindowTest, PanesMatchLmvbatchRenderPixelForPixel) {
  start({folder.theatres() + "default.ttr"});
  window->resize(900, 700);
  QApplication::processEvents();
  const std::string levelsFile = folder.theatres() + "demo-levels.txt";
  const LevelsResult levels = readLevelsFile(levelsFile);
  ASSERT_TRUE(levels.ok);
  // The levels file is written into the theatre's DMX buffer, and update decodes it, so the window
  // shows the same levels that lmvbatch gets with --dmx.
  for (const Level& l : levels.levels) theatre().dmxBuffer.set(l.channel, uint8_t(l.value));
  theatre().valueList.update();
  ValueList scratch;
  // Globals built on a scratch value list hold the plain colours. Copying its six colour sets into
  // the theatre makes the window draw with the colours that lmvbatch uses.
  const Globals plain(scratch);
  const int* batchColors[6] = {plain.mmLightColor,        plain.mhLightColor,
                               plain.riserColor,          plain.trussColor,
                               plain.selectedObjectColor, plain.selectedGroupColor};
  int colors[6][3];
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) colors[i][k] = batchColors[i][k];
  theatre().globals->setColors(colors);
  theatre().viewList->paneViewsChanged = 1;
  const std::string ttr = folder.path + "as-shown.ttr";
  ASSERT_TRUE(theatre().save(ttr));
  char time[32];
  // The time is the moment frame() decodes at, in seconds with three decimals; for example, nowMs
  // 5000 gives "5.100".
  snprintf(time, sizeof time, "%.3f", double(clock.nowMs() + 100) / 1000);  // as frame() runs
  // Runs lmvbatch render with the same theatre, levels, time and folders. With 4 panes the output
  // image is two panes wide, so pane i is cut at column i % 2 and row i / 2; pane 3 starts at
  // (width, height).
  auto batch = [&](int panes, QSize size, int pane) {
    const std::string out = folder.path + "batch.png";
    const std::string cmd = std::string(LMVBATCH_PATH) + " render '" + ttr + "' '" + out +
                            "' --panes " + std::to_string(panes) + " --size " +
                            std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                            " --dmx '" + levelsFile + "' --time " + time + " --fixtures '" +
                            folder.path + "Personalities' --extensions '" + folder.path +
                            "Extensions'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Both sides are converted to RGB32, so they share one pixel format before they are compared.
    const QImage all = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    return all.copy((pane % 2) * size.width(), (pane / 2) * size.height(), size.width(),
                    size.height());
  };
  window->windowMenu1PanelClick();
  frame();
  const QImage run = window->paneImage(0).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(run.isNull());
  EXPECT_TRUE(run == batch(1, run.size(), 0));
  window->windowMenu4PanelsClick();
  frame();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QImage pane = window->paneImage(i).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(pane == batch(4, pane.size(), i)) << pane.width() << "x" << pane.height();
  }
}

TEST_F(WindowTest, NothingIsDrawnBeforeTheFirstResize) {
  // An embedded start renders nothing until FormResize: no frame is drawn before it, and one frame
  // is drawn after it.
  start({"-embed"});
  EXPECT_FALSE(window->renderingEnabled());
  frame();
  EXPECT_EQ(window->framesDrawn(), 0);
  window->FormResize();
  frame();
  EXPECT_EQ(window->framesDrawn(), 1);
}

TEST_F(WindowTest, DesignLayoutAroundTheCentreButton) {
  start();
  window->resize(1024, 768);
  QApplication::processEvents();
  window->windowMenu4PanelsClick();
  // With the button's left edge moved to 500 and the layout applied again, pane1 is 500 − area
  // left − 2 wide and pane2 starts at 519. The theatre's rectangle for pane 2 ends one pixel
  // inside that pane's width.
  PixelRect b = window->centerButtonRect();
  b.left = 500;
  window->setCenterButtonRect(b);
  window->windowMenu4PanelsClick();
  const DrawingArea a = window->area();
  EXPECT_EQ(child<QWidget>("pane1")->width(), 500 - a.left - 2);
  EXPECT_EQ(child<QWidget>("pane2")->x(), 500 + 16 + 3);
  EXPECT_EQ(theatre().paneCount, 4);
  EXPECT_EQ(theatre().paneRects[1][2], child<QWidget>("pane2")->width() - 1);

  // A release 5 pixels from the area's left edge clamps the button to area left + 80.
  b = window->centerButtonRect();
  // The release takes offsets from the button's current left. Releasing 5 pixels inside the area
  // would put the button under the minimum, so it is clamped to the area's left + 80.
  window->centerButtonRelease(a.left + 5 - b.left, 3);
  EXPECT_EQ(window->centerButtonRect().left, a.left + 80);

  // The window grows by 100 x 50: the button moves by 50, 25.
  b = window->centerButtonRect();
  // The button moves by half the growth in each direction.
  window->resize(1124, 818);
  QApplication::processEvents();
  EXPECT_EQ(window->centerButtonRect().left, b.left + 50);
  EXPECT_EQ(window->centerButtonRect().top, b.top + 25);
}

TEST_F(WindowTest, CentreButtonStartsInTheMiddleOfTheStoredBounds) {
  // With stored bounds of 900 × 650, the button's centre lies within 2 pixels of the drawing
  // area's centre.
  store.writeInt(kPositionsKey, "Width", 900);
  store.writeInt(kPositionsKey, "Height", 650);
  start();
  window->windowMenu4PanelsClick();
  const DrawingArea a = window->area();
  const PixelRect b = window->centerButtonRect();
  EXPECT_NEAR(b.left + b.width / 2, a.left + a.width() / 2, 2);
  EXPECT_NEAR(b.top + b.height / 2, a.top + a.height() / 2, 2);
}

TEST_F(WindowTest, AxisLegendsFollowThePaneViews) {
  start();
  window->resize(900, 700);
  QApplication::processEvents();
  window->windowMenu4PanelsClick();
  ViewList& vl = *theatre().viewList;
  // Plan, front, free view and side go to panes 0–3, and the layout is applied again so the
  // captions follow.
  vl.setPaneView(0, vl.entry(0));           // plan
  vl.setPaneView(1, vl.entry(2));           // front
  vl.setPaneView(2, vl.currentView.get());  // free view: no legend
  vl.setPaneView(3, vl.entry(1));           // side
  window->windowMenu4PanelsClick();         // captions follow the layout
  frame();
  // The legend is yellow: it runs along the top-left corner of the plan pane and near the
  // bottom-left of the side pane. The free-view pane has none, and its label, pane3Label for pane
  // index 2, reads "perspective".
  const QColor legend(255, 255, 0);
  EXPECT_EQ(window->paneImage(0).pixelColor(5, 0), legend);
  EXPECT_EQ(window->paneImage(0).pixelColor(0, 5), legend);
  const QImage& side = window->paneImage(3);
  EXPECT_EQ(side.pixelColor(5, side.height() - 1), legend);
  EXPECT_EQ(side.pixelColor(0, side.height() - 8), legend);
  const QImage& free = window->paneImage(2);
  EXPECT_NE(free.pixelColor(5, free.height() - 1), legend);
  EXPECT_NE(free.pixelColor(0, free.height() - 8), legend);
  EXPECT_EQ(child<QLabel>("pane3Label")->text(), "perspective");
}

TEST_F(WindowTest, PaneCaptionCyclesPlanSideFrontPerspective) {
  start();
  window->windowMenu4PanelsClick();
  ViewList& vl = *theatre().viewList;
  vl.setPaneView(0, vl.entry(0));
  // Starting from plan, cycling goes side, front, perspective and back to plan. The label is the
  // view's name, or "perspective" when the pane shows the current view, and the comparison ignores
  // case.
  const char* expected[] = {"Side", "Front", "perspective", "Plan"};
  auto* label = child<QLabel>("pane1Label");
  for (const char* caption : expected) {
    window->cycleView(0);
    EXPECT_EQ(label->text().toStdString(),
              vl.showsCurrentView(0) ? "perspective" : vl.paneView(0)->name);
    EXPECT_EQ(label->text().toLower().toStdString(), QString(caption).toLower().toStdString());
  }
}

TEST_F(WindowTest, AutoSaveAfterMoreThan500Changes) {
  start();
  const std::string autoSave = folder.theatres() + "AutoSave.ttr";
  // lastSavedCount + 500 is not more than 500 changes, so no file appears. + 501 is, and the next
  // frame writes AutoSave.ttr in the theatre folder without resetting the count.
  theatre().modificationCount = window->document().lastSavedCount() + 500;
  frame();
  EXPECT_FALSE(exists(autoSave));
  theatre().modificationCount = window->document().lastSavedCount() + 501;
  const int count = theatre().modificationCount;
  frame();
  EXPECT_TRUE(exists(autoSave));
  EXPECT_EQ(theatre().modificationCount, count);
}

TEST_F(WindowTest, NoAutoSaveWhenEmbedded) {
  start({"-embed"});
  // FormResize enables rendering so the frame runs. Even with 501 changes, neither the frame nor
  // closing the window writes an automatic save.
  window->FormResize();
  theatre().modificationCount = window->document().lastSavedCount() + 501;
  frame();
  EXPECT_FALSE(exists(folder.theatres() + "AutoSave.ttr"));
  window->close();
  EXPECT_FALSE(exists(folder.theatres() + "AutoSave.ttr"));
}

TEST_F(WindowTest, ExceptionInAFrameStepIsReportedAndTheFrameGoesOn) {
  start();
  // The hook is called with each frame step's number. A throw at one step is logged, and the frame
  // still counts as drawn; once the hook is cleared, frames draw normally.
  window->frameStepHook = [](int line) {
    if (line == 172) throw std::runtime_error("injected");
  };
  const int drawn = window->framesDrawn();
  frame();
  EXPECT_EQ(window->framesDrawn(), drawn + 1);  // the later steps still ran
  EXPECT_NE(logText().find("Recoverable Error   Exception:run,line172:injected"),
            std::string::npos);
  window->frameStepHook = nullptr;
  frame();
  EXPECT_EQ(window->framesDrawn(), drawn + 2);
}

TEST_F(WindowTest, ExceptionInACommandEndsOnlyThatCommand) {
  start();
  // The hook throws for this one handler. default.ttr is removed first, so its absence shows the
  // command stopped, and status field 5 carries the exception text. With the hook cleared, the
  // same command writes the file.
  window->commandHook = [](const char* handler) {
    if (std::string(handler) == "fileMenuSaveTheatreAsDefaultClick")
      throw std::runtime_error("no disk");
  };
  std::filesystem::remove(folder.theatres() + "default.ttr");
  window->fileMenuSaveTheatreAsDefaultClick();
  EXPECT_FALSE(exists(folder.theatres() + "default.ttr"));
  EXPECT_EQ(window->statusText(5).toStdString(), "Exception:run,line530:no disk");
  window->commandHook = nullptr;
  window->fileMenuSaveTheatreAsDefaultClick();
  EXPECT_TRUE(exists(folder.theatres() + "default.ttr"));
}

TEST_F(WindowTest, SaveAsClubThenSaveWritesThereWithoutAsking) {
  start();
  window->windowMenu4PanelsClick();
  // The file dialog is answered with "club", which gains .ttr and becomes current. The file is
  // then removed so that its return shows Save wrote it, and met staying at 1 shows no dialog was
  // opened.
  modal.onNext([&](QDialog& d) { ModalDriver::pickFile(d, folder.path + "club"); });
  window->fileMenuSaveTheatreAsClick();
  EXPECT_EQ(modal.met, 1);
  EXPECT_EQ(window->document().currentFile(), folder.path + "club.ttr");
  ASSERT_TRUE(exists(folder.path + "club.ttr"));
  std::filesystem::remove(folder.path + "club.ttr");
  window->fileMenuSaveTheatreClick();
  EXPECT_EQ(modal.met, 1);
  EXPECT_TRUE(exists(folder.path + "club.ttr"));
}

// A report whose light has a huge pan and tilt makes a theatre that saves; a save that
// cannot be written says which file and why where the user looks.
TEST_F(WindowTest, ReportWithAHugePanSavesAndAFailedSaveSaysWhy) {
  const std::string rig = folder.path + "rig.csv";
  // A report of 28 fields per row under a "Handle" header. The last two fields carry the huge pan
  // and tilt, ±1e308.
  std::vector<std::string> fields(28);
  fields[0] = "900";
  fields[1] = "Orbit575";
  fields[5] = "100";
  fields[6] = "150";
  fields[7] = "100";
  fields[26] = "1e308";
  fields[27] = "-1e308";
  std::string row = fields[0];
  for (size_t i = 1; i < fields.size(); ++i) row += "," + fields[i];
  std::ofstream(rig) << "Handle\n" << row << "\n";
  start({"-csv", rig});
  modal.onNext([&](QDialog& d) { ModalDriver::pickFile(d, folder.path + "club"); });
  window->fileMenuSaveTheatreAsClick();
  ASSERT_TRUE(exists(folder.path + "club.ttr"));
  EXPECT_EQ(window->statusText(5).toStdString(), "Current theatre saved");

  // club.ttr is a plain file, so nothing can be written below it. Status field 5 names the path
  // and the system's ENOTDIR text.
  const std::string inside = folder.path + "club.ttr/inside.ttr";
  modal.onNext([&](QDialog& d) { ModalDriver::pickFile(d, inside); });
  window->fileMenuSaveTheatreAsClick();
  EXPECT_EQ(window->statusText(5).toStdString(),
            "Could not save theatre file " + inside + ": " + strerror(ENOTDIR));
}

TEST_F(WindowTest, SaveAfterSaveAsDefaultAsksForAName) {
  start();
  // Saving as default leaves no current file, so Save has to open the file dialog. Rejecting it
  // keeps the current file empty.
  window->fileMenuSaveTheatreAsDefaultClick();
  EXPECT_EQ(window->document().currentFile(), "");
  modal.onNext([](QDialog& d) { d.reject(); });
  window->fileMenuSaveTheatreClick();
  EXPECT_EQ(modal.met, 1);
  EXPECT_EQ(window->document().currentFile(), "");
}

TEST_F(WindowTest, NewOnAnUnmodifiedTheatreDoesNotAsk) {
  start();
  ASSERT_FALSE(window->document().isModified());
  // A name change does not touch the change count, so New replaces the theatre without asking.
  theatre().name = "replaced?";  // a mark that no change count sees
  window->fileMenuNewClick();
  QApplication::processEvents();
  EXPECT_EQ(modal.met, 0);
  ASSERT_NE(window->document().theatre(), nullptr);
  EXPECT_NE(theatre().name, "replaced?");
}

TEST_F(WindowTest, CancelOnSaveChangesKeepsEverything) {
  start();
  // markChanged makes the document modified. Cancel on the save-changes question keeps the same
  // theatre and count.
  theatre().markChanged();
  Theatre* before = &theatre();
  const int count = theatre().modificationCount;
  modal.onNext([](QDialog& d) { ModalDriver::press(d, "cancelButton"); });
  window->fileMenuNewClick();
  EXPECT_EQ(modal.met, 1);
  EXPECT_EQ(&theatre(), before);
  EXPECT_EQ(theatre().modificationCount, count);
}

TEST_F(WindowTest, AutoSaveDoesNotClearTheModifiedState) {
  start();
  // The automatic save leaves the document modified, so New still asks. No discards the changes,
  // and the new theatre starts unmodified.
  theatre().modificationCount = window->document().lastSavedCount() + 501;
  frame();
  ASSERT_TRUE(exists(folder.theatres() + "AutoSave.ttr"));
  modal.onNext([](QDialog& d) { ModalDriver::press(d, "noButton"); });
  window->fileMenuNewClick();
  EXPECT_EQ(modal.met, 1);
  EXPECT_FALSE(window->document().isModified());
}

TEST_F(WindowTest, ExportReportAppendsCsvUnlessPresent) {
  start();
  // "rig" gains .csv. "big.CSV" is kept as it is, so the extension check ignores case.
  modal.onNext([&](QDialog& d) { ModalDriver::pickFile(d, folder.path + "rig"); });
  window->fileMenuCreateReportClick();
  EXPECT_TRUE(exists(folder.path + "rig.csv")) << window->statusText(5).toStdString() << modal.met;
  modal.onNext([&](QDialog& d) { ModalDriver::pickFile(d, folder.path + "big.CSV"); });
  window->fileMenuCreateReportClick();
  EXPECT_TRUE(exists(folder.path + "big.CSV"));
  EXPECT_FALSE(exists(folder.path + "big.CSV.csv"));
}

TEST_F(WindowTest, SaveViewStoresSlotTwoAndRenamesAllSix) {
  start();
  window->windowMenu4PanelsClick();
  window->fileMenuSaveViewClick();
  auto* dialog = dynamic_cast<TsaveViewDialog*>(window->findChild<QDialog*>("TsaveViewDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  // The dialog's first name comes from the userView1 button's text.
  EXPECT_EQ(dialog->names()[0], child<QPushButton>("userView1")->text());
  ViewList& vl = *theatre().viewList;
  vl.currentView->setPosition(123, 456, 789);
  dialog->setNames({"A", "B", "C", "D", "E", "F"});
  // saveView2 stores the position in view entry 4: user view k lives in entry k + 2. The six names
  // go to entries 3–8 and to buttons userView1–6.
  dialog->findChild<QRadioButton*>("saveView2")->setChecked(true);
  dialog->findChild<QPushButton*>("saveButton")->click();
  EXPECT_FALSE(dialog->isVisible());
  int p[3];
  vl.entry(4)->getPosition(p);
  EXPECT_EQ(p[0], 123);
  EXPECT_EQ(p[1], 456);
  EXPECT_EQ(p[2], 789);
  const char* names[] = {"A", "B", "C", "D", "E", "F"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(vl.entry(i + 3)->name, names[i]);
    EXPECT_EQ(child<QPushButton>(("userView" + std::to_string(i + 1)).c_str())->text(), names[i]);
  }
}

TEST_F(WindowTest, ViewButtonsElideLongNamesAndSaveViewLinesUp) {
  start();
  window->windowMenu4PanelsClick();
  window->fileMenuSaveViewClick();
  auto* dialog = dynamic_cast<TsaveViewDialog*>(window->findChild<QDialog*>("TsaveViewDialog"));
  ASSERT_NE(dialog, nullptr);
  QApplication::processEvents();
  // Each radio button stands beside its own line of names.
  auto* names = dialog->findChild<QPlainTextEdit*>("viewName");
  ASSERT_NE(names, nullptr);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // For each of the six lines of the name box, the middle of the line and the middle of slot i's
    // radio button are compared in dialog coordinates, to within 2 pixels.
    QTextCursor at(names->document()->findBlockByNumber(i));
    const int lineMiddle = names->viewport()->mapTo(dialog, names->cursorRect(at).center()).y();
    QRadioButton* r = dialog->slot(i);
    const int radioMiddle = r->mapTo(dialog, r->rect().center()).y();
    EXPECT_NEAR(radioMiddle, lineMiddle, 2);
  }
  dialog->setNames({"Balcony", "B", "Stage left wing", "D", "E", "F"});
  dialog->findChild<QPushButton*>("saveButton")->click();
  // A long name is cut with "…" to fit its button; the tooltip and the next Save View keep it.
  for (const char* n : {"userView1", "userView3"}) {
    SCOPED_TRACE(n);
    auto* b = child<QPushButton>(n);
    QStyleOptionButton option;
    option.initFrom(b);
    option.rect = b->rect();
    // room is the content width the style gives the button. The elided text must fit in it and end
    // in U+2026, while the tooltip and the reopened dialog keep the full name.
    const int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
    EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), room);
    EXPECT_TRUE(b->text().endsWith(QChar(0x2026))) << b->text().toStdString();
  }
  EXPECT_EQ(child<QPushButton>("userView1")->toolTip(), "Balcony");
  EXPECT_EQ(child<QPushButton>("userView3")->toolTip(), "Stage left wing");
  EXPECT_EQ(child<QPushButton>("userView2")->text(), "B");
  EXPECT_EQ(child<QPushButton>("planView")->text(), "Plan");
  EXPECT_EQ(child<QPushButton>("frontView")->text(), "Front");
  window->fileMenuSaveViewClick();
  EXPECT_EQ(dialog->names()[0], "Balcony");
  EXPECT_EQ(dialog->names()[2], "Stage left wing");
  dialog->hide();
}

TEST_F(WindowTest, RunModeFollowsTheTesterOnLaterFrames) {
  // The settings the demo ships: only the tester offered and selected, its table sweeping pan,
  // tilt and colour of the demo lights.
  FileSettings demo(folder.theatres() + "demo-registry.reg");
  // The demo's settings are copied into the test store value by value, integers as integers and
  // the rest as strings.
  ASSERT_TRUE(demo.keyExists(kSimulatorKey));  // reads the file
  for (const auto& key : demo.keys())
    for (const auto& v : key.values)
      v.isInt ? store.writeInt(key.path, v.name, v.number)
              : store.writeString(key.path, v.name, v.text);
  start();
  ASSERT_TRUE(window->runMode());
  EXPECT_TRUE(window->dmxOn());
  EXPECT_EQ(window->dmxEngine().dmxSource, int(DmxSimulate));
  EXPECT_FALSE(child<QRadioButton>("dmxPanelButton4")->isHidden());
  EXPECT_TRUE(child<QRadioButton>("dmxPanelButton4")->isChecked());
  frame();
  const QImage first = window->paneImage(0).copy();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(theatre().dmxBuffer[5], 255);  // the first head's dimmer, held by a constant row
  // 1.5 s on the test clock moves the sweep far enough that more than 100 pixels of pane 0 change.
  clock.advance(1500);
  frame();
  const QImage later = window->paneImage(0);
  ASSERT_EQ(later.size(), first.size());
  int differing = 0;
  for (int y = 0; y < later.height(); ++y)
    for (int x = 0; x < later.width(); ++x)
      if (later.pixel(x, y) != first.pixel(x, y)) ++differing;
  EXPECT_GT(differing, 100);
}

TEST_F(WindowTest, ShutDownWritesTheBoundsAndAutoSave) {
  start();
  // After a move and resize, closing writes the bounds to the positions key and writes the
  // automatic save, and the document lets go of its theatre. "End of session" is logged only once
  // the window is destroyed.
  window->move(120, 130);
  window->resize(700, 500);
  QApplication::processEvents();
  const int left = window->x(), width = window->width();
  window->close();
  int32_t v = 0;
  ASSERT_EQ(store.readInt(kPositionsKey, "Left", v), SettingStatus::ok);
  EXPECT_EQ(v, left);
  ASSERT_EQ(store.readInt(kPositionsKey, "Width", v), SettingStatus::ok);
  EXPECT_EQ(v, width);
  EXPECT_TRUE(exists(folder.theatres() + "AutoSave.ttr"));
  EXPECT_EQ(window->document().theatre(), nullptr);
  window.reset();
  EXPECT_NE(logText().find("End of session"), std::string::npos);
}

// Exit writes the automatic save once (counted as files landing in the theatre folder).
TEST_F(WindowTest, ExitWritesTheAutomaticSaveOnce) {
  start();
  // Watches the theatre folder for files moved in and files closed after writing. It is
  // non-blocking, so the read loop ends once the queue is empty.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.theatres().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  window->close();
  int saves = 0;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      // A file written in place closes under its name; an atomic write moves in under it.
      if (e->len && std::string(e->name) == "AutoSave.ttr") ++saves;
      // Each event is a fixed header followed by len bytes of name, and the loop steps over both.
      p += sizeof(inotify_event) + e->len;
    }
  close(watch);
  // Exactly one event names AutoSave.ttr, so closing wrote the automatic save once.
  EXPECT_EQ(saves, 1);
}

// What a load says stays in the status bar: the quiet selection of the first user view and
// the start-up's mode switch do not wipe it.
TEST_F(WindowTest, LoadMessagesStayInTheStatusBar) {
  const std::string defaultTheatre = folder.theatres() + "default.ttr";
  const std::string kept = folder.path + "default.kept";
  // With default.ttr moved away, start-up fails to load it, and the status keeps that message
  // after start-up's mode switch. Once the file is put back, New reports that it loaded.
  std::filesystem::rename(defaultTheatre, kept);
  start();
  EXPECT_EQ(window->statusText(5).toStdString(), "Could not load <" + defaultTheatre + ">");
  std::filesystem::rename(kept, defaultTheatre);
  window->fileMenuNewClick();
  EXPECT_EQ(window->statusText(5).toStdString(), "New theatre loaded");
}

}  // namespace
