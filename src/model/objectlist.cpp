/*
 * Owns every placed object, and the riser, truss and light templates that new objects copy.
 * Objects live in `list` as unique_ptrs: unlink hands one out with its references cleared, and
 * relink takes it back, which is how the undo actions move objects in and out. Each frame's build,
 * project and draw phases run inside a PlacementFrame, so group placements are worked out once and
 * kept per key, and large lists are split across the drawing threads. DMX blocks are found by
 * scanning every patched object for overlaps and never cross a 512-channel line. Load and save
 * refer to objects by list index, with groups defined after all objects.
 */
#include "model/objectlist.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/runlog.h"
#include "model/color.h"
#include "model/coordinates.h"
#include "model/group.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectactions.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/viewlist.h"
#include "model/walls.h"
#include "platform/panethreads.h"
#include "values/colorlookup.h"
#include "values/load.h"
#include "values/value.h"

namespace lmv {

namespace {

// Rounds toward minus infinity, giving the 512-channel line of an address: 511 → 0, 512 → 1, -1 →
// -1, -512 → -1, -513 → -2.
int64_t floorDiv512(int64_t x) {
  return x >= 0 ? x / 512 : -((-x + 511) / 512);
}

}  // namespace

ObjectList::ObjectList(Theatre& t, const GoboList* goboList, FixtureList* fixtureList)
    : theatre(t), gobos(goboList), fixtures(fixtureList) {
  // Without walls the size is all zero, so the truss and light templates start at height and depth
  // 0.
  const IVec3 w = wallSize();
  defaultRiser = std::make_unique<Riser>(*this);
  defaultRiser->setSize(50, 10, 30);
  defaultRiser->setWorldPosition(25, 5, 15);
  defaultRiser->setWorldOrientation(0, 0, 0);
  defaultTruss = std::make_unique<Truss>(*this);
  defaultTruss->setSize(72, 3, 3);
  defaultTruss->setWorldPosition(36, w.y * 3 / 4, w.z / 2);
  defaultTruss->setWorldOrientation(0, 0, 0);
  // The light templates: built without a template of their own, marked "patched without an
  // address" so that new lights look for free channels.
  defaultMHLight = std::make_unique<MHLight>(*this, false);
  defaultMHLight->size->set(15, 5, 5);
  // 15 / 5 = 3 and 15 * 4 / 5 = 12, so the two light templates sit at x 3 and x 12, side by side.
  defaultMHLight->setWorldPosition(15 / 5, w.y * 3 / 4, w.z / 2);
  defaultMHLight->setWorldOrientation(0, 90, 20);
  defaultMHLight->dmxBase = -2;
  defaultMMLight = std::make_unique<MMLight>(*this, false);
  defaultMMLight->size->set(15, 5, 5);
  defaultMMLight->setWorldPosition(15 * 4 / 5, w.y * 3 / 4, w.z / 2);
  defaultMMLight->setWorldOrientation(0, 90, 20);
  defaultMMLight->dmxBase = -2;
}

ObjectList::~ObjectList() {
  // Outermost groups first (each dissolves, so its members become outermost), then the rest
  // in list order, then the defaults. Each pass takes every group that is outermost at its
  // start, in list order, so the work grows with the objects times the nesting depth, not
  // with the square of the objects.
  for (bool found = true; found;) {
    std::vector<std::unique_ptr<ObjectEntry>> outermost, rest;
    for (auto& o : list)
      (o->asGroup() && !o->parentGroup ? outermost : rest).push_back(std::move(o));
    list = std::move(rest);
    found = !outermost.empty();
    for (auto& group : outermost) group.reset();
  }
  // Only non-group objects remain after the passes; they are destroyed in list order, before the
  // templates.
  for (auto& o : list) o.reset();
  list.clear();
  defaultRiser.reset();
  defaultTruss.reset();
  defaultMHLight.reset();
  defaultMMLight.reset();
}

ValueList& ObjectList::values() const {
  return theatre.valueList;
}

Undo& ObjectList::undo() const {
  return *theatre.undo;
}

IVec3 ObjectList::wallSize() const {
  int s[3] = {0, 0, 0};
  // Without walls the size stays (0, 0, 0).
  if (theatre.walls) theatre.walls->getSize(s);
  return {s[0], s[1], s[2]};
}

int ObjectList::dmxBufferSize() const {
  return theatre.dmxBuffer.size();
}

ObjectEntry* ObjectList::at(int i) const {
  // Out-of-range indices, negative ones included, give null rather than failing.
  return i >= 0 && i < count() ? list[size_t(i)].get() : nullptr;
}

int ObjectList::indexOf(const ObjectEntry* object) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == object) return int(i);
  return -1;
}

bool ObjectList::contains(const ObjectEntry* object) const {
  // The linked flag is checked first, so an unlinked object returns false without scanning the
  // list.
  return object && object->linked && indexOf(object) >= 0;
}

void ObjectList::markChanged() {
  // Marks the list and the theatre both, unlike the mark calls below, which touch only `changed`.
  changed = 1;
  theatre.markChanged();
}

void ObjectList::recordAdd(ObjectEntry* object) {
  Undo& u = undo();
  // Nothing is recorded while the undo history is not taking actions, for example during replay.
  if (u.wouldRecord()) u.record(std::make_unique<AddObjectAction>(*this, object));
}

void ObjectList::patchFromDefault(Riser& object, const Riser* def) {
  // A template with base -1 leaves new objects unpatched, and -2 passes the "patched without an
  // address" state on. Any real base gets a fresh free block, found before the object joins the
  // list, so it never conflicts with itself.
  if (!def || def->dmxBase == -1) return;
  if (def->dmxBase == -2)
    object.setPatch(-2);
  else
    object.setPatch(findFreeDmxBase(object));
}

ObjectEntry* ObjectList::addFromDefault(std::unique_ptr<Riser> object, const Riser* def,
                                        char letter) {
  Riser* r = object.get();
  // The object is linked and owned by the list before its placement is set, so the setters work on
  // a member of the list.
  r->linked = true;
  list.push_back(std::move(object));
  if (def) {
    for (size_t i = 0; i < 6; ++i) {
      const Color& from = *def->faceColors[i];
      Color& to = *r->faceColors[i];
      // All six faces are copied: three colour channels and the intensity each, by current value.
      for (int c = 0; c < 3; ++c) to.rgbo[c]->setValue(from.rgbo[c]->currentValue());
      to.intensity->setValue(from.intensity->currentValue());
    }
    r->setWorldPosition(def->worldPosition());
    double s[3];
    def->size->get(s);
    r->size->set(s[0], s[1], s[2]);
    r->setWorldOrientation(def->worldOrientation());
  }
  // The type letter is set after copying, so it ends up as `letter` whatever the constructor set.
  r->typeLetter = letter;
  r->autoButtNow();
  markChanged();
  // Recorded last, once the object is fully set up in the list.
  recordAdd(r);
  return r;
}

Riser* ObjectList::newRiser() {
  auto r = std::make_unique<Riser>(*this);
  patchFromDefault(*r, defaultRiser.get());
  return static_cast<Riser*>(addFromDefault(std::move(r), defaultRiser.get(), 'r'));
}

Truss* ObjectList::newTruss() {
  auto t = std::make_unique<Truss>(*this);
  patchFromDefault(*t, defaultTruss.get());
  return static_cast<Truss*>(addFromDefault(std::move(t), defaultTruss.get(), 't'));
}

MHLight* ObjectList::newMHLight() {
  return static_cast<MHLight*>(
      addFromDefault(std::make_unique<MHLight>(*this, true), defaultMHLight.get(), 'h'));
}

MMLight* ObjectList::newMMLight() {
  return static_cast<MMLight*>(
      addFromDefault(std::make_unique<MMLight>(*this, true), defaultMMLight.get(), 'm'));
}

Group* ObjectList::newGroup() {
  auto g = std::make_unique<Group>(*this);
  Group* raw = g.get();
  raw->linked = true;
  list.push_back(std::move(g));
  // A new group becomes the current group straight away.
  currentGroup = raw;
  recordAdd(raw);
  markChanged();
  return raw;
}

std::unique_ptr<ObjectEntry> ObjectList::unlink(ObjectEntry* object) {
  int i = indexOf(object);
  // An object not in the list gives null and changes nothing.
  if (i < 0) return nullptr;
  std::unique_ptr<ObjectEntry> owned = std::move(list[size_t(i)]);
  list.erase(list.begin() + i);
  owned->linked = false;
  if (selectedObject == object) clearSelection();
  // Indices after the removed slot shift down, so the selected object's index is looked up again.
  if (selectedObject) selectedIndex = indexOf(selectedObject);
  if (currentGroup == object) currentGroup = nullptr;
  if (stageObject == object) stageObject = nullptr;
  markChanged();
  return owned;
}

void ObjectList::relink(std::unique_ptr<ObjectEntry> object, int index) {
  if (!object) return;
  object->linked = true;
  // An out-of-range index appends: 10 with 4 objects inserts at 4.
  if (index < 0 || index > count()) index = count();
  list.insert(list.begin() + index, std::move(object));
  if (selectedObject) selectedIndex = indexOf(selectedObject);
  markChanged();
}

void ObjectList::removeObject(ObjectEntry* object) {
  if (!contains(object)) return;
  // The stage flag is taken before the reference is cleared, so the delete action can restore it.
  const bool wasStage = stageObject && stageObject == object;
  if (wasStage) stageObject = nullptr;
  if (Group* g = object->asGroup()) g->dissolve();
  // A removed object leaves its group first, so member lists only name objects of the theatre.
  if (object->parentGroup) object->parentGroup->removeMember(object);
  // The index is taken before unlinking, so undo can put the object back in the same slot.
  const int index = indexOf(object);
  std::unique_ptr<ObjectEntry> owned = unlink(object);
  Undo& u = undo();
  if (u.wouldRecord())
    u.record(std::make_unique<DeleteObjectAction>(*this, std::move(owned), index, wasStage));
  // Otherwise nothing can refer to the object any more and it goes with `owned`.
  markChanged();
}

void ObjectList::clearSelection() {
  selectedObject = nullptr;
  selectedIndex = -1;
  pickPane = -1;
  pickPoint[0] = pickPoint[1] = -1;
}

void ObjectList::deleteSelected() {
  ObjectEntry* object = selectedObject;
  if (!object) return;
  // The outline is taken off while the object is still in place.
  object->eraseOutline();
  removeObject(object);
  if (currentGroup == object) currentGroup = nullptr;
  clearSelection();
}

void ObjectList::setStageObject(Riser* riser) {
  // Null clears the stage; a riser not in the list is ignored.
  if (riser && !contains(riser)) return;
  stageObject = riser;
  markChanged();
}

namespace {
// Recurses through nested groups, so every member at any depth is marked.
void markWithMembers(ObjectEntry* o) {
  o->marked = 1;
  if (Group* g = o->asGroup())
    for (ObjectEntry* m : g->members()) markWithMembers(m);
}
}  // namespace

// Marks are display state, not edits: they ask for a redraw but count as no modification.
void ObjectList::markByHandle(int handle) {
  for (auto& o : list)
    if (o->fixtureHandle == handle) markWithMembers(o.get());
  changed = 1;
}

void ObjectList::clearMarks() {
  for (auto& o : list) o->marked = 0;
  changed = 1;
}

void ObjectList::setMarks(std::span<const int32_t> handles) {
  markHandles.assign(handles.begin(), handles.end());
  // Sorted for the binary_search below; duplicate handles do no harm.
  std::sort(markHandles.begin(), markHandles.end());
  // The old marks are kept only so that `changed` is set when some mark actually differs, not on
  // every call.
  marksBefore.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    marksBefore[i] = char(list[i]->marked);
    list[i]->marked = 0;
  }
  for (auto& o : list)
    if (std::binary_search(markHandles.begin(), markHandles.end(), o->fixtureHandle))
      markWithMembers(o.get());
  for (size_t i = 0; i < list.size(); ++i)
    if (marksBefore[i] != char(list[i]->marked)) changed = 1;
}

uint64_t ObjectList::currentPlacementKey() const {
  // 0 means no frame is open, and worldPlacement then keeps nothing.
  if (placementFrames == 0) return 0;
  // A list never gives a key twice, and its objects stay its own, so a placement kept in an
  // earlier frame never passes for a current one.
  const uint64_t generation = values().generation;
  // A new key is taken whenever the value list's generation moves, so a change to any value within
  // a frame invalidates every kept placement.
  if (placementKey == 0 || placementValues != generation) {
    placementKey = ++lastPlacementKey;
    placementValues = generation;
  }
  return placementKey;
}

bool ObjectList::gatherPhaseObjects() {
  phaseObjects.clear();
  int lights = 0;
  for (auto& o : list)
    if (o->isLight()) {
      phaseObjects.push_back(o.get());
      ++lights;
    }
  for (auto& o : list)
    if (!o->isLight()) phaseObjects.push_back(o.get());
  // Below this the hand-off to the drawing threads costs more than it saves.
  constexpr int kSplitFrom = 32;
  // Splitting pays from 32 lights, or from 128 objects in all.
  return lights >= kSplitFrom || int(phaseObjects.size()) >= 4 * kSplitFrom;
}

void ObjectList::settlePlacements() const {
  // Each grouped object works out its placement once here, in one thread, so that the drawing
  // threads later only read placements already kept under the current key.
  if (currentPlacementKey() == 0) return;
  for (auto& o : list)
    if (o->parentGroup) o->worldPlacement(nullptr, nullptr);
}

// Each object builds only what is its own (its representations, its beam); what objects share
// is the placement kept in their groups, which is settled before the objects are split up.
// Missing outlines are made here first as well: made by the other threads, they would sit
// apart from the rest, and every later walk over them would be slower.
void ObjectList::buildPhase() {
  PlacementFrame frame(*this);
  // Small lists are built on this thread, without settling first, since nothing runs in parallel.
  if (!gatherPhaseObjects()) {
    for (ObjectEntry* o : phaseObjects) o->project();
    return;
  }
  settlePlacements();
  const int panes = theatre.viewList ? theatre.viewList->panes() : 0;
  for (ObjectEntry* o : phaseObjects) o->makeRepresentations(panes);
  auto build = [this](int i) { phaseObjects[size_t(i)]->project(); };
  forEachOnDrawThreads(int(phaseObjects.size()), build);
}

void ObjectList::projectPhase() {
  PlacementFrame frame(*this);
  gatherPhaseObjects();
  // A few multiplications a point: only many outlines pay for the hand-off.
  const int panes = theatre.viewList ? theatre.viewList->panes() : 0;
  // Example: 200 objects on 4 panes is 800, done on this thread; 300 on 4 is 1200, handed to the
  // drawing threads.
  if (int(phaseObjects.size()) * panes < 1024) {
    for (ObjectEntry* o : phaseObjects) o->projectToPlane();
    return;
  }
  auto project = [this](int i) { phaseObjects[size_t(i)]->projectToPlane(); };
  forEachOnDrawThreads(int(phaseObjects.size()), project);
}

void ObjectList::drawPhase(const PaneCanvases& panes) {
  PlacementFrame frame(*this);
  for (auto& o : list)
    if (!o->parentGroup && o.get() != selectedObject) o->drawOutline(panes);
  if (selectedObject) selectedObject->drawOutline(panes);
}

int ObjectList::findFreeDmxBase(const ObjectEntry& object) const {
  // Example with a 1024-channel buffer: 10 channels from 505 would reach 514, so the block moves
  // to 512..521. An object at 512 with 20 channels then pushes it to 532..541.
  const int64_t n = object.channelCount;
  const int64_t size = dmxBufferSize();
  int64_t b = nextDmxAddress();
  // A start outside the buffer resets to 0.
  if (b < 0 || b >= size) b = 0;
  int64_t c = b + n - 1;
  // A block never straddles two lines, also where the search starts.
  if (n > 0 && floorDiv512(b) != floorDiv512(c)) {
    b = floorDiv512(c) * 512;
    c = b + n - 1;
  }
  // Each conflict moves the block strictly forward, so the scan ends.
  for (bool conflict = n > 0; conflict;) {
    conflict = false;
    for (const auto& o : list) {
      // Unpatched objects (negative base, -2 included) and objects with no channels take no space.
      if (o->dmxBase < 0 || o->channelCount <= 0) continue;
      const int64_t d = o->dmxBase;
      const int64_t e = d + o->channelCount - 1;
      if (d > c || e < b) continue;
      b = e + 1;
      c = e + n;
      if (floorDiv512(b) != floorDiv512(c)) {
        b = floorDiv512(c) * 512;
        c = b + n - 1;
      }
      conflict = true;
      break;
    }
  }
  // A block that will not fit in the buffer gives 0.
  if (b < 0 || b >= size || c >= size) return 0;
  return int(b);
}

void ObjectList::recomputeDmxAddress() {
  int64_t next = 0;
  for (const auto& o : list)
    if (o->dmxBase >= 0) next = std::max(next, int64_t(o->dmxBase) + o->channelCount);
  // Clamped to INT32_MAX so the int cannot overflow.
  nextDmxAddress() = int(std::min<int64_t>(next, INT32_MAX));
}

int& ObjectList::nextDmxAddress() const {
  // A reference into the session, so callers can assign to it.
  return theatre.session().nextDmxAddress;
}

const std::string& ObjectList::untouchedFaceText() const {
  ValueList& v = values();
  const int count = v.colorLookup ? v.colorLookup->colorCount() : -1;
  // The text is made again only when the colour lookup or its colour count changes; otherwise the
  // cached string is returned.
  if (untouchedFaceFor != v.colorLookup || untouchedFaceCount != count) {
    // Made in a list of its own: saving must not add to the theatre's values or its history
    // (a recorded action would drop what can be redone).
    ValueList scratch;
    scratch.colorLookup = v.colorLookup;
    Color fresh(scratch);
    untouchedFace = fresh.text();
    untouchedFaceFor = v.colorLookup;
    untouchedFaceCount = count;
  }
  return untouchedFace;
}

ObjectEntry* ObjectList::objectAtLoadIndex(int index) const {
  // While loading, file indices count the objects that were in the list before the load, then each
  // object in the order the file adds it.
  if (!loading) return at(index);
  return index >= 0 && index < int(loadSlots.size()) ? loadSlots[size_t(index)] : nullptr;
}

void ObjectList::load(Load& in) {
  changed = 1;
  loading = true;
  loadSlots.clear();
  for (auto& o : list) loadSlots.push_back(o.get());
  // Keys 0 and 1 both load the riser template, 5 to 7 all make risers, and a groupRef makes an
  // empty group that a later groupDef fills by index.
  readSection(in, "ObjectList",
              {"defaultObject", "defaultRiser", "defaultTruss", "defaultMHLight", "defaultMMLight",
               "objectEntry", "riser", "object", "truss", "mhLight", "mmLight", "groupRef",
               "groupDef", "definesStage"},
              [&](int key) {
                switch (key) {
                  case 0:
                  case 1:
                    defaultRiser->load(in);
                    break;
                  case 2:
                    defaultTruss->load(in);
                    break;
                  case 3:
                    defaultMHLight->load(in);
                    break;
                  case 4:
                    defaultMMLight->load(in);
                    break;
                  case 5:
                  case 6:
                  case 7: {
                    Riser* r = newRiser();
                    loadSlots.push_back(r);
                    r->load(in);
                    break;
                  }
                  case 8: {
                    Truss* t = newTruss();
                    loadSlots.push_back(t);
                    t->load(in);
                    break;
                  }
                  case 9:
                  case 10: {
                    Riser* light = key == 9 ? static_cast<Riser*>(newMHLight())
                                            : static_cast<Riser*>(newMMLight());
                    loadSlots.push_back(light);
                    light->load(in);
                    break;
                  }
                  case 11:
                    loadSlots.push_back(newGroup());
                    break;
                  case 12: {
                    int index = -1;
                    if (!in.intAt(1, index)) break;
                    ObjectEntry* o = objectAtLoadIndex(index);
                    if (Group* g = o ? o->asGroup() : nullptr) {
                      g->load(in);
                    } else {
                      logWarning("Group definition %d names no group", index);
                      // A groupDef with no group behind it is still read, into a scratch group, so
                      // the rest of the section stays aligned.
                      Group scratch(*this);
                      scratch.readGroupSection(in, false);
                    }
                    break;
                  }
                  case 13: {
                    int index = -1;
                    if (!in.intAt(1, index)) break;
                    ObjectEntry* o = objectAtLoadIndex(index);
                    // The stage is set directly, without markChanged, since `changed` was set at
                    // the start.
                    if (Riser* r = o ? o->asRiser() : nullptr)
                      stageObject = r;
                    else
                      logWarning("Stage %d names no riser", index);
                    break;
                  }
                }
              });
  loading = false;
  loadSlots.clear();
}

void ObjectList::save(FILE* f, const std::string& prefix) {
  const char* p = prefix.c_str();
  const std::string child = prefix + "  ";
  fprintf(f, "%sObjectList\n", p);
  fprintf(f, "%s defaultRiser\n", p);
  defaultRiser->save(f, child);
  fprintf(f, "%s defaultTruss\n", p);
  defaultTruss->save(f, child);
  fprintf(f, "%s defaultMMLight\n", p);
  defaultMMLight->save(f, child);
  fprintf(f, "%s defaultMHLight\n", p);
  defaultMHLight->save(f, child);
  int n = 0;
  // Every index is given before anything is written, so references to later objects resolve.
  for (auto& o : list) o->listIndex = n++;
  for (auto& o : list) {
    const char* key = "object";
    switch (o->typeLetter) {
      case 'r':
        key = "riser";
        break;
      case 't':
        key = "truss";
        break;
      case 'h':
        key = "mhLight";
        break;
      case 'm':
        key = "mmLight";
        break;
      case 'g':
        key = "groupRef";
        break;
    }
    fprintf(f, "%s %s %d\n", p, key, o->listIndex);
    // Groups are written only as references here; their definitions follow once every object has
    // an index.
    if (o->typeLetter != 'g') o->save(f, child);
  }
  // The stage is written only while it is still in the list.
  if (stageObject && contains(stageObject))
    fprintf(f, "%s definesStage %d\n", p, stageObject->listIndex);
  for (auto& o : list) {
    if (!o->asGroup()) continue;
    fprintf(f, "%s groupDef %d\n", p, o->listIndex);
    o->save(f, child);
  }
}

}  // namespace lmv
