// Stock outline runs: the stock level (the outline of the material that
// remains at a height, read from the stock stream with every contour of
// type 0) sorted into three kinds of run for the stock passes (stockpass.h):
//   - isolated points: one entry (x, y, 0) per stock contour too small to
//     follow;
//   - straight runs: two entries (x, y, 0) per run, its two end points;
//   - curved runs: the run's points (x, y, 0) in the order of the contour,
//     then the separator entry STOCK_RUN_SEPARATOR on all three coordinates.
// The arrays grow as they are filled; each count is the number of entries
// written (separators included), equal to the array's size.
#pragma once

#include <vector>

#include "zrough/geomlist.h"

// The coordinates of the separator that ends a curved run.
constexpr float STOCK_RUN_SEPARATOR = 9999.0f;

// Takes the first contour of the stock level whose type is 0: sets its type
// to 2, writes its points into xs and ys (emptied first) and their number
// into count, and returns 1. The points are, for each curve in order, its
// first point and its last control point (the 4th of a curve of four or more
// points), so a contour of k curves gives 2 k points; a curve without
// points gives none. Returns 0 with count 0 when every contour is taken.
int next_stock_contour(Level& stock, std::vector<float>& xs, std::vector<float>& ys, int& count);

// Sorts every stock contour still of type 0 into the three run arrays
// (emptied first; counts start at 0); every contour ends with type 2. With
// r = tool radius - corner radius, for a contour of n points:
//   - no point (a contour without curves): skipped;
//   - n <= 2 (one curve): its first point is an isolated point;
//   - otherwise the points are fitted by a least-squares line of y on x and
//     by one of x on y, each giving a segment over the points' range and the
//     greatest distance of a point to it; the x-on-y fit is taken unless its
//     deviation is the greater one. When both deviations exceed r the
//     contour is a curved run (points closer than 0.01 in x and in y to the
//     last one kept are dropped; a run that thins to one point becomes an
//     isolated point); otherwise the fitted segment is a straight run when
//     longer than r / 2, else its midpoint is an isolated point.
void sort_stock_runs(std::vector<Point3>& points, std::vector<Point3>& lines,
                     std::vector<Point3>& curves, int& point_count, int& line_count,
                     int& curve_count, Level& stock, float tool_radius, float corner_radius);
