#pragma once
// The riser, truss and group dialogs' boxes as records, and what their buttons do to the
// theatre. A dialog fills its record from the object, lets the user type into it and hands
// it to one of the calls below: each call that changes the theatre opens an undo step of its
// own and puts everything the button does into it, so that one undo takes the press back.
// Text that holds no number, or one outside its box's range, keeps the object's value.
#include <array>
#include <string>
#include <vector>

#include "model/dialogedits.h"

namespace lmv {

class Group;
class ObjectEntry;
class Riser;
class SettingsStore;
class Truss;

// The boxes of the riser and truss dialogs, named as the controls are: posX..posZ,
// sizeX..sizeZ, orientX..orientZ, offX..offZ, origin, dmxChannel.
struct RiserForm {
  std::array<std::string, 3> pos, size, orient;
  std::array<std::string, 3> offsets = {"50", "0", "0"};
  // The offsets last read (templates); a box without a number keeps its entry.
  std::array<int, 3> offsetValues = {50, 0, 0};
  std::string origin = "50";  // trusses
  bool autoButt = false;
  bool lockDevice = false;
  bool dmxEnable = false;
  int dmxLine = 0;  // 0 "A" .. 7 "H"
  std::string dmxChannel = "1";
  bool defineStage = false;   // risers: the list's stage is this one
  bool focusEnabled = false;  // trusses in a group
  bool focus = false;         // the truss is its group's principal
};

// A riser or truss the dialog edits as the kind's template ("Add One" adds objects from it).
bool isRiserTemplate(const Riser& riser);
// Everything the dialog shows of the object except the DMX boxes (see refreshRiserDmx) and
// the offsets (kept from earlier).
void fillRiserForm(const Riser& riser, RiserForm& form);
// Typed numbers out of their boxes' range, named by the boxes. The offsets count only for a
// template, the origin only for a truss, the channel only with DMX on.
std::vector<FormRefusal> riserFormRefusals(const Riser& riser, const RiserForm& form);
// The refused boxes show the object's values again (an offset the one last read; the DMX
// boxes the base, or the first free block).
void settleRiserForm(const Riser& riser, RiserForm& form, const std::vector<FormRefusal>& refused);
// The DMX boxes: the object's base, or (a template, or one not patched) the first free block.
// With patch, a placed object is patched there (or unpatched with DMX off) in a step of its
// own; filling the dialog shows the address without patching.
void refreshRiserDmx(Riser& riser, RiserForm& form, bool patch);

// The whole dialog into the object: placement (a truss's origin moves its position so that
// its ends stay; the new x goes back into the form), lock, patch (a template's base only, and
// its offsets into the store), and the start of the next free-address search.
void applyRiserForm(Riser& riser, RiserForm& form, SettingsStore* store);
// "Apply" / "Add One": the form applied; a template then moves by the offsets (shown in the
// form) and a new object of its kind is added there. The DMX boxes are shown again. Returns
// the new object, or null.
ObjectEntry* applyRiserButton(Riser& riser, RiserForm& form, SettingsStore* store);
// The auto-butt switch.
void setRiserAutoButt(Riser& riser, bool on);
// "Use riser to define stage": the riser becomes the stage, flat (height 0), the form applied.
// Nothing for a template.
void defineRiserStage(Riser& riser, RiserForm& form, SettingsStore* store);
// "Stage definition defaults": the box's stage square into the form, then applied.
void applyStageDefaults(Riser& riser, RiserForm& form, SettingsStore* store);
// "Group focus": the truss becomes its group's principal (nothing outside a group).
void focusTruss(Truss& truss);

// The group window's boxes.
struct GroupForm {
  std::array<std::string, 3> pos, orient;
  bool orientEnabled = false;  // only a group with a principal turns
  bool lockDevice = false;
  bool dmxEnable = false;
  int dmxLine = 0;
  std::string dmxChannel = "1";
};

// Position, orientation, and whether it may be turned.
void fillGroupPlacement(const Group& group, GroupForm& form);
// The placement, the lock and the DMX boxes (the base, or the first free block).
void fillGroupForm(const Group& group, GroupForm& form);
// The arrows: the placement only.
void applyGroupPlacement(Group& group, const GroupForm& form);
// "Apply" (and "OK", which then ends the group edit in the same step): placement, patch, lock.
void applyGroupForm(Group& group, const GroupForm& form);

// "Delete": the object picked and deleted in a step of its own.
void deleteFromDialog(ObjectEntry& object);

}  // namespace lmv
