// Start-up from the settings store in its numbered steps, and shut-down.
#include "shell/tlmvrun.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <stdexcept>

#include "base/guard.h"
#include "base/runlog.h"
#include "model/globals.h"
#include "model/theatre.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "report/report.h"
#include "shell/panewidgets.h"
#include "shell/shelldialogs.h"
#include "shell/windowparts.h"

namespace lmv {
using namespace window;

void TlmvRun::AllFormsCreated() {
  startupSettings();
  startupTheatre();
  startupFrames();
}

// Steps 1 to 7: the command line, the log, the stored bounds and preferences.
void TlmvRun::startupSettings() {
  startupStep(1, [&] {
    resizeHandlerOn = false;
    move(50, 50);
    resize(540, 380);
    cl = parseCommandLine(arguments);
    doc.embedded = cl.embedded;
    if (cl.embedded) separatorBar->hide();
  });
  startupStep(2, [&] {
    prefs.folders = deriveFolders(programDir);
    log = std::make_unique<RunLog>(logFilePath(prefs.folders.program));
    logSystem("Start of session");
    logSystem("Software version %s", kProgramVersion);
  });
  startupStep(3, [&] {
    prefs.dmxOptions = kDmxOptionSerial;
    prefs.autoLoadDefault = 1;
    prefs.autoCenterObject = 0;
    prefs.cardBaseSegment = 0xd000;
    prefs.serialPort = 1;
  });
  startupStep(4, [&] {
    if (cl.embedded) return;
    WindowBounds b;
    std::string error = readPositions(store, b);
    move(b.left, b.top);
    resize(b.width, b.height);
    if (!error.empty()) throw std::runtime_error(error);
  });
  startupStep(5, [&] {
    std::string error = readPreferences(store, prefs);
    if (!error.empty()) throw std::runtime_error(error);
  });
  startupStep(6, [&] {
    std::string error = readLogLevel(store, run);
    if (log) log->setLevel(run.logLevel);
    if (!error.empty()) throw std::runtime_error(error);
  });
  startupStep(7, [&] {
    prefsForm.autoLoadDefault = prefs.autoLoadDefault != 0;
    prefsForm.autoCenter = prefs.autoCenterObject != 0;
    dmx.dmxOptions = prefs.dmxOptions;
    applyDmxOptions();
    if (dialogs) dialogs->setDmxOptionBoxes(dmx.dmxOptions);
  });
}

// Steps 8 to 11: the client area laid out, and the theatre loaded or made.
void TlmvRun::startupTheatre() {
  startupStep(8, [&] {
    // The window is still hidden: lay out its client area for its size now.
    if (layout()) layout()->activate();
    views->move(kColumnLeft, views->y());
    palette->move(kColumnLeft, palette->y());
    modePanel->move(kGroupLeft, modePanel->y());
    runModePanel->move(kGroupLeft, runModePanel->y());
    const int left = views->x() + views->width() + 8;
    panes[0]->setGeometry(left, views->y(), std::max(0, client->width() - 8 - left),
                          panes[0]->height());
  });
  startupStep(9, [&] {
    fileOpen->setDirectory(q(prefs.folders.theatres));
    fileSave->setDirectory(q(prefs.folders.theatres));
    doc.autoCenterObject = prefs.autoCenterObject;
    doc.places.theatreFolder = prefs.folders.theatres;
    doc.places.defaultTheatreName = prefs.folders.defaultTheatreName;
    doc.places.autoSaveName = prefs.folders.autoSaveName;
    doc.places.fixtureFolder = prefs.folders.fixtures;
    doc.places.extensionFolder = prefs.folders.extensions;
    if (!cl.fileArgument.empty() && cl.csv) {
      doc.buildEmpty();
      importReport(*doc.theatre(), cl.fileArgument);
      selectDmxSource(DmxFile);
    } else if (!cl.fileArgument.empty()) {
      doc.load(cl.fileArgument);
    } else if (prefsForm.autoLoadDefault) {
      fileMenuNewClick();
    }
  });
  startupStep(10, [&] {
    // The empty stand-in reads its fixtures quietly: why the load failed stays readable.
    if (!doc.theatre()) keepingStatus([&] { doc.buildEmpty(); });
  });
  startupStep(11, [&] {
    state.smoke = doc.theatre()->globals->smokeLevel();
    menuSmoke->setText(q(smokeCaption(state.smoke)));
    setViewButtonCaptions(false);
  });
}

// Steps 12 to 17: frame pacing, run mode laid out, the DMX source, the bus, and shown.
void TlmvRun::startupFrames() {
  startupStep(12, [&] {
    // The frame loop: the render timer marks frames due, the idle timer draws them.
    background = 0;
  });
  startupStep(13, [&] {
    std::string error = readPreferenceExtras(store, extras);
    prefsForm.colors = extras.colors;
    background = extras.backgroundColor;
    if (dialogs) dialogs->setDistances(extras);
    if (!error.empty()) throw std::runtime_error(error);
  });
  startupStep(14, [&] {
    run.serialBaud = 38400;
    run.serialTimeout = 2000;
    renderScheduler.setInterval(100);
    std::string error = readRunSettings(store, run);
    renderScheduler.setInterval(run.renderDelay);
    if (!error.empty()) throw std::runtime_error(error);
  });
  startupStep(15, [&] {
    if (layout()) layout()->activate();  // the bounds read in step 4 apply to the client area
    centerTracker.remember(width(), height());
    session.groupEditMode = false;
    dmx.cardWindowAddress = uint32_t(prefs.cardBaseSegment) * 16;
    dmx.dmxCardFolder = prefs.folders.dmxCard;
    dmx.loadSimulatorTable();
    keepingStatus([&] { windowMenu1PanelClick(); });
    drawArea = drawingArea(anchorRect(false), client->width(), client->height(), client->height(),
                           false, cl.embedded);
    setCenterButtonRect(centerButtonPosInit(drawArea));
    applyColors();
    applySmoke(doc.theatre()->globals->smokeLevel());
    if (run.dmxSource >= 0 && !cl.csv) selectDmxSource(run.dmxSource);
  });
  startupStep(16, [&] {
    if (!cl.embedded) selectViewQuietly(3);
    resizeHandlerOn = true;
  });
  startupStep(16, [&] { registerBus(); });
  startupStep(17, [&] {
    if (!cl.embedded) show();
  });
}

void TlmvRun::FormDestroy() {
  if (destroyed) return;
  destroyed = true;
  renderScheduler.stop();
  idleTimer.stop();
  paletteClickTimer.stop();
  guarded(kUnit, 901, [&] {
    WindowBounds b{x(), y(), width(), height()};
    writePositions(store, b);
  });
  // The automatic save at exit (not when embedded) is the close's own.
  guarded(kUnit, 902, [&] { doc.close(); });
}

void TlmvRun::closeEvent(QCloseEvent* event) {
  FormDestroy();
  event->accept();
}

}  // namespace lmv
