// Stock passes: the plans level is changed before it is cut so that its
// passes also clear the stock runs of the level (stockruns.h).
//   - stock_point_passes: a stock point beside a contour gets a notch in it
//     (two cubics of status 3 from the contour out towards the point and
//     back); a point that no contour takes becomes a one-segment contour.
//   - stock_line_passes: a straight run beside a plain contour gets a notch
//     towards its far end; a run beside a contour of tolerance +-9000 (a mark
//     of the plans stream) is cut after that contour, joined to it by a
//     connecting cubic; a run that no contour takes becomes a one-segment
//     contour, lengthened by r at its start.
//   - stock_curve_passes: every curved run becomes an open contour with a
//     short lead-in segment.
// New contours are appended to the level and their positions to the
// machining order. A run entry is consumed by setting its x to
// STOCK_CONSUMED; the searches skip entries whose x is above 90000.
//
// The point and line passes walk the machining order from its last entry
// down to entry 1 (entry 0 is never walked), stepping over the two contours
// of a pair (status -1 and -2) together. Only curves of status 0 take part
// in the nearest-curve search and in the searches beside plain contours, so
// that notch and lead-in curves never get a further notch.
//
// The level loop calls the three passes in this order after sort_stock_runs,
// with reach = item 7 and r = tool radius - corner radius:
//   stock_point_passes(plans, order, item7, points, point_count, r);
//   if (line_count != 0) stock_line_passes(plans, order, item7, lines, line_count, r);
//   if (curve_count != 0) stock_curve_passes(plans, order, curves, curve_count, r);
#pragma once

#include <vector>

#include "zrough/geomlist.h"
#include "zrough/order.h"

namespace stockpass {

// The x given to a consumed run entry.
constexpr float STOCK_CONSUMED = 99999.0f;

// Notches towards the isolated stock points (count entries of `points`).
// An attached point whose contour has no curve to notch stays unconsumed
// and, like every point no contour takes, becomes the contour of one segment
// from (x - r, y - r) to (x, y).
void stock_point_passes(Level& level, MachiningOrder& order, float reach,
                        std::vector<Point3>& points, int point_count, float r);
// Notches and appended cuts for the straight runs (two entries per run).
void stock_line_passes(Level& level, MachiningOrder& order, float reach,
                       std::vector<Point3>& lines, int line_count, float r);
// One open contour per curved run (runs ended by the separator 9999.0): a
// lead-in segment of length r, square to the run's last segment, ending at
// the run's last point, then the run's segments from its first point to its
// last. A run of a single point has no direction and gives no contour; an
// entry after the last separator is ignored.
void stock_curve_passes(Level& level, MachiningOrder& order, std::vector<Point3>& curves,
                        int curve_count, float r);

// ---------------------------------------------------------------------------
// Geometry operations of the passes.

// The indices of the stock points (not consumed) attached to the contour,
// in array order, into list (emptied first) and list_count: a point is
// attached when, among the curves of the contour except its last, one of
// status 0 lies closer than reach (point_curve_distance) and has the point
// on its left (seen from its last point towards its first).
void points_near_contour(const Contour& ct, float reach, const std::vector<Point3>& points,
                         int count, std::vector<int>& list, int& list_count);
// The straight runs (by the index of their first end point) attached to a
// plain contour: a run whose end A or B lies closer than reach to the chord
// of a curve (not the last) of status 0 with a chord of nonzero length, and
// whose nearer end (A on a tie) lies on the left of that chord. Returns the
// number found (also in list_count).
int lines_near_contour(const Contour& ct, float reach, const std::vector<Point3>& lines, int count,
                       std::vector<int>& list, int& list_count);
// The same for a marked contour: A or B lies closer than reach to the line
// of a curve's chord (not the last curve, any status) with its projection
// strictly inside the chord.
int lines_near_marked_contour(const Contour& ct, float reach, const std::vector<Point3>& lines,
                              int count, std::vector<int>& list, int& list_count);

// The distance from (x, y) to the curve flattened at 0.1 (segments of
// nonzero length only), respectively at 0.01 (every segment); (x, y) is
// replaced by the nearest point found. 99999.0 and (x, y) unchanged when
// the curve gives no segment.
float point_curve_distance(const Curve& cv, float& x, float& y);
float point_curve_distance_fine(const Curve& cv, float& x, float& y);

// The index of the contour's nearest curve of status 0 with a chord of
// nonzero length (the first on a tie) and the nearest point of it (by
// point_curve_distance_fine) in (fx, fy); -1 (feet unchanged) when none is
// closer than 9999.0.
int nearest_curve(const Contour& ct, float x, float y, float& fx, float& fy);

// The parameter t in 0..1 of the point along the curve, measured as a share
// of the length of the curve flattened at 0.01, up to the projection of the
// point on the first polyline segment that it does not pass beyond (the
// last one when it passes them all). 0 for a curve of no length.
void curve_parameter_at(const Curve& cv, float x, float y, float& t);
// Splits curve `index` of the contour (the curve count stands for 0) at the
// point when its parameter t lies strictly between 0.005 and 0.995: the
// curve keeps its status and becomes the first half, ending at the point;
// the second half (status 0), starting at the point, follows it. Returns t;
// an index outside the contour changes nothing and gives 0.
float split_curve_at(Contour& ct, float x, float y, int index);
// Appends to the contour the connector from curve index + 1 (cyclic) to the
// near end: a cubic from that curve's first point, leaving along its first
// leg (its second point when it is a cubic, else reach along its first
// leg), arriving at `near_end` along the run; then the segment from the near
// end to the far end.
void append_stock_line(Contour& ct, int index, const Point3& near_end, const Point3& far_end,
                       float reach);

}  // namespace stockpass

using stockpass::stock_curve_passes;
using stockpass::stock_line_passes;
using stockpass::stock_point_passes;
