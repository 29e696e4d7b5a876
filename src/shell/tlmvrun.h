#pragma once
// TlmvRun, the main window: start-up from the settings store (windowstartup.cpp), the frame
// loop that paces and draws the panes and the run and design layouts (windowframe.cpp), the
// document commands (documentcommands.cpp), the controls and menus (windowcontrols.cpp) and
// the bus messages (lmvbus.cpp). Its mode, DMX source and smoke are a ShellState; menus, keys
// and the bus run commands through one CommandRouter. What a command does to the theatre lives
// in shell/core; this class arranges widgets and forwards to it. Every handler runs in an
// exception guard that logs "Exception:%s,line%d:%s" and goes on.
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialoghost.h"
#include "engine/dmxsimulator.h"
#include "engine/framerunner.h"
#include "model/programsession.h"
#include "shell/core/commands.h"
#include "shell/core/designsession.h"
#include "shell/core/framestats.h"
#include "shell/core/panelayout.h"
#include "shell/core/shellsettings.h"
#include "shell/core/shellstate.h"
#include "shell/core/startup.h"
#include "shell/core/theatredocument.h"
#include "shell/dialogsite.h"

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
class QFrame;

namespace lmv {

class CenterButton;
class Clock;
class LmvBus;
class ObjectEntry;
class PaletteButton;
class LogoPicture;
class PaneCaption;
class PaneView;
class QImageCanvas;
class RunLog;
class SettingsStore;
class ShellDialogs;
class TsaveViewDialog;

// The D-Bus messages by number (1..15; 16, SelectFixture, goes the other way).
enum MessageId : int {
  MsgGetMode = 1,
  MsgSetMode,
  MsgGetView,
  MsgSetView,
  MsgFileNew,
  MsgFileOpen,
  MsgFileSaveAs,
  MsgImport,
  MsgExport,
  MsgEditUndo,
  MsgEditRedo,
  MsgDeleteFixture,
  MsgNewTheatre,
  MsgIsRenderingEnabled,
  MsgEnableRendering
};

class TlmvRun : public QMainWindow, public DialogSite, private DocumentHost, private DesignHost {
  Q_OBJECT

 public:
  // args: the command line without the program name. programFolder ends in "/".
  // The clock paces frames, clicks and DMX (null: a steady clock); it must outlive the window.
  TlmvRun(SettingsStore& store, std::string programFolder, std::vector<std::string> args,
          const Clock* clock = nullptr, QWidget* parent = nullptr);
  ~TlmvRun() override;

  // Start-up once every window exists.
  void AllFormsCreated();
  // Shut-down: automatic save unless embedded, bounds stored, theatre destroyed. Runs once
  // (on close, or from the destructor).
  void FormDestroy();

  // Frame loop.
  void renderSchedulerTimer();
  void idleFrame();
  void FormResize();
  void windowMenu1PanelClick();
  void windowMenu4PanelsClick();
  void cycleView(int pane);
  // A view button (0 plan, 1 side, 2 front, 3..8 user views 1..6).
  void viewButtonClick(int index);

  // Document commands.
  void fileMenuNewClick();
  void fileMenuOpenTheatreClick();
  void fileMenuSaveTheatreClick();
  void fileMenuSaveTheatreAsDefaultClick();
  void fileMenuSaveTheatreAsClick();
  void fileMenuSaveViewClick();
  void saveViewDialogSaveClick();
  void fileMenuCreateReportClick();
  void ReadReportClick();
  // exchangemenu.cpp
  void fileMenuImportGdtfClick();
  void fileMenuImportMvrClick();
  void fileMenuExportMvrClick();
  void fileMenuRefreshFixturesClick();
  void fileMenuConfigClick();
  void fileMenuExitClick();
  void implementationClick();
  void contentsClick();
  void helpMenuAboutClick();

  // Shows a dialog modally with this window's parent disabled; 0 if showing threw.
  int showModal(QDialog& dialog) override;
  void endInteraction();
  void applyColors();
  void applyDmxOptions() override;
  // As a click on the source's button: DmxOff, DmxSimulate, DmxCard, DmxRs232, DmxFile.
  void selectDmxSource(int source);
  void applySmoke(int level);

  // Design-mode interaction; the window's events are forwarded to it.
  DesignSession& design() { return session; }
  // DialogSite
  QWidget& dialogParent() override { return *this; }
  bool groupEditMode() const override { return session.groupEditMode; }
  void setGroupEditMode(bool on) override { session.groupEditMode = on; }
  void dropDrag() override { session.dropDrag(); }
  void editMenuUndoClick();
  void editMenuRedoClick();
  void editMenuClearUndoClick();
  void menuBarSmokeClick();  // F4
  void dmxSourceStep();      // F5
  void lockStep();           // F6
  void statusClick();
  void serialCommClick();
  void dmxSimulatorClick();
  // The group properties window's operations.
  void groupEditEnd() override;
  void groupDelete();

  // Property dialogs, one place per kind; the dialogs' own host (ShellDialogs) opens them.
  // A kind's dialog opens at the pointer, the riser, truss, light, theatre, display and
  // selection dialogs modal, the group window not.
  void showProperties(ObjectEntry* object);  // by kind
  void showTheatreProperties() override;
  void showDisplayProperties() override;
  // 'r', 't', 'h', 'm', 'g', 'p' or 'a'; kept on the form as its "mode" property.
  void showObjectSelection(char mode) override;
  void showPatchEditor(ObjectEntry* object);
  void closePatchEditor() override;
  bool patchEditorWasOpen() const;
  void showDmxTester();
  void showSerialComm();
  SettingsStore& settings() { return store; }
  bool selectionVisible() const;
  // Objects came or went: the open lists rebuild.
  void objectsChanged();

  // A D-Bus message (MessageId) as the console sends it; the result to the sender.
  int handleMessage(int id, int wParam, int lParam);
  // The bus's rule: a read-only message (GetMode, GetView, IsRenderingEnabled) is answered
  // at once; a command is refused with -1 while any modal dialog is open, never run later.
  int answerMessage(int id, int wParam, int lParam);
  static bool readOnlyMessage(int id);
  // The wait of a palette click for a second one is over (its timer).
  void paletteClickTimeout();
  // The session bus names, registered at the end of start-up; false when there is no bus.
  bool busRegistered() const;
  // Raises and shows the window (a second start calls it over the bus).
  void activate();
  // A modal dialog is open (shown by this window, or any other): bus commands are refused.
  bool modalOpen() const;

  // State, for the commands and for tests.
  SettingsStore& settingsStore() override { return store; }
  // The property and tool dialogs (createWindows makes them); null before.
  ShellDialogs* shellDialogs() const { return dialogs.get(); }
  ShellDialogs& setShellDialogs(std::unique_ptr<ShellDialogs> d);
  TheatreDocument& document() { return doc; }
  bool embedded() const { return cl.embedded; }
  const ShellState& shellState() const { return state; }
  // The commands of the menus, the keys and the bus.
  CommandRouter& commands() { return router; }
  bool runMode() const { return state.runMode; }
  bool dmxOn() const { return state.dmxOn(); }
  bool renderingEnabled() const { return state.rendering; }
  bool frameDue() const { return due; }
  int renderInterval() const;
  const FrameStats& frameStats() const { return stats; }
  const ShellPreferences& preferences() const { return prefs; }
  const RunSettings& runSettings() const { return run; }
  int backgroundColor() const { return background; }
  DmxSimulator& dmxEngine() override { return dmx; }
  // The whole name a view button stands for.
  QString viewCaption(int button) const;
  PreferencesForm& preferencesForm() { return prefsForm; }
  const PreferenceExtras& preferenceExtras() const { return extras; }
  const DrawingArea& area() const { return drawArea; }
  PixelRect centerButtonRect() const;
  void setCenterButtonRect(const PixelRect& r);
  // A release on the centre button at (x, y) relative to it.
  void centerButtonRelease(int x, int y);
  const QImage& paneImage(int pane) const;
  int framesDrawn() const { return drawnFrames; }
  QString statusText(int panel) const;

  // Test hooks: called at the start of every guarded frame step (with its line) and every
  // command (with its handler name); a hook that throws shows the guard at work.
  std::function<void(int line)> frameStepHook;
  std::function<void(const char* handler)> commandHook;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // DocumentHost
  void theatreBuilt(Theatre& theatre, bool loaded) override;
  void captionChanged(const std::string& caption) override;
  void selectFirstUserView() override;
  void theatreClosing() override;
  void selectViewQuietly(int index);
  // Runs body with status panel 5 kept: what a load said stays readable.
  void keepingStatus(const std::function<void()>& body);

  // DesignHost
  Theatre* theatre() override { return doc.theatre(); }
  bool designMode() const override { return !runMode(); }
  int paneWidth(int pane) const override;
  int paneHeight(int pane) const override;
  void setStatusPanel(int panel, const std::string& text) override;
  void setPointerHidden(bool hidden) override;
  void movePointer(int pane, int x, int y) override;
  void showProperties(ObjectEntry& object) override { showProperties(&object); }
  bool groupWindowVisible() const override;
  void hideGroupWindow() override;
  void refreshGroupMembers(int change) override;
  void waitForSecondClick(int ms) override;
  int askRubberBox(int flags, RubberBoxChoice& choice) override;
  void fixtureSelected(int handle) override;

  bool handleKey(int key, Qt::KeyboardModifiers modifiers);
  void registerBus();

  // Widget builders (windowcontrols.cpp).
  void buildControls();
  void buildViewButtons();
  void buildPalette();
  void buildModePanels();
  void buildSmokePanel();
  void buildDmxPanel();
  void buildPanes();
  void buildStatusBar();
  void buildMenus();
  void bindCommands();
  QAction* menuItem(QMenu* menu, const char* name, const char* caption, Command command);
  // The menu items show what the router allows in the current state.
  void refreshCommandItems();
  bool command(const char* handler, int line, const std::function<void()>& body);
  bool frameStep(int line, const std::function<void()>& body);
  void startupStep(int line, const std::function<void()>& body);
  void startupSettings();
  void startupTheatre();
  void startupFrames();
  void scheduleIdle();
  void setModeControls(bool run);
  void setPaneRects();
  void layoutPaneCaptions();
  void setPaneCaption(int pane);
  void resizeBitmap(int i, int width, int height);
  PixelRect anchorRect(bool run) const;
  bool guardedReplace();
  std::string chooseFile(QFileDialog& dialog, const char* filter, bool clearName);
  void setStatusPanel(int panel, const QString& text);
  friend class LmvBus;
  void setViewButtonCaptions(bool fromLoad);
  // A view button's caption: the name, elided to the button, with the whole name as tooltip.
  void setViewCaption(int button, const QString& name);

  SettingsStore& store;
  const Clock& clock;
  std::string programDir;
  std::vector<std::string> arguments;
  CommandLine cl;
  ShellPreferences prefs;
  RunSettings run;
  PreferenceExtras extras;
  PreferencesForm prefsForm;
  int background = 0;
  std::unique_ptr<RunLog> log;
  DmxSimulator dmx;               // the DMX engine; the tester form shows its table
  ProgramSession programSession;  // carried from each theatre to the next
  TheatreDocument doc;
  std::array<std::unique_ptr<QImageCanvas>, 4> paneBitmaps;
  FrameStats stats;
  FrameTimes times;  // for org.lumivor.Diagnostics
  FrameRunner frames;
  int drawnFrames = 0;
  bool due = false;
  bool resizeHandlerOn = false;
  bool destroyed = false;
  bool smokeGuard = false;
  bool dmxGuard = false;
  bool cursorOverridden = false;
  int modalDepth = 0;
  ShellState state;
  CommandRouter router{state};
  DesignSession session{*this};
  std::unique_ptr<LmvBus> bus;
  DrawingArea drawArea;
  CenterButtonTracker centerTracker;

  QTimer renderScheduler;
  QTimer idleTimer;
  QTimer paletteClickTimer;

  // Controls, named as the forms name them.
  QWidget* client = nullptr;
  QFrame* separatorBar = nullptr;
  QGroupBox* views = nullptr;
  QPushButton* viewButtons[9] = {};
  QGroupBox* palette = nullptr;
  QGroupBox* modePanel = nullptr;
  QGroupBox* runModePanel = nullptr;
  QRadioButton* modeRun = nullptr;
  QRadioButton* modeDesign = nullptr;
  QRadioButton* runModeRun = nullptr;
  QRadioButton* runModeDesign = nullptr;
  QGroupBox* fixtureLockPanel = nullptr;
  QGroupBox* smokePanel = nullptr;
  QSlider* smokeAdjust = nullptr;
  QLineEdit* smokeValue = nullptr;
  QGroupBox* dmxPanel = nullptr;
  // Off, RS232, Card, Simulator, Tester, Network (dmxPanelButton1, 2, 3, 5, 4, 6)
  QRadioButton* dmxButtons[6] = {};
  QRadioButton* lockButtons[3] = {};
  PaletteButton* paletteButtons[5] = {};
  CenterButton* centerButton = nullptr;
  PaneView* panes[4] = {};
  PaneCaption* paneLabels[4] = {};
  LogoPicture* logo = nullptr;
  QStatusBar* status = nullptr;
  QLabel* statusPanels[6] = {};

  QAction* menuRun = nullptr;
  QAction* menuEdit = nullptr;
  QAction* menuSmoke = nullptr;
  QAction* menuDmx = nullptr;
  QAction* editMenuRun = nullptr;
  QAction* editMenuEdit = nullptr;
  QMenu* advancedMenu = nullptr;
  std::vector<std::pair<QAction*, Command>> commandItems;

  QFileDialog* fileOpen = nullptr;
  QFileDialog* fileSave = nullptr;
  // The other windows, created by createWindows() as children of this one, held by type.
  TsaveViewDialog* saveViewDialog() const;
  // Last: its forms go before the theatre and the DMX engine they edit.
  std::unique_ptr<ShellDialogs> dialogs;
};

// Creates every other window of the program in its start-up order, owned by the main window.
void createWindows(TlmvRun& main);

}  // namespace lmv
