// Snapping to grid lines, scan conversion of triangles onto the grid's
// sample points, the two span routines and the tool height query.
//
// A sample point (X[j], Y[i]) is covered by a triangle when its row's line
// lies above the band's lower y and at or below its upper y, and its column
// lies right of the left edge and at or left of the right edge. Each edge's
// x at a row comes from that edge's own line, slope and intercept computed
// from its two end points (the lower one first), so two triangles sharing an
// edge split the samples on it without a gap or an overlap.
#include <cmath>
#include <utility>

#include "zmap/index.h"
#include "zmap/zmap.h"

namespace zmap {

using detail::floor_index;

namespace {

constexpr float kSnap = 0.001f;
constexpr float kEqual = 0.0001f;
// Columns left of the grid whose height steps are still added one by one;
// beyond this the row's first height is evaluated at column 0 directly.
constexpr int64_t kMaxSkippedColumns = 65536;

}  // namespace

void order_points(ZPoint* p, int n) {
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      const float dy = p[a].y - p[b].y;
      if (dy > kEqual || (std::fabs(dy) <= kEqual && p[b].x < p[a].x)) std::swap(p[a], p[b]);
    }
}

int ZMap::snap_to_lines(ZPoint* p, int n) const {
  int moved = 0;
  auto snap = [&](float& v, float origin, const std::vector<float>& lines) {
    const int64_t k = floor_index((v - origin) / step_);
    const float g = k >= 0 && k < static_cast<int64_t>(lines.size())
                        ? lines[static_cast<size_t>(k)]
                        : step_ * static_cast<float>(k) + origin;
    if (std::fabs(v - g) < kSnap) {
      v = g + kSnap;
      moved = 1;
    }
  };
  for (int k = 0; k < n; ++k) {
    snap(p[k].x, ox_, xl_);
    snap(p[k].y, oy_, yl_);
  }
  return moved;
}

void ZMap::set_left(const ZPoint& s, const ZPoint& e) {
  scan_.ls = (e.x - s.x) / (e.y - s.y);
  scan_.li = s.x - scan_.ls * s.y;
  scan_.lstep = step_ * scan_.ls;
}

void ZMap::set_right(const ZPoint& s, const ZPoint& e) {
  scan_.rs = (e.x - s.x) / (e.y - s.y);
  scan_.ri = s.x - scan_.rs * s.y;
  scan_.rstep = step_ * scan_.rs;
}

void ZMap::scan_kind(int kind, const ZPoint& q0, const ZPoint& q1, const ZPoint& q2) {
  switch (kind) {
    case 1:
      set_left(q0, q2);
      set_right(q1, q2);
      (this->*span_)(q1.y, q2.y);
      break;
    case 2:
      set_left(q0, q1);
      set_right(q0, q2);
      (this->*span_)(q0.y, q1.y);
      break;
    case 3:
      set_left(q0, q2);
      set_right(q0, q1);
      (this->*span_)(q0.y, q1.y);
      set_right(q1, q2);
      (this->*span_)(q1.y, q2.y);
      break;
    case 4:
      set_left(q0, q1);
      set_right(q0, q2);
      (this->*span_)(q0.y, q1.y);
      set_left(q1, q2);
      (this->*span_)(q1.y, q2.y);
      break;
    default:
      break;
  }
}

void ZMap::scan_triangle(const ZPoint& q0, const ZPoint& q1, const ZPoint& q2) {
  const ZPoint c = (q1 - q0).cross(q2 - q0);
  const float len = c.length();
  if (!(len > kEqual)) return;
  const float nz = c.z / len;
  if (!(std::fabs(nz) > kSnap)) return;
  scan_.a = -(c.x / len) / nz;
  scan_.b = -(c.y / len) / nz;
  scan_.c = q0.z - (scan_.b * q0.y + scan_.a * q0.x);
  scan_.astep = scan_.a * step_;
  scan_.bstep = scan_.b * step_;
  scan_kind(facet_kind(q0.y, q1.y, q2.y, nz), q0, q1, q2);
}

void ZMap::scan_facet(const ToolFacet& f, const ZPoint& q0, const ZPoint& q1, const ZPoint& q2) {
  if (f.kind < 1 || f.kind > 4) return;
  scan_.a = f.dzdx;
  scan_.b = f.dzdy;
  scan_.astep = f.dzdx_step;
  scan_.bstep = f.dzdy_step;
  scan_.c = q0.z - (scan_.b * q0.y + scan_.a * q0.x);
  scan_kind(f.kind, q0, q1, q2);
}

template <bool Measure>
void ZMap::walk(float ya, float yb) {
  int64_t first = floor_index((ya - oy_) / step_) + 1;
  int64_t last = floor_index((yb - oy_) / step_);
  if (first < 0) first = 0;
  if (last > ny_ - 1) last = ny_ - 1;
  const Scan s = scan_;
  const uint8_t tag = tool_ ? tool_->tag() : 0;
  bool lowered = false;
  uint64_t walked = 0;
  float measure = measure_;
  for (int64_t i = first; i <= last; ++i) {
    const float y = yl_[static_cast<size_t>(i)];
    const float xl = s.ls * y + s.li;
    const float xr = s.rs * y + s.ri;
    const float zr = s.b * y + s.c;
    int64_t j = floor_index((xl - ox_) / step_) + 1;
    int64_t jl = floor_index((xr - ox_) / step_);
    if (jl > nx_ - 1) jl = nx_ - 1;
    if (j > jl) continue;
    float z;
    if (j >= 0) {
      z = xl_[static_cast<size_t>(j)] * s.a + zr;
    } else if (-j <= kMaxSkippedColumns) {
      // Columns left of the grid still advance the height.
      z = (step_ * static_cast<float>(j) + ox_) * s.a + zr;
      for (; j < 0; ++j) z += s.astep;
    } else {
      j = 0;
      z = xl_[0] * s.a + zr;
    }
    walked += static_cast<uint64_t>(jl - j + 1);
    float* zrow = &z_[static_cast<size_t>(i) * nx_];
    if constexpr (Measure) {
      for (; j <= jl; ++j) {
        const float d = zrow[j] - z;
        if (d > measure) measure = d;
        z += s.astep;
      }
    } else {
      uint8_t* trow = &tag_[static_cast<size_t>(i) * nx_];
      for (; j <= jl; ++j) {
        if (zrow[j] > z) {
          zrow[j] = z;
          trow[j] = tag;
          lowered = true;
        }
        z += s.astep;
      }
    }
  }
  visits_ += walked;
  if constexpr (Measure) {
    measure_ = measure;
  } else {
    if (lowered) changed_ = 1;
  }
}

void ZMap::lower_span(float ya, float yb) { walk<false>(ya, yb); }
void ZMap::measure_span(float ya, float yb) { walk<true>(ya, yb); }

float ZMap::tool_z(float x, float y) {
  if (!tool_) return kNothing;
  measure_ = kNothing;
  if (toolwin_.inside(x, y)) {
    span_ = &ZMap::measure_span;
    stamp_at(ZPoint(x, y, 0.f));
    span_ = &ZMap::lower_span;
    measure_ = measure_ + step_;
  }
  return measure_;
}

}  // namespace zmap
