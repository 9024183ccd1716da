// The tool dropped on the part against an exact drop of the tool in double
// precision: never below the exact height of the nominal tool, never above
// that of the tool enlarged by the sample margin, for points and for every
// sample of a profile, on an edge beside the query window and on a rough
// generated part, for flat, ball and torus tools with and without thickness
// and extra radius.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/reperes.h"
#include "tests/support/droporacle.h"
#include "tests/support/modelwriter.h"
#include "tests/support/roughpart.h"
#include "tests/support/testenv.h"

namespace {

using droporacle::Corner;
using droporacle::Triangle;
using modelwriter::Facet;
using modelwriter::Group;

// Below the nominal tool's height by more than this is a gouge; above the
// enlarged tool's by more than this is a height the sampling cannot give.
constexpr double kBelow = 1e-4;
constexpr double kAbove = 0.002;
// The enlarged tool: corner radius a + e + 0.06, at least 0.2.
constexpr Corner kNominal{0, 0};
constexpr Corner kEnlarged{LB_MARGIN, 0.2};

class DropOracle : public ::testing::Test {
 protected:
  DropOracle() : env(TVR_SOURCE_DIR "/install") { reset(); }
  ~DropOracle() override { reset(); }
  static void reset() {
    libbase_reset();
    outbase_reset();
    bs_reset();
    reperes_reset();
  }
  // Writes and loads the groups (one active entity) and keeps their
  // triangles for the oracle.
  void model(std::vector<Group> groups) {
    libbase_reset();
    bs_reset();
    const std::vector<int> ents = modelwriter::write_entities(1);
    tris.clear();
    for (Group& g : groups) {
      g.entity = ents[0];
      for (const Facet& f : g.facets) {
        std::vector<droporacle::Vec> poly;
        for (const auto& p : f.points) poly.push_back({p.x, p.y, p.z});
        droporacle::fan(poly, g.thickness, &tris);
      }
    }
    ASSERT_EQ(modelwriter::write_model(groups), 0);
    int du = 0, ru = 0, st = -1;
    lipiece(&du, &ru, &st);
    ASSERT_EQ(st, 0);
  }
  void tool(float rc, float r) {
    const int n = 1;
    outbini(&rc, &r, &n);
    rc_ = rc;
    r_ = r;
  }
  // The query's height at (x, y), by the grid and by the plain scan, which
  // must agree bit for bit.
  float zpt(float x, float y, float extra) {
    float h = 0, hs = 0;
    int st = -1, sts = -1;
    outb_use_index(true);
    outbzpt(&x, &y, &extra, &h, &st);
    outb_use_index(false);
    outbzpt(&x, &y, &extra, &hs, &sts);
    outb_use_index(true);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(sts, 0);
    EXPECT_EQ(std::memcmp(&h, &hs, sizeof h), 0) << x << " " << y << ": " << h << " " << hs;
    return h;
  }
  // Empty when the height lies between the oracle's bounds at (x, y), else
  // what is wrong.
  std::string check(double x, double y, float extra, float h) const {
    const droporacle::Tool t{static_cast<double>(rc_) + extra, r_};
    const double lo = droporacle::drop(tris, t, kNominal, x, y);
    const double hi = droporacle::drop(tris, t, kEnlarged, x, y);
    std::ostringstream out;
    if (lo > droporacle::kNothing && !(h >= lo - kBelow)) {
      out << "below the part at (" << x << ", " << y << "): " << h << " < " << lo;
    } else if (hi == droporacle::kNothing && !(h < -90000.0f)) {
      out << "a height where nothing is in reach at (" << x << ", " << y << "): " << h;
    } else if (hi > droporacle::kNothing && !(h <= hi + kAbove)) {
      out << "above the enlarged tool at (" << x << ", " << y << "): " << h << " > " << hi;
    }
    return out.str();
  }

  TestEnv env;
  std::vector<Triangle> tris;
  float rc_ = 0, r_ = 0;
};

// The top edge of a vertical wall passing beside the tool near the middle
// of a side of the query window, turned a little, so that the samples that
// hold the tool up lie just outside the window of half-width A + R while
// their spheres still reach the tool.
TEST_F(DropOracle, EdgeBesideTheQueryWindowHoldsTheToolUp) {
  struct Case {
    const char* what;
    float rc, r;
    float turn;    // of the edge from the Y axis, degrees
    float d;       // horizontal distance of the edge's line from the axis
    float before;  // length of the edge before the foot of the perpendicular
    float slope;   // rise of the edge per unit towards its start
  };
  const Case cases[] = {
      {"ball, level edge", 5, 0, 10, 4.97f, 20.7f, 0},
      {"ball, level edge, other sampling", 5, 0, 12, 4.9f, 20.3f, 0},
      {"ball, rising edge", 5, 0, 8, 4.5f, 20.45f, 0.3f},
      {"torus, level edge", 2, 3, 10, 4.95f, 20.6f, 0},
      {"torus, rising edge", 2, 3, 14, 4.9f, 20.2f, 0.2f},
      {"flat, rising edge", 0, 3, 20, 2.8f, 20.1f, 1.5f},
      {"flat, steep edge", 0, 3, 30, 2.5f, 20.05f, 4.0f},
  };
  const float x0 = 50, y0 = 50;
  for (const Case& k : cases) {
    const double th = k.turn * 3.14159265358979 / 180;
    const float fx = x0 + k.d * static_cast<float>(std::cos(th));
    const float fy = y0 + k.d * static_cast<float>(std::sin(th));
    const float ux = -static_cast<float>(std::sin(th)), uy = static_cast<float>(std::cos(th));
    const float after = 40 - k.before;
    const modelwriter::Point p{fx - k.before * ux, fy - k.before * uy, 10 + k.slope * k.before};
    const modelwriter::Point q{fx + after * ux, fy + after * uy, 10 - k.slope * after};
    Group g;
    g.facets.push_back(modelwriter::facet({p, q, {q.x, q.y, -80}, {p.x, p.y, -80}}));
    model({g});
    tool(k.rc, k.r);
    const float h = zpt(x0, y0, 0);
    const std::string err = check(x0, y0, 0, h);
    EXPECT_TRUE(err.empty()) << k.what << ": " << err;
  }
}

// Random points and profiles over the rough part, for each tool kind with
// and without thickness and extra radius.
TEST_F(DropOracle, RoughPartPointsAndProfilesLieBetweenTheBounds) {
  const std::vector<Facet> part = roughpart::make(60, 1.5f, 7);
  struct Tool {
    const char* what;
    float rc, r;
  };
  const Tool tools[] = {{"flat", 0, 3}, {"ball", 3, 0}, {"torus", 1, 2.5f}};
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> pos(-4, 64), turn(0, 6.2831853f), length(2, 30);
  int met = 0;
  for (float thickness : {0.0f, 0.3f}) {
    model(modelwriter::split(part, 150, {}, thickness));
    for (const Tool& t : tools) {
      tool(t.rc, t.r);
      for (float extra : {0.0f, 0.4f}) {
        const std::string what = std::string(t.what) + " thickness " + std::to_string(thickness) +
                                 " extra " + std::to_string(extra);
        int bad = 0;
        for (int i = 0; i < 120 && bad < 5; ++i) {
          const float x = pos(rng), y = pos(rng);
          const float h = zpt(x, y, extra);
          if (h > -90000) ++met;
          const std::string err = check(x, y, extra, h);
          if (!err.empty()) ++bad;
          EXPECT_TRUE(err.empty()) << what << ": " << err;
        }
        std::vector<float> pts(400 * 3);
        for (int i = 0; i < 6 && bad < 5; ++i) {
          float x1 = pos(rng), y1 = pos(rng);
          const float a = turn(rng), len = length(rng);
          float x2 = x1 + len * std::cos(a), y2 = y1 + len * std::sin(a);
          float step = 0.7f, e = extra;
          int n = 0, ns = -1;
          outb_use_index(true);
          outbprof(&x1, &y1, &x2, &y2, &e, &step, pts.data(), &n, 400);
          std::vector<float> scan(pts.size());
          outb_use_index(false);
          outbprof(&x1, &y1, &x2, &y2, &e, &step, scan.data(), &ns, 400);
          outb_use_index(true);
          ASSERT_GT(n, 2) << what;
          ASSERT_EQ(n, ns) << what;
          EXPECT_EQ(std::memcmp(pts.data(), scan.data(), static_cast<std::size_t>(n) * 12), 0) << what;
          for (int j = 0; j < n && bad < 5; ++j) {
            const std::string err = check(pts[3 * j], pts[3 * j + 1], extra, pts[3 * j + 2]);
            if (!err.empty()) ++bad;
            EXPECT_TRUE(err.empty()) << what << " profile " << i << " point " << j << ": " << err;
          }
        }
      }
    }
  }
  EXPECT_GT(met, 800);   // the queries do meet the part
}

}  // namespace
