// The console progress bar: the exact bytes of each call.

#include "contour/gcompt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// A call with 0 done starts a bar by printing this ruler. Without such a call first, nothing in
// the expected output would begin with it.
const std::string kRuler = "\r 10-20-30-40-50-60-70-80-90-100%\n\n";

// The star count is 30 x done / total, cut to a whole number and capped at 30. For example, 7 of
// 10 gives 21 stars, and 1 of 100 gives 0, so no bar is printed.
std::string bar(int stars) { return "\r " + std::string(static_cast<std::size_t>(stars), '*') + "\r"; }

// The bytes printed by the calls, each (total, done).
std::string run(const std::vector<std::pair<int, int>>& calls) {
  // gcompt remembers the last bar between calls, so each case must start from a reset. The flush
  // keeps text still buffered from earlier output out of the capture.
  gcompt_reset_for_tests();
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  for (const auto& [t, d] : calls) gcompt(&t, &d);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

struct Case {
  const char* what;
  std::vector<std::pair<int, int>> calls;
  std::string out;
};

TEST(Gcompt, BytesOfEachCallingPattern) {
  // A done count of -5 out of 10 counts by its size, giving 15 stars. A total of -4 acts like a
  // total of 1, so one step fills the bar.
  const std::vector<Case> cases = {
      {"empty run", {{0, 0}}, kRuler},
      {"five steps",
       {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}},
       kRuler + bar(6) + bar(12) + bar(18) + bar(24) + bar(30) + "\n\n"},
      {"no star due yet", {{100, 0}, {100, 1}}, kRuler},
      {"more done than total", {{3, 0}, {3, 7}}, kRuler + bar(30) + "\n\n"},
      {"negative done", {{10, 0}, {10, -5}}, kRuler + bar(15)},
      {"finished bar prints once", {{5, 0}, {5, 5}, {5, 5}}, kRuler + bar(30) + "\n\n"},
      {"total below one", {{-4, 0}, {-4, 1}}, kRuler + bar(30) + "\n\n"},
      {"a repeated count prints once", {{10, 0}, {10, 6}, {10, 6}, {10, 7}},
       kRuler + bar(18) + bar(21)},
      {"a new ruler starts a new bar", {{2, 0}, {2, 2}, {2, 0}, {2, 1}},
       kRuler + bar(30) + "\n\n" + kRuler + bar(15)},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.calls), c.out) << c.what;
}

TEST(Gcompt, LargeCountsDoNotOverflow) {
  // 100 000 000 x 30 does not fit 32 bits.
  EXPECT_EQ(run({{200000000, 0}, {200000000, 100000000}}), kRuler + bar(15));
}

TEST(Gcompt, ReturnRoutine) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  gcompt_return();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r");
}

}  // namespace
