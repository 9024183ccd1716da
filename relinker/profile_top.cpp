// Top of a height profile away from its start.

#include "contour/maths.h"
#include "relinker/moves.h"

// Keeps a running maximum that begins below the undefined mark, so callers can recognise a profile
// without usable samples by its result. Samples close to the start are left out of it.
float profile_top(float x0, float y0, int count, std::span<const float> samples) {
  float top = -10000000.0f;
  for (int i = 0; i < count; ++i) {
    const float sx = samples[static_cast<std::size_t>(3 * i)];
    const float sy = samples[static_cast<std::size_t>(3 * i + 1)];
    const float sz = samples[static_cast<std::size_t>(3 * i + 2)];
    if (sz < -99990.0f) continue;
    float d = 0;
    pdist(sx, sy, 0.0f, x0, y0, 0.0f, d);
    if (d >= 0.5f && sz > top) top = sz;
  }
  return top;
}
