// Plane geometry of the roughing engine on single-precision values:
// tolerant comparisons, minimum and maximum, vectors and distances, the
// projection of a point on a segment, lines, and the point transforms
// between frame 1 or frame 3 and the calculation frame.
//
// Comparisons return 1 or 0. Points are passed as separate coordinates;
// points given back are written through reference arguments.
#pragma once

// 1 when a - b <= tol (fle_tol) or a - b >= tol (fge_tol).
int fle_tol(float a, float b, float tol);
int fge_tol(float a, float b, float tol);
// Comparisons with the fixed tolerance 0.00001: feq is |a - b| <= 0.00001;
// flt, fgt, fle and fge compare a - b with 0.00001 by <, >, <= and >=.
int feq(float a, float b);
int flt(float a, float b);
int fgt(float a, float b);
int fle(float a, float b);
int fge(float a, float b);

// b when b >= a (fmax2) or b <= a (fmin2), else a; equal values give b.
float fmax2(float a, float b);
float fmin2(float a, float b);

// Divides (x, y, z) by its length when that is not 0; returns the length.
float normalize3(float& x, float& y, float& z);
float dot3(float ax, float ay, float az, float bx, float by, float bz);
// a·d - b·c: the Z of the cross product of (a, b) and (c, d).
float cross2(float a, float b, float c, float d);
float dist2d(float x1, float y1, float x2, float y2);
float sqlen3(float x, float y, float z);
float dist3d(float x1, float y1, float z1, float x2, float y2, float z2);

// Projections of P = (px, py) on the segment A = (x1, y1), B = (x2, y2).
// With t = ((P - A).(B - A)) / |AB|², position is -1 when t <= 0 (before A),
// 1 when t >= 1 (beyond B), else 0. The distance returned is |PA| (t <= 0),
// |PB| (t >= 1) or the distance from P to the line, always measured from
// the P that was given. A segment of zero length gives t = 0: the point A,
// position -1 and |PA|.
//
// project_on_line writes the foot A + t (B - A) back into P for every t.
float project_on_line(float x1, float y1, float x2, float y2, float& px, float& py,
                      int& position);
// nearest_on_segment writes the nearest point of the segment back into P
// (A, B or the foot).
float nearest_on_segment(float x1, float y1, float x2, float y2, float& px, float& py,
                         int& position);
// As nearest_on_segment, and gives t unclamped.
float nearest_on_segment_t(float x1, float y1, float x2, float y2, float& px, float& py,
                           int& position, float& t);

// The line a x + b y + c = 0 through two points, (a, b) a unit normal. Two
// points not more than 0.00001 apart end the run through fatal_error.
void line_equation(float x1, float y1, float x2, float y2, float& a, float& b, float& c);
// |a px + b py + c| for the line of line_equation.
float dist_to_line(float x1, float y1, float x2, float y2, float px, float py);
// 1 when xmin < x < xmax and ymin < y < ymax (strictly), else 0.
int in_rectangle(float x, float y, float xmin, float ymin, float xmax, float ymax);
void segment_box(float x1, float y1, float x2, float y2, float& xmin, float& ymin, float& xmax,
                 float& ymax);
// Intersection of two lines: 1 and the point, or 0 (parallel, outputs
// untouched).
int line_intersection(float a1, float b1, float c1, float a2, float b2, float c2, float& x,
                      float& y);
// The line parallel to a x + b y + c = 0 at distance d; of the two, the one
// on which the points (e, f) and (g, h) do not both lie strictly on the same
// side. A line with a = b = 0 gives itself back.
void parallel_line(float a, float b, float c, float d, float e, float f, float g, float h,
                   float& na, float& nb, float& nc);

// Prints " Erreur : %s" with the text on standard output and ends the
// process with exit code 1.
[[noreturn]] void fatal_error(const char* text);

// Point transforms through the module's scratch point; the outputs are the
// point unchanged when a frame involved is not loaded.
void frame1_to_calc(float x, float y, float z, float& ox, float& oy, float& oz);
void calc_to_frame1(float x, float y, float z, float& ox, float& oy, float& oz);
void frame3_to_calc(float x, float y, float z, float& ox, float& oy, float& oz);
void calc_to_frame3(float x, float y, float z, float& ox, float& oy, float& oz);
void scratch_set(float x, float y, float z);
void scratch_get(float& x, float& y, float& z);
