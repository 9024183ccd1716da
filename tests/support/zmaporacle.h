// A double-precision model of a built faceted tool, written apart from the
// engine's scan conversion, for checking what stamps and moves cut.
//
// The built tool is a convex polyhedron, so its lower surface at (x, y) of
// its frame is the highest plane of its downward facets, inside the outline
// (the convex hull of its vertices in XY). A straight move from p1 to p2
// leaves at q the lowest height over t in [0, 1] of
// lower(q - p1 - t (p2 - p1)) + p1.z + t (p2.z - p1.z), a convex function of t.
#pragma once

#include <vector>

#include "zmap/tool.h"

namespace tvrtest {

struct P3 {
  double x = 0, y = 0, z = 0;
};

class ToolOracle {
 public:
  explicit ToolOracle(const zmap::Tool& tool);

  // Lower surface in the tool frame (meaningful inside the outline).
  double lower(double x, double y) const;
  // Distance of (x, y) inside the outline (negative outside; its size then
  // never exceeds the true distance).
  double depth(double x, double y) const;
  // The move's lowest height at (x, y); a huge value when no position of the
  // tool covers it. A stamp is a move of zero length.
  double envelope(double x, double y, const P3& p1, const P3& p2) const;
  // Depth of (x, y) inside the move's outline (the hull of the outlines at
  // both ends).
  double swept_depth(double x, double y, const P3& p1, const P3& p2) const;
  // Largest slope of the envelope around (x, y), by differences over h.
  double slope(double x, double y, const P3& p1, const P3& p2, double h = 0.004) const;

 private:
  struct Plane {
    double a, b, c;  // z = a x + b y + c
  };
  std::vector<Plane> planes_;
  std::vector<P3> hull_;  // counter-clockwise outline
};

// Convex hull (counter-clockwise) of points in XY.
std::vector<P3> hull_xy(std::vector<P3> pts);
// Depth of (x, y) inside a counter-clockwise convex polygon (negative outside).
double polygon_depth(const std::vector<P3>& hull, double x, double y);

// Lower surface of the true shapes at distance r from the axis (reference
// point at z = 0): flat end mill of radius b, ball of radius a, bull-nose
// with corner a and radius b.
double true_lower_flat(double r);
double true_lower_ball(double a, double r);
double true_lower_torus(double a, double b, double r);

}  // namespace tvrtest
