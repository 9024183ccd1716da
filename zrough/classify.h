// Island and pocket classification of a contour: from a point beside a
// curve the tool is walked along short straight probes, and the heights at
// which it comes to rest on the part (outbprof, partdata/outbase.h) tell
// whether it reaches open ground within a short distance (an island, with
// the probe's origin as entry point) or not (a pocket).
//
// Settings used (settings.h): the tool radius R, item 110 (height
// tolerance), item 111 (extra probe radius) and the depth setting D.
#pragma once

#include "zrough/geomlist.h"

// Walks one probe from (x0, y0) to (x1, y1) at level height z: 1 when it
// decided (the tool dropped more than 0.5 from z, never rose item 110 + 0.5
// above it, after more than min_walk samples). low and high are the lowest
// and highest adjusted heights met (high never below z), walked the number
// of samples examined. The profile holds as many samples as the probe
// needs.
int probe_side(float x0, float y0, float x1, float y1, float z, float min_walk, float& low,
               float& high, float& walked);

// Probes both sides of every suitable curve of the contour (the first
// always, later ones when their chord exceeds R / 5). 1 when an open side
// was found: (x, y) becomes the origin of the deciding probe, best its
// walked count and side 0 (first probe of the pair) or 1 (second). best is
// 9999.0 and side 0 on entry; x and y are written only on success.
int classify_contour(const Contour& ct, float& x, float& y, float& best, float z, int& side);
// The same with one probe per curve and a reach of 3 R; side is always 0.
int classify_contour_one_side(const Contour& ct, float& x, float& y, float& best, float z,
                              int& side);
