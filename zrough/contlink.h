// Links between contours: when the ordering passes from one contour to the
// next one lying one step inside it, the current contour is made to end at
// an exit point X and a cubic from X to an entry point E' on the next
// contour, tangent to both, is appended to it; the next contour is later
// restarted at E'. trim_overlap shortens a contour whose end came back near
// its own start.
//
// The link polygon W holds four points: W[0] = X - u', W[1] = X,
// W[2] = E', W[3] = E' + v, u' the unit direction of travel of the current
// contour at X and v that of the next contour at E'. All polylines are the
// curves flattened at 0.01.
#pragma once

#include "zrough/geomlist.h"

// The flags one ordering run passes from link to link: first_link is 1
// before the first link of the run, linked_before 0.
//
// Links C to N: (x, y) is the current point, on C's curve k; (ex, ey) the
// entry point of C (where the previous link arrived), on its curve r; b the
// link length, c the entry length. C ends at X followed by the link curve
// (status 0, four points whose inner points lie 0.7 b from the ends); (ex,
// ey) and r become the entry on N (E' and its curve), k too, and (x, y) one
// unit past E' along N. s is the curve index of X in C, or -1 when no exit
// point was found: then no link is made, (x, y) becomes the first point of
// N and k 0.
void link_contours(Contour& c_ct, const Contour& n_ct, float b, float c, float& x, float& y, int& k,
                   float& ex, float& ey, int& linked_before, int& r, int& s, int& first_link);

// The exit point X of C, arc length c before the point of C nearest to
// W[2]: writes W[0] and W[1] and returns the index of the curve holding X;
// -1 when C has no nearest point or no length.
int exit_point(const Contour& ct, Point3* w, float c);
// E' at arc length c after the foot of (x, y) on the curve: writes W[2],
// W[3]; (x, y) becomes W[3].
void point_after(const Curve& cv, Point3* w, float c, float& x, float& y);
// E' near arc length c from the curve's start: writes W[2], W[3]; (x, y)
// becomes W[3].
void point_from_start(const Curve& cv, Point3* w, float c, float& x, float& y);
// Moves j forward (cyclically) to the next curve whose chord is longer than
// c, at most once round: 1 when found, else 0 and j unchanged.
int next_long_curve(const Contour& ct, float c, int& j);
// When the contour's end came back within max(item 7, R) of its start (but
// more than 0.05 away in X or Y) and the stretch after the curve that
// repeats curve 0 covers more than 30 % of its curves, only that repeat and
// what follows it are kept. Nothing when no curve repeats curve 0's end.
void trim_overlap(Contour& ct);

// Prepends to d the cubic from the first point A of c to d's first point B:
// A, A + x u1, B - x u2, B, u1 and u2 the unit directions of the first
// control segments of c and d (status 0).
void prepend_joining_cubic(const Contour& c, Contour& d, float x);
// The same from the last point of c's last curve, leaving it along the
// direction of that curve's last control segment.
void prepend_joining_cubic_from_end(const Contour& c, Contour& d, float x);
