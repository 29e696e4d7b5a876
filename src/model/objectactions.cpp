/*
 * Implements undo actions that move objects in and out of the object list and group member lists.
 * Add and delete actions are mirror images: one side reads the object's index and unlinks it into
 * the action's unique_ptr, the other relinks it at that index and, when it was the stage, makes it
 * the stage again. Membership actions share join and leave, which link or unlink at a remembered
 * member position, and the personality action swaps a string with its stored copy.
 */
#include "model/objectactions.h"

#include <algorithm>

#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"

namespace lmv {

AddObjectAction::AddObjectAction(ObjectList& l, ObjectEntry* o)
    : EditAction('O'), list(l), object(o), letter(o->typeLetter) {}

AddObjectAction::~AddObjectAction() = default;

void AddObjectAction::undo() {
  // Read before unlinking, while the object can still be compared with the stage.
  wasStage = list.stageObject && list.stageObject == object;
  // Taken before unlink so redo puts the object back at the same place.
  index = list.indexOf(object);
  owned = list.unlink(object);
}

void AddObjectAction::redo() {
  list.relink(std::move(owned), index);
  if (wasStage) list.stageObject = object->asRiser();
}

DeleteObjectAction::DeleteObjectAction(ObjectList& l, std::unique_ptr<ObjectEntry> o, int at,
                                       bool stage)
    : EditAction('o'),
      list(l),
      object(o.get()),
      owned(std::move(o)),
      letter(object->typeLetter),
      index(at),
      wasStage(stage) {}

DeleteObjectAction::~DeleteObjectAction() = default;

void DeleteObjectAction::undo() {
  list.relink(std::move(owned), index);
  if (wasStage) list.stageObject = object->asRiser();
}

void DeleteObjectAction::redo() {
  index = list.indexOf(object);
  owned = list.unlink(object);
}

namespace {
// -1 when the object is not in the group's member list.
int memberPosition(const Group& group, const ObjectEntry& object) {
  const auto& members = group.members();
  auto it = std::find(members.begin(), members.end(), &object);
  return it == members.end() ? -1 : int(it - members.begin());
}
}  // namespace

GroupMemberAction::GroupMemberAction(char code, Group& g, ObjectEntry& o, bool p)
    : EditAction(code),
      group(g),
      object(o),
      principal(p),
      letter(o.typeLetter),
      position(memberPosition(g, o)) {}

void GroupMemberAction::join() {
  // An object that already has a parent group is not linked again.
  if (object.parentGroup) return;
  group.linkMember(&object, position);
  if (principal) group.principal = &object;
}

void GroupMemberAction::leave() {
  const int at = memberPosition(group, object);
  // The position is refreshed only when the object is found, otherwise the recorded one stays.
  if (at >= 0) position = at;
  group.unlinkMember(&object);
}

// copy starts as the value at recording; each undo or redo swaps, so the two values alternate.
SetPersonalityAction::SetPersonalityAction(std::string& p)
    : EditAction('p'), personality(p), copy(p) {}

}  // namespace lmv
