// Island and pocket classification on a modelled part of floors at the
// level and walls above it: probes deciding as the tool drops off a floor,
// the choice between the two probes and between curves, the minimum walk,
// the reach, lead-in curves, curves of no length.

#include "zrough/classify.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/levelpart.h"
#include "tests/support/zroughbuild.h"
#include "zrough/settings.h"

namespace {

using tvrtest::floor_at;
using tvrtest::segment;
using tvrtest::wall;

class Classify : public testing::Test {
 protected:
  void SetUp() override {
    reset_engine_settings();
    engine_settings().radius = 2;  // reach 8 (6 one-sided), minimum walk 2.4
  }
  void TearDown() override { reset_engine_settings(); }
};

struct Outcome {
  int result;
  float x, y, best;
  int side;
};

Outcome run(const Contour& ct, bool one_side) {
  Outcome o{0, -77, -77, 0, -1};
  o.result = one_side ? classify_contour_one_side(ct, o.x, o.y, o.best, 0, o.side)
                      : classify_contour(ct, o.x, o.y, o.best, 0, o.side);
  return o;
}

void expect_outcome(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.result, want.result);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.best, want.best);
  EXPECT_EQ(got.side, want.side);
}

// One straight curve from (1, 0) to (-1, 0): probed from (0, 0), probe A
// towards +X -Y, probe B towards +X +Y.
Contour one_curve() {
  Contour ct;
  ct.append(segment(1, 0, -1, 0));
  return ct;
}

TEST_F(Classify, ProbesOverFloorsAndWalls) {
  struct Case {
    const char* what;
    std::vector<modelwriter::Facet> part;  // empty: no part at all
    Outcome two_sided, one_sided;
  };
  const Case cases[] = {
      {"no part: both decide after the minimum walk, equal walks give side 1",
       {},
       {1, 0, 0, 3, 1},
       {1, 0, 0, 3, 0}},
      {"floor strip from y = -1 to 3: A drops off first (7), within 4R but not 3R",
       {floor_at(-50, 50, -1, 3, 0)},
       {1, 0, 0, 7, 0},
       {0, -77, -77, 9999, 0}},
      {"floor strip from y = -2 to 1: B drops off first",
       {floor_at(-50, 50, -2, 1, 0)},
       {1, 0, 0, 7, 1},
       {0, -77, -77, 9999, 0}},
      {"floor strip from y = -3 to 3: both decide at 10, beyond the reach",
       {floor_at(-50, 50, -3, 3, 0)},
       {0, -77, -77, 9999, 0},
       {0, -77, -77, 9999, 0}},
      {"floor below, wall above: nothing decides, x and y untouched",
       {floor_at(-50, 50, -50, 0, 0), wall(-50, 50, 3, 50)},
       {0, -77, -77, 9999, 0},
       {0, -77, -77, 9999, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<tvrtest::LevelPart> part;
    if (!c.part.empty()) {
      part = std::make_unique<tvrtest::LevelPart>(TVR_SOURCE_DIR "/install", c.part, 2.0f);
      ASSERT_TRUE(part->loaded());
    }
    expect_outcome(run(one_curve(), false), c.two_sided);
    expect_outcome(run(one_curve(), true), c.one_sided);
  }
}

TEST_F(Classify, NoDecisionBeforeTheMinimumWalk) {
  // Open ground at once (no part): the walk is the first count above 1.2 R;
  // only below R = 1/1.2 can the first sample examined decide.
  const struct {
    float r;
    float best;
  } cases[] = {{0.5f, 1}, {2, 3}, {4, 5}, {500, 601}};  // 500: a probe of over 7000 samples
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    engine_settings().radius = c.r;
    float low, high, walked;
    EXPECT_EQ(probe_side(0, 0, 14.2f * c.r, 0, 0, 1.2f * c.r, low, high, walked), 1);
    EXPECT_EQ(walked, c.best);
    EXPECT_EQ(high, 0.0f);
    EXPECT_EQ(low, -100001.0f);
    expect_outcome(run(one_curve(), false), {1, 0, 0, c.best, 1});
  }
}

TEST_F(Classify, OriginOfTheProbes) {
  // A lead-in first curve is probed from its end, a plain one from the
  // middle of its chord.
  Contour lead;
  Curve lc = segment(-1, 4, 3, 4);
  lc.set_status(2);
  lead.append(lc);
  expect_outcome(run(lead, false), {1, 3, 4, 3, 1});
  Contour plain;
  plain.append(segment(-1, 4, 3, 4));
  expect_outcome(run(plain, false), {1, 1, 4, 3, 1});
  // The lead-in's probes both leave on the side of its normal (here -Y): a
  // wall from y = 9 blocks the plain curve's probe A only (it heads +Y).
  tvrtest::LevelPart part(TVR_SOURCE_DIR "/install", {wall(-50, 50, 9, 50)}, 2.0f);
  ASSERT_TRUE(part.loaded());
  float low, high, walked;
  EXPECT_EQ(probe_side(1, 4, -19, 24, 0, 2.4f, low, high, walked), 0);
  expect_outcome(run(lead, false), {1, 3, 4, 3, 1});
  expect_outcome(run(lead, true), {1, 3, 4, 3, 0});
}

TEST_F(Classify, CurvesOfNoLengthAndShortCurves) {
  // A first curve of no length gives probes of no length: one sample
  // examined, too few for R = 2.
  Contour dot;
  dot.append(segment(5, 5, 5, 5));
  expect_outcome(run(dot, false), {0, -77, -77, 9999, 0});
  // A later curve is probed only when its chord exceeds R / 5 = 0.4.
  Contour short_next = dot;
  short_next.append(segment(5, 5, 5.3f, 5));
  expect_outcome(run(short_next, false), {0, -77, -77, 9999, 0});
  Contour long_next = dot;
  long_next.append(segment(5, 5, 5.6f, 5));
  expect_outcome(run(long_next, false), {1, 5.3f, 5, 3, 1});
  // Equal walks on two curves: the first one's choice stays.
  Contour two;
  two.append(segment(0, 0, 4, 0));
  two.append(segment(4, 0, 4, 4));
  expect_outcome(run(two, false), {1, 2, 0, 3, 1});
  // With R = 0.5 a curve of no length decides with its one sample.
  engine_settings().radius = 0.5f;
  expect_outcome(run(dot, false), {1, 5, 5, 1, 1});
  // No curves at all.
  expect_outcome(run(Contour(), false), {0, -77, -77, 9999, 0});
}

}  // namespace
