// The workzone's length unit: unit system from TVRUNITS, length factor from
// zone.inf record EC (computed once per process), and the gap of record 31.

#include "partdata/liunite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/zone.h"
#include "tests/support/testenv.h"

namespace {

constexpr int GAP_CODE = 31;

class Units : public ::testing::Test {
 protected:
  Units() : env(TVR_SOURCE_DIR "/install") {}

  // Appends (n = 0) or rewrites (n > 0) record EC; returns its number.
  int put_ec(float value, int n = 0) {
    zone_put_ec(&n, &value);
    return n;
  }
  // The text of the first record 31 after record n, and n afterwards.
  std::string gap_record(int* n) {
    char field[60];
    const int code = GAP_CODE;
    zone_get_f(n, &code, field, 60);
    return std::string(field, 60);
  }

  TestEnv env;
};

TEST_F(Units, UnitSystemFromTvrunits) {
  struct Case {
    const char* value;  // nullptr: unset
    int code;
  };
  const Case cases[] = {{"inch", 2},  {"inch  ", 2}, {"INCH", 1}, {"inches", 1},
                        {"mm", 1},    {"", 1},       {" inch", 1}};
  for (const Case& c : cases) {
    env.set("TVRUNITS", c.value);  // also forgets the cached code
    int code = 0;
    unicod(&code);
    EXPECT_EQ(code, c.code) << "TVRUNITS=\"" << c.value << "\"";
  }
}

TEST_F(Units, UnsetTvrunitsIsMetric) {
  env.unset("TVRUNITS");
  // The installation's environ.cfg must not define it either for this case.
  env.set("TVRHOME", env.root());
  std::filesystem::create_directories(env.root_file("config"));
  tvrtest::write_file(env.root_file("config/environ.cfg"), "[var]\n[path]\nENV = $TVRHOME/config\n");
  int code = 0;
  float factor = 0.0f;
  liunit(&code, &factor);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(factor, 1.0f);
}

TEST_F(Units, FactorFromRecordEcIsKeptForTheRun) {
  env.set("TVRUNITS", "mm");
  const int rec = put_ec(25.4f);
  ASSERT_GT(rec, 0);
  float f = 0.0f;
  unifac(&f);
  EXPECT_EQ(f, 25.4f);

  // zone.inf changes during the run: the first answer stays.
  ASSERT_EQ(put_ec(2.0f, rec), rec);
  f = 0.0f;
  unifac(&f);
  EXPECT_EQ(f, 25.4f);
  int code = 0;
  liunit(&code, &f);
  EXPECT_EQ(f, 25.4f);
}

TEST_F(Units, FactorWithoutAUsableRecordIsOne) {
  env.set("TVRUNITS", "mm");
  struct Case {
    const char* what;
    bool write;
    float value;
  };
  const Case cases[] = {{"no zone.inf", false, 0.0f}, {"EC = 0", true, 0.0f}, {"EC = -1", true, -1.0f}};
  for (const Case& c : cases) {
    std::remove(env.zone_file("zone.inf").c_str());
    if (c.write) {
      ASSERT_GT(put_ec(c.value), 0) << c.what;
    }
    liunit_reset_for_tests();
    float f = 0.0f;
    unifac(&f);
    EXPECT_EQ(f, 1.0f) << c.what;
  }
}

TEST_F(Units, ConversionRoutines) {
  env.set("TVRUNITS", "inch");
  ASSERT_GT(put_ec(2.0f), 0);
  float v = 0.0f;
  unicnv(&v);
  EXPECT_FLOAT_EQ(v, 0.01968504f);

  const int metric = 1, inch = 2, other = 7;
  EXPECT_EQ(uninch(&inch), 0.03937008f);
  EXPECT_EQ(uninch(&metric), 1.0f);
  EXPECT_EQ(uninch(&other), 1.0f);
  EXPECT_EQ(unityp(&inch), 2);
  EXPECT_EQ(unityp(&metric), 1);
  EXPECT_EQ(unityp(&other), 1);
}

TEST_F(Units, GapIsWrittenOnceAndRewritten) {
  float g = -1.0f;
  ligap(&g);
  EXPECT_EQ(g, 0.0f);  // no record 31

  const float first = 1.5f;
  ecrgap(&first);
  ligap(&g);
  EXPECT_EQ(g, 1.5f);

  int n = 0;
  std::string text = gap_record(&n);
  ASSERT_GT(n, 0);
  // "(f10.3,a20)": the value in 10 columns, then "   gap" in 20.
  EXPECT_EQ(text, "     1.500   gap" + std::string(44, ' '));

  const float second = -12.25f;
  ecrgap(&second);
  ligap(&g);
  EXPECT_EQ(g, -12.25f);
  int again = 0;
  EXPECT_EQ(gap_record(&again), "   -12.250   gap" + std::string(44, ' '));
  EXPECT_EQ(again, n);  // the same record was rewritten
  gap_record(&again);
  EXPECT_LT(again, 0);  // and there is no second one
}

TEST_F(Units, GapWrittenByAnotherProgram) {
  // Only the leading number counts; a comma or a word ends it.
  struct Case {
    const char* text;
    float gap;
  };
  const Case cases[] = {{"0.75 gap", 0.75f}, {"  2,5", 2.0f}, {"-3e-1", -0.3f}};
  for (const Case& c : cases) {
    std::remove(env.zone_file("zone.inf").c_str());
    int n = 0;
    const int code = GAP_CODE;
    const std::string text = c.text;
    zone_put_f(&n, &code, text.data(), static_cast<int>(text.size()));
    ASSERT_GT(n, 0);
    float g = 9.0f;
    ligap(&g);
    EXPECT_FLOAT_EQ(g, c.gap) << c.text;
  }
}

TEST_F(Units, GapRecordWithoutANumberEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  int n = 0;
  const int code = GAP_CODE;
  zone_put_f(&n, &code, "gap", 3);
  ASSERT_GT(n, 0);
  float g = 0.0f;
  EXPECT_EXIT(ligap(&g), ::testing::ExitedWithCode(1), "run-time error ");
}

}  // namespace
