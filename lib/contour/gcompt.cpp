// Console progress bar.

#include "contour/gcompt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Stars already drawn on the current bar line.
int g_drawn = 0;

// Must hold exactly 30 stars: kStars + (30 - c) points at the last c of them.
constexpr const char* kStars = "******************************";

}  // namespace

void gcompt(const int* total, const int* done) {
  const std::int64_t t = *total < 1 ? 1 : *total;
  // Widened to 64 bits first, so done x 30 cannot overflow. 50 of 200 gives 1500 / 200 = 7 stars.
  std::int64_t c = std::llabs(static_cast<std::int64_t>(*done) * 30) / t;
  if (c > 30) c = 30;
  if (*done == 0) {
    std::printf("\r 10-20-30-40-50-60-70-80-90-100%%\n\n");
    g_drawn = 0;
  }
  if (g_drawn < c) {
    std::printf("\r %s\r", kStars + (30 - c));
    if (c == 30) {
      std::printf("\n\n");
    } else {
      std::fflush(stdout);
    }
  }
  g_drawn = static_cast<int>(c);
}

void gcompt_return() {
  std::printf("\r");
  std::fflush(stdout);
}

void gcompt_reset_for_tests() { g_drawn = 0; }
