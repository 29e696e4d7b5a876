#include "model/objectentry.h"

#include <vector>

#include "geometry/transformation.h"
#include "model/coordinates.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "values/load.h"
#include "values/value.h"

namespace lmv {

namespace {

constexpr double kPositionScale = 0.0625;
constexpr double kOrientationScale = 0.00549;

Vec3 read(const Coordinates& c) {
  double v[3];
  c.get(v);
  return {v[0], v[1], v[2]};
}

// Turns a local direction of a frame with the given orientation into the world.
Transformation frameTurn(const Vec3& orientation) {
  Transformation t(kAxisX, kAxisZ, kAxisY);
  t.set({}, orientation);
  return t;
}

void copyColor(int out[3], const int in[3]) {
  for (int i = 0; i < 3; ++i) out[i] = in[i];
}

}  // namespace

bool isInside(const Group* group, const ObjectEntry* object) {
  if (!group || !object) return false;
  for (const Group* g = object->parentGroup; g; g = g->parentGroup)
    if (g == group) return true;
  return false;
}

ObjectEntry::ObjectEntry(ObjectList& l) : identity(l.newIdentity()), list(l) {
  ValueList& values = list.values();
  posn = std::make_unique<Coordinates>(values, kPositionScale);
  orient = std::make_unique<Coordinates>(values, kOrientationScale);
  // Twelve channels from the base: position x, y, z, then orientation x, y, z, two each.
  for (int i = 0; i < 3; ++i) {
    posn->v[i]->setDmxOffset(2 * i);
    orient->v[i]->setDmxOffset(6 + 2 * i);
  }
}

ObjectEntry::~ObjectEntry() {
  if (parentGroup) parentGroup->forget(this);
}

void ObjectEntry::eraseOutline() {
  list.requestFrame();
}

int ObjectEntry::containsType(char) const {
  return 0;
}

int ObjectEntry::hitTest(int, int, int) {
  return 0;
}

double ObjectEntry::distanceTo(int, int, int) {
  return 99999999;
}

void ObjectEntry::screenPoint(int, int&, int&) {}

void ObjectEntry::load(Load& in) {
  readSection(in, "ObjectEntry", {"posn", "dmxBase", "locked"}, [&](int key) {
    if (key == 0)
      posn->load(in);
    else if (key == 1)
      readDmxBase(in);
    else
      locked = 1;
  });
}

void ObjectEntry::save(FILE* f, const std::string& prefix) const {
  const char* p = prefix.c_str();
  fprintf(f, "%sObjectEntry\n", p);
  fprintf(f, "%s posn\n", p);
  posn->save(f, prefix + "  ");
  fprintf(f, "%s dmxBase\n%s  %d\n", p, p, dmxBase);
  if (locked) fprintf(f, "%s locked\n", p);
}

void ObjectEntry::readDmxBase(Load& in) {
  int base = 0;
  if (!readInt(in, base)) return;
  dmxBase = base;
  list.values().loadingDmxBase = base;
}

// The world placement walks the group chain once, from the outermost group down, carrying
// position and orientation together: linear in the depth, where asking each parent for both
// again would grow with its square at every level. In a placement frame the walk starts
// from the nearest placement kept and keeps every one it works out, so a whole list costs a
// step per object. The operations and their order are those of one level at a time, so the
// results are the same to the last bit either way.
void ObjectEntry::worldPlacement(Vec3* position, Vec3* orientation) const {
  const uint64_t key = list.currentPlacementKey();
  const ObjectEntry* chain[64];
  std::vector<const ObjectEntry*> deep;
  size_t depth = 0;
  const ObjectEntry* kept = nullptr;
  for (const ObjectEntry* o = this; o; o = o->parentGroup) {
    if (key != 0 && o->placedKey == key) {
      kept = o;
      break;
    }
    if (depth < 64)
      chain[depth] = o;
    else
      deep.push_back(o);
    ++depth;
  }
  auto at = [&](size_t i) { return i < 64 ? chain[i] : deep[i - 64]; };
  Vec3 p, a;
  size_t level = depth;
  if (kept) {
    p = kept->placedPosition;
    a = kept->placedOrientation;
  } else {
    const ObjectEntry* root = at(--level);
    p = read(*root->posn);
    a = read(*root->orient);
    if (key != 0) {
      root->placedKey = key;
      root->placedPosition = p;
      root->placedOrientation = a;
    }
  }
  const bool both = position || key != 0;
  while (level-- > 0) {
    const ObjectEntry* o = at(level);
    if (both) p = p + frameTurn(a).apply(read(*o->posn));
    a = composeOrientation(read(*o->orient), a);
    if (key != 0) {
      o->placedKey = key;
      o->placedPosition = p;
      o->placedOrientation = a;
    }
  }
  if (position) *position = p;
  if (orientation) *orientation = a;
}

Vec3 ObjectEntry::worldPosition() const {
  if (!parentGroup) return read(*posn);
  Vec3 p;
  worldPlacement(&p, nullptr);
  return p;
}

Vec3 ObjectEntry::worldOrientation() const {
  if (!parentGroup) return read(*orient);
  Vec3 a;
  worldPlacement(nullptr, &a);
  return a;
}

void ObjectEntry::placeWorldPosition(const Vec3& p) {
  Vec3 local = p;
  if (parentGroup)
    local =
        frameTurn(parentGroup->worldOrientation()).applyInverse(p - parentGroup->worldPosition());
  // A group keeps its placement in the bases, so DMX moves it from there.
  posn->set(local.x, local.y, local.z, asGroup() != nullptr);
}

void ObjectEntry::placeWorldOrientation(const Vec3& a) {
  Vec3 local = parentGroup ? localOrientation(a, parentGroup->worldOrientation()) : a;
  orient->set(local.x, local.y, local.z, asGroup() != nullptr);
}

void ObjectEntry::setWorldPosition(const Vec3& p) {
  placeWorldPosition(p);
  if (parentGroup && parentGroup->principal == this) parentGroup->setPrincipal(this);
}

void ObjectEntry::setWorldPosition(int x, int y, int z) {
  setWorldPosition(Vec3{double(x), double(y), double(z)});
}

void ObjectEntry::setWorldOrientation(const Vec3& a) {
  placeWorldOrientation(a);
  if (parentGroup && parentGroup->principal == this) parentGroup->setPrincipal(this);
}

void ObjectEntry::setWorldOrientation(int x, int y, int z) {
  setWorldOrientation(Vec3{double(x), double(y), double(z)});
}

void ObjectEntry::refreshCache() {
  cachedWorldPosition = worldPosition();
  cachedWorldOrientation = worldOrientation();
}

void ObjectEntry::reapplyCache() {
  placeWorldPosition(cachedWorldPosition);
  placeWorldOrientation(cachedWorldOrientation);
}

void ObjectEntry::patchPlacement(int base) {
  dmxBase = base;
  for (Value* v : posn->v) v->setBaseAll(base);
  for (Value* v : orient->v) v->setBaseAll(base);
}

void ObjectEntry::unpatchPlacement() {
  dmxBase = -1;
  for (Value* v : posn->v) v->disableDmx();
  for (Value* v : orient->v) v->disableDmx();
}

void ObjectEntry::roleColor(int out[3]) const {
  static const int kWhite[3] = {255, 255, 255};
  const Globals& g = *list.theatre.globals;
  const ObjectEntry* selected = list.selectedObject;
  if (marked || selected == this)
    copyColor(out, g.selectedObjectColor);
  else if (selected && isInside(selected->asGroup(), this))
    copyColor(out, g.selectedGroupColor);
  else if (typeLetter == 'm')
    copyColor(out, g.mmLightColor);
  else if (typeLetter == 'h')
    copyColor(out, g.mhLightColor);
  else if (typeLetter == 'r')
    copyColor(out, g.riserColor);
  else if (typeLetter == 't')
    copyColor(out, g.trussColor);
  else
    copyColor(out, kWhite);
}

}  // namespace lmv
