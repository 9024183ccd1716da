// Link moves: the records that bring the tool from where the previous pass
// left it down to the first point of the next pass, tested against the part
// (partdata/outbase.h) over their whole length.
//
// Records are "%10.3f%10.3f%10.3f%6d" lines (CR LF) of the tool path file.
// Three forms:
//   - the first approach of the run: marker, (x0, y0, H0) rapid, (x0, y0, e)
//     rapid, (x0, y0, Z) approach, with e the part height at the target
//     (Z + a when the part gives none or a lower one) and H0 = e + c - a;
//   - a retracted link: up to the link height H (the highest of Z, the last
//     height and the part along the link, + c - a), across, down to the
//     landing height e when Z + a < H, and down to Z;
//   - a low link: straight at cutting level, when the target is within the
//     distance limit and not above the tool.
#pragma once

#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"

// Writes one tool path record "%10.3f%10.3f%10.3f%6d\n" (CR LF).
void write_record_line(NbStream* file, float x, float y, float z, int code);
// Writes the marker record (99999.0 three times, -1004).
void write_marker(NbStream* file);

// Plans and writes the link to the target (x0, y0) at the pass height z.
// (lx, ly, lz) is the last position, (sx, sy) the start position of the
// pass state; first_pass is the sub-level's first-pass flag, first_move the
// run's first-move flag.
//   - first_move 1: the first approach, whatever first_pass (no link from
//     the run's initial position); both flags become 0.
//   - first_pass 1: the first link of a sub-level (a marker before the
//     target's moves; the low-link distance is measured from the start
//     position); first_pass becomes 0.
//   - otherwise a link within a sub-level (no marker; the distance is
//     measured from the last position); nothing when the target lies within
//     0.01 of the last position in X and Y.
// The last height is taken as z when first_move is 1 or when the target is
// exactly the last position. Writes 0 to 6 records and leaves the pass
// state's positions to the caller.
void write_link(NbStream* file, float lx, float ly, float lz, float x0, float y0, float z,
                const LinkParams& p, float sx, float sy, int& first_pass, int& first_move);
