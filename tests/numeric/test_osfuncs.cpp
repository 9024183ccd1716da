// Date, time and platform codes of the numerical programs.

#include "numeric/osfuncs.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.h"
#include "tests/support/envguard.h"

namespace {

// One second before 1 March in UTC, so a small shift of zone changes the hour, the day and the
// month together.
std::int64_t leap_evening() { return 951868799; }  // 29 February 2000, 23:59:59 UTC

TEST(OsFuncs, LocalDateAndTimeOfTheClock) {
  tvrtest::EnvGuard vars;
  const platform::Seam saved = platform::seam();
  platform::seam().now_seconds = leap_evening;
  struct Case {
    const char* tz;
    int dmy[3];
    int hms[3];
  };
  // A POSIX TZ offset counts westward, so "UTC-2" is two hours ahead of UTC: 23:59:59 on 29
  // February becomes 1:59:59 on 1 March.
  const Case cases[] = {{"UTC", {29, 2, 2000}, {23, 59, 59}}, {"UTC-2", {1, 3, 2000}, {1, 59, 59}}};
  for (const Case& c : cases) {
    vars.set("TZ", c.tz);
    int dmy[3] = {0, 0, 0}, hms[3] = {0, 0, 0};
    osdate(dmy);
    ostime(hms);
    EXPECT_EQ(dmy[0], c.dmy[0]) << c.tz;
    EXPECT_EQ(dmy[1], c.dmy[1]) << c.tz;
    EXPECT_EQ(dmy[2], c.dmy[2]) << c.tz;
    EXPECT_EQ(hms[0], c.hms[0]) << c.tz;
    EXPECT_EQ(hms[1], c.hms[1]) << c.tz;
    EXPECT_EQ(hms[2], c.hms[2]) << c.tz;
  }
  // The seam is shared by the whole process. The checks above are EXPECTs, so a failed one still
  // reaches this restore.
  platform::seam() = saved;
}

TEST(OsFuncs, PlatformCodes) {
  struct Case {
    int code, family, known;
  };
  // Family and known are separate answers: 3, 6 and 7 belong to family 3 and yet are not known,
  // while 0, 9, 11 and -4 give zero for both.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 1}, {3, 3, 0}, {4, 3, 1},  {5, 3, 1},  {6, 3, 0},
                        {7, 3, 0}, {8, 3, 1}, {9, 0, 0}, {10, 1, 1}, {11, 0, 0}, {-4, 0, 0}};
  for (const Case& c : cases) {
    // No case expects -7, so an output left unwritten fails even where the family is 0.
    int family = -7;
    osfamily(&c.code, &family);
    EXPECT_EQ(family, c.family) << c.code;
    EXPECT_EQ(ostest(&c.code), c.known) << c.code;
  }
  int code = 0, one = 0;
  osmachine(&code);
  osconst(&one);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(osnone(), -1);
}

TEST(OsFuncs, ProcessorCountIsPositiveAndKept) {
  const int n = osnproc();
  EXPECT_GT(n, 0);
  EXPECT_EQ(osnproc(), n);
}

}  // namespace
