// Windows of the previous level's curves, segment selection and distances,
// and the centre points of narrow runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "offsetloops/centre.h"
#include "tests/support/centrefixture.h"
#include "tests/support/numericwriters.h"

namespace {

using namespace centretest;
using tvrtest::ints;
using tvrtest::reals;

// The trailing underscore keeps the fixture's name apart from the Windows structure that load()
// returns. Tests put their control and curve files in the temporary directory first, then call
// load().
class Windows_ : public CentreTest {
 protected:
  Windows load() {
    // A new table on each call, so a test that loads twice gets the second result alone, not both
    // added together. The captured text in console is replaced in the same way.
    Windows w;
    float header = 0;
    testing::internal::CaptureStdout();
    gros_out(w, header);
    console = testing::internal::GetCapturedStdout();
    return w;
  }
  std::string console;
};

// A curve of n points (i, 0, 0).
Polyline straight(int n) {
  // Since x equals the point's index, window bounds can be worked out from point counts alone; n
  // points make n - 1 segments.
  Polyline c;
  for (int i = 0; i < n; ++i) c.push_back({static_cast<float>(i), 0, 0});
  return c;
}

struct WindowCase {
  const char* name;
  int points;       // of the one curve
  int sec_max;      // 0: no sec_max.dat
  std::vector<int> sizes;
};

TEST_F(Windows_, WindowsOfACurve) {
  // Neighbouring windows share a point, so the sizes add up to more than the curve has. With 250
  // points the windows span x = 0..99, 99..198 and 198..249, which is 252 stored points but 99 +
  // 99 + 51 = 249 segments. A window that fills exactly at the curve's end still hands its last
  // point on, hence the final window of one point.
  const WindowCase cases[] = {
      {"250 points", 250, 0, {100, 100, 52}},
      {"full at the curve's end", 100, 0, {100, 1}},
      {"sec_max.dat of 3", 5, 3, {3, 3, 1}},
      {"short curve", 2, 0, {2}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The curves come from the file named c followed by this counter less 2: 3 leads to c1, 4 to
    // c2.
    offsetwriters::write_counter(tmp("indice.dat"), 3);
    cw::write_curves(tmp("c1"), 2.0f, {straight(c.points)});
    // The cases share one directory, so a limit of 3 left by one case would still apply to the
    // next.
    std::filesystem::remove(tmp("sec_max.dat"));
    if (c.sec_max) cw::write_sec_max(tmp("sec_max.dat"), c.sec_max);
    const Windows w = load();
    ASSERT_EQ(w.count(), static_cast<int>(c.sizes.size()));
    // Window positions count from 1 while the coordinate arrays count from 0, which is why the
    // lookup below subtracts 1.
    int next = 1;
    float first_x = 0;
    for (int i = 0; i < w.count(); ++i) {
      const Window& f = w.win[static_cast<size_t>(i)];
      EXPECT_EQ(f.first, next);
      EXPECT_EQ(f.last - f.first + 1, c.sizes[static_cast<size_t>(i)]);
      // Each window after the first starts with the previous one's last point.
      EXPECT_EQ(w.x[static_cast<size_t>(f.first - 1)], first_x);
      EXPECT_EQ(f.xmin, first_x);
      EXPECT_EQ(f.xmax, first_x + static_cast<float>(f.last - f.first));
      EXPECT_EQ(f.ymin, 0.0f);
      EXPECT_EQ(f.ymax, 0.0f);
      // Advances by the number of segments, not of points, because the next window repeats this
      // one's last point. The stored position does move on by the full size, through next.
      first_x += static_cast<float>(f.last - f.first);
      next = f.last + 1;
    }
    EXPECT_EQ(w.points(), next - 1);
    // Every segment of the curve once; the one-point window has none.
    std::vector<Segment> sel;
    interet(-1000, -1000, 1000, 1000, w, sel);
    EXPECT_EQ(static_cast<int>(sel.size()), c.points - 1);
  }
}

TEST_F(Windows_, TwoCurvesAndTheResidue) {
  offsetwriters::write_counter(tmp("indice.dat"), 4);
  cw::write_curves(tmp("c2"), 2.0f, {straight(3), {{5, 5, 0}, {6, 5, 0}}});
  Windows w = load();
  // Three points and then two: the second curve starts at stored point 4 and does not repeat the
  // last point of the first.
  ASSERT_EQ(w.count(), 2);  // a separator ends both the window and the curve
  EXPECT_EQ(w.win[1].first, 4);
  EXPECT_EQ(w.win[1].xmin, 5.0f);
  std::vector<Segment> sel;
  interet(-100, -100, 100, 100, w, sel);
  // Two segments from the first curve and one from the second. A fourth would mean that (2, 0) had
  // been linked to (5, 5).
  EXPECT_EQ(sel.size(), 3u);  // no segment joins the two curves

  // The curve file is still there, so the second load gives the same two windows and then one for
  // each residue point: 5 + 2 * 2 = 9 stored points.
  cw::write_residue(tmp("residu.tmp"), {{7, 8, 0}, {9, 9, 1}});
  w = load();
  ASSERT_EQ(w.count(), 4);
  // A window of a single point holds no segment. Stored twice, the point becomes a segment of zero
  // length that can be selected and measured against.
  EXPECT_EQ(w.win[2].last - w.win[2].first, 1);  // each residue point twice
  EXPECT_EQ(w.win[3].xmin, 9.0f);
  EXPECT_EQ(w.points(), 9);
  // Without dbug.dat nothing is printed.
  EXPECT_EQ(console, "");
}

TEST_F(Windows_, DebugCountsAndDrawing) {
  offsetwriters::write_counter(tmp("indice.dat"), 3);
  // 16 windows of 2 points: the colour word runs 0 .. -14 and back to 0.
  std::vector<Polyline> curves;
  for (int i = 0; i < 16; ++i)
    curves.push_back({{static_cast<float>(i), 0, 0}, {static_cast<float>(i) + 0.5f, 2, 0}});
  cw::write_curves(tmp("c1"), 2.0f, curves);
  offsetwriters::write_marker(tmp("dbug.dat"));
  // The returned windows are not needed: the test looks at the printed counts and at dessin.res.
  // The 100 in the first printed line is the window size used when there is no sec_max.dat, not a
  // count of the points loaded.
  load();
  EXPECT_EQ(console,
            "  nombre de points:         100\n"
            " nombre de fenetres:         16\n"
            " nombre de points:         32\n");
  auto recs = offsetwriters::read_records(tmp("dessin.res"));
  ASSERT_TRUE(recs);
  // A header record and an end record, then six records for each window: five corners, the first
  // repeated to close the rectangle, and an end record.
  ASSERT_EQ(recs->size(), 2u + 16u * 6u);
  const std::string end = reals({99999.0f, 99999.0f, 99999.0f, 999.0f});
  EXPECT_EQ((*recs)[0], reals({2.0f}) + ints({0}));
  EXPECT_EQ((*recs)[1], end);
  // The first window's rectangle, by hand.
  const std::vector<std::string> first = {reals({0, 0, 0, 0}), reals({0, 2, 0, 0}), reals({0.5f, 2, 0, 0}),
                                          reals({0.5f, 0, 0, 0}), reals({0, 0, 0, 0}), end};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ((*recs)[2 + i], first[i]) << i;
  for (int win = 0; win < 16; ++win) {
    // Window 0 is handled apart because negating 0.0f gives -0.0f, whose bytes differ from those
    // of 0.0f, and the comparison is on bytes. The colour is the fourth float of a record, at byte
    // 12.
    const float c = win == 0 || win == 15 ? 0.0f : -static_cast<float>(win);
    EXPECT_EQ((*recs)[2 + 6 * static_cast<size_t>(win)].substr(12, 4), reals({c})) << win;
  }
}

TEST_F(Windows_, MissingPreviousCurvesIsErrorHundred) {
  offsetwriters::write_counter(tmp("indice.dat"), 1);  // "c-1", never written
  // A curve file under another number does not help: only the name built from the counter counts.
  cw::write_curves(tmp("c0"), 2.0f, {straight(3)});
  // The error ends the process with code 0, so the call runs in a child. Code 5 is reached only if
  // gros_out returns, and then the test fails. The child's output goes to a file so that the
  // parent can read the message afterwards.
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(console_file());
        Windows w;
        float h = 0;
        gros_out(w, h);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string out = tvrtest::read_file(console_file());
  EXPECT_NE(out.find("Error number  100 : file c[k] not found"), std::string::npos) << out;
}

TEST(CentreSelection, BoxesThatMeetOrMissAWindow) {
  Windows w;
  w.x = {0, 1, 1}, w.y = {0, 0, 1}, w.z = {0, 0, 0};
  float b[4] = {0, 1, 0, 1};
  // Adds one window over the three points, with b in the order xmin, xmax, ymin, ymax. Its two
  // segments run from (0, 0) to (1, 0) and on to (1, 1).
  min_max(w, 3, 1, b);
  struct Case {
    float xlo, ylo, xhi, yhi;
    size_t selected;
  } cases[] = {
      {1, 0, 2, 1, 2},          // touches the window's right side: both segments meet
      {1.001f, 0, 2, 1, 0},     // just beside it
      {-1, -1, 0, 0, 1},        // touches the corner (0, 0): the first segment only
      {0.5f, 0.5f, 0.6f, 0.6f, 0},  // inside the window, between the segments' bounds
      {0.9f, 0.5f, 0.95f, 0.6f, 0},
      {0.99f, 0.5f, 1.5f, 0.6f, 1},
  };
  for (const Case& c : cases) {
    std::vector<Segment> sel;
    interet(c.xlo, c.ylo, c.xhi, c.yhi, w, sel);
    EXPECT_EQ(sel.size(), c.selected) << c.xlo << " " << c.ylo;
    const float U[3] = {0, 0, 0}, V[3] = {1, 0, 0};
    // Tests the first segment alone. Two comparisons are enough because the upper corner of each
    // box in the table has no negative coordinate; a new case with one would need the full test.
    EXPECT_EQ(box_meets_segment(c.xlo, c.ylo, c.xhi, c.yhi, U, V), c.ylo <= 0.0f && c.xlo <= 1.0f);
  }
}

TEST(CentreSelection, SquaredDistanceToASegment) {
  struct Case {
    Rec3 u, v, q;
    float d;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {5, 2, 0}, 4},     // foot inside the segment
      {{0, 0, 0}, {10, 0, 0}, {-3, 4, 0}, 25},   // before the first end
      {{0, 0, 0}, {10, 0, 0}, {13, 4, 0}, 25},   // past the second end
      {{0, 0, 0}, {0, 0, 10}, {3, 0, 5}, 9},     // 3-D
      {{0, 0, 0}, {0.05f, 0, 0}, {-1, 0, 0}, 1.05f * 1.05f},  // short: the second end, though the first is nearer
      {{2, 2, 0}, {2, 2, 0}, {2, 5, 0}, 9},
  };
  // The expected values are squared: a point 2 away gives 4. The last case has both ends at the
  // same place and must still give the plain squared distance, 3 * 3 = 9.
  for (const Case& c : cases) {
    const float U[3] = {c.u.x, c.u.y, c.u.z}, V[3] = {c.v.x, c.v.y, c.v.z}, Q[3] = {c.q.x, c.q.y, c.q.z};
    EXPECT_NEAR(dsegpt(U, V, Q), c.d, 1e-5f);
  }
}

TEST_F(Windows_, WindowTableFullIsErrorHundred) {
  Windows w;
  // Fills the table to its limit, so the next window added is the first that does not fit.
  w.win.resize(CTR_WIN_MAX);
  const float b[4] = {0, 0, 0, 0};
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(console_file());
        min_max(w, 1, 1, b);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(tvrtest::read_file(console_file()).find("procedure min_max variable t_fen"), std::string::npos);
}

// ---- narrow runs -----------------------------------------------------------------

Group group_of(const Polyline& pts, int far = 0) {
  // Coordinates are stored flat, three floats to a point. A far flag of 0 marks a sample as near
  // the curves, so a group is wholly near unless the caller says otherwise.
  Group g;
  for (const Rec3& p : pts) g.p.insert(g.p.end(), {p.x, p.y, p.z});
  g.vertex.assign(pts.size(), 0);
  g.far.assign(pts.size(), far);
  return g;
}

TEST(CentreNarrow, NarrowTest) {
  struct Case {
    float length;
    int groups;
    bool one_far;
    bool narrow;
  } cases[] = {
      {2.9f, 1, false, true},  {3.0f, 1, false, false}, {2.9f, 2, false, false},
      {2.9f, 1, true, false},  {0.0f, 1, false, true},
  };
  for (const Case& c : cases) {
    // With s2 = 1 the limit is 3 * s2 = 3, and a length of exactly 3 is already too long. The run
    // must also be a single group, and one far sample, even in the middle, is enough to rule it
    // out.
    Group g = group_of({{0, 0, 0}, {0, c.length / 2, 0}, {0, c.length, 0}});
    if (c.one_far) g.far[1] = 1;
    EXPECT_EQ(etroit(g, c.groups, 1.0f), c.narrow) << c.length << " " << c.groups << " " << c.one_far;
  }
}

TEST(CentreNarrow, ResamplingDoublesItsStep) {
  struct Case {
    float length;
    int m;
    float step;
  } cases[] = {
      {1.99f, 101, 0.0199f},   // 100 steps of 0.02: the step is kept
      {2.01f, 52, 2.01f / 51},  // 101 would not fit: 0.04
      {4.2f, 54, 4.2f / 53},    // 0.08
      {0.01f, 2, 0.01f},
  };
  // An edge is cut into int(length / step) + 1 parts, and the step doubles from 0.02 until at most
  // 101 points result. 1.99 / 0.02 = 99.5 gives 100 parts and 101 points. 2.01 would need 102
  // points, so with 0.04 it gives int(50.25) + 1 = 51 parts and 52 points.
  for (const Case& c : cases) {
    std::vector<float> r;
    float len = 0;
    const int m = reech({0, 0, 0, 0, c.length, 0}, 2, r, len);
    EXPECT_EQ(m, c.m) << c.length;
    ASSERT_EQ(r.size(), 3u * static_cast<size_t>(m));
    EXPECT_NEAR(r[4], c.step, 1e-5f) << c.length;
    EXPECT_NEAR(r[3 * static_cast<size_t>(m - 1) + 1], c.length, 1e-4f);
    // The length handed back is 0.0001 more than the true one.
    EXPECT_NEAR(len, c.length + 0.0001f, 1e-5f);
  }
  // Several edges: each cut into int(l / step) + 1 parts.
  std::vector<float> r;
  float len = 0;
  // Each edge of 0.05 gives int(2.5) + 1 = 3 parts, so six parts and seven points; the shared
  // corner appears once.
  EXPECT_EQ(reech({0, 0, 0, 0, 0.05f, 0, 0.05f, 0.05f, 0}, 3, r, len), 7);
}

// Selected segments along y = 0: the profile of a point is its y squared.
std::vector<Segment> axis() { return {Segment{{-100, 0, 0}, {100, 0, 0}, -100, 100, 0, 0}}; }

std::vector<float> profile_points(const std::vector<float>& ys) {
  std::vector<float> r;
  // The axis segment reaches far beyond these x values, so the nearest point is straight below and
  // the squared distance is exactly y squared.
  for (size_t i = 0; i < ys.size(); ++i) r.insert(r.end(), {static_cast<float>(i) * 0.1f, ys[i], 0});
  return r;
}

TEST(CentreNarrow, DistanceProfile) {
  struct Case {
    const char* name;
    std::vector<float> ys;
    int i;
  } cases[] = {
      {"one hump", {0.1f, 0.5f, 1, 0.5f, 0.1f}, 3},
      {"flat", {1, 1, 1, 1, 1}, 2},
      {"flat, even count", {1, 1, 1, 1, 1, 1}, 3},
      {"flat, highest first", {1, 1, 1, 0.98f, 0.97f}, 2},
      {"flat but rising after the middle", {1, 0.99f, 0.98f, 0.99f, 1}, 0},
      {"two humps", {0.1f, 1, 0.1f, 1, 0.1f}, 0},
      {"a second high point before the first", {0.1f, 0.97f, 0.1f, 0.99f, 0.1f}, 0},
      {"a small dip", {0.1f, 0.99f, 0.99005f, 0.1f}, 3},
  };
  for (const Case& c : cases) {
    float dmax = 0;
    // Starts at -1 so that a 0 must have been set by profil. The result counts from 1, with 0 for
    // no usable top; a flat profile gives m / 2, so 2 of 5 points and 3 of 6.
    int i = -1;
    const int m = static_cast<int>(c.ys.size());
    profil(profile_points(c.ys), m, axis(), dmax, i);
    EXPECT_EQ(i, c.i) << c.name;
    // The largest squared distance is reported even when no top is chosen.
    float top = 0;
    for (float y : c.ys) top = std::max(top, y * y);
    EXPECT_FLOAT_EQ(dmax, top) << c.name;
  }
}

class CentrePoint : public CentreTest {
 protected:
  std::vector<Rec3> point_of(const Polyline& group, float s2 = 1.2f) {
    // Opening an existing file continues it, so points from an earlier call in the same test would
    // otherwise be returned as well.
    std::filesystem::remove(tmp("segx.res"));
    CentrePoints c;
    open_centre_points("$TMP/segx.res", c);
    centre_point(group_of(group), axis(), s2, c);
    close_centre_points(c);
    auto f = cw::read_centre_points(tmp("segx.res"));
    if (!f) {
      // The ASSERT macros need a function returning void, so the failure is recorded by hand and
      // an empty list returned.
      ADD_FAILURE() << "no segx.res";
      return {};
    }
    // Record 1 holds the number of the next free record and points start at record 2, so n points
    // leave n + 2 there.
    EXPECT_EQ(f->next, static_cast<int>(f->points.size()) + 2);
    return f->points;
  }
};

// Exact comparison works for the first case because its coordinates are binary fractions. In the
// last case dmax is 0.2 * 0.2 = 0.04 and the length about 2.01, so 100 dmax / len^2 is about 1,
// well under 3.
TEST_F(CentrePoint, ThePointOfANarrowGroup) {
  // Two resampled points: their midpoint.
  EXPECT_EQ(point_of({{0, 0.5f, 0}, {0, 0.5078125f, 0}}), (std::vector<Rec3>{{0, 0.50390625f, 0}}));
  // On the curve itself (a profile below 0.0002): the middle of the ends.
  auto on = point_of({{1, 0, 0}, {2, 0, 0}});
  ASSERT_EQ(on.size(), 1u);
  EXPECT_NEAR(on[0].x, 1.5f, 1e-5f);
  // A hump: its top.
  auto top = point_of({{0, 0.2f, 0}, {0.5f, 1, 0}, {1, 0.2f, 0}});
  ASSERT_EQ(top.size(), 1u);
  EXPECT_NEAR(top[0].x, 0.5f, 0.011f);
  EXPECT_NEAR(top[0].y, 1.0f, 0.03f);
  // Two humps: none.
  EXPECT_TRUE(point_of({{0, 0.2f, 0}, {0.5f, 1, 0}, {1, 0.2f, 0}, {1.5f, 1, 0}, {2, 0.2f, 0}}).empty());
  // Shallow for its length (100 dmax / len^2 <= 3) and within s2: none.
  EXPECT_TRUE(point_of({{0, 0.1f, 0}, {1, 0.2f, 0}, {2, 0.1f, 0}}, 1.0f).empty());
}

TEST_F(CentrePoint, FileKeepsItsPointsAndCountsOn) {
  tvrtest::write_file(tmp("segy.res"), cw::centre_points_bytes({{1, 2, 3}}));
  CentrePoints c;
  open_centre_points("$TMP/segy.res", c);
  EXPECT_EQ(c.next, 3);
  const float p[3] = {4, 5, 6};
  write_centre_point(c, p);
  close_centre_points(c);
  // Comparing the whole file checks the updated counter in record 1 and the untouched first point
  // along with the new one.
  EXPECT_EQ(tvrtest::read_file(tmp("segy.res")), cw::centre_points_bytes({{1, 2, 3}, {4, 5, 6}}));
  // Opened and closed without a point: unchanged; a new file holds 2.
  open_centre_points("$TMP/segy.res", c);
  close_centre_points(c);
  EXPECT_EQ(tvrtest::read_file(tmp("segy.res")), cw::centre_points_bytes({{1, 2, 3}, {4, 5, 6}}));
  open_centre_points("$TMP/segx.res", c);
  close_centre_points(c);
  EXPECT_EQ(tvrtest::read_file(tmp("segx.res")), ints({2}) + std::string(12, '\0'));
}

}  // namespace
