// Geometry lists of the roughing engine: a Level (one Z level) holds
// Contours, a Contour (one outline) holds Curves, a Curve (one Bezier control
// polygon of 2 or 4 points) holds PointNodes. Point3 is the engine's 3-D
// point with the arithmetic of the curve utilities (nurbslib.h).
//
// Every list owns its elements: inserting stores a deep copy of the caller's
// element, clearing or destroying deletes them. Each list keeps a cursor,
// `current`, which the walks and the positional access move:
//   - `at(i)` is a cyclic index (i is reduced modulo the count: -1 is the
//     last element, count the first) and leaves current on the element it
//     returns; it gives null on an empty list;
//   - `append` and `insert_after_current` leave current on the new element;
//   - `prepend` leaves current where it was, except on an empty list;
//   - `insert_after(e, n)` inserts after the element n places from the head
//     (stopping at the tail) and leaves current on the new element.
// Storage is contiguous (an element array of owned elements), so `at` costs
// O(1) and the address of an element stays valid while it is in its list,
// whatever is inserted around it. Elements carry no neighbour links: a copy
// never brings links from another list.
//
// Running out of memory while a copy is made ends the process through the
// foundation library's fatal sink (exit code -1).
//
// The classes are for one thread and do no input or output apart from the
// debug prints (`print`), which write to standard output.
#pragma once

#include <memory>
#include <vector>

// A 3-D point of single-precision coordinates; every arithmetic result is
// rounded to single precision.
struct Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Point3() = default;
  Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  void get(float& ox, float& oy, float& oz) const { ox = x; oy = y; oz = z; }
  void set(float nx, float ny, float nz) { x = nx; y = ny; z = nz; }
  // Sets all three coordinates to v.
  void fill(float v) { x = y = z = v; }

  Point3& operator+=(const Point3& p) { x += p.x; y += p.y; z += p.z; return *this; }
  Point3& operator-=(const Point3& p) { x -= p.x; y -= p.y; z -= p.z; return *this; }
  Point3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

  // Length and squared length.
  float length() const;
  float length2() const { return x * x + y * y + z * z; }
};

inline Point3 operator+(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 operator-(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 operator*(const Point3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Point3 operator*(float s, const Point3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline Point3 operator/(const Point3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline bool operator==(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// Dot product, cross product, squared distance.
inline float dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float dist2(const Point3& a, const Point3& b) { return (a - b).length2(); }

// One point of a control polygon, in the calculation frame.
class PointNode {
 public:
  PointNode() = default;
  PointNode(float x, float y) : x_(x), y_(y) {}

  void set_xy(float x, float y) { x_ = x; y_ = y; }
  void xy(float& x, float& y) const { x = x_; y = y_; }
  // Sets the coordinates from double-precision values, rounded to single.
  void set_xy_double(double x, double y) { x_ = static_cast<float>(x); y_ = static_cast<float>(y); }
  float x() const { return x_; }
  float y() const { return y_; }

  // Writes "X : %10.3f, Y : %10.3f\n".
  void print() const;

 private:
  float x_ = 0.0f;
  float y_ = 0.0f;
};

// The list mechanics shared by Curve, Contour and Level (Derived is the list
// class, T its element type). Operations that give "the list" return it.
template <class Derived, class T>
class GeomList {
 public:
  // Links a copy of e after the current element (at the head when the list
  // is not empty but has no current element, as after a print); current
  // moves to the copy.
  Derived& insert_after_current(const T& e);
  // current := tail, then insert_after_current(e).
  Derived& append(const T& e);
  // A copy of e becomes the head; current stays, except on an empty list.
  Derived& prepend(const T& e);
  // current := head, advanced n times (never past the tail; n < 0 does not
  // move it), then insert_after_current(e).
  Derived& insert_after(const T& e, int n);

  // Cyclic index; current moves to the result. Null on an empty list.
  T* at(long long i);
  // current := head.
  void rewind() { cur_ = items_.empty() ? -1 : 0; }
  // Move current one step; 1 when it moved, 0 at the end or without current.
  int forward();
  int back();
  // The current element, null when there is none.
  T* current() const { return cur_ < 0 ? nullptr : items_[static_cast<size_t>(cur_)].get(); }
  // Index of the current element, -1 when there is none.
  int current_index() const { return cur_; }
  int count() const { return static_cast<int>(items_.size()); }
  int is_empty() const { return items_.empty() ? 1 : 0; }
  // 1 when there is no current element or it is the tail (at_end) / head.
  int at_end() const { return (cur_ < 0 || cur_ + 1 >= count()) ? 1 : 0; }
  int at_start() const { return cur_ <= 0 ? 1 : 0; }

  // Read-only positional access without the cycle or the cursor
  // (0 <= i < count).
  const T& item(int i) const { return *items_[static_cast<size_t>(i)]; }
  T& item(int i) { return *items_[static_cast<size_t>(i)]; }
  const T* head() const { return items_.empty() ? nullptr : items_.front().get(); }
  const T* tail() const { return items_.empty() ? nullptr : items_.back().get(); }

 protected:
  GeomList() = default;
  ~GeomList() = default;
  GeomList(const GeomList& o);
  GeomList& operator=(const GeomList& o);
  // A moved-from list is empty.
  GeomList(GeomList&& o) noexcept : items_(std::move(o.items_)), cur_(o.cur_) { o.clear_items(); }
  GeomList& operator=(GeomList&& o) noexcept {
    if (this != &o) {
      items_ = std::move(o.items_);
      cur_ = o.cur_;
      o.clear_items();
    }
    return *this;
  }

  void clear_items() { items_.clear(); cur_ = -1; }
  // Walks current from head over every element; current is null afterwards.
  template <class F>
  void walk_and_forget(F f) {
    for (cur_ = 0; cur_ < count(); ++cur_) f(*items_[static_cast<size_t>(cur_)]);
    cur_ = -1;
  }

 private:
  void insert_at(size_t pos, const T& e);

  std::vector<std::unique_ptr<T>> items_;
  int cur_ = -1;
};

// A Bezier control polygon in the plane: 2 points for a straight segment,
// 4 for a cubic (degree = count - 1). Status marks the curve's origin: 0
// read from a level stream or a link or split piece; 1 straight lead-in,
// 2 cubic lead-in, 3 island connector or stock pass.
class Curve : public GeomList<Curve, PointNode> {
 public:
  Curve() = default;
  // Copies the status and every point in order.
  Curve(const Curve&) = default;
  Curve& operator=(const Curve&) = default;
  Curve(Curve&&) noexcept = default;
  Curve& operator=(Curve&&) noexcept = default;

  int status() const { return status_; }
  void set_status(int s) { status_ = s; }

  // First and last point; current is not moved. The curve must not be empty.
  void ends(float& x1, float& y1, float& x2, float& y2) const;
  // current := head; sets the first point to (x1, y1) and the last to
  // (x2, y2), leaving current on the last; a one-point curve ends as
  // (x2, y2). The curve must not be empty.
  void set_ends(float x1, float y1, float x2, float y2);

  // Deletes every point; count and status become 0.
  void clear();
  // PointNode::print of every point; current is null afterwards.
  Curve& print();

 private:
  int status_ = 0;
};

// An outline made of Curves that follow each other end to start.
// status: the stream's "d" value (-1 and -2 mark the two contours of a
// pair); type: 0 ordinary, 1 after a "d" record, 2 entered by a ramp along
// itself; tolerance: the stream's "f" value and the ordering's working mark
// (negated once placed, -9999.0 on the last contour of a chain); toler_: the
// flattening tolerance of the pass writers.
class Contour : public GeomList<Contour, Curve> {
 public:
  // Status 1, type 0, tolerances 0.1, empty.
  Contour() = default;
  // Copies status, type, both tolerances and every curve in order.
  Contour(const Contour&) = default;
  Contour& operator=(const Contour&) = default;
  Contour(Contour&&) noexcept = default;
  Contour& operator=(Contour&&) noexcept = default;

  int status() const { return status_; }
  void set_status(int s) { status_ = s; }
  int type() const { return type_; }
  void set_type(int t) { type_ = t; }
  float tolerance() const { return tolerance_; }
  void set_tolerance(float t) { tolerance_ = t; }
  float toler_() const { return toler2_; }
  void set_toler_(float t) { toler2_ = t; }

  // Deletes every curve; status, type and both tolerances become 0 (not the
  // construction defaults).
  void clear();
  // "Nombre de courbe : %d, Status : %d, Type : %d, Tolerance : %f toler_ :
  // %f \n", then every curve's print; current is null afterwards.
  Contour& print();

 private:
  int status_ = 1;
  int type_ = 0;
  float tolerance_ = 0.1f;
  float toler2_ = 0.1f;
};

// One Z level: its contours, Z, geometry type (3 is ordered apart) and
// drilling point.
class Level : public GeomList<Level, Contour> {
 public:
  // Type 1, Z and drilling point 0, empty.
  Level() = default;
  // Copies type, Z, drilling point and every contour in order.
  Level(const Level&) = default;
  Level& operator=(const Level&) = default;
  Level(Level&&) noexcept = default;
  Level& operator=(Level&&) noexcept = default;

  float z() const { return z_; }
  void set_z(float z) { z_ = z; }
  int geometry_type() const { return type_; }
  void set_geometry_type(int t) { type_ = t; }
  void drill_point(float& x, float& y) const { x = drill_x_; y = drill_y_; }
  void set_drill_point(float x, float y) { drill_x_ = x; drill_y_ = y; }

  // Deletes every contour and returns to the construction defaults
  // (type 1, Z and drilling point 0).
  void clear();
  // "Nombre de contour : %d,  Type de geometrie : %d, Z du niveau : %f,
  // Point de percage (X, Y) : (%f ,%f) \n", then every contour's print;
  // current is null afterwards.
  Level& print();

 private:
  int type_ = 1;
  float z_ = 0.0f;
  float drill_x_ = 0.0f;
  float drill_y_ = 0.0f;
};

// Gives `to` the status, type and both tolerances of `from`; its curves stay.
void copy_fields(Contour& to, const Contour& from);
// Gives `to` the Z, geometry type and drilling point of `from`; its contours
// stay.
void copy_fields(Level& to, const Level& from);

// ---------------------------------------------------------------------------
// Template definitions.

// Ends the process through the fatal sink when an element cannot be stored.
[[noreturn]] void geomlist_out_of_memory();

template <class Derived, class T>
GeomList<Derived, T>::GeomList(const GeomList& o) : cur_(-1) {
  try {
    items_.reserve(o.items_.size());
    for (const auto& p : o.items_) items_.push_back(std::make_unique<T>(*p));
  } catch (const std::bad_alloc&) {
    geomlist_out_of_memory();
  }
  if (!items_.empty()) cur_ = count() - 1;  // as after appending each copy
}

template <class Derived, class T>
GeomList<Derived, T>& GeomList<Derived, T>::operator=(const GeomList& o) {
  if (this != &o) {
    GeomList tmp(o);
    items_ = std::move(tmp.items_);
    cur_ = tmp.cur_;
  }
  return *this;
}

template <class Derived, class T>
void GeomList<Derived, T>::insert_at(size_t pos, const T& e) {
  try {
    auto copy = std::make_unique<T>(e);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(copy));
  } catch (const std::bad_alloc&) {
    geomlist_out_of_memory();
  }
}

template <class Derived, class T>
Derived& GeomList<Derived, T>::insert_after_current(const T& e) {
  const size_t pos = cur_ < 0 ? 0 : static_cast<size_t>(cur_) + 1;
  insert_at(pos, e);
  cur_ = static_cast<int>(pos);
  return static_cast<Derived&>(*this);
}

template <class Derived, class T>
Derived& GeomList<Derived, T>::append(const T& e) {
  cur_ = count() - 1;
  return insert_after_current(e);
}

template <class Derived, class T>
Derived& GeomList<Derived, T>::prepend(const T& e) {
  const bool was_empty = items_.empty();
  insert_at(0, e);
  if (was_empty) {
    cur_ = 0;
  } else if (cur_ >= 0) {
    ++cur_;  // the same element as before
  }
  return static_cast<Derived&>(*this);
}

template <class Derived, class T>
Derived& GeomList<Derived, T>::insert_after(const T& e, int n) {
  if (items_.empty()) {
    cur_ = -1;
  } else {
    const int last = count() - 1;
    cur_ = n <= 0 ? 0 : (n > last ? last : n);
  }
  return insert_after_current(e);
}

template <class Derived, class T>
T* GeomList<Derived, T>::at(long long i) {
  const long long n = static_cast<long long>(items_.size());
  if (n == 0) return nullptr;
  if (i < 0 || i >= n) {
    // The magnitude is taken in unsigned arithmetic so that the smallest
    // long long does not overflow.
    const unsigned long long a = i < 0 ? 0ULL - static_cast<unsigned long long>(i)
                                       : static_cast<unsigned long long>(i);
    const long long r = static_cast<long long>(a % static_cast<unsigned long long>(n));
    i = i >= n ? r : (n - r) % n;
  }
  cur_ = static_cast<int>(i);
  return items_[static_cast<size_t>(i)].get();
}

template <class Derived, class T>
int GeomList<Derived, T>::forward() {
  if (cur_ < 0 || cur_ + 1 >= count()) return 0;
  ++cur_;
  return 1;
}

template <class Derived, class T>
int GeomList<Derived, T>::back() {
  if (cur_ <= 0) return 0;
  --cur_;
  return 1;
}
