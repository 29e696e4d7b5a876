#pragma once
// Everything placed in the theatre, in list order, with one default object per kind that new
// objects copy from (saved with the theatre), the stage riser and the design-mode pick state.
//
// Ownership: the list owns its linked objects. Unlinking hands the object out as a unique_ptr
// (to the undo action that recorded the removal, or to nobody when nothing is recorded, which
// destroys it); relinking takes it back. Every pointer the list keeps besides (selection,
// current group, stage) is cleared when its object is unlinked, so none can dangle.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/vector3.h"

namespace lmv {

class FixtureList;
class GoboList;
class Group;
class Load;
class MHLight;
class MMLight;
struct PaneCanvases;
class ObjectEntry;
class Riser;
class Theatre;
class Truss;
class Undo;
class ValueList;

class ObjectList {
 public:
  // The libraries lights are built with (the gobo list sizes a beam's gobo decoding, the
  // fixture index gives personalities); either may be null, and both must outlive the list.
  explicit ObjectList(Theatre& theatre, const GoboList* gobos = nullptr,
                      FixtureList* fixtures = nullptr);
  ~ObjectList();
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  Theatre& theatre;
  const GoboList* const gobos;
  FixtureList* const fixtures;

  std::unique_ptr<Riser> defaultRiser;
  std::unique_ptr<Truss> defaultTruss;
  std::unique_ptr<MHLight> defaultMHLight;
  std::unique_ptr<MMLight> defaultMMLight;

  Riser* stageObject = nullptr;  // key "definesStage"
  int changed = 0;

  // Pick state of design-mode editing.
  ObjectEntry* selectedObject = nullptr;
  int selectedIndex = -1;
  int pickPane = -1;
  int pickPoint[2] = {-1, -1};
  Group* currentGroup = nullptr;

  const std::vector<std::unique_ptr<ObjectEntry>>& objects() const { return list; }
  int count() const { return int(list.size()); }
  ObjectEntry* at(int i) const;
  int indexOf(const ObjectEntry* object) const;
  bool contains(const ObjectEntry* object) const;

  // New objects take size, colours, placement and patching from their default object,
  // auto-butt, and are recorded for undo.
  Riser* newRiser();
  Truss* newTruss();
  MHLight* newMHLight();
  MMLight* newMMLight();
  Group* newGroup();
  // Appends a freshly built object and gives it what `def` holds (face colours, world
  // position, size, world orientation); then auto-butt, changed mark and the undo record.
  ObjectEntry* addFromDefault(std::unique_ptr<Riser> object, const Riser* def, char letter);
  // The patch a new riser or truss takes from its default object.
  void patchFromDefault(Riser& object, const Riser* def);

  // Takes the object out of the theatre; the undo step owns it from then on.
  void removeObject(ObjectEntry* object);
  void deleteSelected();
  void clearSelection();
  void setStageObject(Riser* riser);

  // Without recording (undo and redo). An undone or redone step finds the list as it was when
  // the object left it, so relinking at the index it had puts it back in its old place.
  std::unique_ptr<ObjectEntry> unlink(ObjectEntry* object);
  void relink(std::unique_ptr<ObjectEntry> object, int index);

  void markByHandle(int handle);
  void clearMarks();
  // The console's selection: marks exactly the objects carrying one of the handles (and their
  // groups' members); a redraw is asked for only when a mark differs from before.
  void setMarks(std::span<const int32_t> handles);

  // Design-mode picking (objectpick.cpp): pane pixels, as last fitted. Each sets `changed`
  // and returns the selected object, or null when the selection ended up cleared. skipType
  // is a type letter left out, 0 for none.
  // The selected object stays when it is hit (and not skipped for its lock); else pickBest.
  // With autoCenterObject the recorded point moves to the object's screen point.
  ObjectEntry* pick(int pane, int x, int y, bool skipLocked, char skipType = 0);
  // The nearest hit object in no group (earliest on ties).
  ObjectEntry* pickBest(int pane, int x, int y, bool skipLocked, char skipType = 0);
  ObjectEntry* pickNonTruss(int pane, int x, int y, bool skipLocked);
  // The first member of the current group hit at the point.
  ObjectEntry* pickInCurrentGroup(int pane, int x, int y);
  // The next object hit at the recorded pane and point after the selected one.
  ObjectEntry* pickNext();
  // Objects of one type letter in list order, wrapping; pane 0.
  ObjectEntry* selectFirstOfKind(char letter);
  ObjectEntry* selectNextOfKind(char letter);
  // Selects an object of the list (null clears the selection).
  void select(ObjectEntry* object);
  // A selected group becomes the current group; other kinds leave it.
  void makeSelectedCurrentGroup();
  // Adds the selected object to the current group, or takes it out if it is a member.
  void toggleSelectedInCurrentGroup();
  void removeSelectedFromCurrentGroup();

  // While a PlacementFrame lives, each object's world placement is worked out once, from its
  // group's, and kept: asking every object of a list then takes one step per object however
  // deep the groups nest. An edit or update of any value, or a change of group links, makes
  // the kept placements stale. Frames nest.
  class PlacementFrame {
   public:
    explicit PlacementFrame(const ObjectList& objects) : list(objects) { ++list.placementFrames; }
    ~PlacementFrame() {
      if (--list.placementFrames == 0) list.placementKey = 0;
    }
    PlacementFrame(const PlacementFrame&) = delete;
    PlacementFrame& operator=(const PlacementFrame&) = delete;

   private:
    const ObjectList& list;
  };
  // What placements kept in objects must carry to be current; 0 outside a frame.
  uint64_t currentPlacementKey() const;
  // Group links changed: placements kept before are stale.
  void groupsChanged() { placementKey = 0; }

  // Frame phases: lights first, then every other object; a large rig's objects are shared
  // out among the drawing threads, with the same results to the last bit.
  void buildPhase();
  void projectPhase();
  // Outlines of every object in no group, the selected object last.
  void drawPhase(const PaneCanvases& panes);

  int findFreeDmxBase(const ObjectEntry& object) const;
  // The session's next DMX address = the end of the highest patched block (0 when nothing is
  // patched).
  void recomputeDmxAddress();

  void markChanged();
  // The next frame draws again, though nothing was modified.
  void requestFrame() { changed = 1; }
  bool isChanged() const { return changed != 0; }
  void clearChanged() { changed = 0; }

  void load(Load& in);
  void save(FILE* f, const std::string& prefix);

  // File indices name objects in list order; while a section is read they are looked up in
  // the order objects were read, so skipped sections keep their place.
  ObjectEntry* objectAtLoadIndex(int index) const;

  // What objects need of the theatre around them.
  ValueList& values() const;
  Undo& undo() const;
  IVec3 wallSize() const;
  int dmxBufferSize() const;
  // An identity for a new object of this list, never given before.
  uint64_t newIdentity() { return ++lastIdentity; }
  // The first DMX channel to try for a new object (the program's, see ProgramSession).
  int& nextDmxAddress() const;
  // The text of a face colour nobody has set, as this list's colour table makes it.
  const std::string& untouchedFaceText() const;

 private:
  void recordAdd(ObjectEntry* object);
  Group* readGroupRef();
  void setSelection(ObjectEntry* object);
  void recordPick(int pane, int x, int y);
  // The selected object if it stays at the point, else the best candidate (or none).
  ObjectEntry* keepOrBest(int pane, int x, int y, bool skipLocked, char skipType);
  ObjectEntry* best(int pane, int x, int y, bool skipLocked, char skipType);

  // The objects of a frame phase in the order they are worked on; true when there are enough
  // of them to share out.
  bool gatherPhaseObjects();
  // Every placement kept in a group worked out now, so that members working in parallel
  // only read them.
  void settlePlacements() const;

  std::vector<std::unique_ptr<ObjectEntry>> list;
  std::vector<ObjectEntry*> phaseObjects;  // kept, so that a steady rig allocates nothing
  std::vector<ObjectEntry*> loadSlots;
  std::vector<int32_t> markHandles;  // setMarks' sorted handles and the marks before, kept
  std::vector<char> marksBefore;     // between frames so that a steady selection allocates nothing
  bool loading = false;
  mutable int placementFrames = 0;
  mutable uint64_t placementKey = 0;  // 0: none given since the last change
  mutable uint64_t lastPlacementKey = 0;
  uint64_t lastIdentity = 0;
  mutable uint64_t placementValues = 0;
  // Made again only when the colour table (which scales the filters) is another one.
  mutable std::string untouchedFace;
  mutable const void* untouchedFaceFor = this;  // the table it was made for; this: none yet
  mutable int untouchedFaceCount = -1;          // and that table's size then
};

}  // namespace lmv
