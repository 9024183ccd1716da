// 2-D line routines: the unit normal of a direction, the intersection of
// two segments and the point at a parameter on a segment. Single precision,
// scalars by address.
#pragma once

// (nx, ny) := (dy / len, -dx / len) with len = sqrt(dx^2 + dy^2); (0, 0)
// for a zero vector. Puts this module's version line into the program
// identity.
void normal(const float* dx, const float* dy, float* nx, float* ny);

// Intersection of segment A = (x1, y1) to B = (x2, y2) with segment
// C = (x3, y3) to D = (x4, y4): flag 1 when they meet, 0 when not; t1 the
// parameter of the meeting point on AB (0 at A, 1 at B).
// Parallel or degenerate pairs (determinant below 1e-6 in magnitude) give
// flag 0 and leave t1 untouched. A meeting within 1e-6 of an end point (of
// CD first: C, D, then of AB: A, B; only the first such end counts) is
// decided by moving that end 0.01 along the unit normal of the other
// segment and keeping flag 1 only when the meeting stays on the segment;
// t1 keeps its first value.
void intseg(const float* x1, const float* y1, const float* x2, const float* y2, const float* x3,
            const float* y3, const float* x4, const float* y4, int* flag, float* t1);

// r := P1 + t (P2 - P1), 3-D.
void ptpar(const float* p1, const float* p2, float* r, const float* t);

// The same two routines for the other modules, without the version line.
void droite_normal(float dx, float dy, float* nx, float* ny);
void droite_ptpar(const float* p1, const float* p2, float* r, float t);
