// Preparation of a level before it is cut: ordering and classification of
// its contours (order_level), the filter of contours that start at the
// level, the entries of the plans level against a second level, the lead-in
// drop, the split of a level's first contour into the set-aside level, and
// the reversal of contours.
//
// The level loop calls, per level: reverse_contours on the plans and
// contour levels when item 34 is 2; split_level when the level's first
// contour was found an island and the step-down is 0; order_level in mode 1
// on the plans level, then filter_contours or prepare_contours; order_level
// in mode 2 on the contour level unless it was filtered.
//
// Settings used (settings.h): item 7, the drilling point (which a
// successful classification of a level's first contour replaces), and the
// classification's settings (classify.h).
#pragma once

#include "zrough/geomlist.h"
#include "zrough/order.h"

// Orders the level's contours (mode 1: plans level; mode 2: contour level)
// and classifies them. The level is rebuilt in the order of its island
// table (contdist.h); order receives the machining order as positions in
// the rebuilt level (order.last its last index). single is 1 when the
// table's second entry is its first plus 1. result is 1 when the first
// contour was found with an open side and entered from it.
//   mode 1: the order of the ordering routines (ordering.h) from the
//     drilling point; the first contour is entered from its open side, or
//     gets type 2 when it has none.
//   mode 2: the order 0 .. n - 1; with at most 3 contours each is
//     classified again and entered from its open side, or gets type 2;
//     with more, result is 0 and nothing more is done.
// A level without contours gives last 0, result 0 and single 0.
void order_level(int mode, Level& lv, MachiningOrder& order, int& result, int& single);

// Keeps only the contours whose first point lies off the level
// (start_off_level at the level's Z); Z, type and drilling point are kept.
// A contour without a first point is dropped.
void filter_contours(Level& lv);

// Prepares the entries of the plans level's contours, in machining order,
// against the other level (read only): a contour that follows a chain end
// (tolerance -9999.0), or is a chain end itself with a cubic lead-in first
// (curve status 2), is classified from one side; when an open side is
// found it is re-entered from there, otherwise a contour of type 0 gets
// type 2, and one of type 1 whose start lies off the level drops its
// lead-in when it is a chain end or when its lead-in fits onto the other
// level's first contour (snap_lead_in with d, item 7).
void prepare_contours(Level& lv, const MachiningOrder& order, const Level& other, float z,
                      float d);

// Drops the contour's first curve and gives it type 2; status and both
// tolerances are kept.
void drop_lead_in(Contour& ct);

// Moves the level's first contour into set_aside (cleared first); both
// levels keep the level's Z, type and drilling point.
void split_level(Level& lv, Level& set_aside);

// 1 when the tool dropped on the part at the curve's first point (no extra
// radius) does not stand strictly within 0.2 of z, else 0; 0 for a curve
// without points.
int start_off_level(const Curve& cv, float z);

// Reverses the contour's direction of travel: its curves from the last to
// the first, each with its points in reverse order (status 0); a curve of
// one point becomes a segment of two equal points. Status, type and both
// tolerances are kept.
void reverse_contour(Contour& ct);
// Every contour of the level reversed, in the same order.
void reverse_contours(Level& lv);
// Every contour reversed, and the contours in reverse order.
void reverse_level(Level& lv);
