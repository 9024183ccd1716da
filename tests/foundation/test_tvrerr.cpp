#include "foundation/tvrerr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Routing table of the default sinks: (verbose, quiet) -> where each goes.
struct Route {
  int verbose, quiet;
  const char* warn_out;
  const char* warn_err;
  const char* trace_out;
};

class SinkRouting : public ::testing::TestWithParam<Route> {};

TEST_P(SinkRouting, DefaultSinksFollowSwitches) {
  const Route r = GetParam();
  int old_v = err_verbose(r.verbose);
  int old_q = err_quiet(r.quiet);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  err_warning_slot("w");
  err_trace_slot("t");
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  err_verbose(old_v);
  err_quiet(old_q);
  EXPECT_EQ(out, std::string(r.warn_out) + r.trace_out);
  EXPECT_EQ(err, r.warn_err);
}

INSTANTIATE_TEST_SUITE_P(Table, SinkRouting,
                         ::testing::Values(Route{0, 0, "", "w\n", ""},
                                           Route{0, 1, "", "", ""},
                                           Route{1, 0, "w\n", "", "t\n"},
                                           Route{1, 1, "w\n", "", "t\n"}),
                         [](const ::testing::TestParamInfo<Route>& i) {
                           return std::string("verbose") + std::to_string(i.param.verbose) +
                                  "_quiet" + std::to_string(i.param.quiet);
                         });

TEST(Switches, ReturnPreviousSettingAsZeroOrOne) {
  EXPECT_EQ(err_verbose(1), 0);
  EXPECT_EQ(err_verbose(0), 1);
  EXPECT_EQ(err_quiet(5), 0);
  EXPECT_EQ(err_quiet(0), 1);
}

TEST(Sinks, TextEndingInLineEndIsFollowedByEmptyLine) {
  testing::internal::CaptureStderr();
  err_warnf("%s\n", "Dynamic storage: no more memory");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dynamic storage: no more memory\n\n");
}

TEST(SinksDeathTest, FatalReachesStderrEvenWhenQuietAndExitsWith255) {
  EXPECT_EXIT(
      {
        err_quiet(1);
        err_fatal_slot("boom");
      },
      ::testing::ExitedWithCode(255), "boom");
}

TEST(SinksDeathTest, ReplacedFatalSinkThatReturnsStillEnds) {
  EXPECT_EXIT(
      {
        err_fatal_slot = [](const char* t) { std::fprintf(stderr, "mine:%s\n", t); };
        err_fatalf("x=%d", 3);
      },
      ::testing::ExitedWithCode(255), "mine:x=3");
}

}  // namespace
