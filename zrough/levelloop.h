// The level loop of the roughing run: the three level streams walked in
// step, one Z level at a time. Per level the contours of the part are set
// aside or kept, the plans and contour levels are ordered and prepared, the
// stock outline adds its passes to the plans level, the level is cut in
// sub-levels of at most one step-down from the top of the material down to
// its Z, and the set-aside contours are machined apart
// (setaside_machining.h). After the last level the run's last retract is
// written.
#pragma once

#include <string>
#include <vector>

#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"

// The three level streams, open at their first level.
struct LevelStreams {
  NbStream* plans = nullptr;
  NbStream* contour = nullptr;
  NbStream* stock = nullptr;
};

// Runs the loop until the contour stream ends. islands[k] is the
// classification result of contour level k + 1 (1: its first contour was
// found an island); levels beyond the vector count as 0. The pen state is
// the run's (first_move 1 at the start). Console: the progress line
// "   Calculation in progress ...  Level %d \r" before the plans level and
// before the contour level are ordered, "\n\n" after the loop.
//
// Returns 0 once the retract record is written, or -1 when a stream is
// damaged (read_level gave -1): `damaged` then names it and nothing more
// is written.
int machine_levels(NbStream* file, const LevelStreams& streams, const std::vector<int>& islands,
                   PassState& ps, std::string& damaged);

// The sub-level count of a level: 0 when the step-down s is 0, else the
// smallest integer not below |depth| / s (0 for a quotient that is not a
// number or not above 0; saturated to the int range).
int sublevel_count(float depth, float s);
