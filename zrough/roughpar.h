// The roughing run's set-up: the engine settings (settings.h) from the
// current tool parameter set and the tool path's side files, the names of
// the result file and of the three level streams, and the part model of the
// tool queries.
#pragma once

#include <string>

// Names and values read_parameters gives its caller.
struct RoughFiles {
  std::string result;   // outil<N>.res in the workzone
  std::string plans;    // $TMP/plans.bin, resolved
  std::string contour;  // $TMP/contour.bin, resolved
  std::string stock;    // $TMP/matiere.bin, resolved
};

// Called once, before any stream is opened. In order: makes standard output
// unbuffered; reads the current tool parameter set; numtool := item 2
// truncated; loads frame 3 from outil<N>.mul scaled by the length factor (a
// missing file leaves it not loaded); sets the radii and the tool shape (2
// when item 4 is 0 and the radius is then item 3, else 1 when item 3 is 0,
// else 3); prints " *** numtool : %d  *** \n" and
// " *** rayon : %10.3f  rayon de coin : %10.3f *** \n"; copies the items;
// takes the step-down from outil<N>.niv ("%f %f %f", the third value as
// read; level_flag 1) when it holds three numbers, else keeps item 19
// (level_flag 0); takes the part box (mode 2) and the clearance height
// zmax + step-down + item 111; takes the drilling point from outil<N>.per
// (three numbers, X and Y taken from frame 1 into the calculation frame),
// else (-722, 100); names the result file; resolves the stream names;
// loads the part model and, when that succeeds, sets the tool of the part
// queries to (corner radius, radius + item 11).
//
// Returns 0, or the resolution status of a stream name that is too long
// (WF_TOOLONG, WF_TOOSMALL), which is then left empty; a stream that does
// not exist is no failure here (its opening reports it).
int read_parameters(RoughFiles& files, int& level_flag, int& tool_shape);
