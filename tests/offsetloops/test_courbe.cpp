// Tracing primitives on small hand-made lists, the curve file writers and
// the level counter.
#include "offsetloops/courbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "numeric/trterror.h"
#include "recio/unit.h"
#include "tests/support/centrefixture.h"
#include "tests/support/files.h"
#include "tests/support/numericwriters.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"

namespace {

using offsetwriters::Rec3;
using tvrtest::ints;
using tvrtest::reals;
using tvrtest::unf_file;

// Gives each test its own point lists. Lists are numbered 1 to 4 and their points from 1, while
// the count array is indexed from 0, hence the l - 1 in fill().
class Courbe : public offsettest::ModuleTest {
 protected:
  // Fills list l with the points (in the given order) and frees them all.
  void fill(int l, const std::vector<Rec3>& pts) {
    // Setting the count to 0 lets one test fill a list again and again; the closing loop frees the
    // points, so flags left by the previous case do not leak in.
    s.count[l - 1] = 0;
    for (const Rec3& p : pts) {
      const float q[3] = {p.x, p.y, p.z};
      ASSERT_TRUE(s.append(l, q));
    }
    for (int i = 1; i <= s.count[l - 1]; ++i) s.set_free(l, i, true);
  }

  // Opens the curve unit on a file of the test and returns its path.
  std::string open_curve() {
    // Replace discards what an earlier call in the same test wrote, so a second open_curve()
    // starts from an empty file. The caller closes the unit before reading the path.
    const std::string path = env.tmp_file("curve");
    EXPECT_EQ(recio::open(CURVE_UNIT, path, recio::FileStatus::Replace, recio::Access::Sequential,
                          recio::Form::Unformatted),
              recio::IO_OK);
    return path;
  }

  std::unique_ptr<Seg> owned = std::make_unique<Seg>();  // large: on the heap
  // Bound to *owned, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  Seg& s = *owned;
};

TEST_F(Courbe, CurveFileNamesHaveNoBlanks) {
  EXPECT_EQ(curve_file_name(0), "$TMP/c0");
  EXPECT_EQ(curve_file_name(12), "$TMP/c12");
  EXPECT_EQ(curve_file_name(-1), "$TMP/c-1");
}

TEST_F(Courbe, LevelCounterIsOneListDirectedInteger) {
  write_level_counter(7);
  EXPECT_EQ(tvrtest::read_file(env.tmp_file("indice.dat")), "           7\r\n");
  offsetwriters::write_counter(env.tmp_file("indice.dat"), -3);
  EXPECT_EQ(read_level_counter(), -3);
  tvrtest::write_file(env.tmp_file("indice.dat"), "  42\n");  // LF and a short field read alike
  EXPECT_EQ(read_level_counter(), 42);
}

// This stops with exit code 1 and a message on stderr, unlike the numbered table errors, which end
// with code 0.
TEST_F(Courbe, MissingLevelCounterIsARunTimeError) {
  EXPECT_EXIT(read_level_counter(), ::testing::ExitedWithCode(1), "run-time error ");
}

TEST_F(Courbe, CurveFileWritersGiveTheRecordLayout) {
  open_curve_file(4);
  write_curve_header(CURVE_UNIT, 1.5f);
  const float p[3] = {1, 2, 3};
  write_curve_point(CURVE_UNIT, p);
  write_curve_separator(CURVE_UNIT, -1.0f);
  recio::close(CURVE_UNIT);
  EXPECT_EQ(tvrtest::read_file(env.tmp_file("c4")),
            unf_file({reals({1.5f}) + ints({0}), reals({1, 2, 3}), tvrtest::separator(-1.0f)}));
  open_curve_file(4);  // written new
  // The value 2 is stored as an integer word, whereas 1.5 above was stored as a real.
  write_curve_header(CURVE_UNIT, 2);
  recio::close(CURVE_UNIT);
  EXPECT_EQ(tvrtest::read_file(env.tmp_file("c4")), unf_file({ints({2, 0})}));
  // The test is a strict comparison with 99998, so a separator's 99999 passes with room to spare
  // and 99998 itself counts as a coordinate.
  EXPECT_TRUE(is_curve_separator(99998.5f));
  EXPECT_FALSE(is_curve_separator(99998.0f));
}

TEST_F(Courbe, InitflagFreesCountedPointsAndNamesTheModule) {
  fill(2, {{0, 0, 0}, {1, 0, 0}});
  s.set_free(2, 1, false);
  s.set_free(2, 3, false);  // beyond the count: untouched
  initflag(s);
  EXPECT_TRUE(s.is_free(2, 1));
  EXPECT_TRUE(s.is_free(2, 2));
  EXPECT_FALSE(s.is_free(2, 3));
  EXPECT_EQ(std::string(tvrsccs(), 31), "@(#)courbe\t1.1 12/26/26 TALVOR ");
}

// dicho gives a starting index for a forward scan in a list sorted by x. It may start too early,
// but must not skip a point that reaches the value; the loop checks just that, not an exact
// position.
TEST_F(Courbe, DichoStartsBeforeTheFirstPointReachingTheValue) {
  EXPECT_EQ(dicho(s, 1, 5.0f), 1);  // empty list
  fill(1, {{3, 0, 0}});
  EXPECT_EQ(dicho(s, 1, 5.0f), 1);
  std::vector<Rec3> pts;
  // Integer division puts points 1 to 4 on x = 0, 5 to 8 on x = 1 and so on up to x = 9. For the
  // value 3, twelve points lie below, so any start from 1 to 13 is right.
  for (int i = 0; i < 40; ++i) pts.push_back({static_cast<float>(i / 4), 0, 0});  // four per line
  fill(1, pts);
  for (float v : {-1.0f, 0.0f, 0.5f, 3.0f, 5.0f, 9.0f, 20.0f}) {
    const int start = dicho(s, 1, v);
    ASSERT_GE(start, 1);
    for (int i = 1; i < start; ++i) EXPECT_LT(s.at(1, i)[0], v) << "value " << v << " start " << start;
  }
}

// Ties go to the earlier entry: voisin follows the order of the list, plusproche the order of the
// candidate array.
TEST_F(Courbe, VoisinAndPlusprocheTakeTheFirstOfEqualDistances) {
  const float P[3] = {0, 0, 0};
  struct Case {
    std::vector<Rec3> pts;
    int want;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {1, 1, 0}, {1, -1, 0}}, 2},
      {{{0, 0, 0}, {1, -1, 0}, {1, 1, 0}}, 2},
      {{{0, 0, 0}, {0.005f, 0.1f, 0}, {1, 0.5f, 0}, {1, -0.5f, 0}}, 3},  // same line never
      {{{0, 0, 0}, {1.02f, 0, 0}}, 0},                                     // beyond w = 1.01
      {{{0, 0, 0}, {0.5f, 1.02f, 0}}, 0},                                  // across beyond w
  };
  for (const Case& c : cases) {
    fill(1, c.pts);
    // Starting from -1 shows that voisin itself writes the 0 meaning no neighbour; the distance is
    // then 999.
    int found = -1;
    float dist = 0;
    voisin(s, 1, P, found, dist, 1.01f, 1);
    EXPECT_EQ(found, c.want);
    if (found == 0) {
      EXPECT_EQ(dist, 999.0f);
    }
  }
  fill(1, {{0, 0, 0}, {1, 1, 0}, {1, -1, 0}, {0, 1, 1}});
  // All three candidates are at squared distance 2 from P, so 3 wins because it is named first,
  // not because of its index.
  const int cand[] = {3, 2, 4};
  int found = 0;
  plusproche(found, P, s, 1, cand, 3);
  EXPECT_EQ(found, 3);
  found = 7;
  // With no candidates the result keeps the value the caller had put there.
  plusproche(found, P, s, 1, cand, 0);
  EXPECT_EQ(found, 7);
}

TEST_F(Courbe, CosangKeepsTurnsUpToSixtyDegrees) {
  // V is the previous point, not a direction: the step arriving at P is P - V = (1, 0, 0). The
  // last two arguments of cosang are the step that leaves.
  const float V[3] = {-1, 0, 0}, P[3] = {0, 0, 0};
  EXPECT_FLOAT_EQ(cosang(V, P, 2, 0), 1.0f);
  EXPECT_NEAR(cosang(V, P, 1, 1.7f), 0.507f, 0.001f);
  // A slope of 1.7 gives 1 / sqrt(3.89) = 0.507, just above cos 60 = 0.5; 1.8 gives about 0.486
  // and is refused. The refusal value -1 also covers a zero step before or after, where no angle
  // exists.
  EXPECT_EQ(cosang(V, P, 1, 1.8f), -1.0f);
  EXPECT_EQ(cosang(V, P, -1, 0), -1.0f);
  EXPECT_EQ(cosang(P, P, 1, 0), -1.0f);  // no previous step
  EXPECT_EQ(cosang(V, P, 0, 0), -1.0f);
}

TEST_F(Courbe, SuivantRefusesSharpTurnsHoweverNear) {
  // Coming from the left along y = 0: a near point turning 70 degrees, a
  // farther one straight on.
  const float V[3] = {-1, 0, 0}, P[3] = {0, 0, 0};
  // Point 2 is about 0.95 away with a cosine of 0.32; point 3 is about 1.22 away with a cosine of
  // 0.99. The angle is judged before the distance, so point 3 wins.
  fill(1, {{0, 0, 0}, {0.3f, 0.9f, 0}, {1.2f, 0.2f, 0}});
  int found = 0;
  float dist = 999;
  suivant(s, 1, V, P, found, dist, 1.01f, 0.1f, 1);
  EXPECT_EQ(found, 3);
  // A point refused for its angle stays free and can still be used by another curve.
  EXPECT_TRUE(s.is_free(1, 2));
  fill(1, {{0, 0, 0}, {0.3f, 0.9f, 0}});
  found = -1;
  suivant(s, 1, V, P, found, dist, 1.01f, 0.1f, 1);
  EXPECT_EQ(found, 0);
}

TEST_F(Courbe, SuivantAbsorbsNearPointsOnlyInModeOne) {
  const float V[3] = {-1, 0, 0}, P[3] = {0, 0, 0};
  // d = 1: the threshold is 0.03 in mode 1 (3 m^2, m = 0.1).
  struct Case {
    float x;
    int mode;
    bool absorbed;
  };
  // The threshold applies to the squared distance: 0.17 gives 0.0289 and is absorbed, 0.18 gives
  // 0.0324 and is not. In mode 0 even 0.02 is taken as the next point.
  const Case cases[] = {{0.17f, 1, true}, {0.18f, 1, false}, {0.17f, 0, false}, {0.02f, 0, false}};
  for (const Case& c : cases) {
    fill(1, {{0, 0, 0}, {c.x, 0, 0}, {1, 0, 0}});
    int found = 0;
    float dist = 999;
    suivant(s, 1, V, P, found, dist, 1.01f, 0.1f, c.mode);
    EXPECT_EQ(!s.is_free(1, 2), c.absorbed) << c.x << " mode " << c.mode;
    // An absorbed point is marked used and passed over, so the search goes on to point 3.
    EXPECT_EQ(found, c.absorbed ? 3 : 2) << c.x << " mode " << c.mode;
  }
}

TEST_F(Courbe, SuivantNeverTakesAPointOfTheSameLine) {
  const float V[3] = {0, -1, 0}, P[3] = {0, 0, 0};
  // Both neighbours lie 0.5 straight ahead, which distance and angle would accept. Their x differs
  // from P by just 0.009, so they count as the same line, are not taken and stay free.
  fill(1, {{-0.009f, 0.5f, 0}, {0, 0, 0}, {0.009f, 0.5f, 0}});
  int found = -1;
  float dist = 999;
  suivant(s, 1, V, P, found, dist, 1.01f, 0.1f, 1);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(s.is_free(1, 1));
  EXPECT_TRUE(s.is_free(1, 3));
}

// The crossing list belongs to the other pair: 3 or 4 for a step in lists 1 and 2, and 1 or 2 for
// a step in lists 3 and 4. Which of the two depends on the list and on whether one coordinate
// rises or falls with the other.
TEST_F(Courbe, ChoixcrNamesTheCrossList) {
  struct Case {
    int list;
    Rec3 a, b;
    int cross;
  };
  // 0.5 and 0.625 are exact in binary, so the rows with a change of exactly m really test
  // equality.
  const float m = 0.5f;
  const Case cases[] = {
      {1, {0, 0, 0}, {1, 0.5f, 0}, 0},    // change of exactly m: none
      {1, {0, 0, 0}, {1, -0.5f, 0}, 0},
      {1, {0, 0, 0}, {1, 0.625f, 0}, 4},  // y rises with x
      {2, {0, 0, 0}, {1, 0.625f, 0}, 3},
      {1, {1, 0.625f, 0}, {0, 0, 0}, 4},  // either order
      {1, {0, 0, 0}, {1, -0.625f, 0}, 3},
      {2, {0, 0, 0}, {1, -0.625f, 0}, 4},
      {3, {0, 0, 0}, {0.625f, 1, 0}, 2},  // x rises with y
      {4, {0, 0, 0}, {0.625f, 1, 0}, 1},
      {3, {0, 0, 0}, {-0.625f, 1, 0}, 1},
      {4, {0, 0, 0}, {-0.625f, 1, 0}, 2},
      {3, {0, 0, 0}, {0.5f, 1, 0}, 0},
  };
  for (const Case& c : cases) {
    const float A[3] = {c.a.x, c.a.y, c.a.z}, B[3] = {c.b.x, c.b.y, c.b.z};
    int cross = -1, crossing = -1;
    choixcr(c.list, A, B, cross, crossing, m);
    EXPECT_EQ(cross, c.cross) << "list " << c.list << " to " << c.b.x << "," << c.b.y;
    EXPECT_EQ(crossing, c.cross != 0 ? 1 : 0);
  }
}

TEST_F(Courbe, EntrecrRecordsAtMostFiveAndAbsorbsNearEnds) {
  // A step from (0, 0) to (2, 3) across Y lines y = 0.5, 0.9, ...
  const float A[3] = {0, 0, 0}, B[3] = {2, 3, 0};
  // Its squared distance to A is 0.0125, under 3 * 0.2 * 0.2 = 0.12; the next point, (0, 0.5),
  // gives 0.25 and is therefore recorded instead.
  std::vector<Rec3> pts{{0.05f, 0.1f, 0}};  // within sqrt(3) m of A: absorbed
  for (int k = 0; k < 7; ++k) pts.push_back({0.3f * static_cast<float>(k), 0.5f + 0.4f * static_cast<float>(k), 0});
  pts.push_back({1, 3.5f, 0});  // outside the box (m = 0.2)
  fill(4, pts);
  int idx[ENTRECR_MAX];
  float dist[ENTRECR_MAX];
  int count = -1;
  entrecr(s, 4, A, B, idx, dist, count, 0.2f);
  // Seven points lie in the box, but the arrays hold five, so the first five in list order, 2 to
  // 6, are returned and the rest dropped without notice.
  EXPECT_EQ(count, 5);
  EXPECT_FALSE(s.is_free(4, 1));
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(idx[k], k + 2);
    // The distances are squared and measured from A, which is what ecrcr later compares.
    EXPECT_FLOAT_EQ(dist[k], s.at(4, k + 2)[0] * s.at(4, k + 2)[0] + s.at(4, k + 2)[1] * s.at(4, k + 2)[1]);
    EXPECT_TRUE(s.is_free(4, k + 2));
  }
  // videcr marks what it records as used and writes nothing.
  fill(3, {{1, 1.5f, 0}});
  fill(4, {{1, 1, 0}, {1, 2, 0}});
  count = -1;
  // For a step in list 1 both crossing lists, 3 and 4, are cleared, and the count comes back as 0.
  videcr(s, 1, A, B, count, 0.2f);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(s.is_free(3, 1));
  EXPECT_FALSE(s.is_free(4, 1));
  EXPECT_FALSE(s.is_free(4, 2));
}

TEST_F(Courbe, EcrcrWritesTheNearerCrossingFirst) {
  fill(3, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
  const std::string path = open_curve();
  // The indices and distances run in parallel: point 2 with 8, point 1 with 2. ecrcr has to swap
  // the pair so that the curve runs forward along the step.
  const int farther_first[] = {2, 1};
  const float dist[] = {8, 2};
  ecrcr(s, 3, farther_first, dist, 2);
  const int one[] = {3};
  ecrcr(s, 3, one, dist, 1);
  recio::close(CURVE_UNIT);
  EXPECT_EQ(tvrtest::read_file(path), unf_file({reals({1, 1, 0}), reals({2, 2, 0}), reals({3, 3, 0})}));
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(s.is_free(3, i));

  fill(3, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
  const std::string again = open_curve();
  const int three[] = {1, 2, 3};
  ecrcr(s, 3, three, dist, 3);  // three or more: nothing
  recio::close(CURVE_UNIT);
  EXPECT_EQ(tvrtest::read_file(again), unf_file({}));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(s.is_free(3, i));
}

TEST_F(Courbe, SensdepAndPaircr) {
  // The size of the result is the last argument and its sign tells the side. Lists 2 and 3 give
  // plus for a greater coordinate, lists 1 and 4 give minus; equal coordinates count as not
  // greater, hence -1 for list 2 and 2 for list 4.
  const float S[3] = {0, 0, 0}, right_up[3] = {1, 1, 0}, left_down[3] = {-1, -1, 0};
  EXPECT_EQ(sensdep(S, left_down, 1, 1), 1);
  EXPECT_EQ(sensdep(S, right_up, 1, 1), -1);
  EXPECT_EQ(sensdep(S, right_up, 2, 1), 1);
  EXPECT_EQ(sensdep(S, S, 2, 1), -1);
  EXPECT_EQ(sensdep(S, right_up, 3, 2), 2);
  EXPECT_EQ(sensdep(S, S, 4, 2), 2);
  EXPECT_EQ(sensdep(S, right_up, 4, 2), -2);
  int a = 0, b = 0;
  paircr(2, a, b);
  // Packs both results into one number: 34 means lists 3 and 4.
  EXPECT_EQ(a * 10 + b, 34);
  paircr(3, a, b);
  EXPECT_EQ(a * 10 + b, 12);
}

TEST_F(Courbe, UniciteCountsFreeCrossPointsOfTheStartCell) {
  // X list start P = (5, 2.5), c = 1: x in [4.999, 6.001]; cells of the y
  // of Y1's first point (0): j = 2, y in [1.999, 3.001].
  const float P[3] = {5, 2.5f, 0};
  struct Case {
    std::vector<Rec3> y1, y2;
    int want;
  };
  // Y1 and Y2 are counted together: one point in the cell gives 999, two give 0, whether they
  // share a list or not. The point (0, 0, 0) is there to fix the origin of the cells.
  const Case cases[] = {
      {{{0, 0, 0}, {5.5f, 2.2f, 0}}, {}, 999},
      {{{0, 0, 0}, {5.5f, 2.2f, 0}}, {{5.9f, 2.9f, 0}}, 0},
      {{{0, 0, 0}, {5.5f, 2.2f, 0}, {5.6f, 2.6f, 0}}, {}, 0},
      {{{0, 0, 0}, {5.5f, 2.2f, 0}}, {{6.1f, 2.9f, 0}}, 999},  // beyond the X range
      {{{0, 0, 0}, {5.5f, 2.2f, 0}}, {{5.5f, 3.1f, 0}}, 999},  // next cell
  };
  for (const Case& c : cases) {
    fill(3, c.y1);
    fill(4, c.y2);
    EXPECT_EQ(unicite(s, 1, P, 1.0f), c.want);
  }
  fill(3, {{0, 0, 0}, {5.5f, 2.2f, 0}, {5.6f, 2.6f, 0}});
  s.set_free(3, 3, false);  // used points do not count
  fill(4, {});
  EXPECT_EQ(unicite(s, 1, P, 1.0f), 999);
}

TEST_F(Courbe, IsoleDropsPointsWithoutANeighbourOnAnotherLine) {
  // d = 1: neighbours within sqrt(10) on lines within 1.02, across within 3.
  fill(1, {{0, 0, 0}, {0, 50, 0}, {1, 2.9f, 0}, {1, 50, 0}, {1.005f, 60, 0}, {3, 0, 0}});
  testing::internal::CaptureStdout();
  isole(s, 1, 3.0f, 1.0f, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " points elimines:           2          6\n");
  const bool kept[] = {true, true, true, true, false, false};
  // Dropping a point clears its free flag and leaves its place in the list, so the other indices
  // stay valid.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(s.is_free(1, i), kept[i - 1]) << i;
}

TEST_F(Courbe, DepartWritesStartCrossingsAndNeighbour) {
  // X1 points on lines x = 0 and x = 1 with a rise of 0.5 (m = 0.1): the
  // step crosses Y2, whose point between them is written in between.
  fill(1, {{0, 0, 0}, {1, 0.5f, 0}});
  fill(3, {});
  fill(4, {{0.5f, 0.25f, 0}});
  fill(2, {});
  const std::string path = open_curve();
  SearchResults r;
  Start st;
  ASSERT_TRUE(depart(s, r, st, 1.01f, 0.1f, 1.0f, 1.0f));
  recio::close(CURVE_UNIT);
  EXPECT_EQ(st.list, 1);
  EXPECT_EQ(st.s_index, 1);
  EXPECT_EQ(st.n_index, 2);
  EXPECT_EQ(st.orientation, -1.0f);
  EXPECT_EQ(tvrtest::read_file(path),
            unf_file({reals({0, 0, 0}), reals({0.5f, 0.25f, 0}), reals({1, 0.5f, 0})}));
  EXPECT_FALSE(s.is_free(1, 1));
  EXPECT_FALSE(s.is_free(1, 2));
  EXPECT_FALSE(s.is_free(4, 1));
  // depart writes to the curve unit, so the unit is opened again before the next calls.
  open_curve();
  EXPECT_FALSE(depart(s, r, st, 1.01f, 0.1f, 1.0f, 1.0f));  // nothing free left with a neighbour
  // A lone point is never a start and stays free.
  fill(1, {{0, 0, 0}});
  EXPECT_FALSE(depart(s, r, st, 1.01f, 0.1f, 1.0f, 1.0f));
  EXPECT_TRUE(s.is_free(1, 1));
}

TEST_F(Courbe, DepartWritesNoCrossingWhenThereAreMoreThanTwo) {
  // d = 10 (w = 10.1, m = 1): the step from (0, 0) to (5, 5) crosses three
  // Y2 points.
  fill(1, {{0, 0, 0}, {5, 5, 0}});
  fill(2, {});
  fill(3, {});
  // Each of the outer points is 4.5 in squared distance from the nearer end of the step, above 3 *
  // 1 * 1 = 3, so none is absorbed and all three are counted as crossings.
  fill(4, {{1.5f, 1.5f, 0}, {2.5f, 2.5f, 0}, {3.5f, 3.5f, 0}});
  const std::string path = open_curve();
  SearchResults r;
  Start st;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(depart(s, r, st, 10.1f, 1.0f, 10.0f, 1.0f));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " nbsol > 2 ????\n");
  recio::close(CURVE_UNIT);
  EXPECT_EQ(tvrtest::read_file(path), unf_file({reals({0, 0, 0}), reals({5, 5, 0})}));
  // Crossings that are not written stay free, so a later curve can still take them.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(s.is_free(4, i));
}

TEST_F(Courbe, RetourGoesBackToTheStart) {
  const std::string path = open_curve();
  const float S[3] = {1, 2, 3}, F[3] = {4, 5, 6};
  float V[3] = {0, 0, 0}, P[3] = {0, 0, 0};
  // Prepares the second half of a curve: the start S becomes the current point again and F the
  // previous one, so tracing leaves on the side away from F. S is written once more, which is the
  // repeated start point that lecpieces drops when it joins the halves.
  retour(S, V, P, F);
  recio::close(CURVE_UNIT);
  EXPECT_EQ(V[0] * 100 + V[1] * 10 + V[2], 456);
  EXPECT_EQ(P[0] * 100 + P[1] * 10 + P[2], 123);
  EXPECT_EQ(tvrtest::read_file(path), unf_file({reals({1, 2, 3})}));
}

TEST_F(Courbe, SurbordMatchesWithinTwoHundredths) {
  using offsetwriters::write_border;
  // bordx1: many points on one line, sorted by x; bordy1: one point.
  std::vector<Rec3> x1;
  // These thirty share x = 4, so finding the right x is not enough: a match may sit anywhere in
  // the group, as the case with y = 29 checks.
  for (int i = 0; i < 30; ++i) x1.push_back({4.0f, static_cast<float>(i), 0});
  x1.push_back({6.0f, 0, 0});
  write_border(env.tmp_file("bordx1"), x1);
  write_border(env.tmp_file("bordy1"), {{1, 1, 1}});
  auto owned_border = std::make_unique<Border>();
  Border& b = *owned_border;
  lecbord(b);
  // The files are stored one after another, and start[k] is the position, from 1, of the first
  // point of file k + 1. bordx1 fills 1 to 31; an empty file has the same start as the one after
  // it.
  EXPECT_EQ(b.start[0], 1);
  EXPECT_EQ(b.start[1], 32);
  EXPECT_EQ(b.start[2], 32);  // bordx2 missing: no points, nothing reported
  EXPECT_EQ(b.start[3], 33);
  EXPECT_EQ(b.start[4], 33);
  EXPECT_EQ(b.lo[0], 4.0f);
  EXPECT_EQ(b.hi[0], 6.0f);
  // For an empty file lo is above hi, so no coordinate can fall between them.
  EXPECT_EQ(b.lo[1], 99999.0f);
  EXPECT_EQ(b.hi[1], -99999.0f);
  EXPECT_EQ(b.lo[2], 1.0f);
  struct Case {
    Rec3 p;
    int file, coord, want;
  };
  // The tolerance holds in each of the three coordinates and on both sides, 0.0195 matching and
  // 0.0205 not. It widens the file's range too: 3.9805 is below lo = 4 and still matches.
  const Case cases[] = {
      {{4.0f, 0, 0}, 1, 1, 1},          // the first of the points of x = 4
      {{4.0195f, 0, 0}, 1, 1, 1},
      {{3.9805f, 29, 0}, 1, 1, 1},
      {{4.0205f, 0, 0}, 1, 1, 0},
      {{4.0f, 0.5f, 0}, 1, 1, 0},       // between the points in y
      {{4.0f, 0, 0.0205f}, 1, 1, 0},
      {{6.0f, 0, 0}, 1, 1, 1},
      {{6.05f, 0, 0}, 1, 1, 0},         // beyond the file's range
      {{4.0f, 0, 0}, 2, 1, 0},          // an empty file
      {{1.01f, 1.01f, 1.01f}, 3, 2, 1},
      {{1.0f, 1.05f, 1.0f}, 3, 2, 0},
  };
  for (const Case& c : cases) {
    const float p[3] = {c.p.x, c.p.y, c.p.z};
    EXPECT_EQ(surbord(p, b, c.file, c.coord), c.want) << c.p.x << "," << c.p.y << "," << c.p.z;
  }
}

TEST_F(Courbe, TooManyBorderPointsIsErrorHundred) {
  // Each file holds just over half of SEG_MAX; only the two together go past it, so the error
  // shows that the limit applies to the running total.
  std::vector<Rec3> pts(SEG_MAX / 2 + 1, Rec3{1, 1, 1});
  offsetwriters::write_border(env.tmp_file("bordx1"), pts);
  offsetwriters::write_border(env.tmp_file("bordy2"), pts);
  Border& b = border_block();
  const std::string out = env.root_file("console.out");
  // The message goes to stdout, which EXPECT_EXIT does not match, so the child sends it to a file.
  // Exit code 5 would mean that lecbord returned; 0 shows that the error stopped the run.
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        lecbord(b);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(tvrtest::read_file(out).find("Error number  100 : procedure lecbord variable t_bord"),
            std::string::npos);
}

}  // namespace
