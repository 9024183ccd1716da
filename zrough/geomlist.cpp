// Geometry lists of the roughing engine: the members that are not templates.

#include "zrough/geomlist.h"

#include <cmath>
#include <cstdio>

#include "foundation/tvrerr.h"

// Holds the list members that need no template: end access, clearing, field copies and debug
// prints, plus the vector length. Each clear empties the list through clear_items and then resets
// its own class's fields, while copy_fields carries fields over and leaves the elements alone.
// Prints nest from level down to points and leave the printed lists without a current element, so
// a following insert_after_current inserts at the head.
void geomlist_out_of_memory() {
  err_fatalf("%s", "Geometry lists: out of memory while copying an element");
}

float Point3::length() const {
  // The squares are already summed in single precision; only the root is taken in double.
  return static_cast<float>(std::sqrt(static_cast<double>(length2())));
}

void PointNode::print() const {
  std::printf("X : %10.3f, Y : %10.3f\n", static_cast<double>(x_), static_cast<double>(y_));
}

void Curve::ends(float& x1, float& y1, float& x2, float& y2) const {
  head()->xy(x1, y1);
  tail()->xy(x2, y2);
}

void Curve::set_ends(float x1, float y1, float x2, float y2) {
  rewind();
  current()->set_xy(x1, y1);
  // With 4 points, three steps reach the tail. The inner control points stay put, so moving the
  // ends changes a cubic's shape.
  for (int i = 1; i < count(); ++i) forward();
  current()->set_xy(x2, y2);
}

void Curve::clear() {
  clear_items();
  status_ = 0;
}

Curve& Curve::print() {
  walk_and_forget([](PointNode& p) { p.print(); });
  return *this;
}

void Contour::clear() {
  clear_items();
  status_ = 0;
  type_ = 0;
  tolerance_ = 0.0f;
  toler2_ = 0.0f;
}

void copy_fields(Contour& to, const Contour& from) {
  to.set_status(from.status());
  to.set_type(from.type());
  to.set_tolerance(from.tolerance());
  to.set_toler_(from.toler_());
}

Contour& Contour::print() {
  std::printf("Nombre de courbe : %d, Status : %d, Type : %d, Tolerance : %f toler_ : %f \n",
              count(), status_, type_, static_cast<double>(tolerance_),
              static_cast<double>(toler2_));
  walk_and_forget([](Curve& c) { c.print(); });
  return *this;
}

void Level::clear() {
  clear_items();
  type_ = 1;
  z_ = 0.0f;
  drill_x_ = 0.0f;
  drill_y_ = 0.0f;
}

void copy_fields(Level& to, const Level& from) {
  to.set_z(from.z());
  to.set_geometry_type(from.geometry_type());
  float dx, dy;
  from.drill_point(dx, dy);
  to.set_drill_point(dx, dy);
}

Level& Level::print() {
  std::printf(
      "Nombre de contour : %d,  Type de geometrie : %d, Z du niveau : %f, Point de percage (X, "
      "Y) : (%f ,%f) \n",
      count(), type_, static_cast<double>(z_), static_cast<double>(drill_x_),
      static_cast<double>(drill_y_));
  walk_and_forget([](Contour& c) { c.print(); });
  return *this;
}
