/*
 * Holds the design-mode edit state on top of the object list. Each pick is a list call whose
 * result adoptSelection copies, along with the list's selected index and pick pane. picked()
 * checks before each use that the object is still in the list or is a default object. A drag must
 * follow a pick, since startDrag reads pickPane and the list's pickPoint; it fixes a camera depth
 * and then moves the object by world offsets at that depth. The rubber box is judged by each
 * object's screen point in the box pane. Any change sets editChanged for the frame loop.
 */
#include "model/editsession.h"

#include <algorithm>
#include <cmath>

#include "geometry/draw.h"
#include "geometry/projection.h"
#include "geometry/represent.h"
#include "geometry/transformation.h"
#include "model/beam.h"
#include "model/color.h"
#include "model/group.h"
#include "model/light.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "platform/canvas.h"
#include "values/value.h"

namespace lmv {

namespace {

constexpr int kRubberBoxColor = 8421504;  // grey 128, 128, 128
// A screen point that no box contains: objects without one in the pane write nothing.
constexpr int kNoScreenPoint = -2147483647 - 1;

// Aligned positions are made whole with this, while drags and placeAt use roundToInt.
IVec3 truncVec(const Vec3& v) {
  return {truncToInt(v.x), truncToInt(v.y), truncToInt(v.z)};
}

// Any axis other than kAxisX and kAxisY reads z. alignBox and alignToLine pass the plain indices 0
// to 2 both here and as Vec3 subscripts, so the two mappings have to agree.
int axisOf(const IVec3& v, int a) {
  return a == kAxisX ? v.x : (a == kAxisY ? v.y : v.z);
}

void place(ObjectEntry& object, const IVec3& p) {
  object.setWorldPosition(p.x, p.y, p.z);
}

}  // namespace

// Only references are kept, so the theatre and the list must outlive the session.
EditSession::EditSession(Theatre& t, ObjectList& l) : theatre(t), list(l) {}

// Null is never known. The four default objects are accepted even though indexOf does not find
// them in the list.
bool EditSession::isKnown(const ObjectEntry* object) const {
  if (!object) return false;
  return list.indexOf(object) >= 0 || object == list.defaultRiser.get() ||
         object == list.defaultTruss.get() || object == list.defaultMHLight.get() ||
         object == list.defaultMMLight.get();
}

// The three pick fields are reset together, so no pane or index from a dropped pick survives.
ObjectEntry* EditSession::picked() {
  // An undo or a deletion may have taken the object out of the theatre since it was picked.
  if (pickedObject && (!isKnown(pickedObject) || pickedObject->identity != pickedIdentity)) {
    pickedObject = nullptr;
    pickIndex = -1;
    pickPane = -1;
  }
  return pickedObject;
}

// Copies list.selectedIndex and list.pickPane, so it must run right after the list call that set
// them. A null selection stores identity 0 and returns 0; otherwise it returns 1.
int EditSession::adoptSelection(ObjectEntry* selected) {
  pickedObject = selected;
  pickedIdentity = selected ? selected->identity : 0;
  pickIndex = list.selectedIndex;
  pickPane = list.pickPane;
  return pickedObject ? 1 : 0;
}

// These wrappers leave the search, including skipLocked and skipType, to the list and only adopt
// its answer.
int EditSession::pick(int pane, int x, int y, bool skipLocked, char skipType) {
  return adoptSelection(list.pick(pane, x, y, skipLocked, skipType));
}

int EditSession::pickBest(int pane, int x, int y, bool skipLocked, char skipType) {
  return adoptSelection(list.pickBest(pane, x, y, skipLocked, skipType));
}

int EditSession::pickNonTruss(int pane, int x, int y, bool skipLocked) {
  return adoptSelection(list.pickNonTruss(pane, x, y, skipLocked));
}

int EditSession::pickInCurrentGroup(int pane, int x, int y) {
  return adoptSelection(list.pickInCurrentGroup(pane, x, y));
}

int EditSession::pickNext() {
  return adoptSelection(list.pickNext());
}

int EditSession::selectFirstOfKind(char letter) {
  return adoptSelection(list.selectFirstOfKind(letter));
}

int EditSession::selectNextOfKind(char letter) {
  return adoptSelection(list.selectNextOfKind(letter));
}

// An object that is neither in the list nor a default object is ignored, and the current pick
// stays as it was.
void EditSession::select(ObjectEntry* object) {
  if (!object) {
    clearPick();
  } else if (list.indexOf(object) >= 0) {
    list.select(object);
    adoptSelection(list.selectedObject);
  } else if (isKnown(object)) {
    // A default object: edited through the dialogs, never selected in the list.
    list.clearSelection();
    list.changed = 1;
    pickedObject = object;
    pickedIdentity = object->identity;
    pickIndex = -1;
    pickPane = -1;
  }
}

// resetDrag already drops pickedObject and pickPane; pickIndex is the one pick field it leaves, so
// it is cleared here.
void EditSession::clearPick() {
  resetDrag();
  pickIndex = -1;
  list.clearSelection();
  list.changed = 1;
}

void EditSession::makeSelectedCurrentGroup() {
  list.makeSelectedCurrentGroup();
}

void EditSession::toggleSelectedInCurrentGroup() {
  list.toggleSelectedInCurrentGroup();
}

void EditSession::removeSelectedFromCurrentGroup() {
  list.removeSelectedFromCurrentGroup();
}

// The pick then follows whatever the list selects after the deletion, possibly nothing, rather
// than keeping the removed object.
void EditSession::deleteSelected() {
  list.deleteSelected();
  adoptSelection(list.selectedObject);
  editChanged = 1;
}

// The pane point is unprojected to camera space at the given depth, then the view's transformation
// is undone to give world coordinates. Fails for a pane index out of range, a pane without a view,
// or a failed unproject.
bool EditSession::worldAtDepth(int pane, int x, int y, double depth, Vec3& out) const {
  const ViewList& views = *theatre.viewList;
  if (pane < 0 || pane >= views.panes()) return false;
  const ViewEntry* view = views.paneView(pane);
  Vec3 camera;
  if (!view || !views.unproject(pane, x, y, depth, camera)) return false;
  out = view->transformation.applyInverse(camera);
  return true;
}

// The pick pane is skipped because its point is the pointer itself. With start set, the projected
// point also becomes that pane's start point.
void EditSession::projectDragPoint(const Vec3& world, bool start) {
  const ViewList& views = *theatre.viewList;
  for (int pane = 0; pane < views.panes(); ++pane) {
    const ViewEntry* view = views.paneView(pane);
    if (pane == pickPane || !view) continue;
    const PaneProjection projection = views.projection(pane);
    const ScreenPoint p =
        projection.toScreenBeam(projection.projectPoint(view->transformation.apply(world)));
    dragPoints[pane][0] = p.x;
    dragPoints[pane][1] = p.y;
    if (start) {
      dragStartPoints[pane][0] = p.x;
      dragStartPoints[pane][1] = p.y;
    }
  }
}

// Walks down nested groups, taking the hit member or else the first member, until it reaches a
// non-group or an empty group. It then averages the camera z of that body's polygon points in the
// pane. For example, points at z 10, 20 and 30 give a drag depth of 20.
double EditSession::meanDepth(ObjectEntry& object, int pane) const {
  // A group is dragged at the depth of the member it was hit through.
  ObjectEntry* body = &object;
  while (Group* g = body->asGroup()) {
    ObjectEntry* member = g->hitMember;
    if (!member && !g->members().empty()) member = g->members().front();
    if (!member) break;
    body = member;
  }
  if (const Represent* r = body->representation(pane)) {
    std::vector<Vec3> points;
    r->polygons.collectViewPoints(points);
    if (!points.empty()) {
      double sum = 0;
      for (const Vec3& p : points) sum += p.z;
      return sum / double(points.size());
    }
  }
  // Not built in this pane yet: the depth of the object's reference point.
  const ViewEntry* view = theatre.viewList->paneView(pane);
  return view ? view->transformation.apply(body->worldPosition()).z : 0;
}

// Records the object's world position and the world point under the pointer at the mean depth. If
// unprojection fails, the object's own position becomes the start point.
void EditSession::startDrag() {
  ObjectEntry* o = picked();
  const int pane = pickPane;
  if (!o || pane < 0 || pane >= theatre.viewList->panes()) return;
  pickedStartPosition = o->worldPosition();
  const int x = list.pickPoint[0];
  const int y = list.pickPoint[1];
  dragStartPoints[pane][0] = dragPoints[pane][0] = x;
  dragStartPoints[pane][1] = dragPoints[pane][1] = y;
  dragDepth = meanDepth(*o, pane);
  if (!worldAtDepth(pane, x, y, dragDepth, dragStartWorld)) dragStartWorld = pickedStartPosition;
  projectDragPoint(dragStartWorld, true);
  editChanged = 1;
}

// Adds the world offset between the pointer and the drag start, both at dragDepth, to the object's
// start position, so the grabbed point stays under the pointer. Example: start world (100, 0, 50)
// and pointer world (130, 0, 40) move an object at (0, 200, 0) to (30, 200, -10). If unprojection
// fails, the pointer is stored but the object stays where it is.
void EditSession::dragTo(int x, int y) {
  ObjectEntry* o = picked();
  const int pane = pickPane;
  // The pick pane must be one of the four that dragPoints holds.
  if (!o || pane < 0 || pane > 3) return;
  dragPoints[pane][0] = x;
  dragPoints[pane][1] = y;
  Vec3 w;
  if (!worldAtDepth(pane, x, y, dragDepth, w)) return;
  projectDragPoint(w, false);
  // Lengths are whole units: the moved position is rounded like every computed one.
  place(*o, roundToInt(pickedStartPosition + (w - dragStartWorld)));
  editChanged = 1;
}

// Auto-butt runs only when isReal holds and asRiser returns a riser. After that, the clearing
// matches clearPick.
void EditSession::endDrag() {
  ObjectEntry* o = picked();
  if (o && o->isReal())
    if (Riser* r = o->asRiser()) r->autoButtNow();
  resetDrag();
  pickIndex = -1;
  list.clearSelection();
  list.changed = 1;
}

void EditSession::resetDrag() {
  for (int pane = 0; pane < 4; ++pane)
    for (int k = 0; k < 2; ++k) dragStartPoints[pane][k] = dragPoints[pane][k] = 0;
  pickedObject = nullptr;
  pickPane = -1;
  editChanged = 1;
}

// Starts from worldOrientationInt, so the result is always whole degrees.
void EditSession::rotatePicked(int dx, int dy, int dz) {
  ObjectEntry* o = picked();
  if (!o) return;
  const IVec3 a = o->worldOrientationInt();
  o->setWorldOrientation(a.x + dx, a.y + dy, a.z + dz);
  editChanged = 1;
}

// Keeps the object's camera depth in that pane and moves it under the pointer, rounded to whole
// units. Only the letters 'r', 't', 'm' and 'h' have a default object to follow; any other letter
// moves just the object.
void EditSession::placeAt(ObjectEntry& object, int pane, int x, int y) {
  const ViewList& views = *theatre.viewList;
  if (pane < 0 || pane >= views.panes()) return;
  const ViewEntry* view = views.paneView(pane);
  if (!view) return;
  const Vec3 camera = view->transformation.apply(object.worldPosition());
  Vec3 w;
  if (!worldAtDepth(pane, x, y, camera.z, w)) return;
  const IVec3 p = roundToInt(w);
  place(object, p);
  // The next new object of this kind starts from here.
  Riser* def = nullptr;
  switch (object.typeLetter) {
    case 'r':
      def = list.defaultRiser.get();
      break;
    case 't':
      def = list.defaultTruss.get();
      break;
    case 'm':
      def = list.defaultMMLight.get();
      break;
    case 'h':
      def = list.defaultMHLight.get();
      break;
  }
  if (def && def != &object) place(*def, p);
  editChanged = 1;
}

// Depth -1 is passed to worldAtDepth. The view type decides which coordinate becomes noCoordinate:
// y for 'p', x for 's', z for 'f'. Any other type keeps all three.
bool EditSession::worldPointAt(int pane, int x, int y, Vec3& out) const {
  out = {noCoordinate, noCoordinate, noCoordinate};
  const ViewList& views = *theatre.viewList;
  if (pane < 0 || pane >= views.panes()) return false;
  const ViewEntry* view = views.paneView(pane);
  if (!view || view->viewType == '?' || int(views.showDepth->currentValue()) == 1) return false;
  Vec3 w;
  if (!worldAtDepth(pane, x, y, -1, w)) return false;
  switch (view->viewType) {
    case 'p':
      w.y = noCoordinate;
      break;
    case 's':
      w.x = noCoordinate;
      break;
    case 'f':
      w.z = noCoordinate;
      break;
  }
  out = w;
  return true;
}

// A pane outside 0 to 3 starts no box and leaves any earlier box as it was.
void EditSession::startRubberBox(int pane, int x, int y) {
  if (pane < 0 || pane > 3) return;
  rubberBoxPane = pane;
  rubberBoxStart[0] = rubberBoxEnd[0] = x;
  rubberBoxStart[1] = rubberBoxEnd[1] = y;
}

// Points from any other pane are ignored, so moving into another pane freezes the box.
void EditSession::updateRubberBox(int pane, int x, int y) {
  if (rubberBoxPane < 0 || pane != rubberBoxPane) return;
  rubberBoxEnd[0] = x;
  rubberBoxEnd[1] = y;
  editChanged = 1;
}

void EditSession::endRubberBox() {
  rubberBoxPane = -1;
  editChanged = 1;
}

// The brush style is saved and put back, so later drawing on this canvas fills as before. The pen
// stays grey.
void EditSession::drawRubberBox(const PaneCanvases& panes) {
  Canvas* canvas = panes.at(rubberBoxPane);
  if (!canvas) return;
  const BrushStyle style = canvas->brushStyle();
  canvas->setPenColor(kRubberBoxColor);
  canvas->setBrushStyle(BrushStyle::Clear);
  canvas->rectangle(rubberBoxStart[0], rubberBoxStart[1], rubberBoxEnd[0], rubberBoxEnd[1]);
  canvas->setBrushStyle(style);
}

// Orders the corners whichever way the box was dragged. Example: start (50, 40) and end (10, 90)
// give left 10, top 40, right 50, bottom 90.
EditSession::Box EditSession::orderedBox() const {
  return {
      std::min(rubberBoxStart[0], rubberBoxEnd[0]), std::min(rubberBoxStart[1], rubberBoxEnd[1]),
      std::max(rubberBoxStart[0], rubberBoxEnd[0]), std::max(rubberBoxStart[1], rubberBoxEnd[1])};
}

bool EditSession::inBox(ObjectEntry& object, const Box& box) {
  int x = kNoScreenPoint;
  int y = kNoScreenPoint;
  object.screenPoint(rubberBoxPane, x, y);
  return box.contains(x, y);
}

// A box no more than 2 pixels wide and 2 high counts as a click, and no objects are examined.
// Example: two risers and one truss give RubberBoxRisers, RubberBoxOneTruss and RubberBoxAny, plus
// RubberBoxNoGroup when none of them has a parent group.
int EditSession::analyseRubberBox() {
  if (rubberBoxPane < 0) return 0;
  const Box box = orderedBox();
  if (box.right - box.left <= 2 && box.bottom - box.top <= 2) return RubberBoxClick;
  int risers = 0, lights = 0, trusses = 0;
  bool grouped = false;
  for (auto& entry : list.objects()) {
    ObjectEntry& o = *entry;
    if (!inBox(o, box)) continue;
    if (o.typeLetter == 'r') ++risers;
    if (o.isLight()) ++lights;
    if (o.typeLetter == 't') ++trusses;
    if (o.parentGroup) grouped = true;
  }
  int flags = 0;
  if (risers > 1) flags |= RubberBoxRisers;
  if (lights > 1) flags |= RubberBoxLights;
  if (trusses == 1) flags |= RubberBoxOneTruss;
  if (trusses > 1) flags |= RubberBoxTrusses;
  if (!grouped) flags |= RubberBoxNoGroup;
  if (risers + lights + trusses > 0) flags |= RubberBoxAny;
  return flags;
}

// Only entries that cast to Light and have a beam are changed. A beam without a colour still gets
// aperture 1. editChanged is not set here.
void EditSession::homeLights() {
  for (const auto& o : list.objects()) {
    if (!o->isLight()) continue;
    auto* light = dynamic_cast<Light*>(o.get());
    if (!light || !light->beam) continue;
    light->pan->setValue(0);
    light->tilt->setValue(0);
    Beam& beam = *light->beam;
    beam.aperture->setValue(1);
    if (Color* colour = beam.colour.get()) {
      for (Value* c : colour->rgbo) c->setValue(255);
      colour->intensity->setValue(255);
      for (Value* f : colour->filters) f->setValue(0);
    }
  }
}

// Without a box nothing happens. Otherwise the box always ends, even when the chosen action moved
// nothing.
void EditSession::applyRubberBox(bool zoom, bool group, bool lights, bool toLine, bool evenly) {
  if (rubberBoxPane < 0) return;
  const Box box = orderedBox();
  if (zoom)
    theatre.zoomPane(rubberBoxPane, box.left, box.top, box.right, box.bottom);
  else if (group)
    groupBox(box);
  else
    alignBox(box, lights, toLine, evenly);
  endRubberBox();
}

// The new group exists before the scan, so it shows up in the list and is skipped explicitly. Each
// object in the box is climbed to its topmost group and duplicates are dropped, so a group with
// several members in the box joins only once. The group is created even when the box holds
// nothing.
void EditSession::groupBox(const Box& box) {
  Group* group = list.newGroup();
  // Outermost groups are gathered first: adding one moves what it holds under the new group.
  std::vector<ObjectEntry*> joining;
  for (auto& entry : list.objects()) {
    ObjectEntry* o = entry.get();
    if (o == group || !inBox(*o, box)) continue;
    while (o->parentGroup) o = o->parentGroup;
    if (o != group && std::find(joining.begin(), joining.end(), o) == joining.end())
      joining.push_back(o);
  }
  for (ObjectEntry* o : joining) group->addMember(o);
}

// Only objects that asRiser accepts are lined up: lights when lights is set, otherwise type 'r'.
// The main axis is the one with the widest spread of rounded positions, and a tie keeps the
// earlier index. Example: positions (0,0,0), (100,10,0) and (200,0,5) spread 200, 10 and 5, so the
// 200 axis is chosen. Outlines are erased even when nothing is moved afterwards.
void EditSession::alignBox(const Box& box, bool lights, bool toLine, bool evenly) {
  std::vector<ObjectEntry*> objects;
  for (auto& entry : list.objects()) {
    ObjectEntry* o = entry.get();
    const bool kind = lights ? o->isLight() : o->typeLetter == 'r';
    if (kind && o->asRiser() && inBox(*o, box)) objects.push_back(o);
  }
  for (ObjectEntry* o : objects) o->eraseOutline();

  std::vector<IVec3> positions;
  for (ObjectEntry* o : objects) positions.push_back(o->worldPositionInt());
  int axis = -1;
  double spread = 0;
  for (int a = 0; a < 3 && !positions.empty(); ++a) {
    int lo = axisOf(positions[0], a), hi = lo;
    for (const IVec3& p : positions) {
      lo = std::min(lo, axisOf(p, a));
      hi = std::max(hi, axisOf(p, a));
    }
    const double s = double(hi) - double(lo);
    if (axis < 0 || s > spread) {
      axis = a;
      spread = s;
    }
  }
  // One object, or all at one place: there is no line to find.
  if (axis < 0 || std::fabs(spread) <= 0.000001) return;

  // Equal coordinates keep their list order.
  std::vector<size_t> order(objects.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return axisOf(positions[a], axis) < axisOf(positions[b], axis);
  });
  std::vector<ObjectEntry*> sorted;
  std::vector<IVec3> sortedPositions;
  for (size_t i : order) {
    sorted.push_back(objects[i]);
    sortedPositions.push_back(positions[i]);
  }
  if (toLine)
    alignToLine(sorted, sortedPositions, axis, evenly);
  else
    alignToTruss(box, sorted);
}

// Against the main coordinate, each other axis gets a least-squares slope, snapped to a multiple
// of 15 degrees and passed through the mean point. Each object then moves to its orthogonal
// projection on that line.
void EditSession::alignToLine(const std::vector<ObjectEntry*>& objects,
                              const std::vector<IVec3>& positions, int m, bool evenly) {
  const int n = int(objects.size());
  if (n < 2) return;
  double sumM = 0, sumMM = 0;
  for (const IVec3& p : positions) {
    sumM += axisOf(p, m);
    sumMM += double(axisOf(p, m)) * axisOf(p, m);
  }
  Vec3 d, c;
  d[m] = 1;
  c[m] = 0;
  for (int a = 0; a < 3; ++a) {
    if (a == m) continue;
    double sumA = 0, sumMA = 0;
    for (const IVec3& p : positions) {
      sumA += axisOf(p, a);
      sumMA += double(axisOf(p, m)) * axisOf(p, a);
    }
    // The denominator is n² times the variance of the main coordinate. It is nonzero because
    // alignBox returns when the spread along this axis is zero.
    const double slope = (n * sumMA - sumM * sumA) / (n * sumMM - sumM * sumM);
    // Lines run at multiples of 15 degrees.
    double q = radToDeg(std::atan(slope)) / 15;
    // Rounds half away from zero: q 1.6 becomes 2 and -1.6 becomes -2. Example: slope 0.3 is about
    // 16.7 degrees, so q is 1.11 and the angle is 15.
    q = q < 0 ? q - 0.4999 : q + 0.4999;
    const double angle = std::trunc(q) * 15;
    d[a] = std::tan(degToRad(angle));
    c[a] = (sumA - d[a] * sumM) / n;
  }
  const double dd = dot(d, d);
  std::vector<IVec3> moved;
  for (int i = 0; i < n; ++i) {
    const double t = dot(toVec3(positions[size_t(i)]) - c, d) / dd;
    moved.push_back(truncVec(t * d + c));
  }
  // The end objects stay where they are, and the inner ones are spaced equally along the main
  // axis. Because d[m] is 1, the line parameter equals the main coordinate. Example: ends at 0 and
  // 300 with four objects put the inner two at 100 and 200.
  if (evenly) {
    const double first = axisOf(moved.front(), m);
    const double step = (axisOf(moved.back(), m) - first) / double(n - 1);
    for (int q = 1; q < n - 1; ++q) moved[size_t(q)] = truncVec((first + q * step) * d + c);
  }
  for (int i = 0; i < n; ++i) place(*objects[size_t(i)], moved[size_t(i)]);
}

// Uses the first truss in the box in list order; without one, nothing moves. The size of the first
// object sets the spacing for all of them, and alignBox guarantees that asRiser succeeds for it.
// Example: truss length 1000, height 200 and three objects give step 400 and start -400, so the
// objects sit at -400, 0 and 400 along u.
void EditSession::alignToTruss(const Box& box, const std::vector<ObjectEntry*>& objects) {
  const int n = int(objects.size());
  if (n < 2) return;
  Riser* truss = nullptr;
  for (auto& entry : list.objects()) {
    if (entry->typeLetter == 't' && entry->asRiser() && inBox(*entry, box)) {
      truss = entry->asRiser();
      break;
    }
  }
  if (!truss) return;
  Transformation turn(kAxisX, kAxisZ, kAxisY);
  turn.set({}, truss->worldOrientation());
  const Vec3 u = turn.apply({1, 0, 0});
  const Vec3 v = turn.apply({0, 1, 0});
  const IVec3 length = truss->getSize();
  const double h = objects.front()->asRiser()->getSize().y;
  const Vec3 q = truss->worldPosition();
  // Evenly along the truss, the end ones half their height from its ends, hanging below.
  const double step = (length.x - h) / (n - 1);
  const double start = (h - length.x) / 2;
  const double drop = (3.0 * length.y + h) / 2;
  for (int k = 0; k < n; ++k)
    place(*objects[size_t(k)], truncVec(q + (start + k * step) * u - drop * v));
}

}  // namespace lmv
