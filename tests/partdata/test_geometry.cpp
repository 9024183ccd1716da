// Matrix arithmetic against hand-computed results, the workzone file kinds,
// and the view and axis-system files byte for byte.

#include "partdata/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/environ.h"
#include "foundation/tvrerr.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::read_file;
using tvrtest::write_file;

// Standard C++ does not promise M_PI in <cmath>, so the angle tests take pi from here; kPi / 2 is
// a quarter turn, and the sine of kPi / 6 is 0.5.
constexpr double kPi = 3.14159265358979323846;

// Builds a row-major matrix from its rows.
struct M {
  // Element 4 * r + c is row r, column c. Points are row vectors multiplied from the left, so a
  // translation sits in m[12], m[13] and m[14].
  float m[16];
  // The list must hold exactly sixteen values: std::copy has no bound, so a longer list would
  // write past m, and a shorter one would leave the tail indeterminate.
  M(std::initializer_list<float> v) { std::copy(v.begin(), v.end(), m); }
  // Starting from the identity matters to the tests that change one element or let mat_rotate
  // compose with what the matrix already holds.
  M() { mat_identity(m); }
};

// The tolerance is absolute; 0 asks for equal values, though 0 and -0 still count as equal.
// EXPECT_NEAR does not stop the test, so one failure lists each differing element by its index.
void expect_matrix_near(const float* want, const float* got, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(want[i], got[i], tol) << "element " << i;
}

// ---- matrices ---------------------------------------------------------------

TEST(Matrix, ProductOfHandComputedMatrices) {
  // A translates by (1, 2, 3), B scales by 2 about the origin: a point goes
  // through A first, so A x B translates by (2, 4, 6) after scaling.
  M a{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  M b{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  M c;
  // The last row of A times B gives 1 x 2, 2 x 2 and 3 x 2. Small integers are exact in float, so
  // the comparison below can use tolerance 0.
  mat_mult(a.m, b.m, c.m);
  M want{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1};
  expect_matrix_near(want.m, c.m, 0);

  // Not commutative: B x A scales, then translates by (1, 2, 3).
  mat_mult(b.m, a.m, c.m);
  // The translation row of B is (0, 0, 0, 1), which picks out the last row of A unchanged: the
  // shift stays (1, 2, 3) instead of being doubled.
  M want2{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  expect_matrix_near(want2.m, c.m, 0);
}

// The reference product goes into a separate matrix, then the same product is made on top of each
// operand in turn. Code that stored results before it had finished reading its inputs would differ
// from the reference.
TEST(Matrix, ProductMayOverwriteEitherOperand) {
  M a{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  M b{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
  M want;
  mat_mult(a.m, b.m, want.m);
  M a2 = a;
  mat_mult(a2.m, b.m, a2.m);
  expect_matrix_near(want.m, a2.m, 0);
  M b2 = b;
  // Overwriting the second operand is the harder case: each result row needs the whole of B, so
  // holding back one row at a time, which is enough when A is overwritten, would not do here.
  mat_mult(a.m, b2.m, b2.m);
  expect_matrix_near(want.m, b2.m, 0);
  // Squaring in place.
  M sq;
  mat_mult(a.m, a.m, sq.m);
  M a3 = a;
  mat_mult(a3.m, a3.m, a3.m);
  expect_matrix_near(sq.m, a3.m, 0);
}

// The text in what labels a failure through SCOPED_TRACE. Both matrices are filled by M's list
// constructor, so a table row gives sixteen input values and then the sixteen of the inverse.
struct InverseCase {
  const char* what;
  M a;
  M want;
};

TEST(Matrix, InverseOfHandComputedCases) {
  // Sine and cosine of an eighth turn are both the square root of 0.5, about 0.7071.
  const float s = std::sqrt(0.5f);
  // The last row of an inverse is the negated translation taken through the inverted 3 x 3 part.
  // In the scale case that is -1 x 0.5, -2 x 0.25 and -3 x 0.2, or (-0.5, -0.5, -0.6); in the
  // quarter turn (-5, 0, 0) becomes (0, 5, 0).
  const InverseCase cases[] = {
      {"translation", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, -20, -30, 1}},
      {"scale and translation", {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 1, 2, 3, 1},
       {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, -0.5f, -0.5f, -0.6f, 1}},
      {"quarter turn about Z then translation",
       {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1},
       {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1}},
      {"eighth turn about X", {1, 0, 0, 0, 0, s, s, 0, 0, -s, s, 0, 0, 0, 0, 1},
       {1, 0, 0, 0, 0, s, -s, 0, 0, s, s, 0, 0, 0, 0, 1}},
  };
  for (const InverseCase& c : cases) {
    SCOPED_TRACE(c.what);
    M inv;
    mat_inverse(c.a.m, inv.m);
    expect_matrix_near(c.want.m, inv.m);
    // And the product with the original is the identity.
    M prod, id;
    // This check does not depend on the hand-computed values, so a mistake shared by want and
    // mat_inverse would still show.
    mat_mult(c.a.m, inv.m, prod.m);
    expect_matrix_near(id.m, prod.m);
  }
}

TEST(Matrix, InverseInPlace) {
  M a{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 1, 2, 3, 1};
  // The new translation row needs both the old translation and the inverted 3 x 3 part, so
  // mat_inverse must not lose its input while it writes to the same array.
  mat_inverse(a.m, a.m);
  M want{0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, -0.5f, -0.5f, -0.6f, 1};
  expect_matrix_near(want.m, a.m);
}

// At 1000 a difference of 0.0005 passes and 0.002 fails, while at 1 even 0.000002 fails: the bound
// grows with the first value. Near zero such a bound would shrink to nothing, so a tiny first
// value accepts a tiny second one, as 5e-7 does 0. The first value 1e-6 is already too large for
// that and refuses 0. The pair near -1000 shows that the bound comes from the magnitude, not the
// signed value.
TEST(RealEq, ToleranceIsRelativeToTheFirstValue) {
  struct Case {
    double a, b;
    int want;
  } cases[] = {
      {0.0, 5e-7, 1},       {5e-7, 0.0, 1},        {0.0, 2e-6, 0},
      {1000.0, 1000.0005, 1}, {1000.0, 1000.002, 0}, {1.0, 1.0 + 2e-6, 0},
      {-1000.0, -1000.0005, 1}, {1e-6, 0.0, 0},      {1e-6, 1e-6, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, real_eq(c.a, c.b)) << c.a << " vs " << c.b;
}

TEST(Matrix, EqualityUsesTheFirstMatrixForTolerance) {
  M a, b;
  a.m[12] = 1000.0f;
  // Floats near 1000 lie about 0.00006 apart, so 1000.0005 is really stored as a different number
  // and the test does not compare equal bits.
  b.m[12] = 1000.0005f;
  EXPECT_EQ(1, mat_equal(a.m, b.m));
  b.m[12] = 1000.01f;
  EXPECT_EQ(0, mat_equal(a.m, b.m));
  // A tiny element in A accepts only a tiny element in B.
  M c, d;
  c.m[1] = 5e-7f;
  // 9e-7 is almost twice 5e-7, far outside a relative bound, yet the two match because both are
  // tiny.
  d.m[1] = 9e-7f;
  EXPECT_EQ(1, mat_equal(c.m, d.m));
  d.m[1] = 2e-6f;
  EXPECT_EQ(0, mat_equal(c.m, d.m));
  // A null matrix in either place compares as unequal; the pointers must be tested before an
  // element is read.
  EXPECT_EQ(0, mat_equal(nullptr, a.m));
  EXPECT_EQ(0, mat_equal(a.m, nullptr));
}

TEST(Matrix, RotationAppliesXThenYThenZ) {
  struct Case {
    const char* what;
    // Angles in radians about X, Y and Z, in the order mat_rotate takes them.
    double a, b, c;
    float p[3], want[3];
  };
  const Case cases[] = {
      {"quarter turn about Z", 0, 0, kPi / 2, {1, 0, 0}, {0, 1, 0}},
      // (0, 0, 1) by Rx(pi/2) is (0, -1, 0), then by Rz(pi/2) it is (1, 0, 0);
      // the other order would give (0, -1, 0).
      {"Rx then Rz", kPi / 2, 0, kPi / 2, {0, 0, 1}, {1, 0, 0}},
      // Ry alone: (1, 0, 0) -> (cos b, 0, -sin b).
      {"Ry alone", 0, kPi / 6, 0, {1, 0, 0}, {static_cast<float>(std::cos(kPi / 6)), 0, -0.5f}},
  };
  for (const Case& c : cases) {
    M m;
    // mat_rotate works on the matrix it is given, so m has to be the identity here for the result
    // to be the rotation alone.
    mat_rotate(m.m, c.a, c.b, c.c);
    float q[3];
    mat_point(c.p, m.m, q);
    // The cosine of a floating-point kPi / 2 is tiny but not exactly zero, so the components need
    // a tolerance.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.want[k], q[k], 1e-6) << c.what << ", component " << k;
  }
}

TEST(Matrix, RotationComposesWithTheGivenMatrix) {
  M m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};  // translate x by 1
  mat_rotate(m.m, 0, 0, kPi / 2);
  const float p[3] = {0, 0, 0};
  float q[3];
  mat_point(p, m.m, q);  // translated to (1, 0, 0), then turned to (0, 1, 0)
  // Turning first and translating afterwards would leave the origin in place and then move it to
  // (1, 0, 0), so these two components tell the orders apart.
  EXPECT_NEAR(0, q[0], 1e-6);
  EXPECT_NEAR(1, q[1], 1e-6);
}

TEST(Matrix, AnglesGiveBackTheRotation) {
  struct Case {
    // b stays between -pi/2 and pi/2, and a and c between -pi and pi. Outside these ranges another
    // triple describes the same rotation, and mat_angles could give back angles that differ from
    // the ones put in.
    double a, b, c;
  } cases[] = {
      {0.3, -0.5, 1.1},   // |a| below pi/4: k from the cosine
      {1.2, 0.4, -2.0},   // between pi/4 and 3pi/4: k from the sine
      {-1.5, -0.2, 0.7},
      {2.6, 0.9, 3.0},    // above 3pi/4: the cosine again
      {0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    // Flag set: M = Rx(a) Ry(b) Rz(c), as mat_rotate builds it.
    M m;
    mat_rotate(m.m, c.a, c.b, c.c);
    double a, b, cc;
    mat_angles(m.m, &a, &b, &cc, 1);
    // The angles pass through a float matrix, so about seven digits survive; that is why the bound
    // is 1e-5 although the angles are doubles.
    EXPECT_NEAR(c.a, a, 1e-5);
    EXPECT_NEAR(c.b, b, 1e-5);
    EXPECT_NEAR(c.c, cc, 1e-5);
    // Flag 0: M = Rz(c) Ry(b) Rx(a).
    M n;
    mat_rotate(n.m, 0, 0, c.c);
    // Each call multiplies its rotation onto the right of n, so three calls with one angle each
    // give the order Z, Y, X. A single call with the three angles would give X, Y, Z.
    mat_rotate(n.m, 0, c.b, 0);
    mat_rotate(n.m, c.a, 0, 0);
    mat_angles(n.m, &a, &b, &cc, 0);
    EXPECT_NEAR(c.a, a, 1e-5);
    EXPECT_NEAR(c.b, b, 1e-5);
    EXPECT_NEAR(c.c, cc, 1e-5);
  }
}

TEST(Matrix, PointTakesTranslationVectorDoesNot) {
  // The 3 x 3 part sends x to y, y to -x and doubles z, so (1, 2, 3) becomes (-2, 1, 6) before the
  // translation (10, 20, 30) is added.
  M m{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
  float p[3] = {1, 2, 3};
  float q[3];
  mat_point(p, m.m, q);
  EXPECT_FLOAT_EQ(-2 + 10, q[0]);
  EXPECT_FLOAT_EQ(1 + 20, q[1]);
  EXPECT_FLOAT_EQ(6 + 30, q[2]);
  // vec_mat uses the same 3 x 3 part but leaves out the translation row, as a direction has no
  // position.
  vec_mat(p, m.m, q);
  EXPECT_FLOAT_EQ(-2, q[0]);
  EXPECT_FLOAT_EQ(1, q[1]);
  EXPECT_FLOAT_EQ(6, q[2]);
  // In place.
  mat_point(p, m.m, p);
  // The expected values are -2 + 10, 1 + 20 and 6 + 30. If p[0] were overwritten before y is
  // worked out, y would come out as 8 + 20 = 28.
  EXPECT_FLOAT_EQ(8, p[0]);
  EXPECT_FLOAT_EQ(21, p[1]);
  EXPECT_FLOAT_EQ(36, p[2]);

  float a[3] = {1, 2, 3};
  const float b[3] = {0.5f, -4, 10};
  // vec_add and vec_sub store their result in the first argument. The numbers are exact in float,
  // so subtracting b again must restore (1, 2, 3).
  vec_add(a, b);
  EXPECT_FLOAT_EQ(1.5f, a[0]);
  EXPECT_FLOAT_EQ(-2, a[1]);
  EXPECT_FLOAT_EQ(13, a[2]);
  vec_sub(a, b);
  EXPECT_FLOAT_EQ(1, a[0]);
  EXPECT_FLOAT_EQ(2, a[1]);
  EXPECT_FLOAT_EQ(3, a[2]);
}

TEST(Box, TransformedBoxes) {
  struct Case {
    const char* what;
    M m;
    // Boxes are held as low and high x, low and high y, low and high z.
    float box[6];
    float want[6];
  };
  const float s = std::sqrt(0.5f);
  // The result is the axis-aligned box around the transformed corners. In the eighth turn (1, 0)
  // goes to (0.707, 0.707), (0, 1) to (-0.707, 0.707) and (1, 1) to (0, 1.414); carrying over just
  // two opposite corners would give an x range of zero width. The mirror turns x from 0..1 into
  // 4..5, so low and high must be put in order again.
  const Case cases[] = {
      {"eighth turn about Z", {s, s, 0, 0, -s, s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
       {0, 1, 0, 1, 0, 1}, {-0.7071068f, 0.7071068f, 0, 1.4142136f, 0, 1}},
      {"mirror in X and translation", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, -2, 1},
       {0, 1, 2, 4, 0, 3}, {4, 5, 2, 4, -2, 1}},
      {"quarter turn about X", {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1},
       {0, 2, 0, 3, 0, 4}, {0, 2, -4, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float out[6];
    box_mat(c.box, c.m.m, out);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.want[i], out[i], 1e-5) << i;
  }
}

TEST(Box, WindowAndBoxEquality) {
  const float w[4] = {1, 2, 3, 4};
  // 4.0000005f is stored as the next float above 4, the smallest difference upwards that the test
  // can make there.
  float v[4] = {1, 2, 3, 4.0000005f};
  EXPECT_EQ(1, win_eq(w, v));
  v[3] = 4.00001f;
  EXPECT_EQ(0, win_eq(w, v));
  // The last value is put back first, so that the 0.999 in v[0] is the sole difference.
  v[3] = 4;
  v[0] = 0.999f;
  EXPECT_EQ(0, win_eq(w, v));

  const float b[6] = {0, 1, 0, 1, 0, 1};
  float c[6] = {0, 1, 0, 1, 0, 1};
  EXPECT_EQ(1, box_eq(b, c));
  c[5] = 1.00001f;  // the sixth value counts too
  EXPECT_EQ(0, box_eq(b, c));
}

// ---- workzone file kinds ---------------------------------------------------------

TEST(FileKinds, DefaultPatternsAndExtensions) {
  struct Case {
    int kind;
    const char* pattern;
    // Extension without its dot, taken from the end of the pattern. The kinds 999 and 0 are
    // unknown and give "*" for both pattern and extension.
    const char* ext;
  } cases[] = {
      {WZ_VIEW, "$TVRZONE/$TVRDATA/*.trn", "trn"},
      {WZ_AXIS_SYSTEM, "$TVRDATA/*.ref", "ref"},
      {WZ_LEVELS, "$TVRZONE/$TVRDATA/*.lev", "lev"},
      {WZ_TOOL_PARAMETERS, "$TVRZONE/*.par", "par"},
      {WZ_TOOL_VIEW, "$TVRZONE/*.mul", "mul"},
      {WZ_TOOL_Z_MAX, "$TVRZONE/*.zma", "zma"},
      {WZ_PART, "$TVRZONE/basepart.bas", "bas"},
      {WZ_TALVOR_AXIS_SYSTEM, "$TVRZONE/transfo.dat", "dat"},
      {WZ_HOLDER, "$TVRZONE/*.hld", "hld"},
      {999, "*", "*"},
      {0, "*", "*"},
  };
  TestEnv env(TVR_SOURCE_DIR "/install");
  for (const Case& c : cases) {
    // The pattern comes back with its $ variables still in it; wzfile_name is what expands them.
    EXPECT_STREQ(c.pattern, wzfile_pattern(c.kind)) << c.kind;
    EXPECT_STREQ(c.ext, wzfile_ext(c.kind)) << c.kind;
  }
}

TEST(FileKinds, NamesOfKinds) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  env.set("TVRDATA", "data");
  struct Case {
    int kind;
    const char* name;
    // A std::string, because the expected path starts with the zone directory, which is known only
    // at run time.
    std::string want;
  } cases[] = {
      {WZ_TOOL_PARAMETERS, "outil7", env.zone() + "/outil7.par"},
      {WZ_PART, "outil7", env.zone() + "/basepart.bas"},   // no '*': name ignored
      {WZ_VIEW, "top", env.zone() + "/data/top.trn"},
      {WZ_TOOL_PARAMETERS, "", env.zone() + "/*.par"},    // empty name: pattern as is
      {WZ_TOOL_PARAMETERS, nullptr, env.zone() + "/*.par"},
      {12345, "abc", "abc"},
  };
  for (const Case& c : cases) {
    char out[512];
    // The name replaces the '*' of the pattern and the variables are expanded. Kind 12345 has the
    // bare pattern "*", so the name "abc" comes out alone.
    EXPECT_EQ(0, wzfile_name(out, c.kind, c.name, sizeof out)) << c.kind;
    EXPECT_EQ(c.want, out) << c.kind;
  }
}

TEST(FileKinds, TooLongNeverWritesPastTheResult) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  // Pattern of 23 characters into 20: refused, result untouched.
  char out[24];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(WF_TOOLONG, wzfile_name(out, WZ_VIEW, "v", 20));
  EXPECT_EQ('#', out[0]);

  // Pattern and name together too long: as much of the name as fits, and
  // nothing written beyond the given size.
  const std::string name(40, 'n');
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(WF_TOOLONG, wzfile_name(out, WZ_TOOL_PARAMETERS, name.c_str(), 16));
  // Size 16 holds fifteen characters and the terminator in out[15], so the bytes from 16 on must
  // still be '#'.
  EXPECT_EQ(std::string(15, 'n'), std::string(out));
  for (int i = 16; i < 24; ++i) EXPECT_EQ('#', out[i]) << i;

  // With size 0 there is no room even for a terminator, and the answer is the same code.
  EXPECT_EQ(WF_TOOLONG, wzfile_name(out, WZ_TOOL_PARAMETERS, "x", 0));
}

TEST(FileKinds, ConfigurationOverridesThePattern) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  const std::string dir = env.root_file("cfg");
  std::filesystem::create_directories(dir);
  // A pattern of 30 characters for TOOLPATH; an empty value keeps the default.
  ASSERT_TRUE(write_file(dir + "/names.cfg",
                         "[TALVOR files names]\nTOOLPATH = $TVRZONE/results/paths/*.tpath\n"
                         "TOOL_VIEW =\n"));
  // The lookups below read what this call loads, so a failure here ends the test at once.
  ASSERT_EQ(0, load_cfgdb("names.cfg", dir.c_str()));
  EXPECT_STREQ("$TVRZONE/results/paths/*.tpath", wzfile_pattern(WZ_TOOLPATH));
  // The extension follows the configured pattern and may be longer than three letters.
  EXPECT_STREQ("tpath", wzfile_ext(WZ_TOOLPATH));
  EXPECT_STREQ("$TVRZONE/*.mul", wzfile_pattern(WZ_TOOL_VIEW));
  char out[512];
  EXPECT_EQ(WF_TOOLONG, wzfile_name(out, WZ_TOOLPATH, "p", 20));
  ASSERT_EQ(0, wzfile_name(out, WZ_TOOLPATH, "outil3", sizeof out));
  EXPECT_EQ(env.zone() + "/results/paths/outil3.tpath", std::string(out));
  // The configuration is held outside this test, as the call without a handle shows; freeing it
  // keeps the TOOLPATH override from reaching later tests.
  cfgdb_free();
}

TEST(FileKinds, ExpansionStatusIsReturned) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  // TVRDATA is not defined: the expansion reports the undefined variable.
  char out[512];
  EXPECT_EQ(WF_UNDEF, wzfile_name(out, WZ_VIEW, "top", sizeof out));
}

// ---- view and axis-system files ------------------------------------------------------

class ViewFiles : public testing::Test {
 protected:
  // The directory ends in a slash because file() simply joins the strings.
  void SetUp() override { dir_ = env_.root() + "/"; }
  // Returns a temporary string. Taking c_str() of it inside a call is fine, as it lives until the
  // end of that full expression; keeping the pointer longer would not be.
  std::string file(const char* name) const { return dir_ + name; }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
  std::string dir_;
};

View sample_view() {
  View v;
  // direct: x' = x + 10, y' = -z + 1/128, z' = y - 2.5 (columns of the file)
  M d{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 10, 0.0078125f, -2.5f, 1};
  // x = x' - 10, y = z' + 2.5, z = -y' + 1/128; a negative zero prints its sign.
  M i{1, 0, 0, 0, 0, 0, -1, 0, -0.0f, 1, 0, 0, -10, 2.5f, 0.0078125f, 1};
  std::memcpy(v.direct, d.m, sizeof v.direct);
  std::memcpy(v.inverse, i.m, sizeof v.inverse);
  // These values have at most six decimals and 1234567 is exact in float, so they survive being
  // written as text.
  const float w[6] = {-150.25f, 300, 0.5f, 1234567.0f, 0, -0.000001f};
  std::memcpy(v.window, w, sizeof w);
  return v;
}

TEST_F(ViewFiles, WriteGivesTheExactBytes) {
  const View v = sample_view();
  ASSERT_EQ(0, view_write(file("a.trn").c_str(), &v));
  // The flag comes first, 1 because direct is not the identity. Then each matrix takes four lines,
  // one per column of the array, so the translation in m[12] to m[14] ends the first three lines;
  // the window follows, two values to a line. 1/128 is exactly 0.0078125, halfway between two
  // six-decimal numbers, and rounding to even prints 0.007812.
  const std::string want =
      "  1\r\n"
      "  1.000000  0.000000  0.000000  10.000000\r\n"
      "  0.000000  0.000000  -1.000000  0.007812\r\n"
      "  0.000000  1.000000  0.000000  -2.500000\r\n"
      "  0.000000  0.000000  0.000000  1.000000\r\n"
      "  1.000000  0.000000  -0.000000  -10.000000\r\n"
      "  0.000000  0.000000  1.000000  2.500000\r\n"
      "  0.000000  -1.000000  0.000000  0.007812\r\n"
      "  0.000000  0.000000  0.000000  1.000000\r\n"
      "  -150.250000  300.000000\r\n"
      "  0.500000  1234567.000000\r\n"
      "  0.000000  -0.000001\r\n";
  EXPECT_EQ(want, read_file(file("a.trn")));
}

TEST_F(ViewFiles, IdentityViewHasFlagZero) {
  View v;
  mat_identity(v.direct);
  mat_identity(v.inverse);
  // A View declared like this has indeterminate contents, so the window is set before view_write
  // formats it.
  for (float& w : v.window) w = 0;
  ASSERT_EQ(0, view_write(file("id.trn").c_str(), &v));
  const std::string text = read_file(file("id.trn"));
  EXPECT_EQ("  0\r\n  1.000000  0.000000  0.000000  0.000000\r\n", text.substr(0, 47));
  // The flag follows the direct matrix only, within the tolerance.
  v.direct[12] = 5e-7f;
  v.inverse[12] = 7;
  ASSERT_EQ(0, view_write(file("id2.trn").c_str(), &v));
  EXPECT_EQ("  0\r\n", read_file(file("id2.trn")).substr(0, 5));
}

TEST_F(ViewFiles, ReadBackWhatWasWritten) {
  const View v = sample_view();
  ASSERT_EQ(0, view_write(file("a.trn").c_str(), &v));
  View r;
  ASSERT_EQ(0, view_read(file("a.trn").c_str(), &r));
  // Six decimals can move a value by up to 0.0000005: 0.0078125 comes back as 0.007812. The bound
  // of 1e-6 allows for this.
  expect_matrix_near(v.direct, r.direct, 1e-6f);
  expect_matrix_near(v.inverse, r.inverse, 1e-6f);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v.window[i], r.window[i]);
}

TEST_F(ViewFiles, ReadsHandWrittenFileWithLfAndFreeSpacing) {
  // Line i + 2 holds column i; the flag line is not interpreted.
  write_file(file("b.trn"),
             "junk\n"
             "1 0 0 5\n"
             "0\t1 0 -6.5e1\n"
             "0 0 1 +7.\n"
             "0 0 0 1   trailing text\n"
             "1 0 0 -5\r\n"
             "0 1 0 65\n"
             "0 0 1 -7\n"
             "0 0 0 1\n"
             "1.5 2.5\n"
             "-3 4E2\n"
             "  .25 -.5\n");
  View r;
  ASSERT_EQ(0, view_read(file("b.trn").c_str(), &r));
  // The fourth number of the first matrix line is the translation in x and goes to m[12], not
  // m[3]. The lines after it give -6.5e1 as -65 and "+7." as 7.
  EXPECT_FLOAT_EQ(5, r.direct[12]);
  EXPECT_FLOAT_EQ(-65, r.direct[13]);
  EXPECT_FLOAT_EQ(7, r.direct[14]);
  EXPECT_FLOAT_EQ(-5, r.inverse[12]);
  EXPECT_FLOAT_EQ(65, r.inverse[13]);
  const float w[6] = {1.5f, 2.5f, -3, 400, 0.25f, -0.5f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(w[i], r.window[i]) << i;
}

TEST_F(ViewFiles, ReadFailures) {
  View r;
  std::memset(&r, 0, sizeof r);
  // A mark that a successful read would replace; the failing reads below must leave it.
  r.window[0] = 42;
  EXPECT_EQ(WF_NOFILE, view_read(file("missing.trn").c_str(), &r));

  const std::string good =
      "  1\r\n"
      "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
      "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
      "1 2\r\n3 4\r\n5 6\r\n";
  ASSERT_TRUE(write_file(file("ok.trn"), good));
  View ok;
  // Proves that the unchanged text can be read, so the rows derived from it fail because of their
  // one change.
  ASSERT_EQ(0, view_read(file("ok.trn").c_str(), &ok));

  struct Case {
    const char* what;
    // The window row drops the last five bytes, "5 6" with its CR LF, and puts "6" with CR LF
    // there, leaving one number on the last line. The truncated row keeps the nine lines of flag
    // and matrices and loses the window.
    std::string text;
  } cases[] = {
      {"matrix line short of a number", "  1\r\n1 0 0 0\r\n0 1 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
                                        "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
                                        "1 2\r\n3 4\r\n5 6\r\n"},
      {"window line short of a number", good.substr(0, good.size() - 5) + "6\r\n"},
      {"text in place of a number", "  1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 x\r\n0 0 0 1\r\n"
                                    "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
                                    "1 2\r\n3 4\r\n5 6\r\n"},
      {"comma as decimal point", "  1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
                                 "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
                                 "1,5 2\r\n3 4\r\n5 6\r\n"},
      {"truncated after the frame", good.substr(0, good.find("1 2\r\n"))},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file(file("bad.trn"), c.text));
    // WF_READ means that the file opened but its text is not a view, unlike the WF_NOFILE of a
    // missing one. An empty file belongs to the first kind.
    EXPECT_EQ(WF_READ, view_read(file("bad.trn").c_str(), &r));
    EXPECT_EQ(42, r.window[0]);  // the caller's view is left as it was
  }
}

TEST_F(ViewFiles, WriteFailures) {
  const View v = sample_view();
  // The directory does not exist, so the file cannot be created. This gives the same code as a
  // device that opens but has no room.
  EXPECT_EQ(WF_WRITE, view_write(file("no/such/dir/a.trn").c_str(), &v));
  // A device that refuses the data when it is flushed.
  EXPECT_EQ(WF_WRITE, view_write("/dev/full", &v));
  AxisSystem a;
  std::memcpy(a.direct, v.direct, sizeof a.direct);
  std::memcpy(a.inverse, v.inverse, sizeof a.inverse);
  EXPECT_EQ(WF_WRITE, axis_write("/dev/full", &a));
}

TEST_F(ViewFiles, AxisFileIsTheFirstNineLines) {
  const View v = sample_view();
  AxisSystem a;
  std::memcpy(a.direct, v.direct, sizeof a.direct);
  std::memcpy(a.inverse, v.inverse, sizeof a.inverse);
  ASSERT_EQ(0, axis_write(file("a.ref").c_str(), &a));
  ASSERT_EQ(0, view_write(file("a.trn").c_str(), &v));
  const std::string view_text = read_file(file("a.trn"));
  size_t cut = 0;
  // Each step finds the end of one line and moves past its CR LF. Nine lines are the flag and two
  // matrices of four lines.
  for (int i = 0; i < 9; ++i) cut = view_text.find("\r\n", cut) + 2;
  EXPECT_EQ(view_text.substr(0, cut), read_file(file("a.ref")));

  AxisSystem r;
  ASSERT_EQ(0, axis_read(file("a.ref").c_str(), &r));
  expect_matrix_near(a.direct, r.direct, 1e-6f);
  expect_matrix_near(a.inverse, r.inverse, 1e-6f);
  EXPECT_EQ(WF_NOFILE, axis_read(file("none.ref").c_str(), &r));
  size_t eight = 0;
  // Eight lines lack the last line of the inverse, which must count as a read error.
  for (int i = 0; i < 8; ++i) eight = view_text.find("\r\n", eight) + 2;
  ASSERT_TRUE(write_file(file("short.ref"), view_text.substr(0, eight)));
  EXPECT_EQ(WF_READ, axis_read(file("short.ref").c_str(), &r));
}

TEST_F(ViewFiles, LoadAndSaveByName) {
  namespace fs = std::filesystem;
  env_.set("TVRDATA", "data");
  // Saving does not make directories, as the write failures above show, so the target has to exist
  // first.
  fs::create_directories(env_.zone() + "/data");
  const View v = sample_view();
  ASSERT_EQ(0, view_save("top", &v));
  EXPECT_TRUE(tvrtest::path_exists(env_.zone() + "/data/top.trn"));
  View r;
  ASSERT_EQ(0, view_load("top", &r));
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v.window[i], r.window[i]);
  EXPECT_EQ(WF_NOFILE, view_load("other", &r));

  // Axis systems live directly in $TVRDATA.
  const std::string data = env_.root() + "/axes";
  fs::create_directories(data);
  // The pattern for axis systems has no $TVRZONE in front, so TVRDATA must now be a full path,
  // where the view above needed a name relative to the zone.
  env_.set("TVRDATA", data);
  AxisSystem a;
  std::memcpy(a.direct, v.direct, sizeof a.direct);
  std::memcpy(a.inverse, v.inverse, sizeof a.inverse);
  ASSERT_EQ(0, axis_save("base", &a));
  EXPECT_TRUE(tvrtest::path_exists(data + "/base.ref"));
  AxisSystem b;
  ASSERT_EQ(0, axis_load("base", &b));
  expect_matrix_near(a.direct, b.direct, 1e-6f);
}

TEST_F(ViewFiles, LoadReportsTheNamingError) {
  // TVRDATA undefined: the name cannot be made, the file is not looked for.
  View r;
  // The code from wzfile_name is passed on as it is, so a caller can tell an undefined variable
  // from a missing file.
  EXPECT_EQ(WF_UNDEF, view_load("top", &r));
  EXPECT_EQ(WF_UNDEF, view_save("top", &r));
}

TEST(ScanFloats, BehavesLikeRepeatedPercentF) {
  struct Case {
    const char* text;
    // Count of numbers converted before the first text that is not one: "1,5" stops at the comma
    // and gives 1.
    int want;
    // First number converted; it has no meaning in the rows where want is 0.
    float v0;
  } cases[] = {
      {"1 2 3 4", 4, 1},    {"  -1.5e2\t2", 2, -150}, {"+.5 x", 1, 0.5f},
      {"1,5", 1, 1},        {"abc", 0, 0},           {"", 0, 0},
      {"+-3", 0, 0},        {"-", 0, 0},             {"7.", 1, 7},
      {"1 2 3 4 5 6", 4, 1}, {"3\r", 1, 3},
      // Too small for a float reads as 0, as "%f" gives; too large is no
      // number.
      {"1e-60 2", 2, 0},    {"-0.00001e-40", 1, 0},  {"1e39 2", 0, 0},
      {"1e-50000 5", 2, 0}, {"0.0e999999", 1, 0},
  };
  for (const Case& c : cases) {
    float v[4] = {0, 0, 0, 0};
    // The last argument is the room in v, so the row with six numbers stops at 4. 1e39 is beyond
    // the largest float, about 3.4e38, and ends the scan before the 2 after it is reached.
    EXPECT_EQ(c.want, geom_scan_floats(c.text, v, 4)) << c.text;
    if (c.want > 0) {
      EXPECT_FLOAT_EQ(c.v0, v[0]) << c.text;
    }
  }
}

}  // namespace
