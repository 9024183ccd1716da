// The safety height of a tool path: journal record 41 first, else the
// legacy outil<N>.zma, whose value is then copied into both.

#include "partdata/zsecu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/journal.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// Checks where the safety height of a tool path comes from and where it is stored. lizsec asks the
// journal first and falls back to the legacy file, whose value it then writes to both places;
// ecrzma does that writing directly. The helpers work on the journal itself, so the stored text
// can be compared with what the calls report. Journal and legacy files live in the temporary
// workzone of the test.
constexpr int UNIT = 21;

class SafetyHeight : public ::testing::Test {
 protected:
  SafetyHeight() : env(TVR_SOURCE_DIR "/install") { env.set("TVRUNITS", "mm"); }

  // Record 41 of the journal of t: its text (cut) and number (in *n).
  std::string record41(int t, int* n) {
    char field[40];
    const int code = ZSEC_RECORD;
    *n = 0;
    // The search starts from record number 0, and the number found is stored in *n. It doubles as
    // the start of a further search.
    journal_get_f(&t, n, &code, field, 40);
    std::string s(field, 40);
    // The field is padded with blanks. If it holds nothing else, find_last_not_of gives npos, and
    // npos + 1 wraps to 0, which yields an empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  void put41(int t, const std::string& text) {
    // Number 0 asks for a new record; the journal returns the number it assigned, which must be
    // above 0.
    int n = 0;
    const int code = ZSEC_RECORD;
    journal_put_f(&t, &n, &code, text.data(), static_cast<int>(text.size()));
    ASSERT_GT(n, 0);
  }
  // lizsec with its console output captured.
  std::string call(int n, float* z, int* found) {
    ::testing::internal::CaptureStdout();
    lizsec(&UNIT, &n, z, found);
    // Text still buffered by stdio has to be flushed before the capture is read.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  TestEnv env;
};

TEST_F(SafetyHeight, JournalRecordComesFirst) {
  // The journal and the file hold different heights, so the result tells which one was used.
  put41(3, "      55.5000   outil.zma");
  write_file(env.zone_file("outil3.zma"), " 40.0\r\n");
  float z = 0.0f;
  int found = 0;
  EXPECT_EQ(call(3, &z, &found), "");
  EXPECT_EQ(z, 55.5f);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(read_file(env.zone_file("outil3.zma")), " 40.0\r\n");  // not read, not rewritten
}

TEST_F(SafetyHeight, LegacyFileIsCopiedIntoBoth) {
  write_file(env.zone_file("outil3.zma"), "40.0\n");
  float z = 0.0f;
  int found = 0;
  const std::string name = env.zone_file("outil3.zma");
  EXPECT_EQ(call(3, &z, &found), " \n !!! attention vous utilisez outil.zma !!!" + name + "\n \n");
  EXPECT_EQ(z, 40.0f);
  EXPECT_EQ(found, 1);
  // The file is rewritten in the writer's own form: 16 columns and CR LF in place of the short
  // line.
  EXPECT_EQ(read_file(name), "         40.0000\r\n");
  int n = 0;
  EXPECT_EQ(record41(3, &n), "         40.0000   outil.zma");
  EXPECT_GT(n, 0);

  // The next call finds the record and prints nothing.
  z = 0.0f;
  EXPECT_EQ(call(3, &z, &found), "");
  EXPECT_EQ(z, 40.0f);
}

TEST_F(SafetyHeight, SubNumberedToolPathUsesItsMainNumber) {
  write_file(env.zone_file("outil3.zma"), " 12.5\r\n");
  float z = 0.0f;
  int found = 0;
  // 20003 is sub-path 2 of tool path 3, and its height is looked up and stored under 3.
  call(3 + 10000 * 2, &z, &found);
  EXPECT_EQ(z, 12.5f);
  EXPECT_EQ(found, 1);
  int n = 0;
  EXPECT_EQ(record41(3, &n), "         12.5000   outil.zma");
  EXPECT_FALSE(path_exists(env.zone_file("outil3.2.inf")));
  EXPECT_FALSE(path_exists(env.zone_file("outil3.2.zma")));
}

TEST_F(SafetyHeight, NothingFound) {
  float z = 8.0f;
  int found = 5;
  EXPECT_EQ(call(4, &z, &found), "");
  // The height stays at the caller's 8, while found is set to 0; only found tells whether z is
  // valid.
  EXPECT_EQ(z, 8.0f);
  EXPECT_EQ(found, 0);
}

TEST_F(SafetyHeight, WritingTwiceRewritesTheRecord) {
  const int t = 6;
  int found = 0;
  const float a = 10.0f, b = -2.5f;
  EXPECT_EQ(ecrzma(&t, &a, &found), 0);
  EXPECT_EQ(found, 1);
  int first = 0;
  record41(t, &first);
  EXPECT_EQ(ecrzma(&t, &b, &found), 0);
  EXPECT_EQ(found, 1);
  int n = 0;
  // The number is 16 columns wide with six significant digits, so -2.5 has five decimals where 40
  // has four.
  EXPECT_EQ(record41(t, &n), "        -2.50000   outil.zma");
  EXPECT_EQ(n, first);
  // No second record 41 after it.
  const int code = ZSEC_RECORD;
  char field[40];
  int tt = t;
  // The search continues behind the record just found, and a negative number means that there is
  // no further one.
  journal_get_f(&tt, &n, &code, field, 40);
  EXPECT_LT(n, 0);
  EXPECT_EQ(read_file(env.zone_file("outil6.zma")), "        -2.50000\r\n");
}

TEST_F(SafetyHeight, UnwritableLegacyFileStillFillsTheJournal) {
  std::filesystem::create_directories(env.zone_file("outil7.zma"));  // a directory in its place
  const int t = 7;
  int found = 0;
  const float z = 33.0f;
  // The return value reports the failed file, while found tells that the journal was written, so
  // the two can disagree.
  EXPECT_NE(ecrzma(&t, &z, &found), 0);
  EXPECT_EQ(found, 1);
  int n = 0;
  EXPECT_EQ(record41(t, &n), "         33.0000   outil.zma");
}

TEST_F(SafetyHeight, UnreadableLegacyFileEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  write_file(env.zone_file("outil2.zma"), "high\r\n");
  float z = 0.0f;
  int found = 0;
  const int n = 2;
  // The text is no number, so lizsec must end the child process with code 1; code 8 would mean
  // that it had returned. The message is matched on stderr.
  EXPECT_EXIT(
      {
        lizsec(&UNIT, &n, &z, &found);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(1), "run-time error ");
}

}  // namespace
