// Stock pass variants: alternative point and line passes beside the live
// ones (stockpass.h), the geometric building blocks they share, point-list
// utilities and the writers and reader of diagnostic files. A roughing run
// calls none of these; they are library operations of the engine.
//
// Run arrays and consumed entries are those of the stock passes: an entry
// is consumed by setting its x to 99999.0 and the searches skip entries
// whose x is above 90000. Curves inserted into contours get status 3.
//
// The diagnostic files are text files of the current directory, lines
// ending CR LF, numbers in the C locale; their data records are tool path
// records "%10.3f%10.3f%10.3f%6d" (x, y, z, code), a curve's records being
// followed by the record 99999.000 99999.000 99999.000 9999:
//   c80.res  read by read_c80
//   cont.res written by write_contour_file (replaced)
//   pt.res   appended to by write_point_file and the walks
//   o4.res   written by write_parallels with flag 1 (replaced)
//   o2.res   appended to by write_parallels with any other flag
#pragma once

#include <vector>

#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"
#include "zrough/order.h"
#include "zrough/stockpass.h"

namespace stockvar {

// The operations the variants share with the live passes.
using stockpass::curve_parameter_at;
using stockpass::point_curve_distance_fine;

// ---------------------------------------------------------------------------
// Alternative drivers.

// Walks the machining order forwards from entry 1. On each curve of status
// 0 (not the contour's last) it takes the first stock point found by
// points_near_chord, consumes it and builds a detour towards it: a spike
// (spike_to_point) when the point lies closer than r to the chord, else
// reshape_at_point for a cubic or point_detour (width reach / 2) for a
// segment. After a contour that took a point the walk moves on to the next
// chain (next_chain_start).
void stock_point_passes_spiked(Level& level, MachiningOrder& order, float reach,
                               std::vector<Point3>& points, int point_count, float r);
// Walks the order forwards from entry 0. Every cubic whose first and last
// control legs make an angle (curve_angle) above 80 degrees and that has a
// stock point within twice the reach of its last point (found by
// points_near_ends) consumes that point, gets a fillet (fillet_corner) and
// prints " angle : %10.3f\n " with the angle.
void stock_point_passes_filleted(Level& level, MachiningOrder& order, float reach,
                                 std::vector<Point3>& points, int point_count);
// Walks the order from its last entry down to entry 1. A contour takes the
// first straight run found by the marked-contour search
// (stockpass::lines_near_marked_contour): the run is consumed, the curve
// nearest its near end is split at the foot, the sharp short curves after it
// are dropped (trim_by_angle over the reach) and a loop of width reach / 5
// reaching the far end is inserted (line_loop). A run one of whose ends has
// no nearest curve stays unconsumed.
void stock_line_passes_angled(Level& level, MachiningOrder& order, float reach,
                              std::vector<Point3>& lines, int line_count, float r);
// As stock_line_passes_angled, walking the order forwards from entry 1 and
// moving on to the next chain (next_chain_start) after a contour that took a
// run; a contour of tolerance +-9000 gets the run appended after its cut
// instead (append_stock_line from its first curve).
void stock_line_passes_chained(Level& level, MachiningOrder& order, float reach,
                               std::vector<Point3>& lines, int line_count, float r);

// ---------------------------------------------------------------------------
// Building blocks.

// The stock points (not consumed) closer than reach to the line of the
// curve's chord with their projection strictly inside the chord, into list
// (emptied first); returns their number.
int points_near_chord(const Curve& cv, float reach, const std::vector<Point3>& points, int count,
                      std::vector<int>& list);
// The stock points (not consumed) closer than `dist` to the first or the
// last point of the curve.
int points_near_ends(const Curve& cv, float dist, const std::vector<Point3>& points, int count,
                     std::vector<int>& list);
// The index of the curve nearest the point by point_curve_distance (any
// status; the first on a tie) and its nearest point; -1 (feet unchanged)
// when none is closer than 9999.0.
int nearest_curve_coarse(const Contour& ct, float x, float y, float& fx, float& fy);
// The angle in degrees between two plane vectors, from 0 to 90: the arc
// cosine of the absolute value of their normalised dot product (at most 1),
// times 180 / 3.14. A zero vector gives 90.
float curve_angle(float ux, float uy, float vx, float vy);
// A loop outside the joint J of curve k with the next one (cyclic): with d
// the direction of curve k's last control leg, e that of the next curve's
// first leg, and M = J + 5 (d - e), two cubics are inserted after curve k:
// J, J + 10 d, M + 5 d, M and M, M - 5 d, J - 10 e, J, so that the path
// leaves J along d and comes back into it along e.
void fillet_corner(Contour& ct, int k);
// A loop from the last point b of curve k out to the point and back: with u
// the direction from b to the point and n = (-u_y, u_x), the cubic b,
// b - w n, p - w n, p is inserted after curve k and p, p + w n, b + w n, b
// after that one.
void point_loop(Contour& ct, int k, const Point3& p, float width);
// The same loop reaching the far end of a straight run.
void line_loop(Contour& ct, int k, const Point3& far_end, float width);
// A detour from the last point b of curve k to the point: the cubic b,
// b + w d, p - w u, p (d the direction of curve k's last leg, u that from b
// to p), then the segment back from p to b, inserted after curve k.
void point_detour(Contour& ct, int k, const Point3& p, float width);
// From the point of curve k nearest `from`, walks forwards (walk_forward:
// to curve k's end, then the next curves) or backwards (walk_backward: to
// curve k's start, then the curves before it), wrapping around the contour,
// along the curves flattened at 0.01 over `length` (at most once around).
// The curve reached is split there (stockpass::split_curve_at), the point
// reached is given back in `reached`, and the walked polyline is appended to
// pt.res (write_point_file). Returns the index of the curve that now ends at
// the point reached, -1 for an empty contour or a curve index outside it.
int walk_forward(Contour& ct, int k, const Point3& from, float length, Point3& reached);
int walk_backward(Contour& ct, int k, const Point3& from, float length, Point3& reached);
// Walks `length` backwards and forwards from the point of curve k nearest p
// and replaces the contour's stretch between the two points reached by the
// segments from the first one to p and from p to the second one. When the
// stretch runs over the contour's start, the contour then starts after the
// second point. Nothing changes when the two walks meet the same curve end.
void reshape_at_point(Contour& ct, int k, const Point3& p, float length);
// Inserts after curve k the segment from its last point to p and the segment
// back.
void spike_to_point(Contour& ct, int k, const Point3& p);
// Drops the curves from curve k on (to the contour's end at most) whose
// control points all lie within 2 dist of p; 1 when a curve was dropped.
int trim_at_point(Contour& ct, int k, const Point3& p, float dist);
// Drops the curves from curve k on (to the contour's end at most) while the
// angle (curve_angle) between the last control leg of the curve before and
// the first leg of the curve stays above 30 degrees and the curve's control
// points lie within 2 length of curve k's first point; returns the number
// dropped.
int trim_by_angle(Contour& ct, int k, float length);
// From entry pos on, finds the next entry of the order whose contour has the
// chain-end tolerance -9999.0 (entries of value 99999 are passed over): pos
// becomes the entry after it and the result is 1; 0 (pos unchanged) when
// there is none.
int next_chain_start(Level& level, const MachiningOrder& order, int& pos);

// ---------------------------------------------------------------------------
// Point-list utilities.

// 1 when a point of the list lies within 2.0 of p (of p or q).
int point_near_list(const std::vector<Point3>& list, int count, const Point3& p);
int point_near_list(const std::vector<Point3>& list, int count, const Point3& p, const Point3& q);
// Splits the points by the side of the perpendicular bisector of a b on
// which they lie (the side of a first; points on the bisector go with b)
// into two contours whose segments join the points two by two in list order
// (a last odd point is dropped), and appends both contours to the level.
void split_by_bisector(const std::vector<Point3>& list, int count, const Point3& a,
                       const Point3& b, Level& level);
// Sorts the first n entries of the two parallel arrays by xs, ascending, by
// repeated selection of the least (the first of equal ones).
void sort_points_by_x(std::vector<float>& xs, std::vector<float>& ys, int n);
// Into xs, ys: the midpoint between each point farther than `dist` from the
// segment a b and its nearest point on the segment, then the first point
// where the list (taken as a polyline) crosses the segment's perpendicular
// bisector; sorted by x. Returns the number of points.
int crossing_midpoints(const std::vector<Point3>& list, int count, const Point3& a,
                       const Point3& b, float dist, std::vector<float>& xs,
                       std::vector<float>& ys);
// Consumes every stock point whose projection on a straight run (not
// consumed) falls strictly inside it, at a distance below 2 (dist + 1).
void consume_points_near_lines(std::vector<Point3>& points, int point_count,
                               const std::vector<Point3>& lines, int line_count, float dist);
// Builds the two cubics between a and b (a to b leaving along ta and
// arriving along tb, and back) with bez_cubic; the result is not kept.
void cubic_pair(const Point3& a, const Point3& ta, const Point3& b, const Point3& tb);

// ---------------------------------------------------------------------------
// Diagnostic files.

// Reads c80.res: a header "%f %d %d %d", then records "%f%f%f%d" up to the
// first that does not give four values; the x and y of the records whose x
// is below 90000.0 go into xs and ys (emptied first). Returns their number;
// 0 when the file cannot be opened.
int read_c80(std::vector<float>& xs, std::vector<float>& ys);
// Writes cont.res: the header "%10.3lf%10d%10d%6d" with 10.0, 0, 0, 0, then
// for every curve its polyline at 0.01 as (x, y, 0.0, -1003) records and the
// separator record.
void write_contour_file(const Contour& ct);
// Writes one curve's polyline at 0.1 as (x, y, 0.0, -1003) records and the
// separator record to an open text file.
void write_curve_records(NbStream* file, const Curve& cv);
// Appends to pt.res the curve's polyline at the tolerance (respectively the
// points) as (x, y, z, -1003) records and the separator record.
void write_point_file(const Curve& cv, float tol);
void write_point_file(const std::vector<Point3>& points);
// With flag 1: prints "\n STOCKAGE DES PARALLELES DANS LE FICHIER o4.res : \n"
// and writes o4.res, the header "%10.3f%10d%10d%6d" with `value`, 0, 0, 0,
// then the records; with any other flag appends the records alone to
// o2.res. The records: for the contours of entries 0 .. last of the order,
// every curve moved 10.0 to the right of its chord (a curve without a chord
// is not moved), flattened at 0.01, as (x, y, level Z, -1003).
void write_parallels(Level& level, const MachiningOrder& order, float value, int flag);

}  // namespace stockvar
