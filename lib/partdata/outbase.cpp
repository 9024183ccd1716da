// The tool dropped on the part: contact tables for a query plane, heights
// from them, point and profile queries, and the grid that lets a query visit
// only the facets its band can reach.
#include "partdata/outbase.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "partdata/libbase.h"
#include "partdata/reperef.h"
#include "partdata/reperes.h"
#include "platform/platform.h"
#include "recio/recio.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Samples of one edge at most (an edge longer than a million sample spacings
// is sampled at that many points).
constexpr int kMaxSamples = 1000000;
// Coordinates (calculation frame) beyond which a facet is taken from the file
// on every query instead of the grid.
constexpr float kWildCoord = 40000.0f;
// A facet of the grid that covers more cells than this is visited by every
// query whose entry counts.
constexpr int kBigCells = 256;

// Room beyond the reach of the samples that the sampling window leaves for
// rounding.
constexpr float kWindowSlack = 0.01f;

// The matrix that stands for no rotation.
constexpr float kNoRotation[9] = {LB_NO_ROTATION, 0, 0, 0, 0, 0, 0, 0, 0};

struct Tool {
  float rc = 0.0f, r = 0.0f;
  float matrix[9] = {LB_NO_ROTATION, 0, 0, 0, 0, 0, 0, 0, 0};
};
Tool tool;
bool use_index = true;
bool use_shortcuts = true;
int fast_pieces = 0;  // profile pieces served by the tool's grid

// Tables of the queries, rebuilt by each one.
float facet_table[OB_MAX_PAIRS * OB_ENTRY];
float edge_table[OB_MAX_EDGES * OB_ENTRY];
float facet_buf[LB_MAX_POINTS * 3];

bool no_rotation(const float* m) { return m[0] == LB_NO_ROTATION; }

// ---- One facet of one entry.

struct EntryCtx {
  float e = 0;        // thickness
  float rho = 0;      // sphere radius of the samples
  float spacing = 0;  // sample spacing along the edges
  // Sampling window: the query's window (half-width A + R around the plane
  // and the band) widened by ext, so that it holds every sample whose sphere
  // reaches the tool: a sample stands for a sphere of radius rho, which
  // reaches R + rho from the axis, beyond A + R + e.
  float ext = 0;
  float wxl = 0, wxh = 0, wyl = 0, wyh = 0;
};

struct Query {
  float a, r, x, xlow, xhigh, ylow, yhigh;
  const float* m;
  float* facets;
  int* nfacets;
  float* edges;
  int* nedges;
  int* status;
};

Query make_query(const float* a, const float* r, const float* x, float* facets, int* nfacets,
                 float* edges, int* nedges, const float* ylow, const float* yhigh,
                 const float* m, int* status) {
  Query q{*a, *r, *x, 0, 0, *ylow, *yhigh, m, facets, nfacets, edges, nedges, status};
  q.xlow = q.x - q.a - q.r;
  q.xhigh = q.x + q.a + q.r;
  return q;
}

// What an entry of thickness e needs for the corner radius a and the radius
// r, whatever the query's place.
EntryCtx entry_base(float a, float r, float e) {
  EntryCtx c;
  c.e = e;
  c.rho = LB_MARGIN + e + a;
  if (c.rho < 0.2f) c.rho = 0.2f;
  const float ea = e + a;
  c.spacing = 2.0f * std::sqrt(c.rho * c.rho - ea * ea);
  // The reach R + rho less A + R, and some room for rounding; never less
  // than the thickness.
  c.ext = std::max(e, c.rho - a - std::min(r, 0.0f)) + kWindowSlack;
  return c;
}

void entry_window(const Query& q, EntryCtx* c) {
  c->wxl = q.xlow - c->ext;
  c->wxh = q.xhigh + c->ext;
  c->wyl = q.ylow - c->ext;
  c->wyh = q.yhigh + c->ext;
}

EntryCtx entry_ctx(const Query& q, float e) {
  EntryCtx c = entry_base(q.a, q.r, e);
  entry_window(q, &c);
  return c;
}

// Intervals of an edge of length len: trunc(len / spacing) + 1, the ends
// only when the spacing is no positive number, at most kMaxSamples.
int edge_intervals(float len, float spacing) {
  if (!(spacing > 0.0f)) return 1;
  const float n = len / spacing;
  if (!(n < static_cast<float>(kMaxSamples))) return std::isnan(n) ? 1 : kMaxSamples;
  return static_cast<int>(n) + 1;
}

// lb_rotate of count points, each as one vector of its three results:
// the same products and sums in the same order.
inline void rotate_points(const float* m, const float* src, int count, float* out) {
#if defined(__SSE2__)
  const __m128 c0 = _mm_setr_ps(m[0], m[3], m[6], 0.0f), c1 = _mm_setr_ps(m[1], m[4], m[7], 0.0f),
               c2 = _mm_setr_ps(m[2], m[5], m[8], 0.0f);
  for (int i = 0; i < count; ++i) {
    const float* p = src + 3 * i;
    float* o = out + 3 * i;
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p[0])), _mm_mul_ps(c1, _mm_set1_ps(p[1]))),
                                _mm_mul_ps(c2, _mm_set1_ps(p[2])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_castps_si128(r));
    _mm_store_ss(o + 2, _mm_movehl_ps(r, r));
  }
#else
  for (int i = 0; i < count; ++i) lb_rotate(m, src + 3 * i, out + 3 * i);
#endif
}

// The entry box in the query frame (x low, x high, y low, y high), from the
// frame-1 box and its corners in the calculation frame.
void query_box(const float* corners_calc, const float* zraw, const float* m, float* box) {
  float t[8][3];
  const bool rot = !no_rotation(m);
  auto corners = [&](int i) {
    if (rot) {
      rotate_points(m, corners_calc + 3 * i, 4, t[i]);
    } else {
      std::memcpy(t[i], corners_calc + 3 * i, 4 * sizeof t[i]);
    }
  };
  int used = 4;
  bool moved = false;
  corners(0);
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(t[i][2] - zraw[i]) > 0.001f) moved = true;
  }
  if (moved) {
    corners(4);
    used = 8;
  }
  box[0] = box[1] = t[0][0];
  box[2] = box[3] = t[0][1];
  for (int i = 1; i < used; ++i) {
    box[0] = std::min(box[0], t[i][0]);
    box[1] = std::max(box[1], t[i][0]);
    box[2] = std::min(box[2], t[i][1]);
    box[3] = std::max(box[3], t[i][1]);
  }
}

// Whether an entry's box (query frame) meets its sampling window.
bool entry_counts(const EntryCtx& c, const float* box) {
  return box[1] >= c.wxl && box[0] <= c.wxh && box[3] >= c.wyl && box[2] <= c.wyh;
}

// The eight corners of an entry box: the four the query always takes, then
// the other four.
void box_corners(float xl, float xh, float yl, float yh, float z1, float z2, float* c,
                 float* zr) {
  const float v[8][3] = {{xl, yl, z2}, {xh, yl, z1}, {xh, yh, z2}, {xl, yh, z1},
                         {xl, yl, z1}, {xh, yl, z2}, {xh, yh, z1}, {xl, yh, z2}};
  for (int i = 0; i < 8; ++i) {
    c[3 * i] = v[i][0];
    c[3 * i + 1] = v[i][1];
    c[3 * i + 2] = v[i][2];
    zr[i] = v[i][2];
  }
}

// An enabled index entry of the model, as lidim gives it; stop is its end
// bounded by the values the model holds.
struct ModelEntry {
  int first, end, stop, v10, ent;
  float xl, xh, yl, yh, z1, z2, e;
};

// Entry k; false when it is disabled.
bool model_entry(int k, ModelEntry* me) {
  lidim(&k, &me->first, &me->end, &me->xl, &me->xh, &me->yl, &me->yh, &me->z1, &me->z2, &me->e,
        &me->v10, &me->ent);
  if (me->first == 0) return false;
  me->stop = static_cast<int>(std::min<std::int64_t>(me->end, lb_value_count() + 1LL));
  return true;
}

// The eight corners of an entry's box (box_corners) taken into the
// calculation frame, and their raw heights.
void entry_corners(const ModelEntry& me, float* corners, float* zr) {
  box_corners(me.xl, me.xh, me.yl, me.yh, me.z1, me.z2, corners, zr);
  int st = 0;
  const int cad = 1;
  for (int i = 0; i < 8; ++i) rep_to_calc_f(&cad, corners + 3 * i, corners + 3 * i, &st);
}

// Where the corner's centre stands, relative to a facet point, when the
// tool (corner radius a, radius r) touches the facet of normal n offset by
// the thickness e.
void offset_shift(const float* n, float e, float a, float r, float* shift) {
  float nx = n[0], ny = n[1], nz = n[2];
  if (nz < 0.0f) {
    nx = -nx;
    ny = -ny;
    nz = -nz;
  }
  const float ea = e + a;
  float sx = ea * nx, sy = ea * ny;
  const float sz = ea * nz;
  if (r > 0.0f) {
    const float h = std::sqrt(nx * nx + ny * ny);
    if (h > 0.001f) {
      sx = sx + r * (nx / h);
      sy = sy + r * (ny / h);
    }
  }
  shift[0] = sx;
  shift[1] = sy;
  shift[2] = sz;
}

// The offset shift of a facet of the entry in the query frame (its normal fn
// in the calculation frame turned first).
void query_shift(const Query& q, bool rot, const EntryCtx& c, const float* fn, float* shift) {
  float n[3];
  if (rot) {
    lb_rotate(q.m, fn, n);
  } else {
    std::memcpy(n, fn, sizeof n);
  }
  offset_shift(n, c.e, q.a, q.r, shift);
}

// One entry of the edge table from a sample at (y, z), dx from the query
// plane: a torus keeps the sphere's radius and dx^2, the other tools the
// half chord of the sphere in the plane.
[[gnu::always_inline]] inline void store_edge_entry(float* ent, float sy, float sz, float ddx, float rho,
                                                    bool torus) {
  ent[0] = sy;
  ent[1] = sz;
  if (torus) {
    ent[2] = rho;
    ent[3] = ddx * ddx;
  } else {
    ent[2] = std::sqrt(rho * rho - ddx * ddx);
    ent[3] = 0.0f;
  }
}

// The samples k = 0 .. ns of the edge from (px, py, pz) along (dx, dy, dz)
// that lie in the window (x low, x high, y low, y high) and within reach
// (dx^2 at most reach2) of the plane X = qx, in order of k: emit(y, z, dx)
// for each. Four samples at a time, with the arithmetic of one. With
// repeat, the last sample is left out when its x, y and z are those three
// floats bit for bit, none of them -0.
struct SampleWindow {
  float wxl, wxh, wyl, wyh, qx, reach2;
};

inline bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// A float at most v (at least v): v rounded, moved by one step where the
// rounding went the other way (no number stays one).
inline float float_below(double v) {
  const float f = static_cast<float>(v);
  if (!(static_cast<double>(f) > v)) return f;
  if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
  const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
  return std::bit_cast<float>(f > 0.0f ? b - 1 : b + 1);
}
inline float float_above(double v) { return -float_below(-v); }

template <class Emit>
inline bool sample_edge(const SampleWindow& w, float px, float py, float pz, float dx, float dy,
                        float dz, int ns, Emit&& emit, const float* repeat = nullptr) {
  const float fns = static_cast<float>(ns);
  const int last = repeat ? ns - 1 : ns;
  int k = 0;
#if defined(__SSE2__)
  if (last >= 3) {
    const __m128 vfns = _mm_set1_ps(fns), vpx = _mm_set1_ps(px), vpy = _mm_set1_ps(py),
                 vpz = _mm_set1_ps(pz), vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy),
                 vdz = _mm_set1_ps(dz), wxl = _mm_set1_ps(w.wxl), wxh = _mm_set1_ps(w.wxh),
                 wyl = _mm_set1_ps(w.wyl), wyh = _mm_set1_ps(w.wyh), vqx = _mm_set1_ps(w.qx),
                 vr2 = _mm_set1_ps(w.reach2);
    for (; k + 3 <= last; k += 4) {
      const __m128 kv = _mm_set_ps(static_cast<float>(k + 3), static_cast<float>(k + 2),
                                   static_cast<float>(k + 1), static_cast<float>(k));
      const __m128 t = _mm_div_ps(kv, vfns);
      const __m128 sx = _mm_add_ps(vpx, _mm_mul_ps(t, vdx));
      const __m128 sy = _mm_add_ps(vpy, _mm_mul_ps(t, vdy));
      const __m128 ddx = _mm_sub_ps(sx, vqx);
      const __m128 in = _mm_and_ps(
          _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(sx, wxl), _mm_cmple_ps(sx, wxh)),
                     _mm_and_ps(_mm_cmpge_ps(sy, wyl), _mm_cmple_ps(sy, wyh))),
          _mm_cmple_ps(_mm_mul_ps(ddx, ddx), vr2));
      int mask = _mm_movemask_ps(in);
      if (mask == 0) continue;
      const __m128 sz = _mm_add_ps(vpz, _mm_mul_ps(t, vdz));
      alignas(16) float ay[4], az[4], ad[4];
      _mm_store_ps(ay, sy);
      _mm_store_ps(az, sz);
      _mm_store_ps(ad, ddx);
      for (int l = 0; l < 4; ++l) {
        if ((mask >> l) & 1) {
          if (!emit(ay[l], az[l], ad[l])) return false;
        }
      }
    }
  }
#endif
  for (; k <= last; ++k) {
    // k / ns, which is 0 exactly for k = 0 (ns is 1 at least).
    const float t = k == 0 ? 0.0f : static_cast<float>(k) / fns;
    const float sx = px + t * dx;
    const float sy = py + t * dy;
    if (!(sx >= w.wxl && sx <= w.wxh && sy >= w.wyl && sy <= w.wyh)) continue;
    const float ddx = sx - w.qx;
    if (!(ddx * ddx <= w.reach2)) continue;
    if (!emit(sy, pz + t * dz, ddx)) return false;
  }
  if (repeat) {
    const float t = 1.0f;  // ns / ns
    const float sx = px + t * dx, sy = py + t * dy, sz = pz + t * dz;
    const auto minus_zero = [](float v) { return std::bit_cast<std::uint32_t>(v) == 0x80000000u; };
    if (same_bits(sx, repeat[0]) && same_bits(sy, repeat[1]) && same_bits(sz, repeat[2]) &&
        !(minus_zero(sx) || minus_zero(sy) || minus_zero(sz))) {
      return true;
    }
    if (!(sx >= w.wxl && sx <= w.wxh && sy >= w.wyl && sy <= w.wyh)) return true;
    const float ddx = sx - w.qx;
    if (!(ddx * ddx <= w.reach2)) return true;
    if (!emit(sy, sz, ddx)) return false;
  }
  return true;
}

// The samples of every edge of a facet (points in the query frame) that
// reaches the entry's window in X, as the tables take them: emit(y, z, dx)
// for each, within reach of the plane X = qx. False when emit stops.
// With once (finite points only), an edge's last sample is left out when it
// repeats the first of the next edge that is sampled (the first after the
// last edge): emit sees it there, as often as emit needs to.
template <bool once = false, class Emit>
inline bool sample_facet_edges(const EntryCtx& c, float qx, float reach, const float* pts, int count,
                               Emit&& emit) {
  const SampleWindow win{c.wxl, c.wxh, c.wyl, c.wyh, qx, reach * reach};
  for (int i = 0; i + 1 < count; ++i) {
    const float* p = pts + 3 * i;
    const float* s = p + 3;
    const float px = p[0], sx0 = s[0];
    if (px < c.wxl && sx0 < c.wxl) continue;
    if (px > c.wxh && sx0 > c.wxh) continue;
    if (px > LB_UNDEFINED || sx0 > LB_UNDEFINED) continue;
    const float py = p[1], pz = p[2];
    const float ex = sx0 - px, ey = s[1] - py, ez = s[2] - pz;
    const float len = std::sqrt(ex * ex + ey * ey + ez * ez);
    const int ns = edge_intervals(len, c.spacing);
    if constexpr (once) {
      // The first sample of the next edge is its first point np + 0 * d: np
      // itself for finite points, but for a -0 that may turn +0 (which
      // sample_edge does not take for a repeat). An edge left out for its x
      // gives no sample at these floats either.
      const float* np = i + 2 < count ? s : pts;
      const bool sampled = !(np[0] > LB_UNDEFINED || np[3] > LB_UNDEFINED);
      if (!sample_edge(win, px, py, pz, ex, ey, ez, ns, emit, sampled ? np : nullptr)) return false;
    } else {
      if (!sample_edge(win, px, py, pz, ex, ey, ez, ns, emit)) return false;
    }
  }
  return true;
}

// Samples the edges of one facet (query frame) into the edge table, offsets
// it and appends its section. False when the query must stop (status 1).
bool process_facet(const Query& q, const EntryCtx& c, float* pts, int count, float* n) {
  bool reached = false;
  const bool torus = q.r > 0.0f;
  // Locals, so that the stores into the edge table need not reload them.
  const float wxl = c.wxl, wxh = c.wxh, wyl = c.wyl, wyh = c.wyh;
  const float rho = c.rho, spacing = c.spacing, qx = q.x;
  // A sample farther than rho + R from the plane X = x cannot touch the tool
  // (and for R = 0 would have no h).
  const float reach = torus ? rho + q.r + kWindowSlack : rho, reach2 = reach * reach;
  const SampleWindow win{wxl, wxh, wyl, wyh, qx, reach2};
  int ne = *q.nedges;
  float* const edges = q.edges;
  for (int i = 0; i + 1 < count; ++i) {
    const float* p = pts + 3 * i;
    const float* s = p + 3;
    const float px = p[0], sx0 = s[0];
    if (px < wxl && sx0 < wxl) continue;
    if (px > wxh && sx0 > wxh) continue;
    if (px > LB_UNDEFINED || sx0 > LB_UNDEFINED) continue;
    reached = true;
    const float py = p[1], pz = p[2];
    const float dx = sx0 - px, dy = s[1] - py, dz = s[2] - pz;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const int ns = edge_intervals(len, spacing);
    const bool fits = sample_edge(win, px, py, pz, dx, dy, dz, ns, [&](float sy, float sz, float ddx) {
      if (ne >= OB_MAX_EDGES) return false;
      store_edge_entry(edges + OB_ENTRY * ne, sy, sz, ddx, rho, torus);
      ++ne;
      return true;
    });
    if (!fits) {
      *q.nedges = ne;
      recio::write(recio::CONSOLE) << "ncermax ";
      *q.status = 1;
      return false;
    }
  }
  *q.nedges = ne;
  if (!reached) return true;

  // Offset: where the corner's centre stands when the tool touches the plane.
  float s[3];
  offset_shift(n, c.e, q.a, q.r, s);
  // A polygon all of whose points lie clearly on one side of the plane
  // (farther than the 0.001 by which secpoly moves a point) has no crossing:
  // its section adds nothing.
  const float below = q.x - 0.01f, above = q.x + 0.01f;
  bool all_below = true, all_above = true;
  for (int i = 0; i < count; ++i) {
    float* p = pts + 3 * i;
    if (!(p[0] > LB_UNDEFINED)) {
      p[0] = p[0] + s[0];
      p[1] = p[1] + s[1];
      p[2] = p[2] + s[2];
    }
    if (!(p[0] < below)) all_below = false;
    if (!(p[0] > above)) all_above = false;
  }
  if (*q.nfacets > OB_PAUSE_PAIRS) recio::pause();
  if (all_below || all_above) return true;
  if (secpoly(pts, &count, &q.x, q.facets, q.nfacets, OB_MAX_PAIRS) != 0) {
    *q.status = 1;
    return false;
  }
  return true;
}

// Reads the facet at index into buf and takes it into the query frame.
void read_query_facet(float* buf, int* index, int* count, float* n, const float* m) {
  lifacet(buf, count, index, n);
  for (int i = 0; i < *count; ++i) {
    float* p = buf + 3 * i;
    if (p[0] <= LB_UNDEFINED) ptquery(p, p + 1, p + 2, p, p + 1, p + 2, m);
  }
  vecquery(n, n + 1, n + 2, n, n + 1, n + 2, m);
}

void scan(const Query& q) {
  const int n = lb_records();
  for (int k = 2; k <= n; ++k) {
    ModelEntry me;
    if (!model_entry(k, &me)) continue;
    float corners[24], zr[8], box[4];
    entry_corners(me, corners, zr);
    query_box(corners, zr, q.m, box);
    const EntryCtx c = entry_ctx(q, me.e);
    if (!entry_counts(c, box)) continue;
    int index = me.first;
    while (index < me.stop) {
      int count = 0;
      float nv[3];
      read_query_facet(facet_buf, &index, &count, nv, q.m);
      if (!process_facet(q, c, facet_buf, count, nv)) return;
    }
  }
}

// ---- The grid over the facets (calculation frame).

struct CEntry {
  float e = 0;
  float corners[24] = {};  // calculation frame
  float zraw[8] = {};
  float box_plain[4] = {};  // query box without rotation
  float cx = 0, cy = 0, rad = 0;  // a disc holding the corners (calculation frame)
  bool wild = false;        // holds a facet read from the file
  std::int64_t pairs = 0;   // pieces of section its facets can give at most
  int most = 0;             // pieces of section one of its facets can give at most
  // Its facets' lowest and highest x (calculation frame), each ascending.
  std::vector<float> xlows, xhighs;
};

// What the first look of a turned query at an entry reads, side by side:
// the disc of its corners and the centre and half sides of its box without
// rotation, with room for the rounding of the box turned.
struct EntryDisc {
  double ox, oy, hx, hy, room;
  float cx, cy, rad;
};

// What gather reads of an entry that counts, side by side.
struct EntryMark {
  std::int64_t pairs;  // as CEntry
  float e;
  bool wild;
};

struct CFacet {
  int entry = 0;     // index into entries
  int pt = 0;        // first point in pts (-1: wild, read from the file)
  int count = 0;
  int index = 0;     // its index in base.res (wild facets)
  float n[3] = {};   // calculation frame
  float box[4] = {};  // x low, x high, y low, y high (calculation frame)
  float zmax = 0;     // highest point
  float perim = 0;    // length of its edges
};

// A facet as a cell of the grid lists it: what the first look at it needs,
// side by side, so that a query reads the cells it visits in one sweep.
struct CRef {
  float box[4];         // the facet's box (calculation frame)
  float n[3];           // its normal (calculation frame)
  int id;               // index into facets
  int entry;            // index into entries
  int pt;               // first point in pts
  int count;            // points
  std::uint16_t c[4];   // its cells: x first, x last, y first, y last
  float zmax;           // its highest point
  float perim;          // the length of its edges
};

struct RefHead {
  float zmax;
  std::uint32_t first;  // as first_cells
  float box[4];
  int entry, pt, count;
  int id;  // index into facets
};

struct CellHead {
  float box[4];
  float zmax;
};

// What a profile piece reads of a facet, in one cache line: as RefHead,
// and for a closed triangle not too steep its plane z = p0 + gx X + gy Y
// (calculation frame) with len / |nz| (s1) and the normal's horizontal
// part / |nz| (s2) of its normal (s1 -1 for any other facet), and the
// largest |x| or |y| (vmax) and |z| (zabs) of its points.
struct alignas(64) PieceHead {
  float zmax;
  float box[4];
  int entry, pt, count, id;
  float p0, gx, gy, s1, s2, vmax, zabs;
};

// The head of a cell listing the refs b .. e (highest first): the union of
// their boxes (inf, -inf when empty) and the first one's highest point.
template <class It>
CellHead cell_head(It b, It e) {
  CellHead ch;
  ch.box[0] = ch.box[2] = kInf;
  ch.box[1] = ch.box[3] = -kInf;
  ch.zmax = b < e ? b->zmax : -kInf;
  for (It it = b; it < e; ++it) {
    ch.box[0] = std::min(ch.box[0], it->box[0]);
    ch.box[1] = std::max(ch.box[1], it->box[1]);
    ch.box[2] = std::min(ch.box[2], it->box[2]);
    ch.box[3] = std::max(ch.box[3], it->box[3]);
  }
  return ch;
}

struct Grid {
  bool built = false;
  unsigned generation = 0;
  int frame_status = 0;
  float frame_m[16] = {};
  float factor = 0;

  std::vector<CEntry> entries;
  std::vector<EntryDisc> discs;  // of each entry
  std::vector<EntryMark> emarks;  // of each entry
  // The large tables a query reads at random (see platform::LargeVector).
  platform::LargeVector<CFacet> facets;
  platform::LargeVector<float> pts;
  float tol = 0.01f;
  float hmax = 0.0f;  // largest horizontal length of a grid facet's normal

  float x0 = 0, y0 = 0, cell = 1;
  int nx = 0, ny = 0;
  platform::LargeVector<int> start;   // CSR: cells' first entries in refs (nx * ny + 1)
  platform::LargeVector<CRef> refs;
  // The first cells of each ref's facet (x | y << 16), side by side: what a
  // query reads of every ref it passes.
  platform::LargeVector<std::uint32_t> first_cells;
  std::vector<int> always;  // big and wild facets, ascending
  // What a point query reads of each ref it passes, side by side (the
  // cells' order): the highest point, the first cells and the box.
  platform::LargeVector<RefHead> heads;
  // Of each cell: the union of its refs' boxes (an empty cell holds inf,
  // -inf), so that no ref of the cell lies nearer a point, and its first
  // ref's highest point.
  platform::LargeVector<CellHead> cell_heads;
  // The same facets listed once each, in the cell of their box's centre,
  // highest first, for profile pieces (made by their first piece): their
  // heads, each cell's union of boxes and highest point, and how far a box
  // reaches beyond its centre at most.
  bool centre_built = false;
  platform::LargeVector<int> centre_start;
  platform::LargeVector<PieceHead> centre_heads;
  std::vector<PieceHead> always_heads;
  platform::LargeVector<CellHead> centre_cells;
  float centre_reach = 0;

  // Per-query work areas (kept between queries).
  std::vector<std::uint32_t> active;
  std::vector<EntryCtx> ctx;
  // What the entries need for the corner radius and radius last queried.
  std::vector<EntryCtx> base;
  float base_a = 0, base_r = 0;
  bool base_set = false;
  // Facets a query takes: facet id (high half) and the index of its ref, or
  // -1 for a facet of the always list (low half).
  std::vector<std::uint64_t> cand;
  std::vector<int> row_lo, row_hi;  // cells of each row a turned query visits
  float q_emax = 0, q_eamax = 0, q_wmax = 0;  // of the entries the last query marked
  // The entries by their boxes without rotation, in a coarse grid of their
  // own: the entries whose box meets each cell, with the first cell of each
  // (x | y << 16), and those whose box is no finite one or covers many
  // cells (tested always).
  float ex0 = 0, ey0 = 0, ecell = 1;
  int enx = 0, eny = 0;
  std::vector<int> estart, eids, ealways;
  std::vector<std::uint32_t> efirst;
  // The same cells listing each entry whose disc is a finite one once, in
  // the cell of its centre, by classes of radius (each class with its
  // largest radius), so that small discs are not looked for as far as the
  // largest; the other entries are tested by every turned query.
  struct DiscClass {
    double rad = 0.0;
    std::vector<int> start, ids;
  };
  std::vector<DiscClass> dclasses;
  std::vector<int> dalways;
  float base_ext = 0;        // at least every ext of base that is a number
  std::vector<int> epick;    // entries a query tests, when picked
  std::vector<int> marked;   // entries the last query marked, ascending or not
  std::uint32_t stamp = 0;
};
Grid grid;
unsigned grid_builds = 0;  // counts the grid builds, for what is made of a grid

void frame_key(int* status, float* m) { *status = rep_get_to_calc(1, m); }

bool grid_current() {
  if (!grid.built || grid.generation != lb_generation() || grid.factor != lb_factor()) {
    return false;
  }
  int st;
  float m[16];
  frame_key(&st, m);
  return st == grid.frame_status && std::memcmp(m, grid.frame_m, sizeof m) == 0;
}

// Cell side in units of the mean facet spacing: a cell larger than the
// facets lets a query sweep fewer cells and lists each facet in fewer.
constexpr double kCellFacets = 3.0;
constexpr int kMaxCellsPerSide = 2048;

// An entry whose box covers more cells of the entries' grid than this is
// tested by every query (entries that overlap each other widely would
// otherwise fill the grid with as many lists as entries squared).
constexpr int kBigEntryCells = 64;

// Lists items in the cells of a grid nx cells wide (ncells in all), as a
// table of places: cells_of(i, c) gives item i's cells (x first, x last,
// y first, y last) and whether it is listed; start gets each cell's first
// place (ncells + 1 values), size(n) is told the number of places, and
// place(i, c, at) fills each place of item i, the items ascending within
// each cell.
template <class Starts, class CellsOf, class Size, class Place>
void list_in_cells(std::size_t items, int nx, std::size_t ncells, Starts& start, CellsOf&& cells_of,
                   Size&& size, Place&& place) {
  start.assign(ncells + 1, 0);
  int c[4];
  for (std::size_t i = 0; i < items; ++i) {
    if (!cells_of(i, c)) continue;
    for (int cy = c[2]; cy <= c[3]; ++cy) {
      for (int cx = c[0]; cx <= c[1]; ++cx) ++start[static_cast<std::size_t>(cy) * nx + cx + 1];
    }
  }
  for (std::size_t i = 0; i < ncells; ++i) start[i + 1] += start[i];
  size(static_cast<std::size_t>(start[ncells]));
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < items; ++i) {
    if (!cells_of(i, c)) continue;
    for (int cy = c[2]; cy <= c[3]; ++cy) {
      for (int cx = c[0]; cx <= c[1]; ++cx) {
        place(i, c, static_cast<std::size_t>(fill[static_cast<std::size_t>(cy) * nx + cx]++));
      }
    }
  }
}

// Cell of v along an axis of the entries' grid (monotone in v).
int entry_cell(float v, float o, float cell, int n) {
  const double f = std::floor((static_cast<double>(v) - o) / cell);
  return static_cast<int>(std::clamp(f, 0.0, static_cast<double>(n - 1)));
}

void build_entry_index(Grid& g) {
  float ext[4] = {kInf, -kInf, kInf, -kInf};
  std::size_t placed = 0;
  auto finite_box = [](const float* b) {
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
  };
  for (const CEntry& ce : g.entries) {
    const float* b = ce.box_plain;
    if (!finite_box(b)) continue;
    ext[0] = std::min(ext[0], b[0]);
    ext[1] = std::max(ext[1], b[1]);
    ext[2] = std::min(ext[2], b[2]);
    ext[3] = std::max(ext[3], b[3]);
    ++placed;
  }
  g.enx = g.eny = 0;
  if (placed > 0) {
    const double w = std::max(1.0e-3, static_cast<double>(ext[1]) - ext[0]);
    const double h = std::max(1.0e-3, static_cast<double>(ext[3]) - ext[2]);
    const double cell = std::max({std::sqrt(w * h / static_cast<double>(placed)), w / 256, h / 256, 1.0e-3});
    g.ex0 = ext[0];
    g.ey0 = ext[2];
    g.ecell = static_cast<float>(cell);
    g.enx = std::clamp(static_cast<int>(std::ceil(w / cell)), 1, 256);
    g.eny = std::clamp(static_cast<int>(std::ceil(h / cell)), 1, 256);
  }
  const std::size_t ncells = static_cast<std::size_t>(g.enx) * static_cast<std::size_t>(g.eny);
  auto cells_of = [&](const float* b, int* c) {
    c[0] = entry_cell(b[0], g.ex0, g.ecell, g.enx);
    c[1] = entry_cell(b[1], g.ex0, g.ecell, g.enx);
    c[2] = entry_cell(b[2], g.ey0, g.ecell, g.eny);
    c[3] = entry_cell(b[3], g.ey0, g.ecell, g.eny);
  };
  // Entries without a box, or covering many cells, are tested always.
  auto listed = [&](std::size_t i, int* c) {
    const float* b = g.entries[i].box_plain;
    if (!finite_box(b)) return false;
    cells_of(b, c);
    return static_cast<std::int64_t>(c[1] - c[0] + 1) * (c[3] - c[2] + 1) <= kBigEntryCells;
  };
  list_in_cells(
      g.entries.size(), g.enx, ncells, g.estart, listed,
      [&](std::size_t n) {
        g.eids.resize(n);
        g.efirst.resize(n);
      },
      [&](std::size_t i, const int* c, std::size_t at) {
        g.eids[at] = static_cast<int>(i);
        g.efirst[at] = static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[2]) << 16);
      });
  for (std::size_t i = 0; i < g.entries.size(); ++i) {
    int c[4];
    if (!listed(i, c)) g.ealways.push_back(static_cast<int>(i));
  }
  // The discs by their centres, for turned queries.
  auto centre_cell = [&](double v, double o, int n, int* at) {
    const double f = std::floor((v - o) / g.ecell);
    if (!(f >= 0.0 && f < static_cast<double>(n))) return false;
    *at = static_cast<int>(f);
    return true;
  };
  // Class k holds the discs of radius up to a cell times 2^k (k < 16).
  constexpr int kClasses = 16;
  // Each entry's class (kClasses: of none) and the cell of its centre.
  std::vector<std::uint8_t> classes(g.entries.size(), kClasses);
  std::vector<std::array<int, 2>> centres(g.entries.size());
  for (std::size_t i = 0; i < g.entries.size(); ++i) {
    const CEntry& ce = g.entries[i];
    int* c = centres[i].data();
    if (!centre_cell(ce.cx, g.ex0, g.enx, &c[0]) || !centre_cell(ce.cy, g.ey0, g.eny, &c[1])) continue;
    int k = 0;
    for (double lim = g.ecell; k < kClasses && !(ce.rad <= lim); lim *= 2.0) ++k;
    classes[i] = static_cast<std::uint8_t>(k);
  }
  g.dclasses.assign(kClasses, Grid::DiscClass{});
  for (int k = 0; k < kClasses; ++k) {
    Grid::DiscClass& dc = g.dclasses[static_cast<std::size_t>(k)];
    auto centred = [&](std::size_t i, int* c) {
      if (classes[i] != k) return false;
      c[0] = c[1] = centres[i][0];
      c[2] = c[3] = centres[i][1];
      return true;
    };
    list_in_cells(
        g.entries.size(), g.enx, ncells, dc.start, centred, [&](std::size_t n) { dc.ids.resize(n); },
        [&](std::size_t i, const int*, std::size_t at) {
          dc.ids[at] = static_cast<int>(i);
          dc.rad = std::max(dc.rad, static_cast<double>(g.entries[i].rad));
        });
  }
  // Only the classes that hold discs.
  g.dclasses.erase(std::remove_if(g.dclasses.begin(), g.dclasses.end(),
                                  [](const Grid::DiscClass& dc) { return dc.ids.empty(); }),
                   g.dclasses.end());
  for (std::size_t i = 0; i < g.entries.size(); ++i) {
    if (classes[i] == kClasses) g.dalways.push_back(static_cast<int>(i));
  }
  g.epick.reserve(g.entries.size());
  g.marked.reserve(g.entries.size());
}

// Puts into g.epick the entries whose box without rotation may meet a
// sampling window of the query (its window widened by the largest ext);
// false when the entries' grid cannot tell (every entry is then tested).
bool pick_entries(Grid& g, const Query& q) {
  if (g.enx <= 0 || !std::isfinite(g.base_ext)) return false;
  const float wl = q.xlow - g.base_ext, wh = q.xhigh + g.base_ext;
  const float vl = q.ylow - g.base_ext, vh = q.yhigh + g.base_ext;
  if (!(std::isfinite(wl) && std::isfinite(wh) && std::isfinite(vl) && std::isfinite(vh))) return false;
  g.epick.assign(g.ealways.begin(), g.ealways.end());
  const int ix0 = entry_cell(wl, g.ex0, g.ecell, g.enx), ix1 = entry_cell(wh, g.ex0, g.ecell, g.enx);
  const int iy0 = entry_cell(vl, g.ey0, g.ecell, g.eny), iy1 = entry_cell(vh, g.ey0, g.ecell, g.eny);
  // Each entry once, in the first cell of its own the query meets.
  for (int cy = iy0; cy <= iy1; ++cy) {
    for (int cx = ix0; cx <= ix1; ++cx) {
      const std::size_t cell = static_cast<std::size_t>(cy) * g.enx + cx;
      for (int j = g.estart[cell], je = g.estart[cell + 1]; j < je; ++j) {
        const std::uint32_t first = g.efirst[static_cast<std::size_t>(j)];
        if (cx != std::max<int>(static_cast<int>(first & 0xffffu), ix0)) continue;
        if (cy != std::max<int>(static_cast<int>(first >> 16), iy0)) continue;
        g.epick.push_back(g.eids[static_cast<std::size_t>(j)]);
      }
    }
  }
  return true;
}

void build_grid() {
  Grid& g = grid;
  g = Grid{};
  ++grid_builds;
  g.generation = lb_generation();
  g.factor = lb_factor();
  frame_key(&g.frame_status, g.frame_m);
  const int cad = 1;
  float maxabs = 0.0f;
  const int n = lb_records();
  for (int k = 2; k <= n; ++k) {
    ModelEntry me;
    if (!model_entry(k, &me)) continue;
    const float e = me.e;
    CEntry ce;
    ce.e = e;
    entry_corners(me, ce.corners, ce.zraw);
    query_box(ce.corners, ce.zraw, kNoRotation, ce.box_plain);
    {
      double lx = ce.corners[0], hx = lx, ly = ce.corners[1], hy = ly;
      for (int i = 1; i < 8; ++i) {
        lx = std::min<double>(lx, ce.corners[3 * i]);
        hx = std::max<double>(hx, ce.corners[3 * i]);
        ly = std::min<double>(ly, ce.corners[3 * i + 1]);
        hy = std::max<double>(hy, ce.corners[3 * i + 1]);
      }
      const double mx = (lx + hx) / 2, my = (ly + hy) / 2, rr = std::hypot(hx - lx, hy - ly) / 2;
      ce.cx = static_cast<float>(mx);
      ce.cy = static_cast<float>(my);
      ce.rad = static_cast<float>(rr + 1.0e-4 * (1.0 + std::fabs(mx) + std::fabs(my) + rr));
    }
    const int ei = static_cast<int>(g.entries.size());
    g.entries.push_back(ce);

    int st = 0;
    int index = me.first;
    while (index < me.stop) {
      CFacet f;
      f.entry = ei;
      f.index = index;
      int count = 0;
      float nv[3];
      lifacet(facet_buf, &count, &index, nv);
      if (count < 2) continue;  // no edge: nothing to contribute
      f.count = count;
      bool wild = false;
      float b[4] = {kInf, -kInf, kInf, -kInf};
      const std::size_t at = g.pts.size();
      for (int i = 0; i < count && !wild; ++i) {
        float p[3] = {facet_buf[3 * i], facet_buf[3 * i + 1], facet_buf[3 * i + 2]};
        if (!(p[0] <= LB_UNDEFINED)) {
          wild = true;
          break;
        }
        rep_to_calc_f(&cad, p, p, &st);
        for (float v : p) {
          if (!(std::fabs(v) < kWildCoord)) wild = true;
        }
        b[0] = std::min(b[0], p[0]);
        b[1] = std::max(b[1], p[0]);
        b[2] = std::min(b[2], p[1]);
        b[3] = std::max(b[3], p[1]);
        f.zmax = i == 0 ? p[2] : std::max(f.zmax, p[2]);
        maxabs = std::max({maxabs, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
        g.pts.insert(g.pts.end(), p, p + 3);
      }
      vecquery(nv, nv + 1, nv + 2, f.n, f.n + 1, f.n + 2, kNoRotation);
      const float h = std::sqrt(f.n[0] * f.n[0] + f.n[1] * f.n[1]);
      if (!std::isfinite(h) || !std::isfinite(f.n[2]) || !std::isfinite(e)) wild = true;
      // A polygon of count points crosses a plane at most count - 1 times.
      {
        const int most = count - 1 > LB_MAX_CROSSINGS ? OB_MAX_PAIRS : (count - 1) / 2;
        g.entries.back().pairs += most;
        g.entries.back().most = std::max(g.entries.back().most, most);
      }
      if (wild) {
        g.pts.resize(at);
        f.pt = -1;
        g.entries.back().wild = true;
      } else {
        f.pt = static_cast<int>(at / 3);
        std::memcpy(f.box, b, sizeof b);
        double perim = 0;
        for (std::size_t i = at; i + 3 < g.pts.size(); i += 3) {
          const double dx = g.pts[i + 3] - g.pts[i], dy = g.pts[i + 4] - g.pts[i + 1],
                       dz = g.pts[i + 5] - g.pts[i + 2];
          perim += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        f.perim = static_cast<float>(perim * 1.0001 + 1.0e-3);
        g.hmax = std::max(g.hmax, h);
      }
      if (!wild) {
        g.entries.back().xlows.push_back(b[0]);
        g.entries.back().xhighs.push_back(b[1]);
      }
      g.facets.push_back(f);
    }
    std::sort(g.entries.back().xlows.begin(), g.entries.back().xlows.end());
    std::sort(g.entries.back().xhighs.begin(), g.entries.back().xhighs.end());
  }
  g.tol = 0.01f + 1.0e-5f * maxabs;
  build_entry_index(g);
  g.discs.resize(g.entries.size());
  g.emarks.resize(g.entries.size());
  for (std::size_t i = 0; i < g.entries.size(); ++i) {
    const CEntry& ce = g.entries[i];
    g.emarks[i] = {ce.pairs, ce.e, ce.wild};
    EntryDisc& d = g.discs[i];
    const float* bp = ce.box_plain;
    d.hx = (static_cast<double>(bp[1]) - bp[0]) / 2;
    d.hy = (static_cast<double>(bp[3]) - bp[2]) / 2;
    d.ox = (static_cast<double>(bp[0]) + bp[1]) / 2;
    d.oy = (static_cast<double>(bp[2]) + bp[3]) / 2;
    d.room = 1.0e-4 * (1.0 + std::fabs(d.ox) + std::fabs(d.oy) + d.hx + d.hy);
    d.cx = ce.cx;
    d.cy = ce.cy;
    d.rad = ce.rad;
  }

  // Cells over the extent of the grid's facets.
  float ext[4] = {kInf, -kInf, kInf, -kInf};
  std::size_t placed = 0;
  for (const CFacet& f : g.facets) {
    if (f.pt < 0) continue;
    ext[0] = std::min(ext[0], f.box[0]);
    ext[1] = std::max(ext[1], f.box[1]);
    ext[2] = std::min(ext[2], f.box[2]);
    ext[3] = std::max(ext[3], f.box[3]);
    ++placed;
  }
  if (placed > 0) {
    const double w = std::max(1.0e-3, static_cast<double>(ext[1]) - ext[0]);
    const double h = std::max(1.0e-3, static_cast<double>(ext[3]) - ext[2]);
    double cell = kCellFacets * std::sqrt(w * h / static_cast<double>(placed));
    cell = std::max({cell, w / kMaxCellsPerSide, h / kMaxCellsPerSide, 1.0e-3});
    g.x0 = ext[0];
    g.y0 = ext[2];
    g.cell = static_cast<float>(cell);
    g.nx = std::clamp(static_cast<int>(std::ceil(w / cell)), 1, kMaxCellsPerSide);
    g.ny = std::clamp(static_cast<int>(std::ceil(h / cell)), 1, kMaxCellsPerSide);
  }
  auto cells_of = [&](const CFacet& f, int* c) {
    c[0] = std::clamp(static_cast<int>(std::floor((f.box[0] - g.x0) / g.cell)), 0, g.nx - 1);
    c[1] = std::clamp(static_cast<int>(std::floor((f.box[1] - g.x0) / g.cell)), 0, g.nx - 1);
    c[2] = std::clamp(static_cast<int>(std::floor((f.box[2] - g.y0) / g.cell)), 0, g.ny - 1);
    c[3] = std::clamp(static_cast<int>(std::floor((f.box[3] - g.y0) / g.cell)), 0, g.ny - 1);
  };
  const std::size_t ncells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
  // Facets read from the file, or covering many cells, are visited always.
  auto listed = [&](std::size_t i, int* c) {
    const CFacet& f = g.facets[i];
    if (f.pt < 0) return false;
    cells_of(f, c);
    return static_cast<std::int64_t>(c[1] - c[0] + 1) * (c[3] - c[2] + 1) <= kBigCells;
  };
  CRef r;
  std::size_t made = g.facets.size();  // the facet r holds
  list_in_cells(
      g.facets.size(), g.nx, ncells, g.start, listed,
      [&](std::size_t n) {
        g.refs.resize(n);
        g.first_cells.resize(n);
      },
      [&](std::size_t i, const int* c, std::size_t at) {
        if (made != i) {
          const CFacet& f = g.facets[i];
          std::memcpy(r.box, f.box, sizeof r.box);
          std::memcpy(r.n, f.n, sizeof r.n);
          r.id = static_cast<int>(i);
          r.entry = f.entry;
          r.pt = f.pt;
          r.count = f.count;
          r.zmax = f.zmax;
          r.perim = f.perim;
          for (int k = 0; k < 4; ++k) r.c[k] = static_cast<std::uint16_t>(c[k]);
          made = i;
        }
        g.refs[at] = r;
        g.first_cells[at] = static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[2]) << 16);
      });
  for (std::size_t i = 0; i < g.facets.size(); ++i) {
    int c[4];
    if (!listed(i, c)) g.always.push_back(static_cast<int>(i));
  }
  // Highest facets first in each cell, so that a point query can leave the
  // rest of a cell once they cannot lift its height.
  for (std::size_t i = 0; i < ncells; ++i) {
    const std::size_t b = static_cast<std::size_t>(g.start[i]), e = static_cast<std::size_t>(g.start[i + 1]);
    std::vector<std::size_t> idx(e - b);
    for (std::size_t k = 0; k < idx.size(); ++k) idx[k] = b + k;
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t u, std::size_t v) {
      return g.refs[u].zmax > g.refs[v].zmax;
    });
    std::vector<CRef> rs(idx.size());
    std::vector<std::uint32_t> fs(idx.size());
    for (std::size_t k = 0; k < idx.size(); ++k) {
      rs[k] = g.refs[idx[k]];
      fs[k] = g.first_cells[idx[k]];
    }
    std::copy(rs.begin(), rs.end(), g.refs.begin() + static_cast<std::ptrdiff_t>(b));
    std::copy(fs.begin(), fs.end(), g.first_cells.begin() + static_cast<std::ptrdiff_t>(b));
  }
  g.heads.resize(g.refs.size());
  for (std::size_t j = 0; j < g.refs.size(); ++j) {
    RefHead& hd = g.heads[j];
    hd.zmax = g.refs[j].zmax;
    hd.first = g.first_cells[j];
    std::memcpy(hd.box, g.refs[j].box, sizeof hd.box);
    hd.entry = g.refs[j].entry;
    hd.pt = g.refs[j].pt;
    hd.count = g.refs[j].count;
    hd.id = g.refs[j].id;
  }
  g.cell_heads.resize(ncells);
  for (std::size_t i = 0; i < ncells; ++i) {
    g.cell_heads[i] = cell_head(g.refs.begin() + g.start[i], g.refs.begin() + g.start[i + 1]);
  }
  g.active.assign(g.entries.size(), 0);
  g.ctx.resize(g.entries.size());
  g.base.resize(g.entries.size());
  g.cand.reserve(g.facets.size());
  g.row_lo.assign(static_cast<std::size_t>(g.ny), 0);
  g.row_hi.assign(static_cast<std::size_t>(g.ny), -1);
  g.built = true;
}

// The matrices the grid serves: no rotation, or a rotation about the Z axis
// whose elements are at most 1 (the segment matrices).
bool grid_matrix(const float* m) {
  if (no_rotation(m)) return true;
  for (int i = 0; i < 9; ++i) {
    if (!std::isfinite(m[i])) return false;
  }
  return m[2] == 0.0f && m[5] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 1.0f &&
         std::fabs(m[0]) <= 1.0f && std::fabs(m[1]) <= 1.0f && std::fabs(m[3]) <= 1.0f &&
         std::fabs(m[4]) <= 1.0f;
}

// Interval of a * [lo, hi].
void scale_interval(float a, float lo, float hi, float* out_lo, float* out_hi) {
  const float u = a * lo, v = a * hi;
  *out_lo = std::min(u, v);
  *out_hi = std::max(u, v);
}

// A facet's box (calculation frame) in the query frame, widened by the
// tolerance.
void facet_query_box(const float* box, const float* m, bool rot, float tol, float* b) {
  if (!rot) {
    b[0] = box[0] - tol;
    b[1] = box[1] + tol;
    b[2] = box[2] - tol;
    b[3] = box[3] + tol;
    return;
  }
  float l1, h1, l2, h2;
  scale_interval(m[0], box[0], box[1], &l1, &h1);
  scale_interval(m[1], box[2], box[3], &l2, &h2);
  b[0] = l1 + l2 - tol;
  b[1] = h1 + h2 + tol;
  scale_interval(m[3], box[0], box[1], &l1, &h1);
  scale_interval(m[4], box[2], box[3], &l2, &h2);
  b[2] = l1 + l2 - tol;
  b[3] = h1 + h2 + tol;
}

// Whether a facet (its box and normal in the calculation frame) of an entry
// that counts can give a sample or a section piece in the query's band:
// facets no edge of which reaches into the window in X, or whose samples
// and offset section all miss the band, give nothing.
bool may_matter(const Query& q, const EntryCtx& c, const float* box, const float* fn, bool rot,
                float tol) {
  float b[4];
  facet_query_box(box, q.m, rot, tol, b);
  if (b[1] < c.wxl || b[0] > c.wxh) return false;
  if (!(b[3] < c.wyl || b[2] > c.wyh)) return true;
  // No sample: the offset section must reach the band. Every point moves by
  // the same shift along Y.
  float s[3];
  query_shift(q, rot, c, fn, s);
  return !(b[3] + s[1] < q.ylow || b[2] + s[1] > q.yhigh);
}

// A grid of square cells: its origin, cell side and size, and where the
// cells of each row a query visits go (none: every row takes the whole
// range of cells).
struct CellGeom {
  double x0, y0, cell;
  int nx, ny;
  int* row_lo;
  int* row_hi;
};

// The cells of the grid that the query-frame rectangle rx0 .. rx1, ry0 .. ry1
// may meet (tol the room of the test): rows iy0 .. iy1 and, where the grid
// keeps its rows, in each row the cells row_lo .. row_hi (all of ix0 .. ix1
// without rotation, else those from the first to the last whose image meets
// the rectangle). False when it misses the grid.
bool region_cells(const CellGeom& geo, double tol, const Query& q, bool rot, double rx0, double rx1, double ry0,
                  double ry1, int* ix0, int* ix1, int* iy0, int* iy1) {
  double cx0, cx1, cy0, cy1;
  const double a = q.m[0], b = q.m[1], c = q.m[3], d = q.m[4];
  if (!rot) {
    cx0 = rx0;
    cx1 = rx1;
    cy0 = ry0;
    cy1 = ry1;
  } else {
    // Inverse of the 2x2 rotation part.
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 1.0e-12)) {
      cx0 = cy0 = -1.0e30;
      cx1 = cy1 = 1.0e30;
    } else {
      cx0 = cy0 = 1.0e30;
      cx1 = cy1 = -1.0e30;
      const double qx[4] = {rx0, rx1, rx1, rx0}, qy[4] = {ry0, ry0, ry1, ry1};
      for (int i = 0; i < 4; ++i) {
        const double px = (d * qx[i] - b * qy[i]) / det;
        const double py = (-c * qx[i] + a * qy[i]) / det;
        cx0 = std::min(cx0, px);
        cx1 = std::max(cx1, px);
        cy0 = std::min(cy0, py);
        cy1 = std::max(cy1, py);
      }
    }
  }
  const double cell = geo.cell;
  auto cell_range = [&](double lo, double hi, double o, int n, int* ia, int* ib) {
    double fa = std::floor((lo - o) / cell), fb = std::floor((hi - o) / cell);
    fa = std::clamp(fa, 0.0, static_cast<double>(n - 1));
    fb = std::clamp(fb, 0.0, static_cast<double>(n - 1));
    *ia = static_cast<int>(fa);
    *ib = static_cast<int>(fb);
    return lo <= o + static_cast<double>(n) * cell + tol && hi >= o - tol;
  };
  if (!(cell_range(cx0, cx1, geo.x0, geo.nx, ix0, ix1) &&
        cell_range(cy0, cy1, geo.y0, geo.ny, iy0, iy1))) {
    return false;
  }
  int* lo = geo.row_lo;
  int* hi = geo.row_hi;
  if (lo == nullptr) return true;
  for (int cy = *iy0; cy <= *iy1; ++cy) {
    lo[cy] = *ix0;
    hi[cy] = *ix1;
    if (!rot) continue;
    const double Y0 = geo.y0 + static_cast<double>(cy) * cell, Y1 = Y0 + cell;
    auto meets = [&](int cx) {
      const double X0 = geo.x0 + static_cast<double>(cx) * cell, X1 = X0 + cell;
      const double xa = std::min(a * X0, a * X1) + std::min(b * Y0, b * Y1);
      const double xb = std::max(a * X0, a * X1) + std::max(b * Y0, b * Y1);
      const double ya = std::min(c * X0, c * X1) + std::min(d * Y0, d * Y1);
      const double yb = std::max(c * X0, c * X1) + std::max(d * Y0, d * Y1);
      return !(xb < rx0 - tol || xa > rx1 + tol || yb < ry0 - tol || ya > ry1 + tol);
    };
    while (lo[cy] <= hi[cy] && !meets(lo[cy])) ++lo[cy];
    while (hi[cy] >= lo[cy] && !meets(hi[cy])) --hi[cy];
  }
  return true;
}

// The same for the grid over the facets, row by row.
bool region_cells(const Query& q, bool rot, double rx0, double rx1, double ry0, double ry1, int* ix0, int* ix1,
                  int* iy0, int* iy1) {
  Grid& g = grid;
  const CellGeom geo{g.x0, g.y0, g.cell, g.nx, g.ny, g.row_lo.data(), g.row_hi.data()};
  return region_cells(geo, g.tol, q, rot, rx0, rx1, ry0, ry1, ix0, ix1, iy0, iy1);
}

// Puts into g.epick the entries whose disc may meet the window wx0 .. wx1,
// wy0 .. wy1 of a turned query (rows of unit length at right angles): those
// whose centre turned lies within the largest radius of its class of that
// window, and those of no class. False when the entries' grid cannot tell.
bool pick_turned_entries(Grid& g, const Query& q, double wx0, double wx1, double wy0, double wy1) {
  if (g.enx <= 0) return false;
  g.epick.assign(g.dalways.begin(), g.dalways.end());
  const CellGeom geo{g.ex0, g.ey0, g.ecell, g.enx, g.eny, nullptr, nullptr};
  for (const Grid::DiscClass& dc : g.dclasses) {
    // Room for the rounding of the centres turned and of the turning's
    // departure from a rotation.
    const double room =
        1.0e-3 + 1.0e-4 * (dc.rad + std::fabs(wx0) + std::fabs(wx1) + std::fabs(wy0) + std::fabs(wy1));
    const double rad = dc.rad + room;
    int ix0, ix1, iy0, iy1;
    if (!region_cells(geo, room, q, true, wx0 - rad, wx1 + rad, wy0 - rad, wy1 + rad, &ix0, &ix1, &iy0, &iy1)) {
      continue;
    }
    for (int cy = iy0; cy <= iy1; ++cy) {
      const std::size_t row = static_cast<std::size_t>(cy) * g.enx;
      g.epick.insert(g.epick.end(), dc.ids.begin() + dc.start[row + ix0], dc.ids.begin() + dc.start[row + ix1 + 1]);
    }
  }
  return true;
}

// The query-frame rectangle of the facets a query takes (marked entries of
// the last gather).
void candidate_region(const Query& q, bool rot, bool point, double* rx0, double* rx1, double* ry0,
                      double* ry1) {
  const Grid& g = grid;
  const float tol = g.tol;
  // The region of the query frame that a facet's box must meet: the
  // sampling windows in X, and in Y the sampling windows or the band
  // widened by the thickness and by the largest shift of an offset along Y
  // ((e + A) times the normal's horizontal part, plus R). The row norm of
  // the matrix bounds what it does to a horizontal length.
  double rn = 1.0;
  if (rot) rn = std::sqrt(static_cast<double>(q.m[3]) * q.m[3] + static_cast<double>(q.m[4]) * q.m[4]);
  const double shift = static_cast<double>(g.q_eamax) * rn * g.hmax + std::fabs(static_cast<double>(q.r));
  *rx0 = static_cast<double>(q.xlow) - g.q_wmax - tol;
  *rx1 = static_cast<double>(q.xhigh) + g.q_wmax + tol;
  // For a point at the middle of the band only the sections through the
  // point matter: the shift from the point, not from the band's ends.
  const double band = point ? static_cast<double>(q.a) + q.r : 0.0;
  const double ryy = std::max(static_cast<double>(g.q_wmax), g.q_emax + shift * 1.001 - band) + tol;
  *ry0 = q.ylow - ryy;
  *ry1 = q.yhigh + ryy;
}

std::uint64_t candidate(int id, int ref) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32) |
         static_cast<std::uint32_t>(ref);
}

// A facet a query takes (key as in g.cand), from its ref or, for the always
// list, from the facet.
struct CandFacet {
  int id, entry, pt, count;
  const float *n, *box;
  float zmax, perim;
};
CandFacet cand_facet(std::uint64_t key) {
  const Grid& g = grid;
  const int id = static_cast<int>(key >> 32);
  const int ref = static_cast<int>(static_cast<std::uint32_t>(key));
  if (ref >= 0) {
    const CRef& r = g.refs[static_cast<std::size_t>(ref)];
    return {id, r.entry, r.pt, r.count, r.n, r.box, r.zmax, r.perim};
  }
  const CFacet& f = g.facets[static_cast<std::size_t>(id)];
  return {id, f.entry, f.pt, f.count, f.n, f.box, f.zmax, f.perim};
}

// Marks the entries that count for the query and collects into g.cand, in
// the order of the plain scan, the facets that may give a sample or a
// section piece in the band. False when no entry counts, or (with limits)
// when the entries that count may hold more than OB_PAUSE_PAIRS pairs of
// section or a facet read from the file; with open_pause, a turned query
// whose entries may hold more sets pause_open and leaves the bound to the
// caller.
bool pause_open = false;  // the last gather left the pause bound to its caller
bool gather(const Query& q, bool limits = false, bool in_order = true, bool point = false,
            bool entries_only = false, bool open_pause = false) {
  Grid& g = grid;
  if (!grid_current()) build_grid();
  if (++g.stamp == 0) {
    std::fill(g.active.begin(), g.active.end(), 0u);
    g.stamp = 1;
  }
  const std::uint32_t stamp = g.stamp;
  const bool rot = !no_rotation(q.m);
  if (!g.base_set || std::memcmp(&g.base_a, &q.a, sizeof q.a) != 0 ||
      std::memcmp(&g.base_r, &q.r, sizeof q.r) != 0) {
    g.base_ext = 0.0f;
    for (std::size_t i = 0; i < g.entries.size(); ++i) {
      g.base[i] = entry_base(q.a, q.r, g.entries[i].e);
      // An ext that is no number gives a window that no box meets.
      if (!(g.base[i].ext <= g.base_ext)) g.base_ext = std::max(g.base_ext, g.base[i].ext);
    }
    g.base_a = q.a;
    g.base_r = q.r;
    g.base_set = true;
  }

  // Entries that count, and the reach of the band around the plane.
  float emax = 0.0f, eamax = 0.0f, wmax = 0.0f;
  bool any = false;
  std::int64_t pairs = 0;
  // A turning of the plane (rows of unit length at right angles) keeps the
  // discs round: an entry whose disc misses its window is left at once.
  const double ma = q.m[0], mb = q.m[1], mc = q.m[3], md = q.m[4];
  const bool turn = rot && std::fabs(ma * ma + mb * mb - 1) < 1e-5 &&
                    std::fabs(mc * mc + md * md - 1) < 1e-5 && std::fabs(ma * mc + mb * md) < 1e-5;
  // A turning about Z keeps z as it is (and so the corners an entry's box
  // takes).
  const bool about_z = turn && q.m[2] == 0.0f && q.m[5] == 0.0f && q.m[6] == 0.0f && q.m[7] == 0.0f &&
                       q.m[8] == 1.0f;
  // The windows of every entry lie in these (base_ext bounds every ext that
  // is a number; the room covers the rounding of the windows).
  const double wroom = 1.0e-5 * (1.0 + std::fabs(q.xlow) + std::fabs(q.xhigh) + std::fabs(q.ylow) +
                                 std::fabs(q.yhigh) + g.base_ext);
  const double wx0 = static_cast<double>(q.xlow) - g.base_ext - wroom, wx1 = static_cast<double>(q.xhigh) + g.base_ext + wroom;
  const double wy0 = static_cast<double>(q.ylow) - g.base_ext - wroom, wy1 = static_cast<double>(q.yhigh) + g.base_ext + wroom;
  const bool wide_ok = std::isfinite(wx0) && std::isfinite(wx1) && std::isfinite(wy0) && std::isfinite(wy1);
  // The entries' grid picks those that may count: by their boxes without
  // rotation, by their discs for a turning.
  const bool picked = rot ? turn && wide_ok && pick_turned_entries(g, q, wx0, wx1, wy0, wy1) : pick_entries(g, q);
  const std::size_t tested = picked ? g.epick.size() : g.entries.size();
  g.marked.clear();
  for (std::size_t k = 0; k < tested; ++k) {
    const std::size_t i = picked ? static_cast<std::size_t>(g.epick[k]) : k;
    const EntryDisc& d = g.discs[i];
    EntryCtx c;
    bool counts = false;  // known to count without its box
    if (turn && std::isfinite(d.rad)) {
      // First against the windows widened by the largest ext.
      const double px = ma * d.cx + mb * d.cy, py = mc * d.cx + md * d.cy;
      // The box without rotation turned.
      const double bx = ma * d.ox + mb * d.oy, by = mc * d.ox + md * d.oy;
      const double ax = std::fabs(ma) * d.hx + std::fabs(mb) * d.hy, ay = std::fabs(mc) * d.hx + std::fabs(md) * d.hy;
      if (wide_ok && (bx + ax + d.room < wx0 || bx - ax - d.room > wx1 || by + ay + d.room < wy0 ||
                      by - ay - d.room > wy1)) {
        continue;
      }
      c = g.base[i];
      entry_window(q, &c);
      const double ex = std::max({static_cast<double>(c.wxl) - px, 0.0, px - c.wxh});
      const double ey = std::max({static_cast<double>(c.wyl) - py, 0.0, py - c.wyh});
      if (ex * ex + ey * ey > static_cast<double>(d.rad) * d.rad) continue;
      if (about_z) {
        // Turned about Z, the entry's box in the query frame is the box
        // without rotation turned, but for the roundings of its corners, far
        // within the room: where that tells, the box is not needed.
        const double r = d.room;
        if (bx + ax + r < c.wxl || bx - ax - r > c.wxh || by + ay + r < c.wyl || by - ay - r > c.wyh) continue;
        counts = bx + ax - r >= c.wxl && bx - ax + r <= c.wxh && by + ay - r >= c.wyl && by - ay + r <= c.wyh;
      }
    } else {
      c = g.base[i];
      entry_window(q, &c);
    }
    if (!counts) {
      const CEntry& ce = g.entries[i];
      float box[4];
      if (rot) {
        query_box(ce.corners, ce.zraw, q.m, box);
      } else {
        std::memcpy(box, ce.box_plain, sizeof box);
      }
      if (!entry_counts(c, box)) continue;
    }
    const EntryMark& em = g.emarks[i];
    g.active[i] = stamp;
    g.marked.push_back(static_cast<int>(i));
    g.ctx[i] = c;
    emax = std::max(emax, std::fabs(em.e));
    wmax = std::max(wmax, c.ext);
    eamax = std::max(eamax, std::fabs(em.e + q.a));
    any = true;
    if (limits) {
      if (em.wild) return false;
      pairs += em.pairs;
    }
  }
  if (!any) return false;
  pause_open = false;
  if (limits && pairs > OB_PAUSE_PAIRS && rot) {
    // The caller may bound the sections by the grid's cells instead.
    if (!open_pause) return false;
    pause_open = true;
  } else if (limits && pairs > OB_PAUSE_PAIRS) {
    // Only facets that reach into the window in X are cut: those that start
    // before its end, less those that end before its start.
    pairs = 0;
    for (const int mi : g.marked) {
      const std::size_t i = static_cast<std::size_t>(mi);
      const CEntry& ce = g.entries[i];
      const EntryCtx& c = g.ctx[i];
      const auto& lows = ce.xlows;
      const auto& highs = ce.xhighs;
      const std::int64_t before = std::upper_bound(lows.begin(), lows.end(), c.wxh) - lows.begin();
      const std::int64_t ended = std::lower_bound(highs.begin(), highs.end(), c.wxl) - highs.begin();
      pairs += std::max<std::int64_t>(0, before - ended) * ce.most;
      if (pairs > OB_PAUSE_PAIRS) return false;
    }
  }

  g.q_emax = emax;
  g.q_eamax = eamax;
  g.q_wmax = wmax;
  if (entries_only) return true;
  g.cand.clear();
  const float tol = g.tol;
  for (int id : g.always) {
    const CFacet& f = g.facets[static_cast<std::size_t>(id)];
    if (g.active[static_cast<std::size_t>(f.entry)] != stamp) continue;
    if (f.pt >= 0 &&
        !may_matter(q, g.ctx[static_cast<std::size_t>(f.entry)], f.box, f.n, rot, tol)) {
      continue;
    }
    g.cand.push_back(candidate(id, -1));
  }

  if (g.nx > 0) {
    double rx0, rx1, ry0, ry1;
    candidate_region(q, rot, point, &rx0, &rx1, &ry0, &ry1);
    int ix0, ix1, iy0, iy1;
    if (region_cells(q, rot, rx0, rx1, ry0, ry1, &ix0, &ix1, &iy0, &iy1)) {
      int* lo = g.row_lo.data();
      int* hi = g.row_hi.data();
      // Each facet is taken once, in the first visited cell of its own:
      // the first visited row it shares with its cells, at the first cell
      // of that row that is its own.
      for (int cy = iy0; cy <= iy1; ++cy) {
        if (lo[cy] > hi[cy]) continue;
        const CRef* row = g.refs.data();
        const std::uint32_t* firsts = g.first_cells.data();
        for (int cx = lo[cy]; cx <= hi[cy]; ++cx) {
          const std::size_t cell = static_cast<std::size_t>(cy) * g.nx + cx;
          for (int j = g.start[cell], je = g.start[cell + 1]; j < je; ++j) {
            const std::uint32_t first = firsts[j];
            if (cx != std::max<int>(static_cast<int>(first & 0xffffu), lo[cy])) continue;
            if (!rot && cy != std::max<int>(static_cast<int>(first >> 16), iy0)) continue;
            const CRef& r = row[j];
            if (cy != std::max<int>(r.c[2], iy0)) {
              if (!rot) continue;
              bool earlier = false;
              for (int ry = std::max<int>(r.c[2], iy0); ry < cy && !earlier; ++ry) {
                earlier = lo[ry] <= hi[ry] && r.c[0] <= hi[ry] && r.c[1] >= lo[ry];
              }
              if (earlier) continue;
            }
            if (g.active[static_cast<std::size_t>(r.entry)] != stamp) continue;
            if (!may_matter(q, g.ctx[static_cast<std::size_t>(r.entry)], r.box, r.n, rot, tol)) {
              continue;
            }
            g.cand.push_back(candidate(r.id, static_cast<int>(&r - row)));
          }
        }
      }
    }
  }

  // In the order of the plain scan, so that both tables come out the same.
  if (in_order) std::sort(g.cand.begin(), g.cand.end());
  return true;
}

// The points of a grid facet in the query frame, as the tables take them,
// into the facet buffer.
[[gnu::always_inline]] inline void turn_points(const Query& q, bool rot, int pt, int count) {
  const float* src = &grid.pts[static_cast<std::size_t>(pt) * 3];
  if (rot) {
    rotate_points(q.m, src, count, facet_buf);
  } else {
    for (int i = 0; i < 3 * count; ++i) facet_buf[i] = src[i];
  }
}

// The same, and its normal fn into n.
[[gnu::always_inline]] inline void turn_facet(const Query& q, bool rot, int pt, int count, const float* fn,
                                              float* n) {
  turn_points(q, rot, pt, count);
  if (rot) {
    lb_rotate(q.m, fn, n);
  } else {
    std::memcpy(n, fn, 3 * sizeof(float));
  }
}

void indexed(const Query& q) {
  Grid& g = grid;
  if (!gather(q)) return;
  const bool rot = !no_rotation(q.m);
  float n[3];
  for (const std::uint64_t key : g.cand) {
    const CandFacet cf = cand_facet(key);
    int count = cf.count;
    const int pt = cf.pt, entry = cf.entry;
    const float* fn = cf.n;
    if (pt < 0) {
      int index = g.facets[static_cast<std::size_t>(cf.id)].index;
      read_query_facet(facet_buf, &index, &count, n, q.m);
    } else {
      turn_facet(q, rot, pt, count, fn, n);
    }
    if (!process_facet(q, g.ctx[static_cast<std::size_t>(entry)], facet_buf, count, n)) return;
  }
}

bool finite_query(const Query& q) {
  return std::isfinite(q.a) && std::isfinite(q.r) && std::isfinite(q.x) &&
         std::isfinite(q.ylow) && std::isfinite(q.yhigh) && q.a + q.r >= 0.0f &&
         q.ylow <= q.yhigh;
}

// ---- Profiles.

// The edge-table loops below take the entries in order, each raising the
// height to its candidate when its key (z + rho for R above 0, z + h
// otherwise) lies above the height so far. An entry whose candidate is not
// above its key changes the height in the same way wherever it comes (to
// the larger of the two), so blocks of such entries are taken as a whole by
// their largest candidate; a block that holds another entry (for R = 0, a
// sample within about 0.002 of y in Y) is taken one entry after the other.
// The heights are those of the loop taken entry by entry, bit for bit.

float torus_entry(const float* p, float r, float y, float height) {
  const float zj = p[1], rho = p[2];
  if (!(zj + rho > height)) return height;
  const float dy = std::fabs(p[0] - y);
  const float gap = rho + r - 0.002f;
  if (!(dy <= gap)) return height;
  const float d = std::sqrt(dy * dy + p[3]);
  if (!(d < gap)) return height;
  float z;
  if (d <= r) {
    z = zj + rho;
  } else {
    const float u = d - r;
    z = zj + std::sqrt(rho * rho - u * u);
  }
  return z > height ? z : height;
}

float ball_entry(const float* p, float y, float height) {
  const float zj = p[1], h = p[2];
  const float dy = std::fabs(p[0] - y);
  if (!(h > dy && h + zj > height)) return height;
  const float z = zj + std::sqrt(h * h - dy * dy + 0.000004f);
  return z > height ? z : height;
}

#if defined(__SSE2__)
float hmax4(__m128 v) {
  __m128 t = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
  t = _mm_max_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(t);
}

// v where the mask is set, else -inf.
[[gnu::always_inline]] inline __m128 pick4(__m128 mask, __m128 v) {
  return _mm_or_ps(_mm_and_ps(mask, v), _mm_andnot_ps(mask, _mm_set1_ps(-std::numeric_limits<float>::infinity())));
}

// Four entries of the edge table (z, rho or h, dx^2) at the distances dy in
// Y, with the arithmetic of torus_entry and ball_entry: whether each reaches,
// its candidate and its key.
[[gnu::always_inline]] inline void entries4(bool torus, __m128 vr, __m128 dy, __m128 ez, __m128 e2, __m128 e3,
                                            __m128* valid, __m128* z, __m128* key) {
  if (torus) {
    const __m128 gap = _mm_sub_ps(_mm_add_ps(e2, vr), _mm_set1_ps(0.002f));
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dy, dy), e3));
    *valid = _mm_and_ps(_mm_cmple_ps(dy, gap), _mm_cmplt_ps(d, gap));
    const __m128 u = _mm_sub_ps(d, vr);
    *key = _mm_add_ps(ez, e2);
    const __m128 corner = _mm_add_ps(ez, _mm_sqrt_ps(_mm_sub_ps(_mm_mul_ps(e2, e2), _mm_mul_ps(u, u))));
    const __m128 under = _mm_cmple_ps(d, vr);
    *z = _mm_or_ps(_mm_and_ps(under, *key), _mm_andnot_ps(under, corner));
  } else {
    *valid = _mm_cmpgt_ps(e2, dy);
    *key = _mm_add_ps(e2, ez);
    *z = _mm_add_ps(ez, _mm_sqrt_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(e2, e2), _mm_mul_ps(dy, dy)),
                                               _mm_set1_ps(0.000004f))));
  }
}
#endif

float edge_height(float r, const float* edges, int ne, float y, float height) {
  const bool torus = r > 0.0f;
  int i = 0;
#if defined(__SSE2__)
  const __m128 vy = _mm_set1_ps(y), vr = _mm_set1_ps(r), abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 best = _mm_set1_ps(height);
  for (; i + 4 <= ne; i += 4) {
    const float* p = edges + OB_ENTRY * i;
    __m128 ey = _mm_loadu_ps(p), ez = _mm_loadu_ps(p + 4), e2 = _mm_loadu_ps(p + 8),
           e3 = _mm_loadu_ps(p + 12);
    _MM_TRANSPOSE4_PS(ey, ez, e2, e3);  // y, z, rho or h, dx^2 of the four entries
    const __m128 dy = _mm_and_ps(_mm_sub_ps(ey, vy), abs_mask);
    __m128 valid, z, key;
    entries4(torus, vr, dy, ez, e2, e3, &valid, &z, &key);
    // An entry whose candidate may lie above its key: this block in order.
    if (_mm_movemask_ps(_mm_and_ps(valid, _mm_cmpgt_ps(z, key))) != 0) {
      float h = hmax4(best);
      for (int k = 0; k < 4; ++k) {
        h = torus ? torus_entry(p + OB_ENTRY * k, r, y, h) : ball_entry(p + OB_ENTRY * k, y, h);
      }
      best = _mm_set1_ps(h);
      continue;
    }
    // A candidate that is no number is dropped (the second operand stays).
    best = _mm_max_ps(pick4(valid, z), best);
  }
  height = hmax4(best);
#endif
  for (; i < ne; ++i) {
    const float* p = edges + OB_ENTRY * i;
    height = torus ? torus_entry(p, r, y, height) : ball_entry(p, y, height);
  }
  return height;
}

// Height at y from the facet table and the first ne entries of the edge
// table.
// Raises height to the largest height at y of the first nf pieces of a
// section table.
[[gnu::always_inline]] inline float raise_by_pieces(const float* facets, int nf, float y, float height) {
  for (int i = 0; i < nf; ++i) {
    const float* p = facets + OB_ENTRY * i;
    const float y1 = p[0], z1 = p[1], y2 = p[2], z2 = p[3];
    if (!(y >= std::min(y1, y2) && y <= std::max(y1, y2))) continue;
    float z;
    if (y2 - y1 >= 0.001f) {
      z = z1 + (y - y1) * (z2 - z1) / (y2 - y1);
    } else {
      z = std::max(z1, z2);
    }
    if (z > height) height = z;
  }
  return height;
}

float facet_height(const float* facets, int nf, float y) {
  return raise_by_pieces(facets, nf, y, OB_NOTHING);
}

// True when an edge of the facet's points reaches into the entry's window
// in X.
[[gnu::always_inline]] inline bool edge_reaches_window(const float* pts, int count, const EntryCtx& c) {
  bool reached = false;
  for (int i = 0; i + 1 < count && !reached; ++i) {
    const float px = pts[3 * i], sx0 = pts[3 * i + 3];
    reached = !(px < c.wxl && sx0 < c.wxl) && !(px > c.wxh && sx0 > c.wxh);
  }
  return reached;
}

// Copies the facet's points, moved by sh, into the facet buffer (src may be
// the buffer itself).
[[gnu::always_inline]] inline void shift_into_buffer(const float* src, int count, const float* sh) {
  for (int i = 0; i < count; ++i) {
    facet_buf[3 * i] = src[3 * i] + sh[0];
    facet_buf[3 * i + 1] = src[3 * i + 1] + sh[1];
    facet_buf[3 * i + 2] = src[3 * i + 2] + sh[2];
  }
}

// Moves the facet's points by sh, sections them at x and raises h from the
// section at y. False when the section overflows its table.
[[gnu::always_inline]] inline bool raise_by_facet(const float* src, int count, const float* sh, float x, float y, float& h) {
  shift_into_buffer(src, count, sh);
  int np = 0;
  if (secpoly(facet_buf, &count, &x, facet_table, &np, OB_MAX_PAIRS) != 0) return false;
  h = raise_by_pieces(facet_table, np, y, h);
  return true;
}

float height_at(float a, float r, const float* facets, int nf, const float* edges, int ne,
                float y) {
  (void)a;
  return edge_height(r, edges, ne, y, facet_height(facets, nf, y));
}

// ---- The edge table of a profile piece by slabs of Y.
//
// Along a profile the height at y is the highest piece of section at y,
// then the front of the edge table taken in order; the entries beyond the
// front cannot reach y. So it is also the largest candidate of the entries
// that reach y, as long as none of them may rise above its key where the
// order matters (R = 0: a sample within about 0.002 of y whose key lies
// above the sections), and slabs whose highest key lies at or below the
// height so far (for R above 0), or below the sections (R = 0), change
// nothing. When an entry may rise above its key, the front is taken in order
// after all.

struct Slabs {
  bool ok = false;
  float y0 = 0, width = 1, reach = 0;
  int n = 0;
  std::vector<int> start;
  std::vector<float> top;  // highest key of each slab
  std::vector<float> y, z, p2, p3;
  std::vector<int> order;  // slabs of one height, highest first
  std::vector<int> of;     // slab of each entry
};
Slabs slabs;
std::vector<float> window_moves;

void build_slabs(float r, const float* edges, int ne) {
  Slabs& sl = slabs;
  sl.ok = false;
  if (ne <= 0) {
    sl.ok = true;
    sl.n = 0;
    return;
  }
  const bool torus = r > 0.0f;
  float lo = kInf, hi = -kInf, reach = 0.0f;
  for (int i = 0; i < ne; ++i) {
    const float* p = edges + OB_ENTRY * i;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) ||
        !std::isfinite(p[3])) {
      return;
    }
    lo = std::min(lo, p[0]);
    hi = std::max(hi, p[0]);
    reach = std::max(reach, torus ? p[2] + r : p[2]);
  }
  if (!std::isfinite(reach)) return;
  sl.reach = reach;
  sl.y0 = lo;
  double width = std::max(0.05, static_cast<double>(reach) / 4.0);
  width = std::max(width, (static_cast<double>(hi) - lo) / 4096.0);
  sl.width = static_cast<float>(width);
  sl.n = static_cast<int>((static_cast<double>(hi) - lo) / width) + 1;
  // Which slab an entry falls in needs no exact division: the heights look
  // one slab beyond the reach on either side.
  const float inv = 1.0f / sl.width;
  auto slab = [&](float y) {
    const int b = static_cast<int>((y - sl.y0) * inv);
    return std::clamp(b, 0, sl.n - 1);
  };
  sl.start.assign(static_cast<std::size_t>(sl.n) + 1, 0);
  sl.top.assign(static_cast<std::size_t>(sl.n), -kInf);
  sl.of.resize(static_cast<std::size_t>(ne));
  for (int i = 0; i < ne; ++i) {
    const int b = slab(edges[OB_ENTRY * i]);
    sl.of[static_cast<std::size_t>(i)] = b;
    ++sl.start[static_cast<std::size_t>(b) + 1];
  }
  for (int b = 0; b < sl.n; ++b) sl.start[static_cast<std::size_t>(b) + 1] += sl.start[static_cast<std::size_t>(b)];
  sl.y.resize(static_cast<std::size_t>(ne));
  sl.z.resize(static_cast<std::size_t>(ne));
  sl.p2.resize(static_cast<std::size_t>(ne));
  sl.p3.resize(static_cast<std::size_t>(ne));
  std::vector<int>& fill = sl.order;
  fill.assign(sl.start.begin(), sl.start.end() - 1);
  for (int i = 0; i < ne; ++i) {
    const float* p = edges + OB_ENTRY * i;
    const std::size_t at =
        static_cast<std::size_t>(fill[static_cast<std::size_t>(sl.of[static_cast<std::size_t>(i)])]++);
    sl.y[at] = p[0];
    sl.z[at] = p[1];
    sl.p2[at] = p[2];
    sl.p3[at] = p[3];
    float& t = sl.top[static_cast<std::size_t>(sl.of[static_cast<std::size_t>(i)])];
    const float k = p[1] + p[2];
    t = k > t ? k : t;
  }
  sl.ok = true;
}

// One entry as the block loop sees it: whether it reaches y, its candidate
// and its key.
void slab_entry(bool torus, float r, float ey, float ez, float e2, float e3, float y, bool* valid,
                float* z, float* key) {
  const float dy = std::fabs(ey - y);
  if (torus) {
    const float gap = e2 + r - 0.002f;
    const float d = std::sqrt(dy * dy + e3);
    *valid = dy <= gap && d < gap;
    *key = ez + e2;
    if (d <= r) {
      *z = *key;
    } else {
      const float u = d - r;
      *z = ez + std::sqrt(e2 * e2 - u * u);
    }
  } else {
    *valid = e2 > dy;
    *key = e2 + ez;
    *z = ez + std::sqrt(e2 * e2 - dy * dy + 0.000004f);
  }
}

// The height at y from the slabs, starting from the sections' height h0;
// false when the front must be taken in order.
bool slab_height(float r, float y, float h0, float* out) {
  Slabs& sl = slabs;
  const bool torus = r > 0.0f;
  float height = h0;
  if (sl.n == 0) {
    *out = height;
    return true;
  }
  auto slab_of = [&](double v) {
    return static_cast<int>(std::clamp(std::floor((v - sl.y0) / sl.width), -2.0, sl.n + 1.0));
  };
  const int b0 = std::max(0, slab_of(static_cast<double>(y) - sl.reach) - 1);
  const int b1 = std::min(sl.n - 1, slab_of(static_cast<double>(y) + sl.reach) + 1);
  if (b1 < b0) {
    *out = height;
    return true;
  }
  std::vector<int>& order = sl.order;
  order.clear();
  for (int b = b0; b <= b1; ++b) {
    if (sl.top[static_cast<std::size_t>(b)] > h0) order.push_back(b);
  }
  if (torus) {
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return sl.top[static_cast<std::size_t>(a)] > sl.top[static_cast<std::size_t>(b)];
    });
  }
#if defined(__SSE2__)
  const __m128 vy = _mm_set1_ps(y), vr = _mm_set1_ps(r), abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 vh0 = _mm_set1_ps(h0);
  __m128 odd_top = _mm_set1_ps(-std::numeric_limits<float>::infinity());
#endif
  float odd_scalar = -kInf;
  for (const int b : order) {
    if (torus && !(sl.top[static_cast<std::size_t>(b)] > height)) break;
    int i = sl.start[static_cast<std::size_t>(b)];
    const int e = sl.start[static_cast<std::size_t>(b) + 1];
#if defined(__SSE2__)
    __m128 best = _mm_set1_ps(height);
    __m128 odd = _mm_setzero_ps();
    for (; i + 4 <= e; i += 4) {
      const __m128 ey = _mm_loadu_ps(&sl.y[static_cast<std::size_t>(i)]);
      const __m128 ez = _mm_loadu_ps(&sl.z[static_cast<std::size_t>(i)]);
      const __m128 e2 = _mm_loadu_ps(&sl.p2[static_cast<std::size_t>(i)]);
      const __m128 e3 = torus ? _mm_loadu_ps(&sl.p3[static_cast<std::size_t>(i)]) : _mm_setzero_ps();
      const __m128 dy = _mm_and_ps(_mm_sub_ps(ey, vy), abs_mask);
      __m128 valid, z, key;
      entries4(torus, vr, dy, ez, e2, e3, &valid, &z, &key);
      if (torus) {
        odd = _mm_or_ps(odd, _mm_and_ps(valid, _mm_cmpgt_ps(z, key)));
      } else {
        // A sample above its key: never counts with its key at or below the
        // sections; else it is kept apart.
        const __m128 above = _mm_and_ps(valid, _mm_cmpgt_ps(z, key));
        const __m128 apart = _mm_and_ps(above, _mm_cmpgt_ps(key, vh0));
        odd_top = _mm_max_ps(pick4(apart, z), odd_top);
        valid = _mm_andnot_ps(above, valid);
      }
      best = _mm_max_ps(pick4(valid, z), best);
    }
    if (_mm_movemask_ps(odd) != 0) return false;
    height = hmax4(best);
#endif
    for (; i < e; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      bool valid;
      float z, key;
      slab_entry(torus, r, sl.y[k], sl.z[k], sl.p2[k], sl.p3[k], y, &valid, &z, &key);
      if (!valid) continue;
      if (z > key) {
        if (torus) return false;
        if (key > h0 && z > odd_scalar) odd_scalar = z;
        continue;
      }
      if (z > height) height = z;
    }
  }
#if defined(__SSE2__)
  odd_scalar = std::max(odd_scalar, hmax4(odd_top));
#endif
  // For R = 0 the largest candidate of the samples not above their key is
  // the height unless a sample above its key could lie higher still.
  if (odd_scalar > height) return false;
  *out = height;
  return true;
}

// ---- Heights at a point straight from the facets.
//
// The height of a point query is the highest piece of section at y, then
// the edge table taken entry by entry (edge_height). Without building the
// tables, the same height comes from the facets the grid gives: the section
// pieces at y come only from facets whose offset polygon holds (x, y), and a
// facet whose every sample candidate lies at or below the height so far
// leaves it as it is, so its samples need not be made. For R above 0 no
// entry rises above its key and the order is free; for R = 0 it is free as
// long as no sample that rises above its key (one within 0.002 of y in Y)
// would lie above the result, else the facets are taken in the order of the
// plain scan. So the highest facets come first. Where the plain scan could
// pause, overflow a table or read a facet from the file, the tables are
// built after all (false).

// Above every candidate of the samples of a facet whose highest point is
// zmax and whose box lies dx, dy away from the axis in X and Y: the sphere of
// radius rho cut at that distance from the axis (less R for R above 0), with
// room for the rounding of the samples and of their candidates.
// What lies under the last root of cand_bound.
inline double cand_cut(float rho, float r, double dx, double dy) {
  const double p = rho, room = 1.0e-5 * (1.0 + p * p);
  const double d2 = dx * dx + dy * dy;
  if (r > 0.0f) {
    const double rr = r;
    // Within R of the axis the sphere is cut at its centre.
    if (d2 <= rr * rr) return p * p + room;
    const double u = std::sqrt(d2) - rr;
    return p * p - u * u + room;
  }
  return p * p - d2 + 0.000004 + room;
}

#if defined(__SSE2__)
// The sphere cuts of cand_cut for four squared distances d2 from the axis,
// in floats: rho^2 - d2 for R = 0, else rho^2 - (|d| - R)^2 (rho^2 within
// R of the axis); plus vroom, which must cover the room of cand_cut and the
// floats' roundings.
inline __m128 cand_cut4(bool torus, __m128 d2, __m128 pp, __m128 vr, __m128 vr2, __m128 vroom) {
  if (torus) {
    const __m128 w = _mm_sub_ps(_mm_sqrt_ps(d2), vr);
    const __m128 inner = _mm_cmple_ps(d2, vr2);
    return _mm_add_ps(_mm_add_ps(_mm_andnot_ps(inner, _mm_sub_ps(pp, _mm_mul_ps(w, w))), _mm_and_ps(inner, pp)), vroom);
  }
  return _mm_add_ps(_mm_sub_ps(pp, d2), vroom);
}

// The lanes of the four samples from u on that lie beyond last.
inline __m128 lanes_past(int u, int last) {
  return _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_add_epi32(_mm_set1_epi32(u), _mm_set_epi32(3, 2, 1, 0)),
                                          _mm_set1_epi32(last)));
}
#endif

// The room of cand_bound beyond its root.
inline double cand_room(float zmax, float rho) {
  return 1.0e-5 * (1.0 + std::fabs(static_cast<double>(zmax)) + std::fabs(static_cast<double>(rho)));
}

double cand_bound(float zmax, float rho, float r, double dx, double dy) {
  return static_cast<double>(zmax) + std::sqrt(std::max(0.0, cand_cut(rho, r, dx, dy))) + cand_room(zmax, rho);
}

// Whether cand_bound(zmax, rho, r, dx, dy) lies above height, without its
// last root (the same answer but for the last bits of the bound, which its
// room covers).
inline bool cand_exceeds(float zmax, float rho, float r, double dx, double dy, double height) {
  const double t = height - zmax - cand_room(zmax, rho);
  if (t != t) return false;  // no number: neither is the bound above it
  if (t < 0.0) return true;
  return std::max(0.0, cand_cut(rho, r, dx, dy)) > t * t;
}

struct Direct {
  std::uint64_t key;  // facet id and ref, as in g.cand
  double bound;       // above every candidate (points) or key (profiles) of its samples
  float ylo, yhi;     // its box in Y (query frame), for profiles
  double dx = 0.0;    // its box's distance from the plane in X (query frame), for profiles
};
std::vector<Direct> direct_work;
std::vector<float> piece_y, piece_h0, piece_low;

// The samples of one facet (query frame without rotation) taken into the
// height as the edge table would take them.
// With odd set (R = 0 only), the height taken is the largest candidate of the
// samples whose candidate is not above their key, in any order, and *odd is
// raised to the candidates of the others.
float facet_samples(const Query& q, const EntryCtx& c, const float* pts, int count, float y,
                    float height, float* odd = nullptr) {
  const bool torus = q.r > 0.0f;
  const float wxl = c.wxl, wxh = c.wxh, wyl = c.wyl, wyh = c.wyh;
  const float rho = c.rho, spacing = c.spacing, qx = q.x, r = q.r;
  const float reach = torus ? rho + q.r + kWindowSlack : rho, reach2 = reach * reach;
  const SampleWindow win{wxl, wxh, wyl, wyh, qx, reach2};
  for (int i = 0; i + 1 < count; ++i) {
    const float* p = pts + 3 * i;
    const float* s = p + 3;
    const float px = p[0], sx0 = s[0];
    if (px < wxl && sx0 < wxl) continue;
    if (px > wxh && sx0 > wxh) continue;
    if (px > LB_UNDEFINED || sx0 > LB_UNDEFINED) continue;
    const float py = p[1], pz = p[2];
    const float dx = sx0 - px, dy = s[1] - py, dz = s[2] - pz;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const int ns = edge_intervals(len, spacing);
    sample_edge(win, px, py, pz, dx, dy, dz, ns, [&](float sy, float sz, float ddx) {
      float ent[OB_ENTRY];
      ent[0] = sy;
      ent[1] = sz;
      if (torus) {
        ent[2] = rho;
        ent[3] = ddx * ddx;
        height = torus_entry(ent, r, y, height);
      } else {
        ent[2] = std::sqrt(rho * rho - ddx * ddx);
        ent[3] = 0.0f;
        if (odd) {
          const float h = ent[2], dy = std::fabs(sy - y);
          if (h > dy) {
            const float z = sz + std::sqrt(h * h - dy * dy + 0.000004f);
            if (z > h + sz) {
              if (z > *odd) *odd = z;
            } else if (z > height) {
              height = z;
            }
          }
        } else {
          height = ball_entry(ent, y, height);
        }
      }
      return true;
    });
  }
  return height;
}

// The height at (q.x, y) for a query without rotation; false when the
// tables must be built.
// Samples of a facet with edges of total length perim and count points at
// most, for the sample spacing.
double sample_bound(float perim, int count, float spacing) {
  const double edges = std::max(0, count - 1);
  if (!(spacing > 0.0f)) return 2 * edges;
  return std::min(static_cast<double>(perim) / spacing * 1.001 + 2 * edges + 1,
                  (static_cast<double>(kMaxSamples) + 1) * edges);
}

bool direct_height(const Query& q, float y, float* height) {
  Grid& g = grid;
  const bool torus = q.r > 0.0f;
  if (!gather(q, true, false, true)) return false;
  const float x = q.x;
  double samples = 0;
  float h = OB_NOTHING;
  direct_work.clear();
  for (const std::uint64_t key : g.cand) {
    const CandFacet cf = cand_facet(key);
    const int entry = cf.entry, pt = cf.pt, count = cf.count;
    const float *fn = cf.n, *box = cf.box;
    const float zmax = cf.zmax, perim = cf.perim;
    if (pt < 0) return false;
    const EntryCtx& c = g.ctx[static_cast<std::size_t>(entry)];
    samples += sample_bound(perim, count, c.spacing);
    {
      const double room = 1.0e-5 * (1.0 + std::fabs(x) + std::fabs(y));
      const double dx = std::max({0.0, static_cast<double>(box[0]) - x, x - static_cast<double>(box[1])});
      const double dy = std::max({0.0, static_cast<double>(box[2]) - y, y - static_cast<double>(box[3])});
      direct_work.push_back({key,
                             cand_bound(zmax, c.rho, q.r, std::max(0.0, dx - room), std::max(0.0, dy - room)),
                             0.0f, 0.0f});
    }
    // The offset polygon holds (x, y) (with room for the moves of secpoly):
    // its section may give a piece at y, when one of its edges reaches into
    // the window in X.
    float sh[3];
    offset_shift(fn, c.e, q.a, q.r, sh);
    if (!(x >= box[0] + sh[0] - 0.002f && x <= box[1] + sh[0] + 0.002f &&
          y >= box[2] + sh[1] - 0.002f && y <= box[3] + sh[1] + 0.002f)) {
      continue;
    }
    const float* src = &g.pts[static_cast<std::size_t>(pt) * 3];
    if (!edge_reaches_window(src, count, c)) continue;
    if (!raise_by_facet(src, count, sh, x, y, h)) return false;
  }
  if (!(samples <= OB_MAX_EDGES)) return false;
  auto take = [&](const Direct& d) {
    const CandFacet cf = cand_facet(d.key);
    const int entry = cf.entry, pt = cf.pt, count = cf.count;
    h = facet_samples(q, g.ctx[static_cast<std::size_t>(entry)],
                      &g.pts[static_cast<std::size_t>(pt) * 3], count, y, h);
  };
  // The highest facets first lift the height over most others.
  const std::size_t n = direct_work.size();
  const std::size_t first = std::min<std::size_t>(n, 4);
  std::partial_sort(direct_work.begin(), direct_work.begin() + static_cast<std::ptrdiff_t>(first),
                    direct_work.end(),
                    [](const Direct& a, const Direct& b) { return a.bound > b.bound; });
  if (torus) {
    // No candidate rises above its key: any order.
    for (const Direct& d : direct_work) {
      if (d.bound > h) take(d);
    }
    *height = h;
    return true;
  }
  // R = 0: the candidates not above their key, in any order; a facet whose
  // candidates all lie at or below the height cannot lift it either way.
  // When no sample that rises above its key lies above the result, it is
  // the height of the table in order; else the facets are taken in the
  // order of the table.
  const float h0 = h;
  float odd = -kInf;
  for (const Direct& d : direct_work) {
    if (!(d.bound > h)) continue;
    const CandFacet cf = cand_facet(d.key);
    const int entry = cf.entry, pt = cf.pt, count = cf.count;
    h = facet_samples(q, g.ctx[static_cast<std::size_t>(entry)],
                      &g.pts[static_cast<std::size_t>(pt) * 3], count, y, h, &odd);
  }
  if (odd > h) {
    h = h0;
    std::sort(direct_work.begin(), direct_work.end(),
              [](const Direct& a, const Direct& b) { return a.key < b.key; });
    for (const Direct& d : direct_work) {
      if (d.bound > h) take(d);
    }
  }
  *height = h;
  return true;
}

// ---- Point heights with what the tool makes of the grid.
//
// What depends on the tool but not on the point is made once per corner
// radius and radius: each facet's offset box in a grid of its own, so that
// the sections through a point come from one cell, and the samples the
// facets of each cell can give at most. The samples are then taken cell by
// cell, the highest facets first, until a cell's next facet cannot lift the
// height. As in direct_height, the result is that of the tables bit for
// bit, or false.

struct ToolGrid {
  bool built = false;
  unsigned grid_id = 0;
  float a = 0, r = 0;
  platform::LargeVector<float> obox;           // offset box of each facet (4 floats; grid facets)
  platform::LargeVector<int> start, ids;       // facets whose offset box meets each cell
  platform::LargeVector<float> id_box;         // the offset box of each of ids, side by side
  std::vector<int> always;                     // facets whose offset box covers many cells
  platform::LargeVector<double> cell_samples;  // samples the refs of each cell can give at most
  double always_samples = 0;
};
// A few tools at once, so that queries with a few extra radii in turn do not
// make them again and again; the one used longest ago gives way.
constexpr int kToolGrids = 3;
ToolGrid tool_grids[kToolGrids];
unsigned tool_grid_uses[kToolGrids] = {};
unsigned tool_grid_clock = 0;

// A tool is made only for a corner radius and radius that have served this
// many point queries or profile pieces since outbini: a few queries with a
// radius of their own do not pay for it.
constexpr unsigned kToolGridAfter = 256;
struct ToolUse {
  float a = 0, r = 0;
  unsigned n = 0, last = 0;
};
ToolUse tool_uses[8];

void forget_tool_grids() {
  for (ToolGrid& t : tool_grids) t = ToolGrid{};
  for (ToolUse& u : tool_uses) u = ToolUse{};
}

// Counts a point query or a profile piece with the corner radius a and
// radius r; true once they have served enough to make their tool grid.
bool tool_grid_due(float a, float r) {
  ++tool_grid_clock;
  int slot = 0;
  for (int k = 0; k < 8; ++k) {
    ToolUse& u = tool_uses[k];
    if (u.n > 0 && std::memcmp(&u.a, &a, sizeof a) == 0 && std::memcmp(&u.r, &r, sizeof r) == 0) {
      u.last = tool_grid_clock;
      if (u.n < kToolGridAfter) ++u.n;
      return u.n >= kToolGridAfter;
    }
    if (tool_uses[k].last < tool_uses[slot].last) slot = k;
  }
  tool_uses[slot] = ToolUse{a, r, 1, tool_grid_clock};
  return kToolGridAfter <= 1;
}

ToolGrid& tool_grid_for(float a, float r) {
  Grid& g = grid;
  ++tool_grid_clock;
  int slot = 0;
  for (int k = 0; k < kToolGrids; ++k) {
    ToolGrid& t = tool_grids[k];
    if (t.built && t.grid_id == grid_builds && std::memcmp(&t.a, &a, sizeof a) == 0 &&
        std::memcmp(&t.r, &r, sizeof r) == 0) {
      tool_grid_uses[k] = tool_grid_clock;
      return t;
    }
    if (tool_grid_uses[k] < tool_grid_uses[slot]) slot = k;
  }
  tool_grid_uses[slot] = tool_grid_clock;
  ToolGrid& t = tool_grids[slot];
  t = ToolGrid{};
  t.grid_id = grid_builds;
  t.a = a;
  t.r = r;
  std::vector<EntryCtx> base(g.entries.size());
  for (std::size_t i = 0; i < g.entries.size(); ++i) base[i] = entry_base(a, r, g.entries[i].e);
  const std::size_t nf = g.facets.size();
  t.obox.assign(nf * 4, 0.0f);
  const std::size_t ncells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
  auto cells = [&](const float* b, int* c) {
    c[0] = std::clamp(static_cast<int>(std::floor((b[0] - g.x0) / g.cell)), 0, g.nx - 1);
    c[1] = std::clamp(static_cast<int>(std::floor((b[1] - g.x0) / g.cell)), 0, g.nx - 1);
    c[2] = std::clamp(static_cast<int>(std::floor((b[2] - g.y0) / g.cell)), 0, g.ny - 1);
    c[3] = std::clamp(static_cast<int>(std::floor((b[3] - g.y0) / g.cell)), 0, g.ny - 1);
  };
  // Offset boxes that are no finite ones, or cover many cells, are visited
  // always.
  std::vector<char> wide(nf, 0);
  for (std::size_t i = 0; i < nf; ++i) {
    const CFacet& f = g.facets[i];
    if (f.pt < 0 || ncells == 0) continue;
    const EntryCtx& c = base[static_cast<std::size_t>(f.entry)];
    float sh[3];
    offset_shift(f.n, c.e, a, r, sh);
    float* ob = &t.obox[4 * i];
    ob[0] = f.box[0] + sh[0] - 0.002f;
    ob[1] = f.box[1] + sh[0] + 0.002f;
    ob[2] = f.box[2] + sh[1] - 0.002f;
    ob[3] = f.box[3] + sh[1] + 0.002f;
    if (!(std::isfinite(ob[0]) && std::isfinite(ob[1]) && std::isfinite(ob[2]) && std::isfinite(ob[3]))) {
      wide[i] = 1;
      continue;
    }
    int cc[4];
    cells(ob, cc);
    if (static_cast<std::int64_t>(cc[1] - cc[0] + 1) * (cc[3] - cc[2] + 1) > kBigCells) wide[i] = 1;
  }
  list_in_cells(
      nf, g.nx, ncells, t.start,
      [&](std::size_t i, int* c) {
        if (g.facets[i].pt < 0 || wide[i] || ncells == 0) return false;
        cells(&t.obox[4 * i], c);
        return true;
      },
      [&](std::size_t n) {
        t.ids.resize(n);
        t.id_box.resize(4 * n);
      },
      [&](std::size_t i, const int*, std::size_t at) {
        t.ids[at] = static_cast<int>(i);
        std::memcpy(&t.id_box[4 * at], &t.obox[4 * i], 4 * sizeof(float));
      });
  for (std::size_t i = 0; i < nf; ++i) {
    if (g.facets[i].pt >= 0 && wide[i]) t.always.push_back(static_cast<int>(i));
  }
  t.cell_samples.assign(ncells, 0.0);
  for (std::size_t cell = 0; cell < ncells; ++cell) {
    double sum = 0;
    for (int j = g.start[cell]; j < g.start[cell + 1]; ++j) {
      const CRef& rf = g.refs[static_cast<std::size_t>(j)];
      sum += sample_bound(rf.perim, rf.count, base[static_cast<std::size_t>(rf.entry)].spacing);
    }
    t.cell_samples[cell] = sum;
  }
  for (int id : g.always) {
    const CFacet& f = g.facets[static_cast<std::size_t>(id)];
    if (f.pt < 0) continue;
    t.always_samples += sample_bound(f.perim, f.count, base[static_cast<std::size_t>(f.entry)].spacing);
  }
  t.built = true;
  return t;
}

// A cell of the point walk: the bound of its refs' candidates (ub) and of
// their candidates less their zmax (top).
struct CellVisit {
  double ub, top;
  std::size_t cell;
  int cx, cy;
};
std::vector<CellVisit> cell_work;

bool direct_fast(const Query& q, float y, float* height) {
  Grid& g = grid;
  if (!tool_grid_due(q.a, q.r)) return false;
  if (!gather(q, true, false, true, true)) return false;
  if (g.nx <= 0) return false;
  const ToolGrid& t = tool_grid_for(q.a, q.r);
  const std::uint32_t stamp = g.stamp;
  const bool torus = q.r > 0.0f;
  const float x = q.x;
  float h = OB_NOTHING;
  // Sections through the point.
  auto section = [&](int id) -> bool {
    const CFacet& f = g.facets[static_cast<std::size_t>(id)];
    if (g.active[static_cast<std::size_t>(f.entry)] != stamp) return true;
    const float* ob = &t.obox[4 * static_cast<std::size_t>(id)];
    if (!(x >= ob[0] && x <= ob[1] && y >= ob[2] && y <= ob[3])) return true;
    const EntryCtx& c = g.ctx[static_cast<std::size_t>(f.entry)];
    const float* src = &g.pts[static_cast<std::size_t>(f.pt) * 3];
    int count = f.count;
    if (!edge_reaches_window(src, count, c)) return true;
    float sh[3];
    offset_shift(f.n, c.e, q.a, q.r, sh);
    if (!raise_by_facet(src, count, sh, x, y, h)) return false;
    return true;
  };
  {
    const int cx = std::clamp(static_cast<int>(std::floor((static_cast<double>(x) - g.x0) / g.cell)), 0, g.nx - 1);
    const int cy = std::clamp(static_cast<int>(std::floor((static_cast<double>(y) - g.y0) / g.cell)), 0, g.ny - 1);
    const std::size_t cell = static_cast<std::size_t>(cy) * g.nx + cx;
    for (int j = t.start[cell]; j < t.start[cell + 1]; ++j) {
      const float* ob = &t.id_box[4 * static_cast<std::size_t>(j)];
      if (!(x >= ob[0] && x <= ob[1] && y >= ob[2] && y <= ob[3])) continue;
      if (!section(t.ids[static_cast<std::size_t>(j)])) return false;
    }
    for (int id : t.always) {
      if (!section(id)) return false;
    }
  }
  // The cells the samples can come from (as gather for a point).
  const float tol = g.tol;
  const double wmax = g.q_wmax;
  const double shift = static_cast<double>(g.q_eamax) * g.hmax + std::fabs(static_cast<double>(q.r));
  const double rx0 = static_cast<double>(q.xlow) - wmax - tol, rx1 = static_cast<double>(q.xhigh) + wmax + tol;
  const double band = static_cast<double>(q.a) + q.r;
  const double ryy = std::max(wmax, g.q_emax + shift * 1.001 - band) + tol;
  const double ry0 = q.ylow - ryy, ry1 = q.yhigh + ryy;
  auto cell_range = [&](double lo, double hi, double o, int n, int* ia, int* ib) {
    double fa = std::floor((lo - o) / g.cell), fb = std::floor((hi - o) / g.cell);
    fa = std::clamp(fa, 0.0, static_cast<double>(n - 1));
    fb = std::clamp(fb, 0.0, static_cast<double>(n - 1));
    *ia = static_cast<int>(fa);
    *ib = static_cast<int>(fb);
    return lo <= o + static_cast<double>(n) * g.cell + tol && hi >= o - tol;
  };
  int ix0 = 0, ix1 = -1, iy0 = 0, iy1 = -1;
  const bool cells_met = cell_range(rx0, rx1, g.x0, g.nx, &ix0, &ix1) &&
                         cell_range(ry0, ry1, g.y0, g.ny, &iy0, &iy1);
  double samples = t.always_samples;
  float rho_max = 0.0f;
  for (const int i : g.marked) rho_max = std::max(rho_max, g.ctx[static_cast<std::size_t>(i)].rho);
  if (cells_met) {
    for (int cy = iy0; cy <= iy1; ++cy) {
      for (int cx = ix0; cx <= ix1; ++cx) samples += t.cell_samples[static_cast<std::size_t>(cy) * g.nx + cx];
    }
  }
  if (!(samples <= OB_MAX_EDGES)) return false;
  float odd = -kInf;
  const double room = 1.0e-5 * (1.0 + std::fabs(x) + std::fabs(y));
  // The bound of a facet's candidates for the sphere radius rho.
  auto facet_bound = [&](const float* box, float zmax, float rho) {
    const double dx = std::max({0.0, static_cast<double>(box[0]) - x, x - static_cast<double>(box[1])});
    const double dy = std::max({0.0, static_cast<double>(box[2]) - y, y - static_cast<double>(box[3])});
    return cand_bound(zmax, rho, q.r, std::max(0.0, dx - room), std::max(0.0, dy - room));
  };
  // known: the facet's bound for rho_max, when already computed (else NaN).
  auto take = [&](int entry, const float* box, float zmax, int pt, int count,
                  double known = std::numeric_limits<double>::quiet_NaN()) {
    if (g.active[static_cast<std::size_t>(entry)] != stamp) return;
    const EntryCtx& c = g.ctx[static_cast<std::size_t>(entry)];
    if (box[1] + tol < c.wxl || box[0] - tol > c.wxh || box[3] + tol < c.wyl || box[2] - tol > c.wyh) return;
    const double bound = c.rho == rho_max && !std::isnan(known) ? known : facet_bound(box, zmax, c.rho);
    if (!(bound > h)) return;
    h = facet_samples(q, c, &g.pts[static_cast<std::size_t>(pt) * 3], count, y, h, torus ? nullptr : &odd);
  };
  if (cells_met) {
    // Each cell bounds the candidates of its refs less their zmax by the
    // sphere cut at the distance of the union of their boxes; the cells are
    // taken by their highest bound first, so that the height rises early,
    // and none is left to take once the next bound lies at or below it.
    cell_work.clear();
    for (int cy = iy0; cy <= iy1; ++cy) {
      for (int cx = ix0; cx <= ix1; ++cx) {
        const std::size_t cell = static_cast<std::size_t>(cy) * g.nx + cx;
        const CellHead& ch = g.cell_heads[cell];
        const float z0 = ch.zmax;
        if (!(z0 > -kInf)) continue;  // no ref
        const double top = facet_bound(ch.box, 0.0f, rho_max);
        const double ub = static_cast<double>(z0) + top + 1.0e-5 * (1.0 + std::fabs(z0));
        if (!(ub > h)) continue;
        {
          // The first heads of the cell, a few cache lines.
          const char* a = reinterpret_cast<const char*>(&g.heads[static_cast<std::size_t>(g.start[cell])]);
          const char* e = reinterpret_cast<const char*>(g.heads.data() + g.start[cell + 1]);
          for (int l = 0; l < 4 && a < e; ++l, a += 64) __builtin_prefetch(a);
        }
        cell_work.push_back({ub, top, cell, cx, cy});
      }
    }
    std::sort(cell_work.begin(), cell_work.end(),
              [](const CellVisit& a, const CellVisit& b) { return a.ub > b.ub; });
    // Boxes that miss the widest sampling window of the marked entries.
    const float wxl = q.xlow - g.q_wmax, wxh = q.xhigh + g.q_wmax;
    const float wyl = q.ylow - g.q_wmax, wyh = q.yhigh + g.q_wmax;
    const RefHead* heads = g.heads.data();
    const float* pts = g.pts.data();
    // The refs of a cell that may lift the height are taken after their
    // points have been asked for, a few at a time.
    constexpr int kBatch = 16;
    const RefHead* batch[kBatch];
    double bounds[kBatch];
    for (const CellVisit& v : cell_work) {
      if (!(v.ub > h)) break;
      const double top = v.top;
      int j = g.start[v.cell];
      const int je = g.start[v.cell + 1];
      bool more = true;
      while (more) {
        int nb = 0;
        for (; j < je && nb < kBatch; ++j) {
          const RefHead& hd = heads[j];
          const float z = hd.zmax;
          if (!(static_cast<double>(z) + top + 1.0e-5 * (1.0 + std::fabs(z)) > h)) {
            more = false;
            break;
          }
          const std::uint32_t first = hd.first;
          if (v.cx != std::max<int>(static_cast<int>(first & 0xffffu), ix0)) continue;
          if (v.cy != std::max<int>(static_cast<int>(first >> 16), iy0)) continue;
          const float* box = hd.box;
          if (box[1] + tol < wxl || box[0] - tol > wxh || box[3] + tol < wyl || box[2] - tol > wyh) continue;
          const double bound = facet_bound(box, z, rho_max);
          if (!(bound > h)) continue;
          const float* p = pts + static_cast<std::size_t>(hd.pt) * 3;
          __builtin_prefetch(p);
          __builtin_prefetch(p + 3 * hd.count - 1);
          bounds[nb] = bound;
          batch[nb++] = &hd;
        }
        if (j >= je) more = false;
        for (int k = 0; k < nb; ++k) {
          const RefHead& hd = *batch[k];
          take(hd.entry, hd.box, hd.zmax, hd.pt, hd.count, bounds[k]);
        }
      }
    }
  }
  for (int id : g.always) {
    const CFacet& f = g.facets[static_cast<std::size_t>(id)];
    if (f.pt < 0) return false;
    take(f.entry, f.box, f.zmax, f.pt, f.count);
  }
  if (!torus && odd > h) return false;
  *height = h;
  return true;
}

// ---- Profile pieces with a shorter edge table.
//
// Along a profile piece the height at each sample yu is at least the highest
// section piece there. An entry whose key lies at or below that at every yu
// it reaches changes no height, whatever its place in the table, so the
// facets whose every key lies so low need not be sampled: the sections come
// first, then the samples of the other facets make a shorter edge table. Its
// heights, taken by slabs, are those of the whole table; where they cannot
// be (a sample that may rise above its key, for R = 0), the whole table is
// built after all, as where the plain scan could pause, overflow or read a
// facet from the file (false).

// The samples u = 0 .. mi of the piece from ya to yb whose yu may lie in
// lo .. hi: a range one wider on either side than the division says.
struct PieceRange {
  double ya, f, top;
  int mi;
  bool whole;
  PieceRange(float a, float b, int m) : ya(a), f(0.0), top(m), mi(m) {
    const double span = static_cast<double>(b) - a;
    whole = !(span > 0.0);
    if (!whole) f = m / span;
  }
  void operator()(double lo, double hi, int* u0, int* u1) const {
    if (whole) {
      *u0 = 0;
      *u1 = mi;
      return;
    }
    // floor - 1 and ceil + 1 of the division, clamped to -1 .. mi + 1 (a
    // range that is no number is the whole piece).
    const double v0 = (lo - ya) * f, v1 = (hi - ya) * f;
    if (!(v0 > 1.0)) {
      *u0 = 0;
    } else if (!(v0 < top + 2.0)) {
      *u0 = mi + 1;
    } else {
      *u0 = static_cast<int>(v0) - 1;
    }
    if (!(v1 < top - 1.0)) {
      *u1 = mi;
    } else if (!(v1 > -2.0)) {
      *u1 = -1;
    } else {
      const int i = static_cast<int>(v1);
      *u1 = i + (v1 > i ? 1 : 0) + 1;
    }
  }
};

// Raises h0[u] to the section of a grid facet (its box b in the query
// frame, its normal fn in the calculation frame) at each sample yu of a
// piece, as the facet table gives it. False when the section overflows.
bool piece_section(const Query& q, const EntryCtx& c, const float* b, const float* fn, int pt, int count,
                   const PieceRange& piece_range, const float* yu, float* h0) {
  const bool rot = !no_rotation(q.m);
  const float x = q.x;
  // The offset polygon must reach the plane.
  float sh[3];
  query_shift(q, rot, c, fn, sh);
  if (!(x >= b[0] + sh[0] - 0.002f && x <= b[1] + sh[0] + 0.002f)) return true;
  // The shift of the turned normal is sh already.
  turn_points(q, rot, pt, count);
  if (!edge_reaches_window(facet_buf, count, c)) return true;
  shift_into_buffer(facet_buf, count, sh);
  int np = 0;
  if (secpoly(facet_buf, &count, &x, facet_table, &np, OB_MAX_PAIRS) != 0) return false;
  for (int i = 0; i < np; ++i) {
    const float* p = facet_table + OB_ENTRY * i;
    const float y1 = p[0], z1 = p[1], y2 = p[2], z2 = p[3];
    int u0, u1;
    piece_range(std::min(y1, y2), std::max(y1, y2), &u0, &u1);
    for (int u = u0; u <= u1; ++u) {
      const float y = yu[u];
      if (!(y >= std::min(y1, y2) && y <= std::max(y1, y2))) continue;
      float z;
      if (y2 - y1 >= 0.001f) {
        z = z1 + (y - y1) * (z2 - z1) / (y2 - y1);
      } else {
        z = std::max(z1, z2);
      }
      if (z > h0[u]) h0[u] = z;
    }
  }
  return true;
}

// Fills the edge table (ne entries) with the samples of the facets that may
// lift a height of the piece, and h0[u] with the sections' height at each yu.
bool short_piece(const Query& q, float ya, float yb, int mi, float* h0, int* ne) {
  Grid& g = grid;
  const bool torus = q.r > 0.0f;
  if (!gather(q, true, false, false)) return false;
  const bool rot = !no_rotation(q.m);
  const float fm = static_cast<float>(mi);
  const PieceRange piece_range(ya, yb, mi);
  std::vector<float>& yu = piece_y;
  yu.resize(static_cast<std::size_t>(mi) + 1);
  for (int u = 0; u <= mi; ++u) {
    yu[static_cast<std::size_t>(u)] = ya + static_cast<float>(u) * (yb - ya) / fm;
    h0[u] = OB_NOTHING;
  }
  const float x = q.x;
  double samples = 0;
  direct_work.clear();
  float n[3];

  auto turn = [&](int pt, int count, const float* fn) { turn_facet(q, rot, pt, count, fn, n); };
  for (const std::uint64_t key : g.cand) {
    const CandFacet cf = cand_facet(key);
    const int entry = cf.entry, pt = cf.pt, count = cf.count;
    const float *fn = cf.n, *box = cf.box;
    const float zmax = cf.zmax, perim = cf.perim;
    if (pt < 0) return false;
    const EntryCtx& c = g.ctx[static_cast<std::size_t>(entry)];
    samples += sample_bound(perim, count, c.spacing);
    float b[4];
    facet_query_box(box, q.m, rot, g.tol, b);
    // Above every key (R = 0: z + h, h falling off with the distance from
    // the plane) and, for R above 0, every candidate of the facet's samples.
    const double dx = std::max({0.0, static_cast<double>(b[0]) - x, x - static_cast<double>(b[1])});
    double bound;
    if (torus) {
      bound = cand_bound(zmax, c.rho, q.r, dx, 0.0);
    } else {
      const double p = c.rho, zb = zmax;
      bound = zb + std::sqrt(std::max(0.0, p * p - dx * dx) + 1.0e-5 * (1.0 + p * p)) +
              1.0e-5 * (1.0 + std::fabs(zb) + p);
    }
    direct_work.push_back({key, bound, b[2], b[3], dx});
    // Sections: the offset polygon must reach the plane.
    if (!piece_section(q, c, b, fn, pt, count, piece_range, yu.data(), h0)) return false;
  }
  if (!(samples <= OB_MAX_EDGES)) return false;
  // For R above 0 the height is the largest candidate in any order, so it is
  // at least that of any sample of the table: a facet's first point of an
  // edge is such a sample, and under the flat bottom its candidate is its
  // key. The facets that cannot lift a height above these need no sampling
  // either (those that could keep the largest candidates).
  std::vector<float>& low = piece_low;
  low.assign(h0, h0 + mi + 1);
  if (torus) {
    const double r = q.r;
    // The boxes bound the query frame's X of the points when X takes
    // nothing of Z.
    const bool flat_turn = !rot || q.m[2] == 0.0f;
    for (const Direct& d : direct_work) {
      // A box R or more from the plane holds a first point as far.
      if (flat_turn && !(d.dx < r)) continue;
      const CandFacet cf = cand_facet(d.key);
      const int entry = cf.entry, pt = cf.pt, count = cf.count;
      const EntryCtx& c = g.ctx[static_cast<std::size_t>(entry)];
      const float* src = &g.pts[static_cast<std::size_t>(pt) * 3];
      // The first point alone: the facets around a point share it.
      for (int i = 0; i < 1 && i + 1 < count; ++i) {
        const double px = src[3 * i], py = src[3 * i + 1], pz = src[3 * i + 2];
        const double vx = rot ? q.m[0] * px + q.m[1] * py + q.m[2] * pz : px;
        const double vy = rot ? q.m[3] * px + q.m[4] * py + q.m[5] * pz : py;
        const double room = 1.0e-5 * (1.0 + std::fabs(vx) + std::fabs(vy));
        if (!(vx >= c.wxl + room && vx <= c.wxh - room && vy >= c.wyl + room && vy <= c.wyh - room)) {
          continue;
        }
        const double dx = std::fabs(vx - x) + room;
        if (!(dx < r)) continue;
        const double half = std::sqrt(r * r - dx * dx) - room;
        if (!(half > 0.0)) continue;
        const double val = pz + c.rho - 1.0e-5 * (1.0 + std::fabs(pz) + c.rho);
        int u0, u1;
        piece_range(vy - half, vy + half, &u0, &u1);
        for (int u = u0; u <= u1; ++u) {
          const double y = yu[static_cast<std::size_t>(u)];
          if (std::fabs(y - vy) <= half && val > low[static_cast<std::size_t>(u)]) {
            low[static_cast<std::size_t>(u)] = static_cast<float>(val);
          }
        }
      }
    }
  }
  int m = 0;
  for (const Direct& d : direct_work) {
    const CandFacet cf = cand_facet(d.key);
    const int entry = cf.entry, pt = cf.pt, count = cf.count;
    const float* fn = cf.n;
    const EntryCtx& c = g.ctx[static_cast<std::size_t>(entry)];
    const double reach = torus ? static_cast<double>(c.rho) + q.r : c.rho;
    int u0, u1;
    piece_range(d.ylo - reach, d.yhi + reach, &u0, &u1);
    bool lifts = false;
    for (int u = u0; u <= u1 && !lifts; ++u) lifts = d.bound > low[static_cast<std::size_t>(u)];
    if (!lifts) continue;
    turn(pt, count, fn);
    const float rho = c.rho;
    sample_facet_edges(c, x, torus ? rho + q.r + kWindowSlack : rho, facet_buf, count,
                       [&](float sy, float sz, float ddx) {
                         store_edge_entry(edge_table + OB_ENTRY * m, sy, sz, ddx, rho, torus);
                         ++m;
                         return true;
                       });
  }
  *ne = m;
  return true;
}

// ---- Profile pieces from the tool's grid.
//
// With the tool's grid (each facet's offset box), the sections of a piece
// come only from the cells along its segment. The samples then come from
// the facets of the band highest first: each cell gives its facets in the
// order of their height, the highest of all the cells first, and a cell is
// left once its next facet cannot lift a height the cell reaches. A facet is
// sampled when at some yu its samples could lie above the height there (the
// sphere cut at its box's distance from the axis), and its samples raise
// the heights they reach to their candidates. For R above 0 no candidate
// lies above its key, so the order is free and the height is the largest
// candidate; for R = 0 as well, unless a sample above its key (one within
// about 0.002 of yu in Y) could lie above the result. There, and where the
// plain scan could pause, overflow a table or read a facet from the file,
// the tables are built after all (false).

// Per facet: the piece that took its section (small, so that they stay in
// the cache; cleared when the marks come round). A piece takes the samples
// of each facet once: the cells list a facet once, and the always list
// holds the others.
std::vector<std::uint8_t> section_marks;
std::uint8_t piece_mark = 0;
struct CellCursor {
  float top;  // height of the cell's next facet
  int j, end;  // its next ref and the end of its refs
  int u0, u1;  // the samples of the piece the cell's facets may reach
  int room;    // where the cell's bounds of those samples start in piece_room
};
std::vector<CellCursor> piece_cells;
std::vector<int> piece_met;
struct CellOrder {
  float top;
  int cell;
};
std::vector<CellOrder> piece_order;
// For each cell and each sample it may reach: the root of the bound of the
// candidates there of a sample in the cell (cand_cut), rounded up to a
// float (-inf out of reach), and after them three -inf for a last block of
// four.
std::vector<float> piece_room;
std::vector<float> piece_sections, piece_odd;

// Samples u = mi + 1 .. mi + kPiecePad - 1 of the heights of piece_fast:
// room for its blocks of four.
constexpr int kPiecePad = 4;

void piece_head(const Grid& g, int id, PieceHead* hd) {
  const CFacet& f = g.facets[static_cast<std::size_t>(id)];
  hd->zmax = f.zmax;
  std::memcpy(hd->box, f.box, sizeof hd->box);
  hd->entry = f.entry;
  hd->pt = f.pt;
  hd->count = f.count;
  hd->id = id;
  hd->p0 = hd->gx = hd->gy = hd->s2 = hd->vmax = hd->zabs = 0.0f;
  hd->s1 = -1.0f;
  if (f.pt < 0 || f.count != 4) return;
  const float* v = &g.pts[static_cast<std::size_t>(f.pt) * 3];
  if (!(v[9] == v[0] && v[10] == v[1] && v[11] == v[2])) return;
  const double ux = static_cast<double>(v[3]) - v[0], uy = static_cast<double>(v[4]) - v[1],
               uz = static_cast<double>(v[5]) - v[2];
  const double wx = static_cast<double>(v[6]) - v[0], wy = static_cast<double>(v[7]) - v[1],
               wz = static_cast<double>(v[8]) - v[2];
  const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
  const double nh = std::sqrt(nx * nx + ny * ny), len = std::sqrt(nh * nh + nz * nz);
  if (!(std::fabs(nz) > 0.05 * len)) return;
  const double gx = -nx / nz, gy = -ny / nz;
  hd->gx = static_cast<float>(gx);
  hd->gy = static_cast<float>(gy);
  hd->p0 = static_cast<float>(v[2] - gx * v[0] - gy * v[1]);
  hd->s1 = static_cast<float>(len / std::fabs(nz));
  hd->s2 = static_cast<float>(nh / std::fabs(nz));
  hd->vmax = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[3]), std::fabs(v[4]), std::fabs(v[6]),
                       std::fabs(v[7])});
  hd->zabs = std::max({std::fabs(v[2]), std::fabs(v[5]), std::fabs(v[8])});
}

// Lists every facet of the cells once, in the cell of its box's centre.
void build_centre_cells(Grid& g) {
  const std::size_t ncells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
  auto cell_of = [&](float lo, float hi, float o, int n) {
    const double mid = (static_cast<double>(lo) + hi) / 2;
    return std::clamp(static_cast<int>(std::floor((mid - o) / g.cell)), 0, n - 1);
  };
  // The facets of the cells: those of the refs, each once.
  std::vector<std::uint8_t> in_cells(g.facets.size(), 0);
  for (const CRef& r : g.refs) in_cells[static_cast<std::size_t>(r.id)] = 1;
  double reach = 0.0;
  list_in_cells(
      g.facets.size(), g.nx, ncells, g.centre_start,
      [&](std::size_t i, int* c) {
        if (!in_cells[i]) return false;
        const float* b = g.facets[i].box;
        c[0] = c[1] = cell_of(b[0], b[1], g.x0, g.nx);
        c[2] = c[3] = cell_of(b[2], b[3], g.y0, g.ny);
        return true;
      },
      [&](std::size_t n) { g.centre_heads.resize(n); },
      [&](std::size_t i, const int*, std::size_t at) {
        const CFacet& f = g.facets[i];
        piece_head(g, static_cast<int>(i), &g.centre_heads[at]);
        reach = std::max(reach, (static_cast<double>(f.box[1]) - f.box[0]) / 2);
        reach = std::max(reach, (static_cast<double>(f.box[3]) - f.box[2]) / 2);
      });
  g.always_heads.resize(g.always.size());
  for (std::size_t k = 0; k < g.always.size(); ++k) piece_head(g, g.always[k], &g.always_heads[k]);
  g.centre_cells.resize(ncells);
  for (std::size_t i = 0; i < ncells; ++i) {
    const auto b = g.centre_heads.begin() + g.centre_start[i], e = g.centre_heads.begin() + g.centre_start[i + 1];
    // Highest first, in the order of the facets among equals (a sort
    // without a buffer of its own, which would not keep the heads' alignment).
    std::sort(b, e, [](const PieceHead& u, const PieceHead& v) { return u.zmax > v.zmax || (u.zmax == v.zmax && u.id < v.id); });
    g.centre_cells[i] = cell_head(b, e);
  }
  g.centre_reach = static_cast<float>(reach * 1.0001 + 1.0e-4);
  g.centre_built = true;
}

// The samples a piece has evaluated, by their bits: open addressing over a
// table that stays in the cache. A piece uses the first quarter, half or
// all of it: at least four slots for each sample the last piece recorded.
// A sample that finds no room within a few slots is evaluated again, which
// gives the same heights.
class SeenSamples {
 public:
  void next_piece() {
    if (++stamp_ == 0) {
      for (Slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
    std::uint32_t bits = kBits - 2;
    while (bits < kBits && (1u << bits) < 4 * taken_) ++bits;
    shift_ = 32 - bits;
    taken_ = 0;
  }
  // Whether the sample is new to the piece; records it.
  bool first_sight(float y, float z, float d, float rho) {
    std::uint32_t k[4];
    std::memcpy(&k[0], &y, 4);
    std::memcpy(&k[1], &z, 4);
    std::memcpy(&k[2], &d, 4);
    std::memcpy(&k[3], &rho, 4);
    // By y and z: samples that share both are rare, and the whole key tells
    // them apart.
    const std::uint32_t h = k[0] * 0x9E3779B1u ^ k[1] * 0x85EBCA77u;
    for (std::uint32_t i = 0; i < kProbes; ++i) {
      Slot& s = slots_[((h >> shift_) + i) & (kSlots - 1)];
      if (s.stamp != stamp_) {
        s.stamp = stamp_;
        std::memcpy(s.k, k, sizeof k);
        ++taken_;
        return true;
      }
      if (std::memcmp(s.k, k, sizeof k) == 0) return false;
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kBits = 12, kSlots = 1u << kBits, kProbes = 8;
  struct Slot {
    std::uint32_t k[4];
    std::uint32_t stamp = 0;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
  std::uint32_t stamp_ = 0, shift_ = 32 - kBits, taken_ = 1u << kBits;
};
SeenSamples piece_seen;

// A float at or above the root of v (v at least 0): the float roundings
// lie far within the millionth added.
inline float up_root(double v) { return std::sqrt(static_cast<float>(v)) * 1.000001f + 1.0e-6f; }

// The heights h[u] (u = 0 .. mi, h holding mi + kPiecePad) of the piece
// from ya to yb; false when the tables must be built.
bool piece_fast(const Query& q, float ya, float yb, int mi, float* h) {
  Grid& g = grid;
  if (!tool_grid_due(q.a, q.r)) return false;
  if (!gather(q, true, false, false, true, true)) return false;
  if (g.nx <= 0) return false;
  const std::uint32_t stamp = g.stamp;
  const bool torus = q.r > 0.0f;
  const bool rot = !no_rotation(q.m);
  const float x = q.x, tol = g.tol;
  if (pause_open) {
    // The tables take only the facets of the cells of their region (and the
    // always list): their sections cannot reach the pause point when these
    // cannot.
    double rx0, rx1, ry0, ry1;
    candidate_region(q, rot, false, &rx0, &rx1, &ry0, &ry1);
    int ix0, ix1, iy0, iy1;
    std::int64_t refs = static_cast<std::int64_t>(g.always.size());
    if (region_cells(q, rot, rx0, rx1, ry0, ry1, &ix0, &ix1, &iy0, &iy1)) {
      for (int cy = iy0; cy <= iy1; ++cy) {
        const int lo = g.row_lo[static_cast<std::size_t>(cy)], hi = g.row_hi[static_cast<std::size_t>(cy)];
        if (lo > hi) continue;
        const std::size_t row = static_cast<std::size_t>(cy) * g.nx;
        refs += g.start[row + hi + 1] - g.start[row + lo];
      }
    }
    int most = 0;
    for (const int i : g.marked) most = std::max(most, g.entries[static_cast<std::size_t>(i)].most);
    if (refs * most > OB_PAUSE_PAIRS) return false;
  }
  const ToolGrid& t = tool_grid_for(q.a, q.r);

  // The plain scan's edge table must not overflow: the samples of the
  // cells that meet the sampling windows at most.
  const double wmax = g.q_wmax;
  const double rx0 = static_cast<double>(q.xlow) - wmax - tol, rx1 = static_cast<double>(q.xhigh) + wmax + tol;
  const double ry0 = static_cast<double>(q.ylow) - wmax - tol, ry1 = static_cast<double>(q.yhigh) + wmax + tol;
  int ix0, ix1, iy0, iy1;
  const bool cells_met = region_cells(q, rot, rx0, rx1, ry0, ry1, &ix0, &ix1, &iy0, &iy1);
  double samples = t.always_samples;
  if (cells_met) {
    for (int cy = iy0; cy <= iy1; ++cy) {
      for (int cx = g.row_lo[static_cast<std::size_t>(cy)]; cx <= g.row_hi[static_cast<std::size_t>(cy)]; ++cx) {
        samples += t.cell_samples[static_cast<std::size_t>(cy) * g.nx + cx];
      }
    }
  }
  if (!(samples <= OB_MAX_EDGES)) return false;

  // The cells of the facets' centres: a facet whose box meets the region
  // of the windows has its centre within centre_reach of it.
  const double ma = q.m[0], mb = q.m[1], mc = q.m[3], md = q.m[4];
  if (!g.centre_built) build_centre_cells(g);
  const double crx = static_cast<double>(g.centre_reach) * (std::fabs(ma) + std::fabs(mb)),
               cry = static_cast<double>(g.centre_reach) * (std::fabs(mc) + std::fabs(md));
  const bool centres_met = region_cells(q, rot, rx0 - crx, rx1 + crx, ry0 - cry, ry1 + cry, &ix0, &ix1, &iy0, &iy1);
  const auto& heads = g.centre_heads;
  // Each of these cells that holds heads, those from j to e: visit(cell, j, e).
  auto centre_cells = [&](auto&& visit) {
    if (!centres_met) return;
    for (int cy = iy0; cy <= iy1; ++cy) {
      for (int cx = g.row_lo[static_cast<std::size_t>(cy)]; cx <= g.row_hi[static_cast<std::size_t>(cy)]; ++cx) {
        const std::size_t cell = static_cast<std::size_t>(cy) * g.nx + cx;
        const int j = g.centre_start[cell], e = g.centre_start[cell + 1];
        if (j < e) visit(cell, j, e);
      }
    }
  };
  // Their first heads are asked for now: they come while the sections are
  // taken.
  centre_cells([&](std::size_t cell, int j, int e) {
    __builtin_prefetch(&g.centre_cells[cell]);
    __builtin_prefetch(&heads[static_cast<std::size_t>(j)]);
    if (j + 1 < e) __builtin_prefetch(&heads[static_cast<std::size_t>(j) + 1]);
  });

  const PieceRange piece_range(ya, yb, mi);
  const float fm = static_cast<float>(mi);
  // The samples, and beyond them room for a last block of four that no
  // entry reaches and that no height is taken from.
  std::vector<float>& yu = piece_y;
  yu.assign(static_cast<std::size_t>(mi) + kPiecePad, kInf);
  for (int u = 0; u <= mi; ++u) {
    yu[static_cast<std::size_t>(u)] = ya + static_cast<float>(u) * (yb - ya) / fm;
    h[u] = OB_NOTHING;
  }
  for (int u = mi + 1; u < mi + kPiecePad; ++u) h[u] = kInf;
  if (section_marks.size() != g.facets.size() || ++piece_mark == 0) {
    section_marks.assign(g.facets.size(), 0);
    piece_mark = 1;
  }
  const std::uint8_t mark = piece_mark;
  piece_seen.next_piece();

  // The segment in the calculation frame.
  double ax = x, ay = ya, bx = x, by = yb;
  if (rot) {
    const double det = ma * md - mb * mc;
    if (!(std::fabs(det) > 1.0e-12)) return false;
    ax = (md * x - mb * ya) / det;
    ay = (-mc * x + ma * ya) / det;
    bx = (md * x - mb * yb) / det;
    by = (-mc * x + ma * yb) / det;
  }
  // The axis at yu in the calculation frame.
  double axis_ox = x, axis_sx = 0.0, axis_oy = 0.0, axis_sy = 1.0;
  if (rot) {
    const double det = ma * md - mb * mc;
    axis_ox = md * x / det;
    axis_sx = -mb / det;
    axis_oy = -mc * x / det;
    axis_sy = ma / det;
  }
  const double piece_ymax = std::max(std::fabs(static_cast<double>(ya)), std::fabs(static_cast<double>(yb)));
  const double axis_reach = std::max(std::fabs(axis_ox) + std::fabs(axis_sx) * piece_ymax,
                                     std::fabs(axis_oy) + std::fabs(axis_sy) * piece_ymax);
  const double del = tol;
  auto cell_of = [&](double v, double o, int n) {
    return static_cast<int>(std::clamp(std::floor((v - o) / g.cell), 0.0, static_cast<double>(n - 1)));
  };
  // The part of the segment whose y lies in y0 .. y1: x from *xa to *xb.
  auto clip = [&](double y0, double y1, double* xa, double* xb) {
    double t0 = 0.0, t1 = 1.0;
    const double dy = by - ay;
    if (std::fabs(dy) > 1.0e-12) {
      double ta = (y0 - ay) / dy, tb = (y1 - ay) / dy;
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(0.0, ta);
      t1 = std::min(1.0, tb);
      if (!(t0 <= t1)) return false;
    } else if (!(ay >= y0 && ay <= y1)) {
      return false;
    }
    *xa = ax + t0 * (bx - ax);
    *xb = ax + t1 * (bx - ax);
    if (*xa > *xb) std::swap(*xa, *xb);
    return true;
  };
  // The facets whose offset box ob meets the segment, each once: their
  // lines are asked for before their sections are taken.
  std::vector<int>& met = piece_met;
  met.clear();
  // Whether the segment meets a box widened by del: the boxes' bounds in X
  // and Y, then the segment's line, without a division. Its widening by
  // far more than these sums can round keeps every box that the segment
  // clipped to the box's band would meet; a section of a facet taken for no
  // need adds nothing.
  const double seg_x0 = std::min(ax, bx), seg_x1 = std::max(ax, bx), seg_y0 = std::min(ay, by),
               seg_y1 = std::max(ay, by);
  const double line_x = -(by - ay), line_y = bx - ax, line_c = 2.0 * (line_x * ax + line_y * ay);
  const double line_ax = std::fabs(line_x), line_ay = std::fabs(line_y);
  const double seg_abs = std::max(std::max(std::fabs(ax), std::fabs(bx)), std::max(std::fabs(ay), std::fabs(by)));
  const double wide = del * (1.0 + 1.0e-6) + 1.0e-6 * (1.0 + seg_abs);
  auto meets = [&](int id, const float* ob) {
    const double X0 = ob[0] - wide, X1 = ob[1] + wide, Y0 = ob[2] - wide, Y1 = ob[3] + wide;
    if (X0 > seg_x1 || X1 < seg_x0 || Y0 > seg_y1 || Y1 < seg_y0) return;
    // Twice the distance of the box's centre from the line, and twice the
    // reach of its half sides along the line's normal.
    if (std::fabs(line_x * (X0 + X1) + line_y * (Y0 + Y1) - line_c) > line_ax * (X1 - X0) + line_ay * (Y1 - Y0)) return;
    if (section_marks[static_cast<std::size_t>(id)] == mark) return;
    section_marks[static_cast<std::size_t>(id)] = mark;
    __builtin_prefetch(&g.facets[static_cast<std::size_t>(id)]);
    met.push_back(id);
  };
  // The sections of a facet.
  auto section = [&](int id) {
    const CFacet& f = g.facets[static_cast<std::size_t>(id)];
    if (g.active[static_cast<std::size_t>(f.entry)] != stamp) return true;
    float b[4];
    facet_query_box(f.box, q.m, rot, tol, b);
    return piece_section(q, g.ctx[static_cast<std::size_t>(f.entry)], b, f.n, f.pt, f.count, piece_range,
                         yu.data(), h);
  };
  {
    const int cy0 = cell_of(std::min(ay, by) - del, g.y0, g.ny), cy1 = cell_of(std::max(ay, by) + del, g.y0, g.ny);
    for (int cy = cy0; cy <= cy1; ++cy) {
      const double y0 = cy == 0 ? -kInf : g.y0 + static_cast<double>(cy) * g.cell - del;
      const double y1 = cy == g.ny - 1 ? kInf : g.y0 + static_cast<double>(cy + 1) * g.cell + del;
      double xa, xb;
      if (!clip(y0, y1, &xa, &xb)) continue;
      const int cx0 = cell_of(xa - del, g.x0, g.nx), cx1 = cell_of(xb + del, g.x0, g.nx);
      for (int cx = cx0; cx <= cx1; ++cx) {
        const std::size_t cell = static_cast<std::size_t>(cy) * g.nx + cx;
        for (int j = t.start[cell]; j < t.start[cell + 1]; ++j) {
          meets(t.ids[static_cast<std::size_t>(j)], &t.id_box[4 * static_cast<std::size_t>(j)]);
        }
      }
    }
    for (int id : t.always) meets(id, &t.obox[4 * static_cast<std::size_t>(id)]);
    for (std::size_t k = 0; k < met.size(); ++k) {
      // The points of a facet two ahead, whose line has come.
      if (k + 2 < met.size()) {
        const int pt = g.facets[static_cast<std::size_t>(met[k + 2])].pt;
        if (pt >= 0) __builtin_prefetch(&g.pts[static_cast<std::size_t>(pt) * 3]);
      }
      if (!section(met[k])) return false;
    }
  }
  std::vector<float>& h0 = piece_sections;
  h0.assign(h, h + mi + kPiecePad);
  std::vector<float>& odd = piece_odd;
  odd.assign(static_cast<std::size_t>(mi) + kPiecePad, -kInf);

  // The samples, highest facets first.
  float rho_max = 0.0f;
  for (const int i : g.marked) rho_max = std::max(rho_max, g.ctx[static_cast<std::size_t>(i)].rho);
  const double reach_max = static_cast<double>(torus ? rho_max + q.r : rho_max) + kWindowSlack + tol;
  // A sample new to the piece; out of line, so that the samples seen
  // before pay for none of it.
  auto sample = [&](float sy, float sz, float ddx, float rho) __attribute__((noinline)) {
    float ent[OB_ENTRY];
    store_edge_entry(ent, sy, sz, ddx, rho, torus);
    // A part that is no finite number makes the sum none (the grid's points
    // are too small for a sum of finite parts to overflow): the tables take
    // the piece.
    if (!std::isfinite((ent[0] + ent[1]) + (ent[2] + ent[3]))) return false;
    const float span = torus ? ent[2] + q.r : ent[2];
    int u0, u1;
    piece_range(static_cast<double>(sy) - span, static_cast<double>(sy) + span, &u0, &u1);
    const float ey = ent[0], ez = ent[1], e2 = ent[2], e3 = ent[3];
    const float key = ez + e2;
    const float* ys = yu.data();
    int u = u0;
    if (torus) {
      const float gap = e2 + q.r - 0.002f;
#if defined(__SSE2__)
      const __m128 vy = _mm_set1_ps(ey), vz = _mm_set1_ps(ez), v2 = _mm_set1_ps(e2), v3 = _mm_set1_ps(e3),
                   vr = _mm_set1_ps(q.r), vkey = _mm_set1_ps(key),
                   abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
      for (; u <= u1; u += 4) {
        const __m128 hv = _mm_loadu_ps(h + u);
        // Below the heights here: no candidate lies above its key.
        if (_mm_movemask_ps(_mm_cmpgt_ps(vkey, hv)) == 0) continue;
        const __m128 dy = _mm_and_ps(_mm_sub_ps(vy, _mm_loadu_ps(ys + u)), abs_mask);
        __m128 valid, z, k4;
        entries4(true, vr, dy, vz, v2, v3, &valid, &z, &k4);
        if (_mm_movemask_ps(_mm_and_ps(valid, _mm_cmpgt_ps(z, k4))) != 0) return false;
        _mm_storeu_ps(h + u, _mm_max_ps(pick4(valid, z), hv));
      }
#endif
      for (; u <= u1; ++u) {
        if (!(key > h[u])) continue;
        const float dy = std::fabs(ey - ys[u]);
        const float d = std::sqrt(dy * dy + e3);
        if (!(dy <= gap && d < gap)) continue;
        float z = key;
        if (!(d <= q.r)) {
          const float w = d - q.r;
          z = ez + std::sqrt(e2 * e2 - w * w);
        }
        if (z > key) {
          return false;
        }
        if (z > h[u]) h[u] = z;
      }
    } else {
      float* oddp = odd.data();
      const float* h0p = h0.data();
#if defined(__SSE2__)
      // No candidate lies above the one at dy = 0: a block at or above it is
      // left as it is (nor can a candidate above its key there lie above the
      // result).
      const __m128 vy = _mm_set1_ps(ey), vz = _mm_set1_ps(ez), v2 = _mm_set1_ps(e2),
                   vtop = _mm_set1_ps(ez + std::sqrt(e2 * e2 + 0.000004f)),
                   abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
      for (; u <= u1; u += 4) {
        const __m128 hv = _mm_loadu_ps(h + u);
        if (_mm_movemask_ps(_mm_cmpgt_ps(vtop, hv)) == 0) continue;
        const __m128 dy = _mm_and_ps(_mm_sub_ps(vy, _mm_loadu_ps(ys + u)), abs_mask);
        __m128 valid, z, k4;
        entries4(false, _mm_setzero_ps(), dy, vz, v2, _mm_setzero_ps(), &valid, &z, &k4);
        const __m128 above = _mm_and_ps(valid, _mm_cmpgt_ps(z, k4));
        if (_mm_movemask_ps(above) != 0) {
          // Kept apart where its key lies above the sections.
          const __m128 apart = _mm_and_ps(above, _mm_cmpgt_ps(k4, _mm_loadu_ps(h0p + u)));
          _mm_storeu_ps(oddp + u, _mm_max_ps(pick4(apart, z), _mm_loadu_ps(oddp + u)));
        }
        _mm_storeu_ps(h + u, _mm_max_ps(pick4(_mm_andnot_ps(above, valid), z), hv));
      }
#endif
      for (; u <= u1; ++u) {
        const float dy = std::fabs(ey - ys[u]);
        if (!(e2 > dy)) continue;
        const float z = ez + std::sqrt(e2 * e2 - dy * dy + 0.000004f);
        if (z > key) {
          if (key > h0p[u] && z > oddp[u]) oddp[u] = z;
          continue;
        }
        if (z > h[u]) h[u] = z;
      }
    }
    return true;
  };
  // For the float bounds of a sphere of radius rho reaching reach from the
  // axis: the square of the reach, and the room of the cut (cand_cut's, and
  // 1e-6 of its terms beyond the floats' roundings), each a little larger.
  const double rr_d = q.r;
  auto float_reach2 = [](double reach) { return static_cast<float>(reach * reach * (1.0 + 1.0e-6) + 1.0e-6); };
  auto float_cut_room = [&](double rho, double reach) {
    return static_cast<float>((torus ? 0.0 : 0.000004) + 1.0e-5 * (1.0 + rho * rho) +
                              1.0e-6 * (1.0 + rho * rho + (reach + rr_d) * (reach + rr_d)));
  };
  // The cut of the cells' bound in floats.
  const double rho_p = rho_max;
  const float rho_pp = static_cast<float>(rho_p * rho_p), rr2_f = static_cast<float>(rr_d * rr_d),
              reach2_f = float_reach2(reach_max), cell_cut = float_cut_room(rho_p, reach_max);
  // What the lift test of a facet takes of its sphere's radius rho (the
  // entries mostly share one): the reach (beyond this distance from the axis
  // no sample of the facet reaches it) and, in floats, its square, rho^2 and
  // the room of the cut; and the plane bound's room of rho and R.
  float lift_rho = 0.0f, lift_rch2 = 0.0f, lift_pp = 0.0f, lift_cut = 0.0f;
  double lift_rch = 0.0, lift_plane_room = 0.0;
  auto set_lift = [&](float rho) {
    const double p = rho;
    lift_rho = rho;
    lift_rch = static_cast<double>(torus ? rho + q.r : rho) + 0.001;
    lift_rch2 = float_reach2(lift_rch);
    lift_pp = static_cast<float>(p * p);
    lift_cut = float_cut_room(p, lift_rch);
    lift_plane_room = (torus ? 0.0 : 0.0021) + 4.0e-6 * (1.0 + p + rr_d);
  };
  set_lift(0.0f);
  auto take = [&](const PieceHead& hd) {
    if (g.active[static_cast<std::size_t>(hd.entry)] != stamp) return true;
    if (hd.pt < 0) return false;
    // The points, while the bound is taken.
    __builtin_prefetch(&g.pts[static_cast<std::size_t>(hd.pt) * 3]);
    const float zmax = hd.zmax;
    const EntryCtx& c = g.ctx[static_cast<std::size_t>(hd.entry)];
    float b[4];
    facet_query_box(hd.box, q.m, rot, tol, b);
    if (b[1] < c.wxl || b[0] > c.wxh || b[3] < c.wyl || b[2] > c.wyh) return true;
    const double dx = std::max(0.0, std::max(static_cast<double>(b[0]) - x, x - static_cast<double>(b[1])));
    if (!same_bits(c.rho, lift_rho)) set_lift(c.rho);
    const double rch = lift_rch;
    if (!(dx < rch)) return true;
    int u0, u1;
    piece_range(static_cast<double>(b[2]) - rch, static_cast<double>(b[3]) + rch, &u0, &u1);
    // A triangle's samples lie on its plane: none gives more than the tool
    // standing on the plane above the axis (plane_a + plane_b * yu), with
    // room for the rounding of the samples (and for R = 0 for the 0.000004
    // under the root of the candidate).
    // The plane's floats are within a few 1e-7 of its exact values, far
    // within the room.
    double plane_a = kInf, plane_b = 0.0;
    if (hd.s1 >= 0.0f) {
      // The axis in the calculation frame: (ox + sx * yu, oy + sy * yu).
      const double lift = static_cast<double>(c.rho) * hd.s1 + static_cast<double>(q.r) * hd.s2;
      const double cmax = std::max(static_cast<double>(hd.vmax), axis_reach);
      const double zabs = hd.zabs + lift;
      const double room = lift_plane_room + 4.0e-6 * ((1.0 + cmax) * (1.0 + hd.s1) + zabs);
      plane_a = hd.p0 + hd.gx * axis_ox + hd.gy * axis_oy + lift + room;
      plane_b = hd.gx * axis_sx + hd.gy * axis_sy;
    }
    bool lifts = false;
    int u = u0;
#if defined(__SSE2__)
    {
      // Four samples at a time in floats: the bound the loop below tests,
      // zmax + root(cut) + room, raised by more than the floats can round it
      // (the cut by 1e-6 of its terms, the sum by 1e-6 of its parts; the plane
      // and the reach likewise). Where the bound exceeds a height, so does
      // this one: a facet it leaves cannot lift one.
      const double p = c.rho;
      const double plane_room = 1.0e-6 * (1.0 + std::fabs(plane_a) + std::fabs(plane_b) * piece_ymax);
      const __m128 va = _mm_set1_ps(static_cast<float>(plane_a + plane_room)),
                   vb = _mm_set1_ps(static_cast<float>(plane_b)), lo = _mm_set1_ps(b[2]), hi = _mm_set1_ps(b[3]),
                   zero = _mm_setzero_ps(), dx2 = _mm_set1_ps(static_cast<float>(dx * dx)),
                   rch2 = _mm_set1_ps(lift_rch2), vz = _mm_set1_ps(zmax), pp = _mm_set1_ps(lift_pp),
                   vrr = _mm_set1_ps(q.r), vrr2 = _mm_set1_ps(rr2_f), vcut = _mm_set1_ps(lift_cut),
                   // cand_room(zmax, rho) and 1e-6 of the same terms
                   vroom = _mm_set1_ps(static_cast<float>(1.1e-5 * (1.0 + std::fabs(static_cast<double>(zmax)) +
                                                                    std::fabs(p))));
      for (; u <= u1; u += 4) {
        const __m128 y = _mm_loadu_ps(yu.data() + u), hv = _mm_loadu_ps(h + u);
        const __m128 above = _mm_cmpgt_ps(_mm_add_ps(va, _mm_mul_ps(vb, y)), hv);
        const __m128 dy = _mm_max_ps(_mm_max_ps(_mm_sub_ps(lo, y), _mm_sub_ps(y, hi)), zero);
        const __m128 d2 = _mm_add_ps(dx2, _mm_mul_ps(dy, dy));
        const __m128 near = _mm_cmplt_ps(d2, rch2);
        const __m128 cut = cand_cut4(torus, d2, pp, vrr, vrr2, vcut);
        const __m128 bound = _mm_add_ps(_mm_add_ps(vz, _mm_sqrt_ps(_mm_max_ps(cut, zero))), vroom);
        const __m128 hit =
            _mm_andnot_ps(lanes_past(u, u1), _mm_and_ps(_mm_and_ps(above, near), _mm_cmpgt_ps(bound, hv)));
        if (_mm_movemask_ps(hit) != 0) {
          lifts = true;
          break;
        }
      }
    }
#endif
    for (; u <= u1 && !lifts; ++u) {
      const double y = yu[static_cast<std::size_t>(u)];
      if (!(plane_a + plane_b * y > h[u])) continue;
      const double dy = std::max(0.0, std::max(b[2] - y, y - b[3]));
      if (!(dx * dx + dy * dy < rch * rch)) continue;
      lifts = cand_exceeds(zmax, c.rho, q.r, dx, dy, h[u]);
    }
    if (!lifts) return true;
    turn_points(q, rot, hd.pt, hd.count);  // the samples need no normal
    const float rho = c.rho;
    return sample_facet_edges<true>(c, x, torus ? rho + q.r + kWindowSlack : rho, facet_buf, hd.count,
                              [&](float sy, float sz, float ddx) {
                                // The facets around a point give it as a sample of each of their
                                // edges that ends there, and the two facets of an edge often give
                                // the same samples: a sample seen before in the piece raises no
                                // height.
                                return !piece_seen.first_sight(sy, sz, ddx, rho) || sample(sy, sz, ddx, rho);
                              });
  };
  for (const PieceHead& hd : g.always_heads) {
    if (!take(hd)) return false;
  }
  std::vector<CellCursor>& cells = piece_cells;
  std::vector<float>& room = piece_room;
  cells.clear();
  std::size_t used = 0;
  centre_cells([&](std::size_t cell, int j, int e) {
    const CellHead& ch = g.centre_cells[cell];
    // The first head's points, now that its line has come.
    if (heads[static_cast<std::size_t>(j)].pt >= 0) {
      __builtin_prefetch(&g.pts[static_cast<std::size_t>(heads[static_cast<std::size_t>(j)].pt) * 3]);
    }
    CellCursor cc{ch.zmax, j, e, 0, mi, static_cast<int>(used)};
    // The union of the cell's boxes in the query frame.
    double xlo, xhi, ylo, yhi;
    {
      const double X0 = static_cast<double>(ch.box[0]) - tol, X1 = static_cast<double>(ch.box[1]) + tol;
      const double Y0 = static_cast<double>(ch.box[2]) - tol, Y1 = static_cast<double>(ch.box[3]) + tol;
      if (rot) {
        xlo = std::min(ma * X0, ma * X1) + std::min(mb * Y0, mb * Y1);
        xhi = std::max(ma * X0, ma * X1) + std::max(mb * Y0, mb * Y1);
        ylo = std::min(mc * X0, mc * X1) + std::min(md * Y0, md * Y1);
        yhi = std::max(mc * X0, mc * X1) + std::max(md * Y0, md * Y1);
      } else {
        xlo = X0;
        xhi = X1;
        ylo = Y0;
        yhi = Y1;
      }
      piece_range(ylo - reach_max, yhi + reach_max, &cc.u0, &cc.u1);
    }
    if (cc.u0 > cc.u1) return;
    const double dx = std::max(0.0, std::max(xlo - x, x - xhi));
    const std::size_t need = used + static_cast<std::size_t>(cc.u1 - cc.u0 + 1) + 3;
    if (room.size() < need) room.resize(2 * need);
    bool any = false;
    int u = cc.u0;
#if defined(__SSE2__)
    {
      // Four samples at a time in floats, each distance taken a little
      // short and each cut raised beyond the floats' roundings (as the
      // lift test of a facet): a bound at least the one below.
      const float flo = float_below(ylo), fhi = float_above(yhi);
      const __m128 lo = _mm_set1_ps(flo), hi = _mm_set1_ps(fhi), zero = _mm_setzero_ps(),
                   dx2 = _mm_set1_ps(static_cast<float>(dx * dx)), shorter = _mm_set1_ps(1.0f - 1.0e-6f),
                   reach2 = _mm_set1_ps(reach2_f), pp = _mm_set1_ps(rho_pp), vrr = _mm_set1_ps(q.r),
                   vrr2 = _mm_set1_ps(rr2_f), vcut = _mm_set1_ps(cell_cut), scale = _mm_set1_ps(1.000001f),
                   add = _mm_set1_ps(1.0e-6f), out = _mm_set1_ps(-kInf);
      for (; u <= cc.u1; u += 4) {
        const __m128 y = _mm_loadu_ps(yu.data() + u);
        const __m128 dy = _mm_max_ps(_mm_max_ps(_mm_sub_ps(lo, y), _mm_sub_ps(y, hi)), zero);
        const __m128 d2 = _mm_mul_ps(_mm_add_ps(dx2, _mm_mul_ps(dy, dy)), shorter);
        const __m128 in = _mm_andnot_ps(lanes_past(u, cc.u1), _mm_cmplt_ps(d2, reach2));
        const __m128 cut = cand_cut4(torus, d2, pp, vrr, vrr2, vcut);
        const __m128 root = _mm_add_ps(_mm_mul_ps(_mm_sqrt_ps(_mm_max_ps(cut, zero)), scale), add);
        _mm_storeu_ps(&room[used + static_cast<std::size_t>(u - cc.u0)],
                      _mm_or_ps(_mm_and_ps(in, root), _mm_andnot_ps(in, out)));
        any = any || _mm_movemask_ps(in) != 0;
      }
    }
#endif
    for (; u <= cc.u1; ++u) {
      const double y = yu[static_cast<std::size_t>(u)];
      const double dy = std::max(0.0, std::max(ylo - y, y - yhi));
      float b = -kInf;  // out of reach
      if (dx * dx + dy * dy < reach_max * reach_max) {
        b = up_root(std::max(0.0, cand_cut(rho_max, q.r, dx, dy)));
        any = true;
      }
      room[used + static_cast<std::size_t>(u - cc.u0)] = b;
    }
    for (std::size_t k = need - 3; k < need; ++k) room[k] = -kInf;
    if (!any) return;
    used = need;
    cells.push_back(cc);
  });
  // The cells with the highest facets first.
  std::vector<CellOrder>& order = piece_order;
  order.clear();
  for (std::size_t i = 0; i < cells.size(); ++i) order.push_back({cells[i].top, static_cast<int>(i)});
  std::sort(order.begin(), order.end(), [](const CellOrder& a, const CellOrder& b) { return a.top > b.top; });
  // Whether a cell's next facet, and so any lower one of the cell, may
  // lift a height the cell reaches.
  // cand_bound(zm, rho_max, ...) less its root, with room for the float
  // roundings here and of the sum with the root: zm + cand_room(zm, rho_max)
  // + 1e-6 (1 + 2 |zm| + rho_max).
  const double lift_room = cand_room(0.0f, rho_max) + 1.0e-6 * (1.0 + static_cast<double>(rho_max));
  auto may_lift_from = [&](const CellCursor& cc, double zm) {
    const float* cr = &room[static_cast<std::size_t>(cc.room)];
    const float zr = static_cast<float>(zm + 1.2e-5 * std::fabs(zm) + lift_room);
    if (!(zr == zr)) return false;  // no number: neither is the bound
    int u = cc.u0;
#if defined(__SSE2__)
    const __m128 vz = _mm_set1_ps(zr);
    for (; u <= cc.u1; u += 4) {
      const __m128 bound = _mm_add_ps(vz, _mm_loadu_ps(cr + (u - cc.u0)));
      if (_mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(h + u), bound)) != 0) return true;
    }
#endif
    for (; u <= cc.u1; ++u) {
      if (h[u] < zr + cr[u - cc.u0]) return true;
    }
    return false;
  };
  auto may_lift = [&](const CellCursor& cc) {
    return may_lift_from(cc, heads[static_cast<std::size_t>(cc.j)].zmax);
  };
  auto take_ref = [&](const CellCursor& cc) {
    return take(heads[static_cast<std::size_t>(cc.j)]);
  };
  // The highest facet of every cell first, then each cell down to where its
  // next facet cannot lift a height.
  // A cell whose next facet cannot lift a height stays so: the heights only
  // rise. Its top is the height of its first facet.
  // (The cells' first two heads were asked for before the sections.)
  for (std::size_t k = 0; k < order.size(); ++k) {
    CellCursor& cc = cells[static_cast<std::size_t>(order[k].cell)];
    if (!may_lift_from(cc, cc.top)) {
      cc.j = cc.end;
      continue;
    }
    if (!take_ref(cc)) return false;
    ++cc.j;
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The next heads of the cells four ahead.
    if (k + 4 < order.size()) {
      const CellCursor& ahead = cells[static_cast<std::size_t>(order[k + 4].cell)];
      if (ahead.j < ahead.end) {
        const PieceHead& next = heads[static_cast<std::size_t>(ahead.j)];
        if (next.pt >= 0) __builtin_prefetch(&g.pts[static_cast<std::size_t>(next.pt) * 3]);
        if (ahead.j + 1 < ahead.end) __builtin_prefetch(&next + 1);
      }
    }
    CellCursor& cc = cells[static_cast<std::size_t>(order[k].cell)];
    for (; cc.j < cc.end && may_lift(cc); ++cc.j) {
      // The heads of the cell's next facets, ahead of their turn.
      __builtin_prefetch(reinterpret_cast<const char*>(&heads[static_cast<std::size_t>(cc.j)]) + 128);
      if (!take_ref(cc)) return false;
    }
  }
  if (!torus) {
    for (int u = 0; u <= mi; ++u) {
      if (odd[static_cast<std::size_t>(u)] > h[u]) return false;
    }
  }
  return true;
}

// Builds the query's tables: through the grid when it serves the query and
// may_index is true, else by the plain scan.
void tables(const Query& q, bool may_index = true) {
  *q.nfacets = 0;
  *q.nedges = 0;
  *q.status = 0;
  if (!lb_loaded()) return;
  if (may_index && use_index && finite_query(q) && grid_matrix(q.m)) {
    indexed(q);
  } else {
    scan(q);
  }
}

// Intervals of a profile piece: trunc((yb - ya) / step) + 1, or -1 when that
// is not a count.
std::int64_t piece_intervals(float ya, float yb, float step) {
  const float v = (yb - ya) / step;
  if (!(v >= 0.0f) || !(v < 1.0e9f)) return -1;
  return static_cast<std::int64_t>(v) + 1;
}

}  // namespace

void outbini(const float* rc, const float* r, const int* n) {
  forget_tool_grids();
  outbframe(n, tool.matrix);
  tool.rc = *rc;
  tool.r = *r;
}

void outbtab(const float* a, const float* r, const float* x, float* facets, int* nfacets,
             float* edges, int* nedges, const float* ylow, const float* yhigh,
             const float* matrix, int* status) {
  tables(make_query(a, r, x, facets, nfacets, edges, nedges, ylow, yhigh, matrix, status));
}

void outbtab_scan(const float* a, const float* r, const float* x, float* facets, int* nfacets,
                  float* edges, int* nedges, const float* ylow, const float* yhigh,
                  const float* matrix, int* status) {
  tables(make_query(a, r, x, facets, nfacets, edges, nedges, ylow, yhigh, matrix, status), false);
}

void outbz(const float* a, const float* r, const float* facets, const int* nfacets,
           const float* edges, const int* nedges, const float* x, const float* y,
           float* height) {
  (void)x;
  *height = height_at(*a, *r, facets, *nfacets, edges, *nedges, *y);
}

void outbzpt(const float* x, const float* y, const float* extra, float* height, int* status) {
  int nf = 0, ne = 0;
  *status = 0;
  const float a = tool.rc + *extra;
  const float ylow = *y - a - tool.r, yhigh = *y + a + tool.r;
  const Query q = make_query(&a, &tool.r, x, facet_table, &nf, edge_table, &ne, &ylow, &yhigh,
                             tool.matrix, status);
  if (!lb_loaded()) {
    *height = OB_NOTHING;
    return;
  }
  if (use_index && use_shortcuts && no_rotation(q.m) && finite_query(q) &&
      (direct_fast(q, *y, height) || direct_height(q, *y, height))) {
    return;
  }
  tables(q);
  if (*status == 1) return;
  *height = height_at(a, tool.r, facet_table, nf, edge_table, ne, *y);
}

void outbprof(const float* x1, const float* y1, const float* x2, const float* y2,
              const float* extra, float* step, float* points, int* count, int capacity) {
  *count = 0;
  int status = 0;
  const float a = tool.rc + *extra;
  const float r = tool.r;
  if (!(*step > 0.0f)) *step = 1.0f;
  const float st = *step;
  const float window = 10.0f * st;

  const float dx = *x2 - *x1, dy = *y2 - *y1;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len < 0.01f) {
    if (capacity < 2) return;
    float h = OB_NOTHING;
    outbzpt(x1, y1, extra, &h, &status);
    if (status == 1) return;
    points[0] = *x1;
    points[1] = *y1;
    points[2] = h;
    points[3] = *x2;
    points[4] = *y2;
    points[5] = h;
    *count = 2;
    return;
  }
  if (!std::isfinite(len)) return;

  float m[9];
  segmat(x1, y1, x2, y2, m);
  const float e1[3] = {*x1, *y1, 0.0f}, e2[3] = {*x2, *y2, 0.0f};
  float r1[3], r2[3];
  lb_rotate(m, e1, r1);
  lb_rotate(m, e2, r2);
  const float xp = r1[0];
  const float lp = r2[1] - r1[1];
  const float pieces = lp / OB_PIECE;
  if (!(pieces >= 0.0f) || !(pieces < static_cast<float>(capacity))) return;
  const int np = static_cast<int>(pieces) + 1;
  const float fnp = static_cast<float>(np);
  auto piece_end = [&](int f) { return r1[1] + static_cast<float>(f) * lp / fnp; };

  // The profile must fit the caller's array.
  std::int64_t need = 1;
  for (int f = 0; f < np; ++f) {
    const std::int64_t mi = piece_intervals(piece_end(f), piece_end(f + 1), st);
    if (mi < 0) return;
    need += mi;
    if (need > capacity) return;
  }

  int n = 0;
  for (int f = 0; f < np; ++f) {
    const float ya = piece_end(f), yb = piece_end(f + 1);
    const float blow = ya - a - r, bhigh = yb + a + r;
    int nf = 0, ne = 0;
    const int mi = static_cast<int>(piece_intervals(ya, yb, st));
    const float fm = static_cast<float>(mi);
    const Query pq = make_query(&a, &r, &xp, facet_table, &nf, edge_table, &ne, &blow, &bhigh, m,
                                &status);
    if (use_index && use_shortcuts && lb_loaded() && finite_query(pq) && grid_matrix(m)) {
      std::vector<float>& h0 = piece_h0;
      h0.resize(static_cast<std::size_t>(mi) + kPiecePad);
      if (piece_fast(pq, ya, yb, mi, h0.data())) {
        ++fast_pieces;
        for (int u = 0; u <= mi; ++u) {
          const float yu = ya + static_cast<float>(u) * (yb - ya) / fm;
          float* out = points + 3 * n;
          out[0] = m[0] * xp + m[3] * yu;
          out[1] = m[1] * xp + m[4] * yu;
          out[2] = h0[static_cast<std::size_t>(u)];
          ++n;
        }
        --n;  // the next piece's first point replaces this piece's last
        continue;
      }
      if (short_piece(pq, ya, yb, mi, h0.data(), &ne)) {
        build_slabs(r, edge_table, ne);
        bool done = slabs.ok;
        const int at = n;
        for (int u = 0; u <= mi && done; ++u) {
          const float yu = ya + static_cast<float>(u) * (yb - ya) / fm;
          float h;
          if (!slab_height(r, yu, h0[static_cast<std::size_t>(u)], &h)) {
            done = false;
            break;
          }
          float* out = points + 3 * n;
          out[0] = m[0] * xp + m[3] * yu;
          out[1] = m[1] * xp + m[4] * yu;
          out[2] = h;
          ++n;
        }
        if (done) {
          --n;  // the next piece's first point replaces this piece's last
          continue;
        }
        n = at;
      }
      nf = 0;
      ne = 0;
    }
    tables(pq);
    if (status == 1) {
      *count = 0;
      return;
    }
    slabs.ok = false;
    if (use_shortcuts) build_slabs(r, edge_table, ne);
    float wbot = kInf, wtop = -kInf;
    int front = 0;
    // Moves of the window not yet applied to the edge table: only the front
    // taken in order needs them, and it needs all of them in turn.
    std::vector<float>& moves = window_moves;
    moves.clear();
    std::size_t applied = 0;
    auto refresh = [&](float bottom, float top) {
        auto reach = [&](const float* p) { return r > 0.0f ? p[2] + r : p[2]; };
        int j = 0;
        while (j < ne) {
          float* p = edge_table + OB_ENTRY * j;
          if (p[0] + reach(p) < bottom) {
            std::memcpy(p, edge_table + OB_ENTRY * (ne - 1), OB_ENTRY * sizeof(float));
            --ne;
          } else {
            ++j;
          }
        }
        front = 0;
        for (j = 0; j < ne; ++j) {
          float* p = edge_table + OB_ENTRY * j;
          if (p[0] - reach(p) <= top) {
            if (j != front) {
              float t[OB_ENTRY];
              float* q = edge_table + OB_ENTRY * front;
              std::memcpy(t, p, sizeof t);
              std::memcpy(p, q, sizeof t);
              std::memcpy(q, t, sizeof t);
            }
            ++front;
          }
        }
    };
    for (int u = 0; u <= mi; ++u) {
      const float yu = ya + static_cast<float>(u) * (yb - ya) / fm;
      if (yu > wtop || yu < wbot) {
        wbot = yu;
        wtop = yu + window;
        moves.push_back(wbot);
        moves.push_back(wtop);
      }
      float h;
      const float h0 = facet_height(facet_table, nf, yu);
      if (!slabs.ok || !slab_height(r, yu, h0, &h)) {
        for (; applied < moves.size(); applied += 2) refresh(moves[applied], moves[applied + 1]);
        h = edge_height(r, edge_table, front, yu, h0);
      }
      float* out = points + 3 * n;
      out[0] = m[0] * xp + m[3] * yu;
      out[1] = m[1] * xp + m[4] * yu;
      out[2] = h;
      ++n;
    }
    --n;  // the next piece's first point replaces this piece's last
  }
  *count = n + 1;
}

void outbzmax(const float* x1, const float* y1, const float* x2, const float* y2, float* highest,
              const float* def, const float* extra, float* step, float* points, int capacity) {
  *highest = -999999.0f;
  int n = 0;
  outbprof(x1, y1, x2, y2, extra, step, points, &n, capacity);
  if (n == 0) {
    *highest = *def;
    return;
  }
  for (int i = 0; i < n; ++i) {
    float& z = points[3 * i + 2];
    if (z < -90000.0f) z = *def;
    if (z > *highest) *highest = z;
  }
}

void outbdump(const int* unit, float* facetbuf, const float* a, const float* r) {
  if (recio::open(*unit, "outil900.res", recio::FileStatus::Replace) != 0) return;
  static const recio::Format head("(f10.3,2i10,i6)");
  static const recio::Format line("(3F10.3,I6)");
  recio::write(*unit, head) << 2.0f << 0 << 0 << 0;
  const float mark = 99999.0f;
  const int n = lb_records();
  for (int k = 2; k <= n; ++k) {
    ModelEntry me;
    if (!model_entry(k, &me)) continue;
    recio::write(recio::CONSOLE) << me.xl << me.xh << me.yl << me.yh << me.first << me.end << me.ent
                                 << k;
    int index = me.first;
    while (index < me.stop) {
      int count = 0;
      float nv[3];
      read_query_facet(facetbuf, &index, &count, nv, tool.matrix);
      float s[3];
      offset_shift(nv, me.e, *a, *r, s);
      for (int i = 0; i < count; ++i) {
        const float* p = facetbuf + 3 * i;
        if (p[0] > LB_UNDEFINED) {
          recio::write(*unit, line) << mark << mark << mark << 9999;
        } else {
          recio::write(*unit, line) << p[0] + s[0] << p[1] + s[1] << p[2] + s[2] << -2;
        }
      }
      recio::write(*unit, line) << mark << mark << mark << 9999;
    }
  }
}

namespace {

// Heights below -90000 become the reference; true when the reference is
// above the profile's highest height.
bool lift_start(float ref, float* pts, int count) {
  float top = -kInf;
  for (int i = 0; i < count; ++i) {
    float& z = pts[3 * i + 2];
    if (z < -90000.0f) z = ref;
    top = std::max(top, z);
  }
  return ref > top;
}

// True when two neighbouring heights differ by more than 2 or a height
// exceeds the higher end height by more than 5.
bool too_rough(const float* pts, int count, float high_end) {
  for (int i = 0; i < count; ++i) {
    const float z = pts[3 * i + 2];
    if (i > 0 && std::fabs(z - pts[3 * (i - 1) + 2]) > 2.0f) return true;
    if (z - high_end > 5.0f) return true;
  }
  return false;
}

void swap_xy(float* pts, int count) {
  for (int i = 0; i < count; ++i) std::swap(pts[3 * i], pts[3 * i + 1]);
}

}  // namespace

void outblift(const float* ref, float* points, const int* count, int* result, const int* swap) {
  *result = 0;
  const int n = *count;
  if (n <= 0) return;
  if (!lift_start(*ref, points, n)) return;
  const float first = points[2], last = points[3 * (n - 1) + 2];
  const float high_end = std::max(first, last);
  for (int i = 0; i < n; ++i) {
    if (points[3 * i + 2] < last) points[3 * i + 2] = last;
  }
  if (too_rough(points, n, high_end)) return;
  points[2] = points[2] + 0.1f;
  if (n > 1) points[3 * (n - 1) + 2] = points[3 * (n - 1) + 2] + 0.1f;
  if (n > 2) {
    for (int i = 1; i < n - 1; ++i) points[3 * i + 2] = points[3 * i + 2] + 0.2f;
  }
  if (*swap == 1) swap_xy(points, n);
  *result = 1;
}

void outblift2(const float* ref, float* points, const int* count, int* result, const int* swap) {
  *result = 0;
  const int n = *count;
  if (n <= 0) return;
  if (!lift_start(*ref, points, n)) return;
  const float first = points[2], last = points[3 * (n - 1) + 2];
  const bool from_first = last > first;
  const float low = from_first ? first : last;
  const float high_end = from_first ? last : first;
  if (too_rough(points, n, high_end)) return;
  for (int s = 1; s < n; ++s) {
    const int i = from_first ? s : n - 1 - s;
    if (points[3 * i + 2] < low) points[3 * i + 2] = low;
  }
  for (int s = 1; s < n; ++s) {
    const int i = from_first ? s : n - 1 - s;
    points[3 * i + 2] = points[3 * i + 2] + 0.1f;
  }
  if (*swap == 1) swap_xy(points, n);
  *result = 1;
}

void outb_use_index(bool on) { use_index = on; }

void outb_use_shortcuts(bool on) { use_shortcuts = on; }

int outb_fast_pieces() { return fast_pieces; }

void outbase_reset() {
  tool = Tool{};
  use_index = true;
  use_shortcuts = true;
  grid = Grid{};
  forget_tool_grids();
}
