// Reading one level of a level stream (nurbsbin.h) into a Level.
//
// Records, in the order a stream gives them:
//   n (Z, type)   the level's Z and geometry type
//   b (X, Y)      the level's drilling point
//   c (flag, t)   a flag of 999 drops the rest of the level; otherwise the
//                 contour being built, when it has curves, goes into the
//                 level; then its type becomes t
//   d (status)    the contour's status; its type becomes 1
//   p (X, Y)      a point: the first of the level and the first after an
//                 "f" are only remembered; every other one adds the
//                 two-point curve from the previous point
//   m (number)    the curve being built, when it has points, goes into the
//                 contour
//   f (tol)       the contour's tolerance and toler_; the contour goes into
//                 the level and the next one starts cleared (status, type
//                 and tolerances 0)
//   r (a, b)      skipped
//   e (v, n)      the end of the level; a contour no "f" closed is dropped
// The stock stream's contours always have type 0 (read_stock_level).
#pragma once

#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"

// Reads records into the level (appending; the level is expected empty)
// until the end of the level. Results:
//    1 the level ended with an "e" record;
//    0 the stream ended (at a record boundary, or at a code that is not a
//      record code): the stream is closed and the level keeps what was
//      appended; a closed stream gives 0 at once and leaves the level alone;
//   -1 the stream is damaged (a record cut short): closed as at the end,
//      the level keeps what was appended.
int read_level(NbStream* stream, Level& level);
// The same for the stock stream: every contour gets type 0.
int read_stock_level(NbStream* stream, Level& level);
