// Ramp-entry passes: the tool enters a contour along the contour itself,
// descending from the ramp top T = Z + s (the height of the sub-level above)
// at the slope (tan of the entry angle) until it reaches the pass height Z,
// then cuts the whole contour at Z as write_pass does (passes.h).
//
// The ramp is planned backwards from the start of the pass: a walk goes
// back along the flattened contour from the ramp's foot, climbing by
// distance x slope at each point, until it reaches T; the link (links.h)
// then brings the tool to the walk's last point at T, the walk's points are
// written from the top down as approach records (-1002), and the cut
// follows (-1003).
//
// A walk that cannot reach T writes no ramp: a slope that is not positive
// or not finite (entry angle 0, or above 90 degrees), a step-down s that is
// 0, negative or not finite, or a lap around the contour gaining less than
// 0.001. The contour is then cut as by write_pass: the link to its first
// point at Z, then the cut. The same holds for a contour that offers no
// start for the ramp (one curve in write_ramp_pass and write_ramp_pass3).
//
// All writers take the contour, the pass height z, the step-down s, the link
// parameters, the pass state (its last position is where the link starts;
// its start position and first-move flag go to the link), the sub-level's
// first-pass flag (0 afterwards), the slope and the flattening tolerance
// (at least 0.01, passes.h). Afterwards the last position is the contour's
// last point at z and the last direction that of its last segment.
#pragma once

#include <vector>

#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"

// The contour's tolerance that marks the last contour of a chain.
constexpr float CHAIN_END_MARK = -9999.0f;

// The ramp of the sub-level cutter. Its foot is the end of the start curve
// S: curve n - 2 (the ramp ends at the first point of the contour's last
// curve), or, when the contour is not a chain end and an earlier curve k
// starts within 0.05 of the contour's first point, curve k - 1 (n - 2 again
// when that is not above 0). The walk visits each curve's flattened points
// from the last down to the second, going to the curves before; a curve of
// status 3 (a connection) sends it back before the previous connection, to
// the curve two places before that one; past curve 0 it goes on from curve
// S + 1. The step that would climb past T stops where the ramp reaches T.
void write_ramp_pass(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                     PassState& ps, int& first_pass, float slope, float tol);

// The ramp of the set-aside pieces: its foot is the contour's end (the last
// curve's last point); the walk visits every flattened point of each curve
// down to its first (a point shared by two curves twice), skips nothing,
// and past curve 0 goes on from the last curve.
void write_ramp_pass2(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                      PassState& ps, int& first_pass, float slope, float tol);

// The walk of write_ramp_pass2 alone, for writers that output the ramp
// themselves: true with the ramp's points from its foot up in `store`
// (emptied first; z of each point its ramp height) and the top height
// reached; false (store empty or to be ignored) when write_ramp_pass2 would
// write no ramp.
bool plan_ramp_pass2(const Contour& ct, float z, float s, float slope, float tol,
                     std::vector<Point3>& store, float& top);

// As write_ramp_pass without the skipping of connections, and with the ramp
// top checked against the part: the walk climbs without stopping at T until
// a point at or above T is clear of the part (the tool dropped there with
// the extra radius a stands no higher than the point; D + 1 when the query
// gives no height), which becomes the ramp top. A walk that climbs more than
// 20000 above T without finding a clear point writes no ramp.
void write_ramp_pass3(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                      PassState& ps, int& first_pass, float slope, float tol);

// A helical descent: the flattened curves after the first (curve 1 to the
// last) make a ring of points, walked lap after lap (from its last point
// back to its first to close each lap) from z + s down, each point lower by
// distance x slope, never below the lap's floor: the height at the lap's
// start minus lap_limit when lap_limit is above 0 and that stays above z,
// else z. Every point is a cutting record. Once z is reached the ring is
// cut once more in full at z and the walk goes on to the ring's end, the
// last point of the contour's last curve. The link goes to the ring's first
// point at z + s. No helix (the cut of write_pass instead) for s not above
// 0, a slope that is not positive or not finite, a contour of fewer than
// two curves, or a lap that would descend less than 0.001.
void write_helix_pass(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                      PassState& ps, int& first_pass, float slope, float tol, float lap_limit);

// 1 when the contour is too small for a ramp: every curve's chord (first to
// last control point) is at most `size` long and the box of those end
// points is at most `size` wide and high; 0 as soon as one is not. A
// contour without curves is small.
int small_contour(const Contour& ct, float size);

// The slope of an entry angle in degrees: tan(angle x 3.14 / 180), the
// system's own 3.14, computed in double and stored in single precision.
float entry_slope(float angle_degrees);
