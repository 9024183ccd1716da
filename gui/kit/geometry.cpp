/*
 * Moves objects to satisfy constraints, with all regions in tenths of a cell. The manager drives
 * the work: each constraint reads regions as they stand, computes the wanted one and writes it
 * back only if it differs. The returned bool tells the manager whether another pass is needed.
 * Constraints hold plain pointers, so forget has to reach them before an object they name is used
 * again after deletion.
 */
#include "gui/kit/geometry.h"

#include <algorithm>

namespace kit {

void Constraint::forget(const Object* o) {
  if (object_ == o) object_ = nullptr;
}

Attachment::Attachment(Object* object, Side side, int offset, bool stretch, Object* reference)
    : Constraint(object), side_(side), offset_(offset), stretch_(stretch), reference_(reference) {}

void Attachment::forget(const Object* o) {
  Constraint::forget(o);
  // Losing the reference switches off the whole constraint. With only reference_ cleared, apply
  // would take the parent branch and tie the object to the window's edge.
  if (reference_ == o) reference_ = nullptr, object_ = nullptr;
}

bool Attachment::apply(int pw, int ph) {
  if (!object_) return false;
  const Rect old = object_->region();
  Rect r = old;
  const int off = cells(offset_);
  int edge = 0;
  if (reference_) {
    const Rect& q = reference_->region();
    switch (side_) {
      case Side::left: edge = q.right() + off; break;
      case Side::top: edge = q.bottom() + off; break;
      case Side::right: edge = q.left - off; break;
      case Side::bottom: edge = q.top - off; break;
    }
  } else {
    switch (side_) {
      case Side::left: edge = off; break;
      case Side::top: edge = off; break;
      case Side::right: edge = pw - off; break;
      case Side::bottom: edge = ph - off; break;
    }
  }
  switch (side_) {
    case Side::left:
      // The old right edge is read before left changes, so it stays in place: left 20, width 100
      // and edge 50 give width 70. An edge past the right side gives width 0.
      if (stretch_) r.width = std::max(0, r.right() - edge);
      r.left = edge;
      break;
    case Side::top:
      if (stretch_) r.height = std::max(0, r.bottom() - edge);
      r.top = edge;
      break;
    case Side::right:
      // With a parent 400 wide and offset 1 the edge is 390. An object at left 50, width 100
      // becomes 340 wide when stretched, otherwise it moves to left 290.
      if (stretch_)
        r.width = std::max(0, edge - r.left);
      else
        r.left = edge - r.width;
      break;
    case Side::bottom:
      if (stretch_)
        r.height = std::max(0, edge - r.top);
      else
        r.top = edge - r.height;
      break;
  }
  if (r == old) return false;
  object_->set_region(r);
  return true;
}

RelativeConstraint::RelativeConstraint(Object* object, Kind kind, Object* reference,
                                       int numerator, int denominator)
    : Constraint(object), kind_(kind), reference_(reference), num_(numerator), den_(denominator) {}

void RelativeConstraint::forget(const Object* o) {
  Constraint::forget(o);
  if (reference_ == o) reference_ = nullptr, object_ = nullptr;
}

bool RelativeConstraint::apply(int pw, int ph) {
  if (!object_ || den_ == 0) return false;
  const bool across = kind_ == Kind::width || kind_ == Kind::left;
  long extent = reference_ ? (across ? reference_->region().width : reference_->region().height)
                           : (across ? pw : ph);
  // Multiplying before dividing keeps the fraction: a third of 400 is 400 * 1 / 3 = 133, while 1 /
  // 3 alone would be 0.
  const int v = static_cast<int>(extent * num_ / den_);
  Rect r = object_->region();
  const Rect old = r;
  switch (kind_) {
    case Kind::width: r.width = std::max(0, v); break;
    case Kind::height: r.height = std::max(0, v); break;
    case Kind::left: r.left = v; break;
    case Kind::top: r.top = v; break;
  }
  if (r == old) return false;
  object_->set_region(r);
  return true;
}

GeometryManager::GeometryManager() : Object(0, 0, 0, 0) {}

GeometryManager::~GeometryManager() {
  for (Constraint* c : constraints_) delete c;
}

void GeometryManager::add_constraint(Constraint* c) {
  if (c) constraints_.push_back(c);
}

// The number of passes is capped at one more than the number of constraints, so two constraints
// that keep pulling one object apart cannot loop forever.
void GeometryManager::apply(int w, int h) {
  // Every pass settles at least one constraint more; stop when none moves.
  for (std::size_t pass = 0; pass <= constraints_.size(); ++pass) {
    bool moved = false;
    // apply stands left of the || so that it runs even when an earlier constraint has already
    // moved something.
    for (Constraint* c : constraints_) moved = c->apply(w, h) || moved;
    if (!moved) break;
  }
}

void GeometryManager::forget(const Object* o) {
  for (Constraint* c : constraints_) c->forget(o);
}

}  // namespace kit
