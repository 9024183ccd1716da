// The error protocol: the marker's life across runs, the console texts and
// the bytes of the protocol log.

#include "numeric/trterror.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "numeric/osfuncs.h"
#include "platform/platform.h"
#include "recio/unit.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// The tab inside the text must pass unchanged into the marker, the console and the log.
const char kIdentity[] = "@(#)tvrtest\t2.7 03/03/00 TALVOR VERSION";
const std::string kStop = "Stop - Program terminated.\n";

// 3 March 2000, 14:05:09 UTC.
std::int64_t fixed_clock() { return 952092309; }

// A reported error ends the process, so such calls run in a forked child. The parent's own state
// stays as it was, and the checks read what the child left on disk: console text, marker and log.
class Protocol : public ::testing::Test {
 protected:
  Protocol() : env(TVR_SOURCE_DIR "/install") {
    GTEST_FLAG_SET(death_test_style, "fast");
    // The report prints local time, so the zone is fixed along with the clock.
    env.set("TZ", "UTC");
    saved = platform::seam();
    platform::seam().now_seconds = fixed_clock;
    // Whether a phase has started is remembered between calls; the reset lets each test begin as a
    // new program would.
    trt_reset_for_tests();
    set_tvrsccs(kIdentity);
  }
  ~Protocol() override {
    platform::seam() = saved;
    trt_reset_for_tests();
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
  }

  std::string marker() const { return env.tmp_file("erreur.tmp"); }
  std::string log() const { return env.tmp_file("tvrerror.prg"); }
  std::string out_file() const { return env.root_file("console.out"); }
  std::string console() const { return read_file(out_file()); }
  // To be called inside the child only, or the output of the test program itself would go to the
  // file.
  void to_console_file() const { tvrtest::redirect_stdout(out_file()); }

  TestEnv env;
  platform::Seam saved{};
};

TEST_F(Protocol, StartWithoutMarkerWritesIdentityAndDeletesJournal) {
  write_file(env.tmp_file("journal"), "old");
  const int zero = 0;
  trtdeb(&zero);
  EXPECT_FALSE(path_exists(env.tmp_file("journal")));
  EXPECT_EQ(read_file(marker()), std::string(" ") + kIdentity + "\r\n");
  trtfin(&zero);
  EXPECT_FALSE(path_exists(marker()));
}

TEST_F(Protocol, LeftoverMarkerStopsTheRun) {
  struct Case {
    const char* content;
    const char* named;
  };
  // The name is the first line without its line end, its leading blank kept, hence two blanks
  // before ABC. An empty or blank first line gives <unknown>, and the second line is not used
  // instead.
  const Case cases[] = {{" ABC\r\n", " -  ABC\n"},
                        {"", " - <unknown>\n"},
                        {"   \r\nsecond\r\n", " - <unknown>\n"},
                        {"XYZ\n", " - XYZ\n"}};
  for (const Case& c : cases) {
    write_file(marker(), c.content);
    // The refusal exits with 0, so the child ends with 5 if trtdeb returns; the two cannot be
    // confused.
    EXPECT_EXIT(
        {
          to_console_file();
          const int zero = 0;
          trtdeb(&zero);
          std::exit(5);  // not reached
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(console(), std::string(" A previous error has been detected. Previous program was:\n") + c.named + kStop)
        << c.content;
    // The refused run leaves the marker as it found it, so a further start is refused as well.
    EXPECT_EQ(read_file(marker()), c.content);
  }
}

TEST_F(Protocol, ModeOneSkipsTheLeftoverCheck) {
  write_file(marker(), " ABC\r\n");
  const int one = 1;
  trtdeb(&one);
  EXPECT_EQ(read_file(marker()), std::string(" ") + kIdentity + "\r\n");
}

TEST_F(Protocol, OnlyTheFirstStartOfAPhaseActs) {
  const int zero = 0;
  trtdeb(&zero);
  // A text no start would write shows whether the second call touches the marker.
  write_file(marker(), "changed");
  trtdeb(&zero);  // neither checks nor rewrites
  EXPECT_EQ(read_file(marker()), "changed");
  trtfin(&zero);
  EXPECT_FALSE(path_exists(marker()));
  // The normal end re-arms: the next phase's start puts the marker again.
  trtdeb(&zero);
  EXPECT_EQ(read_file(marker()), std::string(" ") + kIdentity + "\r\n");
}

TEST_F(Protocol, ANextPhaseStillRefusesALeftoverMarker) {
  const int zero = 0;
  trtdeb(&zero);
  trtfin(&zero);
  // Put there after the normal end, so the marker cannot be taken for the one of the phase just
  // finished.
  write_file(marker(), " other\r\n");
  EXPECT_EXIT(
      {
        to_console_file();
        trtdeb(&zero);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(console(), " A previous error has been detected. Previous program was:\n -  other\n" + kStop);
  EXPECT_EQ(read_file(marker()), " other\r\n");
}

TEST_F(Protocol, NormalEndWithoutStartDeletesLeftover) {
  write_file(marker(), " ABC\r\n");
  const int zero = 0;
  trtfin2(&zero);
  EXPECT_FALSE(path_exists(marker()));
}

// Numbers stand right-aligned in fixed widths: two for day, month and time, four for the error
// number. The line ends are those of the log.
const char kReport[] =
    " 3/ 3/2000 - 14: 5: 9\r\n"
    " Error number    7 : table too small\r\n"
    " in program : @(#)tvrtest\t2.7 03/03/00 TALVOR VERSION\r\n";

// The console gets the same lines without the carriage returns, so one text serves for both
// comparisons.
std::string lf(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

TEST_F(Protocol, ReportWithoutStartCreatesMarkerAndLogs) {
  // Earlier text must survive, as the report is appended to the log.
  write_file(log(), "earlier\r\n");
  EXPECT_EXIT(
      {
        to_console_file();
        const int number = 7;
        trterr(&number, "table too small      ", 21);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(console(), " *** The following error(s) occurred ***\n" + lf(kReport) + kStop);
  EXPECT_EQ(read_file(log()), std::string("earlier\r\n") + kReport);
  EXPECT_EQ(read_file(marker()), std::string(" ") + kIdentity + "\r\n");
}

// The normal end has removed the marker, yet an error reported later must leave one, so that the
// next start is refused.
TEST_F(Protocol, ReportAfterNormalEndStillLeavesMarker) {
  const int zero = 0;
  trtdeb(&zero);
  trtfin(&zero);
  ASSERT_FALSE(path_exists(marker()));
  EXPECT_EXIT(
      {
        to_console_file();
        const int number = 100;
        trterr(&number, "TABLEAU cont", 12);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(marker()), std::string(" ") + kIdentity + "\r\n");
}

TEST_F(Protocol, ReportKeepsAnExistingMarker) {
  const int zero = 0;
  trtdeb(&zero);
  // Different from the identity, so the check can tell a marker that was kept from one written
  // again.
  write_file(marker(), " first phase\r\n");
  EXPECT_EXIT(
      {
        to_console_file();
        const int number = 100;
        trterr(&number, "x", 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(marker()), " first phase\r\n");
}

TEST_F(Protocol, UnopenableLogIsReportedAndTheRunStillStops) {
  // A directory with the log's name cannot be opened as a file.
  std::filesystem::create_directories(log());
  EXPECT_EXIT(
      {
        to_console_file();
        const int number = 7;
        trterr(&number, "table too small", 15);
      },
      ::testing::ExitedWithCode(0), "");
  // The report comes first on the console, so the failed opening does not hide the error itself.
  EXPECT_EQ(console(), " *** The following error(s) occurred ***\n" + lf(kReport) +
                           " Error opening tvrerror.prg.           1          3\n" + kStop);
}

TEST_F(Protocol, WideFieldsOverflowAsTheRecordLayerWrites) {
  EXPECT_EXIT(
      {
        to_console_file();
        const int number = 12345;
        trterr(&number, "big", 3);
      },
      ::testing::ExitedWithCode(0), "");
  // Five digits do not fit the width of four, and the field is filled with asterisks instead of a
  // cut number.
  EXPECT_NE(read_file(log()).find(" Error number **** : big\r\n"), std::string::npos);
}

TEST_F(Protocol, LogLineAppendsAndReturns) {
  write_file(log(), "earlier\r\n");
  // trtlog returns to its caller, so its output can be captured in this process without a child.
  testing::internal::CaptureStdout();
  trtlog("nb=50000    ", 12);
  trtlog("second", 6);
  // Pending text must leave the stdio buffer before the capture is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " nb=50000\n second\n");
  EXPECT_EQ(read_file(log()), "earlier\r\n nb=50000\r\n second\r\n");
  EXPECT_FALSE(path_exists(marker()));
}

TEST_F(Protocol, RenamedIdentityKeepsItsLength) {
  set_tvrsccs("abcdefgh");
  const int one = 1;
  // The marker is padded with blanks rather than left with old letters: the ten characters read
  // below show nothing of "abcdefgh" after XYZ.
  trtnom(&one, "XYZ       ", 10);
  EXPECT_EQ(std::string(tvrsccs(), 10), "XYZ       ");
  // The first call counts as a start of the phase, and a second start would not write the marker;
  // the reset makes the next one act.
  trt_reset_for_tests();
  set_tvrsccs("abc");
  trtnom(&one, "LONGER NAME", 11);
  // The old identity had three characters, so the longer name is cut to LON. The marker is there
  // without a call to trtdeb: trtnom does the start itself.
  EXPECT_EQ(read_file(marker()), " LON\r\n");
}

}  // namespace
