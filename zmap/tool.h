// Faceted cutting tools: a flat end mill (cylinder), a ball end mill
// (sphere) or a bull-nose end mill (torus) as a closed convex polyhedron
// whose chords lie no farther than the precision from the true surface.
//
// Tool frame: axis along +Z; the reference point lies on the axis at the
// height of the corner's centre (the tip of a flat end mill, the ball centre,
// the centre circle of a bull-nose corner). The solid reaches up to the
// radius above the reference point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zmap/point.h"

namespace zmap {

class ZMap;

// Status codes shared by the engine.
enum : int {
  ZB_OK = 0,
  ZB_NO_GRID = 1,
  ZB_HAS_GRID = 2,
  ZB_NO_MEMORY = 3,
  ZB_OPEN_FAILED = 4,
  ZB_SHORT_FILE = 5,
  ZB_WRITE_FAILED = 6,
  ZB_NO_FACETS = 7,
  ZB_ALREADY_BUILT = 8,
  ZB_REFUSED = 10,  // no tool; too few columns or rows; precision too coarse
};

// Height returned when there is nothing to measure.
constexpr float kNothing = -99999.0f;

// Facet kinds of the scan conversion (y0 <= y1 <= y2 the ordered vertices'
// y, equal within 0.0001): 0 never scanned (vertical or degenerate), 1 flat
// bottom, 2 flat top, 3 middle vertex right of V0->V2, 4 middle vertex left.
int facet_kind(float y0, float y1, float y2, float nz);

struct ToolFacet {
  ZPoint normal;                 // outward unit normal as built
  int32_t v[3] = {-1, -1, -1};   // vertex indices (ordered by y after preparation)
  uint8_t mark = 1;              // faces forward in the current move
  uint8_t kind = 255;            // 0..4 after preparation
  ZPoint plane;                  // unit normal of the ordered vertices' plane
  float dzdx = 0.f, dzdy = 0.f;  // plane slopes
  float lslope1 = 0.f, lslope2 = 0.f, rslope1 = 0.f, rslope2 = 0.f;  // dx/dy of the edges
  float lstep1 = 0.f, lstep2 = 0.f, rstep1 = 0.f, rstep2 = 0.f;      // slopes times the step
  float dzdx_step = 0.f, dzdy_step = 0.f;
};

struct ToolEdge {
  int32_t v0 = -1, v1 = -1;     // v0 < v1
  int32_t fa = -1, fb = -1;     // the two facets (-1 for none)
};

class Tool {
 public:
  Tool() = default;
  ~Tool();
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  // Chooses the shape from corner radius a, radius b and offset (below) and
  // builds it: 0, 3, 8 or 10.
  //   offset within +-0.01: a = 0 cylinder(b); b = 0 sphere(a); torus(a, b).
  //   larger offset h: a = 0: h > 0 torus(h, b + h), h < 0 cylinder(b + h)
  //   with Z shift -h; b = 0: sphere(a + h); else torus(a + h, b + h) when
  //   h > 0 or a + h > 0, cylinder(b + h) with Z shift -(a + h) otherwise.
  int create(float a, float b, float precision, float offset);
  // 0 built; 8 already built; 10 precision (at least 0.1) not below the
  // radius (NaN radii included); 3 the counts are too large or memory runs out.
  int make_cylinder(float r, float precision);
  int make_sphere(float r, float precision);
  // Falls back to the cylinder of radius b when the precision is not below a.
  int make_torus(float a, float b, float precision);

  void build_edges();
  void prepare_facets();
  // Step-dependent facet data; called when a Z-map binds the tool.
  int bind_step(float step);
  void mark_facets(uint8_t value);

  float a() const { return a_; }
  float b() const { return b_; }
  float reach() const { return reach_; }
  float precision() const { return precision_; }
  uint8_t tag() const { return tag_; }
  float z_shift() const { return zshift_; }
  int32_t n_points() const { return npts_; }
  int32_t n_facets() const { return nfacets_; }
  int32_t n_edges() const { return nedges_; }
  const std::vector<ZPoint>& points() const { return pts_; }
  const std::vector<ToolFacet>& facets() const { return facets_; }
  std::vector<ToolFacet>& facets() { return facets_; }
  const std::vector<ToolEdge>& edges() const { return edges_; }
  ZMap* bound_zmap() const { return zmap_; }
  // Number of leading facets (the top fan) that a stamp can leave out
  // without changing any cell; 0 when the shape does not allow it.
  int32_t redundant_top() const { return top_fan_; }

  // Text exports (CR LF lines): facet list of the tool at rest, swept from
  // the origin by d, swept from p1 to p2; tool path layout placed at p or
  // swept. 0; 7 no facets; 4 the file cannot be opened; 6 a write failed.
  int write_facets(const std::string& name) const;
  int write_swept_from_origin(const std::string& name, float dx, float dy, float dz);
  int write_swept(const std::string& name, const ZPoint& p1, const ZPoint& p2);
  int write_swept(const std::string& name, float x1, float y1, float z1, float x2, float y2,
                  float z2);
  int write_facets_res(const std::string& name, const ZPoint& p) const;
  int write_swept_res(const std::string& name, const ZPoint& p1, const ZPoint& p2);
  int write_swept_res(const std::string& name, float x1, float y1, float z1, float x2, float y2,
                      float z2);

 private:
  friend class ZMap;
  bool built() const { return npts_ != 0 || nfacets_ != 0 || nedges_ != 0; }
  int allocate(double npts, double nfacets, double nedges);
  // Ring of n points of radius rho at height z, from tables of cosines and sines.
  void ring(int32_t& k, float rho, float z, const std::vector<float>& c,
            const std::vector<float>& s);
  // Facets of the listed rings (see tool.cpp).
  void fan_and_bands(int32_t n, int32_t nrings);
  void find_redundant_top(int32_t n);
  // Silhouette triangles of a sweep (marks set as a full sweep does).
  void swept_triangles(const ZPoint* p1, const ZPoint& p2, std::vector<ZPoint>& tri);

  float a_ = 0.f, b_ = 0.f, reach_ = 0.f;
  uint8_t tag_ = 1;
  float precision_ = 0.f;
  int32_t npts_ = 0, nfacets_ = 0, nedges_ = 0;
  std::vector<ZPoint> pts_;
  std::vector<ToolFacet> facets_;
  std::vector<ToolEdge> edges_;
  float zshift_ = 0.f;
  ZMap* zmap_ = nullptr;
  int32_t top_fan_ = 0;
};

}  // namespace zmap
