/*
 * Holds one stored camera whose position and orientation live as Coordinates in the theatre's
 * value list. Every mutator (the setters, copyFrom and place) rewrites those coordinates, sets
 * viewType, rebuilds the transformation from them and raises the owner's viewsChanged flag, so the
 * list redraws. The standard views are built from a box's size through place. load converts an old
 * orientation form, and save writes the nested text section that load reads back.
 */
#include "model/viewentry.h"

#include <algorithm>
#include <climits>

#include "geometry/projection.h"
#include "model/coordinates.h"
#include "model/viewlist.h"
#include "values/load.h"
#include "values/value.h"

namespace lmv {

// Both coordinates are created before makePlan, because place writes to them; the plan is made for
// owner.boxSize.
ViewEntry::ViewEntry(ViewList& list, ValueList& valueList) : owner(list), values(valueList) {
  posn = std::make_unique<Coordinates>(values);
  orient = std::make_unique<Coordinates>(values);
  makePlan(owner.boxSize);
}

ViewEntry::~ViewEntry() = default;

void ViewEntry::setPosition(int x, int y, int z) {
  posn->set(x, y, z);
  // A hand-set position means the view is no longer a plan, side or front elevation.
  viewType = '?';
  updateTransformation();
  owner.viewsChanged = 1;
}

void ViewEntry::setOrientation(int x, int y, int z) {
  orient->set(x, y, z);
  viewType = '?';
  updateTransformation();
  owner.viewsChanged = 1;
}

void ViewEntry::getPosition(int out[3]) const {
  posn->get(out);
}

void ViewEntry::getOrientation(int out[3]) const {
  orient->get(out);
}

void ViewEntry::updateTransformation() {
  int p[3];
  double a[3];
  posn->get(p);
  orient->get(a);
  // The position is read as ints, so it is truncated, while the orientation keeps its fractions.
  transformation.set({p[0], p[1], p[2]}, {a[0], a[1], a[2]});
}

// Reads doubles, so fractional coordinates carry over exactly, which getPosition would truncate.
void ViewEntry::copyFrom(const ViewEntry& other) {
  double p[3];
  double a[3];
  other.posn->get(p);
  other.orient->get(a);
  posn->set(p[0], p[1], p[2]);
  orient->set(a[0], a[1], a[2]);
  viewType = '?';
  updateTransformation();
  owner.viewsChanged = 1;
}

void ViewEntry::place(int px, int py, int pz, int ox, int oy, int oz, char type) {
  posn->set(px, py, pz);
  orient->set(ox, oy, oz);
  viewType = type;
  updateTransformation();
  owner.viewsChanged = 1;
}

namespace {
// The camera distance 5 x depth, saturated for absurd boxes instead of overflowing.
int fiveTimes(int depth) {
  // Depth 500 gives 2500; a depth of 500,000,000 gives 2.5e9, which clamps to INT_MAX.
  return int(std::clamp<long long>(5LL * depth, INT_MIN, INT_MAX));
}
}  // namespace

void ViewEntry::makePlan(const int box[3]) {
  // For the box 1000 x 200 x 500: position (500, -250, 2500), orientation (-90, 0, 0).
  place(box[0] / 2, -box[2] / 2, fiveTimes(box[2]), -90, 0, 0, 'p');
}

void ViewEntry::makeSide(const int box[3]) {
  // The box depth becomes the side view's x: for 1000 x 200 x 500, position (250, 100, 2500).
  place(box[2] / 2, box[1] / 2, fiveTimes(box[2]), 0, -90, 0, 's');
}

void ViewEntry::makeFront(const int box[3]) {
  place(box[0] / 2, box[1] / 2, fiveTimes(box[2]), 0, 0, 0, 'f');
}

void ViewEntry::makeDefaultUser(const int box[3]) {
  // For 1000 x 200 x 500: position (300, 100, 750), turned -45 degrees about y.
  place(truncToInt(0.3 * box[0]), truncToInt(0.5 * box[1]), truncToInt(1.5 * box[2]), 0, -45, 0,
        '?');
}

// Compares truncated values, so views that differ by less than one unit count as the same.
bool ViewEntry::sameAs(int index) const {
  const ViewEntry* other = owner.entry(index);
  if (!other) return false;
  int p[3], q[3], a[3], b[3];
  getPosition(p);
  other->getPosition(q);
  getOrientation(a);
  other->getOrientation(b);
  return std::equal(p, p + 3, q) && std::equal(a, a + 3, b);
}

void ViewEntry::rescale(const int oldSize[3], const int newSize[3]) {
  int p[3];
  getPosition(p);
  for (int i = 0; i < 3; ++i) {
    if (oldSize[i] == 0) continue;
    // 64-bit product: a large box times a far camera must not overflow.
    long long v = static_cast<long long>(p[i]) * newSize[i] / oldSize[i];
    // For example, x 300 with old width 1000 and new width 2000 becomes 600.
    p[i] = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
  }
  // For example, a camera z of 750 after the depth grows to 1000 is raised to 1000.
  p[2] = std::max(p[2], newSize[2]);
  setPosition(p[0], p[1], p[2]);
}

void ViewEntry::load(Load& in) {
  bool moved = false;
  // The key's index in this list selects the case below.
  readSection(in, "ViewEntry", {"posn", "orient", "name"}, [&](int key) {
    switch (key) {
      case 0:
        posn->load(in);
        moved = true;
        break;
      case 1:
        orient->load(in);
        moved = true;
        break;
      case 2:
        readString(in, name);
        break;
    }
  });
  // Old files stored the default user view as (180, 225, 180), the same camera turned the
  // long way round.
  double a[3];
  orient->get(a);
  // Only the exact old triple in files up to version 3018 is converted; any other orientation
  // loads unchanged.
  if (values.fileVersion <= 3018 && a[0] == 180 && a[1] == 225 && a[2] == 180)
    orient->set(0, -45, 0);
  // A section that carries only a name keeps the view's type.
  if (moved) viewType = '?';
  updateTransformation();
}

// Each key goes one space in and its value section two spaces deeper, the form load reads.
void ViewEntry::save(FILE* f, const std::string& prefix) const {
  const char* p = prefix.c_str();
  std::string child = prefix + "  ";
  fprintf(f, "%sViewEntry\n", p);
  fprintf(f, "%s posn\n", p);
  posn->save(f, child);
  fprintf(f, "%s orient\n", p);
  orient->save(f, child);
  fprintf(f, "%s name\n", p);
  fprintf(f, "%s  \"%s\"\n", p, fitText(name).c_str());
}

}  // namespace lmv
