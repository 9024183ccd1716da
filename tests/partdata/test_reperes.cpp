// The frame table: loading frame files of both layouts, the machine frame
// from the workzone, the calculation matrices and the transforms with their
// markers, against hand-computed points.

#include "partdata/reperes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tvrerr.h"
#include "partdata/geometry.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::write_file;


// A frame file of the 9-line layout: each transform as its four file lines
// (line i holds the coefficients of coordinate i).
std::string frame_file(const std::vector<std::string>& direct,
                       const std::vector<std::string>& inverse) {
  // One header line, then four lines per transform, which gives the nine lines of the layout.
  std::string s = "  1\r\n";
  for (const auto& l : direct) s += l + "\r\n";
  for (const auto& l : inverse) s += l + "\r\n";
  return s;
}

// The last number of a line is the translation: x' = x + 10 here and x = x' - 10 in the inverse.
// The file carries both matrices, so a change to one needs the matching change to the other.
const std::vector<std::string> kShiftDirect = {"1 0 0 10", "0 1 0 20", "0 0 1 30", "0 0 0 1"};
const std::vector<std::string> kShiftInverse = {"1 0 0 -10", "0 1 0 -20", "0 0 1 -30",
                                                "0 0 0 1"};

// Frame 4 of the tests: a quarter turn about Z and a shift of 5 in X:
// x' = -y + 5, y' = x, z' = z.
const std::vector<std::string> kTurnDirect = {"0 -1 0 5", "1 0 0 0", "0 0 1 0", "0 0 0 1"};
// Solving the turn for x and y gives x = y' and y = -x' + 5. Point (1, 2, 3) goes to (3, 1, 3) and
// comes back as (3 * 0 + 1, -3 + 5, 3) = (1, 2, 3).
const std::vector<std::string> kTurnInverse = {"0 1 0 0", "-1 0 0 5", "0 0 1 0", "0 0 0 1"};

// Starts each test from the initial frame table, writes frame files into a temporary root and
// collects the warnings that the loaders raise.
class Frames : public testing::Test {
 protected:
  void SetUp() override {
    // The table outlives a test, so a frame loaded earlier would otherwise still be usable here.
    reperes_reset();
  }
  void TearDown() override { reperes_reset(); }
  std::string put(const char* name, const std::string& text) {
    const std::string path = env_.root_file(name);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(write_file(path, text));
    return path;
  }
  std::string shift_file() { return put("shift.rep", frame_file(kShiftDirect, kShiftInverse)); }
  std::string turn_file() { return put("turn.rep", frame_file(kTurnDirect, kTurnInverse)); }

  const std::vector<std::string>& warnings() const { return log_.texts(); }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
  tvrtest::WarningLog log_;
};

// A tolerance of 0 demands unchanged coordinates; the default leaves room for float rounding in a
// matrix product.
void expect_point(float x, float y, float z, const float* p, float tol = 1e-4f) {
  EXPECT_NEAR(x, p[0], tol);
  EXPECT_NEAR(y, p[1], tol);
  EXPECT_NEAR(z, p[2], tol);
}

TEST_F(Frames, InitialTable) {
  struct Case {
    int frame;
    const char* name;
    int flags;
  } cases[] = {
      {1, "CAD", REP_DEFINED | REP_LOADED | REP_IDENTITY},
      {2, "MACHINE", REP_DEFINED | REP_IDENTITY},
      {3, "CALCUL", REP_DEFINED},
      {4, "", 0}, {8, "", 0},
  };
  for (const Case& c : cases) {
    const Repere* r = rep_entry(c.frame);
    // The pointer is dereferenced below, so a null result has to end the test at once.
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(c.name, r->name) << c.frame;
    EXPECT_EQ(c.flags, r->flags) << c.frame;
  }
  // Valid numbers run from 1 to 8; both neighbours of that range give null.
  EXPECT_EQ(nullptr, rep_entry(0));
  EXPECT_EQ(nullptr, rep_entry(9));
}

TEST_F(Frames, NothingMovesBeforeTheCalculationFrameIsLoaded) {
  float p[3] = {1, 2, 3};
  // Frame 1 is loaded from the start, so the failure comes from the calculation frame alone.
  EXPECT_EQ(-1, rep_to_calc(1, p));
  EXPECT_EQ(-1, rep_from_calc(1, p));
  EXPECT_EQ(-1, rep_vec_to_calc(1, p));
  EXPECT_EQ(-1, rep_pts_to_calc(1, 1, p));
  expect_point(1, 2, 3, p, 0);

  float m[16];
  // Filled with 7 so that an identity found afterwards must have been written by the failing call.
  std::fill(m, m + 16, 7.0f);
  EXPECT_EQ(-1, rep_get_to_calc(1, m));
  float id[16];
  mat_identity(id);
  // With a valid frame number the failure still delivers an identity matrix, so using it moves
  // nothing.
  EXPECT_EQ(0, std::memcmp(id, m, sizeof m));

  // A bad frame number leaves the matrix alone.
  std::fill(m, m + 16, 7.0f);
  EXPECT_EQ(-1, rep_get_from_calc(9, m));
  EXPECT_EQ(-1, rep_get_to_calc(0, m));
  EXPECT_EQ(7.0f, m[0]);
  EXPECT_EQ(-1, rep_to_calc(0, p));
  EXPECT_EQ(-1, rep_load(9, "CAD"));
}

TEST_F(Frames, TranslatedCalculationFrame) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  float p[3] = {0, 0, 0};
  // CAD to calculation frame uses the inverse part of the file, hence 0 - 10, 0 - 20, 0 - 30; the
  // way back adds the shift again.
  ASSERT_EQ(0, rep_to_calc(1, p));
  expect_point(-10, -20, -30, p);
  ASSERT_EQ(0, rep_from_calc(1, p));
  expect_point(0, 0, 0, p);

  // Vectors ignore the translation.
  float v[3] = {1, 2, 3};
  ASSERT_EQ(0, rep_vec_to_calc(1, v));
  expect_point(1, 2, 3, v);

  // The calculation frame itself maps onto itself.
  EXPECT_TRUE(rep_entry(REP_CALCUL)->flags & REP_CALC_IDENTITY);
  EXPECT_FALSE(rep_entry(REP_CAD)->flags & REP_CALC_IDENTITY);
  float m[16];
  ASSERT_EQ(0, rep_get_to_calc(1, m));
  // Elements 12, 13 and 14 are the X, Y and Z translation, negative towards the calculation frame
  // and positive away from it.
  EXPECT_FLOAT_EQ(-10, m[12]);
  EXPECT_FLOAT_EQ(-30, m[14]);
  ASSERT_EQ(0, rep_get_from_calc(1, m));
  EXPECT_FLOAT_EQ(20, m[13]);
}

TEST_F(Frames, ScaledCalculationFrame) {
  ASSERT_EQ(0, rep_load_scaled(REP_CALCUL, 2.0, shift_file().c_str()));
  float p[3] = {0, 0, 0};
  // The scale acts on coordinates measured in the calculation frame, and the origin has none, so
  // only the shift remains.
  ASSERT_EQ(0, rep_from_calc(1, p));
  expect_point(10, 20, 30, p);
  float q[3] = {0, 0, 0};
  // The shift is applied before the factor: (0 - 10) * 2 = -20, and in the same way -40 and -60.
  ASSERT_EQ(0, rep_to_calc(1, q));
  expect_point(-20, -40, -60, q);
  // A calculation-frame point (2, 4, 6) is (1, 2, 3) before the shift.
  float r[3] = {2, 4, 6};
  // The factor is divided out first, then the shift is added: 2 / 2 + 10 = 11, 4 / 2 + 20 = 22, 6
  // / 2 + 30 = 33.
  ASSERT_EQ(0, rep_from_calc(1, r));
  expect_point(11, 22, 33, r);
}

TEST_F(Frames, ScaleFactorZeroIsRefused) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  // The refused load does not keep the earlier good shift: the calculation frame is unusable
  // afterwards, and points stay where they are.
  EXPECT_EQ(-1, rep_load_scaled(REP_CALCUL, 0.0, shift_file().c_str()));
  float p[3] = {1, 1, 1};
  EXPECT_EQ(-1, rep_to_calc(1, p));
  expect_point(1, 1, 1, p, 0);
}

TEST_F(Frames, RotatedUserFrameThroughShiftedCalculationFrame) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  ASSERT_EQ(0, rep_load(4, turn_file().c_str()));
  // Compared as a whole, so neither identity flag may be set; with one of them a transform could
  // skip the matrices.
  EXPECT_EQ(REP_DEFINED | REP_LOADED, rep_entry(4)->flags);
  // (1, 2, 3) in frame 4 is (3, 1, 3) in CAD and (-7, -19, -27) in CALCUL.
  float p[3] = {1, 2, 3};
  // Two steps are combined: the turn gives (-2 + 5, 1, 3) = (3, 1, 3), then the shift is taken
  // off.
  ASSERT_EQ(0, rep_to_calc(4, p));
  expect_point(-7, -19, -27, p);
  ASSERT_EQ(0, rep_from_calc(4, p));
  expect_point(1, 2, 3, p);
  // The X axis of frame 4 is the Y axis of CALCUL.
  float v[3] = {1, 0, 0};
  ASSERT_EQ(0, rep_vec_to_calc(4, v));
  expect_point(0, 1, 0, v);
  ASSERT_EQ(0, rep_vec_from_calc(4, v));
  expect_point(1, 0, 0, v);
}

TEST_F(Frames, FrameLoadedBeforeTheCalculationFrameIsCombinedLater) {
  ASSERT_EQ(0, rep_load(4, turn_file().c_str()));
  float p[3] = {1, 2, 3};
  EXPECT_EQ(-1, rep_to_calc(4, p));
  // Loading the calculation frame also combines the frames that are already in the table, so the
  // order of the two loads does not matter for the result.
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  ASSERT_EQ(0, rep_to_calc(4, p));
  expect_point(-7, -19, -27, p);
}

TEST_F(Frames, MarkersAreLeftAlone) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  struct Case {
    float x;
    bool single_moves, array_moves;
  } cases[] = {
      {99999.0f, false, false},
      {90000.0f, true, false},   // a single point must be above 90000
      {90000.5f, false, false},
      {89999.99f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Only X carries the marker value. Y shows whether the point as a whole was skipped: 5 if so,
    // 5 - 20 = -15 if it moved.
    float p[3] = {c.x, 5, 5};
    ASSERT_EQ(0, rep_to_calc(1, p));
    EXPECT_EQ(c.single_moves ? c.x - 10 : c.x, p[0]);
    EXPECT_EQ(c.single_moves ? -15.0f : 5.0f, p[1]);
    float v[3] = {c.x, 5, 5};
    ASSERT_EQ(0, rep_vec_to_calc(1, v));  // vectors: untouched by a shift anyway
    // The ordinary point in front must move in each case, to (1 - 10, 2 - 20, 3 - 30).
    float a[6] = {1, 2, 3, c.x, 5, 5};
    ASSERT_EQ(0, rep_pts_to_calc(1, 2, a));
    expect_point(-9, -18, -27, a);
    EXPECT_EQ(c.array_moves ? c.x - 10 : c.x, a[3]);
    EXPECT_EQ(c.array_moves ? -15.0f : 5.0f, a[4]);
  }
}

TEST_F(Frames, ArrayForms) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  ASSERT_EQ(0, rep_load(4, turn_file().c_str()));
  float pts[9] = {1, 2, 3, 0, 0, 0, 99999, 99999, 99999};
  ASSERT_EQ(0, rep_pts_to_calc(4, 3, pts));
  expect_point(-7, -19, -27, pts);
  // The origin of frame 4 is (5, 0, 0) in CAD, so it becomes (5 - 10, 0 - 20, 0 - 30).
  expect_point(-5, -20, -30, pts + 3);
  expect_point(99999, 99999, 99999, pts + 6, 0);
  ASSERT_EQ(0, rep_pts_from_calc(4, 3, pts));
  expect_point(1, 2, 3, pts);
  expect_point(0, 0, 0, pts + 3);

  float vecs[6] = {1, 0, 0, 0, 1, 0};
  ASSERT_EQ(0, rep_vecs_to_calc(4, 2, vecs));
  expect_point(0, 1, 0, vecs);
  // The Y axis of frame 4 turns into the negative X axis; the shift of 5 plays no part for
  // vectors.
  expect_point(-1, 0, 0, vecs + 3);
  ASSERT_EQ(0, rep_vecs_from_calc(4, 2, vecs));
  expect_point(1, 0, 0, vecs);

  // Counts outside 0 to 32767.
  float one[3] = {1, 2, 3};
  // A count of 0 is valid and succeeds without touching the array.
  EXPECT_EQ(0, rep_pts_to_calc(4, 0, one));
  EXPECT_EQ(-1, rep_pts_to_calc(4, -1, one));
  EXPECT_EQ(-1, rep_pts_to_calc(4, REP_MAX_POINTS + 1, one));
  expect_point(1, 2, 3, one, 0);
  std::vector<float> big(3 * REP_MAX_POINTS, 0.0f);
  EXPECT_EQ(0, rep_pts_to_calc(4, REP_MAX_POINTS, big.data()));
  // The last point of the largest allowed array is checked, which shows that the loop runs to the
  // end.
  expect_point(-5, -20, -30, big.data() + 3 * (REP_MAX_POINTS - 1));
}

TEST_F(Frames, CadNamesGiveTheIdentity) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  for (const char* name : {"CAD", "CAO"}) {
    ASSERT_EQ(0, rep_load(5, name));
    // The entry keeps the spelling it was given, although both names lead to the same identity.
    EXPECT_EQ(name, rep_entry(5)->name);
    EXPECT_EQ(REP_DEFINED | REP_LOADED | REP_IDENTITY, rep_entry(5)->flags);
    float p[3] = {0, 0, 0};
    ASSERT_EQ(0, rep_to_calc(5, p));
    expect_point(-10, -20, -30, p);
  }
  // Case matters: "cad" is a file name, and there is no such file.
  EXPECT_EQ(-1, rep_load(5, "cad"));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(Frames, IdentityCalculationShortcut) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, "CAD"));
  // With the calculation frame equal to CAD, frame 1 maps onto it unchanged and carries the flag,
  // so the point must come back exactly.
  EXPECT_TRUE(rep_entry(1)->flags & REP_CALC_IDENTITY);
  float p[3] = {1, 2, 3};
  ASSERT_EQ(0, rep_to_calc(1, p));
  expect_point(1, 2, 3, p, 0);
}

TEST_F(Frames, MachineFrameIsIdentityWithoutTheAxisFile) {
  // Frame 2 is not loaded by hand: loading the calculation frame brings it in from the workzone.
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  const Repere* m = rep_entry(REP_MACHINE);
  // The calculation flag depends on the other frame and is masked out, so only the frame's own
  // state is compared.
  EXPECT_EQ(REP_DEFINED | REP_LOADED | REP_IDENTITY, m->flags & ~REP_CALC_IDENTITY);
  // In this fallback the name is the path of the absent file, not MACHINE.
  EXPECT_EQ(env_.zone() + "/transfo.dat", m->name);
  float p[3] = {0, 0, 0};
  ASSERT_EQ(0, rep_to_calc(REP_MACHINE, p));
  expect_point(-10, -20, -30, p);
}

TEST_F(Frames, MachineFrameFromTheAxisFile) {
  // The file has to exist before the next load, because that is when frame 2 is read. It raises Z
  // by 100.
  write_file(env_.zone_file("transfo.dat"),
             frame_file({"1 0 0 0", "0 1 0 0", "0 0 1 100", "0 0 0 1"},
                        {"1 0 0 0", "0 1 0 0", "0 0 1 -100", "0 0 0 1"}));
  ASSERT_EQ(0, rep_load(REP_CALCUL, "CAD"));
  const Repere* m = rep_entry(REP_MACHINE);
  EXPECT_EQ(REP_DEFINED | REP_LOADED, m->flags);
  EXPECT_EQ("MACHINE", m->name);
  float p[3] = {0, 0, 0};
  ASSERT_EQ(0, rep_to_calc(REP_MACHINE, p));
  expect_point(0, 0, 100, p);

  // The name MACHINE in another frame reads the same file.
  ASSERT_EQ(0, rep_load(6, "MACHINE"));
  float q[3] = {1, 1, 1};
  // Frame 6 gets the same matrices, so Z becomes 1 + 100 = 101.
  ASSERT_EQ(0, rep_to_calc(6, q));
  expect_point(1, 1, 101, q);
}

TEST_F(Frames, MachineFrameRestoredForFramesLoadedLater) {
  const std::string axis = env_.zone_file("transfo.dat");
  write_file(axis, frame_file({"1 0 0 0", "0 1 0 0", "0 0 1 100", "0 0 0 1"},
                              {"1 0 0 0", "0 1 0 0", "0 0 1 -100", "0 0 0 1"}));
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  float p[3] = {0, 0, 0};
  ASSERT_EQ(0, rep_to_calc(REP_MACHINE, p));
  // Machine to CAD adds 100 in Z, and the calculation shift takes off 30, which leaves 70.
  expect_point(-10, -20, 70, p);
  // The axis file goes away and frame 2 fails to load: unusable ...
  std::filesystem::remove(axis);
  EXPECT_EQ(-1, rep_load(REP_MACHINE, env_.root_file("none.rep").c_str()));
  float q[3] = {0, 0, 0};
  EXPECT_EQ(-1, rep_to_calc(REP_MACHINE, q));
  // ... until another frame is loaded: frame 2 is then the identity, and its
  // points reach the calculation frame like those of CAD, not through the
  // matrices of the file that is gone.
  ASSERT_EQ(0, rep_load(4, turn_file().c_str()));
  ASSERT_EQ(0, rep_to_calc(REP_MACHINE, q));
  expect_point(-10, -20, -30, q);
}

TEST_F(Frames, ViewFileLoadsAsAFrame) {
  // A tool path's view file as view_write makes it: its frame part is the
  // shift of kShiftDirect, its window lines are not read.
  View v;
  mat_identity(v.direct);
  mat_identity(v.inverse);
  // Indexes 12 to 14 are the translation in memory, which corresponds to the fourth number of the
  // first three matrix lines in a frame file.
  v.direct[12] = 10, v.direct[13] = 20, v.direct[14] = 30;
  v.inverse[12] = -10, v.inverse[13] = -20, v.inverse[14] = -30;
  // The window values run from 0 to 500 and differ from the matrix numbers, so reading them as
  // coefficients would spoil the point below.
  for (int i = 0; i < 6; ++i) v.window[i] = static_cast<float>(100 * i);
  const std::string mul = env_.zone_file("outil7.mul");
  ASSERT_EQ(0, view_write(mul.c_str(), &v));
  ASSERT_EQ(0, rep_load(REP_CALCUL, mul.c_str()));
  float p[3] = {1, 2, 3};
  ASSERT_EQ(0, rep_to_calc(1, p));
  expect_point(-9, -18, -27, p);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(Frames, OlderSevenLineLayout) {
  // The quarter turn without translation, three numbers per line.
  const std::string file =
      put("old.rep", "header\r\n0 -1 0\r\n1 0 0\r\n0 0 1\r\n0 1 0\r\n-1 0 0\r\n0 0 1\r\n");
  // The calculation frame is the identity here, so the results show frame 4 alone.
  ASSERT_EQ(0, rep_load(REP_CALCUL, "CAD"));
  ASSERT_EQ(0, rep_load(4, file.c_str()));
  const Repere* r = rep_entry(4);
  // Three numbers per line leave out the translation and the last row; the loader fills in 0 for
  // the shifts and 1 for element 15.
  EXPECT_EQ(0.0f, r->direct[12]);
  EXPECT_EQ(0.0f, r->direct[13]);
  EXPECT_EQ(0.0f, r->inverse[12]);
  EXPECT_EQ(1.0f, r->direct[15]);
  float p[3] = {1, 2, 3};
  ASSERT_EQ(0, rep_to_calc(4, p));
  // Without the shift of 5 the turn gives x' = -2, y' = 1, z' = 3.
  expect_point(-2, 1, 3, p);
  EXPECT_TRUE(warnings().empty());
  // LF line ends read alike.
  const std::string lf = put("old_lf.rep", "h\n0 -1 0\n1 0 0\n0 0 1\n0 1 0\n-1 0 0\n0 0 1\n");
  ASSERT_EQ(0, rep_load(5, lf.c_str()));
  // Coefficient j of file line i is stored at 4 * j + i, both counted from 0. The -1 is the second
  // number of the first line, so it lands at 4.
  EXPECT_EQ(-1.0f, rep_entry(5)->direct[4]);
}

TEST_F(Frames, DamagedFilesAreUnreadable) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      // A 9-line file whose sixth line lost a number is not read as the
      // older layout.
      {"short line in the inverse",
       frame_file(kShiftDirect, {"1 0 0", "0 1 0 -20", "0 0 1 -30", "0 0 0 1"})},
      {"short first line", frame_file({"1 0 0", "0 1 0 20", "0 0 1 30", "0 0 0 1"}, kShiftInverse)},
      {"truncated", "  1\r\n1 0 0 10\r\n0 1 0 20\r\n0 0 1 30\r\n0 0 0 1\r\n1 0 0 -10\r\n"},
      {"older layout truncated", "h\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n1 0 0\r\n"},
      {"older layout with a 4-number tail", "h\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n1 0 0\r\n0 1 0\r\n"
                                            "0 0 1\r\n0 0 0 1\r\n"},
      {"text in a line", frame_file(kShiftDirect, {"1 0 0 -10", "0 1 x -20", "0 0 1 -30",
                                                   "0 0 0 1"})},
      {"header only", "  1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reperes_reset();
    log_.clear();
    // A good calculation frame is loaded first, so the checks below prove that the damaged file
    // takes that state away.
    ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
    const std::string file = put("bad.rep", c.text);
    EXPECT_EQ(-1, rep_load(REP_CALCUL, file.c_str()));
    // Exactly one warning is expected, with the full path in it; a second one for the same file
    // would fail here.
    ASSERT_EQ(1u, warnings().size());
    EXPECT_EQ("read error " + file, warnings()[0]);
    EXPECT_FALSE(rep_entry(REP_CALCUL)->flags & REP_LOADED);
    float p[3] = {0, 0, 0};
    EXPECT_EQ(-1, rep_to_calc(1, p));
  }
}

TEST_F(Frames, MissingAndUnopenableFiles) {
  ASSERT_EQ(0, rep_load(4, turn_file().c_str()));
  EXPECT_EQ(-1, rep_load(4, env_.root_file("none.rep").c_str()));
  EXPECT_TRUE(warnings().empty());  // missing: no message
  // Frame 4 was usable before, so a failed load withdraws the old matrices even when no message is
  // given.
  EXPECT_FALSE(rep_entry(4)->flags & REP_LOADED);

  // A directory exists but cannot be read as a file.
  const std::string dir = env_.root_file("adir");
  std::filesystem::create_directories(dir);
  EXPECT_EQ(-1, rep_load(4, dir.c_str()));
  ASSERT_EQ(1u, warnings().size());
  EXPECT_EQ("cannot open " + dir, warnings()[0]);
  // A null name is refused with -1 as well.
  EXPECT_EQ(-1, rep_load(4, nullptr));
}

TEST_F(Frames, SetMatricesDirectly) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  // The direct matrix takes the first 16 numbers and its inverse the next 16; the caller supplies
  // both, so they must match.
  float m[32];
  mat_identity(m);
  mat_identity(m + 16);
  m[12] = 1;     // direct: shift X by 1
  m[16 + 12] = -1;
  ASSERT_EQ(0, rep_set(7, m));
  EXPECT_EQ(REP_DEFINED | REP_LOADED, rep_entry(7)->flags);
  float p[3] = {0, 0, 0};
  ASSERT_EQ(0, rep_to_calc(7, p));
  // Frame 7 to CAD adds 1 in X, then the shift is taken off: 0 + 1 - 10 = -9.
  expect_point(-9, -20, -30, p);
  EXPECT_EQ(-1, rep_set(0, m));
  EXPECT_EQ(-1, rep_set(9, m));
}

TEST_F(Frames, ReloadedCalculationFrameRecombinesEveryFrame) {
  ASSERT_EQ(0, rep_load(REP_CALCUL, "CAD"));
  ASSERT_EQ(0, rep_load(4, turn_file().c_str()));
  float p[3] = {1, 2, 3};
  ASSERT_EQ(0, rep_to_calc(4, p));
  expect_point(3, 1, 3, p);
  // Frame 4 is not loaded again. The first result (3, 1, 3) becomes (-7, -19, -27) because its own
  // matrices are kept and combined anew.
  ASSERT_EQ(0, rep_load(REP_CALCUL, shift_file().c_str()));
  float q[3] = {1, 2, 3};
  ASSERT_EQ(0, rep_to_calc(4, q));
  expect_point(-7, -19, -27, q);
}

}  // namespace
