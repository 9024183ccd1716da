// Chaining of a level's curves: the simplification passes, the join of the
// two halves of a piece, the chaining rules, the rewritten file's bytes,
// the nearest-first reordering and the full tables.

#include "offsetloops/chainage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "numeric/trterror.h"
#include "recio/unit.h"
#include "tests/support/contourwriters.h"
#include "tests/support/curvewriters.h"
#include "tests/support/files.h"
#include "tests/support/numericwriters.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"

namespace {

using curvewriters::Chain;
using curvewriters::Line;
using curvewriters::Piece;
using curvewriters::Rec3;

// Runs chainage() on real files: the constructor writes the parameter files, chain() writes a
// curve file, calls the module and reads the same path back. Input and output share that path, so
// a test cannot look at its input once the module has run.
class Chaining : public ::testing::Test {
 protected:
  Chaining() : env(TVR_SOURCE_DIR "/install") {
    // The fast style forks the child straight from the running test, so EXPECT_EXIT works on the
    // files already written here; the threadsafe style would start the program again and build
    // this fixture a second time.
    GTEST_FLAG_SET(death_test_style, "fast");
    trt_reset_for_tests();
    contourwriters::write_opt01(env.tmp_file("opt01"), contourwriters::Opt01Form::List1, 1.0f);
    curvewriters::write_dmax(env.tmp_file("dmax.dat"), 0.015f, 40);
    // The counter is one above the number in the curve file's name: 1 selects c0, just as 13
    // selects c12 in LevelFromCounterAndHeaderOnlyFile.
    offsetwriters::write_counter(env.tmp_file("indice.dat"), 1);
  }
  ~Chaining() override {
    // Units outlive the fixture, so one left open would carry over into the next test. This body
    // runs before env is destroyed, which means the units are closed while the test's directory
    // object still exists.
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
  }

  std::string c0() const { return env.tmp_file("c0"); }

  // Uses EXPECT_TRUE because gtest's fatal assertions need a function returning void. An
  // unreadable result is reported and comes back as an empty vector, so callers check the size
  // before they index it.
  std::vector<Chain> chain(const std::vector<Piece>& pieces) {
    curvewriters::write_curve_file(c0(), pieces, 2.0f);
    chainage();
    auto chains = curvewriters::read_chains(c0());
    EXPECT_TRUE(chains.has_value());
    return chains.value_or(std::vector<Chain>{});
  }

  TestEnv env;
};

WorkRun make_run(const Line& pts) {
  WorkRun r;
  for (const Rec3& p : pts) {
    r.x.push_back(p.x);
    r.y.push_back(p.y);
    r.z.push_back(p.z);
  }
  return r;
}

// simpli reports the new length through m, so only the first m entries belong to the result.
Line points_of(const WorkRun& r, int m) {
  Line out;
  for (int i = 0; i < m; ++i) out.push_back(Rec3{r.x[i], r.y[i], r.z[i]});
  return out;
}

// A piece traced from the first point of the run in one direction only: its
// second half is the start point alone.
Piece one_way(const Line& pts, float sign = 1.0f) { return Piece{pts, {pts.front()}, sign}; }

// A zigzag that no simplification pass thins.
Line zigzag(Rec3 a, int n) {
  Line out;
  // Each inner point lies 1.0 off the chord between its two neighbours, far above the 0.015 the
  // fixture puts in dmax.dat, so the number of points asked for is also the number that reaches
  // the tables.
  for (int i = 0; i < n; ++i)
    out.push_back(Rec3{a.x + 0.5f * static_cast<float>(i), a.y + static_cast<float>(i % 2), a.z});
  return out;
}

// On a straight run the distance test drops nothing, so the span alone decides what stays: a chord
// may advance by at most that many points before one is kept.
TEST(Simplification, StraightRunKeepsEveryTwentiethThenSpanThenEnds) {
  WorkRun r = make_run(curvewriters::run({0, 0, 0}, 1000, 0.01f, 0.0f));
  int m = 1000;
  simpli(r, m, 0.015f, 20);
  // Points 0, 20, ..., 980 make 50, and the last point, 999, is added although it is only 19
  // further on.
  ASSERT_EQ(m, 51);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(r.x[k], 0.01f * static_cast<float>(20 * k)) << k;
  EXPECT_EQ(r.x[50], 0.01f * 999.0f);
  simpli(r, m, 0.005f, 40);
  // The span now counts points of the thinned run: index 40 was point 20 * 40 = 800, and only 10
  // points follow it, so the next one kept is the end.
  ASSERT_EQ(m, 3);
  EXPECT_EQ(r.x[1], 0.01f * 800.0f);  // point 41 of the 51
  EXPECT_EQ(r.x[2], 0.01f * 999.0f);
  simpli(r, m, 0.001f, 20);
  ASSERT_EQ(m, 2);
  EXPECT_EQ(r.x[0], 0.0f);
  EXPECT_EQ(r.x[1], 0.01f * 999.0f);
}

// The tolerance is inclusive: a point 0.5 off its chord is dropped at 0.5 and kept at 0.49. Runs
// of one or two points have no inner point and come back unchanged.
TEST(Simplification, TableOfChords) {
  struct Case {
    const char* what;
    Line in;
    float tol;
    int span;
    Line out;
  };
  // In the separator-like case all points lie on y = 0, so distance alone would leave just the two
  // ends. That (1, 0, 0) survives shows the chord was cut at x = 99999; the 99999 point itself is
  // dropped.
  const std::vector<Case> cases = {
      {"distance equal to the tolerance passes", {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}}, 0.5f, 20, {{0, 0, 0}, {2, 0, 0}}},
      {"distance above the tolerance keeps the point",
       {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}},
       0.49f,
       20,
       {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}}},
      {"a separator-like candidate ends the chord",
       {{0, 0, 0}, {1, 0, 0}, {99999, 0, 0}, {3, 0, 0}, {4, 0, 0}},
       0.001f,
       20,
       {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}},
      {"measured in 3-D", {{0, 0, 0}, {1, 0, 0.5f}, {2, 0, 0}}, 0.4f, 20, {{0, 0, 0}, {1, 0, 0.5f}, {2, 0, 0}}},
      {"two points stay", {{0, 0, 0}, {5, 5, 5}}, 1.0f, 20, {{0, 0, 0}, {5, 5, 5}}},
      {"one point stays", {{1, 2, 3}}, 1.0f, 20, {{1, 2, 3}}},
  };
  for (const Case& c : cases) {
    WorkRun r = make_run(c.in);
    int m = static_cast<int>(c.in.size());
    simpli(r, m, c.tol, c.span);
    EXPECT_EQ(points_of(r, m), c.out) << c.what;
  }
}

TEST(Simplification, DistanceIsToTheInfiniteLine) {
  const float a[3] = {0, 0, 0}, c[3] = {1, 0, 0}, beyond[3] = {5, 1, 0}, p3[3] = {0.5f, 3, 4};
  EXPECT_FLOAT_EQ(dislig(beyond, a, c), 1.0f);  // the segment would give sqrt(17)
  // The 0.5 along the line drops out and y and z both count: sqrt(3 * 3 + 4 * 4) = 5.
  EXPECT_FLOAT_EQ(dislig(p3, a, c), 5.0f);
  EXPECT_FLOAT_EQ(dislig(p3, a, a), std::sqrt(0.25f + 9 + 16));  // coincident: to the point
}

// Both halves of a piece begin with the same start point. Reversing the second and leaving out its
// copy of the start gives one continuous line: 3 + 4 points become 6.
TEST_F(Chaining, JoinReadsSecondHalfBackwardsThenFirstHalf) {
  const Line first = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  const Line second = {{0, 0, 0}, {-1, 1, 0}, {-2, 0, 0}};
  const Line joined = {{-2, 0, 0}, {-1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  const Line other = {{50, 0, 0}, {51, 1, 0}, {52, 0, 0}};
  const std::string sep = tvrtest::separator(1.0f), sepm = tvrtest::separator(-1.0f);
  auto recs = [](const Line& l) {
    std::vector<std::string> out;
    for (const Rec3& r : l) out.push_back(curvewriters::rec(r.x, r.y, r.z));
    return out;
  };
  // Puts the header record, a real and an integer, in front of the parts, so each case spells out
  // just the points and separators that follow it.
  auto cat = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out{tvrtest::reals({0.0f}) + tvrtest::ints({0})};
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::string> payloads;
    std::vector<Line> pieces;
    std::vector<int> signs;
  };
  // A piece's sign is the third value of its separators. With no separator at all the piece still
  // counts and gets sign 1, as the fourth case shows.
  const std::vector<Case> cases = {
      {"two halves", cat({recs(first), {sepm}, recs(second), {sepm}}), {joined}, {-1}},
      {"empty second half", cat({recs(first), {sep, sep}}), {first}, {1}},
      {"separators after the header and doubled between pieces",
       cat({{sep, sep}, recs(first), {sepm}, recs(second), {sepm, sep, sep}, recs(other), {sep, sep}}),
       {joined, other},
       {-1, 1}},
      {"last piece without separators", cat({recs(first)}), {first}, {1}},
      {"last piece with one separator", cat({recs(first), {sepm}, recs(second)}), {joined}, {-1}},
  };
  for (const Case& c : cases) {
    // Written record by record, because the doubled and absent separators of these cases have to
    // be placed exactly.
    curvewriters::write_payloads(c0(), c.payloads);
    PieceStore store;
    lecpieces(store);
    ASSERT_EQ(store.count, static_cast<int>(c.pieces.size())) << c.what;
    for (int k = 0; k < store.count; ++k) {
      Line got;
      // debut and fin are indexed by piece from 0, but the positions they hold count from 1 and
      // include both ends, as the check of debut[0] below confirms.
      for (int i = store.debut[k]; i <= store.fin[k]; ++i) {
        const float* p = store.point(i);
        got.push_back(Rec3{p[0], p[1], p[2]});
      }
      EXPECT_EQ(got, c.pieces[k]) << c.what << " piece " << k;
      EXPECT_EQ(store.sign[k], c.signs[k]) << c.what;
    }
    EXPECT_EQ(store.debut[0], 1) << c.what;
    EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("bidon.tmp"))) << c.what;
  }
}

TEST_F(Chaining, ChainingRules) {
  // A straight piece is thinned to its ends; a V keeps its corner.
  const Piece a = one_way(curvewriters::run({0, 0, 0}, 5, 2.5f, 0));  // (0,0) .. (10,0)
  // up and down mirror each other about y = 0 and both start 1 away from the end of a, so nothing
  // but their order in the file can decide between them.
  const Piece up = one_way({{10, 1, 0}, {11, 5, 0}, {10, 10, 0}});
  const Piece down = one_way({{10, -1, 0}, {11, -5, 0}, {10, -10, 0}});
  // Both ends are sqrt(0.25 + 1), about 1.118, from (10, 0), so the choice of end is a pure tie.
  const Piece vee = one_way({{10.5f, 1, 0}, {12, 0, 0}, {10.5f, -1, 0}});
  const Piece high = one_way({{10, 0.5f, 100}, {11, 5, 100}, {10, 10, 100}});
  // Starts 0.5 from the start of a, while nothing lies near a's other end. The chain can therefore
  // grow only backwards, and it comes out with left reversed in front.
  const Piece left = one_way({{-0.5f, 0, 0}, {-5, 3, 0}, {-10, 5, 0}});
  // The last point stops 0.5 short of the first. Closing the chain repeats the first point, which
  // with() appends to the expected line.
  const Line square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0.5f, 0}};
  const Line square_cw = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0.5f, 0, 0}};
  // The gap is 0.001, and it is its square, 0.000001, that lies under the 0.00001 in the case's
  // name; the first point is then not repeated.
  const Line square_shut = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0.001f, 0}};
  auto with = [](Line l, Rec3 extra) {
    l.push_back(extra);
    return l;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<Chain> chains;
  };
  // The sign expected of a chain is not copied from its pieces: the piece with sign -1 yields a
  // chain with 1, while the closed clockwise square, given sign 1, yields -1.
  const std::vector<Case> cases = {
      {"sign -1 starting a chain is entered at its end",
       {one_way({{0, 0, 0}, {5, 3, 0}, {10, 0, 0}}, -1.0f)},
       {{{{10, 0, 0}, {5, 3, 0}, {0, 0, 0}}, 1.0f}}},
      {"the earlier of two pieces at the same distance wins",
       {a, up, down},
       {{{{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {11, 5, 0}, {10, 10, 0}}, 1.0f}, {down.first, 1.0f}}},
      {"the earlier of two pieces at the same distance wins (other order)",
       {a, down, up},
       {{{{0, 0, 0}, {10, 0, 0}, {10, -1, 0}, {11, -5, 0}, {10, -10, 0}}, 1.0f}, {up.first, 1.0f}}},
      {"equal distance to both ends: entered at the start",
       {a, vee},
       {{{{0, 0, 0}, {10, 0, 0}, {10.5f, 1, 0}, {12, 0, 0}, {10.5f, -1, 0}}, 1.0f}}},
      {"near in XY but 100 apart in Z: not joined", {a, high}, {{{{0, 0, 0}, {10, 0, 0}}, 1.0f}, {high.first, 1.0f}}},
      {"one-piece chain closed at once, first point repeated", {one_way(square)}, {{with(square, {0, 0, 0}), 1.0f}}},
      {"clockwise closed chain", {one_way(square_cw)}, {{with(square_cw, {0, 0, 0}), -1.0f}}},
      {"ends within 0.00001: no repeat", {one_way(square_shut)}, {{square_shut, 1.0f}}},
      {"turned chain: second direction first",
       {a, left},
       {{{{-10, 5, 0}, {-5, 3, 0}, {-0.5f, 0, 0}, {0, 0, 0}, {10, 0, 0}}, 1.0f}}},
  };
  for (const Case& c : cases) {
    // The constructor resets the error state once per test, but this loop calls chainage() once
    // per case.
    trt_reset_for_tests();
    const std::vector<Chain> got = chain(c.pieces);
    ASSERT_EQ(got.size(), c.chains.size()) << c.what;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].points, c.chains[k].points) << c.what << " chain " << k;
      EXPECT_EQ(got[k].z, c.chains[k].z) << c.what << " chain " << k;
    }
    // FullTablesStop finds erreur.tmp after each stop, so its absence here shows that the case ran
    // without such an error.
    EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("erreur.tmp"))) << c.what;
  }
}

// The rewrite, from the record layout: header (2.5, 0, 0), the leading
// separator, the chain's three points, its separator (99999, 99999, 1).
TEST_F(Chaining, RewrittenFileBytes) {
  contourwriters::write_opt01(env.tmp_file("opt01"), contourwriters::Opt01Form::Fixed2, 0.5f);
  // The middle point is 1 off the chord between the ends, so thinning leaves all three points to
  // be written.
  curvewriters::write_curve_file(c0(), {one_way({{0, 0, 1}, {1, 1, 1}, {2, 0, 1}})}, 2.5f);
  chainage();
  // The nine bytes that both separator records begin with; the five that follow differ and are
  // added at each use. It holds no zero byte, so a plain literal is enough.
  const std::string sep = "\x0C\x80\x4F\xC3\x47\x80\x4F\xC3\x47";
  // The explicit lengths are needed because these literals contain zero bytes, at which the
  // constructor without a length would stop.
  const std::string golden = std::string("\x4B", 1) +
                             std::string("\x0C\x00\x00\x20\x40\x00\x00\x00\x00\x00\x00\x00\x00\x0C", 14) +
                             sep + std::string("\x80\x4F\xC3\x47\x0C", 5) +
                             std::string("\x0C\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3F\x0C", 14) +
                             std::string("\x0C\x00\x00\x80\x3F\x00\x00\x80\x3F\x00\x00\x80\x3F\x0C", 14) +
                             std::string("\x0C\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x80\x3F\x0C", 14) +
                             sep + std::string("\x00\x00\x80\x3F\x0C", 5) + std::string("\x82", 1);
  EXPECT_EQ(tvrtest::read_file(c0()), golden);
}

TEST_F(Chaining, LevelFromCounterAndHeaderOnlyFile) {
  offsetwriters::write_counter(env.tmp_file("indice.dat"), 13);
  curvewriters::write_payloads(env.tmp_file("c12"), {tvrtest::ints({2, 0})});
  chainage();
  const auto recs = offsetwriters::read_records(env.tmp_file("c12"));
  ASSERT_TRUE(recs.has_value());
  // Without any piece the file still gets its leading separator, and the header grows from two
  // words to three.
  EXPECT_EQ(*recs, (std::vector<std::string>{tvrtest::ints({2, 0, 0}), tvrtest::separator()}));
}

TEST_F(Chaining, DebugLines) {
  // This marker turns the report on; SelectionRunsAfterChainingWithItsMarker runs without it and
  // captures an empty output.
  offsetwriters::write_marker(env.tmp_file("dbug.dat"));
  testing::internal::CaptureStdout();
  chain({one_way({{0, 0, 0}, {5, 3, 0}, {10, 0, 0}}), one_way({{50, 0, 0}, {55, 3, 0}, {60, 0, 0}})});
  std::fflush(stdout);
  // Six points are three for each piece: the lone start point that one_way() writes as second half
  // is not counted again.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " points:           6\n"
            " sections:          2\n"
            " courbes fermees:            2          2\n"
            " courbes ouvertes:           0          2\n");
}

// Each step goes to the curve with the nearest free end and leaves by its other end. From (10, 0)
// the end (13, 0) is 3 away; from (20, 0) upper and lower tie at 10; from (30, 10) the end of
// lower is 20 away and its start about 22.4.
TEST_F(Chaining, NearestFirstReordering) {
  offsetwriters::write_marker(env.tmp_file("courbe90.tmp"));
  const Line p1 = {{0, 0, 0}, {5, 3, 0}, {10, 0, 0}};
  const Line far = {{100, 0, 0}, {105, 3, 0}, {110, 0, 0}};
  const Line near_end = {{20, 0, 0}, {16, 3, 0}, {13, 0, 0}};     // entered at its end
  const Line upper = {{20, 10, 0}, {25, 13, 0}, {30, 10, 0}};     // as near as lower: earlier wins
  const Line lower = {{20, -10, 0}, {25, -13, 0}, {30, -10, 0}};  // then entered at its end
  curvewriters::write_curve_file(c0(), {one_way(p1), one_way(far), one_way(near_end), one_way(upper), one_way(lower)},
                                 2.0f);
  chainage();
  const auto recs = offsetwriters::read_records(c0());
  ASSERT_TRUE(recs.has_value());
  ASSERT_FALSE(recs->empty());
  // With reordering on, the header has two words, not the three of an ordinary rewrite, and every
  // separator read back below carries 99999 as its third value.
  EXPECT_EQ(recs->front(), tvrtest::ints({2, 0}));
  const auto chains = curvewriters::read_chains(c0());
  ASSERT_TRUE(chains.has_value());
  auto back = [](Line l) { return Line(l.rbegin(), l.rend()); };
  const std::vector<Line> want = {p1, back(near_end), upper, back(lower), far};
  ASSERT_EQ(chains->size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ((*chains)[k].points, want[k]) << k;
    EXPECT_EQ((*chains)[k].z, 99999.0f) << k;
  }
}

// With the marker set, a file holding just its header comes back unchanged: no third header word
// and no leading separator, unlike the ordinary rewrite.
TEST_F(Chaining, NearestFirstOnFileWithoutSections) {
  offsetwriters::write_marker(env.tmp_file("courbe90.tmp"));
  curvewriters::write_payloads(c0(), {tvrtest::ints({2, 0})});
  chainage();
  EXPECT_EQ(offsetwriters::read_records(c0()), (std::vector<std::string>{tvrtest::ints({2, 0})}));
}

TEST_F(Chaining, SelectionRunsAfterChainingWithItsMarker) {
  const Line inside = {{2, 2, 0}, {8, 2, 0}, {8, 8, 0}};
  // The round without the marker has to come first, because tvrnbc.tmp is still there after a run
  // and would switch the selection on.
  for (const bool marker : {false, true}) {
    // An inter.tmp left by an earlier round would satisfy the check below by itself.
    std::remove(env.tmp_file("inter.tmp").c_str());
    if (marker) offsetwriters::write_marker(env.tmp_file("tvrnbc.tmp"));
    curvewriters::write_mini_rectangle(env.tmp_file("mini.tmp"), 0, 0, 10, 10);
    testing::internal::CaptureStdout();
    chain({one_way(inside)});
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), marker ? "  ( ):    1\n" : "") << marker;
    EXPECT_EQ(tvrtest::path_exists(env.tmp_file("inter.tmp")), marker);
    EXPECT_EQ(tvrtest::path_exists(env.tmp_file("tvrnbc.tmp")), marker);
  }
}

// Each full table stops the run with error 100 naming it.
TEST_F(Chaining, FullTablesStop) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
  };
  std::vector<Piece> many;
  // One point per piece keeps the point tables far from full, so the number of pieces is what
  // overflows.
  for (int k = 0; k < 10001; ++k) many.push_back(Piece{{{static_cast<float>(k), 0, 0}}, {}, 1.0f});
  std::vector<Piece> linked;
  // Each piece ends 0.5 before the next one starts, so all link into one chain. Every piece takes
  // two entries, which makes 10002 here.
  for (int k = 0; k < 5001; ++k)
    linked.push_back(one_way({{static_cast<float>(k), 0, 0}, {static_cast<float>(k) + 0.5f, 0, 0}}));
  // The sizes are chosen so that one table fills before the others: 100000 points still fit sec
  // but not c, and three pieces of 70000 fit one by one while their 210000 together overflow cont.
  const std::vector<Case> cases = {
      {"procedure section variable sec", {Piece{zigzag({0, 0, 0}, 100001), {}, 1.0f}}},
      {"procedure lecture variable c", {Piece{zigzag({0, 0, 0}, 100000), {}, 1.0f}}},
      {"procedure lecture variable debut", many},
      {"procedure lecture variable cont",
       {one_way(zigzag({0, 0, 0}, 70000)), one_way(zigzag({0, 5, 0}, 70000)), one_way(zigzag({0, 10, 0}, 70000))}},
      {"procedure tri variable pointeur", linked},
  };
  for (const Case& c : cases) {
    // Removing the log and erreur.tmp makes sure that what is found afterwards comes from this
    // case.
    std::remove(env.tmp_file("tvrerror.prg").c_str());
    std::remove(env.tmp_file("erreur.tmp").c_str());
    trt_reset_for_tests();
    curvewriters::write_curve_file(c0(), c.pieces, 2.0f);
    // chainage() ends a forked child, so the parent's memory is untouched and only files carry the
    // outcome. The exit code is 0 even for this error, which is why the log has to be read.
    EXPECT_EXIT(chainage(), ::testing::ExitedWithCode(0), "") << c.text;
    const std::string log = tvrtest::read_file(env.tmp_file("tvrerror.prg"));
    // The line ending is part of the search: without it "variable c" would also be found in the
    // line for "variable cont".
    EXPECT_NE(log.find(std::string(" Error number  100 : ") + c.text + "\r\n"), std::string::npos) << c.text << log;
    EXPECT_TRUE(tvrtest::path_exists(env.tmp_file("erreur.tmp"))) << c.text;
  }
  // 5000 linked pieces are 10000 entries: still allowed.
  std::remove(env.tmp_file("erreur.tmp").c_str());
  trt_reset_for_tests();
  linked.pop_back();
  EXPECT_EQ(chain(linked).size(), 1u);
}

}  // namespace
