// Direct-access formatted text files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "partdata/formfile.h"
#include "tests/support/tempdir.h"
#include "tests/support/testenv.h"

namespace {

class Formfile : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int u = 0; u < DF_UNITS; ++u) {
      testing::internal::CaptureStdout();
      Closedf(u);
      testing::internal::GetCapturedStdout();
    }
  }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = dir_.file(name);
    tvrtest::write_file(path, bytes);
    return path;
  }
  static void start() { testing::internal::CaptureStdout(); }
  static std::string said() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  tvrtest::TempDir dir_{"tvr_formfile"};
};

TEST_F(Formfile, RecordsOfTheFirstLinesLength) {
  const std::string path = file("pts.dat",
                                "  1.5, 2\tabc \r\n"
                                " -2.25, 3\tde  \r\n"
                                "  7e1,-4\txyz \r\n");
  ASSERT_EQ(frelun(), 0);
  start();
  ASSERT_EQ(Opendf(0, path.c_str(), "%f %d %s"), 0);
  EXPECT_EQ(Rlendf(0), 15);
  EXPECT_EQ(frelun(), 1);
  float x = 0;
  int i = 0;
  char s[16] = "";
  EXPECT_EQ(Readdf(0, 2, &x, &i, s), 0);
  EXPECT_FLOAT_EQ(x, -2.25f);
  EXPECT_EQ(i, 3);
  EXPECT_STREQ(s, "de");
  EXPECT_EQ(Readdf(0, 3, &x, &i, s), 0);
  EXPECT_FLOAT_EQ(x, 70.0f);
  EXPECT_EQ(i, -4);
  EXPECT_STREQ(s, "xyz");
  EXPECT_EQ(Readdf(0, 1, &x, &i, s), 0);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_EQ(said(), "");
  EXPECT_EQ(Closedf(0), 0);
  EXPECT_EQ(frelun(), 0);
}

// Lines of unequal length show where a read starts: the record after the
// last one read is the next line, any other record is sought at
// (n - 1) x record length.
TEST_F(Formfile, OnlyARecordOutOfSequenceIsSought) {
  const std::string path = file("seq.dat",
                                "11 12\n"          // record length 6
                                "21 22 23 24\n"    // offset 12 is "23 24"
                                "31 32\n");
  struct Step {
    int n;
    int a, b;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"1, 2, 3 in turn", {{1, 11, 12}, {2, 21, 22}, {3, 31, 32}}},
      {"3 then 1", {{3, 23, 24}, {1, 11, 12}}},
      {"3 then 4", {{3, 23, 24}, {4, 31, 32}}},
      {"1 then 3", {{1, 11, 12}, {3, 23, 24}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Opendf(4, path.c_str(), "%d %d"), 0) << c.what;
    for (const Step& st : c.steps) {
      int a = 0, b = 0;
      EXPECT_EQ(Readdf(4, st.n, &a, &b), 0) << c.what;
      EXPECT_EQ(a, st.a) << c.what << " record " << st.n;
      EXPECT_EQ(b, st.b) << c.what << " record " << st.n;
    }
    EXPECT_EQ(Closedf(4), 0);
  }
}

// The record length is the first line's with every line end that follows
// it, however long the line; a later record is found by that length.
TEST_F(Formfile, RecordLengthIsTheWholeFirstLineAndItsEnds) {
  std::string long_lines;
  for (int r = 1; r <= 3; ++r) long_lines += std::to_string(r) + std::string(150, ' ') + "9\r\n";
  struct Case {
    const char* what;
    int unit;
    std::string bytes;
    const char* format;
    int reclen, rec, a, b;
  };
  const Case cases[] = {
      {"line ends that follow", 9, "1 2\r\r\n\n3 4\r\r\n\n", "%d%d", 7, 2, 3, 4},
      {"long lines", 1, long_lines, "%d %d", 154, 3, 3, 9},
  };
  for (const Case& c : cases) {
    const std::string path = file("rec.dat", c.bytes);
    ASSERT_EQ(Opendf(c.unit, path.c_str(), c.format), 0) << c.what;
    EXPECT_EQ(Rlendf(c.unit), c.reclen) << c.what;
    int a = 0, b = 0;
    EXPECT_EQ(Readdf(c.unit, c.rec, &a, &b), 0) << c.what;
    EXPECT_EQ(a, c.a) << c.what;
    EXPECT_EQ(b, c.b) << c.what;
    EXPECT_EQ(Closedf(c.unit), 0) << c.what;
  }
}

TEST_F(Formfile, ConversionsAreCountedAndApplied) {
  const std::string path = file("mix.dat", "5,skip,9.5,%x,7\n");
  // "%%" is no conversion; "%*d" converts without storing.
  start();
  EXPECT_EQ(Opendf(2, path.c_str(), "%d %*s %lf %%%s %3d"), 0);
  EXPECT_EQ(said(), "");
  int a = 0, e = 0;
  double d = 0;
  char s[8] = "";
  EXPECT_EQ(Readdf(2, 1, &a, &d, s, &e), 0);
  EXPECT_EQ(a, 5);
  EXPECT_DOUBLE_EQ(d, 9.5);
  EXPECT_STREQ(s, "%x");
  EXPECT_EQ(e, 7);
  EXPECT_EQ(Closedf(2), 0);

  // Conversion stops at the first field that does not convert.
  const std::string bad = file("bad.dat", "1 x 3\n");
  ASSERT_EQ(Opendf(2, bad.c_str(), "%d %d %d"), 0);
  int p = -1, q = -1, r = -1;
  EXPECT_EQ(Readdf(2, 1, &p, &q, &r), 0);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(q, -1);
  EXPECT_EQ(r, -1);
}

// Each destination takes what its type holds: nothing is written past a
// text field, a real lands in a double as a double, and a value its
// destination cannot take stops the conversions there.
TEST_F(Formfile, DestinationsAreTyped) {
  const std::string path = file("typed.dat", "abcdefgh 9.5 12 7\n");

  // A field longer than its text destination: not stored, nothing after it.
  ASSERT_EQ(Opendf(1, path.c_str(), "%s %f %d %d"), 0);
  struct {
    char text[4];
    char guard[4];
  } small = {{'-', '-', '-', '-'}, {'#', '#', '#', '#'}};
  float f = -1;
  int i = -1, j = -1;
  EXPECT_EQ(Readdf(1, 1, small.text, &f, &i, &j), 0);
  EXPECT_EQ(std::string(small.text, 4), "----");
  EXPECT_EQ(std::string(small.guard, 4), "####");
  EXPECT_EQ(f, -1.0f);

  // A real conversion into a double, whatever its length modifier.
  char big[9];
  double d = -1;
  EXPECT_EQ(Readdf(1, 1, big, &d, &i, &j), 0);
  EXPECT_STREQ(big, "abcdefgh");
  EXPECT_EQ(d, 9.5);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(j, 7);

  // An integer conversion does not store into a real, nor a real into an
  // integer: conversion stops there.
  float g = -1, h = -1;
  i = -1;
  EXPECT_EQ(Readdf(1, 1, big, &f, &g, &h), 0);
  EXPECT_EQ(f, 9.5f);
  EXPECT_EQ(g, -1.0f);
  EXPECT_EQ(h, -1.0f);
  EXPECT_EQ(Readdf(1, 1, big, &i, &j, &j), 0);
  EXPECT_EQ(i, -1);
  // Fewer destinations than conversions: the rest is not converted.
  std::memset(big, 0, sizeof big);
  EXPECT_EQ(Readdf(1, 1, big), 0);
  EXPECT_STREQ(big, "abcdefgh");
  EXPECT_EQ(Closedf(1), 0);
}

TEST_F(Formfile, ConversionKinds) {
  struct Case {
    const char* format;
    const char* field;
    bool stored;
    std::string want;  // the value as text
  };
  const Case cases[] = {
      {"%d", "-42", true, "-42"},
      {"%3d", "12345", true, "123"},
      {"%x", "ff", true, "255"},
      {"%i", "0x10", true, "16"},
      {"%o", "17", true, "15"},
      {"%d", "99999999999", false, ""},   // too large for an int
      {"%d", "abc", false, ""},
      {"%hd", "40000", true, "40000"},    // the destination is an int
      {"%s", "word", true, "word"},
      {"%3s", "word", true, "wor"},
      {"%[a-c]", "cabxa", true, "cab"},
      {"%[^x]", "cabxa", true, "cab"},
      {"%[]a]", "]a]b", true, "]a]"},
      {"%[x]", "abc", false, ""},
      {"%2c", "word", true, "wo"},
      {"%c", "w", true, "w"},
      {"%5c", "word", false, ""},
      {"%n", "1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " on " + c.field);
    const std::string path = file("kind.dat", std::string(c.field) + "\n");
    ASSERT_EQ(Opendf(7, path.c_str(), c.format), 0);
    const char type = c.format[std::strlen(c.format) - 1];
    const bool is_text = type == 's' || type == ']' || type == 'c';
    std::string got;
    bool stored = false;
    if (is_text) {
      char text[8];
      std::memset(text, 0, sizeof text);
      EXPECT_EQ(Readdf(7, 1, text), 0);
      got = text;
      stored = !got.empty();
    } else {
      int v = 31415;
      EXPECT_EQ(Readdf(7, 1, &v), 0);
      stored = v != 31415;
      got = stored ? std::to_string(v) : "";
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(Closedf(7), 0);
  }
}

TEST_F(Formfile, RealsInTheCLocaleWithTheirRange) {
  const std::string path = file("reals.dat", "1.25e2 -0.5 1e-60 1e39 +.75\n");
  ASSERT_EQ(Opendf(8, path.c_str(), "%f %lf %f %f %f"), 0);
  float a = 0, c = 7, d = 7, e = 7;
  double b = 0;
  EXPECT_EQ(Readdf(8, 1, &a, &b, &c, &d, &e), 0);
  EXPECT_EQ(a, 125.0f);
  EXPECT_EQ(b, -0.5);
  EXPECT_EQ(c, 0.0f);  // too small for a float: 0, as "%f" gives
  EXPECT_EQ(d, 7.0f);  // too large for a float: not stored, and the rest neither
  EXPECT_EQ(e, 7.0f);
  double big = 0;
  EXPECT_EQ(Readdf(8, 1, &a, &b, &c, &big, &e), 0);
  EXPECT_EQ(big, 1e39);
  EXPECT_EQ(e, 0.75f);
  EXPECT_EQ(Closedf(8), 0);
}

TEST_F(Formfile, Failures) {
  const std::string good = file("good.dat", "1 2\r\n3 4\r\n");
  const std::string empty = file("empty.dat", "");
  const std::string missing = dir_.file("none.dat");
  struct Case {
    int status;
    std::string text;
  };
  auto run = [&](auto fn) {
    start();
    int st = fn();
    return Case{st, said()};
  };
  auto expect = [](const Case& got, int status, const std::string& text) {
    EXPECT_EQ(got.status, status) << text;
    EXPECT_EQ(got.text, text);
  };

  expect(run([&] { return Opendf(10, good.c_str(), "%d %d"); }), -4,
         "Opendf: invalid logical unit 10\n");
  expect(run([&] { return Opendf(-1, good.c_str(), "%d %d"); }), -4,
         "Opendf: invalid logical unit -1\n");
  expect(run([&] { return Opendf(3, missing.c_str(), "%d %d"); }), -2,
         "Opendf: problem openning " + missing + "\n");
  expect(run([&] { return Opendf(3, empty.c_str(), "%d %d"); }), -7,
         "Opendf: file " + empty + " read error\n");
  expect(run([&] { return Opendf(3, good.c_str(), "%d"); }), -3,
         "Opendf: error reading file " + good + ", can't read %d in 1 2\n");
  EXPECT_EQ(frelun(), 0);
  // None of the failed opens keeps the unit.
  expect(run([&] { return Opendf(3, good.c_str(), "%d %d"); }), 0, "");
  expect(run([&] { return Opendf(3, good.c_str(), "%d %d"); }), -1,
         "Opendf: logical unit 3 is busy\n");

  int a = 0, b = 0;
  expect(run([&] { return Readdf(3, 3, &a, &b); }), -6,
         "Readdf: Cannot acces record #3 on unit #3\n");
  expect(run([&] { return Readdf(3, 0, &a, &b); }), -6,
         "Readdf: Cannot acces record #0 on unit #3\n");
  expect(run([&] { return Readdf(3, 2, &a, &b); }), 0, "");
  EXPECT_EQ(a, 3);
  // The record after the last one read, past the end: no seek, no line.
  expect(run([&] { return Readdf(3, 3, &a, &b); }), -7,
         "Readdf: Cannot read record #3 on unit #3\n");
  expect(run([&] { return Readdf(3, 1, &a, &b); }), 0, "");
  EXPECT_EQ(a, 1);

  expect(run([&] { return Readdf(12, 1, &a, &b); }), -4, "Readdf: invalid logical unit 12\n");
  expect(run([&] { return Readdf(5, 1, &a, &b); }), -5, "Readdf: Unit 5 is not opened\n");
  expect(run([&] { return Rlendf(-2); }), -4, "Rlendf: invalid logical unit: -2\n");
  expect(run([&] { return Rlendf(5); }), -5, "Rlendf: Unit 5 is not opened\n");
  expect(run([&] { return Closedf(11); }), -4, "Closedf: invalid logical unit 11\n");
  expect(run([&] { return Closedf(5); }), -5, "Closedf: Unit 5 is not opened\n");
  expect(run([&] { return Closedf(3); }), 0, "");
  expect(run([&] { return Closedf(3); }), -5, "Closedf: Unit 3 is not opened\n");
}

TEST_F(Formfile, TenUnitsAtMost) {
  const std::string path = file("one.dat", "1\n");
  for (int u = 0; u < DF_UNITS; ++u) {
    EXPECT_EQ(frelun(), u);
    ASSERT_EQ(Opendf(u, path.c_str(), "%d"), 0);
  }
  EXPECT_EQ(frelun(), -1);
  EXPECT_EQ(Closedf(6), 0);
  EXPECT_EQ(frelun(), 6);
}

}  // namespace
