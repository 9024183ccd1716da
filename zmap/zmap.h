// The Z-map: the stock's height field over a rectangular window in XY, a
// regular grid of samples (height and tag) that reaches a margin of
// 2 step + 200 beyond the window on every side. Tools lower it (stamps,
// moves, chains), queries read it, it is saved to and loaded from a binary
// file and written as text.
//
// Column i has its grid line at X[i] = step i + origin x, row j at
// Y[j] = step j + origin y. The save file holds cell (i, j) at i ny + j; in
// memory the cells of a row are contiguous.
//
// Single-threaded and not re-entrant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zmap/index.h"
#include "zmap/point.h"
#include "zmap/tool.h"
#include "zmap/wclip.h"

namespace zmap {

struct ZCell {
  float z;
  uint8_t tag;
};

// Orders 3 or 4 points by ascending y; points whose y differ by at most
// 0.0001 by ascending x.
void order_points(ZPoint* p, int n);

// Largest grid: nx ny and 8 nx ny both fit a 32-bit signed integer.
constexpr int64_t kMaxCells = 268435455;

class ZMap {
 public:
  ZMap();
  ~ZMap();
  ZMap(const ZMap&) = delete;
  ZMap& operator=(const ZMap&) = delete;

  // Grid over the window spanned by the corners, every cell at z0 with the
  // tag: 0; 2 a grid exists; 3 no memory, or the grid would be too large or
  // its size is not a number.
  int create(float x1, float y1, float x2, float y2, float step, float z0, uint8_t tag);
  // Grid at the lower of za, zb, window set to the higher.
  int create_box(float x1, float y1, float za, float x2, float y2, float zb, float step,
                 uint8_t tag);
  // Releases the grid and unbinds the tool.
  void clear();
  bool has_grid() const { return nx_ > 0 && ny_ > 0; }

  // Window cells to z (0, or 1 without grid); raise_to_level raises only.
  int set_level(float z);
  int raise_to_level(float z);
  // Nearest cells along the 3-D segment (cut to the window widened by one
  // step), sampled at the half step, raised or lowered to the segment's
  // height: the number of intervals, 0 when it misses or is too long.
  int raise_along(float x1, float y1, float z1, float x2, float y2, float z2);
  int lower_along(float x1, float y1, float z1, float x2, float y2, float z2);

  // Save file: 0; 1 without grid; 4 cannot open; 6 a write (or the final
  // flush or close) failed. Load: 0; 2 a grid exists; 3 no memory; 4 cannot
  // open; 5 short file or a header that cannot describe a grid.
  int save(const std::string& name) const;
  int load(const std::string& name);

  // ---- tools: binding, stamping, sweeping, chains -------------------------
  // 1 without grid; 10 for no tool; else binds (re-computing the tool's
  // step data when it comes from another Z-map, which loses it) and 0.
  int attach_tool(Tool* tool);
  Tool* tool() const { return tool_; }
  // Each returns the changed flag (0 without a bound tool).
  int stamp(float x, float y, float z);
  int move(float x1, float y1, float z1, float x2, float y2, float z2);
  int move_to(float x, float y, float z);
  int line_to(float x, float y, float z);
  int end_line();
  int stamp_at(const ZPoint& p);
  // Stamps leave out the facets that cannot change a cell (the tool's top
  // fan, above its lower surface); with the plain walk every facet is
  // scanned. Both give the same cells, tags and flag.
  void set_plain_walk(bool plain) { plain_ = plain; }
  int sweep(const ZPoint& p1, const ZPoint& p2);
  int sweep_chain(const ZPoint& p1, const ZPoint& p2);

  // ---- scan conversion ------------------------------------------------------
  int snap_to_lines(ZPoint* p, int n) const;
  void scan_triangle(const ZPoint& q0, const ZPoint& q1, const ZPoint& q2);
  void scan_facet(const ToolFacet& f, const ZPoint& q0, const ZPoint& q1, const ZPoint& q2);
  void lower_span(float ya, float yb);
  void measure_span(float ya, float yb);

  // ---- queries ----------------------------------------------------------------
  float zmax(float x, float y, float r);
  float zmax_tool(float x, float y);
  float zmax_segment(float x1, float y1, float x2, float y2, float r);
  float zmax_segment_tool(float x1, float y1, float x2, float y2);
  float tool_z(float x, float y);
  // Height of the nearest cell; -99999 when it lies off the grid.
  float height_at(float x, float y) const {
    const int32_t i = nearest_i(x), j = nearest_j(y);
    if (i < 0 || i >= nx_ || j < 0 || j >= ny_) return kNothing;
    return z_[static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i)];
  }

  // ---- text exports (CR LF lines) -------------------------------------------
  // 0; 1 without grid; 10 fewer than two columns or rows; 4; 6.
  int write_mesh(const std::string& name, float x1, float y1, float x2, float y2) const;
  int write_res(const std::string& name, float x1, float y1, float x2, float y2) const;

  // ---- accessors ----------------------------------------------------------------
  float step() const { return step_; }
  float half_step() const { return half_; }
  float xmin() const { return xmin_; }
  float xmax() const { return xmax_; }
  float ymin() const { return ymin_; }
  float ymax() const { return ymax_; }
  float origin_x() const { return ox_; }
  float origin_y() const { return oy_; }
  float initial_z() const { return z0_; }
  float last_level() const { return level_; }
  uint8_t tag() const { return tag0_; }
  int32_t nx() const { return nx_; }
  int32_t ny() const { return ny_; }
  float x_line(int32_t i) const { return xl_[static_cast<size_t>(i)]; }
  float y_line(int32_t j) const { return yl_[static_cast<size_t>(j)]; }
  ZCell cell(int32_t i, int32_t j) const {
    size_t k = static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i);
    return {z_[k], tag_[k]};
  }
  // Nearest column and row of a coordinate (halves away from zero); the
  // result is saturated to +-2^30 and not checked against the grid.
  int32_t nearest_i(float x) const { return detail::nearest_index((x - ox_) / step_); }
  int32_t nearest_j(float y) const { return detail::nearest_index((y - oy_) / step_); }
  int changed() const { return changed_; }
  // Sample points walked by the span routines so far (for measurements).
  uint64_t visits() const { return visits_; }
  float reach() const { return reach_; }
  const WClip& clip_window() const { return clip_; }
  const WClip& tool_window() const { return toolwin_; }
  const ZPoint& chain_point() const { return chain_; }

 private:
  friend class Tool;
  using SpanFn = void (ZMap::*)(float, float);
  struct Scan {
    float a, b, c;        // z = a x + b y + c
    float ls, li, lstep;  // left edge: x = ls y + li
    float rs, ri, rstep;  // right edge
    float astep, bstep;
  };

  int along(float x1, float y1, float z1, float x2, float y2, float z2, bool raise);
  void release();
  void set_left(const ZPoint& s, const ZPoint& e);
  void set_right(const ZPoint& s, const ZPoint& e);
  void scan_kind(int kind, const ZPoint& q0, const ZPoint& q1, const ZPoint& q2);
  template <bool Measure>
  void walk(float ya, float yb);
  void scan_translated(const ToolFacet& f, const ZPoint& p);
  void prefetch_disc(float x, float y) const;
  // The cells of the square of half side r around (x, y), cut to the grid
  // (none, i0 > i1 or j0 > j1, where the square misses it).
  void square_cells(float x, float y, float r, int32_t& i0, int32_t& i1, int32_t& j0,
                    int32_t& j1) const {
    i0 = nearest_i(x - r);
    i1 = nearest_i(x + r);
    j0 = nearest_j(y - r);
    j1 = nearest_j(y + r);
    if (i0 < 0) i0 = 0;
    if (j0 < 0) j0 = 0;
    if (i1 > nx_ - 1) i1 = nx_ - 1;
    if (j1 > ny_ - 1) j1 = ny_ - 1;
  }
  void sweep_edges(const ZPoint& p1, const ZPoint& p2);
  void unbind();
  float disc(float x, float y, float r, float rr);
  float band(float x1, float y1, float x2, float y2, float r, float rad, float rr, const WClip& w,
             bool tool);

  SpanFn span_;
  float ox_ = 0.f, oy_ = 0.f;
  int32_t nx_ = 0, ny_ = 0;
  float step_ = 0.f, half_ = 0.f;
  std::vector<float> z_;       // row-major: (i, j) at j nx + i
  std::vector<uint8_t> tag_;
  Scan scan_{};
  std::vector<float> xl_, yl_;
  Tool* tool_ = nullptr;
  float reach_ = 0.f, reach2_ = 0.f;
  ZPoint chain_;
  float xmin_ = 0.f, xmax_ = 0.f, ymin_ = 0.f, ymax_ = 0.f;
  float z0_ = 0.f, level_ = 0.f;
  WClip clip_{0, 0, 0, 0}, toolwin_{0, 0, 0, 0};
  WClip disc_win_{0, 0, 0, 0}, band_win_{0, 0, 0, 0};
  uint8_t tag0_ = 0;
  float measure_ = 0.f;
  int32_t changed_ = 0;
  bool plain_ = false;
  uint64_t visits_ = 0;
};

}  // namespace zmap
