// Engine settings of the roughing run: the tool parameters the engine uses,
// copied once by read_parameters (roughpar.h) before any level is read, and
// what it derives from them and from the tool path's side files. Process
// wide; the level loop overwrites only `depth`, with each level's depth.
// Items are those of the tool parameter set, in working units.
#pragma once

struct EngineSettings {
  int numtool = 0;             // item 2, truncated toward zero
  float corner_radius = 0.0f;  // item 3
  float radius = 0.0f;         // item 4; the corner radius when item 4 is 0
  float item7 = 0.0f;          // step between passes
  float half_item7 = 0.0f;     // item 7 / 2
  float item9 = 0.0f;          // scallop height
  float item10 = 0.0f;         // thickness (with the workzone's gap)
  float depth = 0.0f;          // item 11 at the start, then each level's depth
  float item11 = 0.0f;         // item 11 as read at the start of the run
  float item18 = 0.0f;
  float step_down = 0.0f;      // item 19, or the third value of outil<N>.niv
  float item20 = 0.0f;
  float item34 = 0.0f;         // 2: contours run the other way round
  float entry_angle = 0.0f;    // item 42, degrees
  float item79 = 0.0f;
  float item103 = 0.0f;
  float item104 = 0.0f;
  float item105 = 0.0f;
  float item110 = 0.0f;
  float item111 = 0.0f;
  float item112 = 0.0f;        // 1.0 runs the classification pass
  float item113 = 0.0f;
  // Part bounding box in the calculation frame. When the part model gave no
  // point, part_box_empty is true and part_zmax is the box routine's
  // -9999999: the clearance height is then not a height above the part.
  float part_xmin = 0.0f;
  float part_xmax = 0.0f;
  float part_ymin = 0.0f;
  float part_ymax = 0.0f;
  float part_zmin = 0.0f;
  float part_zmax = 0.0f;
  bool part_box_empty = false;
  float clearance = 0.0f;      // part zmax + step-down + item 111
  float drill_x = -722.0f;     // drilling point from outil<N>.per
  float drill_y = 100.0f;
  int use_zmap = 0;            // the Z-map variants are never used in a run
};

// The settings of the run.
EngineSettings& engine_settings();
// Puts every setting back to its initial value (for tests).
void reset_engine_settings();

// The engine's copy of item 7 (the step between passes).
float get_item7();
