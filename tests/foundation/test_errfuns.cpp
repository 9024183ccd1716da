/*
 * Checks the text that the fatal error routines print before they end the process, with each % in
 * a message replaced by the next integer. Every fatal call runs in a child that first sends its
 * standard output to a scratch file; the parent then compares that file with the expected lines.
 * The redirection has to come first because the call does not return. An index within its table's
 * maximum is the one case that comes back to the caller.
 */
#include "foundation/errfuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/recio/scratch.h"

namespace {

// The fatal routines end the process; each runs in a child whose standard
// output goes to a file that the parent reads afterwards.
class FatalReport : public Scratch {
 protected:
  void to_file() const { stdout_to("out"); }
  std::string output() const { return bytes("out"); }
};

// These lines close each report. The exit code is 0 even after a fatal error, so only the text
// tells it from a normal end.
const std::string kEnd = " Program terminated.\nStop - Program terminated.\n";

TEST_F(FatalReport, SubstitutesValuesAndStopsWithZero) {
  // Texts come blank-padded with an explicit length, 10 and 18 here; the padding must not reach
  // the output.
  const char routine[] = "opensq    ";
  const char message[] = "value % of %      ";
  const int values[] = {12, -3};
  EXPECT_EXIT(
      {
        to_file();
        errfat(routine, 10, message, 18, values);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(output(), " Fatal error in opensq : \n value 12 of -3\n" + kEnd);
}

struct MessageCase {
  const char* routine;
  const char* message;
  // No count is passed: the % signs decide how many values are read, and unused places stay 0.
  int values[3];
  const char* printed;  // all lines before " Program terminated."
};
// Lets GoogleTest name a failing case by its message instead of dumping the bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << "message [" << c.message << "]"; }

class FatalMessages : public FatalReport, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(FatalMessages, Lines) {
  const MessageCase c = GetParam();
  EXPECT_EXIT(
      {
        to_file();
        errfat(c.routine, static_cast<int>(std::strlen(c.routine)), c.message,
               static_cast<int>(std::strlen(c.message)), c.values);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(output(), c.printed + kEnd);
}

// "%%" is no escape: with 1 and -22 it prints "1-22". A blank routine name drops the whole "Fatal
// error in" line. The lowest int is written as a subtraction because 2147483648 does not fit an
// int.
INSTANTIATE_TEST_SUITE_P(
    Table, FatalMessages,
    ::testing::Values(
        MessageCase{"lipar", "no value here", {0, 0, 0}, " Fatal error in lipar : \n no value here\n"},
        MessageCase{"x", "%abc%", {7, 8, 0}, " Fatal error in x : \n 7abc8\n"},
        MessageCase{"x", "%%", {1, -22, 0}, " Fatal error in x : \n 1-22\n"},
        MessageCase{"   ", "blank routine %", {5, 0, 0}, " blank routine 5\n"},
        MessageCase{"", "n=%", {-2147483647 - 1, 0, 0}, " n=-2147483648\n"},
        MessageCase{"big", "% % %", {1234567890, 0, -1}, " Fatal error in big : \n 1234567890 0 -1\n"}));

TEST_F(FatalReport, OneValueForm) {
  const int value = 4;
  EXPECT_EXIT(
      {
        to_file();
        errfa1("opensq(/a/b)", 12, "mode=%", 6, &value);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(output(), " Fatal error in opensq(/a/b) : \n mode=4\n" + kEnd);
}

TEST_F(FatalReport, TableOverflowStops) {
  const int maximum = 10, index = 11;
  EXPECT_EXIT(
      {
        to_file();
        tabchk("ordre     ", 10, "ordre_tab  ", 11, &maximum, &index);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(output(), " Fatal error in ordre : \n Table ordre_tab overflow, index=11 > max=10\n" + kEnd);
}

TEST(TableCheck, IndexWithinMaximumReturns) {
  const int maximum = 10;
  // The maximum itself is still allowed, and there is no lower bound: 0 and -5 pass too.
  for (int index : {10, 0, -5}) tabchk("r", 1, "t", 1, &maximum, &index);
  SUCCEED();
}

}  // namespace
