/*
 * Checks how tool numbers become text, file names and paths, and how a name is read back into a
 * number. The last four digits are the main number and the rest an index, so 20003 is written 3.2
 * and 12.3 is read as 30012. Results of the text function live in storage that is reused after
 * five calls, so they must be used or copied before then. The path tests run in the Workzone
 * fixture's directories and reset the environment settings after each change to TVRZONE.
 */
#include "foundation/crenom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/environ.h"
#include "foundation/tvrerr.h"
#include "tests/recio/scratch.h"

namespace {

TEST(ToolNumberText, Forms) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {{0, ""},          {12, "12"},      {10000, "0.1"},         {20003, "3.2"},
               {9999, "9999"},   {1, "1"},        {123450007, "7.12345"}, {990001, "1.99"}};
  for (const Case& c : cases) EXPECT_STREQ(tool_numtext(c.n), c.text) << c.n;
}

TEST(ToolNumberText, RingKeepsFiveResults) {
  const char* p[5];
  // Collects all five pointers before reading any, since a single shared buffer would then show 5
  // everywhere.
  for (int i = 0; i < 5; ++i) p[i] = tool_numtext(i + 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(p[i]), std::to_string(i + 1));
  const char* sixth = tool_numtext(60006);
  EXPECT_EQ(sixth, p[0]);  // the sixth result takes the place of the first
  EXPECT_STREQ(p[0], "6.6");
  EXPECT_STREQ(p[1], "2");
  EXPECT_STREQ(p[4], "5");
}

TEST(ToolBaseName, NumberTextAndSuffix) {
  EXPECT_STREQ(tool_basename(5, nullptr), "outil5");
  EXPECT_STREQ(tool_basename(20003, ".res"), "outil3.2.res");
  EXPECT_STREQ(tool_basename(0, ".par"), "outil.par");
  EXPECT_STREQ(tool_basename(7, ".inf"), "outil7.inf");
}

// The last "outil" in the name decides, so digits in directory names don't count, and a bare
// "12.5" is read as well. Numbers too large for an int give 0: 1.999999 would be 9999990001.
TEST(ToolNumberOfName, Parses) {
  struct Case {
    const char* name;
    int n;
  } cases[] = {{"outil12.res", 12},
               {"outil12.3.res", 30012},
               {"outil.par", 0},
               {"outil7", 7},
               {"/zone/outil9/outil7.res", 7},
               {"C:\\zone\\outil5.inf", 5},
               {"/a.b/outil3outil4.res", 4},
               {"12.5", 50012},
               {"abc", 0},
               {"", 0},
               {"outilx.res", 0},
               {"outil99999999999.res", 0},
               {"outil1.999999.res", 0}};
  for (const Case& c : cases) EXPECT_EQ(tool_number(c.name), c.n) << c.name;
  EXPECT_EQ(tool_number(nullptr), 0);
}

// Paths need a configuration: a workzone, an installation root and a
// temporary directory, all made for each test.
class ToolPaths : public Workzone {};

TEST_F(ToolPaths, WorkzoneOrTemporaryDirectory) {
  struct Case {
    int n;
    const char* suffix;
    std::string path;
  } cases[] = {{7, ".res", "/zone/outil7.res"},
               {20003, ".res", "/zone/outil3.2.res"},
               {12, nullptr, "/zone/outil12"},
               {0, ".par", "/tmp/outil.par"}};
  for (const Case& c : cases) {
    int st = -99;
    EXPECT_EQ(std::string(tool_path(c.n, c.suffix, &st)), dir_ + c.path) << c.n;
    EXPECT_EQ(st, WF_OK);
  }
}

TEST_F(ToolPaths, SeparatorsAreFolded) {
  // The doubled and the trailing separator must each end up as a single one in the path.
  setenv("TVRZONE", (dir_ + "//zone/").c_str(), 1);
  environ_reset_for_tests();
  EXPECT_EQ(std::string(tool_path(7, ".mul")), zone("outil7.mul"));
}

TEST_F(ToolPaths, UndefinedWorkzoneGivesNoPath) {
  unsetenv("TVRZONE");
  environ_reset_for_tests();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int st = 0;
  std::string p = tool_path(7, ".res", &st);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(st, WF_UNDEF);
  EXPECT_EQ(p, "");
  // The temporary directory does not need the workzone when it is given.
  EXPECT_EQ(std::string(tool_path(0, ".par", &st)), path("tmp/outil.par"));
  EXPECT_EQ(st, WF_OK);
}

}  // namespace
