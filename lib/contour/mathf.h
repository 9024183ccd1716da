// Contour moves of the relinker built on the geometry library (maths.h):
// the ramp by which the tool enters a closed contour.
//
// Calling form: scalars by address (the calling form of the numerical
// modules); point arrays are spans of the caller's coordinates, point i
// (counted from 1) being element i - 1. All arithmetic is single precision.
#pragma once

#include <span>

// Room of the working ramp (points), and the value of z that marks a record
// of $TMP/first.tmp as no ramp point.
constexpr int RAMP_MAX = 5000;
constexpr float RAMP_NOT_RAMP = -99999.0f;

// Builds the ramp entering the closed contour first..last of X, Y (its last
// point equal to its first) at the entry point (x, y), of height zentry,
// from the height ztop, and writes $TMP/first.tmp (unformatted records of
// three reals x, y, z; an older file is replaced):
//   the ramp from its top down to the entry point (z the ramp heights),
//   the contour points after the entry index to the end of the contour in
//   machining order, then those from the other end up to the entry index,
//   then the entry point itself (z = RAMP_NOT_RAMP for all of these).
// dir 1: the ramp follows the contour towards lower indices, so the tool
// going down the ramp moves towards higher indices; -1 the other way.
// angle: the rising angle in degrees, taken within 0.05 .. 89. count: the
// number of points the arrays hold.
//
// The ramp always ends: when RAMP_MAX points do not reach the top, the
// console shows "kb > 5000 !" and the ramp starts again with the angle
// multiplied by 1.5 (never above 89 degrees); when a whole lap of the
// contour adds no plane length, or RAMP_MAX points at 89 degrees do not
// reach the top, the ramp's top point stands straight above the last point
// reached.
void ramp_entry(const int* dir, const float* angle, const int* count, std::span<const float> X,
                std::span<const float> Y, const int* first, const int* last, const float* x,
                const float* y, const float* ztop, const float* zentry);

// ---- pocket sweep -------------------------------------------------------------
//
// pocket_sweep reads the closed outlines of a pocket from $TMP/pk.tmp
// (unformatted records x, y, z; a record with x of 99990 or more separates
// outlines; the file is deleted after reading), cuts them with parallel
// lines, turns each inside chord into a pass joined along the outline to
// the pass of the previous line, writes the passes to $TMP/intsec.tmp
// (records x, y reals and the 1-based outline number as int32; (99999.0,
// 99999.0, n) ends a pass) and hands them to optim0, which orders them into
// $TMP/pm.tmp (records x, y, z reals and the outline number as int32;
// (99999.0, 99999.0, 99999.0, 999) ends a pass).
//
//   offset_flag  in: not 0 to sweep the box enlarged by offset_radius;
//                out: 1 when pm.tmp was written through optim0, 0 when the
//                sweep gave no usable result
//   line_kind    1: lines of constant X; 2: lines of constant Y
//   mode         1 to 4: 2 and 4 reverse the pass direction from one line
//                to the next; 1 and 2 let optim0 chain passes
//   spacing      distance between the lines (not positive: no line)
//   link_limit   longest join along the outline that optim0 keeps
//   direction    in/out: 1 chords taken from the low end, -1 from the high
//                end; returned as updated after the last line
//   start_offset distance of the first line from the box edge
//
// More than 10000 outline points stop the run with "depassement !". A line
// whose intersection count stays odd after 100 nudges of 0.01 is taken as
// a line without intersections.
void pocket_sweep(int* offset_flag, const float* offset_radius, const int* line_kind,
                  const int* mode, const float* spacing, const float* link_limit, int* direction,
                  const float* start_offset);

// Orders the passes of $TMP/intsec.tmp (deleted after reading) into
// $TMP/pm.tmp at height z; modes 1 and 2 chain each pass to the nearest
// fitting pass of a neighbouring line, 3 and 4 keep the file's order. A join
// longer than link_limit is left out. More than 90000 points or 4999
// passes stop the run with "depassement optim0 !". With no pass, pm.tmp is
// not written.
void optim0(const float* spacing, const float* z, const int* mode, const int* line_kind,
            const float* link_limit);

// ---- zig-zag family -------------------------------------------------------------
//
// A second sweep of a closed polygon (points with x of 99990 or more are
// skipped) by lines of constant X and then of constant Y, whose inside
// chords are split into the stretches that keep a tool size D from the
// polygon's edges; the mid points of those stretches are chained into the
// output points.

// The driver: the output points of the polygon X, Y (count points) for the
// tool size D, chains separated by (99999.0, 99999.0), into OX, OY
// (m points; room for what the chains need, else the run stops with
// "zigzag: list too short"). D not positive gives m = 0.
void zigzag(const int* count, std::span<const float> X, std::span<const float> Y, const float* D,
            int* m, std::span<float> OX, std::span<float> OY);

// Intersections of the line of constant X (kind 1) or constant Y (other
// kinds) at *c, between the bounds lo and hi of the other coordinate, with
// the polygon's segments: k coordinates along the line into V (room for one
// per segment), unsorted. A line within 0.0001 of a segment end point is
// moved by 0.001 (*c returns the line used); an odd count moves it by 0.001
// once more, and a second odd count gives k = 0.
void zzline(const int* kind, float* c, const float* lo, const float* hi, const int* count,
            std::span<const float> X, std::span<const float> Y, int* k, std::span<float> V);

// Splits the chord (x1, y1) - (x2, y2) of constant X or constant Y (any
// other chord gives k = 0) into the stretches that keep D from the
// polygon's edges: k sub-chords (at most 1000) from (SX1, SY1) to
// (SX2, SY2), each from its first to its last free test point.
void zzsplit(const float* x1, const float* y1, const float* x2, const float* y2, const float* D,
             const int* count, std::span<const float> X, std::span<const float> Y, int* k,
             std::span<float> SX1, std::span<float> SY1, std::span<float> SX2,
             std::span<float> SY2);

// flag 1 when the coordinate c lies within [lo(i) - 5 a, hi(i) + 5 a] of
// one of the n ranges lo(i)..hi(i) (either order); with n = 0, flag 1.
void zzband(const float* c, const int* n, std::span<const float> lo, std::span<const float> hi,
            const float* a, int* flag);

// Chains the mid points: the first n1 (of the first direction, chained
// along X) and the next n2 (of the second direction, chained along Y), for
// the spacing a and the tool size D. Returns m points with (99999.0,
// 99999.0) between chains; chains of one point are dropped.
void zzorder(const int* n1, const int* n2, std::span<const float> MX, std::span<const float> MY,
             const float* a, const float* D, int* m, std::span<float> OX, std::span<float> OY);

// The narrowest enclosing rectangle of the point set (x above 99990
// skipped): its four corners into CX, CY (room for 4), ordered nearest-first
// from (-10000, -10000); ok 0 when no rectangle was found.
void minrect(const int* count, std::span<const float> X, std::span<const float> Y,
             std::span<float> CX, std::span<float> CY, int* ok);
