// Closed test of a contour of the point table.

#include "contour/maths.h"
#include "relinker/moves.h"

// Measures the contour's plane length first and compares its ends in space only afterwards, so a
// small scrap whose ends merely lie close is not taken for a loop.
int closed_test(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                int s, int e, float ramp_length) {
  // The difference counts segments: s = 1 and e = 5 gives 4, the smallest that passes.
  if (e - s < 4) return 0;
  auto at = [](std::span<const float> a, int i) { return a[static_cast<std::size_t>(i - 1)]; };
  float length = 0;
  for (int i = s; i < e; ++i) {
    float d = 0;
    pdist(at(X, i), at(Y, i), 0.0f, at(X, i + 1), at(Y, i + 1), 0.0f, d);
    length += d;
  }
  if (length < 0.5f * ramp_length) return 0;
  float first_last = 0, first_prev = 0, last_prev = 0;
  pdist(at(X, s), at(Y, s), at(Z, s), at(X, e), at(Y, e), at(Z, e), first_last);
  if (first_last < 0.5f) return 1;
  pdist(at(X, s), at(Y, s), at(Z, s), at(X, e - 1), at(Y, e - 1), at(Z, e - 1), first_prev);
  pdist(at(X, e), at(Y, e), at(Z, e), at(X, e - 1), at(Y, e - 1), at(Z, e - 1), last_prev);
  // Reached when the last point has run past the start, so the point before it is tried.
  return first_prev < 0.5f && last_prev < 3.0f ? 1 : 0;
}
