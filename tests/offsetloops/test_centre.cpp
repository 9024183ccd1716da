// The centre step as a whole: sampling, band removal along the previous
// level's curves, narrow runs, the files it reads and writes; its stops in a
// child process.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "offsetloops/centre.h"
#include "recio/transfer.h"
#include "recio/unit.h"
#include "tests/support/centrefixture.h"
#include "tests/support/numericwriters.h"

namespace {

using namespace centretest;
using tvrtest::ints;
using tvrtest::reals;
using tvrtest::unf_file;

const std::string SEP = tvrtest::separator();

// ---- derived values ---------------------------------------------------------------

TEST(CentreValues, DerivedFromSurfAndTheLimit) {
  struct Case {
    float s1, s2, s3;
    const float* limit;
    int halvings;
    float s2_after, long_run, fine;
  };
  const float l12 = 1.2f, l40 = 4.0f;
  const Case cases[] = {
      {1, 1, 0.1f, nullptr, 4, 1, 3, 0.1f},          // ln 10 / ln 2 = 3.32
      {1, 1, 0, nullptr, 0, 1, 3, 0.1f},             // no halving
      {1, 1, -1, nullptr, 0, 1, 3, 0.1f},
      {1, 1, 5, nullptr, 0, 1, 3, 0.1f},             // -1 by the formula
      {1, 1, 1.5f, nullptr, 1, 1, 3, 0.1f},
      {1, 3.5f, 0.1f, &l12, 4, 0.875f, 3, 0.1f},     // 3.5 / (3 + 1)
      {1, 3.5f, 0.1f, &l40, 4, 3.5f, 10.5f, 0.35f},  // within the limit
      {1, 0.5f, 0.1f, &l12, 4, 0.5f, 3, 0.1f},
      {0.5f, 2, 0.1f, nullptr, 3, 2, 6, 0.2f},       // fine step: min(0.1 s2, s1)
      {0.1f, 2, 0.1f, nullptr, 1, 2, 6, 0.1f},
  };
  for (const Case& c : cases) {
    const CentreParams p = centre_params(c.s1, c.s2, c.s3, c.limit);
    SCOPED_TRACE(testing::Message() << c.s1 << " " << c.s2 << " " << c.s3);
    EXPECT_EQ(p.halvings, c.halvings);
    EXPECT_FLOAT_EQ(p.s2, c.s2_after);
    EXPECT_FLOAT_EQ(p.r2, c.s2_after * c.s2_after);
    EXPECT_FLOAT_EQ(p.long_run, c.long_run);
    EXPECT_FLOAT_EQ(p.fine, c.fine);
  }
}

// ---- sampling -----------------------------------------------------------------------

class Sampling : public CentreTest {
 protected:
  RunSamples sample(const Polyline& run, bool constant_y, float s1, float s2, int& end) {
    cw::write_level_runs(tmp("outil803.res"), 1, constant_y ? 1.0f : 0.0f, {run});
    recio::open(11, tmp("outil803.res"), recio::FileStatus::Old, recio::Access::Sequential,
                recio::Form::Unformatted);
    float h[3];
    recio::read_unf(11) >> h[0];
    RunSamples r;
    end = 0;
    pt_out(11, centre_params(s1, s2, 0, nullptr), constant_y, r, end);
    recio::close(11);
    return r;
  }
};

TEST_F(Sampling, StepsSamplesAndGroups) {
  struct Case {
    const char* name;
    Polyline run;
    bool constant_y;
    int samples, groups;
    float spacing;
  } cases[] = {
      {"long: the step s1", {{5, 0, 0}, {5, 10, 0}}, false, 12, 1, 10.0f / 11},
      {"short: the fine step", {{5, 0, 0}, {5, 4.05f, 0}}, false, 42, 1, 4.05f / 41},
      {"on a Y line", {{0, 5, 0}, {10, 5, 0}}, true, 12, 1, 10.0f / 11},
      {"100 samples", {{5, 0, 0}, {5, 98.5f, 0}}, false, 100, 1, 98.5f / 99},
      {"101 samples", {{5, 0, 0}, {5, 99.5f, 0}}, false, 101, 2, 99.5f / 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int end = 0;
    const RunSamples r = sample(c.run, c.constant_y, 1, 1, end);
    EXPECT_EQ(end, 0);
    ASSERT_EQ(r.samples(), c.samples);
    EXPECT_EQ(r.groups, c.groups);
    const int along = c.constant_y ? 0 : 1;
    for (int i = 0; i < r.samples(); ++i) {
      EXPECT_EQ(r.s[3 * static_cast<size_t>(i) + static_cast<size_t>(1 - along)], 5.0f);  // the line
      EXPECT_NEAR(r.s[3 * static_cast<size_t>(i) + static_cast<size_t>(along)], c.spacing * static_cast<float>(i),
                  1e-3f);
      EXPECT_EQ(r.vertex[static_cast<size_t>(i)], i == 0 || i == r.samples() - 1 ? 1 : 0);
    }
    EXPECT_EQ(r.group_first(r.groups), r.groups == 1 ? 1 : 101);
    EXPECT_EQ(r.group_last(1), std::min(101, r.samples()));
    EXPECT_EQ(r.group_last(r.groups), r.samples());
  }
}

TEST_F(Sampling, VerticesOfABentRunKeepTheirPlace) {
  int end = 0;
  // The line's x is the first vertex's, whatever the others say.
  const RunSamples r = sample({{5, 0, 0}, {5.5f, 3, 1}, {5, 20, 0}}, false, 1, 1, end);
  // int(sqrt(10) / 1) + 1 = 4 and int(sqrt(290)) + 1 = 18 parts.
  ASSERT_EQ(r.samples(), 1 + 4 + 18);
  EXPECT_EQ(r.vertex[4], 1);
  EXPECT_EQ(r.s[12], 5.0f);
  EXPECT_EQ(r.s[13], 3.0f);
  EXPECT_EQ(r.s[14], 1.0f);
  EXPECT_EQ(r.s[3 * 22 + 1], 20.0f);
}

TEST_F(Sampling, RunOfTooManyVerticesIsErrorHundred) {
  Polyline run;
  for (int i = 0; i <= CTR_RUN_MAX; ++i) run.push_back({5, static_cast<float>(i) * 0.001f, 0});
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(console_file());
        int end = 0;
        sample(run, false, 1, 1, end);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(tvrtest::read_file(console_file()).find(" procedure pt_out variable inter"), std::string::npos);
}

// ---- band removal -----------------------------------------------------------------

class BandRemoval : public CentreTest {};

// The square [0, 10] x [0, 10] against its own boundary curve with s2 = 1:
// each run away from the corners loses 1 at each end, the cut within one
// sample step (10 / 11) / 2^7 of the band's edge.
TEST_F(BandRemoval, SquareRegionAgainstItsBoundary) {
  controls(1, 1, 0.01f, {cw::square(0, 0, 10, 10)});
  cw::write_level_runs(tmp("outil803.res"), 1, 0,
                       {{{2, 0, 0}, {2, 10, 0}}, {{5, 0, 0}, {5, 10, 0}}, {{8, 10, 0}, {8, 0, 0}},
                        {{0.5f, 0, 0}, {0.5f, 10, 0}}});
  cw::write_level_runs(tmp("outil804.res"), 1, 1, {{{0, 5, 0}, {10, 5, 0}}});
  step();
  const float tol = (10.0f / 11.0f) / 128.0f;
  struct Expect {
    float line, from, to;
  };
  const auto check = [&](const char* name, const std::vector<Expect>& want, bool constant_x) {
    SCOPED_TRACE(name);
    const std::vector<Polyline> s = stretches(name);
    ASSERT_EQ(s.size(), 2 * want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(s[2 * i].size(), 2u) << i;
      EXPECT_TRUE(s[2 * i + 1].empty()) << i;
      const Rec3 a = s[2 * i][0], b = s[2 * i][1];
      EXPECT_EQ(constant_x ? a.x : a.y, want[i].line);
      EXPECT_EQ(constant_x ? b.x : b.y, want[i].line);
      EXPECT_NEAR(constant_x ? a.y : a.x, want[i].from, tol) << i;
      EXPECT_NEAR(constant_x ? b.y : b.x, want[i].to, tol) << i;
    }
  };
  {
    SCOPED_TRACE("diff1.res");
    const std::vector<Polyline> s = stretches("diff1.res");
    ASSERT_EQ(s.size(), 7u);
    const Expect want[] = {{2, 1, 9}, {5, 1, 9}, {8, 9, 1}};  // the third run decreases
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(s[2 * i].size(), 2u) << i;
      EXPECT_TRUE(s[2 * i + 1].empty()) << i;
      for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(s[2 * i][static_cast<size_t>(e)].x, want[i].line);
        EXPECT_NEAR(s[2 * i][static_cast<size_t>(e)].y, e == 0 ? want[i].from : want[i].to, tol) << i;
      }
    }
    EXPECT_TRUE(s[6].empty());  // x = 0.5: separators only
  }
  check("diff2.res", {{5, 1, 9}}, false);
  // No run was narrow: the centre point files are empty.
  for (const char* f : {"segx.res", "segy.res"}) {
    auto c = cw::read_centre_points(tmp(f));
    ASSERT_TRUE(c) << f;
    EXPECT_EQ(c->next, 2);
  }
  EXPECT_FALSE(has("erreur.tmp"));
}

// limpas.tmp below s2 = 1: the band is 1 / (1 + 1) wide.
TEST_F(BandRemoval, LimitNarrowsTheBand) {
  controls(1, 1, 0.01f, {cw::square(0, 0, 10, 10)});
  cw::write_limpas(tmp("limpas.tmp"), 0.6f);
  cw::write_level_runs(tmp("outil803.res"), 1, 0, {{{5, 0, 0}, {5, 10, 0}}});
  step();
  const std::vector<Polyline> s = stretches("diff1.res");
  ASSERT_EQ(s.size(), 2u);
  ASSERT_EQ(s[0].size(), 2u);
  EXPECT_NEAR(s[0][0].y, 0.5f, (10.0f / 11.0f) / 128.0f);
  EXPECT_NEAR(s[0][1].y, 9.5f, (10.0f / 11.0f) / 128.0f);
}

// A far curve: the run's vertices come out unchanged; the shared sample of
// two groups (here the second vertex, sample 101) once. Without halving each
// group ends with a separator.
TEST_F(BandRemoval, FarRunKeepsItsVertices) {
  const Polyline run = {{5, 0, 0}, {5, 99.5f, 0}, {5, 150, 0}};
  for (float s3 : {0.01f, 0.0f}) {
    SCOPED_TRACE(s3);
    controls(1, 1, s3, {cw::square(500, 500, 10, 4)});
    cw::write_level_runs(tmp("outil803.res"), 1, 0, {run});
    step();
    const std::vector<Polyline> s = stretches("diff1.res");
    if (s3 > 0)
      EXPECT_EQ(s, (std::vector<Polyline>{run}));
    else
      EXPECT_EQ(s, (std::vector<Polyline>{{run[0], run[1]}, {run[2]}}));
  }
}

TEST_F(BandRemoval, UnrefinedCutsWidenTheKeptStretches) {
  controls(1, 1, 0, {cw::square(0, 0, 10, 10)});
  cw::write_level_runs(tmp("outil803.res"), 1, 0, {{{2, 0, 0}, {2, 10, 0}}});
  step();
  // Samples every 10/11: the near ones at both ends are 0, 0.909 and 9.09, 10;
  // the first and last near one become kept vertices.
  const std::vector<Polyline> s = stretches("diff1.res");
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].size(), 4u);
  const float step = 10.0f / 11.0f;
  const float ys[] = {step, 2 * step, 9 * step, 10 * step};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(s[0][i].y, ys[i], 1e-4f) << i;
}

// Golden bytes, computed by hand: the header's two words copied (the third
// word of the input's header is not), a separator, the far run's vertices
// and its separator; the direction word 1 of the Y file.
TEST_F(BandRemoval, GoldenRunFiles) {
  controls(1, 1, 0.01f, {cw::square(500, 500, 10, 4)});
  cw::write_level_runs(tmp("outil803.res"), 1.5f, 0, {{{5, 0, 0}, {5, 10, 0.5f}}});
  cw::write_level_runs(tmp("outil804.res"), 2.5f, 1, {{{0, 5, 0}, {3, 5, 0}}, {{6, 5, 0}, {9, 5, 0}}});
  step();
  EXPECT_EQ(tvrtest::read_file(tmp("diff1.res")),
            unf_file({reals({1.5f, 0}), SEP, reals({5, 0, 0}), reals({5, 10, 0.5f}), SEP}));
  EXPECT_EQ(tvrtest::read_file(tmp("diff2.res")),
            unf_file({reals({2.5f, 1}), SEP, reals({0, 5, 0}), reals({3, 5, 0}), SEP, reals({6, 5, 0}),
                      reals({9, 5, 0}), SEP}));
}

// ---- narrow runs --------------------------------------------------------------------

class NarrowRuns : public CentreTest {
 protected:
  // A strip between y = 0 and y = 2; s2 = 1.2.
  void strip() const {
    controls(1, 1.2f, 0.01f, {line({-10, 0, 0}, {10, 0, 0}, 20), line({10, 2, 0}, {-10, 2, 0}, 20)});
  }
};

TEST_F(NarrowRuns, CentrePointOfARunAcrossTheStrip) {
  strip();
  cw::write_level_runs(tmp("outil803.res"), 1, 0, {{{0, 0.2f, 0}, {0, 1.8f, 0}}, {{0, 1, 0}, {0, 1.0078125f, 0}}});
  step();
  auto c = cw::read_centre_points(tmp("segx.res"));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->next, 4);
  // The farthest resampled point of the first run lies on the strip's middle.
  EXPECT_EQ(c->points[0].x, 0.0f);
  EXPECT_NEAR(c->points[0].y, 1.0f, 0.011f);
  // Record 1 the next free record, then the points in 12 of 16 bytes; the
  // second run resamples to two points: their midpoint, by hand.
  const Rec3 p = c->points[0];
  EXPECT_EQ(c->bytes, ints({4}) + std::string(12, '\0') + reals({p.x, p.y, p.z}) + std::string(4, '\0') +
                          reals({0, 1.00390625f, 0}) + std::string(4, '\0'));
  // The narrow runs are not written.
  EXPECT_EQ(tvrtest::read_file(tmp("diff1.res")), unf_file({reals({1, 0}), SEP}));
  EXPECT_FALSE(has("segy.res"));
}

TEST_F(NarrowRuns, NoCentreMarkerCutsThemLikeAnyOther) {
  strip();
  offsetwriters::write_marker(tmp("nocentre.tmp"));
  cw::write_level_runs(tmp("outil803.res"), 1, 0, {{{0, 0.2f, 0}, {0, 1.8f, 0}}});
  step();
  EXPECT_EQ(tvrtest::read_file(tmp("diff1.res")), unf_file({reals({1, 0}), SEP, SEP}));
  EXPECT_EQ(tvrtest::read_file(tmp("segx.res")), ints({2}) + std::string(12, '\0'));
}

TEST_F(NarrowRuns, LongOrSplitRunsAreNotNarrow) {
  strip();
  // Across the strip, every sample near, but longer than 3 s2 end to end:
  // cut like any run (nothing left), no point.
  cw::write_level_runs(tmp("outil803.res"), 1, 0, {{{0, -1, 0}, {0, 3, 0}}});
  step();
  EXPECT_EQ(cw::read_centre_points(tmp("segx.res"))->next, 2);
  EXPECT_EQ(tvrtest::read_file(tmp("diff1.res")), unf_file({reals({1, 0}), SEP, SEP}));
}

// ---- files --------------------------------------------------------------------------

TEST_F(BandRemoval, NoInputRunsDeletesBothOutputs) {
  controls(1, 1, 0.01f, {cw::square(0, 0, 10, 10)});
  tvrtest::write_file(tmp("diff1.res"), "old");
  tvrtest::write_file(tmp("diff2.res"), "old");
  tvrtest::write_file(tmp("segy.res"), cw::centre_points_bytes({{1, 2, 3}}));
  step();
  EXPECT_FALSE(has("diff1.res"));
  EXPECT_FALSE(has("diff2.res"));
  EXPECT_FALSE(has("segx.res"));
  EXPECT_EQ(tvrtest::read_file(tmp("segy.res")), cw::centre_points_bytes({{1, 2, 3}}));
  EXPECT_FALSE(has("erreur.tmp"));
}

// The input's last run ends with the file: written once, and the direction
// ends there.
TEST_F(BandRemoval, LastRunWithoutSeparator) {
  controls(1, 1, 0.01f, {cw::square(500, 500, 10, 4)});
  const Polyline a = {{5, 0, 0}, {5, 4, 0}}, b = {{6, 0, 0}, {6, 150, 0}};
  cw::write_level_runs(tmp("outil803.res"), 1, 0, {a, b}, false);
  step();
  EXPECT_EQ(stretches("diff1.res"), (std::vector<Polyline>{a, b}));
}

TEST_F(BandRemoval, ProgressBarPerDirection) {
  controls(1, 1, 0.01f, {cw::square(500, 500, 10, 4)});
  cw::write_level_runs(tmp("outil803.res"), 1, 0, {{{5, 0, 0}, {5, 4, 0}}});
  cw::write_level_runs(tmp("outil804.res"), 1, 1, {{{0, 5, 0}, {4, 5, 0}}});
  const std::string out = step();
  const std::string ruler = "\r 10-20-30-40-50-60-70-80-90-100%\n\n";
  // Each direction: the ruler, half the stars at line 5 of 0..10, the rest.
  const std::string stars15 = "\r ***************\r";
  const std::string bar = ruler + stars15 + "\r " + std::string(30, '*') + "\r\n\n";
  EXPECT_EQ(out, bar + bar);
}

class Stops : public CentreTest {
 protected:
  std::string stopped() {
    EXPECT_EXIT(
        {
          tvrtest::redirect_stdout(console_file());
          centre();
          std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
    return tvrtest::read_file(console_file());
  }
};

TEST_F(Stops, MissingControlFiles) {
  controls(1, 1, 0.01f, {cw::square(0, 0, 10, 10)});
  env.set("TVRLANG", "en");
  for (const char* f : {"surf", "fenetre"}) {
    SCOPED_TRACE(f);
    std::filesystem::remove(tmp(f));
    const std::string out = stopped();
    EXPECT_NE(out.find(std::string(" Missing file : ") + f + "\nStop - Program terminated."), std::string::npos)
        << out;
    EXPECT_EQ(out.find("Error number"), std::string::npos);
    EXPECT_TRUE(has("erreur.tmp"));
    std::filesystem::remove(tmp("erreur.tmp"));
    controls(1, 1, 0.01f, {cw::square(0, 0, 10, 10)});
  }
}

// Tables that would overflow: error report 100 naming the routine and the
// table, the marker left.
TEST_F(Stops, FullTablesAreErrorHundred) {
  struct Case {
    const char* text;
    std::vector<Polyline> previous;
    Polyline run;
  };
  Polyline many;  // more window points than the windows hold
  for (int i = 0; i <= CTR_WIN_POINTS_MAX; ++i) many.push_back({static_cast<float>(i % 1000), 20, 0});
  Polyline dense;  // 10001 segments in one box
  for (int i = 0; i <= CTR_SEL_MAX + 1; ++i) dense.push_back({5, static_cast<float>(i) * 1e-4f, 0});
  const Case cases[] = {
      {"procedure pt_out variable sec2", {cw::square(500, 500, 10, 4)}, {{5, 0, 0}, {5, 60000, 0}}},
      {" procedure pt_out variable nsec2", {cw::square(500, 500, 10, 4)}, {{5, 0, 0}, {5, 49950, 0}}},
      {" procedure gros_out variable xe", {many}, {{5, 0, 0}, {5, 4, 0}}},
      {"procedure interet variable xer", {dense}, {{5, 0, 0}, {5, 4, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    controls(1, 1, 0.01f, c.previous);
    cw::write_level_runs(tmp("outil803.res"), 1, 0, {c.run});
    const std::string out = stopped();
    EXPECT_NE(out.find(std::string("Error number  100 : ") + c.text + "\n"), std::string::npos) << out.substr(0, 300);
    EXPECT_TRUE(has("erreur.tmp"));
    std::filesystem::remove(tmp("erreur.tmp"));
  }
}

TEST_F(Stops, StepOrBandNotPositiveIsARunTimeError) {
  for (auto [s1, s2] : {std::pair{0.0f, 1.0f}, {1.0f, 0.0f}, {-1.0f, 1.0f}}) {
    controls(s1, s2, 0.01f, {cw::square(0, 0, 10, 10)});
    cw::write_level_runs(tmp("outil803.res"), 1, 0, {{{5, 0, 0}, {5, 4, 0}}});
    EXPECT_EXIT(
        {
          tvrtest::redirect_stdout(console_file());
          centre();
          std::exit(5);
        },
        ::testing::ExitedWithCode(1), "run-time error");
    EXPECT_TRUE(has("erreur.tmp"));
    std::filesystem::remove(tmp("erreur.tmp"));
  }
}

}  // namespace
