// The part model of the tool queries: loading base.dim and base.res, index
// entries and facets, the query frame, and the section of a polygon by a
// plane of constant X.
#include "partdata/libbase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/fbcommon.h"
#include "foundation/fbfile.h"
#include "foundation/fbget.h"
#include "foundation/fbread.h"
#include "foundation/wfbopend.h"
#include "partdata/basesurf.h"
#include "partdata/liunite.h"
#include "partdata/reperef.h"

namespace {

constexpr int kDimValues = 15;
constexpr int kFrameCad = 1;
constexpr int kFrameCalc = 3;

struct Entry {
  int first = 0, end = 0;
  float xlow = 0, xhigh = 0, ylow = 0, yhigh = 0, z1 = 0, z2 = 0, thickness = 0;
  int value10 = 0, entity = 0;
};

struct Model {
  bool loaded = false;
  int dimunit = 0, resunit = 0;  // open units (0: none)
  // Status cells of the two units: the binary-file layer keeps their
  // addresses and reports later failures on the units there.
  int dimstatus = 0, resstatus = 0;
  int n = 0;                     // records of base.dim as it says
  float factor = 1.0f;
  float margin = LB_MARGIN;
  std::vector<Entry> entries;    // entry k at k - 2
  std::vector<float> values;     // value j at j - 1
  int damaged = 0;               // entries unreadable or out of range
  unsigned generation = 0;
};

Model g;

// Truncation of a real from a file, saturated to the int range (0 for a
// value that is not a number).
std::int64_t trunc64(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.0e18f) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.0e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

int clamp_int(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

int trunc_int(float v) { return clamp_int(trunc64(v)); }

// The truncation of a value from a file when it fits an int; false for a
// value that is not a number or lies beyond the int range.
bool fit_int(float v, std::int64_t* out) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
  *out = static_cast<std::int64_t>(v);
  return true;
}

// An index held as a real or, when negative, as the pair (high, low). Both
// parts are range-checked before they are joined; false when a part or the
// index does not fit.
bool join_index(float value, float low, int* index) {
  std::int64_t joined = 0;
  if (!(value < 0.0f)) {
    if (!fit_int(value, &joined)) return false;
  } else {
    std::int64_t high = 0, lo = 0;
    if (!fit_int(-value, &high) || !fit_int(low, &lo)) return false;
    joined = high * 1000 + lo;  // |high|, |lo| < 2^31: exact in 64 bits
  }
  if (joined < 0 || joined > std::numeric_limits<int>::max()) return false;
  *index = static_cast<int>(joined);
  return true;
}

void close_units() {
  if (g.dimunit > 0) fbclose(g.dimunit);
  if (g.resunit > 0) fbclose(g.resunit);
  g.dimunit = g.resunit = 0;
}

// Opens "$TVRZONE/<file>" for reading on unit (a free one for 0), with the
// status cell of the unit.
int open_read(int* unit, const char* file, const char* fields, int* cell) {
  std::string name = std::string("$TVRZONE/") + file;
  const int mode = 1;
  *cell = 0;
  wfbopend(unit, name.data(), static_cast<int>(name.size()), &mode, fields,
           static_cast<int>(std::strlen(fields)), cell);
  return *cell;
}

// Reads record k of base.dim; false when it cannot be read.
bool read_dim(int k, float* v) {
  g.dimstatus = 0;
  fbreadr(&g.dimunit, &k, &g.dimstatus);
  if (g.dimstatus != 0) return false;
  int count = kDimValues;
  fbgetrn(&count, v);
  return g.dimstatus == 0;
}

// The index entry of a base.dim record; false when its indexes or its
// entity do not fit an int (the entry is damaged).
bool entry_of(const float* v, Entry* out) {
  Entry e;
  std::int64_t entity = 0;
  if (!join_index(v[0], v[11], &e.first) || !join_index(v[1], v[12], &e.end) ||
      !fit_int(v[10], &entity))
    return false;
  e.xlow = v[2];
  e.xhigh = v[3];
  e.ylow = v[4];
  e.yhigh = v[5];
  e.z1 = v[6];
  e.z2 = v[7];
  e.thickness = v[8];
  e.value10 = trunc_int(v[9]);
  e.entity = static_cast<int>(entity);
  *out = e;
  return true;
}

// Values 1 to count of base.res into the value table. The records are read
// in blocks straight from the unit's file, with the file's byte order; a
// block that cannot be read ends the table there.
void read_values(std::int64_t count) {
  fbunit* u = fb_state(g.resunit);
  if (!u || !u->open) return;
  count = std::min<std::int64_t>(count, u->header.count);
  if (count <= 0) return;
  g.values.resize(static_cast<std::size_t>(count));
  const std::int64_t base = static_cast<std::int64_t>(u->header.start) + FB_BLOCK_SIZE;
  constexpr std::int64_t kBlock = 65536;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(kBlock) * 4);
  std::int64_t done = 0;
  while (done < count) {
    std::int64_t n = std::min(kBlock, count - done);
    if (fb_io_read(u, base + done * 4, bytes.data(), static_cast<std::size_t>(n) * 4) != 0) {
      g.values.resize(static_cast<std::size_t>(done));
      return;
    }
    for (std::int64_t i = 0; i < n; ++i) {
      fb_load_value(u, &g.values[static_cast<std::size_t>(done + i)], &bytes[i * 4], 4);
    }
    done += n;
  }
}

float value_at(std::int64_t j) {
  if (j < 1 || j > static_cast<std::int64_t>(g.values.size())) return 0.0f;
  return g.values[static_cast<std::size_t>(j - 1)];
}

}  // namespace

void lipiece(const int* dimunit, const int* resunit, int* status) {
  libbase_reset();
  g.margin = LB_MARGIN;
  unifac(&g.factor);
  *status = 0;

  int du = *dimunit, ru = *resunit;
  if (open_read(&du, "base.dim", "15R", &g.dimstatus) != 0) {
    *status = 1;
    return;
  }
  g.dimunit = du;
  if (open_read(&ru, "base.res", "1R", &g.resstatus) != 0) {
    *status = 1;
    close_units();
    return;
  }
  g.resunit = ru;

  float v[kDimValues] = {};
  if (!read_dim(1, v) || trunc64(v[0]) < 2) {
    *status = 1;
    close_units();
    return;
  }
  g.n = trunc_int(v[0]);

  // Entries that the file does not hold read back as disabled; only those
  // it holds are stored.
  fbunit* u = fb_state(g.dimunit);
  const int held = std::min<int>(g.n, u ? u->header.count : 0);
  g.entries.reserve(held > 1 ? static_cast<std::size_t>(held - 1) : 0);

  bool have_last = false;  // an entity record was read
  int last_entity = 0;
  bool last_active = false;
  int last_end = 0;
  for (int k = 2; k <= held; ++k) {
    Entry e;
    bool ok = read_dim(k, v) && entry_of(v, &e);
    if (!ok) {
      e = Entry();
      ++g.damaged;
    }
    if (ok && (!have_last || e.entity != last_entity)) {
      float rec[BS_NFIELDS] = {};
      int st = 0;
      bsread(&e.entity, rec, &st);
      have_last = true;
      last_entity = e.entity;
      last_active = (st == 0 && rec[2] == 1.0f);
      // The entities of the first 10000 entries make the status.
      if (k <= 10000) *status = (st == 0) ? 0 : 1;
    }
    if (!ok || !last_active) e.first = 0;
    if (k == held) last_end = ok ? e.end : 0;
    g.entries.push_back(e);
  }
  read_values(static_cast<std::int64_t>(last_end) - 1);
  g.loaded = true;
  ++g.generation;
}

void lidim(const int* k, int* first, int* end, float* xlow, float* xhigh, float* ylow,
           float* yhigh, float* z1, float* z2, float* thickness, int* value10, int* entity) {
  Entry e;
  if (*k >= 2 && *k - 2 < static_cast<int>(g.entries.size())) {
    e = g.entries[static_cast<std::size_t>(*k - 2)];
  }
  *first = e.first;
  *end = e.end;
  *xlow = e.xlow;
  *xhigh = e.xhigh;
  *ylow = e.ylow;
  *yhigh = e.yhigh;
  *z1 = e.z1;
  *z2 = e.z2;
  *thickness = e.thickness * g.factor;
  *value10 = e.value10;
  *entity = e.entity;
}

void lifacet(float* points, int* count, int* index, float* normal) {
  const std::int64_t j = *index;
  const std::int64_t c = trunc64(value_at(j));
  normal[0] = value_at(j + 1);
  normal[1] = value_at(j + 2);
  normal[2] = value_at(j + 3);
  std::int64_t next;
  if (c < 0) {
    *count = 0;
    next = j + 4;
  } else if (c > LB_MAX_POINTS) {
    // Larger than the facet buffer: refused, its values stepped over.
    *count = 0;
    next = (c > (std::numeric_limits<int>::max() / 3)) ? std::numeric_limits<int>::max()
                                                       : j + 4 + 3 * c;
  } else {
    *count = static_cast<int>(c);
    const std::int64_t p = j + 4;
    const std::int64_t nv = static_cast<std::int64_t>(g.values.size());
    if (p >= 1 && p + 3 * c - 1 <= nv) {
      std::memcpy(points, &g.values[static_cast<std::size_t>(p - 1)],
                  static_cast<std::size_t>(3 * c) * sizeof(float));
    } else {
      for (std::int64_t i = 0; i < 3 * c; ++i) points[i] = value_at(p + i);
    }
    next = p + 3 * c;
  }
  *index = clamp_int(next);
}

void ptquery(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
             const float* matrix) {
  const int frame = kFrameCad;
  float p[3] = {*x, *y, *z};
  int st = 0;
  rep_to_calc_f(&frame, p, p, &st);
  if (matrix[0] != LB_NO_ROTATION) lb_rotate(matrix, p, p);
  *xo = p[0];
  *yo = p[1];
  *zo = p[2];
}

void vecquery(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
              const float* matrix) {
  const int frame = kFrameCad;
  float v[3] = {*x, *y, *z};
  int st = 0;
  rep_vec_to_calc_f(&frame, v, v, &st);
  v[0] = v[0] / g.factor;
  v[1] = v[1] / g.factor;
  v[2] = v[2] / g.factor;
  if (matrix[0] != LB_NO_ROTATION) lb_rotate(matrix, v, v);
  *xo = v[0];
  *yo = v[1];
  *zo = v[2];
}

void outbframe(const int* n, float* matrix) {
  matrix[0] = LB_NO_ROTATION;
  char name[4096];
  const int len = static_cast<int>(sizeof name);
  if (outfil(n, name, len, ".mul", 4) != 0) return;
  float factor = 1.0f;
  unifac(&factor);
  int frame = kFrameCalc;
  int st = 0;
  rep_load_scaled_f(&frame, &factor, name, len, &st);
}

void segmat(const float* x1, const float* y1, const float* x2, const float* y2, float* m) {
  const float dx = *x2 - *x1, dy = *y2 - *y1;
  const float len = std::sqrt(dx * dx + dy * dy);
  float c = 0.0f, s = 1.0f;  // a segment without length keeps the axes
  if (len > 0.0f) {
    c = dx / len;
    s = dy / len;
  }
  m[0] = s;
  m[1] = -c;
  m[2] = 0.0f;
  m[3] = c;
  m[4] = s;
  m[5] = 0.0f;
  m[6] = 0.0f;
  m[7] = 0.0f;
  m[8] = 1.0f;
}

int secpoly(float* pts, const int* count, const float* cp, float* pairs, int* npairs,
            int capacity) {
  const float c = *cp;
  float cy[LB_MAX_CROSSINGS], cz[LB_MAX_CROSSINGS];
  int nc = 0;
  for (int i = 0; i + 1 < *count; ++i) {
    float* p = pts + 3 * i;
    float* q = p + 3;
    if (!(p[2] <= LB_UNDEFINED && q[2] <= LB_UNDEFINED)) continue;
    if (std::fabs(p[0] - c) <= 0.001f) p[0] = c + 0.001f;
    if (std::fabs(q[0] - c) <= 0.001f) q[0] = c + 0.001f;
    const float lo = std::min(p[0], q[0]), hi = std::max(p[0], q[0]);
    if (!(lo <= c && c <= hi) || !(hi - lo >= 0.0001f)) continue;
    if (nc == LB_MAX_CROSSINGS) return 1;
    const float t = (c - p[0]) / (q[0] - p[0]);
    cy[nc] = p[1] + t * (q[1] - p[1]);
    cz[nc] = p[2] + t * (q[2] - p[2]);
    ++nc;
  }
  // Crossings that nearly coincide cancel.
  for (int i = 0; i < nc; ++i) {
    for (int j = i + 1; j < nc; ++j) {
      if (std::fabs(cy[i] - cy[j]) <= 0.002f) cy[i] = cy[j] = 99999.0f;
    }
  }
  for (int i = 0; i < nc; ++i) {
    for (int j = i + 1; j < nc; ++j) {
      if (cy[j] < cy[i]) {
        std::swap(cy[i], cy[j]);
        std::swap(cz[i], cz[j]);
      }
    }
  }
  int valid = 0;
  while (valid < nc && cy[valid] < LB_UNDEFINED) ++valid;
  if (valid % 2 != 0) return 0;
  if (*npairs + valid / 2 > capacity) return 1;
  float* out = pairs + 4 * *npairs;
  for (int i = 0; i < valid; i += 2) {
    *out++ = cy[i];
    *out++ = cz[i];
    *out++ = cy[i + 1];
    *out++ = cz[i + 1];
  }
  *npairs += valid / 2;
  return 0;
}

void ptpiece(const float* x, const float* y, const float* z, const float* radius, float* dist,
             int* entity, float* point, float* facetbuf, float* pairs) {
  const float px = *x, py = *y, pz = *z, rad = *radius;
  *dist = 999999.0f;
  const float wxl = px - (rad + 10.0f), wxh = px + (rad + 10.0f);
  const float wyl = py - (rad + 10.0f), wyh = py + (rad + 10.0f);
  for (std::size_t ei = 0; ei < g.entries.size(); ++ei) {
    const Entry& e = g.entries[ei];
    if (e.first == 0) continue;
    if (!(px >= e.xlow - rad && px <= e.xhigh + rad && py >= e.ylow - rad &&
          py <= e.yhigh + rad)) {
      continue;
    }
    const int end = std::min<std::int64_t>(e.end, static_cast<std::int64_t>(g.values.size()) + 1);
    int index = e.first;
    while (index < end) {
      int count = 0;
      float n[3];
      lifacet(facetbuf, &count, &index, n);
      bool improved = false;
      for (int i = 0; i + 1 < count; ++i) {
        const float* a = facetbuf + 3 * i;
        const float* b = a + 3;
        if (a[0] > LB_UNDEFINED || b[0] > LB_UNDEFINED) continue;
        if (std::max(a[0], b[0]) < wxl || std::min(a[0], b[0]) > wxh) continue;
        if (std::max(a[1], b[1]) < wyl || std::min(a[1], b[1]) > wyh) continue;
        const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        const float ll = dx * dx + dy * dy + dz * dz;
        float t = 0.0f;
        if (ll > 0.0f) t = ((px - a[0]) * dx + (py - a[1]) * dy + (pz - a[2]) * dz) / ll;
        t = std::clamp(t, 0.0f, 1.0f);
        const float qx = a[0] + t * dx, qy = a[1] + t * dy, qz = a[2] + t * dz;
        const float d = std::sqrt((qx - px) * (qx - px) + (qy - py) * (qy - py) +
                                  (qz - pz) * (qz - pz));
        if (d < *dist) {
          *dist = d;
          point[0] = qx;
          point[1] = qy;
          point[2] = qz;
          improved = true;
        }
      }
      if (count >= 2 && facetbuf[0] <= LB_UNDEFINED) {
        // Foot of the perpendicular on the facet's plane.
        const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (nl > 0.0f) {
          const float ux = n[0] / nl, uy = n[1] / nl, uz = n[2] / nl;
          const float h = (px - facetbuf[0]) * ux + (py - facetbuf[1]) * uy +
                          (pz - facetbuf[2]) * uz;
          const float fx = px - h * ux, fy = py - h * uy, fz = pz - h * uz;
          const float fd = std::fabs(h);
          if (fd <= *dist) {
            // The plane's own frame: axes a, b in the plane, the normal third;
            // the polygon's (a, b) section by the line a = a(foot) tells
            // whether the foot lies inside.
            float ax, ay, az;
            if (std::fabs(uz) < 0.9f) {
              ax = -uy; ay = ux; az = 0.0f;  // normal x (0, 0, 1), up to sign
            } else {
              ax = 0.0f; ay = uz; az = -uy;  // normal x (1, 0, 0), up to sign
            }
            const float al = std::sqrt(ax * ax + ay * ay + az * az);
            ax /= al; ay /= al; az /= al;
            const float bx = uy * az - uz * ay, by = uz * ax - ux * az, bz = ux * ay - uy * ax;
            for (int i = 0; i < count; ++i) {
              float* q = facetbuf + 3 * i;
              if (q[0] > LB_UNDEFINED) {
                q[2] = 99999.0f;  // undefined for the section too
                continue;
              }
              const float qa = q[0] * ax + q[1] * ay + q[2] * az;
              const float qb = q[0] * bx + q[1] * by + q[2] * bz;
              const float qn = q[0] * ux + q[1] * uy + q[2] * uz;
              q[0] = qa;
              q[1] = qb;
              q[2] = qn;
            }
            const float fa = fx * ax + fy * ay + fz * az;
            const float fb = fx * bx + fy * by + fz * bz;
            int np = 0;
            secpoly(facetbuf, &count, &fa, pairs, &np, LB_MAX_PAIRS);
            for (int k = 0; k < np; ++k) {
              const float lo = pairs[4 * k], hi = pairs[4 * k + 2];
              if (fb >= lo && fb <= hi) {
                *dist = fd;
                point[0] = fx;
                point[1] = fy;
                point[2] = fz;
                improved = true;
                break;
              }
            }
          }
        }
      }
      if (improved) *entity = e.entity;
    }
  }
}

bool lb_loaded() { return g.loaded; }
int lb_records() { return g.loaded ? static_cast<int>(g.entries.size()) + 1 : 0; }
int lb_value_count() { return static_cast<int>(g.values.size()); }
int lb_damaged() { return g.damaged; }
float lb_factor() { return g.factor; }
unsigned lb_generation() { return g.generation; }

void libbase_reset() {
  close_units();
  const unsigned gen = g.generation;
  g = Model{};
  g.generation = gen + 1;
}
