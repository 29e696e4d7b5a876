/*
 * Rectangular risers: their size, auto-butt switch and six face colours, loading and saving in the
 * indented key format, and one box outline per pane. Auto-butt moves a riser first against the
 * walls (snapToWalls), then against the nearest riser whose face it can meet without overlap
 * (snapToNeighbours, using collides and rankByKey). project builds the outlines from the view
 * transformations, and projectToPlane flattens them with each pane's projection. The drawing and
 * hit-test methods only read the outlines and answer nothing for a pane without one.
 */
#include "model/riser.h"

#include <cstdint>
#include <vector>

#include "base/runlog.h"
#include "geometry/draw.h"
#include "geometry/represent.h"
#include "geometry/shapes.h"
#include "geometry/transformation.h"
#include "model/color.h"
#include "model/coordinates.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "platform/canvas.h"
#include "values/colorlookup.h"
#include "values/load.h"
#include "values/value.h"

namespace lmv {

namespace {

// The difference is taken in 64 bits, so two ints of opposite sign far apart cannot overflow.
int64_t absDiff(int a, int b) {
  int64_t d = int64_t(a) - int64_t(b);
  return d < 0 ? -d : d;
}

int& axis(IVec3& v, int a) {
  return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}
int axis(const IVec3& v, int a) {
  return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// Selection order of keys: for rank i the candidate starts at entry i and is replaced by every
// entry, scanned from the first, whose key is strictly smaller; ranked entries count as larger
// than any key. (Ties therefore keep entry i when it is among the smallest.)
std::vector<int> rankByKey(const std::vector<int64_t>& keys) {
  // Example: keys {5, 3, 5} give order {1, 0, 2}. Rank 1 starts at the already ranked entry 1,
  // takes entry 0 and keeps it, because 5 is not smaller than 5. Each rank scans all entries, so
  // the cost grows with the square of the count.
  const int n = int(keys.size());
  std::vector<bool> ranked(size_t(n), false);
  std::vector<int> order;
  order.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    int candidate = i;
    bool candidateRanked = ranked[size_t(i)];
    for (int j = 0; j < n; ++j) {
      if (ranked[size_t(j)]) continue;
      if (candidateRanked || keys[size_t(j)] < keys[size_t(candidate)]) {
        candidate = j;
        candidateRanked = false;
      }
    }
    ranked[size_t(candidate)] = true;
    order.push_back(candidate);
  }
  return order;
}

}  // namespace

Riser::Riser(ObjectList& l) : ObjectEntry(l) {
  typeLetter = 'r';
  channelCount = 12;
  ValueList& values = list.values();
  size = std::make_unique<Coordinates>(values);
  autoButt = values.newValue();
  // A new riser copies the default riser's auto-butt setting when the list has one; otherwise it
  // starts with auto-butt off.
  autoButt->setValue(list.defaultRiser ? list.defaultRiser->autoButt->currentValue() : 0);
  for (auto& c : faceColors) c = std::make_unique<Color>(values);
}

Riser::~Riser() {
  // The value list outlives every object; the object list may not (see objectentry.h).
  if (autoButt->list) autoButt->list->removeValue(autoButt);
}

void Riser::setSize(int x, int y, int z) {
  const IVec3 before = getSize();
  size->set(x, y, z);
  // Only a real change of a non-default object counts: setting the same size again, or any size of
  // the default riser or truss, leaves the list unchanged.
  const bool same = before.x == x && before.y == y && before.z == z;
  if (!same && this != list.defaultRiser.get() && this != list.defaultTruss.get())
    list.markChanged();
}

IVec3 Riser::getSize() const {
  int s[3];
  size->get(s);
  return {s[0], s[1], s[2]};
}

void Riser::setFaceColors(const int rgb[6][3]) {
  for (int i = 0; i < 6; ++i) faceColors[size_t(i)]->setRgb(rgb[i][0], rgb[i][1], rgb[i][2]);
}

void Riser::getFaceColors(int rgb[6][3]) const {
  for (int i = 0; i < 6; ++i) faceColors[size_t(i)]->effectiveRgb(rgb[i]);
}

void Riser::setAutoButt(int on) {
  autoButt->setValue(double(on));
}

int Riser::getAutoButt() const {
  return int(autoButt->currentValue());
}

void Riser::disablePatch() {
  unpatchPlacement();
  for (Value* v : size->v) v->disableDmx();
}

// Only the placement takes channels from base; the three size Values have DMX switched off even on
// a patched riser.
void Riser::setPatch(int base) {
  patchPlacement(base);
  for (Value* v : size->v) v->disableDmx();
}

void Riser::autoButtNow() {
  // A zero auto-butt value leaves the riser where it is; walls go first, so neighbour snapping
  // starts from the wall-snapped position.
  if (autoButt->currentValue() == 0) return;
  snapToWalls();
  snapToNeighbours();
}

void Riser::snapToWalls() {
  IVec3 p = worldPositionInt();
  const IVec3 s = getSize();
  const IVec3 walls = list.wallSize();
  for (int a = 0; a < 3; ++a) {
    // Far plane first, so that the near plane wins when both are within reach.
    for (int plane : {axis(walls, a), 0}) {
      // d is the centre's distance past the plane, and the reach is the whole extent, not half of
      // it. Example: with walls 1000 wide and extent 200, a centre at 980 moves to 900 against the
      // far wall, and a centre at 50 moves to 100, so its low face lies on plane 0; an odd extent
      // loses half a unit in extent / 2.
      int64_t d = int64_t(axis(p, a)) - plane;
      int extent = axis(s, a);
      if (d >= 0 && extent >= d)
        axis(p, a) = plane + extent / 2;
      else if (d < 0 && -d <= extent)
        axis(p, a) = plane - extent / 2;
    }
  }
  setWorldPosition(p.x, p.y, p.z);
}

bool Riser::collides(const IVec3& c) const {
  const IVec3 own = getSize();
  for (const auto& entry : list.objects()) {
    const Riser* x = entry->asRiser();
    if (!x || x == this || !x->isReal()) continue;
    const IVec3 xp = x->worldPositionInt();
    const IVec3 xs = x->getSize();
    bool overlaps = true;
    // Overlap needs every axis to be strictly closer than the mean of the two lengths, so boxes
    // that only touch do not collide: sizes 200 and 200 with centres 200 apart give 200 < 200,
    // which is false.
    for (int a = 0; a < 3 && overlaps; ++a)
      overlaps = absDiff(axis(xp, a), axis(c, a)) < (int64_t(axis(xs, a)) + axis(own, a)) / 2;
    if (overlaps) return true;
  }
  return false;
}

void Riser::snapToNeighbours() {
  const IVec3 r = worldPositionInt();
  const IVec3 rs = getSize();
  const bool collidesHere = collides(r);

  std::vector<const Riser*> others;
  std::vector<int64_t> keys;
  for (const auto& entry : list.objects()) {
    const Riser* o = entry->asRiser();
    if (!o || o == this || !o->isReal()) continue;
    const IVec3 op = o->worldPositionInt();
    int64_t key = 0;
    // The key is the squared straight-line distance between centres, so neighbours are tried
    // nearest first.
    for (int a = 0; a < 3; ++a)
      key += absDiff(axis(op, a), axis(r, a)) * absDiff(axis(op, a), axis(r, a));
    others.push_back(o);
    keys.push_back(key);
  }

  for (int index : rankByKey(keys)) {
    const Riser* o = others[size_t(index)];
    const IVec3 op = o->worldPositionInt();
    const IVec3 os = o->getSize();
    bool near = true;
    // Near means each axis gap is at most the sum of both lengths, which is twice the gap at which
    // the faces meet.
    for (int a = 0; a < 3; ++a)
      near = near && absDiff(axis(r, a), axis(op, a)) <= int64_t(axis(rs, a)) + axis(os, a);
    // A riser that overlaps nothing stops at the first neighbour in distance order that is not
    // near, and stays where it is; an overlapping riser goes on through every neighbour.
    if (!collidesHere && !near) return;

    // Sides 0..5: -x, +x, -y, +y, -z, +z; butting centres this riser on that face.
    IVec3 butt[6];
    std::vector<int64_t> sideKeys;
    for (int side = 0; side < 6; ++side) {
      const int a = side / 2;
      butt[side] = op;
      // Example: a neighbour length of 200 and this riser's 100 on axis a give half = 150, the
      // centre distance at which the two faces touch; the other two axes take the neighbour's
      // centre.
      int half = int((int64_t(axis(os, a)) + axis(rs, a)) / 2);
      axis(butt[side], a) += side % 2 ? half : -half;
      int64_t key = 0;
      for (int k = 0; k < 3; ++k) key += absDiff(axis(r, k), axis(butt[side], k));
      sideKeys.push_back(key);
    }
    for (int side : rankByKey(sideKeys)) {
      // The nearest side where the riser would overlap no other riser wins. If all six overlap,
      // the next neighbour is tried, and if none has a free side the riser stays.
      if (!collides(butt[side])) {
        setWorldPosition(butt[side].x, butt[side].y, butt[side].z);
        return;
      }
    }
  }
}

bool Riser::loadExtraKey(Load&) {
  // A plain riser has no extra keys, so any unknown key makes the load a mismatch.
  return false;
}

void Riser::load(Load& in) {
  static const char* const kKeys[] = {"fixtureHandle", "posn",     "size",    "orient",
                                      "color",         "autoButt", "dmxBase", "locked"};
  if (in.nextLine()) in.isKey("ObjectEntry");
  while (in.state == ReadOk) {
    if (!in.nextLineOrEnd()) break;
    int key = 0;
    while (key < 8 && !in.isKey(kKeys[key])) ++key;
    if (key == 8) {
      if (loadExtraKey(in)) continue;
      in.state = ReadMismatch;
      break;
    }
    switch (key) {
      case 0:
        readInt(in, fixtureHandle);
        break;
      case 1:
        posn->load(in);
        break;
      case 2:
        size->load(in);
        break;
      case 3:
        orient->load(in);
        break;
      case 4: {
        int face = -1;
        // The face number comes from the key's own line, written by save as "color 2"; a line
        // without a number ends the case with nothing read.
        if (!in.intAt(1, face)) break;
        if (face >= 0 && face < 6) {
          faceColors[size_t(face)]->load(in);
        } else {
          logWarning("Face colour %d ignored: faces are numbered 0 to 5", face);
          // An out-of-range face still has its colour lines read, into a scratch Color, so that
          // those lines are consumed here.
          Color scratch(list.values());
          scratch.load(in);
        }
        break;
      }
      case 5:
        autoButt->load(in);
        break;
      case 6:
        readDmxBase(in);
        break;
      case 7:
        locked = 1;
        break;
    }
  }
  // When the loop stopped in a state past ReadEnd, the current line is handed back to the reader
  // for the enclosing section.
  if (in.state > ReadEnd) in.pushBack();
}

void Riser::save(FILE* f, const std::string& prefix) const {
  const char* p = prefix.c_str();
  const std::string child = prefix + "  ";
  fprintf(f, "%sObjectEntry\n", p);
  fprintf(f, "%s dmxBase\n", p);
  fprintf(f, "%s  %d\n", p, dmxBase);
  fprintf(f, "%s fixtureHandle\n", p);
  fprintf(f, "%s  %d\n", p, fixtureHandle);
  fprintf(f, "%s posn\n", p);
  posn->save(f, child);
  fprintf(f, "%s size\n", p);
  size->save(f, child);
  fprintf(f, "%s orient\n", p);
  orient->save(f, child);
  // Face colours only when set, so that files without them stay as they are.
  for (size_t i = 0; i < faceColors.size(); ++i) {
    // A face whose text equals the list's untouched-face text is left out; the face index goes on
    // the key line, where load reads it back.
    if (faceColors[i]->text() == list.untouchedFaceText()) continue;
    fprintf(f, "%s color %d\n", p, int(i));
    faceColors[i]->save(f, child);
  }
  fprintf(f, "%s autoButt\n", p);
  autoButt->save(f, child);
  if (locked) fprintf(f, "%s locked\n", p);
}

}  // namespace lmv

namespace lmv {

Represent* Riser::representation(int pane) const {
  return pane >= 0 && pane < 4 ? representations[size_t(pane)].get() : nullptr;
}

std::unique_ptr<Represent> Riser::newRepresent(int pane) const {
  return newBoxRepresent(pane);
}

void Riser::makeRepresentations(int panes) {
  for (int pane = 0; pane < panes && pane < 4; ++pane) {
    auto& r = representations[size_t(pane)];
    // Outlines already built are kept; only missing panes get a new one, and never more than four.
    if (!r) r = newRepresent(pane);
  }
}

void Riser::project() {
  const Theatre& t = objectList().theatre;
  if (!t.viewList) return;
  const ViewList& views = *t.viewList;
  const IVec3 centre = worldPositionInt();
  const IVec3 extent = getSize();
  Transformation turn(kAxisX, kAxisZ, kAxisY);
  turn.skipInverse();
  turn.set({}, toVec3(worldOrientationInt()));
  for (int pane = 0; pane < views.panes() && pane < 4; ++pane) {
    auto& r = representations[size_t(pane)];
    // A missing outline is made here. A pane with no view gets no polygons in this pass.
    if (!r) r = newBoxRepresent(pane);
    if (const ViewEntry* view = views.paneView(pane))
      buildTurnedBox(r->polygons, centre, extent, turn, boxSplit(), view->transformation);
  }
}

void Riser::projectToPlane() {
  const Theatre& t = objectList().theatre;
  if (!t.viewList) return;
  const ViewList& views = *t.viewList;
  for (int pane = 0; pane < views.panes() && pane < 4; ++pane)
    if (Represent* r = representation(pane))
      projectShape(views.projection(pane), r->polygons, kBoxRing);
}

void Riser::projectIfChanged() {
  // Only pane 0's change flag is asked; when it reports a change, every pane is projected again.
  if (representations[0] && representations[0]->takeChanged()) projectToPlane();
}

void Riser::drawRepresentation(const PaneCanvases& panes, int color) {
  const Theatre& t = objectList().theatre;
  if (!t.viewList) return;
  for (int pane = 0; pane < panes.count; ++pane) {
    Canvas* canvas = panes.at(pane);
    Represent* r = representation(pane);
    if (canvas && r) drawPolygons(*canvas, r->polygons, t.viewList->projection(pane), color);
  }
}

void Riser::drawOutline(const PaneCanvases& panes) {
  int rgb[3];
  roleColor(rgb);
  drawRepresentation(panes, colorNumber(rgb[0], rgb[1], rgb[2]));
}

int Riser::hitTest(int pane, int x, int y) {
  const Represent* r = representation(pane);
  return r && r->hitTest(x, y) ? 1 : 0;
}

double Riser::distanceTo(int pane, int x, int y) {
  const Represent* r = representation(pane);
  return r ? r->distanceTo(x, y) : ObjectEntry::distanceTo(pane, x, y);
}

void Riser::screenPoint(int pane, int& x, int& y) {
  // x and y keep their old values when the pane has no outline.
  if (const Represent* r = representation(pane)) {
    ScreenPoint p = r->screenCentre();
    x = p.x;
    y = p.y;
  }
}

}  // namespace lmv
