// Lead-in point on the line of a contour's first segment.

#include <algorithm>
#include <cmath>

#include "partdata/outbase.h"
#include "relinker/moves.h"

namespace {
// Places two candidates on the segment's line, one on either side of the start, picks the one
// outside the contour, and samples the part from there to the start for the height.
float g_samples[3 * RL_PROFILE_MAX];
}

void leadin_line(float x0, float y0, float x1, float y1, float r, float& x, float& y, float& z) {
  const float r1 = r + 1.0f;
  float step = std::min(0.1f * r1, 0.1f);
  x = 99999.0f;
  y = 99999.0f;
  z = RL_NO_HEIGHT;
  const float extra = 0.0f;
  float h = 0;
  int status = 0;
  outbzpt(&x0, &y0, &extra, &h, &status);
  // The no-result values are already set, so leaving here reports that there is no lead-in.
  if (status != 0) return;
  float ax, ay, bx, by;
  if (std::fabs(x1 - x0) > 0.0001f) {
    const float m = (y0 - y1) / (x0 - x1);
    // With r1 = 5 and m = 0.75, q is 4 and the offset (4, 3), which has length 5.
    const float q = r1 / std::sqrt(1.0f + m * m);
    ax = x0 + q;
    ay = y0 + m * q;
    bx = x0 - q;
    by = y0 - m * q;
  } else if (std::fabs(y1 - y0) > 0.0001f) {
    const float m = (x0 - x1) / (y0 - y1);
    const float q = r1 / std::sqrt(1.0f + m * m);
    ax = x0 + m * q;
    ay = y0 + q;
    bx = x0 - m * q;
    by = y0 - q;
  } else {
    return;
  }
  float cx = bx, cy = by;
  // When the start lies between candidate a and the second point, a is on the outer side. The 0.1
  // margin keeps the test true for axis-parallel segments, where both bounds coincide.
  if (std::min(ax, x1) - 0.1f < x0 && x0 < std::max(ax, x1) + 0.1f &&
      std::min(ay, y1) - 0.1f < y0 && y0 < std::max(ay, y1) + 0.1f) {
    cx = ax;
    cy = ay;
  }
  int count = 0;
  outbprof(&cx, &cy, &x0, &y0, &extra, &step, g_samples, &count, RL_PROFILE_MAX);
  x = cx;
  y = cy;
  z = profile_top(x0, y0, count, g_samples);
}
