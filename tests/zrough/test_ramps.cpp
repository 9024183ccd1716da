// Ramp-entry passes: the walk back from the ramp's foot, the climb clamped
// at the ramp top, the laps around a contour too short for the ramp, the
// passes that get no ramp, connections skipped, the ramp top checked
// against the part, the helix, and small contours.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/penstate.h"
#include "tests/support/recordstream.h"
#include "tests/support/zroughbuild.h"
#include "tests/support/zroughpart.h"
#include "zrough/passes.h"
#include "zrough/ramps.h"

namespace {

using tvrtest::marker;
using tvrtest::standing_at;
using tvrtest::Rec;
using Recs = std::vector<Rec>;
constexpr int R = -1001, A = -1002, C = -1003;

const LinkParams kLink{1.0f, 5.0f, 20.0f};

using Writer = void (*)(NbStream*, const Contour&, float, float, const LinkParams&, PassState&,
                        int&, float, float);

Recs run(Writer w, const Contour& ct, float z, float s, PassState ps, float slope,
         int first_pass = 1, PassState* out = nullptr) {
  tvrtest::RecordStream file;
  w(file.stream(), ct, z, s, kLink, ps, first_pass, slope, 0.1f);
  EXPECT_EQ(first_pass, 0);
  if (out) *out = ps;
  return file.records();
}

// What write_pass writes from the same state.
Recs plain(const Contour& ct, float z, PassState ps, int first_pass = 1) {
  tvrtest::RecordStream file;
  write_pass(file.stream(), ct, z, kLink, ps, first_pass, 0.1f);
  return file.records();
}

TEST(Ramps, FirstRampOfTheRunOnASquare) {
  // Square of side 50 from (0, 0) counter-clockwise, Z 0, s 2, slope 0.1:
  // the ramp's foot is P3 (0, 50); 20 along the side to P2 it reaches 2.
  tvrtest::RecordStream file;
  PassState ps;
  int first_pass = 1;
  write_ramp_pass(file.stream(), tvrtest::square(0, 0, 50), 0.0f, 2.0f, kLink, ps, first_pass, 0.1f,
                  0.1f);
  EXPECT_EQ(file.text(),
            " 99999.000 99999.000 99999.000 -1004\r\n"
            "    20.000    50.000     7.000 -1001\r\n"
            "    20.000    50.000     3.000 -1001\r\n"
            "    20.000    50.000     2.000 -1002\r\n"
            "    20.000    50.000     2.000 -1002\r\n"
            "     0.000    50.000     0.000 -1002\r\n"
            "     0.000     0.000     0.000 -1003\r\n"
            "    50.000     0.000     0.000 -1003\r\n"
            "    50.000    50.000     0.000 -1003\r\n"
            "     0.000    50.000     0.000 -1003\r\n"
            "     0.000     0.000     0.000 -1003\r\n");
  EXPECT_EQ(ps.first_move, 0);
  EXPECT_EQ(first_pass, 0);
  EXPECT_EQ(ps.last_x, 0.0f);
  EXPECT_EQ(ps.last_y, 0.0f);
  EXPECT_EQ(ps.last_z, 0.0f);
  EXPECT_FLOAT_EQ(ps.dir_y, -1.0f);
}

TEST(Ramps, BackwardRampEndsAtTheContoursEnd) {
  EXPECT_EQ(run(write_ramp_pass2, tvrtest::square(0, 0, 50), 0.0f, 2.0f, PassState(), 0.1f),
            (Recs{marker(),
                  {0, 20, 7, R},
                  {0, 20, 3, R},
                  {0, 20, 2, A},
                  {0, 20, 2, A},
                  {0, 0, 0, A},
                  {0, 0, 0, C},
                  {50, 0, 0, C},
                  {50, 50, 0, C},
                  {0, 50, 0, C},
                  {0, 0, 0, C}}));
}

TEST(Ramps, ARampLongerThanTheContourGoesAroundIt) {
  // Side 10 (40 around), s 5 at slope 0.1: 50 of ramp. Far from the start
  // position: a retracted first link of the sub-level to the ramp top.
  const Recs r =
      run(write_ramp_pass, tvrtest::square(0, 0, 10), 5.0f, 5.0f, standing_at(100, 100, 10), 0.1f);
  const Recs expected = {{100, 100, 14, R}, marker(),        {10, 10, 14, R}, {10, 10, 11, R},
                         {10, 10, 10, A},   {10, 10, 10, A}, {0, 10, 9, A},   {0, 0, 8, A},
                         {10, 0, 7, A},     {10, 10, 6, A},  {0, 10, 5, A},   {0, 0, 5, C},
                         {10, 0, 5, C},     {10, 10, 5, C},  {0, 10, 5, C},   {0, 0, 5, C}};
  EXPECT_EQ(r, expected);
  // The backward ramp visits every point, shared ends twice.
  const Recs b =
      run(write_ramp_pass2, tvrtest::square(0, 0, 10), 0.0f, 2.5f, standing_at(0, 0, 0), 0.1f);
  // The ramp top stands above the tool: a retracted link.
  const Recs back = {{0, 0, 6.5, R},  marker(),        {10, 5, 6.5, R}, {10, 5, 3.5, R},
                     {10, 5, 2.5, A}, {10, 5, 2.5, A}, {10, 10, 2, A},  {10, 10, 2, A},
                     {0, 10, 1, A},   {0, 10, 1, A},   {0, 0, 0, A},    {0, 0, 0, C},
                     {10, 0, 0, C},   {10, 10, 0, C},  {0, 10, 0, C},   {0, 0, 0, C}};
  EXPECT_EQ(b, back);
}

TEST(Ramps, PassesThatGetNoRamp) {
  Contour one;
  one.append(tvrtest::segment(0, 0, 10, 0));
  const Contour sq = tvrtest::square(0, 0, 50);
  const PassState away = standing_at(100, 0, 3);
  struct Case {
    const char* what;
    Writer w;
    const Contour* ct;
    float s, slope;
  };
  const Case cases[] = {
      {"s = 0", write_ramp_pass, &sq, 0.0f, 0.1f},
      {"s = 0, backward", write_ramp_pass2, &sq, 0.0f, 0.1f},
      {"s = 0, checked", write_ramp_pass3, &sq, 0.0f, 0.1f},
      {"a negative s", write_ramp_pass2, &sq, -2.0f, 0.1f},
      {"entry angle 0", write_ramp_pass, &sq, 2.0f, entry_slope(0.0f)},
      {"entry angle 95", write_ramp_pass2, &sq, 2.0f, entry_slope(95.0f)},
      {"entry angle 95, checked", write_ramp_pass3, &sq, 2.0f, entry_slope(95.0f)},
      {"a slope that is not a number", write_ramp_pass, &sq, 2.0f, std::nanf("")},
      {"a one-curve contour: the link to its start, then the pass", write_ramp_pass, &one, 2.0f,
       0.1f},
      {"a one-curve contour, checked", write_ramp_pass3, &one, 2.0f, 0.1f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Recs expected = plain(*k.ct, 3.0f, away);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(run(k.w, *k.ct, 3.0f, k.s, away, k.slope), expected);
  }
  // A one-curve contour has a ramp in the backward walk.
  const Recs r = run(write_ramp_pass2, one, 0.0f, 0.5f, standing_at(10, 0, 0), 0.1f, 0);
  EXPECT_EQ(r, (Recs{{10, 0, 4.5, R},
                     {5, 0, 4.5, R},
                     {5, 0, 1.5, R},
                     {5, 0, 0.5, A},
                     {5, 0, 0.5, A},
                     {10, 0, 0, A},
                     {0, 0, 0, C},
                     {10, 0, 0, C}}));
}

TEST(Ramps, AContourOfNoLengthEndsTheWalk) {
  // Every lap gains nothing: no ramp, the pass as without one.
  const Contour dot = tvrtest::polygon({{5, 5}, {5, 5}, {5, 5}});
  const PassState away = standing_at(100, 0, 3);
  EXPECT_EQ(run(write_ramp_pass, dot, 3.0f, 2.0f, away, 0.1f), plain(dot, 3.0f, away));
  EXPECT_EQ(run(write_ramp_pass2, dot, 3.0f, 2.0f, away, 0.1f), plain(dot, 3.0f, away));
  EXPECT_EQ(run(write_ramp_pass3, dot, 3.0f, 2.0f, away, 0.1f), plain(dot, 3.0f, away));
}

TEST(Ramps, TheForwardWalkSkipsConnections) {
  // A path out along y = 0, a connection (status 3) up to y = 10 and back
  // at x = 20; the walk from the foot (40, 0) skips back over the detour to
  // the curve two before the first connection.
  Contour ct;
  const float pts[][2] = {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 0}, {30, 0}, {40, 0}, {50, 0}};
  for (int i = 0; i + 1 < 8; ++i) {
    Curve cv = tvrtest::segment(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]);
    if (i == 2 || i == 4) cv.set_status(3);
    ct.append(cv);
  }
  ct.set_tolerance(CHAIN_END_MARK);  // no search for a curve at the start
  const Recs r = run(write_ramp_pass, ct, 0.0f, 1.0f, standing_at(40, 0, 0), 0.1f, 0);
  // Foot: the end of curve 5, (40, 0); then curve 0's end, (10, 0): 30 away,
  // T is reached 10 along. The link climbs to the ramp top from (40, 0).
  ASSERT_GE(r.size(), 7u);
  EXPECT_EQ(r[3], (Rec{30, 0, 1, A}));
  EXPECT_EQ(r[4], (Rec{30, 0, 1, A}));
  EXPECT_EQ(r[5], (Rec{40, 0, 0, A}));
  EXPECT_EQ(r[6], (Rec{0, 0, 0, C}));
}

TEST(Ramps, AStartCurveBeforeALaterReturnToTheStart) {
  // Curve 3 starts again at the contour's first point: the ramp's foot is
  // the end of curve 2, (0, 0), and it climbs back towards (10, 10).
  Contour ct;
  const float pts[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {-10, 0}, {-10, -10}, {0, -10}};
  for (int i = 0; i + 1 < 7; ++i)
    ct.append(tvrtest::segment(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]));
  const Recs r = run(write_ramp_pass, ct, 0.0f, 0.5f, standing_at(0, 0, 0), 0.1f, 0);
  const float q = 5.0f / std::sqrt(2.0f);
  ASSERT_GE(r.size(), 7u);
  EXPECT_EQ(r[0], (Rec{0, 0, 4.5, R}));
  EXPECT_EQ(r[3], (Rec{q, q, 0.5, A}));
  EXPECT_EQ(r[4], (Rec{q, q, 0.5, A}));
  EXPECT_EQ(r[5], (Rec{0, 0, 0, A}));
  EXPECT_EQ(r[6], (Rec{0, 0, 0, C}));
  // As a chain end the contour gets no search: the foot is the end of
  // curve n - 2, (-10, -10).
  ct.set_tolerance(CHAIN_END_MARK);
  const Recs e = run(write_ramp_pass, ct, 0.0f, 0.5f, standing_at(0, 0, 0), 0.1f, 0);
  ASSERT_GE(e.size(), 6u);
  EXPECT_EQ(e[5], (Rec{-10, -10, 0, A}));
}

TEST(Ramps, TheCheckedRampClimbsUntilItsTopIsClearOfThePart) {
  // No part: the first point at or above T is clear; the ramp is not
  // clamped at T.
  EXPECT_EQ(
      run(write_ramp_pass3, tvrtest::square(0, 0, 50), 0.0f, 2.0f, standing_at(50, 50, 5), 0.1f, 0),
      (Recs{{50, 50, 5, A},
            {0, 50, 0, A},
            {0, 0, 0, C},
            {50, 0, 0, C},
            {50, 50, 0, C},
            {0, 50, 0, C},
            {0, 0, 0, C}}));
  // A block of top 7 around P2: the ramp goes on to P1, 10 up.
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(45, 55, 45, 55, 7)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  EXPECT_EQ(
      run(write_ramp_pass3, tvrtest::square(0, 0, 50), 0.0f, 2.0f, standing_at(50, 0, 10), 0.1f, 0),
      (Recs{{50, 0, 10, A},
            {50, 50, 5, A},
            {0, 50, 0, A},
            {0, 0, 0, C},
            {50, 0, 0, C},
            {50, 50, 0, C},
            {0, 50, 0, C},
            {0, 0, 0, C}}));
}

TEST(Ramps, HelixDescendsLapAfterLap) {
  // Ring: P1 (10, 0), P2, P3, P0 of a square of side 10; 40 a lap.
  const Contour sq = tvrtest::square(0, 0, 10);
  {
    tvrtest::RecordStream file;
    PassState ps = standing_at(10, 0, 1);
    int first_pass = 0;
    write_helix_pass(file.stream(), sq, 0.0f, 1.0f, kLink, ps, first_pass, 0.05f, 0.1f, 0.0f);
    EXPECT_EQ(file.records(), (Recs{{10, 0, 1, C},
                                    {10, 10, 0.5, C},
                                    {0, 10, 0, C},
                                    {0, 0, 0, C},
                                    {10, 0, 0, C},
                                    {10, 10, 0, C},
                                    {0, 10, 0, C},
                                    {0, 0, 0, C}}));
    EXPECT_EQ(ps.last_x, 0.0f);
    EXPECT_EQ(ps.last_y, 0.0f);
    EXPECT_FLOAT_EQ(ps.dir_y, -1.0f);
  }
  {
    // A lap descends at most 0.25.
    tvrtest::RecordStream file;
    PassState ps = standing_at(10, 0, 1);
    int first_pass = 0;
    write_helix_pass(file.stream(), sq, 0.0f, 1.0f, kLink, ps, first_pass, 0.05f, 0.1f, 0.25f);
    const Recs r = file.records();
    ASSERT_GT(r.size(), 17u);
    for (size_t i = 1; i < r.size(); ++i) {
      EXPECT_LE(r[i].z, r[i - 1].z);
      if (i >= 4) {
        EXPECT_LE(r[i - 4].z - r[i].z, 0.25 + 1e-6) << i;
      }
    }
    EXPECT_EQ(r[4], (Rec{10, 0, 0.75, C}));
    EXPECT_EQ(r.back(), (Rec{0, 0, 0, C}));
  }
  // No helix for a slope of 0: the plain pass.
  tvrtest::RecordStream file;
  PassState ps = standing_at(100, 0, 3);
  int first_pass = 1;
  write_helix_pass(file.stream(), sq, 3.0f, 1.0f, kLink, ps, first_pass, 0.0f, 0.1f, 0.0f);
  EXPECT_EQ(file.records(), plain(sq, 3.0f, standing_at(100, 0, 3)));
}

TEST(Ramps, SmallContour) {
  Contour tall;  // 6 x 12, the long sides of two curves of 6
  const float pts[][2] = {{0, 0}, {6, 0}, {6, 6}, {6, 12}, {0, 12}, {0, 6}, {0, 0}};
  for (int i = 0; i + 1 < 7; ++i)
    tall.append(tvrtest::segment(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]));
  Contour long_one;
  long_one.append(tvrtest::segment(0, 0, 11, 0));
  const struct {
    const char* what;
    Contour ct;
    int expected;
  } cases[] = {
      {"6 x 6 square", tvrtest::square(0, 0, 6), 1},
      {"6 x 12 of 6-long curves", tall, 0},
      {"one 11-long curve", long_one, 0},
      {"a square of exactly the size", tvrtest::square(-3, -3, 10), 1},
      {"no curves", Contour(), 1},
  };
  for (const auto& k : cases) EXPECT_EQ(small_contour(k.ct, 10.0f), k.expected) << k.what;
}

TEST(Ramps, EntrySlopeUsesTheSystemsPi) {
  EXPECT_EQ(entry_slope(45.0f), static_cast<float>(std::tan(45.0 * 3.14 / 180.0)));
  EXPECT_LT(entry_slope(45.0f), 1.0f);  // 3.14, not the full value of pi
  EXPECT_EQ(entry_slope(0.0f), 0.0f);
  EXPECT_LT(entry_slope(95.0f), 0.0f);
  EXPECT_GT(entry_slope(90.0f), 1000.0f);
}

}  // namespace
