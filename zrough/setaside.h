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

// Splits the level's contours where the part comes up to the cutting
// height. zc is the level height less item 111; the touch height is
// zc - item10, and a profile sample of height h touches when
// |(zc - item10) - (h + rc)| < 0.2. The part queries use the tool
// (0, r + rc + w) of tool path numtool meanwhile (w: item 110 + item 11 as
// read at the start of the run). Per curve (its first to its last control
// point, profiled at step 1 without extra radius):
//   - the second or the last sample touches: the samples are walked from
//     the second, each touching one ending the current piece, each other
//     one adding the straight curve from the sample before it;
//   - else the middle sample (number n / 2 from 1, n samples) touches: the
//     current piece ends and the curve is dropped;
//   - else (or for a profile of fewer than two samples) the curve is kept
//     whole.
// Pieces with curves become the level's contours in order, the level's
// height, geometry type and drilling point kept. A contour's first piece
// has the fields of a new Contour, later ones status, type and tolerances 0;
// pieces stored before the first contact of the call get type 2 (entered
// by a ramp). `highest` is the highest sample seen, at least the touch
// height. The query tool is set to (rc, r + engine depth) at the end.
// Returns 1 when a sample touched, else 0.
int split_setaside_level(Level& lv, float zc, float r, float rc, float w, int numtool, float item10,
                         float& highest);

// The same split for the level's first contour only; the other contours
// follow it unchanged.
int split_first_contour_touching(Level& lv, float zc, float r, float rc, float w, int numtool,
                                 float item10, float& highest);

// The split in place on one contour, with the query tool (0, value + 2):
// the touching samples and curves are left out and the rest is kept in one
// contour (touch within 0.05, or 0.2 when wide is 1). When nothing would
// remain the contour is kept whole. The query tool is set to
// (rc, radius + depth of the engine settings) at the end. Returns 1 when a
// sample touched.
int split_contour_touching(Contour& ct, float zc, float rc, float value, int numtool, int wide);

// The stretches of the contour where the part reaches z, appended to
// `pieces` as contours of straight curves. Every flattened point p of every
// curve (flattened at the contour's tolerance, taken positive and at least
// 0.01) is tested with the tool dropped on the part at p (extra radius the
// engine depth; no height counts as -9999): at or above z it is inside. The
// inside points of one curve pair up, first with second, third with
// fourth, into straight curves (an odd last point is dropped; a straight
// contour gives its inside curves back). At a free point after an inside
// one the exit point takes its place: along the profile from the inside
// point, the sample before the first one where the lowest height so far is
// at most z (the last sample when none is); the current piece then ends.
// The first piece has the fields of a new Contour, later ones status, type
// and tolerances 0. r is not used.
void sublevel_pieces(const Contour& ct, Level& pieces, float z, float r);
