// Ramp entry along a closed contour.

#include "contour/mathf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "contour/maths.h"
#include "foundation/fichfuns.h"
#include "recio/recio.h"

namespace {

// Working ramp: point 1 is the entry point, point k the top (one more slot
// than RAMP_MAX for a top point added above the last point reached).
float g_rx[RAMP_MAX + 2];
float g_ry[RAMP_MAX + 2];
float g_rz[RAMP_MAX + 2];

constexpr float kDegToRad = 0.01745f;
// Keeps the tangent finite: at this limit it is about 56.
constexpr float kMaxAngle = 89.0f * kDegToRad;

float plane_dist(float x1, float y1, float x2, float y2) {
  float d = 0;
  pdist(x1, y1, 0.0f, x2, y2, 0.0f, d);
  return d;
}

}  // namespace

// Builds the ramp from its foot: starting at the entry point it walks the contour against the
// direction of travel and climbs until ztop is reached. The points are then written in reverse, so
// the file descends from the top to the entry, and one lap of the contour follows. Contour indices
// are 1-based.
void ramp_entry(const int* dir, const float* angle, const int* count, std::span<const float> X,
                std::span<const float> Y, const int* first, const int* last, const float* x,
                const float* y, const float* ztop, const float* zentry) {
  const int d1 = *dir == 1 ? 1 : -1;
  int lo = *first;
  int hi = *last;
  if (lo < 1) lo = 1;
  // The range is limited to what both arrays really hold, whatever count and last say.
  const int room = static_cast<int>(std::min<std::size_t>(X.size(), Y.size()));
  if (hi > *count) hi = *count;
  if (hi > room) hi = room;
  if (hi < lo) hi = lo;
  auto px = [&](int i) { return X[static_cast<std::size_t>(i - 1)]; };
  auto py = [&](int i) { return Y[static_cast<std::size_t>(i - 1)]; };
  const float ex = *x;
  const float ey = *y;

  float a = *angle;
  // Written as a negation so that a NaN angle also becomes 0.05 degrees. Angles near zero would
  // need an endless ramp.
  if (!(a > 0.05f)) a = 0.05f;
  if (a >= 89.0f) a = 89.0f;
  a *= kDegToRad;

  // Entry index.
  int j = lo;
  float best = 10000000.0f;
  for (int i = lo; i < hi; ++i) {
    const float xa = px(i), ya = py(i), xb = px(i + 1), yb = py(i + 1);
    // Only segments whose box, widened by 0.01, holds the entry point are candidates. If none is
    // found, j stays at lo.
    if (ex >= std::min(xa, xb) - 0.01f && ex <= std::max(xa, xb) + 0.01f &&
        ey >= std::min(ya, yb) - 0.01f && ey <= std::max(ya, yb) + 0.01f) {
      int flag = 0;
      float fx = 0, fy = 0, fz = 0;
      projsg(flag, ex, ey, 0.0f, xa, ya, 0.0f, xb, yb, 0.0f, fx, fy, fz);
      // Without a foot point on the segment, the distance to its start point is used.
      const float dist = flag == 1 ? plane_dist(ex, ey, fx, fy) : plane_dist(ex, ey, xa, ya);
      if (dist < best) best = dist;
      // j is the end of the segment that the backward walk reaches first: the start when
      // travelling forwards, the end otherwise. On equal distances the later segment wins.
      if (dist == best) j = d1 == 1 ? i : i + 1;
    }
    if (xa == ex && ya == ey) break;
  }
  if (j == hi && d1 == 1) j = lo;

  // Walk backwards along the contour, lap after lap, until the top height.
  const float top = *ztop;
  int k = 1;
  // Each pass builds the whole ramp anew from the entry point; it is repeated only after the angle
  // has been made steeper.
  for (;;) {
    k = 1;
    g_rx[0] = ex;
    g_ry[0] = ey;
    g_rz[0] = *zentry;
    float h = std::fabs(*zentry - top);
    const float t = std::tan(a);
    bool restart = false;
    bool done = false;
    while (!done && !restart) {
      float lap = 0;
      // One lap: j towards the lower end, then from the other end back to j.
      const int n1 = d1 == 1 ? j - lo + 1 : hi - j + 1;
      // With lo 1, hi 10, j 4 and forward travel, n1 is 4 (points 4 3 2 1) and n2 is 7 (points 10
      // down to 4). The lap thus ends at j, where the next one begins.
      const int n2 = d1 == 1 ? hi - j + 1 : j - lo + 1;
      for (int step = 0; step < n1 + n2 && !done && !restart; ++step) {
        int i;
        if (step < n1) {
          i = j - d1 * step;
        } else {
          i = (d1 == 1 ? hi : lo) - d1 * (step - n1);
        }
        const float qx = px(i), qy = py(i);
        const float d = plane_dist(g_rx[k - 1], g_ry[k - 1], qx, qy);
        lap += d;
        const float dz = t * d;
        ++k;
        // Strictly greater, so dz - h cannot be zero in the division. When dz equals h the point
        // is taken, h becomes 0, and the next step of any length puts the top point there with r =
        // 0.
        if (dz > h) {
          // Ratio of the part before the top point to the part after it. With h = 2 and dz = 5 it
          // is 2/3, which lies two fifths along the step.
          const float r = h / (dz - h);
          float tx = 0, ty = 0;
          ratpt(g_rx[k - 2], g_ry[k - 2], qx, qy, r, tx, ty);
          g_rx[k - 1] = tx;
          g_ry[k - 1] = ty;
          g_rz[k - 1] = top;
          done = true;
        } else {
          g_rx[k - 1] = qx;
          g_ry[k - 1] = qy;
          g_rz[k - 1] = g_rz[k - 2] + dz;
          h -= dz;
          // The ramp is full before the top is reached. The angle grows by half, as from 10 to 15
          // degrees, and the ramp starts over; at the steepest angle it ends here instead.
          if (k == RAMP_MAX) {
            if (a >= kMaxAngle) {
              done = true;  // the top point goes above the last point reached
            } else {
              recio::write(recio::CONSOLE) << "kb > 5000 !";
              a *= 1.5f;
              if (a > kMaxAngle) a = kMaxAngle;
              restart = true;
            }
          }
        }
      }
      // When every point coincides with the entry the laps would go on for ever. The negation also
      // ends the loop on a NaN length.
      if (!done && !restart && !(lap > 0)) break;  // a lap gains no height
    }
    if (restart) continue;
    // Covers a ramp cut off at the steepest angle and one that gained no height. At k = RAMP_MAX
    // the added point still fits, as the arrays have two spare slots.
    if (!done || g_rz[k - 1] != top) {
      // Top point straight above the last point reached.
      g_rx[k] = g_rx[k - 1];
      g_ry[k] = g_ry[k - 1];
      g_rz[k] = top;
      ++k;
    }
    break;
  }

  // The file.
  const int unit = lunfre();
  const int mode = 2;
  int status = 0;
  static const char kName[] = "$TMP/first.tmp";
  openuf(&unit, kName, static_cast<int>(std::strlen(kName)), &mode, &status);
  auto put = [&](float wx, float wy, float wz) {
    recio::write_unf(unit) << wx << wy << wz;
  };
  // Reversed here: the top point comes first and the entry point last.
  for (int m = k; m >= 1; --m) put(g_rx[m - 1], g_ry[m - 1], g_rz[m - 1]);
  // One lap in the direction of travel, starting after j: with lo 1, hi 10 and j 4 that is 5 to
  // 10, then 1 to 4. RAMP_NOT_RAMP stands in place of the height, which tells these records from
  // the ramp. The entry point written last closes the lap.
  if (d1 == 1) {
    for (int i = j + 1; i <= hi; ++i) put(px(i), py(i), RAMP_NOT_RAMP);
    for (int i = lo; i <= j; ++i) put(px(i), py(i), RAMP_NOT_RAMP);
  } else {
    for (int i = j - 1; i >= lo; --i) put(px(i), py(i), RAMP_NOT_RAMP);
    for (int i = hi; i >= j; --i) put(px(i), py(i), RAMP_NOT_RAMP);
  }
  put(ex, ey, RAMP_NOT_RAMP);
  recio::close(unit, recio::Disposition::Keep, recio::OnFail::Stop);
}

// ---- pocket sweep ------------------------------------------------------------

namespace {

// Written as the separator in place of coordinates. Readers take any x from 99990 up as one, so
// real coordinates must stay below that.
constexpr float kSepRec = 99999.0f;

int open_unformatted(const char* name, int mode) {
  const int unit = lunfre();
  int status = 0;
  openuf(&unit, name, static_cast<int>(std::strlen(name)), &mode, &status);
  // -1 means there is no input, and the callers treat it like an empty file. In mode 2 the unit is
  // returned without looking at status.
  if (mode != 2 && status != 0) return -1;  // nothing to read
  return unit;
}

struct Outline {
  // last = first - 1 stands for an empty outline, so count() gives 0. The box starts inside out,
  // and the first point sets all four limits.
  int first = 0, last = -1;  // 0-based point range, inclusive
  float xmin = 99999.0f, ymin = 99999.0f, xmax = -99999.0f, ymax = -99999.0f;
  int count() const { return last - first + 1; }
};

struct Cut {
  int outline;  // 0-based
  int end;      // 0-based index of the segment's end point
  float along;  // coordinate along the line
  // Set on the previous line's copy once a chord has been joined to it, so that no cut is joined
  // twice.
  bool used = false;
};

struct Pocket {
  // The points of all outlines one after another; each Outline holds its range in them.
  std::vector<float> x, y;
  std::vector<Outline> outlines;
  float xmin = 99999.0f, ymin = 99999.0f, xmax = -99999.0f, ymax = -99999.0f;
  float z = 0.0f;
};

// Reads the outlines, with separator records between them, and deletes the file afterwards. A
// missing file gives a pocket without outlines, whose inverted box yields no sweep lines.
void read_pocket(Pocket& p) {
  const int unit = open_unformatted("$TMP/pk.tmp", 1);
  p.outlines.emplace_back();
  p.outlines.back().first = 0;
  if (unit >= 0) {
    for (;;) {
      float x = 0, y = 0, z = 0;
      if ((recio::read_unf(unit) >> x >> y >> z).end() != recio::IO_OK) break;
      Outline& o = p.outlines.back();
      if (x >= 99990.0f) {
        // A new outline is opened only when the current one has three points, so repeated
        // separators leave no empty outlines behind.
        if (o.count() >= 3) {
          p.outlines.emplace_back();
          p.outlines.back().first = static_cast<int>(p.x.size());
          p.outlines.back().last = p.outlines.back().first - 1;
        }
        continue;
      }
      if (p.x.size() >= 10000) recio::stop("depassement !");
      p.x.push_back(x);
      p.y.push_back(y);
      o.last = static_cast<int>(p.x.size()) - 1;
      o.xmin = std::min(o.xmin, x);
      o.ymin = std::min(o.ymin, y);
      o.xmax = std::max(o.xmax, x);
      o.ymax = std::max(o.ymax, y);
      p.xmin = std::min(p.xmin, x);
      p.ymin = std::min(p.ymin, y);
      p.xmax = std::max(p.xmax, x);
      p.ymax = std::max(p.ymax, y);
      // One height serves the whole pocket: that of the last point read.
      p.z = z;
    }
    recio::close(unit, recio::Disposition::Delete);
  }
  // The outline opened after a final separator, or for an empty file, has no points and would only
  // get in the way.
  if (p.outlines.back().count() <= 0) p.outlines.pop_back();
}

// The intersections of the line (constant X when cx, else constant Y) at c.
void line_cuts(const Pocket& p, bool cx, float c, std::vector<Cut>& cuts) {
  cuts.clear();
  const std::vector<float>& a = cx ? p.x : p.y;  // across the line
  const std::vector<float>& b = cx ? p.y : p.x;  // along the line
  for (int j = 0; j < static_cast<int>(p.outlines.size()); ++j) {
    const Outline& o = p.outlines[j];
    const float lo = cx ? o.xmin : o.ymin, hi = cx ? o.xmax : o.ymax;
    if (!(lo < c && c < hi)) continue;
    // No segment from the last point back to the first is tested, so an outline is closed only if
    // its first point is repeated at the end.
    for (int i = o.first; i < o.last; ++i) {
      const float a1 = a[i], a2 = a[i + 1];
      // A segment parallel to the line has no single intersection, and the division below would be
      // by nearly zero.
      if (!(std::fabs(a2 - a1) >= 1e-6f)) continue;
      // Half open, so a shared corner is not counted twice. At c = 5 the segments 0 to 5 and 5 to
      // 9 give one cut, a peak 0-5-0 gives none and a valley 9-5-9 gives two, which keeps the
      // count even on a closed outline.
      if (!(std::min(a1, a2) <= c && c < std::max(a1, a2))) continue;
      const float v = b[i] + (c - a1) * (b[i + 1] - b[i]) / (a2 - a1);
      // The index of the segment's end point goes along because the joins in pocket_sweep walk the
      // outline from it.
      cuts.push_back(Cut{j, i + 1, v});
    }
  }
}

// Ascending by the coordinate along the line, by selection of the smallest
// remaining (the later one on ties).
void sort_cuts(std::vector<Cut>& cuts) {
  // Cuts 3, 1a, 1b come out as 1b, 1a, 3. A stable sort would keep 1a before 1b and so change the
  // pairing.
  std::vector<Cut> rest = cuts, sorted;
  while (!rest.empty()) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < rest.size(); ++i)
      if (rest[i].along <= rest[best].along) best = i;
    sorted.push_back(rest[best]);
    rest.erase(rest.begin() + static_cast<long>(best));
  }
  cuts = sorted;
}

struct IntsecWriter {
  // Each record is x, y and the 1-based outline number; optim0 reads them back in this form.
  int unit;
  void put(float x, float y, int n) const { recio::write_unf(unit) << x << y << n; }
};

}  // namespace

// Cuts the pocket by parallel lines and writes one pass per chord: an optional join along the
// outline, the chord's two points and a separator. optim0 then puts the passes in order. On return
// direction holds the direction for the next line, and offset_flag is 1 when the passes were
// handed on, 0 when they were discarded.
void pocket_sweep(int* offset_flag, const float* offset_radius, const int* line_kind,
                  const int* mode, const float* spacing, const float* link_limit, int* direction,
                  const float* start_offset) {
  // In modes 2 and 4 the direction turns after each line that has chords; in the others it stays.
  const int alternate = (*mode == 2 || *mode == 4) ? -1 : 1;
  Pocket p;
  read_pocket(p);
  const IntsecWriter out{open_unformatted("$TMP/intsec.tmp", 2)};
  float widest = 0.0f;
  const float r = *offset_radius;
  const float s = *spacing;
  if (*offset_flag != 0) {
    // The box is widened by the radius, so p.xmax - r below is the outline's own edge again.
    p.xmin -= r;
    p.ymin -= r;
    p.xmax += r;
    p.ymax += r;
  }
  const bool cx = *line_kind == 1;
  int dir = *direction == -1 ? -1 : 1;
  // Line count, guarded: a spacing that is not positive gives no line.
  int lines = 0;
  const float first = cx ? p.xmin + *start_offset : p.ymax - *start_offset;
  if (s > 0.0f) {
    // Lines of constant X run upwards from first, lines of constant Y downwards. From 0 to 10 at
    // spacing 3 this is 13 / 3, so 4 lines: 0, 3, 6, 9.
    const float q = cx ? (p.xmax - first + s) / s : (p.ymin - first - s) / -s;
    // Limited before the cast, because converting a float beyond the int range is undefined.
    lines = q > 0.0f ? (q < 1.0e7f ? static_cast<int>(q) : 10000000) : 0;
  }
  std::vector<Cut> cuts, prev;
  for (int l = 0; l < lines; ++l) {
    float c = cx ? first + static_cast<float>(l) * s : first - static_cast<float>(l) * s;
    // Distance back to the line before; the joins need it to find that line's coordinate when this
    // one has been moved.
    float w = s;
    if (*offset_flag != 0) {
      // A line close to or past the edge is pulled back to 0.2 inside it, unless that means moving
      // more than max(r, s / 2). With r 5, s 8 and the outline ending at 100, a line at 104 is
      // past 103.5 and moves by 4.2 to 99.8, leaving w = 3.8.
      if (cx && c > p.xmax - r / 2.0f + 1.0f) {
        const float moved = p.xmax - r - 0.2f;
        w = s - (c - moved);
        if (w + std::max(r, s / 2.0f) < s)
          w = s;
        else
          c = moved;
      } else if (!cx && c < p.ymin + r / 2.0f - 1.0f) {
        const float moved = p.ymin + r + 0.2f;
        w = s - (moved - c);
        if (w + std::max(r, s / 2.0f) < s)
          w = s;
        else
          c = moved;
      }
    }
    float cc = c;
    int nudges = 0;
    line_cuts(p, cx, cc, cuts);
    // An odd number of cuts cannot be paired into chords. The cutting line moves by 0.01, at most
    // 100 times; the points are still written at c, not at cc.
    while (cuts.size() % 2 == 1 && nudges < 100) {
      cc += 0.01f;
      ++nudges;
      line_cuts(p, cx, cc, cuts);
    }
    if (cuts.empty() || cuts.size() % 2 == 1) {
      // Nothing to join to across a line without chords.
      prev.clear();
      // This also skips the turn of direction at the end of the loop, so an empty line does not
      // upset the alternation.
      continue;
    }
    sort_cuts(cuts);
    const int n = static_cast<int>(cuts.size());
    std::vector<std::pair<int, int>> pairs;
    // With four cuts, direction 1 gives the pairs 0-1 and 2-3, the other direction 3-2 and 1-0.
    // The first of each pair is where the pass enters its chord.
    if (dir == 1)
      for (int i = 0; i + 1 < n; i += 2) pairs.emplace_back(i, i + 1);
    else
      for (int i = n - 1; i - 1 >= 0; i -= 2) pairs.emplace_back(i, i - 1);
    const int pn = static_cast<int>(prev.size());
    for (std::size_t q = 0; q < pairs.size(); ++q) {
      const Cut& a = cuts[pairs[q].first];
      const Cut& b = cuts[pairs[q].second];
      // Join to the previous line.
      for (int d = 0; d < pn; d += 2) {
        // prev was ordered for the present direction, so its even entries lie on the side where
        // this line's chords begin.
        Cut& pd = prev[d];
        if (pd.used || pd.outline != a.outline) continue;
        const float da = std::fabs(pd.along - a.along);
        // The next candidate on the same outline is nearer, so it is left to the next turn of the
        // loop.
        if (d + 2 < pn && d != pn - 2 && prev[d + 2].outline == a.outline &&
            da > std::fabs(prev[d + 2].along - a.along))
          continue;
        // If a later chord of this line starts nearer to the cut, the cut is left for that chord.
        bool closer = false;
        for (std::size_t q2 = q + 1; q2 < pairs.size(); ++q2)
          if (std::fabs(cuts[pairs[q2].first].along - pd.along) < da) closer = true;
        if (closer) continue;
        pd.used = true;
        const int on = pd.outline + 1;
        if (cx)
          out.put(c - w, pd.along, on);
        else
          out.put(pd.along, c + w, on);
        const Outline& o = p.outlines[pd.outline];
        // With both cuts on the same segment the straight join already follows the outline, and no
        // corner is needed.
        if (pd.end != a.end) {
          // The outline points between the two segments in the pass
          // direction, round the outline's start when needed. On a closed
          // outline (last point = first point) that point is written once.
          const bool closed = p.x[o.last] == p.x[o.first] && p.y[o.last] == p.y[o.first];
          if (dir == 1) {
            int i = pd.end;
            int stop = a.end - 1;
            // On a closed outline the first and last point coincide. Stopping at the last one
            // avoids going round the start just to write the same corner again.
            if (closed && stop == o.first) stop = o.last;
            // The step limit ends the walk after about one round even if stop is never met.
            for (int guard = 0; guard <= o.count(); ++guard) {
              out.put(p.x[i], p.y[i], on);
              if (i == stop) break;
              i = i == o.last ? (closed ? o.first + 1 : o.first) : i + 1;
            }
          } else {
            // Walking backwards, the first corner is the start point of the previous cut's
            // segment, hence one less than its end index.
            int i = pd.end - 1;
            int stop = a.end;
            if (closed && stop == o.last) stop = o.first;
            if (closed && i == o.first && stop != o.first) i = o.last;
            for (int guard = 0; guard <= o.count(); ++guard) {
              out.put(p.x[i], p.y[i], on);
              if (i == stop) break;
              i = i == o.first ? (closed ? o.last - 1 : o.last) : i - 1;
            }
          }
        }
        break;
      }
      // The chord.
      if (cx) {
        out.put(c, a.along, a.outline + 1);
        out.put(c, b.along, b.outline + 1);
      } else {
        out.put(a.along, c, a.outline + 1);
        out.put(b.along, c, b.outline + 1);
      }
      out.put(kSepRec, kSepRec, a.outline + 1);
      widest = std::max(widest, std::fabs(b.along - a.along));
    }
    dir *= alternate;
    prev.clear();
    // Stored in the order of the next line's direction, which has just been set, so that the even
    // entries are the ones to join.
    if (dir == 1)
      prev = cuts;
    else
      prev.assign(cuts.rbegin(), cuts.rend());
  }
  *direction = dir;
  // The start offset is larger than the longest chord. The passes are thrown away and optim0 is
  // not run; mode 2 is exempt.
  if (std::fabs(*start_offset) > widest && *mode != 2) {
    recio::close(out.unit, recio::Disposition::Delete);
    *offset_flag = 0;
    return;
  }
  // Must be closed before optim0, which opens the same file for reading.
  recio::close(out.unit, recio::Disposition::Keep, recio::OnFail::Stop);
  optim0(spacing, &p.z, mode, line_kind, link_limit);
  *offset_flag = 1;
}

// Reads the passes from the sweep and deletes their file, then writes them with their height in a
// new order. In modes 1 and 2 each pass is followed by the nearest suitable one on a neighbouring
// line; in other modes the order of the sweep is kept.
void optim0(const float* spacing, const float* z, const int* mode, const int* line_kind,
            const float* link_limit) {
  struct Pass {
    int first, last;  // 0-based point range
    bool used = false;
  };
  std::vector<float> px, py;
  std::vector<int> pn;
  std::vector<Pass> passes;
  const int in = open_unformatted("$TMP/intsec.tmp", 1);
  if (in >= 0) {
    int start = 0;
    for (;;) {
      float x = 0, y = 0;
      int n = 0;
      if ((recio::read_unf(in) >> x >> y >> n).end() != recio::IO_OK) break;
      if (x >= 99990.0f) {
        // A separator that follows no points adds no pass.
        if (static_cast<int>(px.size()) > start) {
          if (passes.size() >= 4999) recio::stop("depassement optim0 !");
          passes.push_back(Pass{start, static_cast<int>(px.size()) - 1});
          start = static_cast<int>(px.size());
        }
        continue;
      }
      if (px.size() >= 90000) recio::stop("depassement optim0 !");
      px.push_back(x);
      py.push_back(y);
      pn.push_back(n);
    }
    recio::close(in, recio::Disposition::Delete);
  }
  // Without passes the output file is not even opened, so one already there is left as it was.
  if (passes.empty()) return;
  const int out = open_unformatted("$TMP/pm.tmp", 2);
  const bool cx = *line_kind == 1;
  const float s = *spacing;
  // line_of gives the coordinate that is constant on a sweep line, other_of the one along it.
  auto line_of = [&](int i) { return cx ? px[i] : py[i]; };
  auto other_of = [&](int i) { return cx ? py[i] : px[i]; };
  int cur = 0;
  const int np = static_cast<int>(passes.size());
  for (int iter = 0; iter < 100000; ++iter) {
    if (cur < 0) {
      // No follow-on was found, so the first unwritten pass in sweep order starts a new sequence.
      // When none is left the loop ends.
      for (int q = 0; q < np && cur < 0; ++q)
        if (!passes[q].used) cur = q;
      if (cur < 0) break;
    }
    Pass& ps = passes[cur];
    // The join from the pass's first point to the start of its chord.
    const float line = line_of(ps.last);
    float join = 0.0f;
    int begin = ps.first;
    // The chord lies on the line of the pass's last point, so points before it that are off that
    // line belong to the join. At least the last two points always remain.
    while (begin < ps.last - 1 && line_of(begin) != line) {
      float d = 0;
      pdist(px[begin], py[begin], 0.0f, px[begin + 1], py[begin + 1], 0.0f, d);
      join += d;
      ++begin;
    }
    // A join longer than the limit is left out, and the pass begins directly at its chord.
    const int from = join > *link_limit ? begin : ps.first;
    for (int i = from; i <= ps.last; ++i) recio::write_unf(out) << px[i] << py[i] << *z << pn[i];
    recio::write_unf(out) << kSepRec << kSepRec << kSepRec << 999;
    const int end = ps.last;
    ps.used = true;
    cur = -1;
    if (*mode != 1 && *mode != 2) continue;
    int best = -1;
    float bd = 0.0f;
    for (int q = 0; q < np; ++q) {
      const Pass& c = passes[q];
      if (c.used) continue;
      const float dl = std::fabs(line_of(c.last) - line_of(end));
      // Only passes on a neighbouring line qualify: not on the same line, and at most one spacing
      // away on either side, with 0.001 of tolerance.
      if (dl < 0.001f || dl > s + 0.001f) continue;
      // In mode 1 the candidate must not start further along the line than this pass ends.
      if (*mode == 1 && other_of(c.first) > other_of(end)) continue;
      const float d = std::fabs(px[c.first] - px[end]) + std::fabs(py[c.first] - py[end]);
      // Nearest by the sum of both coordinate differences, measured to the candidate's first
      // point, join included. On a tie the later pass wins.
      if (best < 0 || d <= bd) {
        best = q;
        bd = d;
      }
    }
    if (best < 0) continue;
    // Given up when an unwritten pass of the line before it overlaps it.
    const Pass& c = passes[best];
    // The sweep goes up in X but down in Y, so the line before lies at minus s or plus s.
    // Following the candidate would leave the overlapping pass there behind; cur then stays -1 and
    // the first unwritten pass is taken instead.
    const float before = cx ? line_of(c.last) - s : line_of(c.last) + s;
    const float c1 = std::min(other_of(c.first), other_of(c.last));
    const float c2 = std::max(other_of(c.first), other_of(c.last));
    bool overlap = false;
    for (int q = 0; q < np && !overlap; ++q) {
      const Pass& o = passes[q];
      if (o.used || q == best || std::fabs(line_of(o.last) - before) > 0.001f) continue;
      const float o1 = std::min(other_of(o.first), other_of(o.last));
      const float o2 = std::max(other_of(o.first), other_of(o.last));
      auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
      // Testing the ends both ways also catches one range lying wholly inside the other.
      overlap = within(other_of(c.first), o1, o2) || within(other_of(c.last), o1, o2) ||
                within(other_of(o.first), c1, c2) || within(other_of(o.last), c1, c2);
    }
    if (!overlap) cur = best;
  }
  recio::close(out, recio::Disposition::Keep, recio::OnFail::Stop);
}

// ---- zig-zag family -------------------------------------------------------------

namespace {

struct PolyBox {
  float xmin = 1e30f, ymin = 1e30f, xmax = -1e30f, ymax = -1e30f;
  // False when there were no real points; the limits are then still inside out and must not be
  // used.
  bool any = false;
};

PolyBox box_of(int n, std::span<const float> X, std::span<const float> Y) {
  PolyBox b;
  for (int i = 0; i < n; ++i) {
    // An x from 99990 up separates two polygons and is no point.
    if (X[i] >= 99990.0f) continue;
    b.any = true;
    b.xmin = std::min(b.xmin, X[i]);
    b.xmax = std::max(b.xmax, X[i]);
    b.ymin = std::min(b.ymin, Y[i]);
    b.ymax = std::max(b.ymax, Y[i]);
  }
  return b;
}

// Stops the program with the routine's name before anything is written past the end of a caller's
// list.
void zz_need(const char* routine, std::span<float> s, long count) {
  if (count > 0 && static_cast<long>(s.size()) < count)
    recio::stop(std::string(routine) + ": list too short");
}

struct SubChord {
  float x1, y1, x2, y2;
};

}  // namespace

void zzline(const int* kind, float* c, const float* lo, const float* hi, const int* count,
            std::span<const float> X, std::span<const float> Y, int* k, std::span<float> V) {
  const bool cx = *kind == 1;
  const int n = *count;
  const std::span<const float>& across = cx ? X : Y;
  // A line through a corner would be counted by both its edges or by neither, so c moves on by
  // 0.001 for each corner that lies within 0.0001 of it. The caller gets the moved value back in
  // c.
  for (int i = 0; i < n; ++i)
    if (X[i] < 99990.0f && std::fabs(across[i] - *c) < 0.0001f) *c += 0.001f;
  std::vector<float> found;
  auto collect = [&]() {
    found.clear();
    for (int i = 0; i + 1 < n; ++i) {
      if (X[i] >= 99990.0f || X[i + 1] >= 99990.0f) continue;
      int f = 0;
      float ix = 0, iy = 0;
      if (cx)
        segint(f, *c, *lo, *c, *hi, X[i], Y[i], X[i + 1], Y[i + 1], ix, iy);
      else
        segint(f, *lo, *c, *hi, *c, X[i], Y[i], X[i + 1], Y[i + 1], ix, iy);
      if (f == 1) found.push_back(cx ? iy : ix);
    }
  };
  collect();
  // An odd count means a corner was still hit. One more shift is tried, and if that fails the line
  // counts as having no intersections. The results are not sorted; zigzag does that.
  if (found.size() % 2 == 1) {
    *c += 0.001f;
    collect();
    if (found.size() % 2 == 1) found.clear();
  }
  zz_need("zzline", V, static_cast<long>(found.size()));
  std::copy(found.begin(), found.end(), V.begin());
  *k = static_cast<int>(found.size());
}

void zzsplit(const float* x1, const float* y1, const float* x2, const float* y2, const float* D,
             const int* count, std::span<const float> X, std::span<const float> Y, int* k,
             std::span<float> SX1, std::span<float> SY1, std::span<float> SX2,
             std::span<float> SY2) {
  *k = 0;
  bool cx;
  // Only lines parallel to an axis are handled; for a slanting one k stays 0.
  if (*x1 == *x2)
    cx = true;
  else if (*y1 == *y2)
    cx = false;
  else
    return;
  const int n = *count;
  const PolyBox b = box_of(n, X, Y);
  const float side = std::max(b.xmax - b.xmin, b.ymax - b.ymin);
  const float c = cx ? *x1 : *y1;
  const float ca = std::min(cx ? *y1 : *x1, cx ? *y2 : *x2);
  const float cb = std::max(cx ? *y1 : *x1, cx ? *y2 : *x2);
  // The line is lengthened by the size of the polygons at both ends, so that blocked intervals
  // reaching past the chord are measured in full.
  const float e0 = ca - side, e1 = cb + side;
  // Blocked intervals along the line: where it comes within D of an edge.
  std::vector<std::pair<float, float>> blocked;
  std::vector<float> u(8), v(8), along(8);
  for (int i = 0; i + 1 < n; ++i) {
    if (X[i] >= 99990.0f || X[i + 1] >= 99990.0f) continue;
    int nc = 0;
    if (cx)
      bandln(*D, c, e0, c, e1, X[i], Y[i], X[i + 1], Y[i + 1], nc, u, v);
    else
      bandln(*D, e0, c, e1, c, X[i], Y[i], X[i + 1], Y[i + 1], nc, u, v);
    // Fewer than two points span no interval, so this edge blocks nothing.
    if (nc < 2) continue;
    for (int q = 0; q < nc; ++q) along[q] = cx ? v[q] : u[q];
    srtins(nc, along);
    if (along[nc - 1] - along[0] > 0.05f) blocked.emplace_back(along[0], along[nc - 1]);
  }
  std::vector<float> cuts = {ca, cb};
  for (const auto& iv : blocked) {
    // Only boundaries strictly inside the chord count; its own ends are already in the list.
    if (iv.first > ca && iv.first < cb) cuts.push_back(iv.first);
    if (iv.second > ca && iv.second < cb) cuts.push_back(iv.second);
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<float> uniq;
  for (float t : cuts)
    if (uniq.empty() || t - uniq.back() >= 0.00001f) uniq.push_back(t);
  auto is_free = [&](float t) {
    if (t < ca || t > cb) return false;
    for (const auto& iv : blocked)
      if (t >= iv.first && t <= iv.second) return false;
    return true;
  };
  bool in_run = false;
  float first = 0, last = 0;
  auto emit = [&]() {
    if (*k >= 1000) return;
    zz_need("zzsplit", SX1, *k + 1);
    zz_need("zzsplit", SY1, *k + 1);
    zz_need("zzsplit", SX2, *k + 1);
    zz_need("zzsplit", SY2, *k + 1);
    SX1[*k] = cx ? c : first;
    SY1[*k] = cx ? first : c;
    SX2[*k] = cx ? c : last;
    SY2[*k] = cx ? last : c;
    ++*k;
  };
  // The state can change only at a boundary, so probing 0.001 on each side of every one is enough.
  // For a chord 0 to 10 blocked from 4 to 6 this gives the stretches 0.001 to 3.999 and 6.001 to
  // 9.999. The probe past the chord's end closes the last one.
  for (float t0 : uniq) {
    for (float t : {t0 - 0.001f, t0 + 0.001f}) {
      if (is_free(t)) {
        if (!in_run) first = t;
        last = t;
        in_run = true;
      } else if (in_run) {
        emit();
        in_run = false;
      }
    }
  }
}

void zzband(const float* c, const int* n, std::span<const float> lo, std::span<const float> hi,
            const float* a, int* flag) {
  *flag = *n <= 0 ? 1 : 0;
  for (int i = 0; i < *n && *flag == 0; ++i) {
    const float l = std::min(lo[i], hi[i]) - 5.0f * *a, h = std::max(lo[i], hi[i]) + 5.0f * *a;
    if (*c >= l && *c <= h) *flag = 1;
  }
}

// Links midpoints of neighbouring stretches into polylines. The first n1 points come from lines of
// constant X and are followed in X, the next n2 from lines of constant Y and are followed in Y; no
// polyline mixes the two.
void zzorder(const int* n1, const int* n2, std::span<const float> MX, std::span<const float> MY,
             const float* a, const float* D, int* m, std::span<float> OX, std::span<float> OY) {
  std::vector<float> ox, oy;
  for (int g = 0; g < 2; ++g) {
    const int from = g == 0 ? 0 : *n1, cnt = g == 0 ? *n1 : *n2;
    if (cnt <= 0) continue;
    // Sorted along the group's axis, the other coordinate moved along.
    std::vector<float> key(cnt), other(cnt);
    for (int i = 0; i < cnt; ++i) {
      key[i] = g == 0 ? MX[from + i] : MY[from + i];
      other[i] = g == 0 ? MY[from + i] : MX[from + i];
    }
    srtshx(cnt, key, other);
    auto px = [&](int i) { return g == 0 ? key[i] : other[i]; };
    auto py = [&](int i) { return g == 0 ? other[i] : key[i]; };
    std::vector<bool> taken(cnt, false);
    for (;;) {
      int f = -1;
      for (int i = 0; i < cnt && f < 0; ++i)
        if (!taken[i]) f = i;
      if (f < 0) break;
      // The reference point lies far below the first free point, so the nearest one to it is in
      // practice the lowest free point, and the chain starts there.
      const float fx = px(f), fy = py(f) - 100000.0f;
      int start = f;
      float bd = 1e30f;
      for (int i = 0; i < cnt; ++i) {
        if (taken[i]) continue;
        float d = 0;
        pdist(px(i), py(i), 0.0f, fx, fy, 0.0f, d);
        if (d < bd) {
          bd = d;
          start = i;
        }
      }
      std::vector<int> chain = {start};
      taken[start] = true;
      for (;;) {
        const int cur = chain.back();
        int best = -1;
        float bdist = 0.0f;
        for (int i = 0; i < cnt; ++i) {
          if (taken[i]) continue;
          const float ahead = key[i] - key[cur];
          // The next point must come from the following line: one spacing ahead passes, two
          // spacings exceed 1.7 and do not.
          if (ahead < 0.01f || ahead > 1.7f * *a) continue;
          const float d = std::fabs(px(i) - px(cur)) + std::fabs(py(i) - py(cur));
          if (best < 0 || d < bdist) {
            best = i;
            bdist = d;
          }
        }
        if (best < 0 || !(bdist < *D)) break;
        if (chain.size() >= 2) {
          const int p = chain[chain.size() - 2];
          float turn = 0;
          angle2(px(p), py(p), 0.0f, px(cur), py(cur), 0.0f, px(cur), py(cur), 0.0f, px(best),
                 py(best), 0.0f, turn);
          // The chain ends at a sharp bend. The point stays free and can start or join another
          // chain.
          if (turn > 0.5f) break;
        }
        chain.push_back(best);
        taken[best] = true;
      }
      // A single point makes no polyline. It remains marked as taken, so the outer loop still
      // moves on.
      if (chain.size() < 2) continue;
      // Separators stand only between polylines, with none before the first or after the last.
      if (!ox.empty()) {
        ox.push_back(99999.0f);
        oy.push_back(99999.0f);
      }
      for (int i : chain) {
        ox.push_back(px(i));
        oy.push_back(py(i));
      }
    }
  }
  zz_need("zzorder", OX, static_cast<long>(ox.size()));
  zz_need("zzorder", OY, static_cast<long>(oy.size()));
  std::copy(ox.begin(), ox.end(), OX.begin());
  std::copy(oy.begin(), oy.end(), OY.begin());
  *m = static_cast<int>(ox.size());
}

// Approximates the middle lines of the polygons. Lines of constant X and then of constant Y are
// cut into stretches that keep the distance D from the edges, and zzorder links the midpoints of
// the stretches.
void zigzag(const int* count, std::span<const float> X, std::span<const float> Y, const float* D,
            int* m, std::span<float> OX, std::span<float> OY) {
  *m = 0;
  const int n = *count;
  const PolyBox b = box_of(n, X, Y);
  if (!(*D > 0.0f) || !b.any) return;
  const float w = b.xmax - b.xmin, h = b.ymax - b.ymin;
  const float side = std::max(w, h);
  float T = 2.0f;
  std::vector<SubChord> s1, s2;
  std::vector<float> v(static_cast<std::size_t>(std::max(n, 1)));
  std::vector<float> sx1(1000), sy1(1000), sx2(1000), sy2(1000);
  float a = 0.0f;
  for (;;) {
    // The spacing is T, but at most one per cent of the longer side, at least 0.2, and in the end
    // never above D / 4. With side 1000 and D 20 it starts at 2; with side 100 and D 10 it is 1.
    a = std::max(std::min(T, 0.01f * side), 0.2f);
    a = std::min(a, *D / 4.0f);
    s1.clear();
    s2.clear();
    bool full = false;
    auto sweep = [&](int kind, float from, float to, float lo, float hi,
                     std::vector<SubChord>& out) {
      for (float c = from; c <= to && !full; c += a) {
        // Lines of constant Y are tried only near the Y ranges that the first sweep found free.
        if (kind == 2 && !s1.empty()) {
          std::vector<float> l(s1.size()), hh(s1.size());
          for (std::size_t i = 0; i < s1.size(); ++i) {
            l[i] = s1[i].y1;
            hh[i] = s1[i].y2;
          }
          const int ns = static_cast<int>(s1.size());
          int ok = 0;
          zzband(&c, &ns, l, hh, &a, &ok);
          if (ok == 0) continue;
        }
        // zzline may shift its line, so it gets a copy; c itself keeps the even step.
        float cl = c;
        int k = 0;
        zzline(&kind, &cl, &lo, &hi, &n, X, Y, &k, v);
        // Sorted, each pair of values bounds a stretch inside the polygons.
        srtins(k, v);
        for (int i = 0; i + 1 < k; i += 2) {
          const float px1 = kind == 1 ? cl : v[i], py1 = kind == 1 ? v[i] : cl;
          const float px2 = kind == 1 ? cl : v[i + 1], py2 = kind == 1 ? v[i + 1] : cl;
          int ns = 0;
          zzsplit(&px1, &py1, &px2, &py2, D, &n, X, Y, &ns, sx1, sy1, sx2, sy2);
          for (int q = 0; q < ns; ++q) out.push_back({sx1[q], sy1[q], sx2[q], sy2[q]});
          if (s1.size() + s2.size() >= 9999) full = true;
        }
      }
    };
    // Points nearer than D to an edge are blocked anyway, so the sweep starts D inside the box,
    // with one spacing to spare on each side.
    sweep(1, b.xmin + *D - a, b.xmax - *D + a, b.ymin - a, b.ymax + a, s1);
    // If the first sweep found nothing, the second is worth running only when the width left after
    // 2 x D is at most four spacings, where the lines of constant X may have missed a narrow
    // passage.
    if (!full && (!s1.empty() || 4.0f * a >= w - 2.0f * *D))
      sweep(2, b.ymin + *D - a, b.ymax - *D + a, b.xmin - a, b.xmax + a, s2);
    if (!full) break;
    // A larger T widens the spacing only while the caps allow; past them
    // the collection keeps its first 9998 stretches.
    const float next = std::min(std::max(std::min(T + 1.0f, 0.01f * side), 0.2f), *D / 4.0f);
    // Start over only if the spacing really grows. With side 1000 and D 20 it goes 2, 3, 4, 5 and
    // then stays at D / 4, where the retries end.
    if (next > a) {
      T += 1.0f;
      continue;
    }
    if (s1.size() > 9998) s1.resize(9998);
    if (s1.size() + s2.size() > 9998) s2.resize(9998 - s1.size());
    break;
  }
  std::vector<float> mx, my;
  for (const auto* s : {&s1, &s2})
    for (const SubChord& c : *s) {
      mx.push_back((c.x1 + c.x2) / 2.0f);
      my.push_back((c.y1 + c.y2) / 2.0f);
    }
  const int n1 = static_cast<int>(s1.size()), n2 = static_cast<int>(s2.size());
  // Each polyline has two points or more and adds at most one separator, so twice the number of
  // midpoints is enough room.
  std::vector<float> ox(mx.size() * 2 + 1), oy(mx.size() * 2 + 1);
  int mo = 0;
  zzorder(&n1, &n2, mx, my, &a, D, &mo, ox, oy);
  zz_need("zigzag", OX, mo);
  zz_need("zigzag", OY, mo);
  std::copy(ox.begin(), ox.begin() + mo, OX.begin());
  std::copy(oy.begin(), oy.begin() + mo, OY.begin());
  *m = mo;
}

// Tries 101 directions and keeps the enclosing rectangle whose shorter side is smallest, not the
// one of least area. ok stays 0 when there are no points or an extent is too large.
void minrect(const int* count, std::span<const float> X, std::span<const float> Y,
             std::span<float> CX, std::span<float> CY, int* ok) {
  *ok = 0;
  const int n = *count;
  const PolyBox b = box_of(n, X, Y);
  if (!b.any) return;
  zz_need("minrect", CX, 4);
  zz_need("minrect", CY, 4);
  const float w = b.xmax - b.xmin, h = b.ymax - b.ymin;
  const float ratio = w > 0.0f ? h / w : 0.0f;
  float best = 1e30f;
  float bx[4] = {}, by[4] = {};
  for (int k = 0; k <= 100; ++k) {
    // The slopes run from 0 to that of the box's diagonal: a box 200 wide and 100 high is tried
    // from 0 to 0.5 in steps of 0.005.
    const float slope = static_cast<float>(k) * 0.01f * ratio;
    const float len = std::sqrt(1.0f + slope * slope);
    const float ux = 1.0f / len, uy = slope / len;  // along
    const float vx = -uy, vy = ux;                   // across
    float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
    for (int i = 0; i < n; ++i) {
      if (X[i] >= 99990.0f) continue;
      // The point in the turned axes, along and across; their extremes give the rectangle for this
      // direction.
      const float pu = X[i] * ux + Y[i] * uy, pv = X[i] * vx + Y[i] * vy;
      u0 = std::min(u0, pu);
      u1 = std::max(u1, pu);
      v0 = std::min(v0, pv);
      v1 = std::max(v1, pv);
    }
    // One direction with an extent above 10000 gives up altogether, and CX and CY are left
    // untouched.
    if (u1 - u0 > 10000.0f || v1 - v0 > 10000.0f) return;
    const float shortest = std::min(u1 - u0, v1 - v0);
    // Strictly smaller, so on a tie the direction closest to the X axis is kept.
    if (shortest < best) {
      best = shortest;
      const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
      for (int q = 0; q < 4; ++q) {
        // Turns the corner back into the original axes.
        bx[q] = us[q] * ux + vs[q] * vx;
        by[q] = us[q] * uy + vs[q] * vy;
      }
    }
    // All further slopes would be 0 as well.
    if (ratio == 0.0f) break;
  }
  // Nearest first from (-10000, -10000).
  int order[4] = {0, 1, 2, 3};
  auto dist = [&](int q) {
    float d = 0;
    pdist(bx[q], by[q], 0.0f, -10000.0f, -10000.0f, 0.0f, d);
    return d;
  };
  // Sorted by distance, so the corners no longer need to follow one another round the rectangle.
  // Equal distances keep their earlier order.
  std::stable_sort(order, order + 4, [&](int p, int q) { return dist(p) < dist(q); });
  for (int q = 0; q < 4; ++q) {
    CX[q] = bx[order[q]];
    CY[q] = by[order[q]];
  }
  *ok = 1;
}
