// The xysweep program, run as a child process in a throw-away workzone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/contourrun.h"
#include "tests/support/contourwriters.h"
#include "tests/support/files.h"
#include "tests/support/testenv.h"

namespace {

namespace cw = contourwriters;
using cw::Rec3;
using cw::SectionRun;

const std::string PROGRAM = TVR_BINARY_DIR "/xysweep";

// The console of a run that got past its inputs.
const std::string CONSOLE = "    \n ***   //   *** \n   \n";
// The marker a started run leaves: one list-directed record of the identity.
const std::string MARKER = " @(#)xysweep\t1.7 12/18/96 TALVOR VERSION \"\r\n";

// Bytes from a list of hexadecimal byte values.
std::string hex(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Runs on their own line coordinate (exact) with ends within tol.
void expect_runs(const std::vector<SectionRun>& got, const std::vector<SectionRun>& want, float tol = 1e-4f) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].line, want[i].line) << "run " << i;
    EXPECT_NEAR(got[i].from, want[i].from, tol) << "run " << i;
    EXPECT_NEAR(got[i].to, want[i].to, tol) << "run " << i;
  }
}

class Xysweep : public ::testing::Test {
 protected:
  TestEnv env{TVR_SOURCE_DIR "/install"};

  std::string tmp(const char* name) const { return env.tmp_file(name); }

  // opt01 with the step, opt02 with the band half-width, in the forms most
  // preparation steps write.
  void controls(float step, float e) const {
    cw::write_opt01(tmp("opt01"), cw::Opt01Form::List1, step);
    cw::write_opt02(tmp("opt02"), cw::Opt02Form::Fixed3, cw::Opt02{e, 0, 0, e, e});
  }

  contourrun::Result run() const { return contourrun::run(PROGRAM); }

  std::vector<SectionRun> runs(const char* file, bool constant_x) const {
    auto recs = cw::read_section_file(tmp(file));
    if (!recs) {
      ADD_FAILURE() << file << " is missing or not a section file";
      return {};
    }
    auto r = cw::runs_of(*recs, constant_x);
    if (!r) {
      ADD_FAILURE() << file << " does not hold a header and runs";
      return {};
    }
    return *r;
  }

  float header(const char* file) const {
    auto recs = cw::read_section_file(tmp(file));
    if (!recs || recs->empty()) return -1;
    EXPECT_EQ((*recs)[0].y, 0);
    EXPECT_EQ((*recs)[0].z, 0);
    return (*recs)[0].x;
  }

  bool marker() const { return tvrtest::path_exists(tmp("erreur.tmp")); }

  void expect_clean_end(const contourrun::Result& r) const {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, CONSOLE);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(marker());
  }
};

// The segment (0, 0) - (10, 0), step 5, band 1: lines x = -1, 4, 9; the
// first lies outside the band. One line y = -1, outside the band too.
TEST_F(Xysweep, GoldenSegment) {
  controls(5, 1);
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}});
  const auto r = run();
  expect_clean_end(r);

  const std::string S = hex({0x0C, 0x80, 0x4F, 0xC3, 0x47, 0x80, 0x4F, 0xC3, 0x47, 0x80, 0x4F,
                             0xC3, 0x47, 0x0C});
  const std::string header = hex({0x0C, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x0C});
  const std::string diff1 =
      hex({0x4B}) + header + S +
      hex({0x0C, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x0C}) +
      hex({0x0C, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x0C}) +
      S + S +
      hex({0x0C, 0x00, 0x00, 0x10, 0x41, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x0C}) +
      hex({0x0C, 0x00, 0x00, 0x10, 0x41, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x0C}) +
      S + hex({0x82});
  EXPECT_EQ(tvrtest::read_file(tmp("diff1.res")), diff1);
  EXPECT_EQ(tvrtest::read_file(tmp("diff2.res")), hex({0x4B}) + header + hex({0x82}));
}

// Every record form of the control files gives the same sweep.
struct FormCase {
  const char* name;
  cw::Opt01Form f1;
  cw::Opt02Form f2;
  cw::Opt02 values;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class ControlForms : public Xysweep, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ControlForms, SameRuns) {
  const FormCase& c = GetParam();
  cw::write_opt01(tmp("opt01"), c.f1, 5, 0.01f);
  cw::write_opt02(tmp("opt02"), c.f2, c.values);
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}});
  expect_clean_end(run());
  EXPECT_EQ(header("diff1.res"), 1);
  EXPECT_EQ(runs("diff1.res", true), (std::vector<SectionRun>{{4, -1, 1}, {9, -1, 1}}));
  EXPECT_EQ(runs("diff2.res", false), std::vector<SectionRun>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlForms,
    ::testing::Values(
        FormCase{"one real; radius form", cw::Opt01Form::List1, cw::Opt02Form::Fixed2, {5, 1, 2, 1, 10}},
        FormCase{"four values; offset form", cw::Opt01Form::List4, cw::Opt02Form::Fixed3, {1, 0, 0, 1, 1}},
        FormCase{"(2f10.2,2i4)", cw::Opt01Form::Fixed2, cw::Opt02Form::Fixed2, {3.5f, 1, 999, 1, 2}},
        FormCase{"(2f10.3,2i4)", cw::Opt01Form::Fixed3, cw::Opt02Form::Fixed3, {2, 0, 0, 1, 2}}));

// The test writers lay out their files as the preparation steps and the
// contour writers do, byte for byte.
TEST_F(Xysweep, InputWritersWriteTheFormsAsSpecifiedForTheirWriters) {
  cw::write_opt01(tmp("opt01"), cw::Opt01Form::Fixed2, 0.5f, 0.01f);
  EXPECT_EQ(tvrtest::read_file(tmp("opt01")), "      0.50      0.01   1   0\r\n");
  cw::write_opt01(tmp("opt01"), cw::Opt01Form::List4, 5, 0);
  EXPECT_EQ(tvrtest::read_file(tmp("opt01")),
            "         5.00000   0.100000E-01          1          0\r\n");
  cw::write_opt02(tmp("opt02"), cw::Opt02Form::Fixed3, cw::Opt02{1.5f, 0, 0, 1.5f, 1.5f});
  EXPECT_EQ(tvrtest::read_file(tmp("opt02")), "     1.500   0   0     1.500     1.500\r\n");
  cw::write_compt(tmp("compt.tmp"), 2);
  EXPECT_EQ(tvrtest::read_file(tmp("compt.tmp")), "           2\r\n");

  // c0: 4B, then each record as 0C, three little-endian reals, 0C; then 82.
  cw::write_c0(tmp("c0"), {{{1, -1, 0}, {2, 0, 0}}});
  EXPECT_EQ(tvrtest::read_file(tmp("c0")),
            hex({0x4B,                                                              //
                 0x0C, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0, 0, 0, 0, 0x0C,  // (1, -1, 0)
                 0x0C, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C,              // (2, 0, 0)
                 0x0C, 0x80, 0x4F, 0xC3, 0x47, 0x80, 0x4F, 0xC3, 0x47, 0x80, 0x4F, 0xC3,  //
                 0x47, 0x0C,                                                              // separator
                 0x82}));
  EXPECT_EQ(tvrtest::read_file(tmp("c0")),
            cw::section_bytes({{1, -1, 0}, {2, 0, 0}, cw::sep()}));
}

// Lines through a square of side 10 (band 0.25, step 1.5: lines at
// -0.25 + 1.5 k, none on a band edge): the lines inside cross the two sides
// across them; the first and the last line touch no band.
TEST_F(Xysweep, Square) {
  controls(1.5f, 0.25f);
  cw::write_c0(tmp("c0"), {cw::square(0, 0, 10)});
  expect_clean_end(run());
  std::vector<SectionRun> want;
  for (int k = 1; k <= 6; ++k) {
    const float c = -0.25f + 1.5f * static_cast<float>(k);
    want.push_back({c, -0.25f, 0.25f});
    want.push_back({c, 9.75f, 10.25f});
  }
  expect_runs(runs("diff1.res", true), want);
  expect_runs(runs("diff2.res", false), want);
}

TEST_F(Xysweep, SquareWithASquareHole) {
  controls(1.5f, 0.25f);
  cw::write_c0(tmp("c0"), {cw::square(0, 0, 20), cw::square(5, 5, 10, true)});
  expect_clean_end(run());
  std::vector<SectionRun> want;
  for (int k = 1; k <= 13; ++k) {
    const float c = -0.25f + 1.5f * static_cast<float>(k);
    want.push_back({c, -0.25f, 0.25f});
    if (c > 5 && c < 15) {
      want.push_back({c, 4.75f, 5.25f});
      want.push_back({c, 14.75f, 15.25f});
    }
    want.push_back({c, 19.75f, 20.25f});
  }
  expect_runs(runs("diff1.res", true), want);
  expect_runs(runs("diff2.res", false), want);
}

// A short contour ends 0.005 beyond the line x = 2.75, where its band
// touches the band of the long one (at y = 0.25): the line moves by 0.01,
// past that end, and the runs found there are written at x = 2.75.
TEST_F(Xysweep, TouchingIntervalsMoveTheLine) {
  controls(1.5f, 0.25f);
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}, {{2.5f, 0.5f, 0}, {2.755f, 0.5f, 0}}});
  expect_clean_end(run());
  const auto got = runs("diff1.res", true);
  ASSERT_EQ(got.size(), 7u);
  // the touching value is exact on both sides
  EXPECT_EQ(got[0], (SectionRun{1.25f, -0.25f, 0.25f}));
  EXPECT_EQ(got[1], (SectionRun{2.75f, -0.25f, 0.25f}));
  // at x = 2.76 the short contour leaves only its end disc
  EXPECT_EQ(got[2].line, 2.75f);
  EXPECT_NEAR(got[2].from, 0.5f - std::sqrt(0.0625f - 0.000025f), 1e-4);
  EXPECT_NEAR(got[2].to, 0.5f + std::sqrt(0.0625f - 0.000025f), 1e-4);
  EXPECT_GT(got[2].from, 0.25f);
  EXPECT_EQ(got[3], (SectionRun{4.25f, -0.25f, 0.25f}));
}

// Two long parallel contours whose bands touch all along: moving the line
// cannot help, the band is widened by 0.05 for those lines only; the lines
// after them sweep with the band as read.
TEST_F(Xysweep, WideningLastsForItsLineOnly) {
  controls(1.5f, 0.25f);
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}, {{0, 0.5f, 0}, {3, 0.5f, 0}}});
  expect_clean_end(run());
  const auto got = runs("diff1.res", true);
  ASSERT_EQ(got.size(), 6u);
  for (int k = 0; k < 2; ++k) {  // x = 1.25 and 2.75: one widened run
    EXPECT_EQ(got[k].line, -0.25f + 1.5f * static_cast<float>(k + 1));
    EXPECT_NEAR(got[k].from, -0.3f, 1e-5);
    EXPECT_NEAR(got[k].to, 0.8f, 1e-5);
  }
  for (int k = 2; k < 6; ++k) {
    EXPECT_EQ(got[k].line, -0.25f + 1.5f * static_cast<float>(k + 1));
    EXPECT_EQ(got[k].from, -0.25f);
    EXPECT_EQ(got[k].to, 0.25f);
  }
  EXPECT_EQ(header("diff1.res"), 0.25f);
}

// Two pairs of long parallel contours: one pair's bands touch with the band
// as read, the other's with the widened band (the second contour of that
// pair lies one float below 20.6, where its widened band meets exactly).
// No move and no widening gives an even count: the run stops.
struct StuckCase {
  const char* name;
  bool constant_x;
  const char* text;
};
void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class StuckLine : public Xysweep, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckLine, Stops) {
  const StuckCase& c = GetParam();
  controls(1.5f, 0.25f);
  const float far = 20.5999985f;
  std::vector<cw::Contour> pairs;
  for (float at : {0.0f, 0.5f, 20.0f, far}) {
    if (c.constant_x)
      pairs.push_back({{0, at, 0}, {10, at, 0}});  // crossed by lines of constant X
    else
      pairs.push_back({{at, 0, 0}, {at, 10, 0}});
  }
  cw::write_c0(tmp("c0"), pairs);
  const auto r = run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, CONSOLE + c.text + "\n");
  EXPECT_TRUE(marker());
  if (!c.constant_x) {
    EXPECT_TRUE(cw::read_section_file(tmp("diff1.res")).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StuckLine,
                         ::testing::Values(StuckCase{"lines of constant X", true, "bug ->ec7"},
                                           StuckCase{"lines of constant Y", false, "bug->ec7"}));

TEST_F(Xysweep, LimitScaleMultipliesTheBand) {
  controls(5, 1);
  cw::write_limprj(tmp("limprj.tmp"));
  cw::write_compt(tmp("compt.tmp"), 2);
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}});
  expect_clean_end(run());
  // band 2: lines x = -2, 3, 8 and y = -2
  EXPECT_EQ(header("diff1.res"), 2);
  EXPECT_EQ(header("diff2.res"), 2);
  expect_runs(runs("diff1.res", true), {{3, -2, 2}, {8, -2, 2}});
  EXPECT_EQ(runs("diff2.res", false), std::vector<SectionRun>{});
}

struct RecordsCase {
  const char* name;
  int separators;
  bool stops;
};
void PrintTo(const RecordsCase& c, std::ostream* os) { *os << c.name; }

class SeparatorsOnly : public Xysweep, public ::testing::WithParamInterface<RecordsCase> {};

// Without a point the extents stay at +-1.0e7 and no line is swept; the
// 50000th record stops the run.
TEST_P(SeparatorsOnly, HeaderOnlyOrStop) {
  controls(1, 1);
  cw::write_c0_records(tmp("c0"), std::vector<Rec3>(GetParam().separators, cw::sep()));
  const auto r = run();
  EXPECT_EQ(r.exit_code, 0);
  if (GetParam().stops) {
    EXPECT_EQ(r.out, CONSOLE + "Stop - Program terminated.\n");
    EXPECT_TRUE(marker());
    EXPECT_FALSE(tvrtest::path_exists(tmp("diff1.res")));
  } else {
    expect_clean_end(r);
    EXPECT_EQ(runs("diff1.res", true), std::vector<SectionRun>{});
    EXPECT_EQ(runs("diff2.res", false), std::vector<SectionRun>{});
    EXPECT_EQ(header("diff1.res"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SeparatorsOnly,
                         ::testing::Values(RecordsCase{"one separator", 1, false},
                                           RecordsCase{"49999 records", 49999, false},
                                           RecordsCase{"50000 records", 50000, true}));

TEST_F(Xysweep, ReadingEndsAtARecordOfAnotherSize) {
  controls(5, 1);
  // the segment, then a record of two reals, then a point that would widen
  // the extents
  auto rec = [](float x, float y, float z) {
    std::string b = hex({0x0C});
    for (float v : {x, y, z}) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return b + hex({0x0C});
  };
  const std::string two = hex({0x08, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0x08});
  tvrtest::write_file(tmp("c0"), hex({0x4B}) + rec(0, 0, 0) + rec(10, 0, 0) + two +
                                     rec(100, 100, 0) + hex({0x82}));
  expect_clean_end(run());
  EXPECT_EQ(runs("diff1.res", true), (std::vector<SectionRun>{{4, -1, 1}, {9, -1, 1}}));
}

struct MissingCase {
  const char* name;
  const char* file;
  const char* text;
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingInput : public Xysweep, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingInput, StopsWithItsText) {
  controls(5, 1);
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}});
  tvrtest::write_file(tmp("journal"), "old");
  std::remove(tmp(GetParam().file).c_str());
  const auto r = run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(GetParam().text) + "\n");
  EXPECT_EQ(tvrtest::read_file(tmp("erreur.tmp")), MARKER);
  EXPECT_FALSE(tvrtest::path_exists(tmp("journal")));
  EXPECT_FALSE(tvrtest::path_exists(tmp("diff1.res")));
}

INSTANTIATE_TEST_SUITE_P(Table, MissingInput,
                         ::testing::Values(MissingCase{"opt01", "opt01", "opt01 not exist !"},
                                           MissingCase{"opt02", "opt02", "opt02 not exist !"},
                                           MissingCase{"c0", "c0", "c0.tmp not exist !"}));

TEST_F(Xysweep, LeftoverMarkerRefusesToRun) {
  controls(5, 1);
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}});
  tvrtest::write_file(tmp("erreur.tmp"), " ABC\r\n");
  const auto r = run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            " A previous error has been detected. Previous program was:\n -  ABC\n"
            "Stop - Program terminated.\n");
  EXPECT_EQ(tvrtest::read_file(tmp("erreur.tmp")), " ABC\r\n");
  EXPECT_FALSE(tvrtest::path_exists(tmp("diff1.res")));
}

// Values the record layer cannot take end the run with exit code 1 and
// leave the marker; so does a line step that would never end the sweep.
struct BadCase {
  const char* name;
  std::vector<std::string> opt01, opt02;
  bool limprj;  // limprj.tmp without compt.tmp
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadControl : public Xysweep, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadControl, RunTimeError) {
  const BadCase& c = GetParam();
  cw::write_text_records(tmp("opt01"), c.opt01);
  cw::write_text_records(tmp("opt02"), c.opt02);
  if (c.limprj) cw::write_limprj(tmp("limprj.tmp"));
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {10, 0, 0}}});
  const auto r = run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("run-time error ", 0), 0u) << r.err;
  EXPECT_EQ(tvrtest::read_file(tmp("erreur.tmp")), MARKER);
  EXPECT_FALSE(tvrtest::path_exists(tmp("diff1.res")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadControl,
    ::testing::Values(BadCase{"step not a number", {" abc"}, {" 1.0 0 0 1.0 1.0"}, false},
                      BadCase{"step 0", {"      0.00      0.01   1   0"}, {" 1.0 0 0 1.0 1.0"}, false},
                      BadCase{"step negative", {" -5.0"}, {" 1.0 0 0 1.0 1.0"}, false},
                      BadCase{"band not a number", {" 5.0"}, {" 1.0 0 0 x"}, false},
                      BadCase{"empty opt02", {" 5.0"}, {}, false},
                      BadCase{"limprj.tmp without compt.tmp", {" 5.0"}, {" 1.0 0 0 1.0 1.0"}, true}));

// More than 5000 intervals on one line: 5101 vertical teeth, each crossed
// by the lines y = 3.75 and y = 7.75.
TEST_F(Xysweep, CombOfManyTeeth) {
  controls(4, 0.25f);
  std::vector<cw::Contour> teeth;
  for (int i = 0; i <= 5100; ++i) {
    const float x = static_cast<float>(i);
    teeth.push_back({{x, 0, 0}, {x, 10, 0}});
  }
  cw::write_c0(tmp("c0"), teeth);
  expect_clean_end(run());
  EXPECT_EQ(runs("diff1.res", true), std::vector<SectionRun>{});
  const auto got = runs("diff2.res", false);
  ASSERT_EQ(got.size(), 2u * 5101u);
  for (int line = 0; line < 2; ++line) {
    for (int i = 0; i <= 5100; i += 1275) {
      const float x = static_cast<float>(i);
      const SectionRun& g = got[line * 5101 + i];
      EXPECT_EQ(g.line, 3.75f + 4.0f * static_cast<float>(line));
      EXPECT_NEAR(g.from, x - 0.25f, 1e-3) << line << " " << i;  // shifted by 5100 in single precision
      EXPECT_NEAR(g.to, x + 0.25f, 1e-3) << line << " " << i;
    }
  }
}

}  // namespace
