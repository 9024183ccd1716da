// Height queries: the highest sample within a disc or a band around a
// segment, and the nearest cell's height. Samples off the grid are skipped.
#include <cmath>

#include "zmap/index.h"
#include "zmap/zmap.h"

namespace zmap {

namespace {
// Band queries whose samples along or across the segment would outnumber
// what a float running value can step through are refused.
constexpr float kMaxSteps = 4194304.f;  // 2^22
}  // namespace

float ZMap::disc(float x, float y, float r, float rr) {
  int32_t i0, i1, j0, j1;
  square_cells(x, y, r, i0, i1, j0, j1);
  float result = kNothing;
  // The highest value does not depend on the visiting order: rows outer.
  for (int32_t j = j0; j <= j1; ++j) {
    const float dy = yl_[static_cast<size_t>(j)] - y;
    const float dy2 = dy * dy;
    const float* row = &z_[static_cast<size_t>(j) * nx_];
    for (int32_t i = i0; i <= i1; ++i) {
      const float dx = xl_[static_cast<size_t>(i)] - x;
      if (dy2 + dx * dx <= rr && row[i] > result) result = row[i];
    }
  }
  return result;
}

float ZMap::zmax(float x, float y, float r) {
  if (!has_grid()) return kNothing;
  const float rad = step_ + r;
  disc_win_.set(xmin_ - rad, ymin_ - rad, xmax_ + rad, ymax_ + rad);
  if (!disc_win_.inside(x, y)) return kNothing;
  return disc(x, y, rad, rad * rad);
}

float ZMap::zmax_tool(float x, float y) {
  if (!tool_) return kNothing;
  if (!toolwin_.inside(x, y)) return kNothing;
  return disc(x, y, reach_, reach2_);
}

float ZMap::band(float x1, float y1, float x2, float y2, float r, float rad, float rr,
                 const WClip& w, bool tool) {
  float sx = x1, sy = y1, ex = x2, ey = y2;
  bool o1, o2;
  if (!w.clip_segment(sx, sy, ex, ey, o1, o2)) return kNothing;
  const float dx = ex - sx, dy = ey - sy;
  const float l2 = dx * dx + dy * dy;
  if (l2 <= 0.00000001f) return tool ? zmax_tool(x1, y1) : zmax(x1, y1, r);
  const float len = std::sqrt(l2);
  const float h = half_;
  if (!(rad >= 0.f && len / h < kMaxSteps && rad / h < kMaxSteps)) return kNothing;
  const float ux = dx / len, uy = dy / len;
  const float nxv = -uy, nyv = ux;
  float result = kNothing;
  auto take = [&](float x, float y) {
    const float z = height_at(x, y);
    if (z > result) result = z;
  };
  for (float s = 0.f; s <= len; s += h) {
    const float cx = sx + s * ux, cy = sy + s * uy;
    for (float t = -rad; t <= rad; t += h) take(cx + t * nxv, cy + t * nyv);
  }
  for (float e = 0.f; e <= rad; e += h) {
    const float d = rr - e * e;
    const float wv = d > 0.f ? std::sqrt(d) : 0.f;
    const float ax = sx - e * ux, ay = sy - e * uy;
    const float bx = ex + e * ux, by = ey + e * uy;
    for (float t = -wv; t <= wv; t += h) {
      take(ax + t * nxv, ay + t * nyv);
      take(bx + t * nxv, by + t * nyv);
    }
  }
  return result;
}

float ZMap::zmax_segment(float x1, float y1, float x2, float y2, float r) {
  if (!has_grid()) return kNothing;
  const float rad = step_ + r;
  band_win_.set(xmin_ - rad, ymin_ - rad, xmax_ + rad, ymax_ + rad);
  return band(x1, y1, x2, y2, r, rad, rad * rad, band_win_, false);
}

float ZMap::zmax_segment_tool(float x1, float y1, float x2, float y2) {
  if (!tool_) return kNothing;
  return band(x1, y1, x2, y2, 0.f, reach_, reach2_, toolwin_, true);
}

}  // namespace zmap
