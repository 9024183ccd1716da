// The relinker's routines: contour tests on its point table, and the
// approach and link moves that bring the tool from one contour to the next.
//
// Point arrays are spans of the caller's coordinates, point i (counted from
// 1) being element i - 1. Heights come from the part queries (outbase.h) of
// the tool that the caller set with outbini. Records go to a tool path unit
// through ecores. All arithmetic is single precision.
#pragma once

#include <span>

// Samples of one profile query (points of three reals).
constexpr int RL_PROFILE_MAX = 5000;
// Result height of a lead-in routine that found no candidate.
constexpr float RL_NO_HEIGHT = 10000000.0f;

// 1 when the contour s..e is closed: at least five points, a plane length
// of at least half the ramp length, and the space distance from its first
// to its last point below 0.5, or from its first to its second-to-last
// point below 0.5 with its last point within 3.0 of the second-to-last.
int closed_test(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                int s, int e, float ramp_length);

// Looks for the point of contour sj..ej nearest in the plane to point s0
// (the start of another contour), over each segment in order (the foot of
// the plane projection, or the segment's first point when the foot falls
// outside): a candidate counts when it lies closer than limit, and the
// nearest one wins (ties to the later segment); its z is interpolated along
// the segment by X or by Y, whichever changes more. True with the point and
// its plane distance, unless it lies more than limit above Z(s0).
bool partner_search(std::span<const float> X, std::span<const float> Y,
                    std::span<const float> Z, int s0, int sj, int ej, float limit, float& px,
                    float& py, float& pz, float& pd);

// Link from the previous position (lx, ly, lz; lx above 99990: none) to
// (tx, ty), where the approach ends at zt0: a rise (with a marker record
// after it when mark is set), a traverse at the link height (the part under
// the way plus the clearance c, capped by the safety height h; h for a first
// contour or a way of 500 or more) and a descent to zt0.
void link_moves(float lx, float ly, float lz, float tx, float ty, float zt0, float h, float c,
                int unit, bool mark);

// Approach of a closed contour along the ramp that ramp_entry has just left
// in $TMP/first.tmp (read up to its first record of z -99990 or less; the
// file is then deleted): the link to the lowest ramp point, from the
// third-to-last upwards, that clears the part by the clearance c (else the
// top), then the ramp from there down as approach records. When the file
// ends or cannot be read before that record (it is then left in place), a
// straight approach to the entry point (ex, ey) at height ez.
void ramp_approach(float lx, float ly, float lz, float ex, float ey, float ez, float h, float c,
                   int unit, bool mark);

// Lead-in point on the line of the first segment (x0, y0) -> (x1, y1), at
// r + 1 from the start on the side away from the contour, and the top of
// the part between it and the start; (99999, 99999) and RL_NO_HEIGHT when
// there is none.
void leadin_line(float x0, float y0, float x1, float y1, float r, float& x, float& y, float& z);

// Lead-in point on the circle of radius r + 3 around (x0, y0) whose way to
// the start passes lowest over the part (ties to the later point), and that
// height; (99999, 99999) and RL_NO_HEIGHT when there is none.
void leadin_circle(float x0, float y0, float r, float& x, float& y, float& z);

// The highest z of the samples (count points of three reals) that are
// defined (z of -99990 or more) and at least 0.5 from (x0, y0) in the plane;
// -10000000 when none counts.
float profile_top(float x0, float y0, int count, std::span<const float> samples);

// Steepest rise of the part from (x0, y0, z0) towards (x, y): the largest
// (z - z0) / distance over the profile samples above z0 at least 0.1 from
// the start; 0 when none rises.
float profile_slope(float x0, float y0, float z0, float x, float y);
