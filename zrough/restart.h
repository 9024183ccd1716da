// Nearest points of contours and the restart of a closed contour at a
// chosen point: the curves are rotated so that the curve holding the point
// comes first, and that curve is split at the point.
//
// Curves are measured on their chords (first to last point) and on their
// polylines (flattened at 0.01, or 0.1 for the coarse distance). A chord is
// degenerate when its ends differ by at most 0.001 in X and in Y. Position
// codes against a chord: -1 before its first point, 0 between, 1 beyond its
// last point. Curve indices are 0-based positions in the contour.
#pragma once

#include "zrough/geomlist.h"

// Index of the curve whose (non-degenerate) chord lies nearest to (x, y),
// passing over chords the point projects beyond (code 1). The foot on the
// chord's line (not limited to the chord) and its code are given back. The
// search ends after a kept chord whose distance equals `stop` exactly (a
// negative stop never ends it). 0 when no chord qualifies (the outputs are
// then untouched).
int nearest_chord_point(const Contour& ct, float x, float y, float& fx, float& fy, float stop,
                        int& code);
// The same keeping only feet inside a chord (code 0), without a stop
// distance; -1 when nothing is found.
int nearest_chord_point_inside(const Contour& ct, float x, float y, float& fx, float& fy);

// curve_distance (contdist.h) on the curve flattened at 0.1.
float curve_distance_coarse(const Curve& cv, float& x, float& y, int& flag);

// Index of the curve holding the point of the contour nearest to (x, y),
// that point in (nx, ny) and code 0; -1 (outputs untouched) when no chord
// qualifies. A point beyond the end of a chord never selects that curve; a
// point before its start selects it, with its first point, only within 0.2
// chord lengths of it; the first curve wins a tie.
int nearest_contour_point(const Contour& ct, float x, float y, float& nx, float& ny, int& code);
// The same examining degenerate chords too; the best distance is given back
// in `dist` (9999.0 when nothing was found).
int nearest_contour_point_all(const Contour& ct, float x, float y, float& nx, float& ny, int& code,
                              float& dist);

// Position of (x, y) along the curve as a fraction of its polyline length:
// near 0 at the start, near 1 at the end, above 1 beyond the end of the
// last segment. 0 for a curve of no length.
float curve_fraction(const Curve& cv, float x, float y);

// Makes the contour begin and end at P = (x, y), held by curve k (k = n is
// taken as 0, and any other k outside the contour cyclically): curve k comes
// first when P is within 0.005 of its start, curve k + 1 when within 0.005
// of its end; otherwise curve k is split at P into a first and a last piece
// (status 0). Status, type and both tolerances are kept.
void restart_contour(Contour& ct, float x, float y, int& k);
// Makes the contour run from P1 (on curve k) to P2 (on curve k - e).
void restart_and_trim(Contour& ct, float x1, float y1, float x2, float y2, int k, int e);
// The part of the contour from P (on curve k; k = n is 0) to its last
// curve, into out (cleared first, taking the contour's status, type and
// tolerances); the contour is unchanged.
void restart_copy(const Contour& ct, float x, float y, int& k, Contour& out);
// Restarts the contour at the middle (t = 0.5) of its curve of longest
// chord, always splitting that curve.
void restart_at_longest(Contour& ct);
