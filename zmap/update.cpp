// Binding tools, stamping, sweeping along moves, and tool chains.
#include "zmap/zmap.h"

#include <algorithm>

namespace zmap {

int ZMap::attach_tool(Tool* t) {
  if (!has_grid()) return ZB_NO_GRID;
  if (!t) return ZB_REFUSED;
  if (t->zmap_ != this) {
    // A tool serves one Z-map at a time: the one it leaves forgets it.
    if (t->zmap_ && t->zmap_->tool_ == t) t->zmap_->tool_ = nullptr;
    t->bind_step(step_);
    t->zmap_ = this;
  }
  if (tool_ && tool_ != t && tool_->zmap_ == this) tool_->zmap_ = nullptr;
  tool_ = t;
  reach_ = t->reach() + step_;
  reach2_ = reach_ * reach_;
  toolwin_.set(xmin_ - reach_, ymin_ - reach_, xmax_ + reach_, ymax_ + reach_);
  return ZB_OK;
}

void ZMap::scan_translated(const ToolFacet& f, const ZPoint& p) {
  const std::vector<ZPoint>& v = tool_->points();
  ZPoint q[3] = {v[static_cast<size_t>(f.v[0])] + p, v[static_cast<size_t>(f.v[1])] + p,
                 v[static_cast<size_t>(f.v[2])] + p};
  if (snap_to_lines(q, 3)) {
    order_points(q, 3);
    scan_triangle(q[0], q[1], q[2]);
  } else {
    scan_facet(f, q[0], q[1], q[2]);
  }
}

// Asks for the cells under the tool's square before the facets walk them, so
// that a stamp on a cold grid waits for its rows together, not one by one.
void ZMap::prefetch_disc(float x, float y) const {
  const float r = tool_->reach();
  int32_t i0, i1, j0, j1;
  square_cells(x, y, r, i0, i1, j0, j1);
  if (i0 > i1 || j0 > j1 || static_cast<int64_t>(j1 - j0) * (i1 - i0) > 4000000) return;
  for (int32_t j = j0; j <= j1; ++j) {
    const size_t row = static_cast<size_t>(j) * nx_;
    for (int32_t i = i0; i <= i1 + 15; i += 16) __builtin_prefetch(&z_[row + std::min(i, i1)], 1);
    for (int32_t i = i0; i <= i1 + 63; i += 64) __builtin_prefetch(&tag_[row + std::min(i, i1)], 1);
  }
}

int ZMap::stamp_at(const ZPoint& p) {
  if (!tool_) return 0;
  prefetch_disc(p.x, p.y);
  // Vertical facets (kind 0) cover no sample point.
  const std::vector<ToolFacet>& fs = tool_->facets();
  for (size_t k = plain_ ? 0 : static_cast<size_t>(tool_->redundant_top()); k < fs.size(); ++k)
    if (fs[k].kind != 0) scan_translated(fs[k], p);
  return changed_;
}

int ZMap::stamp(float x, float y, float z) {
  if (!tool_) return 0;
  if (toolwin_.inside(x, y)) stamp_at(ZPoint(x, y, z + tool_->z_shift()));
  return changed_;
}

namespace {
const ToolFacet* facet_of(const std::vector<ToolFacet>& fs, int32_t k) {
  return k >= 0 && static_cast<size_t>(k) < fs.size() ? &fs[static_cast<size_t>(k)] : nullptr;
}
}  // namespace

// Scans the band each silhouette edge draws from p1 to p2: the edges whose two
// facets were marked differently (one facing the move, one turned away).
void ZMap::sweep_edges(const ZPoint& p1, const ZPoint& p2) {
  const std::vector<ZPoint>& v = tool_->points();
  const std::vector<ToolFacet>& fs = tool_->facets();
  for (const ToolEdge& e : tool_->edges()) {
    const ToolFacet* fa = facet_of(fs, e.fa);
    const ToolFacet* fb = facet_of(fs, e.fb);
    if (!fa || !fb || fa->mark == fb->mark) continue;
    const ZPoint& va = v[static_cast<size_t>(e.v0)];
    const ZPoint& vb = v[static_cast<size_t>(e.v1)];
    ZPoint q[4] = {va + p1, vb + p1, vb + p2, va + p2};
    snap_to_lines(q, 4);
    order_points(q, 4);
    scan_triangle(q[0], q[1], q[2]);
    scan_triangle(q[1], q[2], q[3]);
  }
}

int ZMap::sweep(const ZPoint& p1, const ZPoint& p2) {
  if (!tool_) return 0;
  const ZPoint d = p2 - p1;
  for (ToolFacet& f : tool_->facets()) {
    const bool forward = f.normal.dot(d) > 0.f;
    f.mark = forward ? 1 : 0;
    if (f.kind != 0) scan_translated(f, forward ? p2 : p1);
  }
  sweep_edges(p1, p2);
  return changed_;
}

int ZMap::sweep_chain(const ZPoint& p1, const ZPoint& p2) {
  if (!tool_) return 0;
  const ZPoint d = p2 - p1;
  for (ToolFacet& f : tool_->facets()) {
    if (f.normal.dot(d) > 0.f) {
      f.mark = 1;
    } else if (f.mark == 1) {
      f.mark = 0;
      if (f.kind != 0) scan_translated(f, p1);
    }
  }
  sweep_edges(p1, p2);
  return changed_;
}

int ZMap::move(float x1, float y1, float z1, float x2, float y2, float z2) {
  if (!tool_) return 0;
  z1 += tool_->z_shift();
  z2 += tool_->z_shift();
  bool o1, o2;
  if (!toolwin_.clip_segment_z(x1, y1, z1, x2, y2, z2, o1, o2)) return changed_;
  return sweep(ZPoint(x1, y1, z1), ZPoint(x2, y2, z2));
}

int ZMap::move_to(float x, float y, float z) {
  if (!tool_) return 0;
  changed_ = 0;
  tool_->mark_facets(1);
  chain_.set(x, y, z + tool_->z_shift());
  if (toolwin_.inside(x, y)) stamp_at(chain_);
  return changed_;
}

int ZMap::line_to(float x, float y, float z) {
  if (!tool_) return 0;
  const ZPoint c = chain_;
  const ZPoint p(x, y, z + tool_->z_shift());
  chain_ = p;
  ZPoint s = c, e = p;
  bool o1, o2;
  if (!toolwin_.clip_segment_z(s.x, s.y, s.z, e.x, e.y, e.z, o1, o2)) return changed_;
  if (o1 || o2) return sweep(s, e);
  return sweep_chain(c, p);
}

int ZMap::end_line() {
  if (!tool_) return 0;
  if (toolwin_.inside(chain_.x, chain_.y)) stamp_at(chain_);
  return changed_;
}

}  // namespace zmap
