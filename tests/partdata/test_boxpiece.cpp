// The part's extent: boxpiece in both modes, the face list grammar, boxent,
// boxdim and the field-7 range, on parts written by the builder and on
// hand-written (also damaged) databases.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/reperes.h"
#include "tests/support/partbuilder.h"
#include "tests/support/testenv.h"

namespace {

using partbuilder::Entity;
using partbuilder::Face;
using partbuilder::Point;
using partbuilder::raw::direct_file;
using Box = std::vector<float>;

const Box kInverted = {9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f, 9999999.0f, -9999999.0f};
const Box kDimInverted = {999999.0f, -999999.0f, 999999.0f, -999999.0f, 999999.0f, -999999.0f};
const std::vector<float> kSep = {99998, 99998, 99998};

Box piece(int mode) {
  Box b(6, 42.0f);
  boxpiece(&mode, b.data());
  return b;
}

Box dim(int mode) {
  Box b(6, 42.0f);
  boxdim(&mode, b.data());
  return b;
}

Box ent(int e) {
  Box b(6, 42.0f);
  boxent(&e, b.data());
  return b;
}

Entity with_display(std::vector<Point> pts, int state = 1, int attr6 = 0) {
  Entity e;
  e.state = state;
  e.attr6 = attr6;
  e.display = std::move(pts);
  return e;
}

// basepart.bas with the given entity records after records 1 to 9; record
// 1 holds the record count.
std::string part_file(const std::vector<std::vector<float>>& entities, float count = -1) {
  std::vector<std::vector<float>> recs(9, std::vector<float>(12, 0.0f));
  recs[0][0] = count >= 0 ? count : static_cast<float>(9 + entities.size());
  recs.insert(recs.end(), entities.begin(), entities.end());
  return direct_file("012R ", 48, recs);
}

// An active type-1 entity record with display list at v and face list at f.
std::vector<float> entity_rec(float v, float f, float state = 1, float attr6 = 0) {
  return {1, 0, state, 0, 0, attr6, 0, v, 0, 0, f, 0};
}

class BoxPiece : public ::testing::Test {
 protected:
  BoxPiece() : env(TVR_SOURCE_DIR "/install") {
    bs_reset();
    reperes_reset();
  }
  ~BoxPiece() override {
    bs_reset();
    reperes_reset();
  }
  void put(const char* name, const std::string& bytes) {
    ASSERT_TRUE(tvrtest::write_file(env.zone_file(name), bytes));
  }
  TestEnv env;
};

TEST_F(BoxPiece, ModesStatesAndSkippedPoints) {
  partbuilder::write_part({
      with_display({{0, 0, 0}, {10, 20, 5}}),
      with_display({{-50, 1, 1}}, 1, 3),        // field 6 = 3: mode 2 only
      with_display({{1000, 1000, 1000}}, 2),    // without extent
      with_display({{-1000, -1000, -1000}}, 3), // switched off
      // y = 95000 counts; x or z of 90000 or more do not.
      with_display({{5, 95000, 5}, {90000, -7777, 0}, {3, -8888, 90000}}),
  });
  EXPECT_EQ(piece(1), (Box{0, 10, 0, 95000, 0, 5}));
  EXPECT_EQ(piece(2), (Box{-50, 10, 0, 95000, 0, 5}));
}

TEST_F(BoxPiece, EntitiesWithoutPointsGiveTheInvertedBox) {
  // Active entities without a box of their own (which would leave them
  // without extent): one without lists, one with undefined points only.
  Entity none;
  none.write_box = false;
  Entity undefined = with_display({{95000, 1, 1}, {1, 1, 95000}});
  undefined.write_box = false;
  partbuilder::write_part({none, undefined, with_display({{1, 2, 3}}, 3)});
  EXPECT_EQ(piece(2), kInverted);
}

TEST_F(BoxPiece, MissingDatabaseLeavesTheBoxAlone) {
  EXPECT_EQ(piece(2), Box(6, 42.0f));
  EXPECT_EQ(dim(2), kDimInverted);
  float low = 0, high = 0;
  bsrange7(&low, &high);
  EXPECT_EQ(low, 99999.0f);
  EXPECT_EQ(high, -99999.0f);
  EXPECT_FALSE(tvrtest::path_exists(env.zone_file("basepart.bas")));
}

// A face list laid out by hand: a 3 x 2 grid, a face of runs 4, 2, 0, a
// 1 x 1 grid and the end record, then a record that would widen the box if
// the walk went on. Every point has x >= 100, so a type, size or count
// record taken for a point would pull x low under 100.
TEST_F(BoxPiece, FaceListGrammar) {
  const std::vector<std::vector<float>> faces = {
      kSep,                                                      // 1
      kSep,                                                      // 2
      {1, 0, 0},                                                 // 3 type 1
      {3, 2, 0},                                                 // 4 3 per row, 2 rows
      {100, 1, 1}, {101, 2, 1}, {102, 3, 1},                     // 5-7
      {103, 4, 1}, {104, 5, 1}, {105, 6, 1},                     // 8-10
      {7, 0, 0},                                                 // 11 type 7
      {4, 0, 0},                                                 // 12 count 4
      {110, -3, 2}, {111, 0, 2}, {112, 0, 2}, {113, 0, 2},       // 13-16
      {2, 0, 0},                                                 // 17 count 2
      {114, 0, -4}, {115, 0, 8},                                 // 18-19
      {0, 0, 0},                                                 // 20 end of face
      {1, 0, 0},                                                 // 21 type 1
      {1, 1, 0},                                                 // 22 1 x 1
      {120, 9, 3},                                               // 23
      kSep,                                                      // 24 end of list
      {-500, -500, -500},                                        // 25 not part of it
      kSep,
  };
  put("baseface.bas", direct_file("003R ", 12, faces));
  put("basevisu.bas", direct_file("003R ", 12, {kSep}));
  put("basepart.bas", part_file({entity_rec(0, 3)}));
  EXPECT_EQ(piece(2), (Box{100, 120, -3, 9, -4, 8}));
  EXPECT_EQ(ent(10), (Box{100, 120, -3, 9, -4, 8}));
}

TEST_F(BoxPiece, BuilderFacesAndDisplayTogether) {
  Entity a;
  a.display = {{0, 0, 0}};
  a.faces = {Face::grid(2, 2, {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {2, 2, 40}}),
             Face::runs_of(3, {{{-5, 3, 2}}, {{6, -7, 2}, {7, 7, 95000}}})};
  Entity b;
  b.faces = {Face::grid(1, 1, {{30, 30, -30}})};
  partbuilder::write_part({a, b});
  EXPECT_EQ(piece(2), (Box{-5, 30, -7, 30, -30, 40}));
  EXPECT_EQ(ent(10), (Box{-5, 6, -7, 3, 0, 40}));
  EXPECT_EQ(ent(11), (Box{30, 30, 30, 30, -30, -30}));
}

TEST_F(BoxPiece, BoxentCountsAnyState) {
  partbuilder::write_part({with_display({{1, 2, 3}}, 3), with_display({{4, 5, 6}}, 2, 3)});
  EXPECT_EQ(ent(10), (Box{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(ent(11), (Box{4, 4, 5, 5, 6, 6}));
  EXPECT_EQ(piece(2), kInverted);
}

TEST_F(BoxPiece, PointsAreTakenIntoTheCalculationFrame) {
  partbuilder::write_part({with_display({{0, 0, 0}, {10, 20, 5}})});
  // Calculation frame turned a quarter about Z: a part point (x, y, z) is
  // (y, -x, z) there.
  const std::string frame = env.zone_file("calc.rep");
  ASSERT_TRUE(tvrtest::write_file(frame,
                                  "0\r\n0 -1 0 0\r\n1 0 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
                                  "0 1 0 0\r\n-1 0 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"));
  ASSERT_EQ(rep_load(3, frame.c_str()), 0);
  EXPECT_EQ(piece(2), (Box{0, 20, -10, 0, 0, 5}));
}

TEST_F(BoxPiece, BoxdimTakesStoredBoxesOfEntitiesWithADisplayList) {
  Entity faces_only;
  faces_only.faces = {Face::grid(1, 1, {{-100, -100, -100}})};
  partbuilder::write_part({
      with_display({{0, 0, 0}, {10, 20, 5}}),
      faces_only,                             // no display list: left out
      with_display({{50, 50, 50}}, 1, 3),     // mode 2 only
      with_display({{-70, -70, -70}}, 3),     // switched off
      with_display({{60, 1, 1}}),             // box made undefined below
  });
  // An undefined box on an active entity is passed over.
  const int update = 3;
  bsmode(&update);
  const float undef[6] = {-95000, 0, 0, 0, 0, 0};
  int e = 14, st = -99, one = 1;
  bsdimput(&e, undef, &st);
  ASSERT_EQ(st, 0);
  bsput3(&e, &one, &st);
  bscloseall();
  bs_reset();

  EXPECT_EQ(dim(1), (Box{0, 10, 0, 20, 0, 5}));
  EXPECT_EQ(dim(2), (Box{0, 50, 0, 50, 0, 50}));
  EXPECT_EQ(piece(2), (Box{-100, 60, -100, 50, -100, 50}));
}

TEST_F(BoxPiece, FieldSevenRange) {
  auto e7 = [](float v, int state, int attr6, bool display) {
    Entity e;
    e.value7 = v;
    e.state = state;
    e.attr6 = attr6;
    if (display) e.display = {{1, 1, 1}};
    e.write_box = false;
    return e;
  };
  partbuilder::write_part({e7(2.5f, 1, 0, true), e7(-1.0f, 1, 0, true), e7(-50, 1, 3, true),
                           e7(80, 1, 0, false), e7(90, 3, 0, true), e7(0.5f, 1, 6, true)});
  float low = 0, high = 0;
  bsrange7(&low, &high);
  EXPECT_EQ(low, -1.0f);
  EXPECT_EQ(high, 2.5f);
}

// Damaged files: counts far beyond the file, a display list without its
// separator, a face list without its end record and a size record of
// default values. Every walk ends at the end of the file, and a list that
// ran off the end does not stop the lists walked after it.
TEST_F(BoxPiece, WalksEndAtTheEndOfDamagedFiles) {
  put("basevisu.bas", direct_file("003R ", 12, {kSep, kSep, {20, 20, 20}, kSep, {1, 2, 3}, {4, 5, 6}}));
  put("baseface.bas",
      direct_file("003R ", 12,
                  {kSep, kSep, {1, 0, 0}, {FLT_MAX, FLT_MAX, FLT_MAX}, {-9, -9, -9}, {7, 0, 0}, {5, 0, 0},
                   {8, 8, 8}}));
  put("basepart.bas", part_file({entity_rec(5, 3), entity_rec(FLT_MAX, 6), entity_rec(-4, 7),
                                 entity_rec(3, 0)},
                                FLT_MAX));
  EXPECT_EQ(piece(2), (Box{-9, 20, -9, 20, -9, 20}));
  float low = 0, high = 0;
  bsrange7(&low, &high);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 0.0f);
}

}  // namespace
