// The zig-zag family of the pocket module: line intersections, chord
// splitting, band test, mid-point chaining and the narrowest enclosing
// rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contour/mathf.h"
#include "contour/maths.h"

namespace {

// Coordinates sit in two parallel arrays of equal length, the layout the routines under test take.
// A closed outline repeats its first point at the end, so n() counts that point too: rect() has
// n() = 5 and four edges.
struct Poly {
  std::vector<float> x, y;
  Poly& add(float px, float py) {
    x.push_back(px);
    y.push_back(py);
    return *this;
  }
  int n() const { return static_cast<int>(x.size()); }
};

// An L with its re-entrant corner at (10, 10). Both arms are 10 wide, so a tool size of 3 still
// leaves a free strip 10 - 2 * 3 = 4 wide in each.
Poly ell() {
  Poly p;
  p.add(0, 0).add(30, 0).add(30, 10).add(10, 10).add(10, 25).add(0, 25).add(0, 0);
  return p;
}
Poly triangle() {
  Poly p;
  p.add(0, 0).add(40, 3).add(12, 22).add(0, 0);
  return p;
}
Poly rect() {
  Poly p;
  p.add(0, 0).add(20, 0).add(20, 12).add(0, 12).add(0, 0);
  return p;
}

// Takes the least distance over the edges, without a sign: a point outside gets a positive value
// too, so the result says nothing about inside or outside. Successive points must differ, since an
// edge of no length divides zero by zero.
float edge_distance(float px, float py, const Poly& p) {
  float best = 1e30f;
  for (int i = 0; i + 1 < p.n(); ++i) {
    const float ux = p.x[i + 1] - p.x[i], uy = p.y[i + 1] - p.y[i];
    float t = ((px - p.x[i]) * ux + (py - p.y[i]) * uy) / (ux * ux + uy * uy);
    // A foot point beyond an end of the edge is pulled back to that end. For (25, 5) and the edge
    // (0, 0)-(20, 0), t = 1.25 becomes 1 and the distance is hypot(5, 5), about 7.07.
    t = std::clamp(t, 0.0f, 1.0f);
    best = std::min(best, std::hypot(px - p.x[i] - t * ux, py - p.y[i] - t * uy));
  }
  return best;
}

TEST(ZigZag, SubChordsKeepTheToolSizeFromTheEdges) {
  const Poly shapes[] = {ell(), triangle(), rect()};
  for (const Poly& p : shapes) {
    for (float D : {1.0f, 2.5f}) {
      for (int kind : {1, 2}) {
        for (float c = 0.37f; c < 30; c += 1.3f) {
          std::vector<float> v(p.n());
          // zzline may move the coordinate off a vertex, so it works on a copy: the loop keeps its
          // own steps, and the chords below are built from the value really used.
          float cl = c;
          const float lo = -5, hi = 45;
          int k = 0;
          const int n = p.n();
          zzline(&kind, &cl, &lo, &hi, &n, p.x, p.y, &k, v);
          ASSERT_EQ(k % 2, 0);
          // Once sorted, neighbouring crossings pair up as the two ends of one stretch inside the
          // outline, which is why the loop below goes in steps of two and the count has to be
          // even.
          srtins(k, v);
          for (int i = 0; i + 1 < k; i += 2) {
            // Kind 1 holds x fixed at cl and finds y values; kind 2 holds y fixed and finds x
            // values.
            const float x1 = kind == 1 ? cl : v[i], y1 = kind == 1 ? v[i] : cl;
            const float x2 = kind == 1 ? cl : v[i + 1], y2 = kind == 1 ? v[i + 1] : cl;
            std::vector<float> a(1000), b(1000), e(1000), f(1000);
            int ns = 0;
            zzsplit(&x1, &y1, &x2, &y2, &D, &n, p.x, p.y, &ns, a, b, e, f);
            for (int q = 0; q < ns; ++q) {
              // Eleven samples are taken along each piece, since the nearest approach to a
              // re-entrant corner can lie between its ends.
              for (int s = 0; s <= 10; ++s) {
                const float t = static_cast<float>(s) / 10;
                const float px = a[q] + t * (e[q] - a[q]), py = b[q] + t * (f[q] - b[q]);
                EXPECT_GE(edge_distance(px, py, p), D - 0.002f) << kind << " " << c;
                // and stays on the chord
                EXPECT_GE(std::min(py, px), std::min({y1, y2, x1, x2}) - 1e-4f);
              }
            }
            // A chord that is long enough has some free stretch.
            if (std::fabs(v[i + 1] - v[i]) > 4 * D + 1 && edge_distance((x1 + x2) / 2, (y1 + y2) / 2, p) > D + 0.1f) {
              // The midpoint itself is free here, so at least one piece must come back. In rect()
              // with D = 1, the chord at x = 4.27 is 12 long, more than 5, and its midpoint is
              // 4.27 from the nearest edge.
              EXPECT_GT(ns, 0) << kind << " " << c;
            }
          }
        }
      }
    }
  }
  // A slanted chord gives nothing.
  const Poly p = rect();
  const float x1 = 1, y1 = 1, x2 = 5, y2 = 6, D = 1;
  const int n = p.n();
  std::vector<float> a(1000), b(1000), e(1000), f(1000);
  // Starts at a value other than 0, so the check proves that zzsplit sets the count.
  int ns = 7;
  zzsplit(&x1, &y1, &x2, &y2, &D, &n, p.x, p.y, &ns, a, b, e, f);
  EXPECT_EQ(ns, 0);
}

TEST(ZigZag, LinksWithinAChainTurnLittleAndStayShort) {
  const Poly shapes[] = {ell(), triangle(), rect()};
  for (const Poly& p : shapes) {
    for (float D : {1.0f, 3.0f}) {
      const int n = p.n();
      std::vector<float> ox(40000), oy(40000);
      int m = 0;
      zigzag(&n, p.x, p.y, &D, &m, ox, oy);
      ASSERT_GT(m, 1) << D;
      int chains = 1;
      for (int i = 0; i < m; ++i) {
        // An entry of 99990 or more separates two chains. The shapes reach no further than 40, so
        // no real point can be taken for a separator.
        if (ox[i] >= 99990.0f) {
          ++chains;
          continue;
        }
        EXPECT_GE(edge_distance(ox[i], oy[i], p), D - 0.002f);
        if (i + 1 < m && ox[i + 1] < 99990.0f) {
          // The sum of both components is never less than the straight distance, so the link
          // itself is shorter than D as well.
          EXPECT_LT(std::fabs(ox[i + 1] - ox[i]) + std::fabs(oy[i + 1] - oy[i]), D) << i;
          if (i + 2 < m && ox[i + 2] < 99990.0f) {
            float turn = 0;
            // The middle point is passed twice, as the end of the first link and the start of the
            // second.
            angle2(ox[i], oy[i], 0, ox[i + 1], oy[i + 1], 0, ox[i + 1], oy[i + 1], 0, ox[i + 2],
                   oy[i + 2], 0, turn);
            EXPECT_LE(turn, 0.5f) << i;
          }
        }
      }
      // No chain of a single point.
      int run = 0;
      // Runs one step past the last point to close the final chain. A separator at the start, at
      // the end or next to another gives a run of 0 and fails too.
      for (int i = 0; i <= m; ++i) {
        if (i == m || ox[i] >= 99990.0f) {
          EXPECT_GE(run, 2);
          run = 0;
        } else {
          ++run;
        }
      }
      EXPECT_GE(chains, 1);
    }
  }
  const Poly p = rect();
  const int n = p.n();
  const float zero = 0;
  std::vector<float> ox(10), oy(10);
  int m = 5;
  zigzag(&n, p.x, p.y, &zero, &m, ox, oy);
  EXPECT_EQ(m, 0);
}

TEST(ZigZag, LineIntersectionsMoveOffVerticesAndGiveUpOnOddCounts) {
  const Poly p = rect();
  const int n = p.n();
  const int kind = 1;
  const float lo = -1, hi = 13;
  std::vector<float> v(n);
  float c = 20.0f;  // on the right edge's vertices
  int k = -1;
  zzline(&kind, &c, &lo, &hi, &n, p.x, p.y, &k, v);
  EXPECT_GT(c, 20.0f);
  c = 5.0f;
  zzline(&kind, &c, &lo, &hi, &n, p.x, p.y, &k, v);
  ASSERT_EQ(k, 2);
  // Sorted first, so the order in which zzline reports the crossings is left open.
  std::sort(v.begin(), v.begin() + 2);
  EXPECT_NEAR(v[0], 0, 1e-5);
  EXPECT_NEAR(v[1], 12, 1e-5);
  Poly open;  // an open polyline crossed once
  open.add(0, 0).add(10, 5);
  const int n2 = open.n();
  c = 5.0f;
  zzline(&kind, &c, &lo, &hi, &n2, open.x, open.y, &k, v);
  // The single crossing at (5, 2.5) makes an odd count, which is reported as none.
  EXPECT_EQ(k, 0);
}

TEST(ZigZag, BandTestWidensTheRangesByFiveSpacings) {
  const std::vector<float> lo = {0, 20}, hi = {4, 22};
  const float a = 1;
  struct Case {
    float c;
    int n, flag;
  };
  // With spacing 1 the ranges grow to -5..9 and 15..27, ends included, so 12 falls in the gap.
  // With no ranges at all the flag is 1.
  const Case cases[] = {{-5, 2, 1}, {-5.1f, 2, 0}, {9, 2, 1}, {12, 2, 0}, {27, 2, 1}, {50, 0, 1}};
  for (const Case& k : cases) {
    int f = -1;
    zzband(&k.c, &k.n, lo, hi, &a, &f);
    EXPECT_EQ(f, k.flag) << k.c;
  }
}

TEST(ZigZag, NarrowestRectangleOfARectanglesCornersIsThatRectangle) {
  // The last entry is a separator; it is counted in n but must not stretch the rectangle.
  std::vector<float> x = {2, 12, 12, 2, 99999}, y = {1, 1, 5, 5, 99999};
  const int n = 5;
  std::vector<float> cx(4), cy(4);
  int ok = 0;
  minrect(&n, x, y, cx, cy, &ok);
  ASSERT_EQ(ok, 1);
  const float ex[] = {2, 2, 12, 12}, ey[] = {1, 5, 1, 5};  // nearest-first from far below left
  for (int q = 0; q < 4; ++q) {
    EXPECT_NEAR(cx[q], ex[q], 1e-4) << q;
    EXPECT_NEAR(cy[q], ey[q], 1e-4) << q;
  }
  // Scattered points: every point lies in the rectangle found.
  std::vector<float> px = {0, 3, 7, 1, 5}, py = {0, 1, 2, 2, 0.5f};
  const int m = 5;
  minrect(&m, px, py, cx, cy, &ok);
  ASSERT_EQ(ok, 1);
  // The corners round their centre make the outline.
  float mx = 0, my = 0;
  for (int q = 0; q < 4; ++q) {
    mx += cx[q] / 4;
    my += cy[q] / 4;
  }
  // The corners don't come in order round the outline: x + y is 3, 7, 13 and 17 in the case above.
  // Joined as they come they would make a crossed figure, so they are sorted by angle about the
  // centre.
  std::vector<int> ord = {0, 1, 2, 3};
  std::sort(ord.begin(), ord.end(), [&](int p, int q) {
    return std::atan2(cy[p] - my, cx[p] - mx) < std::atan2(cy[q] - my, cx[q] - mx);
  });
  Poly r;
  for (int q : ord) r.add(cx[q], cy[q]);
  r.add(cx[ord[0]], cy[ord[0]]);
  for (int i = 0; i < m; ++i) {
    int in = 0;
    // Outermost points lie on the rectangle's edge, where an inside test may fall either way, so
    // being within 1e-3 of an edge is accepted as well.
    inside(0, px[i], py[i], in, 5, r.x, r.y);
    EXPECT_TRUE(in == 1 || edge_distance(px[i], py[i], r) < 1e-3f) << i;
  }
}

}  // namespace
