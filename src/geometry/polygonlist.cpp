/*
 * Point storage for polygons. An entry outside a list keeps its own two vectors; an entry in a
 * list owns a slice of the list's flat arrays starting at first_. Every change of a list's shape
 * clears shapeRing_, shifts the first_ of the later polygons and ends in rebase, because the
 * entries' raw view_ and plane_ pointers go stale when the arrays or the entry array reallocate.
 * extentMask_ copies inExtent for the first 64 polygons.
 */
#include "geometry/polygonlist.h"

#include "geometry/represent.h"

namespace lmv {

void PolygonEntry::setPointCount(int n) {
  if (n < 0) n = 0;
  if (n == count_) return;
  // An entry in a list lets the list resize, so the offsets of the polygons after it move too.
  if (list_) {
    list_->resizePolygon(*this, n);
    return;
  }
  if (!own_) own_ = std::make_unique<OwnPoints>();
  // Resizing keeps the old points and zeroes new ones; the pointers are taken again because the
  // vectors may have moved.
  own_->view.resize(size_t(n));
  own_->plane.resize(size_t(n));
  view_ = own_->view.data();
  plane_ = own_->plane.data();
  count_ = n;
}

void PolygonEntry::setViewPoint(int i, const Vec3& p) {
  if (i < 0 || i >= count_) return;
  view_[i] = p;
  // Only a write inside the polygon marks the owner changed.
  if (owner) owner->changed = 1;
}

Vec3* PolygonList::allViewPointsToWrite() {
  // Handing out the writable array counts as a change even if nothing gets written, unless the
  // list has no points.
  if (owner && !view_.empty()) owner->changed = 1;
  return view_.data();
}

PolygonEntry& PolygonList::add(int pointCount, bool closed, bool inExtent) {
  shapeRing_ = 0;
  polygons_.emplace_back(owner);
  PolygonEntry& p = polygons_.back().entry;
  p.list_ = this;
  // The new polygon begins at the current end of the arrays, so setPointCount grows it there
  // through resizePolygon.
  p.first_ = view_.size();
  // The entries may have moved with the array that holds them.
  rebase();
  p.setPointCount(pointCount);
  p.closed = closed;
  p.inExtent = inExtent;
  // The new polygon's index is count() - 1; from polygon 64 on there is no bit, and measure checks
  // inExtent itself.
  if (inExtent && count() <= 64) extentMask_ |= uint64_t(1) << (count() - 1);
  return p;
}

void PolygonList::remove(int k) {
  shapeRing_ = 0;
  if (k < 0 || k >= count()) return;
  const PolygonEntry& p = polygons_[size_t(k)].entry;
  const auto from = std::ptrdiff_t(p.first_);
  const auto to = from + p.count_;
  view_.erase(view_.begin() + from, view_.begin() + to);
  plane_.erase(plane_.begin() + from, plane_.begin() + to);
  const size_t removed = size_t(p.count_);
  polygons_.erase(polygons_.begin() + k);
  // The bits above k move down with their polygons; polygon 64 moves into bit 63.
  const uint64_t below = k < 64 ? extentMask_ & ((uint64_t(1) << k) - 1) : extentMask_;
  const uint64_t above = k < 63 ? (extentMask_ >> (k + 1)) << k : 0;
  extentMask_ = below | above;
  // The polygon now at index 63 had no bit before, so bit 63 is taken from its flag.
  if (count() >= 64 && polygons_[63].entry.inExtent) extentMask_ |= uint64_t(1) << 63;
  for (size_t j = size_t(k); j < polygons_.size(); ++j) polygons_[j].entry.first_ -= removed;
  rebase();
}

void PolygonList::clear() {
  shapeRing_ = 0;
  extentMask_ = 0;
  polygons_.clear();
  view_.clear();
  plane_.clear();
}

void PolygonList::reserve(int polygons, int points) {
  if (polygons > 0) polygons_.reserve(size_t(polygons));
  if (points > 0) {
    view_.reserve(size_t(points));
    plane_.reserve(size_t(points));
  }
  // Reserving may reallocate the arrays, so the pointers are renewed.
  rebase();
}

void PolygonList::resizePolygon(PolygonEntry& p, int n) {
  shapeRing_ = 0;
  // Later polygons by position, not by first point: an empty polygon shares its first point
  // with the next.
  size_t later = 0;
  while (later < polygons_.size() && &polygons_[later].entry != &p) ++later;
  // later is the index just past p; were p not found, it lies past the end and no offset moves.
  ++later;
  const auto end = std::ptrdiff_t(p.first_) + p.count_;
  if (n > p.count_) {
    const size_t more = size_t(n - p.count_);
    view_.insert(view_.begin() + end, more, Vec3{});
    plane_.insert(plane_.begin() + end, more, Vec2{});
    for (size_t j = later; j < polygons_.size(); ++j) polygons_[j].entry.first_ += more;
  } else {
    const size_t fewer = size_t(p.count_ - n);
    view_.erase(view_.begin() + (end - std::ptrdiff_t(fewer)), view_.begin() + end);
    plane_.erase(plane_.begin() + (end - std::ptrdiff_t(fewer)), plane_.begin() + end);
    for (size_t j = later; j < polygons_.size(); ++j) polygons_[j].entry.first_ -= fewer;
  }
  p.count_ = n;
  rebase();
}

void PolygonList::rebase() {
  for (Slot& s : polygons_) {
    s.entry.view_ = view_.data() + s.entry.first_;
    s.entry.plane_ = plane_.data() + s.entry.first_;
  }
}

void PolygonList::collectViewPoints(std::vector<Vec3>& out) const {
  out.assign(view_.begin(), view_.end());
}

}  // namespace lmv
