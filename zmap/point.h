// The engine's own 3-D point and vector (single precision), and the check
// routine shared by the engine's modules.
#pragma once

#include "zmap/check.h"

namespace zmap {

struct ZPoint {
  float x = 0.f, y = 0.f, z = 0.f;

  ZPoint() = default;
  ZPoint(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  void set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }
  void get(float& x_, float& y_, float& z_) const { x_ = x; y_ = y; z_ = z; }
  void get(float& x_, float& y_) const { x_ = x; y_ = y; }

  ZPoint operator+(const ZPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
  ZPoint operator-(const ZPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
  bool operator==(const ZPoint& o) const = default;

  float dot(const ZPoint& o) const { return x * o.x + y * o.y + z * o.z; }
  // a x b = (ay bz - az by, az bx - ax bz, ax by - ay bx)
  ZPoint cross(const ZPoint& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  float length() const;
  // Divides the point by its length in place and returns the length; a zero
  // length fails the check "norm != 0.f".
  float normalise();
  // A point of length 1 in the same direction (same check).
  ZPoint unit() const;
  float distance(const ZPoint& o) const { return (*this - o).length(); }
};

}  // namespace zmap
