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
