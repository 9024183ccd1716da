// The cutting order of a level's contours, their entry points and lead-ins,
// and the splicing of islands into a boundary contour.
//
// The ordering walks the island table (contdist.h) of a level whose
// contours already stand in table order, so that table entry i is contour
// i; an entry becomes -1 when its contour is placed in the order. From the
// drilling point it takes greedily the contour one step (item 7) from the
// tool when there is one, joined by a link (contlink.h), else the nearest
// remaining one, reached by a jump and entered at its point nearest to the
// tool. Restarts, links and lead-ins are made in the Level's contours.
//
// Lead-in curves carry status 1 (straight) or 2 (cubic); island connectors
// status 3.
#pragma once

#include <vector>

#include "zrough/geomlist.h"
#include "zrough/order.h"

// The next contour after s from the point (x, y), d the ring distance: its
// position, with adjacent 1 when it lies d (within 0.1) from the point; -1
// when none is left; -2 when the contour after s has status -1 or -2 (its
// position in pair). Placed entries (-1) are never returned.
int next_contour(const Level& lv, int count, const std::vector<int>& table, float x, float y,
                 float d, int s, int& adjacent, int& pair);

// Orders a level of three or more contours: order[q] is the first contour,
// q is advanced for each contour placed after it. a is the entry length of
// the links, (x, y) the drilling point, lead_switch the caller's lead-in
// switch (0 from order_level).
void order_contours(Level& lv, int count, std::vector<int>& table, int& q, MachiningOrder& order,
                    float a, float x, float y, int lead_switch);
// The same for a level of one or two contours.
void order_two_contours(Level& lv, std::vector<int>& table, int& q, MachiningOrder& order, float a,
                        float x, float y, int lead_switch);
// The older form of order_contours: the ring distance d (also the link
// length) and the entry length are given, and the contours entered by a
// jump get lead-ins sized by the tool radius.
void order_contours_older(Level& lv, int count, std::vector<int>& table, int& q,
                          MachiningOrder& order, float d, float entry, float x, float y,
                          int lead_switch);
// The first table position below count whose entry is not -1; -1 when none.
int first_free_entry(int count, const std::vector<int>& table);

// Prepends a lead-in ending at the contour's first point A (with u the unit
// direction of its first control segment and n its left normal): kind 0, a
// cubic (status 2) of r = 0.6 a from A - 2r u + 2r n (from the right, A -
// 2r u - 2r n, when item 34 is 2) reaching A along u; kind 1, a segment
// (status 1) from A + L n (A - L n when item 34 is 2) to A, with L = 1.2 R
// when the part query finds no part at A + 2R n, else a.
void lead_in(Contour& ct, float a, int kind);
// A straight lead-in perpendicular to the first direction, of the given
// length, from the left (side 0) or the right; no part query (status 1).
void straight_side_lead_in(Contour& ct, float length, int side);
// Appends a cubic exit hook from the contour's first point A to
// A + (x / 2)(u + n), leaving along u and arriving along n (inner points
// x / 4 from the ends).
void exit_hook(Contour& ct, float x);

// Restarts the contour at its point nearest to (x, y) (except when that
// point lies on the second to last curve) and puts the open-side lead-in
// of the given size in front of it (add_side_lead_in_arc, setaside.h).
// Nothing when the contour has no nearest point.
void enter_contour(Contour& ct, float x, float y, float size, float z, int side);
// Drops the contour's first curve (its old lead-in) and makes it begin at
// its point nearest to (x, y). The contour's status, type and tolerances
// are 0 afterwards.
void reenter_contour(Contour& ct, float x, float y);
// reenter_contour, then the open-side lead-in of the given size.
void reenter_with_lead_in(Contour& ct, float x, float y, float size, float z, int side);

// Splices every island of the level that comes within d + 0.1 of the
// boundary contour b into b: after the curve of b that ends at S (the point
// of b where the island comes near), b goes from S to the island's start
// R0 (status 3), round the island back to R0, from R0 to S (status 3), and
// goes on with its own curves.
void insert_islands(Level& islands, Contour& b, float d);
