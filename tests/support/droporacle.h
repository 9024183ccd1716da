// Exact drop height of a vertical tool on a set of triangles, in double
// precision, for checking the part model's tool queries against.
//
// The tool is a torus: its corner, a circle of radius a, turns around the
// vertical axis through (x, y) with its centre at the distance r from it;
// inside, the bottom is flat (r = 0: a ball; a = 0: a flat disc). The
// solid is the disc of radius r at the corner's centre height swept by a
// ball of radius a. The height is that of the corner's centre: the lowest
// at which the solid keeps out of every triangle (a triangle of thickness e
// is met by a corner of radius a + e). A triangle is solid from both sides
// and the tool comes down from above.
//
// Contacts are taken with the triangles' interiors (the tool resting on the
// plane, exactly), and with their edges and vertices (a search along each
// edge: the height the tool needs over a point of an edge is concave along
// it).
//
//   droporacle::Corner nominal;                        // a + e
//   double z = droporacle::drop(tris, {2, 3}, nominal, x, y);
//   double hi = droporacle::drop(tris, {2, 3}, {0.06, 0.2}, x, y);
#pragma once

#include <vector>

namespace droporacle {

struct Vec {
  double x = 0, y = 0, z = 0;
};

struct Triangle {
  Vec p[3];
  double thickness = 0;
};

struct Tool {
  double a = 0;  // corner radius
  double r = 0;  // distance of the corner's centre from the axis
};

// The corner radius met by a triangle of thickness e: max(a + e + grow,
// least).
struct Corner {
  double grow = 0;
  double least = 0;
};

// Height where nothing lies within reach of the tool.
constexpr double kNothing = -1.0e300;

// Drop height of the tool at (x, y) (kNothing when no triangle is within
// reach).
double drop(const std::vector<Triangle>& tris, const Tool& tool, const Corner& corner, double x,
            double y);

// The triangles of polygons given as point runs (x, y, z, a closed run
// repeating its first point or not), fanned from their first point.
void fan(const std::vector<Vec>& polygon, double thickness, std::vector<Triangle>* out);

}  // namespace droporacle
