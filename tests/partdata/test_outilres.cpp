// Tool path files outil<N>.res: header and record bytes, the 3- and
// 2-decimal forms, the file names, and reading them back.

#include "partdata/outilres.h"

#include <gtest/gtest.h>

#include <string>

#include "recio/unit.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::read_file;
using tvrtest::write_file;

// Writes tool path files through the by-reference writers, compares the raw bytes, and feeds
// prepared files to the readers. The calls share unit 12: create or crfresn connects it and writes
// the header line, record appends one point line, and recio::close must come before the bytes are
// read from disk. Reading runs the same way, ouvres for the header and then lires once per record
// until its end flag turns 1. A temporary environment supplies the directories.
constexpr int UNIT = 12;

class ResFile : public ::testing::Test {
 protected:
  ResFile() : env(TVR_SOURCE_DIR "/install") { env.set("TVRUNITS", "mm"); }
  // Some read-back tests end with the unit still connected; closing it here frees number 12 for
  // the next test.
  ~ResFile() override { recio::close(UNIT); }

  void create(const std::string& path, float dim, int ival = 0) {
    crfres(&UNIT, path.data(), static_cast<int>(path.size()), &ival, &dim);
  }
  void record(float x, float y, float z, int code) { ecores(&UNIT, &x, &y, &z, &code); }

  TestEnv env;
};

// The header is 10, 10, 10 and 6 columns wide, and so is a record, which makes 36 characters plus
// CR LF. The coordinates are exact in binary, so no rounding enters the comparison.
TEST_F(ResFile, HeaderAndRecordsAreByteExact) {
  const std::string path = env.root_file("t.res");
  create(path, 5.0f);
  record(1.5f, 2.25f, -3.125f, MOVE_CUT);
  recio::close(UNIT);
  EXPECT_EQ(read_file(path),
            "      5.00         0         0     0\r\n"
            "     1.500     2.250    -3.125 -1003\r\n");
}

// One coordinate out of range switches all three to 2 decimals: Z = 90000 also turns X into 1.00.
// The upper limit does not act on X, as 1.0e6 keeps the 3-decimal form, needs 11 characters for
// 1000000.000 and fills its 10 columns with asterisks.
TEST_F(ResFile, DecimalsByPosition) {
  struct Case {
    float x, y, z;
    int code;
    const char* line;
  };
  const Case cases[] = {
      {1.0f, 2.0f, 89999.5f, MOVE_CUT, "     1.000     2.000 89999.500 -1003"},
      {1.0f, 2.0f, 90000.0f, MOVE_RAPID, "      1.00      2.00  90000.00 -1001"},    // Z not below 90000
      {-10000.0f, 0.0f, 0.0f, MOVE_APPROACH, " -10000.00      0.00      0.00 -1002"},  // X not above -10000
      {-9999.999f, 0.0f, 0.0f, MOVE_APPROACH, " -9999.999     0.000     0.000 -1002"},
      {0.0f, -10000.0f, 0.0f, MOVE_CUT, "      0.00 -10000.00      0.00 -1003"},
      {0.0f, 0.0f, -10000.0f, MOVE_CUT, "      0.00      0.00 -10000.00 -1003"},
      {99999.0f, 99999.0f, 99999.0f, MOVE_MARKER, "  99999.00  99999.00  99999.00 -1004"},
      {1.0e6f, 0.0f, 0.0f, MOVE_CUT, "**********     0.000     0.000 -1003"},     // too wide for 3 decimals
      {0.0004f, 0.0004f, 0.0005f, MOVE_CUT, "     0.000     0.000     0.001 -1003"},
      {-25000.0f, 1.0e7f, 5.0f, MOVE_RAPID, " -25000.00**********      5.00 -1001"},
  };
  const std::string path = env.root_file("d.res");
  create(path, 2.5f, 0);
  std::string expect = "      2.50         0         0     0\r\n";
  // Records and expected text grow in step, so the single comparison at the end also covers the
  // order of the lines.
  for (const Case& c : cases) {
    record(c.x, c.y, c.z, c.code);
    expect += std::string(c.line) + "\r\n";
  }
  recio::close(UNIT);
  EXPECT_EQ(read_file(path), expect);
}

TEST_F(ResFile, HeaderFields) {
  const std::string path = env.root_file("h.res");
  // The float nearest to -12.345 lies slightly beyond it, so 2 decimals give -12.35. The integer
  // 42 goes to the second field.
  create(path, -12.345f, 42);
  recio::close(UNIT);
  EXPECT_EQ(read_file(path), "    -12.35        42         0     0\r\n");
}

TEST_F(ResFile, ToolPathNames) {
  struct Case {
    int n;
    std::string path;
  };
  // 20003 is 2 * 10000 + 3, which names sub-path 2 of tool path 3. Number 0 selects a file without
  // a number in the temporary directory.
  const Case cases[] = {{7, env.zone_file("outil7.res")},
                        {20003, env.zone_file("outil3.2.res")},
                        {0, env.tmp_file("outil.res")}};
  for (const Case& c : cases) {
    const int ival = 0;
    const float dim = 1.0f;
    crfresn(&UNIT, &c.n, &ival, &dim);
    recio::close(UNIT);
    EXPECT_EQ(read_file(c.path), "      1.00         0         0     0\r\n") << c.n;
  }
}

TEST_F(ResFile, ReplacesAnExistingFile) {
  // 500 bytes are far more than the 38 of a header line, so old content left behind the new header
  // would show.
  write_file(env.zone_file("outil4.res"), std::string(500, 'x'));
  const int n = 4, ival = 0;
  const float dim = 3.0f;
  crfresn(&UNIT, &n, &ival, &dim);
  recio::close(UNIT);
  EXPECT_EQ(read_file(env.zone_file("outil4.res")), "      3.00         0         0     0\r\n");
}

TEST_F(ResFile, ReadBackBothWidths) {
  // ecores' 2-decimal marker, and the 3-decimal header and marker of the
  // roughing program's own writer, with LF line ends.
  write_file(env.zone_file("outil9.res"),
             "     5.000         0         0     0\n"
             "     1.500     2.250    -3.125 -1003\r\n"
             "  99999.00  99999.00  99999.00 -1004\n"
             " 99999.000 99999.000 99999.000 -1004\n");
  const int n = 9;
  // ival and dim start at values other than the expected ones, so a match proves that ouvres
  // stored them.
  int ival = 7;
  float dim = 0.0f;
  ouvres(&UNIT, &n, &ival, &dim);
  EXPECT_EQ(ival, 0);
  EXPECT_EQ(dim, 5.0f);

  float x = 0, y = 0, z = 0;
  int code = 0, end = -1;
  lires(&UNIT, &x, &y, &z, &code, &end);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.25f);
  EXPECT_EQ(z, -3.125f);
  EXPECT_EQ(code, MOVE_CUT);
  // Both marker widths must give the same float, since 99999.00 and 99999.000 differ only in their
  // digits.
  for (int i = 0; i < 2; ++i) {
    lires(&UNIT, &x, &y, &z, &code, &end);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(x, 99999.0f);
    EXPECT_EQ(code, MOVE_MARKER);
  }
  lires(&UNIT, &x, &y, &z, &code, &end);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(x, 99999.0f);  // unchanged at the end
}

TEST_F(ResFile, RoundTripThroughTheWriter) {
  const int n = 11, ival = 0;
  const float dim = 4.0f;
  crfresn(&UNIT, &n, &ival, &dim);
  record(10.125f, -20.5f, 3.0f, MOVE_APPROACH);
  record(99999.0f, 99999.0f, 99999.0f, MOVE_MARKER);
  recio::close(UNIT);

  int iv = -5;
  float d = 0.0f;
  // The unit was closed after writing, so the same number can now be connected for reading.
  ouvres(&UNIT, &n, &iv, &d);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(d, 4.0f);
  float x, y, z;
  int code, end;
  lires(&UNIT, &x, &y, &z, &code, &end);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(x, 10.125f);
  EXPECT_EQ(y, -20.5f);
  EXPECT_EQ(code, MOVE_APPROACH);
  lires(&UNIT, &x, &y, &z, &code, &end);
  EXPECT_EQ(code, MOVE_MARKER);
}

TEST_F(ResFile, MissingOrBrokenFilesAreReportedByValue) {
  const int n = 13;
  int ival = 5;
  float dim = 5.0f;
  ouvres(&UNIT, &n, &ival, &dim);  // no such file
  // Both outputs become -1 when the file is missing, and likewise below when the header is not
  // numeric.
  EXPECT_EQ(ival, -1);
  EXPECT_EQ(dim, -1.0f);

  write_file(env.zone_file("outil13.res"), "abc def\r\n");
  ival = 5;
  dim = 5.0f;
  ouvres(&UNIT, &n, &ival, &dim);
  EXPECT_EQ(ival, -1);
  EXPECT_EQ(dim, -1.0f);
  // Unit 12 is released before the same file is rewritten and opened again.
  recio::close(UNIT);

  write_file(env.zone_file("outil13.res"), "     1.00         0         0     0\r\n  1.0  2.0  x  -1003\r\n");
  ouvres(&UNIT, &n, &ival, &dim);
  float x = 0, y = 0, z = 0;
  int code = 0, end = 0;
  lires(&UNIT, &x, &y, &z, &code, &end);
  // A damaged record sets the same flag as the end of the file, so a caller cannot tell the two
  // apart by it.
  EXPECT_EQ(end, 1);
}

TEST_F(ResFile, WriteFailuresStopTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string out = env.root_file("out.txt");
  const std::string bad = env.root_file("no/dir/x.res");
  // The statement runs in a child process. The expected exit code is 0 even though writing failed;
  // code 8 would mean that the call had returned. Output goes to a file because EXPECT_EXIT only
  // matches stderr.
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        create(bad, 1.0f);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(read_file(out).find("Stop - Program terminated."), std::string::npos);

  // A record on a unit that no file is connected to.
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        const int unit = 77;
        const float v = 1.0f;
        const int code = MOVE_CUT;
        ecores(&unit, &v, &v, &v, &code);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  // The whole text is compared, so nothing of the first child's output may remain in the file.
  EXPECT_EQ(read_file(out), " Fatal error in ecores : \n Error writing to file on unit 77\n"
                            " Program terminated.\nStop - Program terminated.\n");
}

}  // namespace
