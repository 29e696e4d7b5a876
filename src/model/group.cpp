/*
 * Keeps a list of member pointers and hands drawing and hit testing on to them. hitTest stores the
 * member it hit in hitMember, and distanceTo and screenPoint then use it. addMember, leave and the
 * principal setters change the group's frame between a cache refresh and a reapply, so no object
 * moves in the world. linkMember and unlinkMember only edit links and call groupsChanged; the
 * public add and remove paths also record undo and call markChanged. Loading links members by load
 * index and accepts a principal only once it has joined.
 */
#include "model/group.h"

#include <algorithm>
#include <iterator>

#include "base/runlog.h"
#include "model/coordinates.h"
#include "model/objectactions.h"
#include "model/objectlist.h"
#include "model/undo.h"
#include "values/load.h"
#include "values/value.h"

namespace lmv {

Group::Group(ObjectList& l) : ObjectEntry(l) {
  // 'g' is the letter that countMembers and containsType match when groups are nested.
  typeLetter = 'g';
  channelCount = 12;
}

// Uses leave with record false. Each member keeps its world placement through the refresh and
// reapply, but nothing is recorded for undo.
Group::~Group() {
  // The last member first: each leaves from the end of the list, so the whole is linear.
  while (!memberList.empty()) leave(memberList.back(), false);
}

// A member matches by its own letter or through its own containsType, which recurses through
// nested groups. Returns 1 on the first match and 0 for an empty group.
int Group::containsType(char letter) const {
  for (const ObjectEntry* m : memberList)
    if (m->typeLetter == letter || m->containsType(letter)) return 1;
  return 0;
}

void Group::drawOutline(const PaneCanvases& panes) {
  for (ObjectEntry* m : memberList) m->drawOutline(panes);
}

// Members are tried in list order and the first hit wins. A miss leaves hitMember as it was.
int Group::hitTest(int pane, int x, int y) {
  for (ObjectEntry* m : memberList) {
    if (m->hitTest(pane, x, y)) {
      hitMember = m;
      return 1;
    }
  }
  return 0;
}

// The group is as near as the member it last hit; without one the base measure is used.
double Group::distanceTo(int pane, int x, int y) {
  return hitMember ? hitMember->distanceTo(pane, x, y) : ObjectEntry::distanceTo(pane, x, y);
}

// Keeps the last hit member if it still covers (x, y); otherwise a new hitTest picks one, and if
// nothing is hit the first member stands in. An empty group leaves x and y untouched.
void Group::screenPoint(int pane, int& x, int& y) {
  if (!hitMember || !hitMember->hitTest(pane, x, y)) {
    if (!hitTest(pane, x, y)) hitMember = memberList.empty() ? nullptr : memberList.front();
  }
  if (hitMember) hitMember->screenPoint(pane, x, y);
}

// Only the group's own placement is unpatched; members are not visited.
void Group::disablePatch() {
  unpatchPlacement();
}

void Group::setPatch(int base) {
  patchPlacement(base);
}

// Links only: no cache bracket and no undo. A negative or too-large position appends, so position
// 7 in a 3-member list lands at index 3.
void Group::linkMember(ObjectEntry* object, int position) {
  list.groupsChanged();
  if (position < 0 || position > int(memberList.size())) position = int(memberList.size());
  memberList.insert(memberList.begin() + position, object);
  object->parentGroup = this;
}

// A non-member returns without notifying. std::next(it).base() is the forward iterator to the same
// element. The back pointer is cleared only if it still names this group, and principal and
// hitMember are nulled so they cannot dangle. The frame is not reset here.
void Group::unlinkMember(ObjectEntry* object) {
  // Searched from the end, where teardown takes its members.
  auto it = std::find(memberList.rbegin(), memberList.rend(), object);
  if (it == memberList.rend()) return;
  memberList.erase(std::next(it).base());
  list.groupsChanged();
  if (object->parentGroup == this) object->parentGroup = nullptr;
  if (principal == object) principal = nullptr;
  if (hitMember == object) hitMember = nullptr;
}

void Group::forget(ObjectEntry* object) {
  // The principal test must come before unlinkMember, which nulls principal; clearPrincipal then
  // resets the frame for the members that remain.
  bool wasPrincipal = principal == object;
  unlinkMember(object);
  if (wasPrincipal) clearPrincipal();
}

void Group::refreshMembers() {
  for (ObjectEntry* m : memberList) m->refreshCache();
}

void Group::reapplyMembers() {
  for (ObjectEntry* m : memberList) m->reapplyCache();
}

// All refusals are checked before anything changes, so a refused add leaves no trace. The first
// truss to join a group with no principal becomes principal before the undo record is made, and
// the record stores whether it did.
int Group::addMember(ObjectEntry* object) {
  if (!object || object == this) return 0;
  if (object->parentGroup == this) return -1;
  if (object->parentGroup) return 0;
  // Only objects of the theatre, and never a group this one sits in (that would be a cycle).
  if (!object->linked || !linked) return 0;
  if (isInside(object->asGroup(), this)) return 0;

  object->refreshCache();
  linkMember(object);
  object->reapplyCache();
  if (object->typeLetter == 't' && !principal) setPrincipal(object);

  Undo& undo = list.undo();
  if (undo.wouldRecord())
    undo.record(std::make_unique<AddObjectToGroupAction>(*this, *object, principal == object));
  list.markChanged();
  return 1;
}

void Group::removeMember(ObjectEntry* object) {
  if (!object || object->parentGroup != this) return;
  leave(object, true);
  list.markChanged();
}

// For a pointer not in the list, only a stale back pointer is cleared. Otherwise the record is
// made while membership is intact. clearPrincipal runs before unlinking so the remaining members
// are re-placed in the reset frame, and the object's own refresh and reapply keep it in place.
void Group::leave(ObjectEntry* object, bool record) {
  if (std::find(memberList.rbegin(), memberList.rend(), object) == memberList.rend()) {
    if (object->parentGroup == this) object->parentGroup = nullptr;
    list.groupsChanged();
    return;
  }
  if (record) {
    Undo& undo = list.undo();
    if (undo.wouldRecord())
      undo.record(
          std::make_unique<DeleteObjectFromGroupAction>(*this, *object, principal == object));
  }
  object->refreshCache();
  if (principal == object) clearPrincipal();
  unlinkMember(object);
  object->reapplyCache();
}

void Group::dissolve() {
  while (!memberList.empty()) leave(memberList.front(), true);
  list.markChanged();
}

// Members cache their world placement, the group takes the member's world frame, and then every
// member, the new principal included, is re-derived so nobody moves in the world.
void Group::setPrincipal(ObjectEntry* member) {
  if (!member || member->parentGroup != this) return;
  refreshMembers();
  const Vec3 orientation = member->cachedWorldOrientation;
  const Vec3 position = member->cachedWorldPosition;
  setWorldOrientation(orientation);
  setWorldPosition(position);
  reapplyMembers();
  principal = member;
}

// Orientation is zeroed and position kept; members are re-derived so they stay put.
void Group::clearPrincipal() {
  refreshMembers();
  orient->set(0, 0, 0, true);
  principal = nullptr;
  reapplyMembers();
}

// Counts only direct members. 'h' and 'm' both count as lights and any other letter is ignored;
// for example, members g, h, m and x give groups 1 and lights 2.
Group::Counts Group::countMembers() const {
  Counts c;
  for (const ObjectEntry* m : memberList) {
    switch (m->typeLetter) {
      case 'g':
        ++c.groups;
        break;
      case 'h':
      case 'm':
        ++c.lights;
        break;
      case 't':
        ++c.trusses;
        break;
      case 'r':
        ++c.risers;
        break;
    }
  }
  return c;
}

void Group::load(Load& in) {
  // A file load resolves the member and principal indices.
  readGroupSection(in, true);
}

void Group::readGroupSection(Load& in, bool resolve) {
  // Read values become the bases: the group's placement is static, DMX adds to it.
  auto toBases = [](Coordinates& c) {
    for (Value* v : c.v) v->setValue(v->value, true);
  };
  int principalIndex = -1;
  bool principalGiven = false;
  readSection(in, "Group", {"posn", "orient", "list", "dmxBase", "principal", "locked"},
              [&](int key) {
                switch (key) {
                  case 0:
                    posn->load(in);
                    toBases(*posn);
                    break;
                  case 1:
                    orient->load(in);
                    toBases(*orient);
                    break;
                  case 2:
                    // Reads one list line of load indices; without resolve it is read but nothing
                    // is linked. A negative or unknown index ends the line, which is how the -1 of
                    // an empty list reads. Self, already-grouped or enclosing objects are warned
                    // about and skipped. Several list lines append.
                    if (!in.nextLine()) break;
                    for (int i = 0; resolve && i < in.tokenCount(); ++i) {
                      int index = -1;
                      in.intAt(i, index);
                      ObjectEntry* o = index >= 0 ? list.objectAtLoadIndex(index) : nullptr;
                      if (!o) break;
                      if (o == this || o->parentGroup || isInside(o->asGroup(), this)) {
                        logWarning("Object %d cannot join group %d", index, listIndex);
                        continue;
                      }
                      linkMember(o);
                    }
                    break;
                  case 3:
                    readDmxBase(in);
                    break;
                  case 4:
                    principalGiven = readInt(in, principalIndex);
                    break;
                  case 5:
                    locked = 1;
                    break;
                }
              });
  // The principal is checked only after every list line, so its key may come first. A principal
  // that did not join is warned about and left null.
  if (resolve && principalGiven) {
    ObjectEntry* o = list.objectAtLoadIndex(principalIndex);
    if (o && o->parentGroup == this)
      principal = o;
    else
      logWarning("Principal %d is no member of its group", principalIndex);
  }
  // Patches whenever dmxBase is non-negative after reading, whether or not the section had the
  // key.
  if (dmxBase >= 0) setPatch(dmxBase);
}

void Group::save(FILE* f, const std::string& prefix) const {
  const char* p = prefix.c_str();
  const std::string child = prefix + "  ";
  fprintf(f, "%sGroup\n", p);
  // dmxBase is written only when it is not -1.
  if (dmxBase != -1) fprintf(f, "%s dmxBase\n%s  %d\n", p, p, dmxBase);
  fprintf(f, "%s posn\n", p);
  posn->save(f, child);
  fprintf(f, "%s orient\n", p);
  orient->save(f, child);
  // A long member list goes on several "list" lines, each short enough for the reader; every
  // "list" line adds its members.
  std::string line;
  int onLine = 0;
  auto flush = [&] {
    fprintf(f, "%s list\n%s %s\n", p, p, line.c_str());
    line.clear();
    onLine = 0;
  };
  for (const ObjectEntry* m : memberList) {
    std::string index = " " + std::to_string(m->listIndex);
    // A new line starts when the next index would pass kMaxLineLength (counting the prefix and one
    // space) or when kMaxTokens are already on the line. The first index always fits, because
    // onLine is 0.
    if (onLine > 0 && (prefix.size() + 1 + line.size() + index.size() > kMaxLineLength ||
                       onLine == Load::kMaxTokens))
      flush();
    line += index;
    ++onLine;
  }
  // An empty group writes -1 so the list line still reads and stops at once. flush also runs after
  // the loop, which writes the last line.
  if (memberList.empty()) line = " -1";
  flush();
  if (locked) fprintf(f, "%s locked\n", p);
  if (principal) fprintf(f, "%s principal\n%s  %d\n", p, p, principal->listIndex);
}

}  // namespace lmv
