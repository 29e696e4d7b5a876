#include "shell/tlmvrun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "base/runlog.h"
#include "dmx/networksource.h"
#include "model/content.h"
#include "model/coordinates.h"
#include "model/dialogedits.h"
#include "model/editsession.h"
#include "model/globals.h"
#include "model/light.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "model/walls.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "values/value.h"
#ifdef LMV_HAVE_OLA
#include "platform/ola/oladmxsource.h"
#endif
#include "base/guard.h"
#include "platform/qt/qimagecanvas.h"
#include "platform/settings.h"
#include "report/report.h"
#include "shell/diagnosticsbus.h"
#include "shell/lmvbus.h"
#include "shell/panewidgets.h"
#include "shell/shelldialogs.h"
#include "shell/smalldialogs.h"

namespace lmv {
namespace {

constexpr const char* kUnit = "run";
const char* const kViewButtonNames[9] = {"planView",  "sideView",  "frontView",
                                         "userView1", "userView2", "userView3",
                                         "userView4", "userView5", "userView6"};
const char* const kStandardViewCaptions[3] = {"Plan", "Side", "Front"};
const char* const kDmxButtonNames[6] = {"dmxPanelButton1", "dmxPanelButton2", "dmxPanelButton3",
                                        "dmxPanelButton5", "dmxPanelButton4", "dmxPanelButton6"};
// Index into dmxButtons by caption.
enum DmxButton { Off = 0, Rs232 = 1, Card = 2, Simulator = 3, Tester = 4, Network = 5 };
const char* const kDmxCaptions[6] = {"Off", "RS232", "Card", "Simulator", "Tester", "Network"};

// Layout of the left column, in client pixels.
constexpr int kColumnLeft = 8;
constexpr int kColumnWidth = 120;
constexpr int kGroupLeft = 3;
constexpr int kGroupWidth = 125;

QString q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string s(const QString& text) {
  return text.toStdString();
}

DmxPlatform dmxPlatform(SettingsStore& settings) {
  DmxPlatform p;
  p.settings = &settings;
#ifdef LMV_HAVE_OLA
  p.newNetworkSource = [] { return std::make_unique<OlaDmxSource>(); };
#endif
  return p;
}

void boxSize(Theatre& t, int box[3]) {
  double size[3] = {0, 0, 0};
  t.walls->size->get(size);
  for (int i = 0; i < 3; ++i) box[i] = int(size[i]);
}

}  // namespace

TlmvRun::TlmvRun(SettingsStore& settings, std::string programFolder, std::vector<std::string> args,
                 QWidget* parent)
    : QMainWindow(parent),
      store(settings),
      programDir(std::move(programFolder)),
      arguments(std::move(args)),
      dmx(dmxPlatform(settings)),
      doc(*this),
      frames(currentClock()) {
  setObjectName("TlmvRun");
  setWindowTitle(QString("%1 %2").arg(kProductName, kProgramVersion));
  for (int i = 0; i < 4; ++i) {
    paneBitmaps[size_t(i)] = std::make_unique<QImageCanvas>(0, 0);
    paneCanvasPtrs[i] = paneBitmaps[size_t(i)].get();
  }
  doc.paneCanvases = paneCanvasPtrs;
  renderScheduler.setObjectName("renderScheduler");
  renderScheduler.setInterval(100);
  connect(&renderScheduler, &QTimer::timeout, this, [this] { renderSchedulerTimer(); });
  // A zero-interval timer fires once the event queue is empty: the frame runs when idle.
  idleTimer.setSingleShot(true);
  idleTimer.setInterval(0);
  connect(&idleTimer, &QTimer::timeout, this, [this] { idleFrame(); });
  paletteClickTimer.setObjectName("paletteClickTimer");
  paletteClickTimer.setSingleShot(true);
  paletteClickTimer.setTimerType(Qt::PreciseTimer);
  connect(&paletteClickTimer, &QTimer::timeout, this, [this] { paletteClickTimeout(); });
  frames.guard = [this](FrameStep step, const std::function<void()>& body) {
    // The frame's steps keep the lines they had in the log when the window ran them itself.
    static constexpr int kLines[] = {106, 104, 171, 172, 173, 175};
    // A pane still holding its picture would make the canvas copy the whole image before it
    // draws again (the pixels are shared); step 174 hands the new pictures over.
    if (step == FrameStep::Clear)
      for (int i = 0; i < (runMode() ? 1 : 4); ++i) panes[i]->releaseImage();
    return frameStep(kLines[int(step)], body);
  };
  buildControls();
  buildMenus();
  setStatusSink([this](const char* text) { setStatusPanel(5, QString::fromUtf8(text)); });
  // The window sees its keys, wheel and middle button before its controls do.
  qApp->installEventFilter(this);
}

TlmvRun::~TlmvRun() {
  qApp->removeEventFilter(this);
  // The children outlive this object's own members: a line edit losing the focus while the
  // base class deletes it would call back into a window that is already half gone.
  for (QObject* child : findChildren<QObject*>())
    QObject::disconnect(child, nullptr, this, nullptr);
  bus.reset();
  if (cursorOverridden) QApplication::restoreOverrideCursor();
  FormDestroy();
  setStatusSink(nullptr);
  logSystem("End of session");
  log.reset();  // the log closes last
}

// ---------------------------------------------------------------------------------------------
// Controls

void TlmvRun::buildControls() {
  client = new QWidget(this);
  client->setObjectName("client");
  client->setAutoFillBackground(true);
  setCentralWidget(client);

  separatorBar = new QFrame(client);
  separatorBar->setObjectName("separatorBar");
  separatorBar->setFrameShape(QFrame::HLine);
  separatorBar->setFrameShadow(QFrame::Sunken);
  separatorBar->setGeometry(0, 0, 532, 2);

  views = new QGroupBox(client);
  views->setObjectName("views");
  views->setGeometry(kColumnLeft, 8, kColumnWidth, 96);
  for (int i = 0; i < 9; ++i) {
    auto* b =
        new QPushButton(i < 3 ? kStandardViewCaptions[i] : std::to_string(i - 2).c_str(), views);
    b->setObjectName(kViewButtonNames[i]);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(4 + (i % 3) * 38, 8 + (i / 3) * 28, 36, 24);
    connect(b, &QPushButton::pressed, this, [this, i] { viewButtonClick(i); });
    viewButtons[i] = b;
    setViewCaption(i, b->text());
  }

  palette = new QGroupBox(client);
  palette->setObjectName("palette");
  palette->setGeometry(kColumnLeft, 8, kColumnWidth, 96);
  const char* paletteNames[5] = {"movingHead", "movingMirror", "truss", "riser", "group"};
  const char* paletteCaptions[5] = {"M Hd", "M Mir", "Truss", "Riser", "Group"};
  const int paletteKinds[5] = {AddMovingHead, AddMovingMirror, AddTruss, AddRiser, AddGroup};
  for (int i = 0; i < 5; ++i) {
    auto* b = new PaletteButton(paletteCaptions[i], palette);
    b->setObjectName(paletteNames[i]);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(4 + (i % 3) * 38, 8 + (i / 3) * 28, 36, 24);
    const int kind = paletteKinds[i];
    if (kind == AddGroup) {
      b->onPress = [this](Qt::MouseButton) {
        command("groupMouseDown", 710, [&] { session.groupPress(); });
      };
      b->onRelease = [this](Qt::MouseButton button) {
        if (button != Qt::LeftButton) return;
        command("groupClick", 711, [&] { session.groupRelease(currentClock().nowMs()); });
      };
    } else {
      b->onPress = [this, kind](Qt::MouseButton button) {
        if (button != Qt::RightButton) return;
        command("paletteMouseDown", 712, [&] { session.paletteRightPress(kind); });
      };
      b->onRelease = [this, kind](Qt::MouseButton button) {
        const Button which = button == Qt::RightButton    ? Button::Right
                             : button == Qt::MiddleButton ? Button::Middle
                                                          : Button::Left;
        command("paletteMouseUp", 713,
                [&] { session.paletteRelease(kind, which, currentClock().nowMs()); });
      };
    }
    paletteButtons[i] = b;
  }
  palette->hide();

  auto modeGroup = [this](const char* name, QRadioButton*& runItem, QRadioButton*& designItem) {
    auto* g = new QGroupBox("Mode (F2)", client);
    g->setObjectName(name);
    g->setGeometry(kGroupLeft, 108, kGroupWidth, 44);
    runItem = new QRadioButton("Run", g);
    runItem->setGeometry(8, 18, 50, 20);
    designItem = new QRadioButton("Design", g);
    designItem->setGeometry(60, 18, 62, 20);
    runItem->setFocusPolicy(Qt::NoFocus);
    designItem->setFocusPolicy(Qt::NoFocus);
    return g;
  };
  modePanel = modeGroup("modePanel", modeRun, modeDesign);
  runModePanel = modeGroup("runModePanel", runModeRun, runModeDesign);
  // The shown group's other item switches mode; its own item is set without a click.
  connect(modeDesign, &QRadioButton::clicked, this, [this] { windowMenu4PanelsClick(); });
  connect(runModeRun, &QRadioButton::clicked, this, [this] { windowMenu1PanelClick(); });
  runModePanel->hide();

  fixtureLockPanel = new QGroupBox("Lock (F6)", client);
  fixtureLockPanel->setObjectName("fixtureLockPanel");
  fixtureLockPanel->setGeometry(kGroupLeft, 156, kGroupWidth, 78);
  const char* lockCaptions[3] = {"None", "Trusses", "All"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(lockCaptions[i], fixtureLockPanel);
    r->setObjectName(QString("lock%1").arg(lockCaptions[i]));
    r->setGeometry(8, 18 + i * 18, kGroupWidth - 12, 18);
    r->setFocusPolicy(Qt::NoFocus);
    if (i == 0) r->setChecked(true);
    connect(r, &QRadioButton::clicked, this, [this, i] { session.lock = i; });
    lockButtons[i] = r;
  }
  fixtureLockPanel->hide();

  smokePanel = new QGroupBox("Smoke  (F4)", client);
  smokePanel->setObjectName("smokePanel");
  smokePanel->setGeometry(kGroupLeft, 156, kGroupWidth, 48);
  smokeAdjust = new QSlider(Qt::Horizontal, smokePanel);
  smokeAdjust->setObjectName("smokeAdjust");
  smokeAdjust->setRange(0, 100);
  smokeAdjust->setGeometry(6, 20, 80, 20);
  smokeAdjust->setFocusPolicy(Qt::NoFocus);
  smokeValue = new QLineEdit("0", smokePanel);
  smokeValue->setObjectName("smokeValue");
  smokeValue->setGeometry(90, 18, 30, 22);
  connect(smokeAdjust, &QSlider::valueChanged, this, [this](int v) {
    if (!smokeGuard) command("smokeAdjustChange", 40, [&] { applySmoke(v); });
  });
  connect(smokeValue, &QLineEdit::editingFinished, this, [this] {
    int v = 0;
    if (smokeGuard) return;
    // A level out of range is refused with a word in the status bar; the box shows the level.
    std::string refused;
    if (!checkBoxRange(s(smokeValue->text()), "Smoke", kSmokeRange, refused)) {
      command("smokeValueChange", 42, [&] {
        logStatus("%s", refused.c_str());
        if (Theatre* t = doc.theatre())
          smokeValue->setText(QString::number(t->globals->smokeLevel()));
      });
      return;
    }
    if (sscanf(smokeValue->text().toUtf8().constData(), "%d", &v) != 1) return;
    command("smokeValueChange", 41, [&] { applySmoke(v); });
  });

  dmxPanel = new QGroupBox("DMX (F5)", client);
  dmxPanel->setObjectName("dmxPanel");
  dmxPanel->setGeometry(kGroupLeft, 208, kGroupWidth, 130);
  const int dmxSources[6] = {DmxOff, DmxRs232, DmxCard, DmxFile, DmxSimulate, DmxNetwork};
  for (int i = 0; i < 6; ++i) {
    auto* r = new QRadioButton(kDmxCaptions[i], dmxPanel);
    r->setObjectName(kDmxButtonNames[i]);
    r->setGeometry(8, 18 + 18 * i, kGroupWidth - 12, 18);
    r->setFocusPolicy(Qt::NoFocus);
    const int source = dmxSources[i];
    connect(r, &QRadioButton::clicked, this, [this, source] {
      if (dmxGuard) return;
      command("dmxPanelClick", 50, [&] { selectDmxSource(source); });
    });
    dmxButtons[i] = r;
  }
  dmxButtons[Off]->setChecked(true);

  centerButton = new CenterButton(client);
  centerButton->setObjectName("centerButton");
  centerButton->setToolTip("Drag to resize views");
  centerButton->setFocusPolicy(Qt::NoFocus);
  centerButton->resize(kCenterButtonWidth, kCenterButtonHeight);
  centerButton->onRelease = [this](int x, int y) {
    command("centerButtonMouseUp", 60, [&] { centerButtonRelease(x, y); });
  };
  centerButton->onHover = [this] {
    command("centerButtonMouseMove", 61, [&] { endInteraction(); });
  };
  centerButton->hide();

  for (int i = 0; i < 4; ++i) {
    panes[i] = new PaneView(client);
    panes[i]->setObjectName(QString("pane%1").arg(i + 1));
    paneLabels[i] = new PaneCaption(client);
    paneLabels[i]->setObjectName(QString("pane%1Label").arg(i + 1));
    paneLabels[i]->onClick = [this, i] { command("paneLabelClick", 70, [&] { cycleView(i); }); };
    paneLabels[i]->hide();
    if (i > 0) panes[i]->hide();
    auto which = [](Qt::MouseButton b) {
      return b == Qt::RightButton ? Button::Right
                                  : (b == Qt::MiddleButton ? Button::Middle : Button::Left);
    };
    panes[i]->onPress = [this, i, which](Qt::MouseButton b, int x, int y) {
      command("paneMouseDown", 700, [&] { session.press(i, x, y, which(b)); });
    };
    panes[i]->onMove = [this, i](int x, int y) {
      command("paneMouseMove", 701, [&] { session.move(i, x, y); });
    };
    panes[i]->onRelease = [this, i, which](Qt::MouseButton b, int x, int y) {
      command("paneMouseUp", 702,
              [&] { session.release(i, x, y, which(b), currentClock().nowMs()); });
    };
  }

  logo = new LogoPicture(client);
  logo->setObjectName("logo");
  logo->setGeometry(kColumnLeft, 300, kColumnWidth, 100);
  logo->hide();

  status = new QStatusBar(this);
  status->setObjectName("status");
  status->setSizeGripEnabled(false);
  const int widths[6] = {40, 40, 40, 40, 40, 50};
  for (int i = 0; i < 6; ++i) {
    statusPanels[i] = new QLabel(status);
    statusPanels[i]->setObjectName(QString("statusPanel%1").arg(i));
    statusPanels[i]->setMinimumWidth(widths[i]);
    statusPanels[i]->setFrameShape(QFrame::Panel);
    statusPanels[i]->setFrameShadow(QFrame::Sunken);
    status->addWidget(statusPanels[i], i == 5 ? 1 : 0);
  }
  setStatusBar(status);
}

QAction* TlmvRun::menuItem(QMenu* menu, const char* name, const char* caption,
                           void (TlmvRun::*handler)()) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  return a;
}

void TlmvRun::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("mainMenu");
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("fileMenu");
  auto designOnly = [this](QAction* a) {
    designOnlyItems.push_back(a);
    return a;
  };
  designOnly(menuItem(file, "fileMenuNew", "&New Theatre", &TlmvRun::fileMenuNewClick));
  menuItem(file, "fileMenuOpenTheatre", "&Open Theatre...", &TlmvRun::fileMenuOpenTheatreClick);
  designOnly(
      menuItem(file, "fileMenuSaveTheatre", "&Save Theatre", &TlmvRun::fileMenuSaveTheatreClick));
  designOnly(menuItem(file, "fileMenuSaveTheatreAsDefault", "Save Theatre as &Default",
                      &TlmvRun::fileMenuSaveTheatreAsDefaultClick));
  designOnly(menuItem(file, "fileMenuSaveTheatreAs", "Save Theatre &As...",
                      &TlmvRun::fileMenuSaveTheatreAsClick));
  designOnly(menuItem(file, "fileMenuSaveView", "Save &View...", &TlmvRun::fileMenuSaveViewClick));
  file->addSeparator();
  designOnly(menuItem(file, "fileMenuCreateReport", "&Export Report",
                      &TlmvRun::fileMenuCreateReportClick));
  designOnly(menuItem(file, "ReadReport", "&Import Report", &TlmvRun::ReadReportClick));
  menuItem(file, "fileMenuImportGdtf", "Import Fixture (GDTF)...",
           &TlmvRun::fileMenuImportGdtfClick);
  designOnly(
      menuItem(file, "fileMenuImportMvr", "Import Rig (MVR)...", &TlmvRun::fileMenuImportMvrClick));
  designOnly(
      menuItem(file, "fileMenuExportMvr", "Export Rig (MVR)...", &TlmvRun::fileMenuExportMvrClick));
  file->addSeparator();
  menuItem(file, "fileMenuExit", "E&xit", &TlmvRun::fileMenuExitClick);

  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("editMenu");
  editMenuRun = menuItem(edit, "editMenuRun", "&Run Mode", &TlmvRun::windowMenu1PanelClick);
  editMenuEdit = menuItem(edit, "editMenuEdit", "&Design Mode", &TlmvRun::windowMenu4PanelsClick);
  editMenuRun->setCheckable(true);
  editMenuEdit->setCheckable(true);
  edit->addSeparator();
  undoItems.push_back(
      menuItem(edit, "editMenuUndo", "Undo Edit (Ctrl-Z)", &TlmvRun::editMenuUndoClick));
  undoItems.push_back(
      menuItem(edit, "editMenuRedo", "Redo Edit (Shift-Ctrl-Z)", &TlmvRun::editMenuRedoClick));
  undoItems.push_back(
      menuItem(edit, "editMenuClearUndo", "Clear Undo List", &TlmvRun::editMenuClearUndoClick));

  QMenu* window = bar->addMenu("&Window");
  window->setObjectName("windowMenu");
  menuItem(window, "windowMenu1Panel", "&1 Panel", &TlmvRun::windowMenu1PanelClick);
  menuItem(window, "windowMenu4Panels", "&4 Panels", &TlmvRun::windowMenu4PanelsClick);

  advancedMenu = bar->addMenu("&Advanced");
  advancedMenu->setObjectName("advancedMenu");
  menuItem(advancedMenu, "fileMenuRefreshFixtures", "&Refresh Fixtures",
           &TlmvRun::fileMenuRefreshFixturesClick);
  dmxSimulatorItem = designOnly(
      menuItem(advancedMenu, "dmxSimulator", "&DMX Simulator...", &TlmvRun::dmxSimulatorClick));
  menuItem(advancedMenu, "serialComm", "&Serial Comm...", &TlmvRun::serialCommClick);
  designOnly(
      menuItem(advancedMenu, "fileMenuConfig", "&Preferences...", &TlmvRun::fileMenuConfigClick));

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("helpMenu");
  menuItem(help, "contents", "Contents", &TlmvRun::contentsClick);
  menuItem(help, "implementation", "&Release Notes", &TlmvRun::implementationClick);
  menuItem(help, "helpMenuAbout", "About...", &TlmvRun::helpMenuAboutClick);

  // Hidden top-level items that keep the mode, smoke and DMX state in their captions.
  auto hidden = [bar](const char* name, const char* caption) {
    QAction* a = bar->addAction(caption);
    a->setObjectName(name);
    a->setCheckable(true);
    a->setVisible(false);
    return a;
  };
  menuRun = hidden("menuBarRun", "&Run");
  menuEdit = hidden("menuBarEdit", "&Edit");
  menuSmoke = hidden("menuBarSmoke", "S&moke");
  connect(menuSmoke, &QAction::triggered, this, [this] { menuBarSmokeClick(); });
  menuDmx = hidden("menuBarDmx", "&DMX=Off(F5)");

  fileOpen = new QFileDialog(this);
  fileOpen->setObjectName("fileOpen");
  fileOpen->setOption(QFileDialog::DontUseNativeDialog);
  fileOpen->setAcceptMode(QFileDialog::AcceptOpen);
  fileOpen->setFileMode(QFileDialog::ExistingFile);
  fileOpen->setNameFilters({"Theatre files (*.ttr)", "Personality files (*.per)",
                            "Report files (*.csv)", "All files (*)"});
  fileSave = new QFileDialog(this);
  fileSave->setObjectName("fileSave");
  fileSave->setOption(QFileDialog::DontUseNativeDialog);
  fileSave->setAcceptMode(QFileDialog::AcceptSave);
  fileSave->setFileMode(QFileDialog::AnyFile);
  fileSave->setNameFilters({"Theatre files (*.ttr)", "Report files (*.csv)", "All files (*)"});
}

void TlmvRun::setStatusPanel(int panel, const QString& text) {
  if (panel >= 0 && panel < 6 && statusPanels[panel]) statusPanels[panel]->setText(text);
}

QString TlmvRun::statusText(int panel) const {
  return panel >= 0 && panel < 6 ? statusPanels[panel]->text() : QString();
}

ShellDialogs& TlmvRun::setShellDialogs(std::unique_ptr<ShellDialogs> d) {
  dialogs = std::move(d);
  return *dialogs;
}

QDialog* TlmvRun::form(const char* name) const {
  return findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
}

TsaveViewDialog* TlmvRun::saveViewDialog() const {
  return dynamic_cast<TsaveViewDialog*>(form("TsaveViewDialog"));
}

// ---------------------------------------------------------------------------------------------
// Guards

bool TlmvRun::command(const char* handler, int line, const std::function<void()>& body) {
  return guarded(kUnit, line, [&] {
    if (commandHook) commandHook(handler);
    body();
  });
}

bool TlmvRun::frameStep(int line, const std::function<void()>& body) {
  return guarded(kUnit, line, [&] {
    if (frameStepHook) frameStepHook(line);
    body();
  });
}

void TlmvRun::startupStep(int line, const std::function<void()>& body) {
  guarded(kUnit, line, body);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

void TlmvRun::AllFormsCreated() {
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
    menuSmoke->setText(QString("S&moke=%1(F4)").arg(doc.theatre()->globals->smokeLevel()));
    setViewButtonCaptions(false);
  });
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

// ---------------------------------------------------------------------------------------------
// Document host

void TlmvRun::theatreBuilt(Theatre& t, bool loaded) {
  if (loaded) setViewButtonCaptions(true);
  applyColors();
  setPaneRects();
  (void)t;
}

void TlmvRun::captionChanged(const std::string& caption) {
  setWindowTitle(q(caption));
}

void TlmvRun::selectFirstUserView() {
  selectViewQuietly(3);
}

// The view that a load or the start-up selects by itself is no change of the user's: a theatre
// just loaded must not ask "Save changes?".
void TlmvRun::selectViewQuietly(int index) {
  Theatre* t = doc.theatre();
  if (!t) return;
  const int count = t->modificationCount;
  keepingStatus([&] { viewButtonClick(index); });
  if (doc.theatre() == t) t->modificationCount = count;
}

void TlmvRun::keepingStatus(const std::function<void()>& body) {
  const QString said = statusText(5);
  body();
  setStatusPanel(5, said);
}

void TlmvRun::theatreClosing() {
  session.theatreClosing();
  if (dialogs) dialogs->closeTheatreWindows();
}

void TlmvRun::setViewButtonCaptions(bool fromLoad) {
  Theatre* t = doc.theatre();
  if (!t) return;
  ViewList& vl = *t->viewList;
  if (fromLoad) {
    for (int i = 0; i < 9 && i < vl.entryCount(); ++i) {
      setViewCaption(i, q(vl.entry(i)->name));
      viewButtons[i]->setAutoExclusive(false);
      viewButtons[i]->setChecked(false);
      viewButtons[i]->setAutoExclusive(true);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) setViewCaption(i, kStandardViewCaptions[i]);
  for (int i = 3; i < 9; ++i) {
    ViewEntry* v = vl.entry(i);
    setViewCaption(i, v ? q(v->name) : QString::number(i - 2));
  }
}

void TlmvRun::setViewCaption(int button, const QString& name) {
  QPushButton* b = viewButtons[button];
  // A name wider than the small button is cut with "…"; the whole name is its tooltip.
  QStyleOptionButton option;
  option.initFrom(b);
  option.rect = b->rect();
  const int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
  b->setText(b->fontMetrics().elidedText(name, Qt::ElideRight, room));
  b->setToolTip(name);
  b->setProperty("viewName", name);
}

QString TlmvRun::viewCaption(int button) const {
  return viewButtons[button]->property("viewName").toString();
}

// ---------------------------------------------------------------------------------------------
// Settings applied to the window

void TlmvRun::applyColors() {
  Theatre* t = doc.theatre();
  if (!t) return;
  int colors[6][3];
  colorsFromFields(prefsForm.colors, colors);
  t->globals->setColors(colors);
}

void TlmvRun::applyDmxOptions() {
  const int o = dmx.dmxOptions;
  dmxButtons[Tester]->setVisible(o & kDmxOptionTester);
  dmxButtons[Card]->setEnabled(o & kDmxOptionCard);
  dmxButtons[Rs232]->setEnabled(o & kDmxOptionSerial);
  dmxButtons[Network]->setVisible(o & kDmxOptionNetwork);
  dmxSimulatorItem->setEnabled((o == kDmxOptionTester) && !runMode());
  // A source no longer offered stops driving the rig.
  if (dmxOn() && !sourceOffered(dmx.dmxSource, o)) selectDmxSource(DmxOff);
}

void TlmvRun::selectDmxSource(int source) {
  int button = Off;
  const char* caption = "&DMX=Off(F5)";
  switch (source) {
    case DmxSimulate:
      button = Tester;
      caption = "&DMX=Simulate(F5)";
      break;
    case DmxCard:
      button = Card;
      caption = "&DMX=Card(F5)";
      break;
    case DmxRs232:
      button = Rs232;
      caption = "&DMX=RS232(F5)";
      break;
    case DmxFile:
      button = Simulator;
      caption = "&DMX=File(F5)";
      break;
    case DmxNetwork:
      button = Network;
      caption = "&DMX=Network(F5)";
      break;
    default:
      source = DmxOff;
      break;
  }
  dmx.selectSource(source);
  dmxButtons[button]->setChecked(true);
  menuDmx->setText(caption);
  menuDmx->setChecked(source != DmxOff);
}

void TlmvRun::applySmoke(int level) {
  Theatre* t = doc.theatre();
  if (!t) return;
  smokeGuard = true;
  // Setting the level it already has would only count as a change of the document.
  if (t->globals->smokeLevel() != level) {
    t->undo->beginStep();
    t->globals->setSmoke(level);
  }
  menuSmoke->setText(QString("S&moke=%1(F4)").arg(level));
  smokeAdjust->setValue(level);
  smokeValue->setText(QString::number(level));
  smokeGuard = false;
}

void TlmvRun::endInteraction() {
  session.endInteraction();
}

bool TlmvRun::runMode() const {
  return menuRun->isChecked();
}

bool TlmvRun::dmxOn() const {
  return menuDmx->isChecked();
}

int TlmvRun::renderInterval() const {
  return renderScheduler.interval();
}

// ---------------------------------------------------------------------------------------------
// Frame loop

void TlmvRun::scheduleIdle() {
  if (!idleTimer.isActive()) idleTimer.start();
}

void TlmvRun::renderSchedulerTimer() {
  due = true;
  scheduleIdle();
}

void TlmvRun::idleFrame() {
  if (!rendering) {
    renderScheduler.stop();
    return;
  }
  if (!renderScheduler.isActive()) renderScheduler.start();
  if (!due) return;
  due = false;
  Theatre* t = doc.theatre();
  if (!t) return;
  frameStep(103, [&] {
    if (doc.autoSaveDue()) doc.autoSave();
  });
  const bool run1 = runMode();
  frames.backgroundColor = background;
  const FrameResult r = frames.tick(*t, run1 && dmxOn() ? &dmx : nullptr);
  if (!r.drawn) return;  // nothing changed: the panes keep their pictures
  frameStep(174, [&] {
    for (int i = 0; i < (run1 ? 1 : 4); ++i) panes[i]->setImage(paneBitmaps[size_t(i)]->image());
  });
  ++drawnFrames;
  frameStep(108, [&] {
    const Clock& clock = currentClock();
    times.record(clock.nowUs() - r.startUs);
    stats.record(r.startMs, clock.nowMs());
    setStatusPanel(3, QString("%1ms").arg(stats.average()));
    setStatusPanel(4, QString("%1/s").arg(stats.rate()));
  });
}

const QImage& TlmvRun::paneImage(int pane) const {
  return panes[pane]->image();
}

// ---------------------------------------------------------------------------------------------
// Layout

PixelRect TlmvRun::anchorRect(bool run1) const {
  const QGroupBox* a = run1 ? views : palette;
  return {a->x(), a->y(), a->width(), a->height()};
}

PixelRect TlmvRun::centerButtonRect() const {
  return {centerButton->x(), centerButton->y(), centerButton->width(), centerButton->height()};
}

void TlmvRun::setCenterButtonRect(const PixelRect& r) {
  centerButton->setGeometry(r.left, r.top, r.width, r.height);
}

void TlmvRun::centerButtonRelease(int x, int y) {
  PixelRect b = centerButtonRect();
  if (!clipCenterButtonPosition(b, x, y, drawArea)) return;
  setCenterButtonRect(b);
  windowMenu4PanelsClick();
}

void TlmvRun::resizeBitmap(int i, int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  QImageCanvas& c = *paneBitmaps[size_t(i)];
  if (c.width() != w || c.height() != h) c.resize(w, h);
}

void TlmvRun::setPaneRects() {
  Theatre* t = doc.theatre();
  if (!t) return;
  const int n = runMode() ? 1 : 4;
  t->paneCount = n;
  for (int i = 0; i < n; ++i) {
    int* r = t->paneRects[i];
    r[0] = 0;
    r[1] = 0;
    r[2] = panes[i]->width() - 1;
    r[3] = panes[i]->height() - 1;
  }
}

void TlmvRun::setModeControls(bool run1) {
  const bool e = cl.embedded;
  modePanel->setVisible(run1 && !e);
  runModePanel->setVisible(!run1 && !e);
  modeRun->setChecked(true);
  runModeDesign->setChecked(true);
  QPalette pal = client->palette();
  QColor face = QApplication::palette().color(QPalette::Button);
  pal.setColor(QPalette::Window, run1 && e ? toQColor(background) : face);
  client->setPalette(pal);
  fixtureLockPanel->setVisible(!run1);
  smokePanel->setVisible(run1 && !e);
  dmxPanel->setVisible(run1 && !e);
  views->setEnabled(run1);
  views->setVisible(run1 && !e);
  palette->setEnabled(!run1);
  palette->setVisible(!run1);
  menuRun->setText(run1 ? "<<&RUN>>" : "&Run (F2)");
  menuRun->setChecked(run1);
  menuEdit->setText(run1 ? "&Edit(F2)" : "<<&EDIT>>");
  menuEdit->setChecked(!run1);
  editMenuRun->setChecked(run1);
  editMenuEdit->setChecked(!run1);
  for (QAction* a : undoItems) a->setEnabled(!run1);
  advancedMenu->setEnabled(!run1);
  for (QAction* a : designOnlyItems) a->setEnabled(!run1);
  dmxSimulatorItem->setEnabled(!run1 && dmx.dmxOptions == kDmxOptionTester);
  if (run1) {
    menuDmx->setText(dmxOn() ? menuDmx->text() : "&DMX=Off(F5)");
    menuSmoke->setText(QString("S&moke=%1(F4)").arg(doc.theatre()->globals->smokeLevel()));
  }
  // The logo sits left of the shown mode group, 114 pixels above the window's bottom.
  const QGroupBox* shownMode = run1 ? modePanel : runModePanel;
  logo->move(shownMode->x(), client->height() - 114);
}

void TlmvRun::windowMenu1PanelClick() {
  command("windowMenu1PanelClick", 200, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    setModeControls(true);
    if (QDialog* d = saveViewDialog()) d->hide();
    drawArea = drawingArea(anchorRect(true), client->width(), client->height(), client->height(),
                           true, cl.embedded);
    centerButton->hide();
    PaneGeometry g = paneGeometry(drawArea, centerButtonRect());
    panes[0]->setGeometry(g.run.left, g.run.top, std::max(g.run.width, 0),
                          std::max(g.run.height, 0));
    panes[0]->show();
    panes[0]->setEnabled(true);
    resizeBitmap(0, g.run.width, g.run.height);
    for (int i = 1; i < 4; ++i) {
      panes[i]->hide();
      panes[i]->setEnabled(false);
    }
    for (PaneCaption* l : paneLabels) l->hide();
    ViewList& vl = *t->viewList;
    if (vl.currentView && !vl.currentView->sameAs(vl.currentIx)) {
      for (QPushButton* b : viewButtons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
      }
    }
    setPaneRects();
    vl.viewsChanged = 1;
    status->setVisible(!cl.embedded);
  });
}

void TlmvRun::windowMenu4PanelsClick() {
  command("windowMenu4PanelsClick", 300, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    setModeControls(false);
    drawArea = drawingArea(anchorRect(false), client->width(), client->height(), client->height(),
                           false, cl.embedded);
    PixelRect b = centerButtonRect();
    centerTracker.resize(b, width(), height(), drawArea);
    setCenterButtonRect(b);
    centerButton->show();
    centerButton->raise();
    PaneGeometry g = paneGeometry(drawArea, b);
    for (int i = 0; i < 4; ++i) {
      PixelRect r = g.designPane(i);
      panes[i]->setGeometry(r.left, r.top, std::max(r.width, 0), std::max(r.height, 0));
      panes[i]->show();
      panes[i]->setEnabled(true);
      resizeBitmap(i, r.width, r.height);
    }
    setPaneRects();
    layoutPaneCaptions();
    t->viewList->viewsChanged = 1;
    t->viewList->paneViewsChanged = 1;
    status->show();
  });
}

void TlmvRun::setPaneCaption(int i) {
  Theatre* t = doc.theatre();
  if (!t) return;
  const ViewList& vl = *t->viewList;
  const ViewEntry* v = vl.paneView(i);
  paneLabels[i]->setText(vl.showsCurrentView(i) ? QString("perspective")
                                                : q(v ? v->name : std::string()));
  paneLabels[i]->adjustSize();
}

void TlmvRun::layoutPaneCaptions() {
  for (int i = 0; i < 4; ++i) setPaneCaption(i);
  const QRect p1 = panes[0]->geometry(), p2 = panes[1]->geometry(), p3 = panes[2]->geometry(),
              p4 = panes[3]->geometry();
  PaneCaption** l = paneLabels;
  l[0]->move(p1.right() + 1 - l[0]->width(), p1.bottom() + 1);
  l[1]->move(p2.left(), p2.bottom() + 1);
  l[2]->move(p3.right() + 1 - l[2]->width(), p3.top() - l[2]->height());
  l[3]->move(p4.left(), p4.top() - l[3]->height());
  for (PaneCaption* c : paneLabels) {
    c->show();
    c->raise();
  }
}

void TlmvRun::cycleView(int pane) {
  Theatre* t = doc.theatre();
  if (!t || runMode()) return;
  ViewList& vl = *t->viewList;
  const ViewEntry* shown = vl.paneView(pane);
  ViewEntry* next = vl.entry(0);
  if (!vl.showsCurrentView(pane)) {
    const int index = vl.indexOf(shown);
    if (index == 0)
      next = vl.entry(1);
    else if (index == 1)
      next = vl.entry(2);
    else if (index == 2)
      next = vl.currentView.get();
  }
  if (!next) return;
  vl.setPaneView(pane, next);
  setPaneCaption(pane);
  layoutPaneCaptions();
}

void TlmvRun::viewButtonClick(int index) {
  command("viewButtonClick", 80, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    t->undo->beginStep();
    if (t->viewList->selectView(index)) viewButtons[index]->setChecked(true);
  });
}

void TlmvRun::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (resizeHandlerOn) FormResize();
}

void TlmvRun::FormResize() {
  command("FormResize", 100, [&] {
    if (!cl.embedded) {
      setMinimumSize(300, 300);
      if (width() < 300 || height() < 300) resize(std::max(width(), 300), std::max(height(), 300));
      separatorBar->setGeometry(0, 0, width() - 8, 2);
    }
    const bool run1 = runMode();
    logo->setVisible(!(height() < 540 || (cl.embedded && run1)));
    const auto relayout = [&] {
      if (run1)
        windowMenu1PanelClick();
      else
        windowMenu4PanelsClick();
    };
    // A resize (the first one comes as the window shows) is no command of the user's: what
    // the status bar says stays, unless it asks for a click that the relayout cancels.
    if (session.addKind == AddNone)
      keepingStatus(relayout);
    else
      relayout();
    rendering = true;
    scheduleIdle();
  });
}

bool TlmvRun::handleKey(int key, Qt::KeyboardModifiers m) {
  const bool run1 = runMode();
  const bool ctrl = m & Qt::ControlModifier;
  const bool shift = m & Qt::ShiftModifier;
  switch (key) {
    case Qt::Key_F2:
      if (run1)
        windowMenu4PanelsClick();
      else
        windowMenu1PanelClick();
      return true;
    case Qt::Key_F4:
      if (!run1) return false;
      menuBarSmokeClick();
      return true;
    case Qt::Key_F5:
      if (!run1) return false;
      dmxSourceStep();
      return true;
    case Qt::Key_F6:
      if (run1) return false;
      lockStep();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (session.dragPane < 0) return false;
      const int d = key == Qt::Key_Left    ? -1
                    : key == Qt::Key_Right ? 1
                    : key == Qt::Key_Up    ? 90
                                           : -90;
      command("FormKeyDown", 720, [&] { session.turnDragged(d); });
      return true;
    }
    case Qt::Key_Z:
      if (run1 || !ctrl) return false;
      if (shift)
        editMenuRedoClick();
      else
        editMenuUndoClick();
      return true;
  }
  return false;
}

bool TlmvRun::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      return handleKey(k->key(), k->modifiers());
    }
    case QEvent::Wheel: {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      command("FormMouseWheel", 730, [&] { session.wheel(delta); });
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      const bool press = event->type() == QEvent::MouseButtonPress;
      if (m->button() == Qt::MiddleButton) session.middleDown = press;
      if (!press && w == client) {
        command("FormMouseUp", 731, [&] { session.releaseOutsidePanes(); });
      } else if (press && (w == status || w->parentWidget() == status)) {
        statusClick();
      }
      return false;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Document commands

int TlmvRun::showModal(QDialog& dialog) {
  int result = 0;
  session.dropDrag();
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (owner) owner->setEnabled(false);
  ++modalDepth;
  guarded(kUnit, 400, [&] { result = dialog.exec(); });
  --modalDepth;
  if (owner) owner->setEnabled(true);
  return result;
}

bool TlmvRun::modalOpen() const {
  return modalDepth > 0 || QApplication::activeModalWidget() != nullptr;
}

std::string TlmvRun::chooseFile(QFileDialog& dialog, const char* filter, bool clearName) {
  dialog.selectNameFilter(filter);
  if (clearName) dialog.selectFile(QString());
  if (showModal(dialog) != QDialog::Accepted) return {};
  QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : s(files.first());
}

bool TlmvRun::guardedReplace() {
  if (!doc.theatre() || !doc.isModified()) return true;
  QDialog* warning = form("TloadTheatreWarning");
  if (!warning) return false;
  const int result = showModal(*warning);
  if (result == kResultOk) {
    fileMenuSaveTheatreClick();
    return true;
  }
  return result == kResultNo;
}

void TlmvRun::fileMenuNewClick() {
  command("fileMenuNewClick", 500, [&] {
    endInteraction();
    if (!guardedReplace()) return;
    doc.load(doc.defaultTheatrePath());
  });
}

void TlmvRun::fileMenuOpenTheatreClick() {
  command("fileMenuOpenTheatreClick", 510, [&] {
    endInteraction();
    if (!guardedReplace()) return;
    std::string path = chooseFile(*fileOpen, "Theatre files (*.ttr)", false);
    if (!path.empty()) doc.load(path);
  });
}

void TlmvRun::fileMenuSaveTheatreClick() {
  command("fileMenuSaveTheatreClick", 520, [&] {
    endInteraction();
    if (!doc.currentFile().empty())
      doc.save(doc.currentFile());
    else
      fileMenuSaveTheatreAsClick();
  });
}

void TlmvRun::fileMenuSaveTheatreAsDefaultClick() {
  command("fileMenuSaveTheatreAsDefaultClick", 530, [&] {
    endInteraction();
    doc.save(doc.defaultTheatrePath());
  });
}

void TlmvRun::fileMenuSaveTheatreAsClick() {
  command("fileMenuSaveTheatreAsClick", 540, [&] {
    endInteraction();
    std::string path = chooseFile(*fileSave, "Theatre files (*.ttr)", true);
    if (!path.empty()) doc.save(path);
  });
}

void TlmvRun::fileMenuCreateReportClick() {
  command("fileMenuCreateReportClick", 550, [&] {
    endInteraction();
    std::string path = chooseFile(*fileSave, "Report files (*.csv)", true);
    if (path.empty() || !doc.theatre()) return;
    if (path.size() < 5 || !endsWithNoCase(path, ".csv")) path += ".csv";
    exportReport(*doc.theatre(), path);
  });
}

void TlmvRun::ReadReportClick() {
  command("ReadReportClick", 560, [&] {
    endInteraction();
    std::string path = chooseFile(*fileOpen, "Report files (*.csv)", true);
    if (!path.empty() && doc.theatre()) importReport(*doc.theatre(), path);
  });
}

void TlmvRun::fileMenuRefreshFixturesClick() {
  command("fileMenuRefreshFixturesClick", 570, [&] {
    QDialog* check = form("TcheckRefresh");
    if (!check || showModal(*check) != kResultOk) return;
    Theatre* t = doc.theatre();
    if (!t) return;
    logStatus("Refreshing all fixtures ... ");
    for (const auto& object : t->content->objectList->objects()) {
      if (auto* light = dynamic_cast<Light*>(object.get())) {
        std::string name = light->personality;
        light->bindPersonality(name, true);
      }
    }
    logStatus("Refreshing all fixtures ... done");
  });
}

void TlmvRun::fileMenuSaveViewClick() {
  command("fileMenuSaveViewClick", 580, [&] {
    endInteraction();
    TsaveViewDialog* d = saveViewDialog();
    if (!d) return;
    QStringList names;
    for (int i = 3; i < 9; ++i) names << viewCaption(i);
    d->setNames(names);
    d->show();
  });
}

void TlmvRun::saveViewDialogSaveClick() {
  command("saveViewDialogSaveClick", 590, [&] {
    TsaveViewDialog* d = saveViewDialog();
    Theatre* t = doc.theatre();
    if (!d || !t) return;
    ViewList& vl = *t->viewList;
    int box[3];
    boxSize(*t, box);
    for (int i = 0; i < 3; ++i) {
      if (vl.entry(i)) continue;
      ViewEntry* v = vl.appendEntry();
      v->setName(kStandardViewCaptions[i]);
      t->undo->beginStep();
      if (i == 0) v->makePlan(box);
      if (i == 1) v->makeSide(box);
      if (i == 2) v->makeFront(box);
    }
    const QStringList names = d->names();
    for (int i = 0; i < 6; ++i) {
      ViewEntry* v = vl.entry(i + 3);
      if (v) {
        if (d->slot(i)->isChecked() && vl.currentIx >= 0) {
          t->undo->beginStep();
          vl.storeCurrentView(i + 3);
        }
      } else {
        v = vl.appendEntry();
        v->makeDefaultUser(box);
      }
      v->setName(s(names[i]));
    }
    for (int i = 0; i < 6; ++i) setViewCaption(i + 3, names[i]);
    d->hide();
  });
}

void TlmvRun::fileMenuConfigClick() {
  command("fileMenuConfigClick", 600, [&] {
    endInteraction();
    fillPreferencesForm(prefsForm, prefs, background);
    if (dialogs) dialogs->fillPreferences(prefsForm, dmx.dmxOptions);
    QDialog* dialog = form("Tpreferences");
    const bool accepted = dialog && showModal(*dialog) == QDialog::Accepted;
    if (dialogs) dialogs->readPreferences(prefsForm, accepted);
    if (accepted) {
      // The dialog's source boxes edit the engine's options directly.
      storePreferences(store, prefsForm, dmx.dmxOptions, prefs, background);
      dmx.cardWindowAddress = uint32_t(prefs.cardBaseSegment) * 16;
      dmx.dmxCardFolder = prefs.folders.dmxCard;
      if (Theatre* t = doc.theatre()) t->autoCenterObject = prefs.autoCenterObject;
      doc.autoCenterObject = prefs.autoCenterObject;
      doc.places.theatreFolder = prefs.folders.theatres;
      doc.places.defaultTheatreName = prefs.folders.defaultTheatreName;
      doc.places.fixtureFolder = prefs.folders.fixtures;
      doc.places.extensionFolder = prefs.folders.extensions;
      // The selected serial link or network source follows the device or universes now set.
      dmx.settingsChanged();
    }
    prefs.dmxOptions = dmx.dmxOptions;
    applyColors();
    applyDmxOptions();
  });
}

void TlmvRun::fileMenuExitClick() {
  command("fileMenuExitClick", 610, [&] {
    endInteraction();
    close();
  });
}

void TlmvRun::implementationClick() {
  command("implementationClick", 620, [&] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(q(prefs.folders.program + "Readme.txt")));
  });
}

void TlmvRun::contentsClick() {
  command("contentsClick", 630, [&] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(q(prefs.folders.program + "manual.html")));
  });
}

void TlmvRun::helpMenuAboutClick() {
  command("helpMenuAboutClick", 640,
          [&] { logStatus("%s version %s", kProductName, kProgramVersion); });
}

// ---------------------------------------------------------------------------------------------
// Design-mode interaction

int TlmvRun::paneWidth(int pane) const {
  return pane >= 0 && pane < 4 ? panes[pane]->width() : 0;
}

int TlmvRun::paneHeight(int pane) const {
  return pane >= 0 && pane < 4 ? panes[pane]->height() : 0;
}

void TlmvRun::setStatusPanel(int panel, const std::string& text) {
  setStatusPanel(panel, q(text));
}

void TlmvRun::setPointerHidden(bool hidden) {
  if (hidden == cursorOverridden) return;
  cursorOverridden = hidden;
  if (hidden)
    QApplication::setOverrideCursor(Qt::BlankCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TlmvRun::movePointer(int pane, int x, int y) {
  if (pane >= 0 && pane < 4) QCursor::setPos(panes[pane]->mapToGlobal(QPoint(x, y)));
}

void TlmvRun::editMenuUndoClick() {
  command("editMenuUndoClick", 740, [&] {
    if (runMode()) return;
    endInteraction();
    session.undo();
  });
}

void TlmvRun::editMenuRedoClick() {
  command("editMenuRedoClick", 741, [&] {
    if (runMode()) return;
    endInteraction();
    session.redo();
  });
}

void TlmvRun::editMenuClearUndoClick() {
  command("editMenuClearUndoClick", 742, [&] {
    endInteraction();
    session.clearUndo();
  });
}

void TlmvRun::menuBarSmokeClick() {
  command("menuBarSmokeClick", 743, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t || smokeGuard) return;
    applySmoke(nextSmokeLevel(t->globals->smokeLevel()));
  });
}

void TlmvRun::dmxSourceStep() {
  command("dmxSourceStep", 744, [&] {
    if (dmxGuard) return;
    // Off, RS232, Card, Tester, Network; the Simulator is not part of the step.
    const int order[5] = {Off, Rs232, Card, Tester, Network};
    const int sources[5] = {DmxOff, DmxRs232, DmxCard, DmxSimulate, DmxNetwork};
    int checked = 0;
    bool available[5];
    for (int k = 0; k < 5; ++k) {
      QRadioButton* b = dmxButtons[order[k]];
      available[k] = b->isEnabled() && b->isVisibleTo(dmxPanel);
      if (k > 0 && b->isChecked()) checked = k;
    }
    const int next = nextDmxStep(checked, available, 5);
    dmxGuard = true;
    selectDmxSource(sources[next]);
    dmxGuard = false;
  });
}

void TlmvRun::lockStep() {
  session.lockStep();
  lockButtons[session.lock]->setChecked(true);
}

void TlmvRun::statusClick() {
  command("statusClick", 745, [&] {
    endInteraction();
    setStatusPanel(5, QString());
  });
}

void TlmvRun::serialCommClick() {
  command("serialCommClick", 746, [&] { showSerialComm(); });
}

void TlmvRun::dmxSimulatorClick() {
  command("dmxSimulatorClick", 747, [&] {
    endInteraction();
    showDmxTester();
  });
}

void TlmvRun::groupEditEnd() {
  command("groupEditEnd", 748, [&] { session.endGroupEdit(); });
}

void TlmvRun::groupDelete() {
  command("groupDelete", 749, [&] { session.deleteGroup(); });
}

bool TlmvRun::groupWindowVisible() const {
  QDialog* d = form("TgroupProperties");
  return d && d->isVisible();
}

void TlmvRun::hideGroupWindow() {
  if (QDialog* d = form("TgroupProperties")) d->hide();
}

void TlmvRun::refreshGroupMembers(int change) {
  if (dialogs) dialogs->refreshGroup(change);
}

void TlmvRun::waitForSecondClick(int ms) {
  paletteClickTimer.start(std::max(ms, 0));
}

void TlmvRun::paletteClickTimeout() {
  command("paletteClick", 714, [&] { session.paletteClickDue(currentClock().nowMs()); });
}

void TlmvRun::objectsChanged() {
  if (dialogs) dialogs->objectsChanged();
}

bool TlmvRun::selectionVisible() const {
  return dialogs && dialogs->selectionVisible();
}

int TlmvRun::askRubberBox(int flags, RubberBoxChoice& choice) {
  auto* d = dynamic_cast<TrubberBox*>(form("TrubberBox"));
  if (!d) return kResultCancel;
  d->prepare(flags);
  const int result = showModal(*d);
  using F = RubberBoxForm;
  choice.zoom = d->isChecked(F::Zoom);
  choice.group = d->isChecked(F::Group);
  choice.lights = d->isChecked(F::Lights);
  choice.toLine = d->isChecked(F::ToLine);
  choice.evenly = d->isChecked(F::Evenly);
  return result;
}

void TlmvRun::fixtureSelected(int handle) {
  if (bus) bus->selectFixture(handle);
}

// The property and tool dialogs are opened in one place, by their own host.
void TlmvRun::showProperties(ObjectEntry* object) {
  if (dialogs && object) dialogs->openProperties(*object);
}

void TlmvRun::showTheatreProperties() {
  if (dialogs) dialogs->showTheatreProperties();
}

void TlmvRun::showDisplayProperties() {
  if (dialogs) dialogs->showDisplayProperties();
}

void TlmvRun::showObjectSelection(char mode) {
  if (dialogs) dialogs->showObjectSelection(mode);
}

void TlmvRun::showPatchEditor(ObjectEntry* object) {
  if (dialogs) dialogs->showPatchEditor(object);
}

void TlmvRun::closePatchEditor() {
  if (dialogs) dialogs->closePatchEditor();
}

bool TlmvRun::patchEditorWasOpen() const {
  return dialogs && dialogs->patchEditorWasOpen();
}

void TlmvRun::showDmxTester() {
  if (dialogs) dialogs->showDmxTester();
}

void TlmvRun::showSerialComm() {
  if (dialogs) dialogs->showSerialComm();
}

// ---------------------------------------------------------------------------------------------
// Control over the session bus

void TlmvRun::registerBus() {
  bus = std::make_unique<LmvBus>(*this);
  new DiagnosticsAdaptor(bus.get(), times);  // owned by the bus object
  if (!bus->registerOnSessionBus()) logWarning("No session bus: lmv cannot be driven over D-Bus");
}

bool TlmvRun::busRegistered() const {
  return bus && bus->registered();
}

void TlmvRun::activate() {
  if (cl.embedded) return;
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

bool TlmvRun::readOnlyMessage(int id) {
  return id == MsgGetMode || id == MsgGetView || id == MsgIsRenderingEnabled;
}

int TlmvRun::answerMessage(int id, int w, int l) {
  // A command in the middle of a dialog would act on a half-finished command; run later, it
  // would act when nobody expects it any more (and twice for a caller that retried).
  if (!readOnlyMessage(id) && modalOpen()) return -1;
  return handleMessage(id, w, l);
}

int TlmvRun::handleMessage(int id, int w, int l) {
  int result = 0;
  const bool ok = command("messageHandler", 800 + id, [&] {
    Theatre* t = doc.theatre();
    switch (id) {
      case MsgGetMode:
        result = runMode() ? 0 : 1;
        break;
      case MsgSetMode:
        if (w == 0 && !runMode()) windowMenu1PanelClick();
        if (w == 1 && runMode()) windowMenu4PanelsClick();
        break;
      case MsgGetView:
        result = t && t->viewList ? t->viewList->currentIx : 0;
        break;
      case MsgSetView:
        if (t && t->undo && t->viewList && w >= 0 && w <= 8) viewButtonClick(w);
        break;
      case MsgFileNew:
        fileMenuNewClick();
        break;
      case MsgFileOpen:
        fileMenuOpenTheatreClick();
        break;
      case MsgFileSaveAs:
        fileMenuSaveTheatreAsClick();
        break;
      case MsgImport:
      case MsgExport: {
        const CommandLine own = parseCommandLine(arguments);
        if (!own.csv || !t) break;
        if (id == MsgImport)
          importReport(*t, own.fileArgument);
        else
          exportReport(*t, own.fileArgument);
        break;
      }
      case MsgEditUndo:
        if (undoItems[0]->isEnabled()) editMenuUndoClick();
        break;
      case MsgEditRedo:
        if (undoItems[1]->isEnabled()) editMenuRedoClick();
        break;
      case MsgDeleteFixture: {
        if (!t || !t->content || !t->undo || (w != 0 && w != 1) || l < 0) break;
        ObjectList& list = *t->content->objectList;
        ObjectEntry* found = nullptr;
        for (const auto& o : list.objects()) {
          if (o->isLight() && (w == 0 ? o->fixtureHandle : o->dmxBase) == l) {
            found = o.get();
            break;
          }
        }
        if (!found) break;
        endInteraction();
        t->undo->beginStep();
        t->content->edit->select(found);
        t->content->edit->deleteSelected();
        break;
      }
      case MsgNewTheatre:
        endInteraction();
        doc.load(doc.defaultTheatrePath());
        break;
      case MsgIsRenderingEnabled:
        result = rendering ? 1 : 0;
        break;
      case MsgEnableRendering:
        break;
    }
  });
  return ok ? result : 0;  // an exception: not handled
}

}  // namespace lmv
