// Products, distances, nearest-segment searches and the turning angle of a
// polyline, in single precision and in the order of operations given here.
//
// Points are float[3]; "XY" routines read only x and y of their points, so
// a 2-value point or a point of an array serves alike. Point arrays and the
// index rules are those of point.h (index from 1, checked against the
// caller's room). Segment i of a polyline joins its points i and i + 1.
//
// Point to segment: with D = P2 - P1 and L2 the squared length of D,
// c = -(D . Q) and the foot parameter t = -((D . P1) + c) / L2 (0 at P1,
// 1 at P2). A segment with L2 below 1e-6 is degenerate.
#pragma once

#include <span>

// r := a . b (3-D). Puts this module's version line into the program
// identity.
void prodsc(const float* a, const float* b, float* r);
// r := a x b.
void prodvc(const float* a, const float* b, float* r);
// 3-D distance.
void dist3(const float* a, const float* b, float* d);
// XY distance.
void distp2(const float* a, const float* b, float* d);
// Squared 3-D distance.
void dist2(const float* a, const float* b, float* d);
// Squared XY distance.
void dist2p(const float* a, const float* b, float* d);
// Squared XY distance between p and (x, y); z takes no part.
void dist2c(const float* p, const float* x, const float* y, const float* z, float* d);
// Squared 3-D length.
void norm2(const float* v, float* d);
// r := b - a.
void vecdif(float* r, const float* a, const float* b);

// Squared 3-D distance from Q to the segment (t clamped to [0, 1]);
// degenerate: squared distance to P2.
void dpseg3(const float* p1, const float* p2, const float* q, float* d);
// Squared 3-D distance to the infinite line, t unclamped; degenerate: the
// squared distance to P2 and t = 0.
void dplin3(const float* p1, const float* p2, const float* q, float* d, float* t);
// dplin3 in XY.
void dplin2(const float* p1, const float* p2, const float* q, float* d, float* t);
// Squared XY distance to the segment (t clamped for the distance), t
// returned unclamped; degenerate: squared distance to P2, t = 0.
void dpseg2(const float* p1, const float* p2, const float* q, float* d, float* t);
// Squared XY distance to the foot of the perpendicular when 0 <= t <= 1,
// t unclamped; 99999 when the foot falls outside the segment, or when
// L2 <= 1e-6 (t then untouched).
void dpied2(const float* p1, const float* p2, const float* q, float* d, float* t);
// Squared XY distance to the segment with t returned clamped (0 before P1,
// 1 beyond P2); degenerate: squared distance to P2, t = 0.
void dpsegc(const float* p1, const float* p2, const float* q, float* d, float* t);

// Searches over points first..last of an array. Each keeps the first
// minimum (a later candidate wins only when strictly smaller); the index is
// 0 when no candidate beats the start value, which dmin then holds.
//
// Nearest segment by dpseg3 (start 99999).
void prsg3(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i);
// Nearest segment by dpseg2 (start 99999).
void prsg2(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i);
// Nearest segment whose perpendicular foot lies on it (dpied2, start 99999)
// and that foot (ptpar at its t); foot untouched when none.
void prpied(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
            int* i, float* foot);
// Nearest point of the polyline (dpsegc, start 1e37) and that point (ptpar
// at the clamped t); i is the segment's start, or i + 1 when the clamped t
// is exactly 1.
void prsgc(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i, float* foot);
// Nearest vertex by squared XY distance (start 99999).
void prpt2(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i);
// Closest pair of a point j of B (firstb..lastb) and a segment i of A
// (first..last - 1) by dpseg2 (start 99999). i and j are left untouched when
// no pair is closer than 99999; the minimum itself is not returned.
void prpair(std::span<const float> a, const int* first, const int* last, std::span<const float> b,
            const int* firstb, const int* lastb, int* i, int* j);

// Total turning angle in degrees of the closed polyline first..last (its
// first point repeated at the end), sampled every fourth point when
// last - first >= 10; the sum of turns times 180 / 3.1416. Also prints the
// list-directed console line "angle: " and the angle.
void angtot(std::span<const float> a, const int* first, const int* last, float* angle);
