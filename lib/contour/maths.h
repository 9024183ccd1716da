// Contour geometry library of the numerical programs: plane and space
// primitives (distances, projections, turn tests, intersections of segments,
// lines and circles, sideways offsets, tangent arcs, band crossings), in-place
// sorts of real arrays, the inside test and orientation of closed contours,
// thinning and simplification of point lists, and a few searches over
// contours.
//
// Calling form
// - Every routine reports through its trailing arguments, in the order of
//   the routine's documentation. Inputs are taken by value (a coordinate is
//   a float; a flag, mode or count an int); outputs and in/out arguments
//   are non-const references. Because inputs are copies, a caller may pass
//   the same variable as an input and an output (offseg(1, x1, y1, x2, y2,
//   d, x1, y1, x2, y2) moves the segment in place).
// - All arithmetic is single precision, as the tolerances below assume.
// - No routine keeps state from one call to the next; there is no static
//   work storage, so the routines may be called from any number of threads.
// - A routine that cannot compute (coincident points, parallel lines)
//   returns 99999.0 (MATHS_NONE) in its results; test a result against
//   MATHS_SEP (99990) or compare it with MATHS_NONE.
//
// Point lists
// - A point list is a set of parallel coordinate arrays X, Y (and Z) with a
//   count n. The documentation counts points from 1, as the callers' file
//   formats do: point i is element i - 1 of each span. A span must hold at
//   least n elements (outputs: the room each routine names).
// - A point whose X is at least MATHS_SEP (99990) separates two contours; a
//   segment with such a point at either end does not exist. A closed
//   contour repeats its first point as its last one; no routine closes a
//   contour itself.
// - An output span that is shorter than the room the routine needs stops the
//   run with "<routine>: list too short" (a caller's sizing fault, never a
//   data condition).
//
// Table limits that stop the run (the console shows the text, exit code 0):
// centr1 "nn > 5000", chnear " n > 300".
#pragma once

#include <span>

// The result of a routine that cannot compute, and the value written as a
// contour separator.
constexpr float MATHS_NONE = 99999.0f;
// A point whose X is at least this value is a separator.
constexpr float MATHS_SEP = 99990.0f;

// The module's version line.
const char* maths_version();

// ---- distances, projections, turns ----------------------------------------

// d = 3-D distance between P1 and P2.
void pdist(float x1, float y1, float z1, float x2, float y2, float z2, float& d);

// d = distance from P to the infinite line through A and B (3-D);
// MATHS_NONE when A and B coincide exactly.
void dstlin(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
            float bz, float& d);

// Foot F of the perpendicular from P on segment AB (3-D). flag 1 when the
// foot falls on the segment, ends included (F valid); flag 0 otherwise
// (F then holds B - A and is not a point): the foot lies outside, or the
// squared length of AB is 1e-7 or less.
void projsg(int& flag, float px, float py, float pz, float ax, float ay, float az, float bx,
            float by, float bz, float& fx, float& fy, float& fz);

// (x, y) = (P1 + k P2) / (1 + k); both MATHS_NONE when |k + 1| <= 0.00001.
void ratpt(float x1, float y1, float x2, float y2, float k, float& x, float& y);

// a = angle in radians, 0 to pi/2, between the lines of segments AB and CD
// (3-D, the direction of travel does not count); MATHS_NONE when either
// segment has length 0.
void angle2(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
            float cz, float dx, float dy, float dz, float& a);

// v = (B - A) x (D - C).
void cross3(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
            float cz, float dx, float dy, float dz, float& vx, float& vy, float& vz);

// a = signed area of triangle P1 P2 P3, positive when they turn
// counter-clockwise.
void area3(float x1, float y1, float x2, float y2, float x3, float y3, float& a);

// s = turn sign of P1 -> P2 -> P3: 1 left (counter-clockwise), -1 right,
// 0 only when the cross product is exactly 0.
void side3(float x1, float y1, float x2, float y2, float x3, float y3, int& s);

// s = turn sign of direction CD relative to direction AB: 1 when
// (B - A) x (D - C) > 0, -1 when < 0, 0 when its magnitude is below 0.0001.
void sidet(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
           int& s);

// Vertical ray test of (x, y) against segment P1 P2: s = 1 when the point
// lies below the segment, -1 above, 0 on it, outside its X range (ends
// included in the range) or when the segment is vertical. Counting the
// segments of a closed contour with 1 and with -1 tells inside from outside.
void crossv(float x1, float y1, float x2, float y2, float x, float y, int& s);

// ---- intersections ----------------------------------------------------------

// Intersection (x, y) of plane segments AB and CD. flag 1 and the point when
// they meet. Two segments sharing an end within 1e-7 give that end at once
// (also when collinear and overlapping). Otherwise the crossing of their
// lines is accepted up to 0.002 beyond the end of either segment; parallel
// lines (|determinant| <= 1e-7) give flag 0 even when they overlap. With
// flag 0, (x, y) is no point.
void segint(int& flag, float ax, float ay, float bx, float by, float cx, float cy, float dx,
            float dy, float& x, float& y);

// Intersections of the circle (centre (cx, cy), radius r) with the line
// x = c (mode 1: p, q are the Y values, p the larger) or y = c (other
// modes: the X values). The caller makes sure that the line cuts the circle.
void circax(int mode, float r, float cx, float cy, float c, float& p, float& q);

// The two intersection points A, B of the circles (P1, |r1|) and (P2, |r2|);
// all four results MATHS_NONE when the circles do not meet (tolerance
// 0.00001). For positive r1, A lies to the right of P1 -> P2.
void circ2(float x1, float y1, float r1, float x2, float y2, float r2, float& ax, float& ay,
           float& bx, float& by);

// Centre of the circle of radius |r| through P1 and P2, left of P1 -> P2 for
// positive r, right for negative r (the midpoint when 2 |r| <= |P1 P2|).
void ctr2p(float x1, float y1, float x2, float y2, float r, float& cx, float& cy);

// Shortest distance between the line A1 B1 and the line A2 B2 (3-D);
// MATHS_NONE when the lines are parallel (the cross product is exactly 0).
void dstll(float ax1, float ay1, float az1, float bx1, float by1, float bz1, float ax2, float ay2,
           float az2, float bx2, float by2, float bz2, float& d);

// flag 1 when plane segments AB and CD come closer than t (end points to the
// other segment, a crossing, or end to end); 0 otherwise.
void segnear(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
             float t, int& flag);

// ---- offsets, arcs, bands -----------------------------------------------------

// The plane segment P1 P2 moved sideways by |d|: side 1 to the left of
// P1 -> P2, side -1 or 0 to the right, whatever the sign of d. All four
// results MATHS_NONE when P1 and P2 lie closer than 0.00001; d = 0 gives the
// segment unchanged.
void offseg(int side, float x1, float y1, float x2, float y2, float d, float& ox1, float& oy1,
            float& ox2, float& oy2);

// The point at distance d beyond P1 on the line P2 -> P1 (mode 1) or beyond
// P2 on the line P1 -> P2 (other modes); P1 or P2 itself when d < 0.00001;
// MATHS_NONE when the points lie closer than 0.00001.
void extpt(float x1, float y1, float x2, float y2, float d, int mode, float& x, float& y);

// Points of the arc tangent at P1 to the direction P1 -> P2 that runs to P3
// (3-D): n points (10 or 11) into X, Y, Z from P3 back toward P1, and the
// arc's radius rho (at least the tangent abscissa of P3 plus 0.5). error 1
// (n = 1, point (0, 0, 0)) when P1 = P2, the three points are collinear, or
// P3 lies on the tangent line. X, Y, Z need room for 11 points.
void arcpts(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
            float z3, int& n, std::span<float> x, std::span<float> y, std::span<float> z,
            float& rho, int& error);

// Points along segment P1 P2 (3-D): n = 2 (the two ends) when step < 1e-6,
// the length is below 0.0001, or fewer than 3 whole steps fit; otherwise m
// equal parts (m = whole steps, at most 1000): P1, ..., and P2 (n = m + 1).
// X, Y, Z need room for 1001 points.
void segdiv(float x1, float y1, float z1, float x2, float y2, float z2, float step, int& n,
            std::span<float> x, std::span<float> y, std::span<float> z);

// Crossings of the line P1 P2 (of constant X or of constant Y, long enough to
// cross the whole band) with the band of half-width e around segment AB: the
// sides of the band's rectangle, then the two end discs. Returns c points in
// (U, V), at most 8; c = 0 when the line is neither of constant X nor of
// constant Y. The smallest and largest coordinate along the line bound the
// stretch of the line within e of the segment. U, V need room for 8 points.
void bandln(float e, float x1, float y1, float x2, float y2, float ax, float ay, float bx,
            float by, int& c, std::span<float> u, std::span<float> v);

// ---- small matrix and circle helpers ----------------------------------------

// (u, v, w) = (R1 . P, R2 . P, R3 . P) for P = (x, y, z); n is not used.
void matvec(float x, float y, float z, float& u, float& v, float& w, int n,
            std::span<const float, 3> r1, std::span<const float, 3> r2,
            std::span<const float, 3> r3);

// d = |determinant| of the matrix of rows R1, R2, R3; n is not used.
void det3(int n, std::span<const float, 3> r1, std::span<const float, 3> r2,
          std::span<const float, 3> r3, float& d);

// Chord width of a circle of radius r at depth h; 0 when r is not positive.
void chordw(float r, float h, float& w);

// ---- sorts --------------------------------------------------------------------

// A(1..n) ascending by insertion; equal values keep their order.
void srtins(int n, std::span<float> a);
// The same, the integer companion K moved with its key.
void srtinx(int n, std::span<float> a, std::span<int> k);
// A(1..n) ascending, shell sort (halving gaps; equal values may swap).
void srtshl(int n, std::span<float> a);
// The same, the real companion R moved with its key.
void srtshx(int n, std::span<float> a, std::span<float> r);

// ---- contour tests --------------------------------------------------------------

// flag 1 when (px, py) lies inside the closed point list (mode 0) or outside
// it (other modes). A test abscissa on a vertex is moved by 0.001; in mode 0
// a point on or outside the bounding box is outside without counting.
// Separator points (and segments touching them) are left out.
void inside(int mode, float px, float py, int& flag, int n, std::span<const float> x,
            std::span<const float> y);

// s = 1 when the inside of the closed contour lies on the left of its
// direction (counter-clockwise), -1 when on the right. e is the sampling
// width: when not positive it is set to 0.2 in the caller's variable. A
// contour without segments of length 0.1 or more gives 1.
void orient(int n, std::span<const float> x, std::span<const float> y, float& e, int& s);

// ---- thinning and simplification ----------------------------------------------

// Drops the points where the list hardly turns (angle below t radians,
// at least 0.0001) or doubles back on a zero-length step, never a point
// next to a separator; a run of drops ends once its half-angles add up to
// 0.005. While a pass would keep 9999 points the tolerance is doubled and
// the pass restarts. m points into X', Y', Z' (room for n points).
void thin(float t, int n, std::span<const float> x, std::span<const float> y,
          std::span<const float> z, int& m, std::span<float> xo, std::span<float> yo,
          std::span<float> zo);

// Thins the list below 5000 points, then (t >= 0.01, at least 3 points)
// keeps only chord ends such that every dropped point lies within t of its
// chord. m points into X', Y', Z' (room for n points).
void simpl(float t, int n, std::span<const float> x, std::span<const float> y,
           std::span<const float> z, int& m, std::span<float> xo, std::span<float> yo,
           std::span<float> zo);

// ---- searches --------------------------------------------------------------------

// The candidate point inside one closed contour (n <= 5000) farthest from it
// (rings around the box centre), and that distance r; r = -10000 when no
// candidate lies inside (also (0, 0) for n < 3).
void centr1(int n, std::span<const float> x, std::span<const float> y, float& cx, float& cy,
            float& r);

// The same over k contours whose last points are E(1..k), without the
// simplification and without a point limit.
void centrn(int n, std::span<const float> x, std::span<const float> y, int k,
            std::span<const int> e, float& cx, float& cy, float& r);

// Shortest chain from point 1 to point n (n <= 300) through links shorter
// than L, for L from lmin to lmax in steps of max(|lmax - lmin| / 4, 0.2):
// length = the chain's length (0 when none), the chain's point numbers in
// the last entries of path (path(n) = n), 0 elsewhere. path needs room for
// n entries.
void chnear(float lmin, float lmax, int n, std::span<const float> x, std::span<const float> y,
            std::span<const float> z, std::span<int> path, float& length);

// Writes the terminal sequence that moves the cursor two lines up as one
// console record.
void curup();

// ---- closed-contour offsetting ---------------------------------------------------
//
// cur11s offsets a set of closed plane contours by d to the left of their
// direction of travel: a counter-clockwise contour shrinks, a clockwise one
// grows (convex corners get arcs within 0.01 of the true arc). The
// self-intersections of the raw offset are cut away, the pieces are chained
// again into closed contours and the results of all contours are merged.
//
// Table limits that stop the run (the console shows the text, exit code 0):
// cur11s "nb > 20000 in cur11s" (an input contour of 20000 points),
// "no closing contour !!" (input ends 0.2 or more apart), "m > 20000"
// (20000 result points or 500 result contours), "no closing contour !!!"
// (the merge fails after widening); offcon "mb > 20000" (more than 19950
// raw offset points of one contour), "n > 500" (the 500th piece), "no
// closing contour !" (no good closing after widening by more than 1.0).
// Work tables that only guarded a fixed buffer grow instead.

// Offsets the n input points (contours ended by separators; a last contour
// without one counts too) by d and returns m points into X', Y': a single
// result contour without separator, or several each followed by
// (MATHS_NONE, MATHS_NONE). m = 0 when nothing remains, and as soon as a
// counter-clockwise contour vanishes.
void cur11s(float d, int n, std::span<const float> x, std::span<const float> y, int& m,
            std::span<float> xo, std::span<float> yo);

// The offset of one closed contour at d to its left (d <= 0 gives m = 0):
// closed contours, each followed by a separator. orientation 1 keeps only
// offset points inside the contour, -1 only outside, any other value
// makes no side test.
void offcon(int orientation, float d, int n, std::span<const float> x, std::span<const float> y,
            int& m, std::span<float> xo, std::span<float> yo);

// The least distance from P to the segments of the point list (the
// perpendicular foot, else the nearer end); Q is the point reaching it.
// flag 1 when that distance is below r - 1.2 e. With no segment, flag 0 and
// Q = (MATHS_NONE, MATHS_NONE).
void nearct(float e, int n, std::span<const float> x, std::span<const float> y, float px,
            float py, float r, int& flag, float& qx, float& qy);

// flag 1 when some segment of the point list comes within r - 0.02 of
// segment AB (they cross, or an end lies within that distance of the other
// segment); amin = the least angle2 between AB and those segments
// (MATHS_NONE when none).
void gouge(int& flag, float r, int n, std::span<const float> x, std::span<const float> y,
           float ax, float ay, float bx, float by, float& amin);

// flag 1 when point k (of m) lies within 0.05 of a segment j -> j + 1 for j
// from max(1, k - w - 1) to k - 2.
void loopck(int m, int w, std::span<const float> x, std::span<const float> y, int k, int& flag);

// The union of the k contours of the list whose last points are E(1..k):
// k = 1 gives the contour unchanged (no separator); otherwise the contours
// are cut at their crossings, the pieces inside another contour (or, for a
// clockwise contour, outside every counter-clockwise one) are dropped and
// the rest is chained into closed contours each followed by a separator.
// fail 1 (c = 0) when the pieces do not chain.
void mergec(int m, int k, std::span<const float> x, std::span<const float> y,
            std::span<const int> e, int& c, std::span<float> xo, std::span<float> yo, int& fail);

// Sorts the n points by their distance from P, ascending (insertion sort,
// equal distances keep their order).
void srtdst(float px, float py, int n, std::span<float> x, std::span<float> y);

// The list simplified with simpl at the tolerance 0.2 (m points, room for n).
void resimp(int n, std::span<const float> x, std::span<const float> y, int& m,
            std::span<float> xo, std::span<float> yo);

// A copy of the list (m = n).
void cpcont(int n, std::span<const float> x, std::span<const float> y, int& m,
            std::span<float> xo, std::span<float> yo);

// The arc around C of radius r from P1 to P2, in the turn sense of P1, P2,
// C, at the chord tolerance e (e := r when r < e): P1, the circle points
// retained (at most 999, those on the short arc between P1 and P2), P2. n = 2
// (P1, P2) when P1, P2, C are collinear, or r or e is not positive. X, Y
// need room for 1001 points.
void arcpol(float& e, float cx, float cy, float r, float x1, float y1, float x2, float y2, int& n,
            std::span<float> x, std::span<float> y);
