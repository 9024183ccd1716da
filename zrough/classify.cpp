// Island and pocket classification.

#include "zrough/classify.h"

#include <cmath>
#include <vector>

#include "partdata/outbase.h"
#include "zrough/settings.h"

// Scans the heights along the probe with a running lowest and highest value. The static buffer
// only grows and is shared by every call, so calls must not overlap.
int probe_side(float x0, float y0, float x1, float y1, float z, float min_walk, float& low,
               float& high, float& walked) {
  static std::vector<float> profile;
  const EngineSettings& st = engine_settings();
  float extra = st.item111 + 2.0f;
  if (extra < 0.0f) extra = 0.0f;
  float step = 1.0f;
  // Room for the samples of the probe's length at this step, with margin.
  const double len = std::hypot(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
  // A probe 100 long gets room for 264 samples of three floats. A non-finite length counts as 0,
  // and the cap keeps the conversion to int in range.
  double want = 2.0 * (std::isfinite(len) ? len : 0.0) / step + 64.0;
  if (want > 4.0e7) want = 4.0e7;
  const int capacity = static_cast<int>(want);
  if (profile.size() < static_cast<size_t>(capacity) * 3) profile.resize(static_cast<size_t>(capacity) * 3);
  int count = 0;
  outbprof(&x0, &y0, &x1, &y1, &extra, &step, profile.data(), &count, capacity);

  low = 9999.0f;
  high = z;
  walked = 0.0f;
  const float band = st.item110 + 0.5f;
  for (int i = 1; i < count; ++i) {
    const float h = profile[static_cast<size_t>(i) * 3 + 2] - 2.0f;
    if (h > high) high = h;
    if (h < low) low = h;
    walked += 1.0f;
    // With z = 10 and item110 = 0.5, band is 1, and heights 10.4 and 9.3 pass both height tests.
    // high never falls, so one height at band or more above z rules out a decision for the rest of
    // the probe.
    if (std::fabs(z - low) > 0.5f && std::fabs(z - high) < band && walked > min_walk) return 1;
  }
  return 0;
}

namespace {

int classify(const Contour& ct, float& x, float& y, float& best, float z, int& side,
             bool both_sides) {
  best = 9999.0f;
  side = 0;
  int result = 0;
  const EngineSettings& st = engine_settings();
  const float r = st.radius;
  const float probe = 10.0f * r + st.depth;
  const float min_walk = 1.2f * r;
  // At r = 10 a probe decides after more than 12 samples and counts only below 40, or below 30
  // when one side is probed.
  const float reach = (both_sides ? 4.0f : 3.0f) * r;
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    float px, py, qx, qy;
    cv.ends(px, py, qx, qy);
    const float c = std::hypot(px - qx, py - qy);
    if (i > 0 && !(c > r / 5.0f)) continue;
    float ux = px - qx, uy = py - qy;
    const float ul = std::sqrt(ux * ux + uy * uy);
    if (ul > 0.0f) {
      ux /= ul;
      uy /= ul;
    }
    float ox, oy;
    // A first curve with non-zero status is probed from its q end, with the direction turned a
    // quarter left; other curves from the chord's midpoint.
    if (i == 0 && cv.status() != 0) {
      ox = qx;
      oy = qy;
      const float tx = -uy, ty = ux;
      ux = tx;
      uy = ty;
    } else {
      ox = 0.5f * (px + qx);
      oy = 0.5f * (py + qy);
    }
    float low, high, walked_a = 0.0f, walked_b = 0.0f;
    // The two probes run 45 degrees to either side of (ux, uy): for (1, 0) they head along (1, -1)
    // and (1, 1).
    const int dec_a = probe_side(ox, oy, ox + probe * (ux + uy), oy + probe * (uy - ux), z,
                                 min_walk, low, high, walked_a);
    int dec_b = 0;
    if (both_sides)
      dec_b = probe_side(ox, oy, ox + probe * (ux - uy), oy + probe * (ux + uy), z, min_walk, low,
                         high, walked_b);
    int cand = -1;
    float walked = 0.0f;
    if (dec_a && dec_b) {
      // Equal counts go to the second probe.
      cand = walked_a < walked_b ? 0 : 1;
      walked = cand == 0 ? walked_a : walked_b;
    } else if (dec_a) {
      cand = 0;
      walked = walked_a;
    } else if (dec_b) {
      cand = 1;
      walked = walked_b;
    }
    // Strictly less than best, so on a tie the earlier curve keeps its point.
    if (cand >= 0 && walked < reach && walked < best) {
      x = ox;
      y = oy;
      best = walked;
      side = cand;
      result = 1;
    }
  }
  return result;
}

}  // namespace

int classify_contour(const Contour& ct, float& x, float& y, float& best, float z, int& side) {
  return classify(ct, x, y, best, z, side, true);
}

int classify_contour_one_side(const Contour& ct, float& x, float& y, float& best, float z,
                              int& side) {
  return classify(ct, x, y, best, z, side, false);
}
