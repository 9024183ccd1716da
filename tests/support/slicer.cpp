// Grid geometry of the sample workzone generator.

#include "tests/support/slicer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace slicer {

// Rounds the cell counts up so that the grid covers the whole range, and centres the surplus. A
// width of 10 with g = 3 gives 4 cells, 12 wide, starting 1 before xlo. The 1e-9 keeps an exact
// multiple that rounding left slightly too high from gaining a cell. An empty range still gets one
// cell; g must be positive.
Grid grid_over(double xlo, double xhi, double ylo, double yhi, double g) {
  Grid grid;
  grid.g = g;
  grid.nx = std::max(1, static_cast<int>(std::ceil((xhi - xlo) / g - 1e-9)));
  grid.ny = std::max(1, static_cast<int>(std::ceil((yhi - ylo) / g - 1e-9)));
  grid.x0 = 0.5 * (xlo + xhi) - 0.5 * grid.nx * g;
  grid.y0 = 0.5 * (ylo + yhi) - 0.5 * grid.ny * g;
  return grid;
}

namespace {

struct V3 {
  double x, y, z;
};

// Cells are stored row by row and only ever go up, so the order in which triangles arrive does not
// matter. Indices outside the grid are ignored, which lets the callers pass points beyond its
// border.
void raise(std::vector<float>& h, const Grid& grid, int i, int j, double z) {
  if (i < 0 || j < 0 || i >= grid.nx || j >= grid.ny) return;
  float& c = h[static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.nx) + static_cast<std::size_t>(i)];
  const float zf = static_cast<float>(z);
  if (zf > c) c = zf;
}

// The edge's highest z within every cell it crosses: the pieces between
// its crossings of the grid lines, each given to the cell of its middle.
void rasterize_edge(const V3& a, const V3& b, const Grid& grid, std::vector<float>& h,
                    std::vector<double>& ts) {
  // The vector belongs to the caller and is reused from edge to edge to save allocations. The
  // values 0 and 1 are the edge's ends, so there is at least one piece, even for a vertical edge.
  ts.clear();
  ts.push_back(0.0);
  ts.push_back(1.0);
  const double dx = b.x - a.x, dy = b.y - a.y;
  auto crossings = [&](double p0, double d, double origin) {
    if (d == 0) return;
    const double u0 = (p0 - origin) / grid.g, u1 = (p0 + d - origin) / grid.g;
    const double lo = std::min(u0, u1), hi = std::max(u0, u1);
    // Takes the grid lines strictly between the ends, counted in cells: from 0.5 to 2.5 these are
    // 1 and 2. A line exactly at an end would cut off nothing.
    for (double k = std::floor(lo) + 1; k < hi; k += 1) {
      const double t = (origin + k * grid.g - p0) / d;
      if (t > 0 && t < 1) ts.push_back(t);
    }
  };
  crossings(a.x, dx, grid.x0);
  crossings(a.y, dy, grid.y0);
  std::sort(ts.begin(), ts.end());
  for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
    const double t0 = ts[k], t1 = ts[k + 1];
    // The ends of a piece lie on grid lines, where floor could pick either neighbour; the middle
    // is clear of them.
    const double tm = 0.5 * (t0 + t1);
    const int i = static_cast<int>(std::floor((a.x + tm * dx - grid.x0) / grid.g));
    const int j = static_cast<int>(std::floor((a.y + tm * dy - grid.y0) / grid.g));
    // Height is linear along the piece, so its maximum is at one of the two ends.
    const double z = std::max(a.z + t0 * (b.z - a.z), a.z + t1 * (b.z - a.z));
    raise(h, grid, i, j, z);
  }
}

// The triangle's plane at the cell centres inside its projection.
void rasterize_face(const V3* v, const Grid& grid, std::vector<float>& h) {
  const double ux = v[1].x - v[0].x, uy = v[1].y - v[0].y, uz = v[1].z - v[0].z;
  const double wx = v[2].x - v[0].x, wy = v[2].y - v[0].y, wz = v[2].z - v[0].z;
  // The normal is the cross product of the two sides from v[0]. Its z part is twice the signed
  // area of the projection, and the plane formula below divides by it.
  const double nz = ux * wy - uy * wx;
  const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz;
  const double scale = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Comparing with the normal's length makes the test depend on the slope and not on the
  // triangle's size. A zero length means a triangle without area.
  if (scale == 0 || std::fabs(nz) < 1e-9 * scale) return;  // seen edge-on: its edges count
  const double ymin = std::min({v[0].y, v[1].y, v[2].y}), ymax = std::max({v[0].y, v[1].y, v[2].y});
  // Centres lie at half steps, hence the - 0.5. A projection from 1.2 to 3.4 cells gives rows
  // ceil(0.7) = 1 to floor(2.9) = 2, whose centres are at 1.5 and 2.5.
  const int j0 = std::max(0, static_cast<int>(std::ceil((ymin - grid.y0) / grid.g - 0.5)));
  const int j1 = std::min(grid.ny - 1, static_cast<int>(std::floor((ymax - grid.y0) / grid.g - 0.5)));
  for (int j = j0; j <= j1; ++j) {
    const double y = grid.cy(j);
    // The span starts inside out, so a row that no side reaches still has xlo > xhi and is
    // skipped.
    double xlo = far_away, xhi = -far_away;
    for (int e = 0; e < 3; ++e) {
      const V3& p = v[e];
      const V3& q = v[(e + 1) % 3];
      if ((y < p.y && y < q.y) || (y > p.y && y > q.y)) continue;
      // A side lying along the row gives both of its ends; the interpolation below would divide by
      // zero.
      if (p.y == q.y) {
        xlo = std::min({xlo, p.x, q.x});
        xhi = std::max({xhi, p.x, q.x});
      } else {
        const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
        xlo = std::min(xlo, x);
        xhi = std::max(xhi, x);
      }
    }
    if (xlo > xhi) continue;
    const int i0 = std::max(0, static_cast<int>(std::ceil((xlo - grid.x0) / grid.g - 0.5)));
    const int i1 = std::min(grid.nx - 1, static_cast<int>(std::floor((xhi - grid.x0) / grid.g - 0.5)));
    for (int i = i0; i <= i1; ++i) {
      const double x = grid.cx(i);
      // z on the plane through v[0] with normal (nx, ny, nz).
      const double z = v[0].z - (nx * (x - v[0].x) + ny * (y - v[0].y)) / nz;
      raise(h, grid, i, j, z);
    }
  }
}

}  // namespace

// Faces set the cells whose centre they cover. Edges add the cells that a triangle touches without
// covering the centre, which is how narrow triangles and vertical walls get in. Cells that nothing
// touches keep no_height.
std::vector<float> height_map(const std::vector<stlpart::Triangle>& tris, const Grid& grid) {
  std::vector<float> h(grid.size(), no_height);
  std::vector<double> ts;
  for (const stlpart::Triangle& t : tris) {
    V3 v[3];
    for (int k = 0; k < 3; ++k) v[k] = {t.v[k].x, t.v[k].y, t.v[k].z};
    rasterize_face(v, grid, h);
    for (int e = 0; e < 3; ++e) rasterize_edge(v[e], v[(e + 1) % 3], grid, h, ts);
  }
  return h;
}

// Gives each cell's straight-line distance to the nearest nonzero cell of feature, counted in
// cells and not in units of length. Squared distances are found along the columns first and then
// combined along each row, with the root taken at the end. Without a feature, all values stay
// far_away.
std::vector<double> distance(const std::vector<unsigned char>& feature, int nx, int ny) {
  const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  const double inf = far_away;
  std::vector<double> d(n, inf);
  // Columns: squared distance to the nearest feature of the column, swept
  // row by row (both directions) for all columns at once.
  std::vector<int> last(static_cast<std::size_t>(nx), -1);
  for (int j = 0; j < ny; ++j) {
    const std::size_t r = static_cast<std::size_t>(j) * nx;
    for (int i = 0; i < nx; ++i) {
      // Holds the latest feature row met in this column, or -1 before the first. With a feature in
      // row 2, row 5 gets 9 in this sweep; the upward sweep lowers it if a feature below is
      // nearer.
      if (feature[r + i]) last[i] = j;
      if (last[i] >= 0) d[r + i] = static_cast<double>(j - last[i]) * (j - last[i]);
    }
  }
  std::fill(last.begin(), last.end(), -1);
  for (int j = ny - 1; j >= 0; --j) {
    const std::size_t r = static_cast<std::size_t>(j) * nx;
    for (int i = 0; i < nx; ++i) {
      if (feature[r + i]) last[i] = j;
      if (last[i] >= 0) d[r + i] = std::min(d[r + i], static_cast<double>(last[i] - j) * (last[i] - j));
    }
  }
  // Rows: lower envelope of the parabolas (Felzenszwalb and Huttenlocher).
  std::vector<double> f(static_cast<std::size_t>(nx));
  std::vector<int> v(static_cast<std::size_t>(nx));
  std::vector<double> z(static_cast<std::size_t>(nx) + 1);
  for (int j = 0; j < ny; ++j) {
    double* row = d.data() + static_cast<std::size_t>(j) * nx;
    int first = -1;
    for (int i = 0; i < nx; ++i) {
      // The row is overwritten with its results further down while the old values are still
      // needed, so they are copied.
      f[i] = row[i];
      if (first < 0 && row[i] < inf) first = i;
    }
    if (first < 0) continue;  // no feature in any column: stays far away
    int k = 0;
    v[0] = first;
    z[0] = -inf;
    z[1] = inf;
    for (int q = first + 1; q < nx; ++q) {
      if (f[q] >= inf) continue;
      double s;
      for (;;) {
        const int p = v[k];
        // The place where the parabolas of p and q meet; from there on q is the lower. With f = 0
        // at p = 0 and f = 4 at q = 4, s = (4 + 16) / 8 = 2.5, where both are 6.25.
        s = ((f[q] + static_cast<double>(q) * q) - (f[p] + static_cast<double>(p) * p)) / (2.0 * (q - p));
        // If q takes over at or before the start of p's stretch, p is lowest nowhere. It is
        // dropped and q is compared with the parabola before it.
        if (s <= z[k] && k > 0) {
          --k;
          continue;
        }
        break;
      }
      ++k;
      v[k] = q;
      z[k] = s;
      z[k + 1] = inf;
    }
    // Now q runs left to right, so k only has to move forward. The far end stored after the last
    // parabola stops it there.
    k = 0;
    for (int q = 0; q < nx; ++q) {
      while (z[k + 1] < q) ++k;
      const double dq = static_cast<double>(q - v[k]);
      row[q] = dq * dq + f[v[k]];
    }
  }
  for (double& x : d) x = x >= inf ? inf : std::sqrt(x);
  return d;
}

namespace {

// Stands for the field's value outside the grid. It is so low that a crossing next to the border
// falls practically on the border cell's centre, and lines close along the border instead of
// ending there.
constexpr double below = -1e30;

// One directed step of a line through a square, from the side with id from to the side with id to.
// The point a lies on the from side; the end point is the a of the next segment.
struct Segment {
  std::int64_t from, to;
  Pt a;
};

}  // namespace

// Marching squares over the cell centres: every square gives directed segments, which are then
// chained by their side ids. Entry k of the result holds the lines of thresholds[k], and the
// thresholds must ascend for the binary search. Values equal to a threshold count as inside. The
// inside is on the right of a line, so one round a peak runs clockwise and one round a hollow
// counter-clockwise.
std::vector<std::vector<std::vector<Pt>>> iso_lines(const std::vector<double>& field, const Grid& grid,
                                                    const std::vector<double>& thresholds) {
  const int nx = grid.nx, ny = grid.ny;
  const std::int64_t w = nx + 2;
  auto value = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= nx || j >= ny) return below;
    return field[static_cast<std::size_t>(j) * nx + i];
  };
  // Edge ids in the grid padded by one cell: 2 x corner + 0 for the side
  // towards +x, + 1 for the side towards +y.
  auto hid = [&](int i, int j) { return 2 * ((j + 1) * w + (i + 1)); };
  // Neighbouring squares get the same id for their shared side, which is what joins their
  // segments. With nx = 3, w is 5, so corner (0, 0) is number 6 and its sides are 12 and 13.
  auto vid = [&](int i, int j) { return 2 * ((j + 1) * w + (i + 1)) + 1; };
  std::vector<std::vector<Segment>> segs(thresholds.size());

  // Starting at -1 brings in the squares that hang over the border, whose outer corners read as
  // below.
  for (int j = -1; j < ny; ++j) {
    for (int i = -1; i < nx; ++i) {
      const double v[4] = {value(i, j), value(i + 1, j), value(i + 1, j + 1), value(i, j + 1)};
      const double lo = std::min({v[0], v[1], v[2], v[3]}), hi = std::max({v[0], v[1], v[2], v[3]});
      if (hi <= below) continue;
      // Thresholds t with lo < t <= hi.
      auto k0 = static_cast<std::size_t>(std::upper_bound(thresholds.begin(), thresholds.end(), lo) -
                                         thresholds.begin());
      // For these thresholds at least one corner is inside and one outside, so the square has a
      // segment. With lo = 1 and hi = 3, thresholds 1, 2, 3, 4 leave 2 and 3.
      for (std::size_t k = k0; k < thresholds.size() && thresholds[k] <= hi; ++k) {
        const double t = thresholds[k];
        const int ci[4] = {i, i + 1, i + 1, i};
        const int cj[4] = {j, j, j + 1, j + 1};
        bool in[4];
        for (int c = 0; c < 4; ++c) in[c] = v[c] >= t;
        // Side s runs from corner s to corner s + 1 (counter-clockwise).
        std::int64_t id[4] = {hid(i, j), vid(i + 1, j), hid(i, j + 1), vid(i, j)};
        Pt at[4];
        for (int s = 0; s < 4; ++s) {
          const int c0 = s, c1 = (s + 1) % 4;
          // Past this test one end is below t and the other is not, so b - a cannot be zero.
          if (in[c0] == in[c1]) continue;
          const double a = v[c0], b = v[c1];
          double u = (t - a) / (b - a);
          u = std::clamp(u, 0.0, 1.0);
          at[s].x = grid.cx(ci[c0]) + u * (grid.cx(ci[c1]) - grid.cx(ci[c0]));
          at[s].y = grid.cy(cj[c0]) + u * (grid.cy(cj[c1]) - grid.cy(cj[c0]));
        }
        // An entering side (outside to inside, counter-clockwise) joins a
        // leaving one: the next one when the square's inside parts are
        // apart, the previous one when they meet at its centre.
        int count = 0;
        for (int s = 0; s < 4; ++s) count += in[s] != in[(s + 1) % 4];
        // Four crossings mean that opposite corners agree, and the mean of the corners stands for
        // the centre. Corners 3, 0, 3, 0 have the mean 1.5: they are joined at t = 1 and apart at
        // t = 2.
        const bool joined = count == 4 && 0.25 * (v[0] + v[1] + v[2] + v[3]) >= t;
        for (int s = 0; s < 4; ++s) {
          if (in[s] || !in[(s + 1) % 4]) continue;  // not an entering side
          int leave = -1;
          if (count == 2) {
            for (int r = 0; r < 4; ++r)
              if (in[r] && !in[(r + 1) % 4]) leave = r;
          } else {
            leave = joined ? (s + 3) % 4 : (s + 1) % 4;
          }
          segs[k].push_back({id[s], id[leave], at[s]});
        }
      }
    }
  }

  std::vector<std::vector<std::vector<Pt>>> out(thresholds.size());
  for (std::size_t k = 0; k < thresholds.size(); ++k) {
    const std::vector<Segment>& sk = segs[k];
    std::unordered_map<std::int64_t, std::size_t> by_from;
    by_from.reserve(sk.size() * 2);
    // A crossed side is entering for one of its two squares and leaving for the other, so a from
    // id occurs once per threshold and the chain has no branches.
    for (std::size_t s = 0; s < sk.size(); ++s) by_from.emplace(sk[s].from, s);
    std::vector<unsigned char> used(sk.size(), 0);
    for (std::size_t s0 = 0; s0 < sk.size(); ++s0) {
      if (used[s0]) continue;
      std::vector<Pt> line;
      std::size_t s = s0;
      // The walk stops on reaching a segment already taken. The line therefore holds each of its
      // points once and does not repeat the first one at the end.
      while (!used[s]) {
        used[s] = 1;
        line.push_back(sk[s].a);
        const auto it = by_from.find(sk[s].to);
        if (it == by_from.end()) break;
        s = it->second;
      }
      out[k].push_back(std::move(line));
    }
  }
  return out;
}

namespace {

// Squared distance from p to the nearest point of the segment, its ends included. A segment
// without length counts as the point a.
double seg_dist2(const Pt& p, const Pt& a, const Pt& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double u = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
  u = std::clamp(u, 0.0, 1.0);
  const double ex = a.x + u * dx - p.x, ey = a.y + u * dy - p.y;
  return ex * ex + ey * ey;
}

// Douglas-Peucker over pts[first..last] (indices into a cyclic list of n
// points, last may exceed n); marks kept points.
void dp(const std::vector<Pt>& pts, std::size_t first, std::size_t last, double tol2,
        std::vector<unsigned char>& keep) {
  const std::size_t n = pts.size();
  std::vector<std::pair<std::size_t, std::size_t>> stack{{first, last}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    if (b <= a + 1) continue;
    double best = -1;
    std::size_t at = a;
    for (std::size_t m = a + 1; m < b; ++m) {
      const double d = seg_dist2(pts[m % n], pts[a % n], pts[b % n]);
      if (d > best) {
        best = d;
        at = m;
      }
    }
    // The farthest point is kept and splits the range in two. If even that one is within
    // tolerance, all points in between are dropped. Both sides are squared distances.
    if (best > tol2) {
      keep[at % n] = 1;
      stack.push_back({a, at});
      stack.push_back({at, b});
    }
  }
}

}  // namespace

// Thins a closed line with Douglas-Peucker, which needs fixed ends, so the ring is cut at two
// points that are kept in any case. The input need not repeat its first point; the result does.
// Fewer than three points, before or after thinning, give an empty loop.
Loop simplify_closed(const std::vector<Pt>& raw, double tol) {
  // Repeated points out first.
  std::vector<Pt> pts;
  for (const Pt& p : raw)
    if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
  while (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  const std::size_t n = pts.size();
  if (n < 3) return {};
  // The lowest point, leftmost among equals, is the first cut, so the choice does not depend on
  // where raw happens to start.
  std::size_t s = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (pts[i].y < pts[s].y || (pts[i].y == pts[s].y && pts[i].x < pts[s].x)) s = i;
  std::size_t far = s;
  double best = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = pts[i].x - pts[s].x, dy = pts[i].y - pts[s].y;
    if (dx * dx + dy * dy > best) {
      best = dx * dx + dy * dy;
      far = i;
    }
  }
  std::vector<unsigned char> keep(n, 0);
  keep[s] = keep[far] = 1;
  // Ranges must ascend, so a far point before s is moved on by one turn. With n = 10, s = 7 and
  // far = 2, f is 12, and the ranges are 7 to 12 and 12 to 17.
  const std::size_t f = far >= s ? far : far + n;
  dp(pts, s, f, tol * tol, keep);
  dp(pts, f, s + n, tol * tol, keep);
  Loop out;
  for (std::size_t k = 0; k < n; ++k)
    if (keep[(s + k) % n]) out.push_back(pts[(s + k) % n]);
  if (out.size() < 3) return {};
  out.push_back(out.front());
  return out;
}

// Positive when the loop runs counter-clockwise. The sum does not wrap round, so the loop must
// repeat its first point at the end, as simplify_closed returns it.
double signed_area(const Loop& loop) {
  double a = 0;
  for (std::size_t i = 0; i + 1 < loop.size(); ++i)
    a += loop[i].x * loop[i + 1].y - loop[i + 1].x * loop[i].y;
  return 0.5 * a;
}

// Marks the cells under points sampled along each side, at most a quarter of a cell apart. With g
// = 2, a side of length 3 has 6 steps and 7 samples, both ends included. Existing marks stay, and
// samples outside the grid are ignored.
void mark_loop(const Loop& loop, const Grid& grid, std::vector<unsigned char>& mask) {
  auto mark = [&](double x, double y) {
    const int i = static_cast<int>(std::floor((x - grid.x0) / grid.g));
    const int j = static_cast<int>(std::floor((y - grid.y0) / grid.g));
    if (i >= 0 && j >= 0 && i < grid.nx && j < grid.ny) mask[static_cast<std::size_t>(j) * grid.nx + i] = 1;
  };
  for (std::size_t k = 0; k + 1 < loop.size(); ++k) {
    const Pt& a = loop[k];
    const Pt& b = loop[k + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = std::max(1, static_cast<int>(std::ceil(len / (0.25 * grid.g))));
    for (int s = 0; s <= steps; ++s) {
      const double u = static_cast<double>(s) / steps;
      mark(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y));
    }
  }
}

// Clears every connected group of fewer than min_cells marked cells; a group of exactly that size
// stays. Cells connect through their sides, so two that touch at a corner belong to separate
// groups.
void drop_small_components(std::vector<unsigned char>& mask, int nx, int ny, int min_cells) {
  std::vector<int> label(mask.size(), 0);
  std::vector<std::size_t> members, stack;
  int next = 0;
  for (std::size_t c0 = 0; c0 < mask.size(); ++c0) {
    if (!mask[c0] || label[c0]) continue;
    ++next;
    members.clear();
    stack.assign(1, c0);
    label[c0] = next;
    while (!stack.empty()) {
      const std::size_t c = stack.back();
      stack.pop_back();
      members.push_back(c);
      const int i = static_cast<int>(c % nx), j = static_cast<int>(c / nx);
      const int ni[4] = {i - 1, i + 1, i, i};
      const int nj[4] = {j, j, j - 1, j + 1};
      for (int k = 0; k < 4; ++k) {
        if (ni[k] < 0 || nj[k] < 0 || ni[k] >= nx || nj[k] >= ny) continue;
        const std::size_t d = static_cast<std::size_t>(nj[k]) * nx + ni[k];
        if (mask[d] && !label[d]) {
          // Labelled when pushed, not when popped, so a cell reached from two neighbours is
          // stacked and counted once.
          label[d] = next;
          stack.push_back(d);
        }
      }
    }
    if (static_cast<int>(members.size()) < min_cells)
      for (std::size_t c : members) mask[c] = 0;
  }
}

}  // namespace slicer
