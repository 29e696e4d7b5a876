// The main window's controls and menus, built once; each control forwards to a command.
#include "shell/tlmvrun.h"

#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>

#include "base/runlog.h"
#include "model/dialogedits.h"
#include "model/globals.h"
#include "model/theatre.h"
#include "platform/clock.h"
#include "shell/panewidgets.h"
#include "shell/windowparts.h"

namespace lmv {
using namespace window;

// Each builder below parents its widgets to client, so client has to exist and be the central
// widget before any of them runs.
void TlmvRun::buildControls() {
  client = new QWidget(this);
  client->setObjectName("client");
  client->setAutoFillBackground(true);
  setCentralWidget(client);

  separatorBar = new QFrame(client);
  separatorBar->setObjectName("separatorBar");
  separatorBar->setFrameShape(QFrame::HLine);
  separatorBar->setFrameShadow(QFrame::Sunken);
  // The 532-pixel width only holds until FormResize, which sets the bar to the window width minus
  // 8 when the window is not embedded.
  separatorBar->setGeometry(0, 0, 532, 2);
  buildViewButtons();
  buildPalette();
  buildModePanels();
  buildSmokePanel();
  buildDmxPanel();
  buildPanes();
  buildStatusBar();
}

// Builds nine checkable, auto-exclusive view buttons in a 3-by-3 grid, so at most one of them
// shows as checked at a time.
void TlmvRun::buildViewButtons() {
  views = new QGroupBox(client);
  views->setObjectName("views");
  views->setGeometry(kColumnLeft, 8, kColumnWidth, 96);
  for (int i = 0; i < 9; ++i) {
    // Buttons 0 to 2 take the standard captions and buttons 3 to 8 are numbered 1 to 6 (i - 2), so
    // i = 5 gets "3".
    auto* b =
        new QPushButton(i < 3 ? kStandardViewCaptions[i] : std::to_string(i - 2).c_str(), views);
    b->setObjectName(kViewButtonNames[i]);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setFocusPolicy(Qt::NoFocus);
    // The column is i % 3 and the row is i / 3, so i = 5 lands at x = 4 + 2*38 = 80, y = 8 + 1*28
    // = 36.
    b->setGeometry(4 + (i % 3) * 38, 8 + (i / 3) * 28, 36, 24);
    // The slot runs on press, not on click; viewButtonClick checks the button only if the view
    // list accepts the selection.
    connect(b, &QPushButton::pressed, this, [this, i] { viewButtonClick(i); });
    viewButtons[i] = b;
    // setViewCaption measures the button's content rect, so it has to run after setGeometry, or
    // the caption would be elided for the wrong width.
    setViewCaption(i, b->text());
  }
}

// The palette has the same rectangle as the view buttons; setModeControls shows the view buttons
// in run mode and the palette in design mode.
void TlmvRun::buildPalette() {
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
    // The grid is the same as the view buttons', so the five entries fill one row of three and
    // then two: i = 4 sits at x = 42, y = 36.
    b->setGeometry(4 + (i % 3) * 38, 8 + (i / 3) * 28, 36, 24);
    const int kind = paletteKinds[i];
    // The group button reports a press of any mouse button, but only a left release, which carries
    // the current time in milliseconds.
    if (kind == AddGroup) {
      b->onPress = [this](Qt::MouseButton) {
        command("groupMouseDown", 710, [&] { session.groupPress(); });
      };
      b->onRelease = [this](Qt::MouseButton button) {
        if (button != Qt::LeftButton) return;
        command("groupClick", 711, [&] { session.groupRelease(clock.nowMs()); });
      };
    } else {
      // The other palette buttons report only right presses; every release is reported with its
      // button, and any button other than right or middle counts as left.
      b->onPress = [this, kind](Qt::MouseButton button) {
        if (button != Qt::RightButton) return;
        command("paletteMouseDown", 712, [&] { session.paletteRightPress(kind); });
      };
      b->onRelease = [this, kind](Qt::MouseButton button) {
        const Button which = button == Qt::RightButton    ? Button::Right
                             : button == Qt::MiddleButton ? Button::Middle
                                                          : Button::Left;
        command("paletteMouseUp", 713, [&] { session.paletteRelease(kind, which, clock.nowMs()); });
      };
    }
    paletteButtons[i] = b;
  }
  // Hidden at start; setModeControls makes it visible once design mode is laid out.
  palette->hide();
}

void TlmvRun::buildModePanels() {
  // Both mode groups share one caption and one geometry, and the lambda fills the two radio
  // pointers by reference for whichever group it builds.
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
  // setModeControls checks modeRun and runModeDesign on every mode change, so only the unchecked
  // item of each group needs a slot.
  modePanel = modeGroup("modePanel", modeRun, modeDesign);
  runModePanel = modeGroup("runModePanel", runModeRun, runModeDesign);
  // The shown group's other item switches mode; its own item is set without a click.
  connect(modeDesign, &QRadioButton::clicked, this, [this] { windowMenu4PanelsClick(); });
  connect(runModeRun, &QRadioButton::clicked, this, [this] { windowMenu1PanelClick(); });
  // The run-mode group is visible at start, and this design-mode twin is hidden.
  runModePanel->hide();

  fixtureLockPanel = new QGroupBox("Lock (F6)", client);
  fixtureLockPanel->setObjectName("fixtureLockPanel");
  fixtureLockPanel->setGeometry(kGroupLeft, 156, kGroupWidth, 78);
  const char* lockCaptions[3] = {"None", "Trusses", "All"};
  // The index of the clicked item becomes session.lock, so 0 is None, 1 is Trusses and 2 is All;
  // object names come out as lockNone, lockTrusses and lockAll.
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(lockCaptions[i], fixtureLockPanel);
    r->setObjectName(QString("lock%1").arg(lockCaptions[i]));
    r->setGeometry(8, 18 + i * 18, kGroupWidth - 12, 18);
    r->setFocusPolicy(Qt::NoFocus);
    // setChecked does not emit clicked, so this initial check leaves session.lock as it is.
    if (i == 0) r->setChecked(true);
    connect(r, &QRadioButton::clicked, this, [this, i] { session.lock = i; });
    lockButtons[i] = r;
  }
  fixtureLockPanel->hide();
}

void TlmvRun::buildSmokePanel() {
  smokePanel = new QGroupBox("Smoke  (F4)", client);
  smokePanel->setObjectName("smokePanel");
  smokePanel->setGeometry(kGroupLeft, 156, kGroupWidth, 48);
  smokeAdjust = new QSlider(Qt::Horizontal, smokePanel);
  smokeAdjust->setObjectName("smokeAdjust");
  // The slider covers 0 to 100; the text box beside it is checked separately against kSmokeRange.
  smokeAdjust->setRange(0, 100);
  smokeAdjust->setGeometry(6, 20, 80, 20);
  smokeAdjust->setFocusPolicy(Qt::NoFocus);
  smokeValue = new QLineEdit("0", smokePanel);
  smokeValue->setObjectName("smokeValue");
  smokeValue->setGeometry(90, 18, 30, 22);
  // No change is applied while smokeGuard is set, so when the code itself sets the slider, the
  // change does not come back as a smoke command.
  connect(smokeAdjust, &QSlider::valueChanged, this, [this](int v) {
    if (!smokeGuard) command("smokeAdjustChange", 40, [&] { applySmoke(v); });
  });
  // The order matters: the guard is tested first, then the range, and the text is parsed only if
  // the range check passes.
  connect(smokeValue, &QLineEdit::editingFinished, this, [this] {
    int v = 0;
    if (smokeGuard) return;
    // A level out of range is refused with a word in the status bar; the box shows the level.
    std::string refused;
    // When checkBoxRange refuses the text, command 42 puts the reason in the status bar and, if a
    // theatre is open, rewrites the box with the theatre's current smoke level.
    if (!checkBoxRange(s(smokeValue->text()), "Smoke", kSmokeRange, refused)) {
      command("smokeValueChange", 42, [&] {
        logStatus("%s", refused.c_str());
        if (Theatre* t = doc.theatre())
          smokeValue->setText(QString::number(t->globals->smokeLevel()));
      });
      return;
    }
    // sscanf reads a leading integer; text with no number at its start is dropped without a
    // command or a message.
    if (sscanf(smokeValue->text().toUtf8().constData(), "%d", &v) != 1) return;
    command("smokeValueChange", 41, [&] { applySmoke(v); });
  });
}

void TlmvRun::buildDmxPanel() {
  dmxPanel = new QGroupBox("DMX (F5)", client);
  dmxPanel->setObjectName("dmxPanel");
  dmxPanel->setGeometry(kGroupLeft, 208, kGroupWidth, 130);
  // The order of the sources matches kDmxCaptions and kDmxButtonNames, so button i selects
  // dmxSources[i].
  const int dmxSources[6] = {DmxOff, DmxRs232, DmxCard, DmxFile, DmxSimulate, DmxNetwork};
  for (int i = 0; i < 6; ++i) {
    auto* r = new QRadioButton(kDmxCaptions[i], dmxPanel);
    r->setObjectName(kDmxButtonNames[i]);
    r->setGeometry(8, 18 + 18 * i, kGroupWidth - 12, 18);
    r->setFocusPolicy(Qt::NoFocus);
    const int source = dmxSources[i];
    connect(r, &QRadioButton::clicked, this, [this, source] {
      // A click is ignored while dmxGuard is set, so selecting a source does not run twice when
      // the code itself changes the buttons.
      if (dmxGuard) return;
      command("dmxPanelClick", 50, [&] { selectDmxSource(source); });
    });
    dmxButtons[i] = r;
  }
  // setChecked emits no clicked signal, so this only marks the button and calls no
  // selectDmxSource.
  dmxButtons[Off]->setChecked(true);
}

void TlmvRun::buildPanes() {
  // The center button stays hidden until design mode; releasing it hands the drop point to
  // centerButtonRelease, which may move it and redo the four-pane layout.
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

  // Four panes and four captions are built, but only pane 1 is visible at start, since run mode
  // shows one pane and captions belong to design mode.
  for (int i = 0; i < 4; ++i) {
    panes[i] = new PaneView(client);
    panes[i]->setObjectName(QString("pane%1").arg(i + 1));
    paneLabels[i] = new PaneCaption(client);
    paneLabels[i]->setObjectName(QString("pane%1Label").arg(i + 1));
    // A click on a caption steps that pane through the views in cycleView.
    paneLabels[i]->onClick = [this, i] { command("paneLabelClick", 70, [&] { cycleView(i); }); };
    paneLabels[i]->hide();
    if (i > 0) panes[i]->hide();
    // Maps Qt buttons onto Button: right and middle keep their kind, and every other button counts
    // as left.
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
      // Each pane passes its own index with every event, so the session knows which view the
      // coordinates belong to; a release also carries the time in milliseconds.
      command("paneMouseUp", 702, [&] { session.release(i, x, y, which(b), clock.nowMs()); });
    };
  }
}

void TlmvRun::buildStatusBar() {
  // The logo starts hidden; FormResize shows it only when the window is at least 540 pixels tall
  // and not in embedded run mode.
  logo = new LogoPicture(client);
  logo->setObjectName("logo");
  logo->setGeometry(kColumnLeft, 300, kColumnWidth, 100);
  logo->hide();

  status = new QStatusBar(this);
  status->setObjectName("status");
  status->setSizeGripEnabled(false);
  // Six panels; the last one gets stretch factor 1 and takes up the rest of the bar, while the
  // others keep their minimum widths.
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

// Each command in the table is bound to a no-argument member function; RunMode and DesignMode
// reach the same handlers as the Window menu items.
void TlmvRun::bindCommands() {
  using C = Command;
  const std::pair<Command, void (TlmvRun::*)()> handlers[] = {
      {C::NewTheatre, &TlmvRun::fileMenuNewClick},
      {C::OpenTheatre, &TlmvRun::fileMenuOpenTheatreClick},
      {C::SaveTheatre, &TlmvRun::fileMenuSaveTheatreClick},
      {C::SaveTheatreAsDefault, &TlmvRun::fileMenuSaveTheatreAsDefaultClick},
      {C::SaveTheatreAs, &TlmvRun::fileMenuSaveTheatreAsClick},
      {C::SaveView, &TlmvRun::fileMenuSaveViewClick},
      {C::ExportReport, &TlmvRun::fileMenuCreateReportClick},
      {C::ImportReport, &TlmvRun::ReadReportClick},
      {C::ImportGdtf, &TlmvRun::fileMenuImportGdtfClick},
      {C::ImportMvr, &TlmvRun::fileMenuImportMvrClick},
      {C::ExportMvr, &TlmvRun::fileMenuExportMvrClick},
      {C::Exit, &TlmvRun::fileMenuExitClick},
      {C::RunMode, &TlmvRun::windowMenu1PanelClick},
      {C::DesignMode, &TlmvRun::windowMenu4PanelsClick},
      {C::Undo, &TlmvRun::editMenuUndoClick},
      {C::Redo, &TlmvRun::editMenuRedoClick},
      {C::ClearUndo, &TlmvRun::editMenuClearUndoClick},
      {C::RefreshFixtures, &TlmvRun::fileMenuRefreshFixturesClick},
      {C::DmxTester, &TlmvRun::dmxSimulatorClick},
      {C::SerialComm, &TlmvRun::serialCommClick},
      {C::Preferences, &TlmvRun::fileMenuConfigClick},
      {C::Contents, &TlmvRun::contentsClick},
      {C::ReleaseNotes, &TlmvRun::implementationClick},
      {C::About, &TlmvRun::helpMenuAboutClick},
      {C::SmokeStep, &TlmvRun::menuBarSmokeClick},
      {C::DmxStep, &TlmvRun::dmxSourceStep},
      {C::LockStep, &TlmvRun::lockStep},
  };
  for (const auto& [command, handler] : handlers)
    router.bind(command, [this, handler = handler] { (this->*handler)(); });
  // ToggleMode has no fixed handler: it picks design mode when run mode is on, and run mode
  // otherwise.
  router.bind(C::ToggleMode, [this] {
    if (runMode())
      windowMenu4PanelsClick();
    else
      windowMenu1PanelClick();
  });
}

// Every menu action goes through the router, and the action is recorded in commandItems so that
// refreshCommandItems can enable it; the action is returned so the caller can make it checkable.
QAction* TlmvRun::menuItem(QMenu* menu, const char* name, const char* caption, Command command) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  connect(a, &QAction::triggered, this, [this, command] { router.invoke(command); });
  commandItems.emplace_back(a, command);
  return a;
}

void TlmvRun::refreshCommandItems() {
  // Each recorded action follows router.enabled, and the Advanced menu as a whole is enabled only
  // in design mode.
  for (const auto& [item, command] : commandItems) item->setEnabled(router.enabled(command));
  if (advancedMenu) advancedMenu->setEnabled(state.designMode());
  // The check marks are null-tested because setModeControls can call this before buildMenus has
  // set them.
  if (editMenuRun) editMenuRun->setChecked(state.runMode);
  if (editMenuEdit) editMenuEdit->setChecked(state.designMode());
}

void TlmvRun::buildMenus() {
  using C = Command;
  QMenuBar* bar = menuBar();
  bar->setObjectName("mainMenu");
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("fileMenu");
  menuItem(file, "fileMenuNew", "&New Theatre", C::NewTheatre);
  menuItem(file, "fileMenuOpenTheatre", "&Open Theatre...", C::OpenTheatre);
  menuItem(file, "fileMenuSaveTheatre", "&Save Theatre", C::SaveTheatre);
  menuItem(file, "fileMenuSaveTheatreAsDefault", "Save Theatre as &Default",
           C::SaveTheatreAsDefault);
  menuItem(file, "fileMenuSaveTheatreAs", "Save Theatre &As...", C::SaveTheatreAs);
  menuItem(file, "fileMenuSaveView", "Save &View...", C::SaveView);
  file->addSeparator();
  menuItem(file, "fileMenuCreateReport", "&Export Report", C::ExportReport);
  menuItem(file, "ReadReport", "&Import Report", C::ImportReport);
  menuItem(file, "fileMenuImportGdtf", "Import Fixture (GDTF)...", C::ImportGdtf);
  menuItem(file, "fileMenuImportMvr", "Import Rig (MVR)...", C::ImportMvr);
  menuItem(file, "fileMenuExportMvr", "Export Rig (MVR)...", C::ExportMvr);
  file->addSeparator();
  menuItem(file, "fileMenuExit", "E&xit", C::Exit);

  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("editMenu");
  // Run Mode and Design Mode also appear in the Window menu; because of that, both copies sit in
  // commandItems and are enabled together.
  editMenuRun = menuItem(edit, "editMenuRun", "&Run Mode", C::RunMode);
  editMenuEdit = menuItem(edit, "editMenuEdit", "&Design Mode", C::DesignMode);
  editMenuRun->setCheckable(true);
  editMenuEdit->setCheckable(true);
  edit->addSeparator();
  menuItem(edit, "editMenuUndo", "Undo Edit (Ctrl-Z)", C::Undo);
  menuItem(edit, "editMenuRedo", "Redo Edit (Shift-Ctrl-Z)", C::Redo);
  menuItem(edit, "editMenuClearUndo", "Clear Undo List", C::ClearUndo);

  QMenu* window = bar->addMenu("&Window");
  window->setObjectName("windowMenu");
  menuItem(window, "windowMenu1Panel", "&1 Panel", C::RunMode);
  menuItem(window, "windowMenu4Panels", "&4 Panels", C::DesignMode);

  advancedMenu = bar->addMenu("&Advanced");
  advancedMenu->setObjectName("advancedMenu");
  menuItem(advancedMenu, "fileMenuRefreshFixtures", "&Refresh Fixtures", C::RefreshFixtures);
  menuItem(advancedMenu, "dmxSimulator", "&DMX Simulator...", C::DmxTester);
  menuItem(advancedMenu, "serialComm", "&Serial Comm...", C::SerialComm);
  menuItem(advancedMenu, "fileMenuConfig", "&Preferences...", C::Preferences);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("helpMenu");
  menuItem(help, "contents", "Contents", C::Contents);
  menuItem(help, "implementation", "&Release Notes", C::ReleaseNotes);
  menuItem(help, "helpMenuAbout", "About...", C::About);

  // Hidden top-level items that show the mode, smoke and DMX state in their captions.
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
  // Only the smoke item is wired to a handler here, and it calls the handler directly, not through
  // the router; the run, edit and DMX items only show state.
  connect(menuSmoke, &QAction::triggered, this, [this] { menuBarSmokeClick(); });
  menuDmx = hidden("menuBarDmx", "&DMX=Off(F5)");

  // The open and save dialogs are built once and reused; the open dialog accepts only an existing
  // file, and the save dialog accepts any name.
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

}  // namespace lmv
