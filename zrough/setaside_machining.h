// Machining of the contours set aside by the level loop (levelloop.h): each
// contour is followed down through all of its sub-levels before the next
// one starts, and at every sub-level only the stretches of it where the part
// reaches that height are cut.
#pragma once

#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"

// Machines the level (a copy, changed freely) into the tool path file,
// continuing from the pen state. b is the depth setting at the start of the
// level loop (item 11 as read). In order:
//   - when the depth setting and the step-down are both 0, the depth
//     setting becomes 1;
//   - nothing more for a level without contours;
//   - item 34 = 2 reverses the contours; the contours are split where the
//     part comes up to Z - item 111 (split_setaside_level, with the probing
//     offset item 110 + b), the level's last and first pieces are rejoined,
//     and, when the split cut anything, every contour gets a lead-in arc;
//     one blocked lead-in brings back the unsplit contours;
//   - n sub-levels, n := trunc((top - Z) / s + 1) (top: the highest part
//     height the split found), or n := 0 with s := the depth setting when
//     the step-down s is 0; n below 0 counts as 0;
//   - per contour: at each of the sub-levels above Z its pieces where the
//     part reaches that height (sublevel_pieces) are cut when their chord
//     length exceeds the tool radius; at Z every piece is cut.
// Every piece is cut by cut_setaside_contour with the first-move flag 0,
// variant 0 (ramps walk backwards) and the pen state's own last height.
void machine_setaside(NbStream* file, Level lv, float b, PassState& ps);

// The set-aside sub-level count: trunc((top - z) / s + 1), 0 when that is
// below 0 or not a number, saturated to the int range; 0 when s is 0.
int setaside_sublevel_count(float top, float z, float s);
