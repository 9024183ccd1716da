// Where an open contour's start lies on another contour.

#include <cmath>

#include "contour/maths.h"
#include "relinker/moves.h"

// Projects the start on each segment in the plane, keeps the nearest candidate with its
// interpolated height, and judges the height difference only for that winner. The outputs may
// therefore have been overwritten even when the result is false.
bool partner_search(std::span<const float> X, std::span<const float> Y,
                    std::span<const float> Z, int s0, int sj, int ej, float limit, float& px,
                    float& py, float& pz, float& pd) {
  auto at = [](std::span<const float> a, int i) { return a[static_cast<std::size_t>(i - 1)]; };
  const float x0 = at(X, s0), y0 = at(Y, s0), z0 = at(Z, s0);
  float best = 10000000.0f;
  bool found = false;
  for (int k = sj; k < ej; ++k) {
    const float xa = at(X, k), ya = at(Y, k), za = at(Z, k);
    const float xb = at(X, k + 1), yb = at(Y, k + 1), zb = at(Z, k + 1);
    int flag = 0;
    float fx = 0, fy = 0, fz = 0;
    projsg(flag, x0, y0, 0.0f, xa, ya, 0.0f, xb, yb, 0.0f, fx, fy, fz);
    float cx = xa, cy = ya;
    if (flag == 1) {
      cx = fx;
      cy = fy;
    }
    float d = 0;
    pdist(x0, y0, 0.0f, cx, cy, 0.0f, d);
    if (!(d < limit)) continue;
    float cz = za;
    if (flag == 1) {
      // Dividing by the larger difference avoids a near-zero divisor. With x from 0 to 8, z from
      // 10 to 14 and cx = 2, cz is 11.
      if (std::fabs(xb - xa) > std::fabs(yb - ya)) {
        cz = za + (zb - za) * (cx - xa) / (xb - xa);
      } else if (yb != ya) {
        cz = za + (zb - za) * (cy - ya) / (yb - ya);
      }
    }
    found = true;
    if (d < best) best = d;
    if (d == best) {
      px = cx;
      py = cy;
      pz = cz;
      pd = d;
    }
  }
  // Testing found first keeps pz from being read when no candidate has set it.
  if (found && pz - z0 > limit) found = false;
  return found;
}
