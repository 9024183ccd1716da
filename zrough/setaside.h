// Preparation of the contours machined apart after a level (the set-aside
// level): splitting them where the part comes up to the cutting height,
// joining the pieces that meet across the ends of the list, curved lead-ins,
// and the stretches of a contour where the part reaches a sub-level.
//
// The part is consulted through the part queries (partdata/outbase.h); the
// split changes the query tool (see split_setaside_level).
#pragma once

#include "zrough/geomlist.h"

// Puts a curved lead-in in front of a set-aside piece. With P0 the first
// point of the first curve, u the unit vector towards its second control
// point and r' = 0.65 R, the lead-in starts at Q = P0 - 2r' u + 2r' n, n the
// right-hand normal of u (the left-hand one when item 34 is 2: contours run
// the other way round), and is the cubic Q, Q + r' t, P0 - r' u, P0 (t the
// other normal), flattened at 0.01 and put in front of the contour as
// two-point curves of status 0. Returns 1 and leaves the contour unchanged
// when the tool dropped on the part at Q (no extra radius; 0 when the query
// gives no height) stands at least 0.2 above z, or when the contour has no
// first direction (no curves, or a first curve of no length); else 0.
int add_lead_in_arc(Contour& ct, float r, float z);

// The same lead-in for a contour entered from its open side, with
// r' = 0.325 r (r the best walk of the open-side classification) and the
// side given: side 0 starts on the left of the contour's direction, any
// other side on the right; item 34 plays no part.
int add_side_lead_in_arc(Contour& ct, float r, float z, int side);

// The sum over the contour's curves of the distance from each curve's first
// to its last control point.
float chord_length(const Contour& ct);

// Joins the level's last contour B to its first A when A's first point lies
// within 0.001 of B's last point in X and Y: B followed by A's curves
// becomes the first contour, the contours between them follow. Otherwise
// the contours keep their places. order[i] = i for every contour and last =
// count - 1 (0 for fewer than two contours, nothing else changed then).
// order must hold count entries.
void rejoin_level_ends(Level& lv, int& last, int* order);
