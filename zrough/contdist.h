// Distances between points and contours, the island table of a level, the
// rebuilding and moving of levels, and the fitting of one level's lead-in
// curves onto another level's contours.
//
// The island table lists the positions (0-based, in the Level) of a level's
// contours: first the pairs (each contour of the level's leading run of
// status -1 or -2 followed by its partner), then the chains, each a contour
// followed by its successive inner rings (rings one step of item 7 inside
// the one before). The table build marks the contours it places by negating
// their tolerance, and puts -9999.0 on the last contour of every chain.
//
// Every curve is flattened anew where a distance needs it; the polylines are
// kept in buffers of the module that grow as needed (one thread only).
#pragma once

#include <vector>

#include "zrough/geomlist.h"

// The control polygon of a curve (z = 0) written into poly (room for
// BEZ_MAX_DEGREE + 1 points: only that many are taken); returns the degree,
// -1 for a curve without points.
int curve_polygon(const Curve& cv, Point3* poly);

// Distance from (x, y) to the curve flattened at 0.01. When a segment nearer
// than 99999.0 is found, (x, y) becomes the nearest point of the curve and
// flag is set to 0 (both are left alone otherwise). 99999.0 for a curve of
// fewer than two points.
float curve_distance(const Curve& cv, float& x, float& y, int& flag);
// The same on the curve flattened at the given tolerance.
float curve_distance_tol(const Curve& cv, float& x, float& y, int& flag, float tol);

// Minimum over the curves of the distance to the chord, refined on the
// flattened curve for curves of three or more points when the point
// projects inside the chord; 9999.0 for a contour without curves.
float contour_distance_fine(const Contour& ct, float x, float y);
// Minimum of curve_distance over the curves whose first and last points
// differ; 9999.0 when there is none.
float contour_distance(const Contour& ct, float x, float y);

// Index of the curve with the smallest curve_distance to (x, y) (the first
// one on a tie), its nearest point in (nx, ny); -1 (outputs untouched) when
// none is nearer than 9999.0.
int nearest_curve(const Contour& ct, float x, float y, float& nx, float& ny);
// The same over the curves of at most two points, each distance raised by
// 100 when the curve's chord is shorter than item 7.
int nearest_segment(const Contour& ct, float x, float y, float& nx, float& ny);

// Bounding box of the last points of a contour's curves (99999.0 and
// -99999.0 for a contour without curves).
struct ContourBox {
  float xmin = 99999.0f;
  float ymin = 99999.0f;
  float xmax = -99999.0f;
  float ymax = -99999.0f;
};
void contour_box(const Contour& ct, ContourBox& box);
// 1 when (x, y) lies strictly inside the box.
int inside_box(float x, float y, const ContourBox& box);

// Fills the island table of the level (count entries) and sets the marks.
// A contour counts as placed by the build itself, not by the sign of its
// tolerance, so that a contour of tolerance 0 is placed once. d is item 7.
void build_island_table(Level& lv, int& count, std::vector<int>& table, float d);
// The same with the engine's item 7.
void build_island_table(Level& lv, int& count, std::vector<int>& table);

// The level keeps only the contours listed in table[0 .. count - 1], in that
// order, with its Z, geometry type and drilling point; entries that name no
// contour of the level (such as -1) are passed over.
void reorder_level(Level& lv, int count, const std::vector<int>& table);

// The target is cleared and takes the source's Z, type, drilling point and
// all its contours; the source is cleared (its Z, type and drilling point
// return to the defaults).
void move_contours(Level& source, Level& target);

// When the first point F of w lies closer than 2 d to the contour: F moves
// onto the contour (to its nearest point, or stays when it is within 0.01),
// w's point 1 moves to the distance |P2 P3| from the new start towards w's
// point 2, and the result is 1. Otherwise w is unchanged and the result 0.
int snap_lead_in(Curve& w, const Contour& k, float d);
// For every contour of a whose first curve is a lead-in (status 1 or 2): a
// copy of that curve is tried with snap_lead_in against b's contours in
// order until one accepts it; the contour's first curve then takes the
// copy's first and last points and its point 1. Nothing when b is empty.
void snap_lead_ins(Level& a, const Level& b, float d);

// Index of the entry of table[0 .. count - 1] (not -1 and not used) whose
// contour lies nearest to (x, y) by contour_distance (strictly smaller wins,
// from 99999.0); -1 when none.
int nearest_entry(const Level& lv, int count, const std::vector<int>& table,
                  const std::vector<char>& used, float x, float y);
// Prints "\n RANGEMENT DANS LE TABLEAU Tilot : \n" and rewrites the table
// chain by chain (a chain ends at a contour of tolerance -9999.0, or at the
// end of the table): the first chain stays first; each next chain is the
// unplaced one whose head contour lies nearest to the first point of the
// last contour placed.
void rewrite_table_chains(const Level& lv, int count, std::vector<int>& table);
