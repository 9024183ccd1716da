/*
 * Turns facets into the two binary files of a part model and generates sample geometry to fill
 * them. Facets are flattened into a run of reals, written one per record to base.res, while
 * base.dim gets a header record and then one record per group with its index range, box and
 * attributes. Groups are stored back to back, so the end index of one is the first index of the
 * next. Callers usually build facets, divide them with split, and pass the groups to write_model.
 */
#include "tests/support/modelwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/fbcommon.h"
#include "foundation/fbput.h"
#include "foundation/fbwrite.h"
#include "foundation/wfbopend.h"
#include "partdata/basesurf.h"

namespace modelwriter {

namespace {

// An empty polygon stays empty, as there is no first point to repeat.
Facet closed(const std::vector<Point>& polygon) {
  Facet f;
  f.points = polygon;
  if (!polygon.empty()) f.points.push_back(polygon.front());
  return f;
}

// Writes one direct record of reals; returns the status.
int put_record(int unit, int rec, const float* values, int count) {
  int st = 0;
  fbrec(&unit, &rec, &st);
  if (st != 0) return st;
  fbputrn(&count, values);
  return st;
}

// The pair of an index: the index itself, or (-(n div 1000), n mod 1000)
// (only for n from 1000 on: a pair needs a high part).
void index_pair(int n, bool as_pair, float* value, float* low) {
  if (!as_pair || n < 1000) {
    *value = static_cast<float>(n);
    *low = 0.0f;
    return;
  }
  *value = -static_cast<float>(n / 1000);
  *low = static_cast<float>(n % 1000);
}

}  // namespace

Facet facet(const std::vector<Point>& polygon) {
  Facet f = closed(polygon);
  double nx = 0, ny = 0, nz = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    // Each edge adds its share, and the sum is a normal of twice the polygon's area. For (0,0,10),
    // (10,0,10), (10,10,10) the x and y sums cancel and nz is 100, which scales to 1.
    nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A polygon without area has no direction, so it keeps the default normal (0, 0, 1) instead of
  // dividing by zero.
  if (len > 0) {
    f.nx = static_cast<float>(nx / len);
    f.ny = static_cast<float>(ny / len);
    f.nz = static_cast<float>(nz / len);
  }
  return f;
}

Facet facet(const std::vector<Point>& polygon, float nx, float ny, float nz) {
  Facet f = closed(polygon);
  f.nx = nx;
  f.ny = ny;
  f.nz = nz;
  return f;
}

std::vector<float> facet_values(const std::vector<Facet>& facets) {
  std::vector<float> v;
  for (const Facet& f : facets) {
    // The count includes the repeated closing point: a triangle gives 4, then 3 normal values and
    // 12 coordinates, 16 values in all.
    v.push_back(static_cast<float>(f.points.size()));
    v.push_back(f.nx);
    v.push_back(f.ny);
    v.push_back(f.nz);
    for (const Point& p : f.points) {
      v.push_back(p.x);
      v.push_back(p.y);
      v.push_back(p.z);
    }
  }
  return v;
}

int write_model(const std::vector<Group>& groups) {
  int dim = 0, res = 0;
  int st = wfbopend_c(&dim, "$TVRZONE/base.dim", 2, "15R");
  if (st != 0) return st;
  st = wfbopend_c(&res, "$TVRZONE/base.res", 2, "1R");
  if (st != 0) {
    fbclose(dim);
    return st;
  }
  int first_failure = 0;
  // Keeps the earliest failure while the remaining records are still attempted and both files are
  // closed.
  auto note = [&](int s) {
    if (s != 0 && first_failure == 0) first_failure = s;
  };

  // The header counts itself, so 3 groups give 4, which is also the number of the last record.
  const int n = static_cast<int>(groups.size()) + 1;
  float head[15] = {};
  head[0] = static_cast<float>(n);
  note(put_record(dim, 1, head, 15));

  int next = 1;  // next value of base.res
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const Group& g = groups[gi];
    const std::vector<float> values = facet_values(g.facets);
    const int first = next;
    for (float v : values) note(put_record(res, next++, &v, 1));
    // The end index is one past the group's last value: a first group of one triangle has first 1
    // and end 17, and the next group starts at 17.
    const int end = next;

    float rec[15] = {};
    // A disabled group loses only its first index; its values are still written and its end index
    // stays, so later groups keep their places.
    index_pair(g.disabled ? 0 : first, g.write_as_pairs && !g.disabled, &rec[0], &rec[11]);
    index_pair(end, g.write_as_pairs, &rec[1], &rec[12]);
    if (g.box.size() == 6) {
      std::copy(g.box.begin(), g.box.end(), rec + 2);
    } else {
      // The bounds start inverted so that any ordinary point replaces them; a group without points
      // is written with this inverted box.
      float b[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
      for (const Facet& f : g.facets) {
        for (const Point& p : f.points) {
          // Points with x above 90000 are left out of the box, though their coordinates are still
          // in base.res.
          if (p.x > 90000.0f) continue;
          b[0] = std::min(b[0], p.x);
          b[1] = std::max(b[1], p.x);
          b[2] = std::min(b[2], p.y);
          b[3] = std::max(b[3], p.y);
          b[4] = std::min(b[4], p.z);
          b[5] = std::max(b[5], p.z);
        }
      }
      std::copy(b, b + 6, rec + 2);
    }
    rec[8] = g.thickness;
    rec[9] = static_cast<float>(g.value10);
    rec[10] = static_cast<float>(g.entity);
    note(put_record(dim, static_cast<int>(gi) + 2, rec, 15));
  }
  note(fbclose(dim));
  note(fbclose(res));
  return first_failure;
}

std::vector<int> write_entities(const std::vector<int>& states) {
  std::vector<partbuilder::Entity> ents;
  for (int s : states) {
    partbuilder::Entity e;
    e.state = s;
    e.write_box = false;  // keeps the state as given
    ents.push_back(e);
  }
  return partbuilder::write_part(ents);
}

std::vector<int> write_entities(int count) {
  return write_entities(std::vector<int>(static_cast<std::size_t>(count), 1));
}

std::vector<Facet> wavy_part(float size, int cells, int wall_cells, float amp) {
  std::vector<Facet> out;
  const float h = size / static_cast<float>(cells);
  auto z = [&](float x, float y) {
    return 10.0f + amp * std::sin(x / 7.0f) * std::cos(y / 5.0f);
  };
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const float x0 = h * static_cast<float>(i), x1 = h * static_cast<float>(i + 1);
      const float y0 = h * static_cast<float>(j), y1 = h * static_cast<float>(j + 1);
      const Point a{x0, y0, z(x0, y0)}, b{x1, y0, z(x1, y0)}, c{x1, y1, z(x1, y1)},
          d{x0, y1, z(x0, y1)};
      // Both triangles share the diagonal from a to c and run counter-clockwise seen from above,
      // so their normals point upward.
      out.push_back(facet({a, b, c}));
      out.push_back(facet({a, c, d}));
    }
  }
  // Walls standing on the square's sides, from 0 to 25, facing outward.
  const float w = size / static_cast<float>(std::max(1, wall_cells));
  for (int i = 0; i < wall_cells; ++i) {
    const float s0 = w * static_cast<float>(i), s1 = w * static_cast<float>(i + 1);
    out.push_back(facet({{s0, 0, 0}, {s1, 0, 0}, {s1, 0, 25}, {s0, 0, 25}}));
    out.push_back(facet({{size, s0, 0}, {size, s1, 0}, {size, s1, 25}, {size, s0, 25}}));
    out.push_back(facet({{s1, size, 0}, {s0, size, 0}, {s0, size, 25}, {s1, size, 25}}));
    out.push_back(facet({{0, s1, 0}, {0, s0, 0}, {0, s0, 25}, {0, s1, 25}}));
  }
  return out;
}

std::vector<Group> split(const std::vector<Facet>& facets, int per_group,
                         const std::vector<int>& entities, float thickness) {
  std::vector<Group> out;
  // At least one facet per group, since a step of 0 would never end the loop.
  const std::size_t per = static_cast<std::size_t>(std::max(1, per_group));
  for (std::size_t i = 0; i < facets.size(); i += per) {
    Group g;
    g.thickness = thickness;
    // out.size() is the number of the group being built, so entities are dealt out in turn: with
    // two, groups 0, 1, 2 get the first, second and first.
    g.entity = entities.empty() ? 0 : entities[out.size() % entities.size()];
    // The end is capped at the facet count: 10 facets at 4 per group give groups of 4, 4 and 2.
    g.facets.assign(facets.begin() + static_cast<std::ptrdiff_t>(i),
                    facets.begin() + static_cast<std::ptrdiff_t>(std::min(facets.size(), i + per)));
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace modelwriter
