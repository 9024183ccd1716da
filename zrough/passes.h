// Contour passes: one cut around a contour at one height, preceded by its
// link (links.h). The curves are flattened into straight segments
// (bez_polyline) and every point is written as a cutting record (-1003).
#pragma once

#include <vector>

#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"

// The flattening tolerance of a pass: tol, raised to 0.01 when it is
// smaller (or not a number).
float pass_tolerance(float tol);

// Flattens the curve at height z into out (emptied first): its polyline from
// the first to the last control point, every point at z. A one-point curve
// gives its point, an empty one nothing.
void flatten_curve(const Curve& cv, float z, float tol, std::vector<Point3>& out);

// Writes the link to the contour's first point (when `link` is true), then
// every flattened point of every curve at height z as a cutting record, a
// point shared by two curves once; sets the last position to the last point
// at z, the last direction to the unit vector of the last segment ((0, 0)
// when it has no length) and clears first_pass. Nothing for a contour
// without curves. The tolerance is taken through pass_tolerance.
void write_contour_cut(NbStream* file, const Contour& ct, float z, const LinkParams& p,
                       PassState& ps, int& first_pass, float tol, bool link);

// The plain pass: the link from the pass state's last position (with its
// start position and first-move flag) to the contour's first point at z,
// then the cut of write_contour_cut.
void write_pass(NbStream* file, const Contour& ct, float z, const LinkParams& p, PassState& ps,
                int& first_pass, float tol);
