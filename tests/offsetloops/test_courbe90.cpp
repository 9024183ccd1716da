// The segment-centre tracing and the point sort.
#include "offsetloops/courbe90.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numeric/trterror.h"
#include "offsetloops/qsort.h"
#include "recio/transfer.h"
#include "recio/unit.h"
#include "tests/support/centrefixture.h"
#include "tests/support/contourwriters.h"
#include "tests/support/files.h"
#include "tests/support/numericwriters.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"

namespace {

namespace cw = contourwriters;
namespace ow = offsetwriters;
using cw::Rec3;

// A centre point file: direct records of 16 bytes, record 1 the next free
// record, then one point per record in its first 12 bytes.
void write_centres(const std::string& path, const std::vector<Rec3>& pts) {
  std::string bytes(16 * (pts.size() + 1), '\0');
  const std::int32_t next = static_cast<std::int32_t>(pts.size() + 2);
  std::memcpy(&bytes[0], &next, 4);
  for (size_t i = 0; i < pts.size(); ++i) {
    const float v[3] = {pts[i].x, pts[i].y, pts[i].z};
    std::memcpy(&bytes[16 * (i + 1)], v, 12);
  }
  tvrtest::write_file(path, bytes);
}

// The run records of a work file: (first point) per record, checking that
// each record holds its point twice.
std::vector<Rec3> work_points(const std::string& path) {
  const std::string s = tvrtest::read_file(path);
  std::vector<Rec3> out;
  if (s.size() < 32) return out;
  std::int32_t last = 0;
  std::memcpy(&last, s.data(), 4);
  EXPECT_EQ(s.size(), 32u * static_cast<size_t>(last));
  for (int r = 2; r <= last; ++r) {
    float v[6];
    std::memcpy(v, s.data() + 32 * (r - 1), 24);
    EXPECT_TRUE(v[0] == v[3] && v[1] == v[4] && v[2] == v[5]) << "record " << r;
    out.push_back({v[0], v[1], v[2]});
  }
  return out;
}

class Courbe90 : public offsettest::ModuleTest {};

TEST(Triqs, SortsByEachCoordinate) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-50, 50);
  for (int c = 1; c <= 3; ++c) {
    std::vector<float> p(3 * 500);
    for (float& v : p) v = std::round(u(rng));  // many ties
    std::vector<float> before = p;
    triqs(p.data(), 1, 500, c);
    for (int i = 1; i < 500; ++i) ASSERT_LE(p[3 * (i - 1) + c - 1], p[3 * i + c - 1]) << c;
    // Whole points moved: the multiset of triples is unchanged.
    auto triples = [](const std::vector<float>& v) {
      std::vector<std::array<float, 3>> t;
      for (size_t i = 0; i < v.size(); i += 3) t.push_back({v[i], v[i + 1], v[i + 2]});
      std::sort(t.begin(), t.end());
      return t;
    };
    EXPECT_EQ(triples(p), triples(before));
  }
}

TEST(Triqs, SubrangeOnlyAndDeepStackFallsBack) {
  // Sorted input: each partition leaves a left side one shorter, so the
  // stack grows by one entry per point and passes its limit.
  const int n = 10100;
  std::vector<float> p(3 * (n + 2));
  p[0] = 1e9f;                    // point 1, outside the range
  p[3 * (n + 1)] = -1e9f;         // point n + 2, outside too
  for (int i = 2; i <= n + 1; ++i) p[3 * (i - 1)] = static_cast<float>(i);  // ascending x
  testing::internal::CaptureStdout();
  triqs(p.data(), 2, n + 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " tri traditionnel\n");
  for (int i = 2; i <= n; ++i) ASSERT_LE(p[3 * (i - 1)], p[3 * i]);
  EXPECT_EQ(p[0], 1e9f);
  EXPECT_EQ(p[3 * (n + 1)], -1e9f);
  // A shuffled input of the same size stays within the stack.
  std::mt19937 rng(3);
  std::shuffle(p.begin() + 3, p.begin() + 3 * (n + 1), rng);
  testing::internal::CaptureStdout();
  triqs(p.data(), 2, n + 1, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Courbe90, WorkFilesOrderLinesAndPointsAlongThem) {
  // X centre points: lines x = 1 and x = 2 (one line 0.005 off), given out of order.
  write_centres(tmp("segx.res"), {{2, 5, 0}, {1, 3, 0}, {2.005f, 1, 0}, {1, 2, 0}, {2, 3, 0}});
  write_centres(tmp("segy.res"), {{4, 7, 1}, {3, 6, 1}, {1, 7, 1}});
  int nx = 0, ny = 0;
  prep90(nx, ny, false);
  EXPECT_EQ(nx, 6);
  EXPECT_EQ(ny, 4);
  const std::vector<Rec3> wx = {{1, 2, 0}, {1, 3, 0}, {2.005f, 1, 0}, {2, 3, 0}, {2, 5, 0}};
  const std::vector<Rec3> wy = {{3, 6, 1}, {1, 7, 1}, {4, 7, 1}};
  EXPECT_EQ(work_points(tmp("tvrdx9.res")), wx);
  EXPECT_EQ(work_points(tmp("tvrdy9.res")), wy);
  // The listing: header (2, 0), each point twice and a separator.
  std::vector<std::string> recs = {tvrtest::ints({2, 0})};
  for (const Rec3& p : wx) {
    recs.push_back(tvrtest::reals({p.x, p.y, p.z}));
    recs.push_back(tvrtest::reals({p.x, p.y, p.z}));
    recs.push_back(tvrtest::separator());
  }
  EXPECT_EQ(tvrtest::read_file(tmp("seg1.tmp")), tvrtest::unf_file(recs));
}

TEST_F(Courbe90, SingleAndNoCentrePoint) {
  write_centres(tmp("segx.res"), {{4, 5, 6}});
  write_centres(tmp("segy.res"), {});
  int nx = 0, ny = 0;
  prep90(nx, ny, false);
  EXPECT_EQ(nx, 2);
  EXPECT_EQ(ny, 1);
  EXPECT_EQ(work_points(tmp("tvrdx9.res")), (std::vector<Rec3>{{4, 5, 6}}));
  EXPECT_TRUE(work_points(tmp("tvrdy9.res")).empty());
  // A first record below 2 reads no point.
  std::string bytes(16, '\0');
  tvrtest::write_file(tmp("segy.res"), bytes);
  std::vector<float> pts;
  int count = -1;
  lecseg(tmp("segy.res"), pts, count);
  EXPECT_EQ(count, 0);
}

// The whole step: opt01, counter 1, centre points.
class Courbe90Run : public Courbe90 {
 protected:
  void run(const std::vector<Rec3>& xs, const std::vector<Rec3>& ys) {
    cw::write_opt01(tmp("opt01"), cw::Opt01Form::Fixed2, 1.0f);
    ow::write_counter(tmp("indice.dat"), 1);
    write_centres(tmp("segx.res"), xs);
    write_centres(tmp("segy.res"), ys);
    testing::internal::CaptureStdout();
    courbe90();
    console = testing::internal::GetCapturedStdout();
  }
  std::string console;
};

TEST_F(Courbe90Run, CentreLineBecomesOnePieceEachWay) {
  // A centre line along y = 0 crossed by X lines x = 0 .. 5.
  std::vector<Rec3> xs;
  for (int i = 0; i <= 5; ++i) xs.push_back({static_cast<float>(i), 0, 0});
  ow::write_marker(tmp("grille.dat"));
  run(xs, {});
  EXPECT_NE(console.find("  NIV:    0     X1 X2 Y1 Y2       6      0      0      0"), std::string::npos)
      << console;
  auto c = ow::read_curve_file(tmp("c0"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->word1, 2u);
  EXPECT_EQ(c->word2, 0u);
  // Every point written once in one of the two halves, each half ordered.
  const auto pieces = ow::pieces_of(c->records);
  ASSERT_EQ(pieces.size(), 2u);
  // The first half runs from the start to the far end; the second, from
  // the start the other way, has nowhere to go.
  EXPECT_EQ(pieces[0].points, xs);
  EXPECT_EQ(pieces[1].points, (std::vector<Rec3>{{0, 0, 0}}));
  EXPECT_EQ(pieces[0].orientation, -pieces[1].orientation);
  EXPECT_FALSE(tvrtest::path_exists(tmp("tvrdx9.res")));
  EXPECT_FALSE(tvrtest::path_exists(tmp("tvrdy9.res")));
  EXPECT_FALSE(tvrtest::path_exists(tmp("erreur.tmp")));
}

TEST_F(Courbe90Run, TwoPointsThatAreEachOthersOnlyNeighbourAreTracedOnce) {
  // Two centre points on neighbouring X lines, nothing else: neither piece
  // can step. The curve is traced once and the run ends.
  ow::write_marker(tmp("grille.dat"));
  run({{0, 0, 0}, {1, 0.2f, 0}}, {});
  auto c = ow::read_curve_file(tmp("c0"));
  ASSERT_TRUE(c);
  const auto pieces = ow::pieces_of(c->records);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].points, (std::vector<Rec3>{{0, 0, 0}, {1, 0.2f, 0}}));
  EXPECT_EQ(pieces[1].points, (std::vector<Rec3>{{0, 0, 0}}));
  // Neither point is left free for the residue.
  EXPECT_EQ(tvrtest::read_file(tmp("residu.tmp")), tvrtest::unf_file({tvrtest::separator()}));
}

TEST_F(Courbe90Run, SecondPieceThatCannotStepReleasesTheStart) {
  // Points on X lines 0, 1, 2 along y = 0: the start (x = 0) has its
  // neighbour at x = 1; the first piece steps on to x = 2, the second
  // cannot step from x = 0 and leaves it free, so it goes to the residue.
  ow::write_marker(tmp("grille.dat"));
  run({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {});
  auto c = ow::read_curve_file(tmp("c0"));
  ASSERT_TRUE(c);
  const auto pieces = ow::pieces_of(c->records);
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].points, (std::vector<Rec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(pieces[1].points, (std::vector<Rec3>{{0, 0, 0}}));
  // Released: the start and the end of the first piece go to the residue.
  const std::string p0 = tvrtest::reals({0, 0, 0}), p2 = tvrtest::reals({2, 0, 0}), sep = tvrtest::separator();
  EXPECT_EQ(tvrtest::read_file(tmp("residu.tmp")), tvrtest::unf_file({sep, p0, p0, sep, p2, p2, sep}));
}

}  // namespace
