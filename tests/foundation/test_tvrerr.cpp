/*
 * Checks where warning, trace and fatal texts go under the verbose and quiet switches, and that a
 * fatal text ends the process with code 255. The sinks are replaceable function pointers, and the
 * formatting calls hand them finished text. Switches and sinks are state of the whole process, so
 * the tests here that run in it put the switches back, while fatal cases run in a child process.
 */
#include "foundation/tvrerr.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/exitlist.h"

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
  // Pushes out buffered text while standard output is still captured.
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  // The old settings return before the checks, so a failed one cannot leave them changed.
  err_verbose(old_v);
  err_quiet(old_q);
  EXPECT_EQ(out, std::string(r.warn_out) + r.trace_out);
  EXPECT_EQ(err, r.warn_err);
}

// Quiet matters just for warnings without verbose. With verbose on, warnings go to standard output
// even when quiet, and trace texts appear.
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
  // Any nonzero setting counts as on, so the 5 comes back as 1. Both switches must be off when
  // this test starts.
  EXPECT_EQ(err_quiet(5), 0);
  EXPECT_EQ(err_quiet(0), 1);
}

TEST(Sinks, TextEndingInLineEndIsFollowedByEmptyLine) {
  testing::internal::CaptureStderr();
  // The sink adds its own line end without looking at the text, hence the empty line.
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

// The death test reads what the child writes to its standard error. Leave
// only the stream under test there (1: standard output, 2: standard error)
// and send the other one nowhere, then raise a fatal text.
[[noreturn]] void fatal_on_stream(int verbose, int quiet, int stream) {
  // Text still buffered from before the fork would otherwise end up in the stream under test.
  std::fflush(stdout);
  const int nowhere = ::open("/dev/null", O_WRONLY);
  // The order matters: standard output must take over the old standard error before that is sent
  // to /dev/null.
  if (stream == 1) {
    ::dup2(2, 1);
    ::dup2(nowhere, 2);
  } else {
    ::dup2(nowhere, 1);
  }
  err_verbose(verbose);
  err_quiet(quiet);
  err_fatal("boom");
}

TEST(SinksDeathTest, FatalRoutingTable) {
  struct Case {
    int verbose, quiet;
    const char* on_stdout;
    const char* on_stderr;
  };
  const Case cases[] = {
      {0, 0, "", "boom\n"},
      {0, 1, "", "boom\n"},
      {1, 0, "boom\n", ""},
      {1, 1, "boom\n", ""},
  };
  for (const Case& c : cases) {
    // Each case runs once per stream, and StrEq compares the whole text, so the other stream is
    // shown to stay empty.
    EXPECT_EXIT(fatal_on_stream(c.verbose, c.quiet, 1), ::testing::ExitedWithCode(255),
                ::testing::StrEq(c.on_stdout))
        << "verbose " << c.verbose << " quiet " << c.quiet;
    EXPECT_EXIT(fatal_on_stream(c.verbose, c.quiet, 2), ::testing::ExitedWithCode(255),
                ::testing::StrEq(c.on_stderr))
        << "verbose " << c.verbose << " quiet " << c.quiet;
  }
}

// The fatal exit takes the normal exit path: the library's exit handlers
// still close files and release locks.
TEST(SinksDeathTest, FatalExitRunsTheExitHandlers) {
  EXPECT_EXIT(
      {
        exit_register(EXIT_LOCKS, [] { std::fputs("handlers ran\n", stderr); });
        err_fatalf("Trying to free %s", "twice");
      },
      ::testing::ExitedWithCode(255), ::testing::StrEq("Trying to free twice\nhandlers ran\n"));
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
