#pragma once
// The main window's design-mode interaction without the window: what the palette, the mouse
// in the panes, the wheel, the arrow keys and undo do to the theatre, and which dialog they
// ask for. The window forwards its events here and implements DesignHost; tests use a fake
// host. State lives here (armed kind, drag pane, group edit, pointer); the theatre's own edit
// state is its EditSession. Nothing here throws on its own; the window runs each call in its
// exception guard, so a failed add leaves the kind armed.
#include <cstdint>
#include <string>

namespace lmv {

class ObjectEntry;
class Theatre;

enum class Button { Left, Right, Middle };

// What the interaction needs from the window around it.
class DesignHost {
 public:
  virtual ~DesignHost() = default;
  virtual Theatre* theatre() = 0;
  virtual bool designMode() const = 0;
  virtual int paneWidth(int pane) const = 0;
  virtual int paneHeight(int pane) const = 0;
  virtual void setStatusPanel(int panel, const std::string& text) = 0;
  // Called only on a change (hiding never nests).
  virtual void setPointerHidden(bool hidden) = 0;
  // The pick moved the point (the object's centre): the pointer follows.
  virtual void movePointer(int pane, int x, int y) = 0;
  // Property dialogs: riser, truss, light (modal) or group window (not modal) by kind.
  virtual void showProperties(ObjectEntry& object) = 0;
  virtual void showTheatreProperties() = 0;
  virtual void showDisplayProperties() = 0;
  // 'r', 't', 'h', 'm', 'g', 'p' (objects at the pointer) or 'a' (all).
  virtual void showObjectSelection(char mode) = 0;
  // Hides an open patch editor, remembering that it was open.
  virtual void closePatchEditor() = 0;
  virtual bool groupWindowVisible() const = 0;
  virtual void hideGroupWindow() = 0;
  // The list's selected object went into the current group (change 1) or out of it (-1).
  virtual void refreshGroupMembers(int change) = 0;
  // A palette click waits this long for a second one: paletteClickDue() when it is over.
  virtual void waitForSecondClick(int ms) = 0;
  // The rubber box dialog for the box's classification bits; kRubberBoxOk fills choice.
  struct RubberBoxChoice {
    bool zoom = true, group = false, lights = true, toLine = true, evenly = false;
  };
  virtual int askRubberBox(int flags, RubberBoxChoice& choice) = 0;
  // Run mode: a light with this fixture handle was clicked.
  virtual void fixtureSelected(int handle) = 0;
};

constexpr int kRubberBoxOk = 1;
constexpr int kRubberBoxLocate = 6;
constexpr int kDoubleClickMs = 500;

// Palette kinds (addKind).
enum AddKind : int {
  AddNone = 0,
  AddMovingHead = 1,
  AddMovingMirror = 2,
  AddTruss = 3,
  AddRiser = 4,
  AddGroup = 5
};
enum Lock : int { LockNone = 0, LockTrusses = 1, LockAll = 2 };

// Smoke step: 0 → 25 → 50 → 75 → 100 → 0, from the nearest step below.
int nextSmokeLevel(int level);

// F5 among Off, RS232, Card, Tester, Network (0..count-1): from `checked` (0 when none of the
// others is checked), the next available one, wrapping; `checked` itself when no other is.
int nextDmxStep(int checked, const bool* available, int count = 4);

// "%s %s %s" for the result of an undo or redo step (code * 256 + object letter).
std::string undoMessage(int result, bool redo);

// The rubber box dialog's choices: enabled and checked per control, by the box's bits.
struct RubberBoxForm {
  enum Control { Zoom, Group, Align, Lights, Risers, ToLine, ToTruss, Evenly, Count };
  bool enabled[Count] = {};
  bool checked[Count] = {true, false, false, true, false, true, false, false};
  // The enabling rules, run when the dialog shows and on every click of zoom, group, align,
  // lights or risers.
  void apply(int flags);
};

// Turning by d degrees in a view of this kind: plan about y, side about x, front about z;
// a free view does not turn. Result as (x, y, z) degrees.
void turnAngles(char viewType, int d, int out[3]);

class DesignSession {
 public:
  explicit DesignSession(DesignHost& host) : host(host) {}

  int addKind = AddNone;
  int dragPane = -1;
  bool groupEditMode = false;
  int lock = LockNone;
  int lastPointer[3] = {0, 0, 0};  // pane, x, y
  bool middleDown = false;
  bool pointerHidden() const { return hidden; }

  // Called first by almost every command: pick, drag, armed kind and rubber box end.
  void endInteraction();
  // A dialog is about to open: a running drag ends, the object dropped where it is (auto-butt
  // included) in the drag's own undo step, so that it does not follow the pointer after.
  void dropDrag();
  // The theatre is about to be replaced: every interaction with its objects ends, group
  // editing too.
  void theatreClosing();

  // Palette. kind: AddMovingHead .. AddRiser. A single click opens the default object's
  // properties only once no second click came within kDoubleClickMs: a double click lists
  // the objects of that kind instead (the properties dialog is modal, so acting on the first
  // release would swallow the second).
  void paletteRightPress(int kind);
  void paletteRelease(int kind, Button button, int64_t nowMs);
  // The wait for a second click may be over: the single click acts now (or waits on).
  void paletteClickDue(int64_t nowMs);
  bool paletteClickPending() const { return pendingKind != AddNone; }
  void groupPress();
  void groupRelease(int64_t nowMs);

  // Panes (pixels of pane `pane`).
  void press(int pane, int x, int y, Button button);
  void move(int pane, int x, int y);
  void release(int pane, int x, int y, Button button, int64_t nowMs);
  // A release on the window outside the panes: every pane back to automatic fitting.
  void releaseOutsidePanes();

  // Wheel notches (delta as the platform gives it, 120 a notch).
  void wheel(int delta);
  // Arrow keys during a drag.
  void turnDragged(int degrees);
  void lockStep() { lock = (lock + 1) % 3; }

  // Logs and returns the status text.
  std::string undo();
  std::string redo();
  void clearUndo();

  // The group window's operations.
  void endGroupEdit();
  void deleteGroup();

  void showPointer() { setHidden(false); }

 private:
  void setHidden(bool h);
  // Pick, drag, armed kind, waiting click and rubber box end; the status bar stays.
  void stopInteraction();
  // The drop of a release in the drag pane: auto-butt, and the default object follows.
  void drop();
  void add(int pane, int x, int y);
  void groupToggle(int pane, int x, int y);
  void properties(int pane, int x, int y);
  bool pickForDrag(int pane, int x, int y);
  void turn(int pane, int degrees);
  void logPick(int pane, int x, int y);
  void coordinates(int pane, int x, int y);
  ObjectEntry* defaultOf(int kind);

  DesignHost& host;
  bool hidden = false;
  bool justAdded = false;
  int64_t paletteTimes[6] = {-1, -1, -1, -1, -1, -1};
  int64_t paneTime = -1;
  int pendingKind = AddNone;  // a palette click waiting for a second one
  int64_t pendingSince = 0;
};

}  // namespace lmv
