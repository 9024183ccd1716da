// The boundary tracing of section runs, run in-process in a throw-away
// workzone (its stops in a child process).
#include "offsetloops/courbe9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "numeric/trterror.h"
#include "recio/unit.h"
#include "tests/support/centrefixture.h"
#include "tests/support/contourwriters.h"
#include "tests/support/files.h"
#include "tests/support/numericwriters.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"
#include "xysweep/sweep.h"

namespace {

namespace cw = contourwriters;
namespace ow = offsetwriters;
using cw::Rec3;
using cw::SectionRun;
using tvrtest::ints;
using tvrtest::reals;
using tvrtest::unf_file;

const std::string SEP = tvrtest::separator();

class Courbe9 : public offsettest::ModuleTest {
 protected:
  // opt01 with the step, the counter, the loop marker.
  void controls(float d, int counter = 1) const {
    cw::write_opt01(tmp("opt01"), cw::Opt01Form::Fixed2, d);
    ow::write_counter(tmp("indice.dat"), counter);
    ow::write_marker(tmp("nbp"));
  }

  // Runs the tracing and returns its console.
  std::string trace() {
    testing::internal::CaptureStdout();
    courbe9();
    return testing::internal::GetCapturedStdout();
  }

  // The tracing in a child process; its console goes to console.out.
  std::string console_file() const { return env.root_file("console.out"); }

  ow::CurveFile curve(const char* name = "c0") const {
    auto c = ow::read_curve_file(tmp(name));
    if (!c) {
      ADD_FAILURE() << name << " is missing or not a curve file";
      return {};
    }
    return *c;
  }

  std::vector<Rec3> residue_points() const {
    std::vector<Rec3> out;
    auto raw = ow::read_records(tmp("residu.tmp"));
    if (!raw || raw->empty()) {
      ADD_FAILURE() << "residu.tmp is missing or not a record file";
      return out;
    }
    auto body = ow::read_curve_file(tmp("residu.tmp"));
    if (!body) return out;
    for (const Rec3& r : body->records)
      if (r.x < 99998.0f) out.push_back(r);
    return out;
  }
};

// Two X lines x = 0 and x = 1 with the runs [0, 3]; no Y run. The start is
// the first X1 point (0, 0) with its neighbour (1, 0); nothing follows, so
// the first piece is S, N (orientation -1: N lies to the right), the second
// S alone (+1), and S stays available because the second piece left it
// from N. The same for X2 from (0, 3) (orientation +1). The starts that stay
// free go to the residue.
TEST_F(Courbe9, GoldenCurveAndResidueOfTwoRuns) {
  controls(1.0f);
  ow::write_runs(tmp("diff1.res"), 2.0f, {{0, 0, 3}, {1, 0, 3}}, true);
  ow::write_runs(tmp("diff2.res"), 3.0f, {}, false);
  ow::write_marker(tmp("grille.dat"));
  const std::string out = trace();
  EXPECT_EQ(out, "  NIV:    0     X1 X2 Y1 Y2       2      2      0      0\n");
  EXPECT_EQ(tvrtest::read_file(tmp("c0")),
            unf_file({reals({3.0f}) + ints({0}),  // the header value of diff2.res
                      reals({0, 0, 0}), reals({1, 0, 0}), tvrtest::separator(-1), reals({0, 0, 0}),
                      tvrtest::separator(1), reals({0, 3, 0}), reals({1, 3, 0}), tvrtest::separator(1),
                      reals({0, 3, 0}), tvrtest::separator(-1)}));
  EXPECT_EQ(tvrtest::read_file(tmp("residu.tmp")),
            unf_file({reals({2.0f}) + ints({0}), SEP, reals({0, 0, 0}), reals({0, 0, 0}), SEP, reals({0, 3, 0}),
                      reals({0, 3, 0}), SEP}));
  EXPECT_TRUE(has("nbp"));
  EXPECT_FALSE(has("tvrdx9.res"));
  EXPECT_FALSE(has("tvrdy9.res"));
  EXPECT_FALSE(has("erreur.tmp"));
}

// A lone run traces nothing: the loop marker goes. Without grille.dat its
// isolated ends are eliminated; with it they are left free, in the residue.
TEST_F(Courbe9, LoneRunTracesNothing) {
  for (bool grille : {false, true}) {
    SCOPED_TRACE(grille ? "grille.dat" : "no grille.dat");
    controls(1.0f, 3);
    ow::write_runs(tmp("diff1.res"), 1.0f, {{0, 0, 5}}, true);
    ow::write_runs(tmp("diff2.res"), 1.0f, {}, false);
    if (grille) ow::write_marker(tmp("grille.dat"));
    ow::write_marker(tmp("dbug.dat"));
    trt_reset_for_tests();
    const std::string out = trace();
    EXPECT_FALSE(has("nbp"));
    EXPECT_EQ(tvrtest::read_file(tmp("c2")), unf_file({reals({1.0f}) + ints({0})}));
    std::vector<std::string> res{reals({2.0f}) + ints({0}), SEP};
    if (grille) res.insert(res.end(), {reals({0, 0, 0}), reals({0, 0, 0}), SEP, reals({0, 5, 0}), reals({0, 5, 0}), SEP});
    EXPECT_EQ(tvrtest::read_file(tmp("residu.tmp")), unf_file(res));
    const std::string elim = grille ? "" :
        " points elimines:           1          1\n points elimines:           1          1\n"
        " points elimines:           0          0\n points elimines:           0          0\n";
    EXPECT_EQ(out, std::string(" bord           0          0          0          0\n") +
                       " debut:       -99999.0  fin:         99999.0\n" + elim +
                       "  NIV:    2     X1 X2 Y1 Y2       1      1      0      0\n" +
                       " nombre de points non utilises:           " + (grille ? "2" : "0") +
                       "          2\n");
  }
}

// The runs of xysweep around a square contour with a band wide enough to
// fill it: one region, one start; its two pieces run both ways round from
// the same point and close with the orientations s and -s.
TEST_F(Courbe9, SquareRegionFromXysweep) {
  SweepPoints pts;
  for (const Rec3& p : cw::square(0, 0, 10)) {
    pts.x.push_back(p.x);
    pts.y.push_back(p.y);
  }
  pts.xmin = pts.ymin = 0;
  pts.xmax = pts.ymax = 10;
  const std::string d1 = "$TMP/diff1.res", d2 = "$TMP/diff2.res";
  xysweep_sweep(pts, 1.0f, 6.0f, true, d1.data(), static_cast<int>(d1.size()), "x");
  xysweep_sweep(pts, 1.0f, 6.0f, false, d2.data(), static_cast<int>(d2.size()), "y");
  controls(1.0f);
  trt_reset_for_tests();
  trace();

  const ow::CurveFile c = curve();
  EXPECT_EQ(c.word1, ow::bits(6.0f));
  EXPECT_EQ(c.word2, 0u);
  const std::vector<ow::Piece> pieces = ow::pieces_of(c.records);
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_EQ(c.records.back().x, 99999.0f);
  EXPECT_EQ(std::fabs(pieces[0].orientation), 1.0f);
  EXPECT_EQ(pieces[1].orientation, -pieces[0].orientation);
  const Rec3 S = pieces[0].points.front();
  EXPECT_EQ(pieces[1].points.front(), S);

  // Every point lies on the region's boundary (a band edge of the square),
  // and each piece turns steadily round the centre: the crossing points of
  // the other direction come between the boundary points, nearer first.
  auto outside = [](const Rec3& p) {
    const float dx = std::max({0.0f - p.x, p.x - 10.0f, 0.0f});
    const float dy = std::max({0.0f - p.y, p.y - 10.0f, 0.0f});
    return std::sqrt(dx * dx + dy * dy);
  };
  auto sweep = [&](const ow::Piece& p) {  // signed turn in degrees, 0 when not steady
    double total = 0;
    int sign = 0;
    for (size_t i = 0; i < p.points.size(); ++i) {
      EXPECT_NEAR(outside(p.points[i]), 6.0f, 0.01f) << p.points[i].x << "," << p.points[i].y;
      if (i == 0) continue;
      const double a0 = std::atan2(p.points[i - 1].y - 5.0, p.points[i - 1].x - 5.0);
      const double a1 = std::atan2(p.points[i].y - 5.0, p.points[i].x - 5.0);
      double da = (a1 - a0) * 180.0 / 3.14159265358979;
      if (da > 180) da -= 360;
      if (da < -180) da += 360;
      const int sg = da > 0 ? 1 : -1;
      if (sign != 0 && sg != sign) return 0.0;
      if (!(std::fabs(da) > 0.0 && std::fabs(da) < 20.0)) return 0.0;
      sign = sg;
      total += da;
    }
    return total;
  };
  const double first = sweep(pieces[0]), second = sweep(pieces[1]);
  ASSERT_NE(first, 0.0);
  ASSERT_NE(second, 0.0);
  EXPECT_LT(first * second, 0.0);  // the two halves leave S in opposite senses
  EXPECT_NEAR(std::fabs(first) + std::fabs(second), 360.0, 15.0);
  // They meet where they end: the loop is closed.
  const Rec3 e0 = pieces[0].points.back(), e1 = pieces[1].points.back();
  EXPECT_LT(std::hypot(e0.x - e1.x, e0.y - e1.y), 1.01f);
  EXPECT_FALSE(has("tvrdx9.res"));
  EXPECT_FALSE(has("tvrdy9.res"));
}

// With bord.tmp the border files are the four lists, traced in one pass;
// the runs are not read (though their work files are built and deleted).
TEST_F(Courbe9, BorderFilesTracedInOnePass) {
  controls(1.0f);
  ow::write_runs(tmp("diff1.res"), 2.0f, {{5, 0, 1}, {6, 0, 1}, {7, 0, 1}}, true);
  ow::write_runs(tmp("diff2.res"), 3.0f, {}, false);
  ow::write_border(tmp("bordx1"), {{0, 0, 0}, {1, 0, 0}});
  ow::write_border(tmp("bordx2"), {{0, 3, 0}, {1, 3, 0}});
  ow::write_border(tmp("bordy1"), {});
  ow::write_border(tmp("bordy2"), {});
  ow::write_marker(tmp("bord.tmp"));
  ow::write_marker(tmp("grille.dat"));
  EXPECT_EQ(trace(), "  NIV:    0     X1 X2 Y1 Y2       2      2      0      0\n");
  // The same pieces as two runs at x = 0 and 1 give.
  EXPECT_EQ(curve().records,
            (std::vector<Rec3>{{0, 0, 0}, {1, 0, 0}, {99999, 99999, -1}, {0, 0, 0}, {99999, 99999, 1},
                               {0, 3, 0}, {1, 3, 0}, {99999, 99999, 1}, {0, 3, 0}, {99999, 99999, -1}}));
  EXPECT_FALSE(has("tvrdx9.res"));
  EXPECT_FALSE(has("tvrdy9.res"));
}

// Without bord.tmp, run ends on a border file are left out of the lists.
TEST_F(Courbe9, RunEndsOnTheBorderAreLeftOut) {
  controls(1.0f);
  ow::write_runs(tmp("diff1.res"), 2.0f, {{0, 0, 3}, {1, 0, 3}}, true);
  ow::write_runs(tmp("diff2.res"), 3.0f, {{1, 0.5f, 0.5f}}, false);
  ow::write_border(tmp("bordx1"), {{1.01f, 0.01f, 0}});
  ow::write_border(tmp("bordy2"), {{0.5f, 1, 0}});
  ow::write_marker(tmp("grille.dat"));
  EXPECT_EQ(trace(), "  NIV:    0     X1 X2 Y1 Y2       1      2      1      0\n");
}

// An empty X run file gives NX = 1: one band with every Y run end.
TEST_F(Courbe9, EmptyXRunsGiveOneBandOfAllYRuns) {
  controls(1.0f);
  ow::write_runs(tmp("diff1.res"), 2.0f, {}, true);
  ow::write_runs(tmp("diff2.res"), 3.0f, {{0, -50000, 50000}, {1, -50000, 50000}, {2, -3, 7}}, false);
  ow::write_marker(tmp("grille.dat"));
  ow::write_marker(tmp("dbug.dat"));
  const std::string out = trace();
  EXPECT_NE(out.find(" debut:       -99999.0  fin:         99999.0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  NIV:    0     X1 X2 Y1 Y2       0      0      3      3\n"), std::string::npos) << out;
}

// A region wider than one band: d = 20 gives q = 125 lines per band, the
// runs lie on 150 X lines. Every run end is in a curve or in the residue
// (none lost at the seam), also a Y end lying between the first band's
// upper limit and the second band's first line.
TEST_F(Courbe9, WideRegionLosesNoRunEndAtTheSeam) {
  controls(20.0f);
  std::vector<SectionRun> xr, yr;
  for (int i = 0; i < 150; ++i) xr.push_back({20.0f * static_cast<float>(i), 0, 100});
  for (float y : {10.0f, 30.0f, 70.0f, 90.0f}) yr.push_back({y, 0, 2980});
  yr.push_back({50, 0, 1000});
  yr.push_back({50, 2499.995f, 2980});
  ow::write_runs(tmp("diff1.res"), 20.0f, xr, true);
  ow::write_runs(tmp("diff2.res"), 20.0f, yr, false);
  ow::write_marker(tmp("grille.dat"));
  const std::string out = trace();
  EXPECT_EQ(out,
            "  NIV:    0     X1 X2 Y1 Y2     126    126      5      1\n"
            "  NIV:    0     X1 X2 Y1 Y2      25     25      1      5\n");
  std::set<std::tuple<float, float>> found;
  for (const Rec3& r : curve().records)
    if (r.x < 99998.0f) found.insert({r.x, r.y});
  for (const Rec3& r : residue_points()) found.insert({r.x, r.y});
  size_t missing = 0;
  for (const SectionRun& r : xr) {
    missing += !found.count({r.line, r.from});
    missing += !found.count({r.line, r.to});
  }
  for (const SectionRun& r : yr) {
    EXPECT_TRUE(found.count({r.from, r.line})) << r.from << "," << r.line;
    EXPECT_TRUE(found.count({r.to, r.line})) << r.to << "," << r.line;
  }
  EXPECT_EQ(missing, 0u);
}

// 150001 Y runs crossing one X line: the Y list overflows whatever the band,
// which halves to nothing; the tracing stops with error 100 instead of
// restarting the band for ever.
TEST_F(Courbe9, BandThatCannotAdvanceIsErrorHundred) {
  controls(1.0f);
  ow::write_runs(tmp("diff1.res"), 1.0f, {{0, -1, 150002}}, true);
  std::vector<SectionRun> yr;
  yr.reserve(150001);
  for (int i = 0; i < 150001; ++i) yr.push_back({static_cast<float>(i), -1, 1});
  ow::write_runs(tmp("diff2.res"), 1.0f, yr, false);
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(console_file());
        courbe9();
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string out = tvrtest::read_file(console_file());
  EXPECT_NE(out.find(" TAB:       0.000000        37500.0\n"), std::string::npos) << out.substr(0, 400);
  EXPECT_NE(out.find("Error number  100 : procedure bande variable seg"), std::string::npos);
  EXPECT_TRUE(has("erreur.tmp"));
}

// An X list that overflows restarts the band with q := int(0.9 (x_t - x_f) / d)
// lines, x_t the line of the point that did not fit: 1000 lines two apart
// (every point isolated, so nothing is traced), 151 runs each.
TEST_F(Courbe9, XListOverflowShrinksTheBand) {
  controls(1.0f);
  std::vector<SectionRun> xr;
  xr.reserve(151000);
  for (int line = 0; line < 1000; ++line)
    for (int k = 0; k < 151; ++k)
      xr.push_back({2.0f * static_cast<float>(line), 4.0f * static_cast<float>(k), 4.0f * static_cast<float>(k) + 1});
  ow::write_runs(tmp("diff1.res"), 1.0f, xr, true);
  ow::write_runs(tmp("diff2.res"), 1.0f, {}, false);
  EXPECT_EQ(trace(),
            " TAB:       0.000000        1786.99\n"
            "  NIV:    0     X1 X2 Y1 Y2  134995 134995      0      0\n"
            "  NIV:    0     X1 X2 Y1 Y2   16006  16006      0      0\n");
  EXPECT_FALSE(has("nbp"));
}

// A run section longer than the section buffer.
TEST_F(Courbe9, RunSectionOverflowIsErrorHundred) {
  controls(1.0f);
  std::vector<Rec3> recs{{1, 0, 0}, cw::sep()};
  for (int i = 0; i <= SEC_MAX; ++i) recs.push_back({0, static_cast<float>(i), 0});
  tvrtest::write_file(tmp("diff1.res"), cw::section_bytes(recs));
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(console_file());
        courbe9();
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(tvrtest::read_file(console_file()).find("Error number  100 : procedure section variable sec"),
            std::string::npos);
}

// Unreadable or missing control files, a step that is not positive and a
// missing run file end as record failures (exit code 1).
TEST_F(Courbe9, BadInputsAreRunTimeErrors) {
  struct Case {
    const char* name;
    const char* remove;
    float d;
  };
  const Case cases[] = {{"step 0", nullptr, 0.0f},
                        {"step -1", nullptr, -1.0f},
                        {"no opt01", "opt01", 1.0f},
                        {"no indice.dat", "indice.dat", 1.0f},
                        {"no diff1.res", "diff1.res", 1.0f},
                        {"no diff2.res", "diff2.res", 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controls(c.d);
    ow::write_runs(tmp("diff1.res"), 1.0f, {{0, 0, 3}}, true);
    ow::write_runs(tmp("diff2.res"), 1.0f, {}, false);
    std::filesystem::remove(tmp("erreur.tmp"));  // left by the previous case
    // Work files of an earlier failed run are never read in place of a run file.
    tvrtest::write_file(tmp("tvrdx9.res"), std::string(64, '\0'));
    tvrtest::write_file(tmp("tvrdy9.res"), std::string(64, '\0'));
    if (c.remove) std::filesystem::remove(tmp(c.remove));
    EXPECT_EXIT(
        {
          tvrtest::redirect_stdout(console_file());
          courbe9();
          std::exit(5);
        },
        ::testing::ExitedWithCode(1), "run-time error ");
  }
}

// The run work file: 32-byte direct records, record 1 the integer number of
// the last record, then the first and last point of each run.
TEST_F(Courbe9, WorkFileRecords) {
  ow::write_runs(tmp("diff1.res"), 1.5f, {{4, -1, 1}, {9, -2, 2}}, true, 7.0f);
  int last = -1;
  float h = 0;
  prepdir("$TMP/work.res", last, "$TMP/diff1.res", h);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(h, 1.5f);
  const std::string pad(8, '\0');
  EXPECT_EQ(tvrtest::read_file(tmp("work.res")),
            ints({3}) + std::string(28, '\0') + reals({4, -1, 0, 4, 1, 0}) + pad + reals({9, -2, 0, 9, 2, 0}) + pad);
  last = -1;
  prepdir("$TMP/other.res", last, "$TMP/missing.res", h);
  EXPECT_EQ(last, 0);
  EXPECT_FALSE(has("other.res"));
}

}  // namespace
