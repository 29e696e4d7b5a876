/*
 * Dialog-side operations on the theatre: DMX address arithmetic, the stage defaults, the clamped
 * truss origin shift, number reading and range refusals, the theatre settings read and applied as
 * one record, the selection list and the end of a group edit. Integer fields that are not values
 * go through recordInt, which records an IntFieldAction in the open undo step when the field
 * really changed. Undo and redo are the same swap of the field with the stored value, so they can
 * alternate any number of times. setStage records the list's stage riser the same way.
 */
#include "model/dialogedits.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "model/color.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/light.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "model/walls.h"

namespace lmv {

int dmxAddress(int line, int channel) {
  return line * 512 + channel - 1;
}

void dmxLineAndChannel(int address, int& line, int& channel) {
  if (address < 0) address = 0;
  if (address >= kDmxLines * 512) address = kDmxLines * 512 - 1;
  line = address / 512;
  channel = address % 512 + 1;
}

StageDefaults stageDefaults(const IVec3& walls) {
  // 64-bit intermediates keep the doubling from overflowing. For walls 900 wide and 600 deep, m =
  // 400, so the stage is 400 by 400, centred at (450, 0, 300).
  const int64_t a = int64_t(walls.x) * 2 / 3;
  const int64_t b = int64_t(walls.z) * 2 / 3;
  const int m = int(a < b ? a : b);
  return {{walls.x / 2, 0, walls.z / 2}, {m, 0, m}, {0, 0, 0}};
}

int trussOriginShift(int oldOrigin, int newOrigin, int length) {
  // The origin is counted in hundredths of the length: moving it from 0 to 50 on a truss 300 long
  // shifts the truss by 150. The product can exceed an int, so the result is clamped.
  const int64_t shift = (int64_t(newOrigin) - oldOrigin) * length / 100;
  if (shift > INT32_MAX) return INT32_MAX;
  if (shift < INT32_MIN) return INT32_MIN;
  return int(shift);
}

namespace {

// The actions hold objects that outlive their use, as membership actions do: the truss (or
// a template) and the risers named were made before the action was recorded, so whenever it
// is replayed they are in the theatre; after the theatre is gone nothing is replayed.
class IntFieldAction : public EditAction {
 public:
  IntFieldAction(int& f, int old) : EditAction('v'), field(f), other(old) {}
  // The stored value and the field trade places, so each call restores whatever the other call
  // replaced.
  void undo() override { std::swap(field, other); }
  void redo() override { std::swap(field, other); }
  char subjectLetter() const override { return 'v'; }

 private:
  int& field;
  int other;
};

class StageAction : public EditAction {
 public:
  StageAction(ObjectList& l, Riser* old) : EditAction('v'), list(l), other(old) {}
  void undo() override { std::swap(list.stageObject, other); }
  void redo() override { std::swap(list.stageObject, other); }
  char subjectLetter() const override { return 'v'; }

 private:
  ObjectList& list;
  Riser* other;
};

// Records that field held `old` before the change just made.
void recordInt(ObjectList& list, int& field, int old) {
  // An unchanged field records nothing.
  if (field == old) return;
  Undo& undo = list.undo();
  if (undo.wouldRecord()) undo.record(std::make_unique<IntFieldAction>(field, old));
}

}  // namespace

void setTrussOrigin(Truss& truss, int origin) {
  const int old = truss.origin;
  truss.origin = origin;
  recordInt(truss.objectList(), truss.origin, old);
  // Of these setters, only the truss origin marks the list changed.
  if (old != origin) truss.objectList().markChanged();
}

void setLocked(ObjectEntry& object, int locked) {
  const int old = object.locked;
  object.locked = locked;
  recordInt(object.objectList(), object.locked, old);
}

void setFixtureHandle(ObjectEntry& object, int handle) {
  const int old = object.fixtureHandle;
  object.fixtureHandle = handle;
  recordInt(object.objectList(), object.fixtureHandle, old);
}

void setTemplateDmxBase(ObjectEntry& templ, int base) {
  const int old = templ.dmxBase;
  templ.dmxBase = base;
  recordInt(templ.objectList(), templ.dmxBase, old);
}

void patchObject(ObjectEntry& object, int base) {
  // The old base is taken before setPatch or disablePatch rewrites it, so the comparison in
  // recordInt sees the change.
  const int old = object.dmxBase;
  if (base >= 0)
    object.setPatch(base);
  else
    object.disablePatch();
  recordInt(object.objectList(), object.dmxBase, old);
}

void setStage(ObjectList& list, Riser* riser) {
  // A null riser is allowed and clears the stage; a riser that is not in the list is ignored.
  if (list.stageObject == riser || (riser && !list.contains(riser))) return;
  Undo& undo = list.undo();
  if (undo.wouldRecord()) undo.record(std::make_unique<StageAction>(list, list.stageObject));
  list.setStageObject(riser);
}

bool scanInt(const std::string& text, int& out) {
  const char* s = text.c_str();
  char* end = nullptr;
  // errno is cleared so that an earlier ERANGE is not read as this call's overflow. On failure out
  // keeps its value.
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return false;
  out = int(v);
  return true;
}

bool scanDigits(const std::string& text, int& out) {
  std::string kept;
  // "a-1b2" keeps "-12" and reads as -12.
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '-') kept += c;
  return scanInt(kept, out);
}

bool checkBoxRange(const std::string& text, const char* caption, BoxRange range,
                   std::string& message) {
  int v = 0;
  if (scanInt(text, v)) {
    if (v >= range.low && v <= range.high) return true;
  } else {
    // No number at all keeps the present value; a number too long for an int is out of range.
    size_t i = text.find_first_not_of(" \t");
    // "  +x" and "abc" hold no number and pass; "99999999999" starts with a digit but does not fit
    // an int, so it is refused.
    if (i != std::string::npos && (text[i] == '-' || text[i] == '+')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return true;
  }
  message = rangeRefusal(caption, range, text);
  return false;
}

std::string rangeRefusal(const char* caption, BoxRange range, const std::string& text) {
  char line[400];
  // Only the first 40 characters of the typed text appear in the message.
  snprintf(line, sizeof line, "%s must be from %d to %d: %.40s refused", caption, range.low,
           range.high, text.c_str());
  return line;
}

TheatreSettings readTheatreSettings(const Theatre& theatre) {
  TheatreSettings s;
  theatre.walls->getSize(s.size);
  s.smoke = theatre.globals->smokeLevel();
  s.gridFrequency = theatre.walls->getGridFrequency();
  s.spots = theatre.globals->spots() != 0;
  s.cones = theatre.globals->cones() != 0;
  for (int face = 0; face < 5; ++face)
    theatre.walls->backColor[size_t(face)]->effectiveRgb(s.faceRgb[face]);
  return s;
}

std::vector<FormRefusal> theatreRefusals(const std::string (&size)[3], const std::string& smoke) {
  std::vector<FormRefusal> out;
  const char* names[3] = {"theatreSizeX", "theatreSizeY", "theatreSizeZ"};
  const char* captions[3] = {"Width", "Height", "Depth"};
  std::string message;
  for (int a = 0; a < 3; ++a)
    if (!checkBoxRange(size[a], captions[a], kTheatreSizeRange, message))
      out.push_back({names[a], message});
  if (!checkBoxRange(smoke, "Smoke", kSmokeRange, message))
    out.push_back({"theatreSmoke", message});
  return out;
}

void applyTheatreSettings(Theatre& theatre, const TheatreSettings& s) {
  int size[3];
  theatre.walls->getSize(size);
  for (int i = 0; i < 3; ++i)
    if (s.size[i] >= 1) size[i] = s.size[i];
  theatre.walls->setSize(size[0], size[1], size[2]);
  theatre.globals->setSmoke(s.smoke < 0 || s.smoke > 100 ? 100 : s.smoke);
  theatre.walls->setGridFrequency(s.gridFrequency);
  if (s.spots)
    theatre.globals->spotsOn();
  else
    theatre.globals->spotsOff();
  if (s.cones)
    theatre.globals->conesOn();
  else
    theatre.globals->conesOff();
  for (int face = 0; face < 5; ++face) {
    const int* c = s.faceRgb[face];
    theatre.walls->backColor[size_t(face)]->setRgb(c[0], c[1], c[2]);
  }
}

namespace {

bool listed(const std::vector<ObjectEntry*>& items, const ObjectEntry* o) {
  for (const ObjectEntry* i : items)
    if (i == o) return true;
  return false;
}

void add(std::vector<ObjectEntry*>& items, ObjectEntry* o) {
  if (o && !listed(items, o)) items.push_back(o);
}

}  // namespace

std::vector<ObjectEntry*> selectionList(Content& content, char mode) {
  std::vector<ObjectEntry*> items;
  ObjectList& list = *content.objectList;
  EditSession& edit = *content.edit;
  ObjectEntry* first = nullptr;
  if (mode == 'a') {
    // Mode 'a' starts at the list's first object and picks it.
    first = list.at(0);
    edit.select(first);
  } else {
    first = edit.picked();
    // A default object is no object of the theatre: nothing to step from.
    if (first && list.indexOf(first) < 0) first = nullptr;
  }
  if (!first) return items;
  add(items, first);
  // Stepping may circle without coming back to the first object (a first object inside a
  // group is never reached again by the pick's wrap): each object is taken once.
  std::vector<ObjectEntry*> seen;
  // At most count + 1 steps are taken, even if the stepping never ends by itself.
  for (int guard = 0; guard <= list.count(); ++guard) {
    ObjectEntry* q = nullptr;
    if (mode == 'a') {
      q = list.at(int(items.size()));
    } else if (mode == 'p') {
      q = edit.pickNext() ? edit.pickedObject : nullptr;
      // A group's members are listed before the group itself.
      if (Group* g = q ? q->asGroup() : nullptr)
        for (ObjectEntry* m : g->members()) add(items, m);
    } else {
      q = edit.selectNextOfKind(mode) ? edit.pickedObject : nullptr;
    }
    // The list ends when stepping yields nothing, comes back to the first object or repeats an
    // object.
    if (!q || q == first || listed(seen, q)) break;
    seen.push_back(q);
    add(items, q);
  }
  return items;
}

std::string selectionLine(const ObjectEntry& object) {
  std::string device = "Object";
  if (object.typeLetter == 'g') {
    device = "Group";
  } else if (const Light* light = dynamic_cast<const Light*>(&object)) {
    device = light->getPersonality();
    // An empty name stands for the kind's built-in personality.
    if (device.empty()) device = object.typeLetter == 'm' ? "KorStdMMirr" : "KorStdMHead";
  } else if (object.typeLetter == 'r') {
    device = "Riser";
  } else if (object.typeLetter == 't') {
    device = "Truss";
  }
  char line[300];
  snprintf(line, sizeof line, "Handle:%d Device:%s", object.fixtureHandle, device.c_str());
  return line;
}

void endGroupEdit(Content& content) {
  ObjectList& list = *content.objectList;
  // Only a group left with no members is removed.
  if (Group* g = list.currentGroup; g && g->members().empty()) list.removeObject(g);
  content.edit->clearPick();
}

}  // namespace lmv
