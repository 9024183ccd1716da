// The Z-map path of the roughing engine: link, pass and entry writers and a
// sub-level driver that take their heights from the current Z-map
// (zmap/zbuf3.h) instead of the part, and sweep every move they write
// through it, so that the Z-map follows the material removed. No run uses
// it: the engine's use_zmap flag (settings.h) stays 0 and no Z-map exists.
// The caller creates the Z-map and binds the cutting tool (zb_create,
// zb_set_tool) before calling any writer here.
//
// Sweeping: every record written is swept from the pass state's last
// position with zb_move (markers are not moves and sweep nothing), except
// the first record of the run's first approach, which has nowhere to come
// from. The cutting records of a pass are swept as chains (zb_polyline) of
// at most 9999 points, each chain starting at the last point of the one
// before; the first chain starts where the tool stood. Every writer keeps
// the pass state's last position on the last record it wrote, so that
// sweeping the records of a file one after the other gives the same Z-map.
//
// Records are those of the tool path file (links.h: write_record_line).
#pragma once

#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"

// What the Z-map writers need besides the contour and the pass state.
struct ZmapPathParams {
  LinkParams link;           // d: the low-link distance limit (a, c unused)
  float radius = 0.0f;       // tool radius R
  float step_down = 0.0f;    // s, added over a link's highest cell
  float height = 0.0f;       // the caller's height, added too
  float transition = 0.0f;   // radius of the turns between vertical and level moves
  float slope = 0.0f;        // ramp and helix slope (tan of the entry angle)
  float lap_limit = 0.0f;    // largest descent of one helix lap (0: none)
};

// Chains longer than this are swept in pieces.
constexpr int ZPATH_BATCH = 9999;

// 1 and the segment shortened by e at both ends when its length minus 2 e
// is above 2 f; else 0 (outputs untouched).
int trim_segment(float x1, float y1, float x2, float y2, float& ox1, float& oy1, float& ox2,
                 float& oy2, float e, float f);

// Writes the inner points of the turn at the corner (cx, cy, cz) of
// radius d, the level direction (ux, uy) being a unit vector; each point
// is swept and becomes the last position:
//   kind 1: from the descent (cx, cy, cz + d) into the pass direction,
//           ending at (cx, cy) + d u at cz; approach records (-1002);
//   kind 2: from (cx, cy) - d u at cz along u up into the climb at
//           (cx, cy, cz + d); rapid records (-1001);
//   kind 3: at the top of a climb, from (cx, cy, cz - d) into the link
//           direction, ending at (cx, cy) + d u at cz (-1001);
//   kind 4: from (cx, cy) - d u at cz into the descent at (cx, cy, cz - d)
//           (-1001).
// The turn is the cubic between the two ends leaving and arriving along
// the two directions with tangent lengths d / 2, flattened at tol. Nothing
// for d not above 0 or another kind.
void turn_transition(NbStream* file, PassState& ps, float cx, float cy, float cz, float d,
                     float ux, float uy, int kind, float tol);

// The link from the pass state's last position to (x0, y0) at z, the pass
// then leaving (x0, y0) in the unit direction (ux, uy) ((0, 0) when not
// known). Flags as for write_link (links.h). The Z-map decides:
//   - first approach (first_move 1): marker, then from above down onto the
//     target; the height is the highest cell within R - 2 step (never
//     below 0) of the descent point and of the target, at least z, plus s
//     and the caller's height;
//   - a link whose segment, shortened by 3 steps at both ends, is longer
//     than 2 steps, and that is longer than d, or rises (z above the last
//     height), or crosses cells above the last height (zb_zmax_segment with
//     the radius R - 2 step), is retracted: up, across at H and down, with
//     H = the higher of that highest cell and of z and the last height,
//     plus s and the caller's height;
//   - any other link is low: the moves of write_link's low link.
// The descent of a first approach or retracted link is made one
// transition radius back from the target along (ux, uy) and turned into
// the pass by turn_transition (kind 1); a retracted link climbs one
// transition radius on from the last position along the pass state's last
// direction (kind 2) and, when its level stretch is long enough, turns at
// the top (kinds 3 and 4). The descent goes rapid down to the highest cell
// at the descent point plus the caller's height, then approach. Every
// record is swept; the last position follows.
void write_link_zmap(NbStream* file, PassState& ps, float x0, float y0, float z, float ux,
                     float uy, const ZmapPathParams& zp, int& first_pass, float tol);

// Contour passes. Each writes every point of the flattened contour at z as
// a cutting record (a point shared by two curves once), sweeps them as
// chains, sets the last position to the last point at z and the last
// direction to the unit vector of the last segment, and clears first_pass.
// write_pass_zmap links first (write_link_zmap); the others start from
// where the tool stands. write_pass_zmap_dir with `reverse` 1 goes round
// the other way: curves from the last to the first, each from its last
// point back, ending at the contour's first point. Nothing for a contour
// without points.
void write_pass_zmap(NbStream* file, const Contour& ct, float z, const ZmapPathParams& zp,
                     PassState& ps, int& first_pass, float tol);
void write_pass_zmap_nolink(NbStream* file, const Contour& ct, float z, const ZmapPathParams& zp,
                            PassState& ps, int& first_pass, float tol);
void write_pass_zmap_dir(NbStream* file, const Contour& ct, float z, const ZmapPathParams& zp,
                         PassState& ps, int& first_pass, float tol, int reverse);

// The ramp of write_ramp_pass2 (ramps.h) with the Z-map link and sweeps:
// link to the ramp's top at z + s, the ramp down as approach records, the
// pass at z. No ramp (write_pass_zmap instead) where write_ramp_pass2
// writes none.
void write_ramp_zmap(NbStream* file, const Contour& ct, float z, float s, const ZmapPathParams& zp,
                     PassState& ps, int& first_pass, float tol);

// Enters a closed contour (last point within 0.1 of its first) going its
// own way: link to its first point at `from`, then approach records down
// along the contour at the slope (around it again if need be) until z is
// reached, at the point R where the descent meets z; then the cut at z
// from R to the contour's end and on again from its start back to R (the
// stretch cut while descending). The pass ends at R. A plain
// write_pass_zmap when `from` is not above z, the slope is not positive or
// not finite, a lap would descend less than 0.001, or the contour is open
// or has fewer than two points.
void write_ramp_zmap_forward(NbStream* file, const Contour& ct, float z, float from,
                             const ZmapPathParams& zp, PassState& ps, int& first_pass,
                             float tol);

// Helical entries (write_helix_pass of ramps.h, with the Z-map link and
// sweeps): a ring of flattened curves walked lap after lap from z + s
// down at the slope (never below the lap floor: lap_limit under the lap's
// start when that is above 0 and stays above z), one full lap at z, then on
// to the ring's end. write_helix_zmap rings curves 1 to n - 2 and cuts the
// last curve after the laps (at least three curves); write_helix_zmap2
// rings every curve. write_pass_zmap instead when there is no ring of two
// points, s is not above 0, the slope is not usable, or a lap descends less
// than 0.001.
void write_helix_zmap(NbStream* file, const Contour& ct, float z, float s,
                      const ZmapPathParams& zp, PassState& ps, int& first_pass, float tol);
void write_helix_zmap2(NbStream* file, const Contour& ct, float z, float s,
                       const ZmapPathParams& zp, PassState& ps, int& first_pass, float tol);

// Cuts the contour at several heights between a + b and a: with B = c when
// c is not 0, else b, first at a + b - B (write_pass_zmap), then B lower
// each time while the height stays at or above a (write_pass_zmap_nolink),
// and at a when the last height cut is more than 0.01 above it. A B that is
// not above 0 (or not a number) cuts once at a; heights stop where
// subtracting B no longer lowers them. The alternate form reverses the
// direction of every height after the first (write_pass_zmap_dir).
void cut_steps_zmap(NbStream* file, const Contour& ct, float a, float b, float c,
                    const ZmapPathParams& zp, PassState& ps, int& first_pass, float tol);
void cut_steps_zmap_alternate(NbStream* file, const Contour& ct, float a, float b, float c,
                              const ZmapPathParams& zp, PassState& ps, int& first_pass,
                              float tol);

// 1 when the contour's status is -1 or -2, or when the highest cell within
// `radius` of the first point of one of its curves (zb_zmax) stands above
// `height` by more than distance / 5; else 0.
int zmap_above(const Contour& ct, float radius, float height, float distance);

// The Z-map sub-level driver: cuts the contours order[0..last] (cyclic
// indices) of the level at its height z, skipping those zmap_above (R, z,
// s) finds nothing over. By kind of contour:
//   status -2: cut_steps_zmap_alternate (a = z, b = s, c = inner_step);
//   status -1: cut_steps_zmap (the same heights);
//   open (last point more than 0.1 from the first): a copy with
//     add_box_leads (lead_length, lead_switch), then write_pass_zmap;
//   closed, level of geometry type 3: write_helix_zmap2 (s);
//   closed, contour of type 2: write_helix_zmap (s);
//   other closed: write_ramp_zmap_forward from z + s.
// Each contour's transition radius is at most half its first point's
// distance to the nearest other contour of the level; its flattening
// tolerance is its toler_, at least 0.01. Afterwards the start position is
// the last position.
void cut_sublevel_zmap(NbStream* file, Level& lv, int last, const int* order,
                       const ZmapPathParams& zp, PassState& ps, float s, float inner_step,
                       float lead_length, int lead_switch);

// The part box sides (settings.h: part_xmin .. part_ymax) in the order
// left, top, right, bottom, with outward directions (-1, 0), (0, 1),
// (1, 0), (0, -1). box_side_direction: 1 and the direction of the first
// side whose segment lies within 0.5 of the point; 0 (direction untouched)
// when none does. nearest_box_side: the direction of the side nearest the
// point (the earlier side on a tie).
int box_side_direction(float x, float y, float& dx, float& dy);
void nearest_box_side(float x, float y, float& dx, float& dy);

// Puts the straight lead from the first point + length x the nearest box
// side's direction to the first point in front of the contour when the
// part gives no height at the lead's start (outbzpt below -90000, no extra
// radius): 1, else 0 (also for a contour without points).
int add_box_lead(Contour& ct, float length);
// Leads from box_side_direction without the part test: in front of the
// contour when its first point lies at a side, and behind it (from the
// last point outward) when its last point does, unless `sw` is 1. Returns
// the number of leads added.
int add_box_leads(Contour& ct, float length, int sw);

// The midpoint of the first curve whose chord is longer than `length` and
// from whose midpoint a probe of that length, to the right of the curve,
// finds the part no higher than `height` + 0.05 (0.2 with sw 1) and ends
// either where the part gives no height or outside the part box (strictly
// inside fails): 1 with (x, y), else 0. The probe is the part profile
// (outbprof, no extra radius, step 1); find_free_entry_zmap probes the
// Z-map instead: zb_zmax_segment along the probe and zb_zmax at its end,
// within `radius`.
int find_free_entry(const Contour& ct, float& x, float& y, float height, float length, int sw);
int find_free_entry_zmap(const Contour& ct, float& x, float& y, float height, float length,
                         int sw, float radius);

// Installs the Z-map test of cut_sublevel_unchecked (sublevel.h): the
// sub-level is cut when zmap_above (R, z, the run's step-down) holds for
// the first contour of the order. Taken only while use_zmap is set.
void install_zmap_sublevel_hooks();
