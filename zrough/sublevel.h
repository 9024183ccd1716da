// Sub-level cutting: one sub-level of a level cut contour by contour in
// machining order, each contour entered by a ramp along itself (ramps.h) or
// by a plain pass with its link (passes.h, links.h); the pieces of the
// set-aside contours; and the depth of material above a level.
//
// The Z-map branches of these operations are taken only when the engine's
// Z-map use flag (settings.h, `use_zmap`) is set, which no run does; the
// Z-map writers plug them in through set_zmap_sublevel_hooks.
#pragma once

#include <functional>

#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"

// The tool parameters the cutters use.
struct CutParams {
  float radius = 0.0f;       // R: item 4 (the corner radius when item 4 is 0)
  float a = 0.0f;            // item 20
  float c = 0.0f;            // item 18
  float item7 = 0.0f;        // step between passes
  float item10 = 0.0f;       // thickness, part of the small-contour size
  float entry_angle = 0.0f;  // item 42, degrees

  // The link parameters: a, c and the low-link limit 2 R.
  LinkParams link() const { return {a, c, 2.0f * radius}; }
};

// The parameters of the run, from engine_settings().
CutParams cut_params();

// Cuts the contours order[0..last] of the level (cyclic indices) at the
// level's current height. With s the step-down: a contour is entered by a
// ramp when s is not 0 and it is of type 2, or when it is the sub-level's
// first pass and order_result (1 when the level's first contour has an
// entry from an open side) is 0. Variant 1 (the run's) uses
// write_ramp_pass, and cuts nothing of a contour that small_contour finds
// small against 2 R + item 10 (the first pass counts as done all the same);
// any other variant uses write_ramp_pass2. Every other contour gets
// write_pass. Each contour is flattened at its toler_, at least 0.01. The
// slope is entry_slope(entry angle). Afterwards the pass state's start
// position is its last position.
void cut_sublevel(NbStream* file, Level& lv, int last, const int* order, const CutParams& cp,
                  PassState& ps, float s, int order_result, int variant);

// Cuts one set-aside piece at height z, unless small_contour finds it small
// against 2 R + item 10: a ramp when the piece is closed (open 0) or of type
// 2 (write_ramp_pass3 for variant 1, else write_ramp_pass2), else a plain
// pass. The writers use the pass state, except that the last height is read
// from and written to `last_height` (pass ps.last_z to keep the pen state
// whole) and the first-move flag is the value given: a first approach
// written here clears only that copy. Afterwards the pass state's start
// position is its last position (also for a small piece).
void cut_setaside_contour(NbStream* file, const Contour& ct, const CutParams& cp, PassState& ps,
                          float& last_height, float s, int first_move, int open, int variant,
                          float z);

// The height of material above a level at the start of a contour: the tool
// dropped on the part at the first point of the contour's first curve with
// the extra radius `depth` (its value on entry), minus level_z. The depth
// stays as it was when the part gives no height there (beyond 9999), when
// the result is negative, or for a contour without points.
void level_depth(const Contour& ct, float& depth, float level_z);

// As cut_sublevel without the small-contour and step-down tests (a ramp for
// a contour of type 2, and for the first pass when order_result is 0;
// write_ramp_pass3 for variant 1, else write_ramp_pass2), with the
// first-move flag taken by value. When R exceeds item 7 and the Z-map is in
// use, the Z-map hook decides whether the sub-level is cut at all.
void cut_sublevel_unchecked(NbStream* file, Level& lv, int last, const int* order,
                            const CutParams& cp, PassState& ps, float s, int first_move,
                            int order_result, int variant);

// As cut_sublevel, with a ramp also for a contour that ends a chain
// (tolerance CHAIN_END_MARK). The ramp writer: write_ramp_pass3 when
// use_checked is 1; else write_ramp_pass when use_forward is 1 and the entry
// angle is not 90; else write_ramp_pass2. With an entry angle other than 90
// a contour that small_contour finds small against 4 R + item 10 is
// gathered with the contours after it (group_contours), the gathered
// contours are split where they return to their start (split_at_return),
// and the first of them gets write_ramp_pass3, the others write_pass.
void cut_sublevel_grouped(NbStream* file, Level& lv, int last, const int* order,
                          const CutParams& cp, PassState& ps, float s, int order_result,
                          int use_checked, int use_forward);

// Copies into `group` (emptied first; it takes the level's height, geometry
// type and drilling point) the contours order[i], order[i + 1], ... up to
// the first one from i on that ends a chain, or up to order[last]. Returns
// the index of the last entry gathered.
int group_contours(Level& lv, const int* order, int i, int last, Level& group);

// Splits every contour of the level after each curve (but the last) that
// ends within 0.05 of the contour's first point in X and Y: the loops of a
// contour that comes back to its start become contours of their own, in
// order, each with the status, type and tolerances of the contour.
void split_at_return(Level& lv);

// The number of contours order[0..last] that end a chain, counting up to 2.
int count_chain_ends(const Level& lv, int last, const int* order);

// Z-map branches, set by the Z-map writers; used only while use_zmap is set.
struct ZmapSublevelHooks {
  // The depth above the level from the Z-map; true when it gave one.
  std::function<bool(const Contour& ct, float& depth, float level_z)> level_depth;
  // Whether the sub-level is to be cut, from the first contour of the order.
  std::function<bool(const Contour& first, float z, const CutParams& cp)> sublevel_needed;
};
void set_zmap_sublevel_hooks(ZmapSublevelHooks hooks);
