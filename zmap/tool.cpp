/*
 * Builds a tool as a closed solid of triangles and prepares its facets for scan conversion. create
 * picks one of three builders, which sizes the arrays, lays points ring by ring from the top
 * centre to the bottom centre, then runs fan_and_bands, build_edges, prepare_facets and
 * find_redundant_top in that order. The order matters: normals and edge numbers follow the
 * original corner order, which prepare_facets gives up when it sorts the corners. bind_step needs
 * the finished facets and must be repeated when the grid step changes, since it stores slopes
 * multiplied by that step.
 */
#include "zmap/tool.h"

#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "zmap/zmap.h"

namespace zmap {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kEqual = 0.0001f;
// Largest number of points, facets or edges a builder takes on.
constexpr double kMaxCount = 33554432.0;  // 2^25

bool differ(float a, float b) { return std::fabs(a - b) > kEqual; }

}  // namespace

// Expects corners sorted by rising y, level pairs by rising x. The kind tells scan_kind which
// sides bound the triangle: 1 has a level lower side, 2 a level upper side, 3 and 4 have the
// middle corner on the right and on the left, 0 is level throughout. For (0,0), (4,1), (0,2) nz is
// positive, so the corner at x = 4 is on the right: kind 3.
int facet_kind(float y0, float y1, float y2, float nz) {
  if (differ(y0, y1)) {
    if (differ(y1, y2)) return nz > 0.f ? 3 : 4;
    return 2;
  }
  return differ(y1, y2) ? 1 : 0;
}

Tool::~Tool() {
  // The map's pointer to this tool would dangle; it is left alone if the map now holds another
  // tool.
  if (zmap_ && zmap_->tool_ == this) zmap_->tool_ = nullptr;
  zmap_ = nullptr;
  npts_ = nfacets_ = nedges_ = 0;
  zshift_ = 0.f;
}

// Offsets the radii by h, ignoring an h of at most 0.01 in size. When h uses up the corner radius
// a, a cylinder is built and zshift_ keeps the excess: a = 2, b = 5, h = -3 gives radius 2 and
// zshift_ 1, while h = -1 gives a torus of 1 and 4.
int Tool::create(float a, float b, float precision, float h) {
  zshift_ = 0.f;
  const bool large = std::fabs(h) > 0.01f;
  if (!large) {
    if (a == 0.f) return make_cylinder(b, precision);
    if (b == 0.f) return make_sphere(a, precision);
    return make_torus(a, b, precision);
  }
  if (a == 0.f) {
    // Growing a sharp edge by h rounds it with radius h.
    if (h > 0.f) return make_torus(h, b + h, precision);
    zshift_ = -h;
    return make_cylinder(b + h, precision);
  }
  if (b == 0.f) return make_sphere(a + h, precision);
  if (h > 0.f || a + h > 0.f) return make_torus(a + h, b + h, precision);
  zshift_ = -(a + h);
  return make_cylinder(b + h, precision);
}

int Tool::allocate(double npts, double nfacets, double nedges) {
  // The counts stay doubles until this test, so an infinite or huge one is refused before the
  // casts to int32_t; the negated form refuses NaN too.
  if (!(npts <= kMaxCount && nfacets <= kMaxCount && nedges <= kMaxCount)) return ZB_NO_MEMORY;
  npts_ = static_cast<int32_t>(npts);
  nfacets_ = static_cast<int32_t>(nfacets);
  nedges_ = static_cast<int32_t>(nedges);
  try {
    pts_.assign(static_cast<size_t>(npts_), ZPoint());
    facets_.assign(static_cast<size_t>(nfacets_), ToolFacet());
    edges_.assign(static_cast<size_t>(nedges_), ToolEdge());
  } catch (const std::bad_alloc&) {
    return ZB_NO_MEMORY;
  }
  return ZB_OK;
}

// Writes one point per table entry and leaves k at the next free point, so calls must follow the
// ring order that fan_and_bands assumes.
void Tool::ring(int32_t& k, float rho, float z, const std::vector<float>& c,
                const std::vector<float>& s) {
  for (size_t t = 0; t < c.size(); ++t) pts_[static_cast<size_t>(k++)].set(rho * c[t], rho * s[t], z);
}

namespace {

// Cosines and sines of n equal steps around the axis, to single precision.
bool angle_tables(int32_t n, std::vector<float>& c, std::vector<float>& s) {
  try {
    c.resize(static_cast<size_t>(n));
    s.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t k = 0; k < n; ++k) {
    // Each angle is a multiple of the step, not a running sum, so rounding does not build up
    // around the ring.
    double t = k * (2.0 * kPi / n);
    c[static_cast<size_t>(k)] = static_cast<float>(std::cos(t));
    s[static_cast<size_t>(k)] = static_cast<float>(std::sin(t));
  }
  return true;
}

// Arcs of a circle of radius rho so that no chord's sagitta exceeds p.
double arc_angle(float p, float rho) {
  // Solves sagitta = rho * (1 - cos(t / 2)) for t. The builders ensure p < rho, so t stays below
  // pi and a circle gets at least 3 sides. For p = 0.1 and rho = 5, t is about 0.40 and 2 pi / t =
  // 15.7, which the builders turn into 16 sides.
  return 2.0 * std::acos(1.0 - static_cast<double>(p) / static_cast<double>(rho));
}

}  // namespace

// Top fan over ring 1 .. n (centre point 0), then the bands between nrings
// consecutive rings starting at the top ring (point 1), then the bottom fan
// on the last ring around the last point. The first band is the vertical
// wall (normal made horizontal); the other bands' normals are computed.
void Tool::fan_and_bands(int32_t n, int32_t nrings) {
  int32_t k = 0;
  // The remainder closes the ring: the point after the last is the first.
  auto ring_pt = [&](int32_t r, int32_t t) { return 1 + r * n + (t % n); };
  auto add = [&](int32_t v0, int32_t v1, int32_t v2, int normal_kind) {
    ToolFacet& f = facets_[static_cast<size_t>(k++)];
    f.v[0] = v0;
    f.v[1] = v1;
    f.v[2] = v2;
    if (normal_kind > 0) {
      f.normal.set(0.f, 0.f, normal_kind == 1 ? 1.f : -1.f);
    } else {
      const ZPoint& p0 = pts_[static_cast<size_t>(v0)];
      ZPoint c = (pts_[static_cast<size_t>(v1)] - p0).cross(pts_[static_cast<size_t>(v2)] - p0);
      // In a torus the two top rings can differ by rounding; dropping z keeps the wall exactly
      // vertical, so prepare_facets gives it kind 0.
      if (normal_kind == 0) c.z = 0.f;
      c.normalise();
      f.normal = c;
    }
  };
  for (int32_t t = 0; t < n; ++t) add(ring_pt(0, t), ring_pt(0, t + 1), 0, 1);
  for (int32_t r = 0; r + 1 < nrings; ++r)
    for (int32_t t = 0; t < n; ++t) {
      const int kind = r == 0 ? 0 : -1;
      // Both halves of the quad are wound so that the cross product points out of the solid.
      add(ring_pt(r, t), ring_pt(r + 1, t), ring_pt(r + 1, t + 1), kind);
      add(ring_pt(r, t), ring_pt(r + 1, t + 1), ring_pt(r, t + 1), kind);
    }
  const int32_t last = npts_ - 1;
  for (int32_t t = 0; t < n; ++t) add(ring_pt(nrings - 1, t), last, ring_pt(nrings - 1, t + 1), 2);
  // Two fans of n and nrings - 1 bands of 2n make 2 * n * nrings facets, the number each builder
  // allocates.
  ZMAP_CHECK(k == nfacets_);
}

int Tool::make_cylinder(float r, float precision) {
  if (built()) return ZB_ALREADY_BUILT;
  const float p = precision < 0.1f ? 0.1f : precision;
  precision_ = p;
  // Also refuses NaN, and keeps the argument of acos in arc_angle within range.
  if (!(p < r)) return ZB_REFUSED;
  a_ = 0.f;
  b_ = r;
  reach_ = r;
  const double nd = std::trunc(2.0 * kPi / arc_angle(p, r)) + 1.0;
  if (int st = allocate(2.0 * nd + 2.0, 4.0 * nd, 6.0 * nd); st != ZB_OK) return st;
  const int32_t n = static_cast<int32_t>(nd);
  // Euler's formula for a closed solid: 16 sides give 34 points, 64 facets and 96 edges.
  ZMAP_CHECK(nedges_ == (npts_ + nfacets_ - 2));
  std::vector<float> c, s;
  if (!angle_tables(n, c, s)) return ZB_NO_MEMORY;
  int32_t k = 0;
  pts_[static_cast<size_t>(k++)].set(0.f, 0.f, r);
  ring(k, r, r, c, s);
  ring(k, r, 0.f, c, s);
  pts_[static_cast<size_t>(k++)].set(0.f, 0.f, 0.f);
  ZMAP_CHECK(k == npts_);
  fan_and_bands(n, 2);
  build_edges();
  prepare_facets();
  find_redundant_top(n);
  return ZB_OK;
}

int Tool::make_sphere(float r, float precision) {
  if (built()) return ZB_ALREADY_BUILT;
  const float p = precision < 0.1f ? 0.1f : precision;
  precision_ = p;
  if (!(p < r)) return ZB_REFUSED;
  a_ = r;
  b_ = 0.f;
  reach_ = r;
  const double fd = std::trunc((kPi / 2.0) / arc_angle(p, r)) + 1.0;
  const double q = 4.0 * fd;
  if (int st = allocate((fd + 1.0) * q + 2.0, 2.0 * (fd + 1.0) * q, 3.0 * (fd + 1.0) * q);
      st != ZB_OK)
    return st;
  const int32_t f = static_cast<int32_t>(fd);
  const double astep = (kPi / 2.0) / f;
  ZMAP_CHECK(nedges_ == (npts_ + nfacets_ - 2));
  std::vector<float> c, s;
  if (!angle_tables(4 * f, c, s)) return ZB_NO_MEMORY;
  int32_t k = 0;
  pts_[static_cast<size_t>(k++)].set(0.f, 0.f, r);
  ring(k, r, r, c, s);
  float zlast = 0.f;
  for (int32_t l = 0; l < f; ++l) {
    // At l = 0 the cosine is exactly 1, so this ring repeats the top ring's x and y, as
    // find_redundant_top requires.
    const float rho = r * static_cast<float>(std::cos(l * astep));
    zlast = -(r * static_cast<float>(std::sin(l * astep)));
    ring(k, rho, zlast, c, s);
  }
  pts_[static_cast<size_t>(k++)].set(0.f, 0.f, zlast);
  ZMAP_CHECK(k == npts_);
  fan_and_bands(4 * f, f + 1);
  build_edges();
  prepare_facets();
  find_redundant_top(4 * f);
  return ZB_OK;
}

int Tool::make_torus(float a, float b, float precision) {
  if (built()) return ZB_ALREADY_BUILT;
  const float p = precision < 0.1f ? 0.1f : precision;
  // A corner radius within the precision is not worth facets, so a plain cylinder stands in.
  if (!(p < a)) return make_cylinder(b, precision);
  precision_ = p;
  if (!(p < b)) return ZB_REFUSED;
  a_ = a;
  b_ = b;
  reach_ = b;
  const double nd = std::trunc(2.0 * kPi / arc_angle(p, b)) + 1.0;
  const double md = std::trunc((kPi / 2.0) / arc_angle(p, a)) + 1.0;
  if (int st = allocate((md + 2.0) * nd + 2.0, 2.0 * (md + 2.0) * nd, 3.0 * (md + 2.0) * nd);
      st != ZB_OK)
    return st;
  const int32_t n = static_cast<int32_t>(nd), m = static_cast<int32_t>(md);
  const double phi = (kPi / 2.0) / m;
  ZMAP_CHECK(nedges_ == (npts_ + nfacets_ - 2));
  std::vector<float> c, s;
  if (!angle_tables(n, c, s)) return ZB_NO_MEMORY;
  int32_t k = 0;
  pts_[static_cast<size_t>(k++)].set(0.f, 0.f, b);
  ring(k, b, b, c, s);
  // Both ends of the quarter arc get a ring, so m steps give m + 1 rings, m + 2 with the top one.
  for (int32_t j = 0; j <= m; ++j) {
    // At j = 0 this is a + (b - a), which can round to a neighbour of b; find_redundant_top then
    // keeps the fan.
    const float rho = a * static_cast<float>(std::cos(j * phi)) + (b - a);
    const float z = -(a * static_cast<float>(std::sin(j * phi)));
    ring(k, rho, z, c, s);
  }
  pts_[static_cast<size_t>(k++)].set(0.f, 0.f, -a);
  ZMAP_CHECK(k == npts_);
  fan_and_bands(n, m + 2);
  build_edges();
  prepare_facets();
  find_redundant_top(n);
  return ZB_OK;
}

void Tool::build_edges() {
  // Same order as a linear search of the edges found so far: a new side is
  // appended when first seen.
  std::unordered_map<uint64_t, int32_t> seen;
  seen.reserve(static_cast<size_t>(nedges_) * 2);
  int32_t ne = 0;
  for (int32_t fi = 0; fi < nfacets_; ++fi) {
    const ToolFacet& f = facets_[static_cast<size_t>(fi)];
    for (int side = 0; side < 3; ++side) {
      int32_t a = f.v[side], b = f.v[(side + 1) % 3];
      if (b < a) std::swap(a, b);
      // With the smaller point number in the upper half, both facets on a side form the same key
      // whichever way they run along it.
      const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 |
                           static_cast<uint32_t>(b);
      auto [it, fresh] = seen.emplace(key, ne);
      if (fresh) {
        ZMAP_CHECK(ne < nedges_);
        ToolEdge& e = edges_[static_cast<size_t>(ne++)];
        e.v0 = a;
        e.v1 = b;
        e.fa = fi;
      } else {
        ToolEdge& e = edges_[static_cast<size_t>(it->second)];
        if (e.fa == -1)
          e.fa = fi;
        else
          e.fb = fi;
      }
    }
  }
  ZMAP_CHECK(ne == nedges_);
}

void Tool::prepare_facets() {
  for (ToolFacet& f : facets_) {
    // Vertical facets cover no samples; they keep kind 0 and their corners stay unsorted.
    if (std::fabs(f.normal.z) < kEqual) {
      f.kind = 0;
      continue;
    }
    static constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // These three compare-and-swap steps sort the corners by the same rule as order_points.
    for (const auto& pr : pairs) {
      const ZPoint& p = pts_[static_cast<size_t>(f.v[pr[0]])];
      const ZPoint& q = pts_[static_cast<size_t>(f.v[pr[1]])];
      if (p.y - q.y > kEqual || (!differ(p.y, q.y) && q.x < p.x)) std::swap(f.v[pr[0]], f.v[pr[1]]);
    }
    const ZPoint& p0 = pts_[static_cast<size_t>(f.v[0])];
    const ZPoint& p1 = pts_[static_cast<size_t>(f.v[1])];
    const ZPoint& p2 = pts_[static_cast<size_t>(f.v[2])];
    // Sorting may reverse the winding, so plane can point opposite to normal. facet_kind needs
    // this sign to place the middle corner; the slopes below come out the same for either sign.
    f.plane = ((p1 - p0).cross(p2 - p0)).unit();
    f.kind = static_cast<uint8_t>(facet_kind(p0.y, p1.y, p2.y, f.plane.z));
    if (f.kind != 0) {
      f.dzdx = -f.plane.x / f.plane.z;
      f.dzdy = -f.plane.y / f.plane.z;
    }
  }
}

int Tool::bind_step(float s) {
  auto slope = [&](const ToolFacet& f, int a, int b) {
    const ZPoint& p = pts_[static_cast<size_t>(f.v[a])];
    const ZPoint& q = pts_[static_cast<size_t>(f.v[b])];
    // The kind guarantees that the sides passed here are not level, so the divisor is not zero.
    return (q.x - p.x) / (q.y - p.y);
  };
  for (ToolFacet& f : facets_) {
    if (f.kind < 1 || f.kind > 4) continue;
    // A slope of 0.5 with s = 0.2 changes the height by 0.1 per column; scan_facet copies both
    // products.
    f.dzdx_step = f.dzdx * s;
    f.dzdy_step = f.dzdy * s;
    switch (f.kind) {
      case 1:
        f.lslope1 = slope(f, 0, 2);
        f.rslope1 = slope(f, 1, 2);
        break;
      case 2:
        f.lslope1 = slope(f, 0, 1);
        f.rslope1 = slope(f, 0, 2);
        break;
      case 3:
        f.lslope1 = slope(f, 0, 2);
        f.rslope1 = slope(f, 0, 1);
        f.rslope2 = slope(f, 1, 2);
        break;
      default:
        f.lslope1 = slope(f, 0, 1);
        f.lslope2 = slope(f, 1, 2);
        f.rslope1 = slope(f, 0, 2);
        break;
    }
    f.lstep1 = f.lslope1 * s;
    f.lstep2 = f.lslope2 * s;
    f.rstep1 = f.rslope1 * s;
    f.rstep2 = f.rslope2 * s;
  }
  return ZB_OK;
}

// The top fan (the first n facets) lies above the rest of the solid. A stamp
// may leave it out when the downward facets cover exactly the same samples:
// the ring below the top ring has the same x and y bit for bit (so the two
// outlines snap and split their samples alike), and no downward facet is
// steep enough for the scan conversion to pass it over.
void Tool::find_redundant_top(int32_t n) {
  top_fan_ = 0;
  if (n <= 0 || npts_ < 1 + 2 * n) return;
  for (int32_t k = 0; k < n; ++k) {
    const ZPoint& t = pts_[static_cast<size_t>(1 + k)];
    const ZPoint& r = pts_[static_cast<size_t>(1 + n + k)];
    if (std::memcmp(&t.x, &r.x, sizeof t.x) != 0 || std::memcmp(&t.y, &r.y, sizeof t.y) != 0)
      return;
  }
  for (int32_t k = 0; k < nfacets_; ++k) {
    const ToolFacet& f = facets_[static_cast<size_t>(k)];
    const bool top = k < n;
    // Tests normal, not plane, whose sign depends on the sorting.
    if (top != (f.normal.z > 0.f)) return;  // the fan is the only upward part
    // The limit is ten times the 0.001 at which scan_triangle skips a facet, which leaves room for
    // rounding.
    if (!top && f.kind != 0 && !(std::fabs(f.plane.z) >= 0.01f)) return;
  }
  top_fan_ = n;
}

// A value set here lasts until the next swept_triangles, which marks every facet anew by its
// direction.
void Tool::mark_facets(uint8_t value) {
  for (ToolFacet& f : facets_) f.mark = value;
}

}  // namespace zmap
