/*
 * Turns palette, pointer, wheel and undo requests from the host window into edits on the host's
 * current theatre through its EditSession, wrapping each change in a Transaction. DesignSession
 * keeps the interaction state these events share: addKind for an armed add, pendingKind and
 * pendingSince for a palette click waiting to learn whether it is a double click, dragPane for an
 * active drag, and groupEditMode. A drag is opened by press, moved by move, turned by turn or
 * wheel, and finished by release through drop. A rubber box follows the same order: start, update,
 * then analyse and apply. The free functions build undo messages, cycle smoke levels and DMX
 * steps, set the rubber-box dialog's options and pick the turn axis.
 */
#include "shell/core/designsession.h"

#include <cmath>
#include <cstdio>

#include "base/runlog.h"
#include "geometry/vector3.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/group.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "model/walls.h"
#include "shell/core/transaction.h"
#include "values/value.h"

namespace lmv {

namespace {

// Returns an empty word for any other letter; undoMessage only asks for it on a known action code.
const char* objectWord(char letter) {
  switch (letter) {
    case 'g':
      return "group";
    case 'h':
      return "moving head light";
    case 'm':
      return "moving mirror light";
    case 'r':
      return "riser";
    case 't':
      return "truss";
  }
  return "";
}

// Any other letter falls back to the generic text.
const char* selectedText(char letter) {
  switch (letter) {
    case 'r':
      return "riser selected";
    case 't':
      return "truss selected";
    case 'g':
      return "group selected";
    case 'm':
      return "moving mirror light selected";
    case 'h':
      return "moving head light selected";
  }
  return "object selected";
}

// Palette kind to the object's type letter.
char kindLetter(int kind) {
  switch (kind) {
    case AddMovingHead:
      return 'h';
    case AddMovingMirror:
      return 'm';
    case AddTruss:
      return 't';
    case AddRiser:
      return 'r';
    case AddGroup:
      return 'g';
  }
  return 0;
}

// The object action of the step that undo (or redo) is about to take back, as code * 256 +
// letter; 0 when the step holds none. A new object's values are linked before the object
// itself, so the step's boundary action alone would only tell "value".
int objectActionOfStep(const Undo& u, bool redo) {
  // Undo takes back the step that ends at the cursor, so the scan walks back to that step's start.
  // Redo replays the step that starts just after the cursor, so the scan walks forward to the next
  // stepStart. Example: stepStart is set at 0 and 3, and the cursor is at 4. Undo scans 3..4; with
  // the cursor at 2, redo also scans 3..4.
  const int n = u.actionCount();
  int first = u.cursorIndex(), last = first;
  if (redo) {
    first = last = u.cursorIndex() + 1;
    while (last + 1 < n && !u.action(last + 1)->stepStart) ++last;
  } else {
    while (first > 0 && !u.action(first)->stepStart) --first;
  }
  // The cursor is -1 when nothing is left to undo, and at the last action when nothing is left to
  // redo; both return 0.
  if (first < 0 || last >= n) return 0;
  for (int i = first; i <= last; ++i) {
    const EditAction* a = u.action(i);
    // The first object or group action in the step wins. Example: 'O' on a truss gives 'O' * 256 +
    // 't'.
    if (a->code == 'O' || a->code == 'o' || a->code == 'G' || a->code == 'g')
      return a->code * 256 + a->subjectLetter();
  }
  return 0;
}

bool within(int64_t previous, int64_t now) {
  // A previous time of -1 means no earlier click. A negative gap (the clock went back) is not a
  // double click, and the gap must be strictly below kDoubleClickMs.
  return previous >= 0 && now - previous >= 0 && now - previous < kDoubleClickMs;
}

}  // namespace

// Cycles 0, 25, 50, 75, 100, then 0 again. A level in between rounds to the nearest quarter and
// steps past it: 30 goes to 50, and 90 goes to 0.
int nextSmokeLevel(int s) {
  if (s <= 12) return 25;
  if (s <= 37) return 50;
  if (s <= 62) return 75;
  if (s <= 87) return 100;
  return 0;
}

// Searches forward from the step after checked, wrapping around and skipping unavailable steps.
// Checked itself is never returned unless no other step is available. Example: count 4, checked 3,
// only step 0 available gives 0. An out-of-range checked starts from 0.
int nextDmxStep(int checked, const bool* available, int count) {
  if (checked < 0 || checked >= count) checked = 0;
  for (int k = 1; k < count; ++k) {
    const int next = (checked + k) % count;
    if (available[next]) return next;
  }
  return checked;
}

// An upper-case code reads as the forward action and its lower-case code as the reverse. Undoing
// 'O' therefore says removed: 'O' * 256 + 'r' undone gives "Removed riser from theatre".
std::string undoMessage(int result, bool redo) {
  const char code = char(result >> 8 & 0xff);
  const char letter = char(result & 0xff);
  const char* verb = redo ? "Nothing to redo" : "Nothing to undo";
  const char* tail = "";
  switch (code) {
    case 'O':
      verb = redo ? "Added" : "Removed";
      tail = redo ? "to theatre" : "from theatre";
      break;
    case 'o':
      verb = redo ? "Removed" : "Added";
      tail = redo ? "from theatre" : "to theatre";
      break;
    case 'G':
      verb = redo ? "Added" : "Removed";
      tail = redo ? "to group" : "from group";
      break;
    case 'g':
      verb = redo ? "Removed" : "Added";
      tail = redo ? "from group" : "to group";
      break;
    case 'A':
      verb = "Added value";
      break;
    case 'a':
      verb = "Deleted value";
      break;
    case 'v':
      verb = redo ? "Changed value" : "Restored value";
      break;
    case 'p':
      verb = redo ? "Changed personality" : "Restored personality";
      break;
  }
  // The object word is added only for the eight codes handled above.
  const bool known = std::string("OoGgAavp").find(code) != std::string::npos && code != 0;
  return std::string(verb) + " " + (known ? objectWord(letter) : "") + " " + tail;
}

// Reads the flags from analyseRubberBox: 0x40 enables Group, 4 or 8 enables Align, and 0x10 allows
// ToTruss. A checked option that has become disabled falls back to Zoom. Zoom or Group disables
// every align sub-option.
void RubberBoxForm::apply(int f) {
  enabled[Zoom] = true;
  enabled[Group] = (f & 0x40) != 0;
  enabled[Align] = (f & 12) != 0;
  for (int c : {Group, Align}) {
    if (checked[c] && !enabled[c]) {
      checked[c] = false;
      checked[Zoom] = true;
    }
  }
  if (!checked[Group] && !checked[Align]) checked[Zoom] = true;
  if (checked[Zoom] || checked[Group]) {
    for (int c : {Lights, Risers, ToLine, ToTruss, Evenly}) enabled[c] = false;
    return;
  }
  const int a = f & 12;
  // Flags 8 alone force risers and flags 4 alone force lights. With both, the user chooses, and
  // lights are the default.
  if (a == 8) {
    enabled[Risers] = checked[Risers] = true;
    enabled[Lights] = checked[Lights] = false;
  } else if (a == 4) {
    enabled[Lights] = checked[Lights] = true;
    enabled[Risers] = checked[Risers] = false;
  } else {
    enabled[Lights] = enabled[Risers] = true;
    if (!checked[Lights] && !checked[Risers]) checked[Lights] = true;
  }
  enabled[ToLine] = true;
  // ToTruss needs flag 0x10 and no risers; otherwise ToLine is forced. Example: f = 0x14 with
  // Align checked forces Lights and enables ToTruss.
  if (a != 8 && (f & 0x10) && !checked[Risers]) {
    enabled[ToTruss] = true;
  } else {
    checked[ToLine] = true;
    checked[ToTruss] = false;
    enabled[ToTruss] = false;
  }
  if (!checked[ToLine] && !checked[ToTruss]) checked[ToLine] = true;
  enabled[Evenly] = true;
}

// Only one axis receives d, chosen by the pane's view type: 's' the first, 'p' the second, 'f' the
// third. Any other type leaves all three at zero, so turn rotates nothing.
void turnAngles(char viewType, int d, int out[3]) {
  out[0] = out[1] = out[2] = 0;
  switch (viewType) {
    case 'p':
      out[1] = d;
      break;
    case 's':
      out[0] = d;
      break;
    case 'f':
      out[2] = d;
      break;
  }
}

// ---------------------------------------------------------------------------------------------

void DesignSession::setHidden(bool h) {
  // The host is called only on a real change.
  if (h == hidden) return;
  hidden = h;
  host.setPointerHidden(h);
}

// Resets the pick, box, drag, add and pending-click state, but leaves the status text alone;
// endInteraction also clears it.
void DesignSession::stopInteraction() {
  if (Theatre* t = host.theatre()) {
    EditSession& edit = *t->content->edit;
    edit.clearPick();
    // A box left open by a mode switch or a dialog would grow again on the next move.
    if (edit.rubberBoxPane >= 0) edit.endRubberBox();
  }
  dragPane = -1;
  addKind = AddNone;
  pendingKind = AddNone;
  setHidden(false);
}

void DesignSession::endInteraction() {
  stopInteraction();
  // Panel 5 carries the add prompts.
  host.setStatusPanel(5, "");
}

void DesignSession::dropDrag() {
  Theatre* t = host.theatre();
  // Only acts while a drag is active. Drop closes the drag's step before resetDrag is called.
  if (dragPane < 0 || !t) return;
  if (t->content->edit->picked()) drop();
  t->content->edit->resetDrag();
  dragPane = -1;
  setHidden(false);
}

void DesignSession::theatreClosing() {
  stopInteraction();  // what the status bar says of the load stays
  // Group edit mode does not outlive the theatre.
  groupEditMode = false;
}

ObjectEntry* DesignSession::defaultOf(int kind) {
  Theatre* t = host.theatre();
  if (!t) return nullptr;
  ObjectList& list = *t->content->objectList;
  // Groups and unknown kinds have no default object, so the result is null.
  switch (kind) {
    case AddRiser:
      return list.defaultRiser.get();
    case AddTruss:
      return list.defaultTruss.get();
    case AddMovingHead:
      return list.defaultMHLight.get();
    case AddMovingMirror:
      return list.defaultMMLight.get();
  }
  return nullptr;
}

void DesignSession::paletteRightPress(int kind) {
  // Indexed by kind, so AddMovingHead through AddRiser must be 1 to 4 in this order. A right press
  // arms the add at once, without waiting for a double click.
  static const char* const texts[] = {
      "", "Click a panel to add a Moving Head Light", "Click a panel to add a Moving Mirror Light",
      "Click a panel to add a Truss", "Click a panel to add a Riser"};
  if (kind < AddMovingHead || kind > AddRiser) return;
  addKind = kind;
  dragPane = -1;
  host.setStatusPanel(5, texts[kind]);
}

void DesignSession::paletteRelease(int kind, Button button, int64_t now) {
  // The right button was already handled by paletteRightPress.
  if (button == Button::Right || kind < AddMovingHead || kind > AddRiser) return;
  // A click whose wait is over acts before this one, even if its timer has not come yet.
  if (pendingKind != AddNone && !within(pendingSince, now)) paletteClickDue(now);
  // Two releases on the same button within the window select the first object of that kind. A
  // single release is deferred: once it comes due, paletteClickDue selects that kind's default
  // object.
  const bool twice = within(paletteTimes[kind], now);
  paletteTimes[kind] = now;
  Theatre* t = host.theatre();
  if (twice) {
    pendingKind = AddNone;
    addKind = AddNone;
    host.setStatusPanel(5, "");
    dragPane = -1;
    if (t && t->content->edit->selectFirstOfKind(kindLetter(kind)))
      host.showObjectSelection(kindLetter(kind));
    return;
  }
  // A click on another button still waiting is overtaken by this one.
  endInteraction();
  pendingKind = kind;
  pendingSince = now;
  host.waitForSecondClick(kDoubleClickMs);
}

void DesignSession::paletteClickDue(int64_t now) {
  if (pendingKind == AddNone) return;
  // A timer that fires early is rearmed for the remainder. Example: 150 ms after the click, the
  // wait becomes kDoubleClickMs - 150. A negative wait acts at once.
  const int64_t waited = now - pendingSince;
  if (waited >= 0 && waited < kDoubleClickMs) {
    host.waitForSecondClick(int(kDoubleClickMs - waited));
    return;
  }
  const int kind = pendingKind;
  pendingKind = AddNone;
  Theatre* t = host.theatre();
  ObjectEntry* def = defaultOf(kind);
  if (!t || !def) return;
  t->content->edit->select(def);
  host.showProperties(*def);
}

void DesignSession::groupPress() {
  // Any add or drag ends before the release decides what the group button does.
  endInteraction();
}

void DesignSession::groupRelease(int64_t now) {
  const bool twice = within(paletteTimes[AddGroup], now);
  paletteTimes[AddGroup] = now;
  dragPane = -1;
  // A single click arms a group add. A double click selects the first group and closes the patch
  // editor and group window, instead of entering group edit.
  if (!twice) {
    addKind = AddGroup;
    host.setStatusPanel(5, "Click a panel to add a Group");
    return;
  }
  addKind = AddNone;
  host.setStatusPanel(5, "");
  Theatre* t = host.theatre();
  if (!t || !t->content->edit->selectFirstOfKind('g')) return;
  host.closePatchEditor();
  if (host.groupWindowVisible()) host.hideGroupWindow();
  groupEditMode = false;
  host.showObjectSelection('g');
}

void DesignSession::logPick(int pane, int x, int y) {
  Theatre* t = host.theatre();
  ObjectEntry* o = t ? t->content->edit->picked() : nullptr;
  if (!o) return;
  logStatus("%s", selectedText(o->typeLetter));
  // The pick may snap to a point on the object; the pointer is moved there when it differs from
  // the press.
  const int* p = t->content->objectList->pickPoint;
  if (p[0] != x || p[1] != y) host.movePointer(pane, p[0], p[1]);
}

bool DesignSession::pickForDrag(int pane, int x, int y) {
  Theatre* t = host.theatre();
  if (!t) return false;
  EditSession& edit = *t->content->edit;
  // LockNone picks anything and LockTrusses skips trusses. Under any other lock nothing is picked,
  // so a left press starts a rubber box instead.
  if (lock == LockNone) return edit.pick(pane, x, y, true) != 0;
  if (lock == LockTrusses) return edit.pickNonTruss(pane, x, y, true) != 0;
  return false;
}

void DesignSession::press(int pane, int x, int y, Button button) {
  setHidden(false);
  Theatre* t = host.theatre();
  if (!t) return;
  EditSession& edit = *t->content->edit;
  // Outside design mode, a press only reports the fixture of a picked light; it never edits.
  if (!host.designMode()) {
    if (edit.pick(pane, x, y, false)) {
      ObjectEntry* o = edit.picked();
      if (o && o->isLight()) host.fixtureSelected(o->fixtureHandle);
    }
    endInteraction();
    return;
  }
  // The order of precedence is: armed add, group edit toggle, left drag or box, right properties.
  // justAdded keeps the add's message alive through the release.
  justAdded = false;
  if (addKind != AddNone) {
    add(pane, x, y);
    justAdded = true;
  } else if (groupEditMode) {
    groupToggle(pane, x, y);
  } else if (button == Button::Left) {
    if (pickForDrag(pane, x, y)) {
      logPick(pane, x, y);
      dragPane = pane;
      // The drag, its turns and its drop are one step, opened here.
      Transaction step(*t);
      edit.startDrag();
      setHidden(true);
    } else {
      edit.startRubberBox(pane, x, y);
    }
  } else if (button == Button::Right) {
    dropDrag();
    properties(pane, x, y);
  }
}

// Relies on press having found a theatre.
void DesignSession::add(int pane, int x, int y) {
  Theatre* t = host.theatre();
  ObjectList& list = *t->content->objectList;
  EditSession& edit = *t->content->edit;
  // A new group becomes current and turns on group edit mode, so the following presses toggle
  // membership.
  if (addKind == AddGroup) {
    // Hides the window of the group edit in progress before the new group takes over.
    if (groupEditMode) host.hideGroupWindow();
    Transaction step(*t);
    Group* g = list.newGroup();
    list.currentGroup = g;
    edit.select(g);
    host.showProperties(*g);
    groupEditMode = true;
    host.setStatusPanel(5, "");
    addKind = AddNone;
    return;
  }
  Transaction step(*t);
  ObjectEntry* o = nullptr;
  const char* text = "";
  switch (addKind) {
    case AddMovingHead:
      o = list.newMHLight();
      text = "Added moving head light to theatre";
      break;
    case AddMovingMirror:
      o = list.newMMLight();
      text = "Added moving mirror light to theatre";
      break;
    case AddTruss:
      o = list.newTruss();
      text = "Added truss to theatre";
      break;
    case AddRiser:
      o = list.newRiser();
      text = "Added riser to theatre";
      break;
  }
  if (o) {
    edit.placeAt(*o, pane, x, y);  // the default of its kind follows
    logStatus("%s", text);
  }
  addKind = AddNone;
}

void DesignSession::groupToggle(int pane, int x, int y) {
  Theatre* t = host.theatre();
  ObjectList& list = *t->content->objectList;
  EditSession& edit = *t->content->edit;
  Group* current = list.currentGroup;
  if (!edit.pick(pane, x, y, false)) return;
  ObjectEntry* o = edit.picked();
  int change = 0;
  // An object already in another group is left alone. Toggling one that is free or already in the
  // current group sets change to +1 when it joined and -1 when it left.
  if (o && current && o != current && (!o->parentGroup || o->parentGroup == current)) {
    Transaction step(*t);
    edit.toggleSelectedInCurrentGroup();
    change = o->parentGroup == current ? 1 : -1;
  } else if (current && edit.pickInCurrentGroup(pane, x, y)) {
    Transaction step(*t);
    edit.removeSelectedFromCurrentGroup();
    change = -1;
  }
  if (change) host.refreshGroupMembers(change);
  // The current group is reselected only if the list still holds it.
  if (current && list.contains(current)) edit.select(current);
}

// Relies on press having found a theatre. An object opens its own properties (a group also enters
// group edit), the walls open the theatre's, and anything else opens the display's.
void DesignSession::properties(int pane, int x, int y) {
  Theatre* t = host.theatre();
  EditSession& edit = *t->content->edit;
  if (edit.pick(pane, x, y, false)) {
    logPick(pane, x, y);
    host.closePatchEditor();
    edit.makeSelectedCurrentGroup();
    ObjectEntry* o = edit.picked();
    if (!o) return;
    if (o->typeLetter == 'g') groupEditMode = true;
    host.showProperties(*o);
    return;
  }
  if (t->walls->hitTest(pane, x, y))
    host.showTheatreProperties();
  else
    host.showDisplayProperties();
}

void DesignSession::coordinates(int pane, int x, int y) {
  Theatre* t = host.theatre();
  if (!t) return;
  EditSession& edit = *t->content->edit;
  Vec3 w;
  // The picked object's position is shown; with nothing picked, the world point under the pointer
  // is shown.
  if (ObjectEntry* o = edit.picked())
    w = o->worldPosition();
  else
    edit.worldPointAt(pane, x, y, w);
  auto panel = [this](int i, const char* label, double v) {
    // noCoordinate blanks the panel. Values truncate toward zero, so 12.7 shows as 12.
    host.setStatusPanel(
        i, v == noCoordinate ? std::string() : std::string(label) + std::to_string(int(v)));
  };
  panel(0, "w:", w.x);
  panel(1, "d:", w.z);
  panel(2, "h:", w.y);
}

void DesignSession::move(int pane, int x, int y) {
  // Remembered so that the wheel can pick under the pointer.
  lastPointer[0] = pane;
  lastPointer[1] = x;
  lastPointer[2] = y;
  setHidden(false);
  Theatre* t = host.theatre();
  if (!t) return;
  // The bounds are inclusive, and a pointer outside them neither drags nor grows the box.
  if (host.designMode() && x >= 0 && x <= host.paneWidth(pane) && y >= 0 &&
      y <= host.paneHeight(pane)) {
    EditSession& edit = *t->content->edit;
    if (dragPane == pane) {
      edit.dragTo(x, y);
      setHidden(true);
    } else if (edit.rubberBoxPane == pane) {
      edit.updateRubberBox(pane, x, y);
    }
  }
  coordinates(pane, x, y);
}

void DesignSession::release(int pane, int x, int y, Button button, int64_t now) {
  Theatre* t = host.theatre();
  // The middle button only modifies the wheel; its release must not drop a drag.
  if (!host.designMode() || !t || button == Button::Middle) return;
  setHidden(false);
  EditSession& edit = *t->content->edit;
  ObjectList& list = *t->content->objectList;
  // A release outside the pane cancels the drag and the box.
  if (x < 0 || x > host.paneWidth(pane) || y < 0 || y > host.paneHeight(pane)) {
    edit.resetDrag();
    if (edit.rubberBoxPane >= 0) edit.endRubberBox();
  } else if (dragPane == pane && edit.picked()) {
    drop();
  } else {
    edit.resetDrag();
    const int flags = edit.analyseRubberBox();
    // A plain click applies the same arguments as the dialog's zoom choice.
    if (flags == RubberBoxClick) {
      Transaction step(*t);
      edit.applyRubberBox(true, false, false, true, false);
    } else if (flags != 0) {
      DesignHost::RubberBoxChoice choice;
      const int result = host.askRubberBox(flags, choice);
      // The box is checked again because the dialog may have closed it.
      if (result == kRubberBoxOk && edit.rubberBoxPane >= 0) {
        Transaction step(*t);
        edit.applyRubberBox(choice.zoom, choice.group, choice.lights, choice.toLine, choice.evenly);
      } else {
        edit.endRubberBox();
        if (result == kRubberBoxLocate) edit.homeLights();
      }
    }
  }
  dragPane = -1;
  // The add's own message stays until the next action.
  if (!justAdded) host.setStatusPanel(5, "");
  justAdded = false;
  if (button != Button::Left) return;
  // A double left click on a pane, with objects present and outside group edit, opens the object
  // selection: 'p' when it lands on an object, 'a' otherwise.
  const bool twice = within(paneTime, now);
  paneTime = now;
  if (twice && list.count() > 0 && !groupEditMode) {
    host.closePatchEditor();
    host.showObjectSelection(edit.pick(pane, x, y, false) ? 'p' : 'a');
  }
}

void DesignSession::drop() {
  // Needs a theatre and a picked object; callers check both first.
  EditSession& edit = *host.theatre()->content->edit;
  ObjectEntry* o = edit.picked();
  // The drop (auto-butt) joins the drag's step, so that one undo puts the object back.
  edit.endDrag();
  if (!o || !o->isReal() || o->typeLetter == 'g') return;
  const IVec3 p = o->worldPositionInt();
  // Each kind's default object takes the dropped object's position; a default that is itself
  // dropped is skipped. Groups and objects that are not real leave the defaults untouched.
  for (int kind : {AddMovingHead, AddMovingMirror, AddTruss, AddRiser}) {
    ObjectEntry* def = defaultOf(kind);
    if (def && def != o && kindLetter(kind) == o->typeLetter) def->setWorldPosition(p.x, p.y, p.z);
  }
}

void DesignSession::releaseOutsidePanes() {
  setHidden(false);
  Theatre* t = host.theatre();
  if (!t) return;
  EditSession& edit = *t->content->edit;
  // Each of the four panes gets a box opened at its origin and applied with the same arguments as
  // a click release.
  for (int pane = 0; pane < 4; ++pane) {
    edit.startRubberBox(pane, 0, 0);
    edit.applyRubberBox(true, false, false, true, false);
  }
}

void DesignSession::turn(int pane, int d) {
  Theatre* t = host.theatre();
  if (!t) return;
  const ViewEntry* view = t->viewList->paneView(pane);
  int a[3];
  turnAngles(view ? view->viewType : '?', d, a);
  EditSession& edit = *t->content->edit;
  if (a[0] || a[1] || a[2]) {
    // A turn during a drag belongs to the drag's step: one undo puts the object back as it
    // was before the press.
    if (dragPane >= 0) {
      edit.rotatePicked(a[0], a[1], a[2]);
    } else {
      Transaction step(*t);
      edit.rotatePicked(a[0], a[1], a[2]);
    }
  }
  if (ObjectEntry* o = edit.picked()) {
    // Shown in the same order as the coordinates: x, z, then y.
    const IVec3 r = o->worldOrientationInt();
    host.setStatusPanel(0, std::to_string(r.x));
    host.setStatusPanel(1, std::to_string(r.z));
    host.setStatusPanel(2, std::to_string(r.y));
  }
}

void DesignSession::turnDragged(int degrees) {
  if (dragPane >= 0) turn(dragPane, degrees);
}

void DesignSession::wheel(int delta) {
  Theatre* t = host.theatre();
  if (!t || !host.designMode() || host.groupWindowVisible() || delta == 0) return;
  // With the middle button held, each notch turns 45 degrees; otherwise delta / 120 is the turn.
  // Example: delta 240 turns 2, while 60 turns 0 but still picks.
  const int step = middleDown ? (delta > 0 ? 45 : -45) : delta / 120;
  if (dragPane >= 0) {
    turn(dragPane, step);
    return;
  }
  // Without a drag, the object under the last pointer position is picked for a moment so that
  // rotatePicked has a target, and then released.
  const int pane = lastPointer[0];
  if (!pickForDrag(pane, lastPointer[1], lastPointer[2])) return;
  EditSession& edit = *t->content->edit;
  dragPane = pane;
  edit.startDrag();
  turn(pane, step);
  edit.resetDrag();
  dragPane = -1;
  setHidden(false);
}

std::string DesignSession::undo() {
  Theatre* t = host.theatre();
  int result = 0;
  if (t) {
    // Read before undoStep, which moves the cursor past it.
    const int object = objectActionOfStep(*t->undo, false);
    result = t->undo->undoStep();
    // The object action replaces the result only when the undo actually did something.
    if (result && object) result = object;
  }
  const std::string text = undoMessage(result, false);
  logStatus("%s", text.c_str());
  return text;
}

std::string DesignSession::redo() {
  Theatre* t = host.theatre();
  int result = 0;
  if (t) {
    const int object = objectActionOfStep(*t->undo, true);
    result = t->undo->redoStep();
    if (result && object) result = object;
  }
  const std::string text = undoMessage(result, true);
  logStatus("%s", text.c_str());
  return text;
}

void DesignSession::clearUndo() {
  Theatre* t = host.theatre();
  if (!t) return;
  // A fresh Undo drops all history, and recording must be enabled on it again.
  t->undo = std::make_unique<Undo>(t, t->valueList);
  t->undo->enableRecording();
}

void DesignSession::endGroupEdit() {
  Theatre* t = host.theatre();
  groupEditMode = false;
  if (!t) return;
  ObjectList& list = *t->content->objectList;
  Group* g = list.currentGroup;
  // A group left empty when its edit ends is removed.
  if (g && list.contains(g) && g->members().empty()) list.removeObject(g);
  t->content->edit->clearPick();
}

void DesignSession::deleteGroup() {
  Theatre* t = host.theatre();
  groupEditMode = false;
  if (!t) return;
  Transaction step(*t);
  t->content->edit->deleteSelected();
}

}  // namespace lmv
