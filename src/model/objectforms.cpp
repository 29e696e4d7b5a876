/*
 * Moves the riser, truss and group dialog records into the theatre, and the theatre back into
 * them. Each public call that edits opens an undo step, then hands off to applyRiserFields,
 * refreshRiserFields or applyGroupPlacementFields, which work inside that step and never open one
 * themselves. Every box is parsed by readNumber, which falls back to the object's present value,
 * so a blank or out-of-range box leaves that axis alone. A template riser or truss keeps its DMX
 * choice as a template base and its offsets in the settings store, while a placed object is
 * patched directly.
 */
#include "model/objectforms.h"

#include <memory>
#include <utility>

#include "model/content.h"
#include "model/editsession.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "platform/settings.h"

namespace lmv {

namespace {

// Typed lengths and angles beyond this are taken for typing errors: the object keeps its own.
constexpr int kLimit = 1000000;

// Takes a long long so that an int plus an offset cannot overflow before it is clamped: 999990 +
// 50 gives 1000000, and -1000020 gives -1000000.
int clampLength(long long v) {
  return int(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
}

// The box read as "%d"; present when it holds no number or one outside the range.
int readNumber(const std::string& text, int present, int low, int high) {
  // The range is inclusive at both ends. For the channel box (1..512), "0" and "513" both return
  // present, just as text with no number does.
  int v = 0;
  if (!scanInt(text, v) || v < low || v > high) return present;
  return v;
}

// Each axis falls back on its own, so one bad box keeps only that coordinate. The upper bound is
// always kLimit; sizes pass low 0, so a negative size keeps the present one.
IVec3 readTriple(const std::array<std::string, 3>& boxes, const IVec3& present, int low) {
  return {readNumber(boxes[0], present.x, low, kLimit),
          readNumber(boxes[1], present.y, low, kLimit),
          readNumber(boxes[2], present.z, low, kLimit)};
}

// Plain decimal text, which readTriple reads back to the same numbers for any value within the
// limits.
void showTriple(std::array<std::string, 3>& boxes, const IVec3& v) {
  boxes = {std::to_string(v.x), std::to_string(v.y), std::to_string(v.z)};
}

// dmxLineAndChannel splits the absolute address: the line index is written straight into the form,
// and the channel as text for its box.
void showAddress(int address, int& line, std::string& channelBox) {
  int channel = 1;
  dmxLineAndChannel(address, line, channel);
  channelBox = std::to_string(channel);
}

// The typed address; a channel box without a number keeps the object's base (or the first
// free block when it has none).
int formAddress(const ObjectEntry& object, int line, const std::string& channelBox) {
  const int channel = readNumber(channelBox, 0, 1, 512);
  if (channel == 0)
    return object.dmxBase >= 0 ? object.dmxBase : object.objectList().findFreeDmxBase(object);
  return dmxAddress(line < 0 ? 0 : line, channel);
}

// The boxes' control names by axis.
const char* const kPosNames[3] = {"posX", "posY", "posZ"};
// settleRiserForm compares these names with FormRefusal::field, so they must match what
// riserFormRefusals reports.
const char* const kSizeNames[3] = {"sizeX", "sizeY", "sizeZ"};
const char* const kOrientNames[3] = {"orientX", "orientY", "orientZ"};
const char* const kOffsetNames[3] = {"offX", "offY", "offZ"};

// The group's principal member before a focus; the values the focus moved are recorded by
// themselves. The member was in the theatre when recorded, so it is whenever this replays.
class PrincipalAction : public EditAction {
 public:
  // Undo and redo are the same swap: after undo, `other` holds the principal that the focus set,
  // and redo swaps it back in.
  PrincipalAction(Group& g, ObjectEntry* old) : EditAction('v'), group(g), other(old) {}
  void undo() override { std::swap(group.principal, other); }
  void redo() override { std::swap(group.principal, other); }
  char subjectLetter() const override { return 'v'; }

 private:
  Group& group;
  ObjectEntry* other;
};

// The downcast rests on the type letter alone: only objects marked 't' are taken for trusses.
Truss* asTruss(Riser& riser) {
  return riser.typeLetter == 't' ? static_cast<Truss*>(&riser) : nullptr;
}

// The form into the object, in the step already open.
void applyRiserFields(Riser& r, RiserForm& form, SettingsStore* store) {
  // Templates are not drawn among the objects, so only placed objects have their outline taken off
  // before the edit.
  const bool templ = isRiserTemplate(r);
  if (!templ) r.eraseOutline();
  // The present values are rounded to whole units here, and compared below with what was typed, so
  // that unchanged boxes cause no write.
  const IVec3 p = r.worldPositionInt(), s = r.getSize(), o = r.worldOrientationInt();
  IVec3 np = readTriple(form.pos, p, -kLimit);
  const IVec3 ns = readTriple(form.size, s, 0);
  const IVec3 no = readTriple(form.orient, o, -kLimit);
  // Origin and position are both set inside the same open step, so one undo reverses both. The new
  // x is written back into the form so that the dialog shows where the truss went.
  if (Truss* t = asTruss(r)) {
    // The ends stay where they were: the position moves by the change of the split.
    const int old = t->origin;
    const int now = readNumber(form.origin, old, -10000, 10000);
    setTrussOrigin(*t, now);
    np.x = clampLength((long long)np.x + trussOriginShift(old, now, s.x));
    form.pos[0] = std::to_string(np.x);
  }
  // A box left as shown is no edit: rewriting it would round the object to whole units.
  if (np != p) r.setWorldPosition(np.x, np.y, np.z);
  // Size is compared in the same way, so an untouched size box leaves the stored size as it was.
  if (ns != s) r.setSize(ns.x, ns.y, ns.z);
  if (no != o) r.setWorldOrientation(no.x, no.y, no.z);
  // The lock switch is written on every apply, whether or not it changed.
  setLocked(r, form.lockDevice ? 1 : 0);
  // The address is worked out even with DMX off, because it still becomes the start of the next
  // free-address search below.
  const int address = formAddress(r, form.dmxLine, form.dmxChannel);
  if (templ) {
    // With DMX off the template's base becomes -1, so objects added from it stay unpatched.
    setTemplateDmxBase(r, form.dmxEnable ? address : -1);
    static const char* const riserNames[3] = {"DefaultRiserDistanceX", "DefaultRiserDistanceY",
                                              "DefaultRiserDistanceZ"};
    static const char* const trussNames[3] = {"DefaultTrussDistanceX", "DefaultTrussDistanceY",
                                              "DefaultTrussDistanceZ"};
    const char* const* names = asTruss(r) ? trussNames : riserNames;
    // Offsets use their own ±10000 range. A failed box keeps the offset last read, not the form's
    // default.
    for (size_t a = 0; a < 3; ++a)
      form.offsetValues[a] = readNumber(form.offsets[a], form.offsetValues[a], -10000, 10000);
    // Without a store the offsets still take effect for this dialog but are not persisted.
    if (store) {
      store->createKey(kPreferencesKey);
      for (size_t a = 0; a < 3; ++a)
        store->writeInt(kPreferencesKey, names[a], form.offsetValues[a]);
    }
  } else {
    // -1 unpatches the object.
    patchObject(r, form.dmxEnable ? address : -1);
  }
  // Set whether or not DMX is on, so the next findFreeDmxBase starts its scan at this address.
  r.objectList().nextDmxAddress() = address;
}

// The DMX boxes, in the step already open.
void refreshRiserFields(Riser& r, RiserForm& form, bool patch) {
  ObjectList& list = r.objectList();
  const bool templ = isRiserTemplate(r);
  if (form.dmxEnable) {
    // A template is never patched itself, so it always shows the first free block, as does a
    // placed object with no base of its own.
    const int a = templ || r.dmxBase < 0 ? list.findFreeDmxBase(r) : r.dmxBase;
    showAddress(a, form.dmxLine, form.dmxChannel);
    if (patch && !templ) patchObject(r, a);
  } else {
    // The object is unpatched before the search, so its old channels no longer count as taken and
    // can be offered again.
    if (patch && !templ) patchObject(r, -1);
    showAddress(list.findFreeDmxBase(r), form.dmxLine, form.dmxChannel);
  }
}

void applyGroupPlacementFields(Group& g, const GroupForm& form) {
  g.eraseOutline();
  // A box left as shown is no edit: rewriting it would round the group to whole units.
  const IVec3 p = g.worldPositionInt();
  const IVec3 np = readTriple(form.pos, p, -kLimit);
  if (np != p) g.setWorldPosition(np.x, np.y, np.z);
  if (form.orientEnabled && g.principal) {
    const IVec3 o = g.worldOrientationInt();
    const IVec3 no = readTriple(form.orient, o, -kLimit);
    if (no != o) g.setWorldOrientation(no.x, no.y, no.z);
  }
}

}  // namespace

// Identity with the list's template pointers, not the type letter, makes an object a template.
bool isRiserTemplate(const Riser& r) {
  const ObjectList& list = r.objectList();
  return &r == list.defaultRiser.get() || &r == list.defaultTruss.get();
}

void fillRiserForm(const Riser& r, RiserForm& form) {
  showTriple(form.pos, r.worldPositionInt());
  showTriple(form.size, r.getSize());
  showTriple(form.orient, r.worldOrientationInt());
  form.autoButt = r.getAutoButt() != 0;
  form.lockDevice = r.locked != 0;
  // Origin and focus boxes are filled only for trusses; for risers they keep whatever they held.
  if (r.typeLetter == 't') {
    const Truss& t = static_cast<const Truss&>(r);
    form.origin = std::to_string(t.origin);
    form.focusEnabled = t.parentGroup != nullptr;
    form.focus = t.parentGroup && t.parentGroup->principal == &t;
  }
  form.defineStage = !isRiserTemplate(r) && r.objectList().stageObject == &r;
  // Only -1 counts as off, so a base of -2 (patched without an address) shows DMX as on.
  form.dmxEnable = r.dmxBase != -1;
}

std::vector<FormRefusal> riserFormRefusals(const Riser& r, const RiserForm& form) {
  std::vector<FormRefusal> out;
  std::string message;
  // One message buffer is reused, and each failing box appends its own refusal, so one call can
  // report several.
  auto check = [&](const std::string& text, const char* field, const char* caption,
                   BoxRange range) {
    if (!checkBoxRange(text, caption, range, message)) out.push_back({field, message});
  };
  for (size_t a = 0; a < 3; ++a) {
    check(form.pos[a], kPosNames[a], "Position", kPlacementRange);
    check(form.size[a], kSizeNames[a], "Size", kObjectSizeRange);
    check(form.orient[a], kOrientNames[a], "Orientation", kPlacementRange);
    if (isRiserTemplate(r)) check(form.offsets[a], kOffsetNames[a], "Offset", kOffsetRange);
  }
  if (r.typeLetter == 't') check(form.origin, "origin", "Origin", kOffsetRange);
  if (form.dmxEnable) check(form.dmxChannel, "dmxChannel", "DMX channel", kDmxChannelRange);
  return out;
}

void settleRiserForm(const Riser& r, RiserForm& form, const std::vector<FormRefusal>& refused) {
  // A copy of the form, refilled from the object, supplies the present value of each box; only the
  // boxes named in `refused` are taken from it, and every other typed text stays.
  RiserForm present = form;
  fillRiserForm(r, present);
  // Offsets come from the values last read, because fillRiserForm leaves them alone.
  for (size_t a = 0; a < 3; ++a) present.offsets[a] = std::to_string(form.offsetValues[a]);
  showAddress(r.dmxBase >= 0 ? r.dmxBase : r.objectList().findFreeDmxBase(r), present.dmxLine,
              present.dmxChannel);
  for (const FormRefusal& f : refused) {
    for (size_t a = 0; a < 3; ++a) {
      if (f.field == kPosNames[a]) form.pos[a] = present.pos[a];
      if (f.field == kSizeNames[a]) form.size[a] = present.size[a];
      if (f.field == kOrientNames[a]) form.orient[a] = present.orient[a];
      if (f.field == kOffsetNames[a]) form.offsets[a] = present.offsets[a];
    }
    if (f.field == "origin") form.origin = present.origin;
    if (f.field == "dmxChannel") {
      form.dmxLine = present.dmxLine;
      form.dmxChannel = present.dmxChannel;
    }
  }
}

// The step is opened before refreshRiserFields so that a patch or unpatch it makes is one undo.
void refreshRiserDmx(Riser& r, RiserForm& form, bool patch) {
  r.objectList().undo().beginStep();
  refreshRiserFields(r, form, patch);
}

void applyRiserForm(Riser& r, RiserForm& form, SettingsStore* store) {
  r.objectList().undo().beginStep();
  applyRiserFields(r, form, store);
}

// Example: a template riser at x 25 with offsets (50, 0, 0) moves to x 75, and the new riser
// copies the template's placement in newRiser, so it lands at x 75. The next press then adds one
// at x 125.
ObjectEntry* applyRiserButton(Riser& r, RiserForm& form, SettingsStore* store) {
  ObjectList& list = r.objectList();
  list.undo().beginStep();
  applyRiserFields(r, form, store);
  ObjectEntry* added = nullptr;
  if (isRiserTemplate(r)) {
    const IVec3 p = r.worldPositionInt();
    // The form is read again after applyRiserFields, with the template's rounded position as
    // fallback, so the offsets apply to what was typed.
    const IVec3 at = readTriple(form.pos, p, -kLimit);
    const IVec3 next{clampLength((long long)at.x + form.offsetValues[0]),
                     clampLength((long long)at.y + form.offsetValues[1]),
                     clampLength((long long)at.z + form.offsetValues[2])};
    r.setWorldPosition(next.x, next.y, next.z);
    showTriple(form.pos, next);
    if (asTruss(r))
      added = list.newTruss();
    else
      added = list.newRiser();
  }
  // With patch set, a placed object with DMX on is patched at its base or at the first free block;
  // a template is never patched here.
  refreshRiserFields(r, form, true);
  return added;
}

void setRiserAutoButt(Riser& r, bool on) {
  r.objectList().undo().beginStep();
  r.setAutoButt(on ? 1 : 0);
}

void defineRiserStage(Riser& r, RiserForm& form, SettingsStore* store) {
  if (isRiserTemplate(r)) return;
  r.objectList().undo().beginStep();
  setStage(r.objectList(), &r);
  form.defineStage = true;
  // "0" is within the size range (low 0), so applyRiserFields flattens the riser to height 0.
  form.size[1] = std::to_string(0);
  applyRiserFields(r, form, store);
}

void applyStageDefaults(Riser& r, RiserForm& form, SettingsStore* store) {
  // The form is overwritten with the defaults for the present wall size; applyRiserForm then opens
  // the step and applies it.
  const StageDefaults d = stageDefaults(r.objectList().wallSize());
  showTriple(form.pos, d.position);
  showTriple(form.size, d.size);
  showTriple(form.orient, d.orientation);
  applyRiserForm(r, form, store);
}

void focusTruss(Truss& t) {
  if (!t.parentGroup) return;
  Undo& undo = t.objectList().undo();
  undo.beginStep();
  Group& group = *t.parentGroup;
  ObjectEntry* old = group.principal;
  group.setPrincipal(&t);
  // An action is recorded only when the principal really changed and the undo history is taking
  // actions; the values that setPrincipal moved are recorded by themselves.
  if (group.principal != old && undo.wouldRecord())
    undo.record(std::make_unique<PrincipalAction>(group, old));
}

void fillGroupPlacement(const Group& g, GroupForm& form) {
  showTriple(form.pos, g.worldPositionInt());
  showTriple(form.orient, g.worldOrientationInt());
  // A group without a principal shows its orientation, but applyGroupPlacementFields never applies
  // it.
  form.orientEnabled = g.principal != nullptr;
}

void fillGroupForm(const Group& g, GroupForm& form) {
  fillGroupPlacement(g, form);
  form.lockDevice = g.locked != 0;
  form.dmxEnable = g.dmxBase != -1;
  // Only -1 falls back to the first free block; any other base is shown as it is.
  const int address = g.dmxBase == -1 ? g.objectList().findFreeDmxBase(g) : g.dmxBase;
  showAddress(address, form.dmxLine, form.dmxChannel);
}

void applyGroupPlacement(Group& g, const GroupForm& form) {
  g.objectList().undo().beginStep();
  applyGroupPlacementFields(g, form);
}

void applyGroupForm(Group& g, const GroupForm& form) {
  g.objectList().undo().beginStep();
  applyGroupPlacementFields(g, form);
  // Placement comes first, then the patch, then the lock, all in the one step opened above.
  patchObject(g, form.dmxEnable ? formAddress(g, form.dmxLine, form.dmxChannel) : -1);
  setLocked(g, form.lockDevice ? 1 : 0);
}

void deleteFromDialog(ObjectEntry& object) {
  ObjectList& list = object.objectList();
  list.undo().beginStep();
  // Selecting the object first makes deleteSelected act on it, inside the step opened above.
  EditSession& edit = *list.theatre.content->edit;
  edit.select(&object);
  edit.deleteSelected();
}

}  // namespace lmv
