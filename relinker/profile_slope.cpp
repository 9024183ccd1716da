// Steepest rise of the part along a way out of a contour start.

#include <algorithm>

#include "contour/maths.h"
#include "partdata/outbase.h"
#include "relinker/moves.h"

namespace {
// Samples the part along the way and keeps the steepest line from the start to a sample, so one
// high point near the start can decide the result.
float g_samples[3 * RL_PROFILE_MAX];
}

float profile_slope(float x0, float y0, float z0, float x, float y) {
  float d = 0;
  pdist(x0, y0, 0.0f, x, y, 0.0f, d);
  float step = std::max(0.01f * d, 0.1f);
  const float extra = 0.0f;
  int count = 0;
  outbprof(&x0, &y0, &x, &y, &extra, &step, g_samples, &count, RL_PROFILE_MAX);
  float s = 0;
  for (int i = 0; i < count; ++i) {
    const float sz = g_samples[3 * i + 2];
    if (!(sz > z0)) continue;
    float ds = 0;
    pdist(g_samples[3 * i], g_samples[3 * i + 1], 0.0f, x0, y0, 0.0f, ds);
    // The minimum distance keeps the quotient from growing without bound beside the start.
    if (ds >= 0.1f) s = std::max(s, (sz - z0) / ds);
  }
  return s;
}
