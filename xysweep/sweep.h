// The xysweep program: closed contours of $TMP/c0 cut by parallel lines of
// constant X, then of constant Y; the stretches of each line within the band
// half-width E of a contour segment become the section runs of
// $TMP/diff1.res (constant X) and $TMP/diff2.res (constant Y).
#pragma once

#include <vector>

// The program's version line, put into the program identity before the
// error protocol starts.
const char* xysweep_version();

// The points of $TMP/c0 in file order (a point whose X is at least 99990
// separates two contours) with the extents of the other points (+-1.0e7
// when there are none).
struct SweepPoints {
  std::vector<float> x, y;
  float xmin = 1.0e7f, ymin = 1.0e7f, xmax = -1.0e7f, ymax = -1.0e7f;
};

// One sweep into the section-run file `name` (a blank-padded field of len
// characters, resolved like every file name) on unit 10: the header (e, 0,
// 0), then for each line of the direction (constant X when constant_x) and
// each run on it a separator, its start, its end and a separator. step s
// must be positive. A line that keeps an odd number of run ends after its
// moves and its widening stops the run with `failure`.
void xysweep_sweep(const SweepPoints& pts, float s, float e, bool constant_x, const char* name,
                   int len, const char* failure);

// The whole program (no arguments): returns 0 or ends the process through
// a stop (exit code 0, marker left) or a record-layer failure (exit code 1).
int xysweep_main();
