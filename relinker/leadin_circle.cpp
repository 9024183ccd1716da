// Lead-in point on a circle around a contour's start.

#include <algorithm>
#include <cmath>

#include "partdata/outbase.h"
#include "relinker/moves.h"

namespace {
// Walks over the circle in x, tries its upper and lower point at each position, and keeps the one
// whose profile towards the centre has the lowest top.
float g_samples[3 * RL_PROFILE_MAX];
}

void leadin_circle(float x0, float y0, float r, float& x, float& y, float& z) {
  const float rc = r + 3.0f;
  float step = std::min(0.1f * rc, 1.0f);
  float best = RL_NO_HEIGHT;
  x = 99999.0f;
  y = 99999.0f;
  // With r = 5, rc is 8 and step 0.8, giving about 21 positions from edge to edge.
  const int steps = static_cast<int>((2.0f * rc + step) / step);
  float xs = x0 - rc;
  for (int n = 0; n < steps; ++n, xs += step) {
    const float q = rc * rc - (xs - x0) * (xs - x0);
    // At the circle's edges q is zero or rounds below it, so the root is not taken.
    if (!(q > 0)) continue;
    const float dy = std::sqrt(q);
    const float cys[2] = {y0 + dy, y0 - dy};
    for (float cy : cys) {
      float cx = xs;
      float st = step;
      int count = 0;
      outbprof(&cx, &cy, &x0, &y0, &r, &st, g_samples, &count, RL_PROFILE_MAX);
      const float h = profile_top(x0, y0, count, g_samples);
      // Rejects the -10000000 that profile_top returns without usable samples; as a minimum it
      // would win.
      if (h >= -1000000.0f) {
        best = std::min(best, h);
        if (h == best) {
          x = cx;
          y = cy;
        }
      }
    }
  }
  z = best;
}
