/*
 * Implements the main window's own parts: construction and teardown, the status panels, the guards
 * that handlers run in, the document-host and design-host callbacks, DMX source and smoke
 * selection, key and mouse filtering, and thin handlers that forward to the design session or the
 * dialog host. Each handler wraps its work in command(), which calls the test hook and then the
 * body through guarded() with this unit and a log line; frame steps go through frameStep() the
 * same way. Shared state sits in ShellState (state), DesignSession (session) and TheatreDocument
 * (doc), and the setters here update both that state and the widgets that show it. Calls to
 * dialogs first check that ShellDialogs has been set, and do nothing before then.
 */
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
#include "dialogs/groupproperties.h"
#include "platform/qt/qimagecanvas.h"
#include "platform/settings.h"
#include "report/report.h"
#include "shell/core/transaction.h"
#include "shell/diagnosticsbus.h"
#include "shell/lmvbus.h"
#include "shell/panewidgets.h"
#include "shell/shelldialogs.h"
#include "shell/smalldialogs.h"
#include "shell/windowparts.h"

namespace lmv {
using namespace window;
namespace {

// The DMX engine keeps pointers to the settings and the clock, so both must outlive it. The
// network source factory exists only in builds with OLA and is otherwise left unset.
DmxPlatform dmxPlatform(SettingsStore& settings, const Clock& clock) {
  DmxPlatform p;
  p.settings = &settings;
  p.clock = &clock;
#ifdef LMV_HAVE_OLA
  p.newNetworkSource = [] { return std::make_unique<OlaDmxSource>(); };
#endif
  return p;
}

}  // namespace

// Members initialise in the header's declaration order, so clock is ready before dmx and frames
// use it. A null runClock falls back to steadyClock().
TlmvRun::TlmvRun(SettingsStore& settings, std::string programFolder, std::vector<std::string> args,
                 const Clock* runClock, QWidget* parent)
    : QMainWindow(parent),
      store(settings),
      clock(runClock ? *runClock : steadyClock()),
      programDir(std::move(programFolder)),
      arguments(std::move(args)),
      dmx(dmxPlatform(settings, clock)),
      doc(*this),
      frames(clock) {
  setObjectName("TlmvRun");
  setWindowTitle(QString("%1 %2").arg(kProductName, kProgramVersion));
  // There are four off-screen canvases, 0 by 0 until the layout sizes the panes. The window owns
  // them, while the frame runner draws through raw pointers to them.
  for (int i = 0; i < 4; ++i) {
    paneBitmaps[size_t(i)] = std::make_unique<QImageCanvas>(0, 0);
    frames.canvases[i] = paneBitmaps[size_t(i)].get();
  }
  // The program session lives in the window, so it carries over when doc replaces one theatre with
  // the next.
  doc.session = &programSession;
  renderScheduler.setObjectName("renderScheduler");
  renderScheduler.setInterval(100);
  connect(&renderScheduler, &QTimer::timeout, this, [this] { renderSchedulerTimer(); });
  // A zero-interval timer fires once the event queue is empty: the frame runs when idle.
  idleTimer.setSingleShot(true);
  idleTimer.setInterval(0);
  connect(&idleTimer, &QTimer::timeout, this, [this] { idleFrame(); });
  paletteClickTimer.setObjectName("paletteClickTimer");
  paletteClickTimer.setSingleShot(true);
  // A precise timer keeps the wait for a second palette click close to the requested milliseconds.
  paletteClickTimer.setTimerType(Qt::PreciseTimer);
  connect(&paletteClickTimer, &QTimer::timeout, this, [this] { paletteClickTimeout(); });
  // kLines needs one entry for each FrameStep value, because the step's number indexes it
  // directly.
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
  bindCommands();
  buildMenus();
  // Status text from the core lands in panel 5, the last of the six.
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
  // The bus goes first, so no message can arrive while the theatre is being destroyed.
  bus.reset();
  // The override cursor belongs to the whole application and would stay blank after the window is
  // gone.
  if (cursorOverridden) QApplication::restoreOverrideCursor();
  FormDestroy();
  // Status text sent after this point no longer reaches labels that are about to be deleted.
  setStatusSink(nullptr);
  logSystem("End of session");
  log.reset();  // the log closes last
}

// ---------------------------------------------------------------------------------------------
// Controls

void TlmvRun::setStatusPanel(int panel, const QString& text) {
  // An out-of-range panel, or a label not yet built, is silently ignored.
  if (panel >= 0 && panel < 6 && statusPanels[panel]) statusPanels[panel]->setText(text);
}

QString TlmvRun::statusText(int panel) const {
  // An out-of-range panel gives an empty string.
  return panel >= 0 && panel < 6 ? statusPanels[panel]->text() : QString();
}

// This takes ownership and deletes any host set before.
ShellDialogs& TlmvRun::setShellDialogs(std::unique_ptr<ShellDialogs> d) {
  dialogs = std::move(d);
  return *dialogs;
}

TsaveViewDialog* TlmvRun::saveViewDialog() const {
  return dialogs ? dialogs->saveView() : nullptr;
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

// ---------------------------------------------------------------------------------------------
// Document host

void TlmvRun::theatreBuilt(Theatre& t, bool loaded) {
  // This gives the value list the window's clock and points DMX at the new theatre. A loaded
  // theatre's view captions come from the file. Colours and pane rectangles are applied last.
  t.valueList.setClock(&clock);
  dmx.setTheatre(&t);
  if (loaded) setViewButtonCaptions(true);
  applyColors();
  setPaneRects();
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
  // The click may raise the count. For example, a count of 0 that the click raises to 1 is put
  // back to 0. If the click replaced the theatre, the new one's count is left as it is.
  const int count = t->modificationCount;
  keepingStatus([&] { viewButtonClick(index); });
  if (doc.theatre() == t) t->modificationCount = count;
}

void TlmvRun::keepingStatus(const std::function<void()>& body) {
  const QString said = statusText(5);
  // Whatever the body writes to panel 5 is overwritten with the earlier text.
  body();
  setStatusPanel(5, said);
}

void TlmvRun::theatreClosing() {
  // DMX is detached before anything else closes, so the engine stops using the theatre that is
  // going away.
  dmx.setTheatre(nullptr);
  session.theatreClosing();
  if (dialogs) dialogs->closeTheatreWindows();
}

// ---------------------------------------------------------------------------------------------
// Settings applied to the window

void TlmvRun::applyColors() {
  Theatre* t = doc.theatre();
  if (!t) return;
  int colors[6][3];
  // The preferences form holds six colours of three components each, and they are copied into the
  // theatre's globals.
  colorsFromFields(prefsForm.colors, colors);
  t->globals->setColors(colors);
}

void TlmvRun::applyDmxOptions() {
  // Each option bit decides one control. Without its bit, the tester and network buttons are
  // hidden, and the card and serial buttons are disabled.
  const int o = dmx.dmxOptions;
  dmxButtons[Tester]->setVisible(o & kDmxOptionTester);
  dmxButtons[Card]->setEnabled(o & kDmxOptionCard);
  dmxButtons[Rs232]->setEnabled(o & kDmxOptionSerial);
  dmxButtons[Network]->setVisible(o & kDmxOptionNetwork);
  state.dmxOptions = o;
  refreshCommandItems();
  // A source no longer offered stops driving the rig.
  if (dmxOn() && !sourceOffered(dmx.dmxSource, o)) selectDmxSource(DmxOff);
}

void TlmvRun::selectDmxSource(int source) {
  // Each source maps to the index of its radio. An unknown value becomes DmxOff and checks the Off
  // button.
  int button = Off;
  switch (source) {
    case DmxSimulate:
      button = Tester;
      break;
    case DmxCard:
      button = Card;
      break;
    case DmxRs232:
      button = Rs232;
      break;
    case DmxFile:
      button = Simulator;
      break;
    case DmxNetwork:
      button = Network;
      break;
    default:
      source = DmxOff;
      break;
  }
  // The engine switches first, then the state, then the widgets that show it. Checking one
  // auto-exclusive radio unchecks the others.
  dmx.selectSource(source);
  state.dmxSource = source;
  dmxButtons[button]->setChecked(true);
  menuDmx->setText(q(dmxCaption(source)));
  menuDmx->setChecked(state.dmxOn());
}

void TlmvRun::applySmoke(int level) {
  Theatre* t = doc.theatre();
  if (!t) return;
  // While the guard is up, menuBarSmokeClick does nothing, so a smoke step cannot start during
  // this update.
  smokeGuard = true;
  // Setting the level it already has would only count as a change of the document.
  if (t->globals->smokeLevel() != level) edit(t, [&] { t->globals->setSmoke(level); });
  state.smoke = level;
  menuSmoke->setText(q(smokeCaption(level)));
  smokeAdjust->setValue(level);
  smokeValue->setText(QString::number(level));
  smokeGuard = false;
}

void TlmvRun::endInteraction() {
  session.endInteraction();
}

int TlmvRun::renderInterval() const {
  return renderScheduler.interval();
}

// ---------------------------------------------------------------------------------------------
// Frame loop

// ---------------------------------------------------------------------------------------------
// Layout

bool TlmvRun::handleKey(int key, Qt::KeyboardModifiers m) {
  // A true result tells the event filter the key was used, which stops it from reaching the
  // focused control.
  const bool ctrl = m & Qt::ControlModifier;
  const bool shift = m & Qt::ShiftModifier;
  switch (key) {
    case Qt::Key_F2:
      return router.run(Command::ToggleMode);
    case Qt::Key_F4:
      return router.run(Command::SmokeStep);
    case Qt::Key_F5:
      return router.run(Command::DmxStep);
    case Qt::Key_F6:
      return router.run(Command::LockStep);
    case Qt::Key_Z:
      // Z without Ctrl returns false and passes through as typing. Shift turns Undo into Redo.
      return ctrl && router.run(shift ? Command::Redo : Command::Undo);
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // The arrows act only while a drag is under way (dragPane is 0 or more); otherwise they go
      // to the control.
      if (session.dragPane < 0) return false;
      // Left and right turn by -1 and 1, up and down by 90 and -90.
      const int d = key == Qt::Key_Left    ? -1
                    : key == Qt::Key_Right ? 1
                    : key == Qt::Key_Up    ? 90
                                           : -90;
      command("FormKeyDown", 720, [&] { session.turnDragged(d); });
      return true;
    }
  }
  return false;
}

bool TlmvRun::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  // The filter sees every widget in the application. Dialogs are windows of their own, so their
  // events pass through untouched.
  if (!w || w->window() != this) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      return handleKey(k->key(), k->modifiers());
    }
    case QEvent::Wheel: {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      // Every wheel turn over this window goes to the session and is consumed, so no scroll area
      // under the pointer scrolls.
      command("FormMouseWheel", 730, [&] { session.wheel(delta); });
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      const bool press = event->type() == QEvent::MouseButtonPress;
      // The middle button's state is tracked whatever widget it is pressed on.
      if (m->button() == Qt::MiddleButton) session.middleDown = press;
      if (!press && w == client) {
        command("FormMouseUp", 731, [&] { session.releaseOutsidePanes(); });
      } else if (press && (w == status || w->parentWidget() == status)) {
        statusClick();
      }
      // Mouse events are never consumed, so the widgets still get their presses and releases.
      return false;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Document commands

// ---------------------------------------------------------------------------------------------
// Design-mode interaction

int TlmvRun::paneWidth(int pane) const {
  // A pane outside 0 to 3 reports width 0.
  return pane >= 0 && pane < 4 ? panes[pane]->width() : 0;
}

int TlmvRun::paneHeight(int pane) const {
  return pane >= 0 && pane < 4 ? panes[pane]->height() : 0;
}

void TlmvRun::setStatusPanel(int panel, const std::string& text) {
  setStatusPanel(panel, q(text));
}

void TlmvRun::setPointerHidden(bool hidden) {
  // Qt's override cursors stack, so the flag keeps every hide matched by exactly one restore.
  if (hidden == cursorOverridden) return;
  cursorOverridden = hidden;
  if (hidden)
    QApplication::setOverrideCursor(Qt::BlankCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TlmvRun::movePointer(int pane, int x, int y) {
  // x and y are relative to the pane and are mapped to screen coordinates.
  if (pane >= 0 && pane < 4) QCursor::setPos(panes[pane]->mapToGlobal(QPoint(x, y)));
}

void TlmvRun::editMenuUndoClick() {
  command("editMenuUndoClick", 740, [&] {
    // Undo does nothing in run mode. The current interaction ends first so the session's history
    // is settled before it steps back.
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
    // Unlike undo and redo, this runs in run mode too.
    endInteraction();
    session.clearUndo();
  });
}

void TlmvRun::menuBarSmokeClick() {
  command("menuBarSmokeClick", 743, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    // A click that arrives while applySmoke is updating the widgets is ignored.
    if (!t || smokeGuard) return;
    applySmoke(nextSmokeLevel(t->globals->smokeLevel()));
  });
}

void TlmvRun::dmxSourceStep() {
  command("dmxSourceStep", 744, [&] {
    // The guard stops a nested step while this one is selecting a source.
    if (dmxGuard) return;
    // Off, RS232, Card, Tester, Network; the Simulator is not part of the step.
    const int order[5] = {Off, Rs232, Card, Tester, Network};
    const int sources[5] = {DmxOff, DmxRs232, DmxCard, DmxSimulate, DmxNetwork};
    // checked is a position in order. Off is never examined, and neither is the Simulator, which
    // is not in the list, so either leaves checked at 0. For example, Card checked gives 2.
    int checked = 0;
    bool available[5];
    for (int k = 0; k < 5; ++k) {
      QRadioButton* b = dmxButtons[order[k]];
      // A position counts as offered only when its button is enabled and shown within the DMX
      // panel.
      available[k] = b->isEnabled() && b->isVisibleTo(dmxPanel);
      if (k > 0 && b->isChecked()) checked = k;
    }
    // nextDmxStep gets the current position and the offered positions, and its result indexes
    // sources.
    const int next = nextDmxStep(checked, available, 5);
    dmxGuard = true;
    selectDmxSource(sources[next]);
    dmxGuard = false;
  });
}

void TlmvRun::lockStep() {
  session.lockStep();
  // session.lock indexes the three lock buttons, so it must stay between 0 and 2.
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
  QDialog* d = dialogs ? dialogs->group() : nullptr;
  return d && d->isVisible();
}

void TlmvRun::hideGroupWindow() {
  if (QDialog* d = dialogs ? dialogs->group() : nullptr) d->hide();
}

void TlmvRun::refreshGroupMembers(int change) {
  if (dialogs) dialogs->refreshGroup(change);
}

void TlmvRun::waitForSecondClick(int ms) {
  // A negative wait becomes 0, and starting again replaces any wait still pending.
  paletteClickTimer.start(std::max(ms, 0));
}

void TlmvRun::paletteClickTimeout() {
  // The session receives the time at which the wait ended.
  command("paletteClick", 714, [&] { session.paletteClickDue(clock.nowMs()); });
}

void TlmvRun::objectsChanged() {
  if (dialogs) dialogs->objectsChanged();
}

bool TlmvRun::selectionVisible() const {
  return dialogs && dialogs->selectionVisible();
}

int TlmvRun::askRubberBox(int flags, RubberBoxChoice& choice) {
  TrubberBox* d = dialogs ? dialogs->rubberBox() : nullptr;
  // Without a dialog host, the answer is Cancel and nothing is asked.
  if (!d) return kResultCancel;
  d->prepare(flags);
  const int result = showModal(*d);
  using F = RubberBoxForm;
  // choice is filled whatever button closed the dialog, so the caller must check the result before
  // acting on it.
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
  // A null object opens nothing.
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

}  // namespace lmv
