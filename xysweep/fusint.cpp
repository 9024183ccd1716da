// Interval union of the sweep lines.
#include "xysweep/fusint.h"

#include <algorithm>
#include <numeric>
#include <vector>

void fusint(int q2, std::span<const float> l, int& m, std::span<float> ends) {
  m = 0;
  if (q2 <= 0) return;
  const int q = q2 / 2;  // intervals

  // Duplicate marks: every copy of a value but its last one in the list.
  std::vector<int> order(q2);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return l[a] < l[b]; });
  std::vector<char> marked(q2, 0);
  for (int k = 0; k + 1 < q2; ++k)
    if (l[order[k]] == l[order[k + 1]]) marked[order[k]] = 1;  // a later copy follows

  // An end v lies strictly inside some interval when, among the intervals
  // whose low end is below v, the largest high end exceeds v. An interval
  // never holds its own ends strictly, so "some other interval" needs no
  // test of its own.
  std::vector<int> by_low(q);
  std::iota(by_low.begin(), by_low.end(), 0);
  std::sort(by_low.begin(), by_low.end(), [&](int a, int b) { return l[2 * a] < l[2 * b]; });
  std::vector<float> lows(q), best_high(q);
  for (int k = 0; k < q; ++k) {
    lows[k] = l[2 * by_low[k]];
    const float h = l[2 * by_low[k] + 1];
    best_high[k] = k == 0 ? h : std::max(best_high[k - 1], h);
  }
  auto covered = [&](float v) {
    const auto below = std::lower_bound(lows.begin(), lows.end(), v) - lows.begin();
    return below > 0 && best_high[below - 1] > v;
  };

  for (int j = 0; j < q; ++j) {
    for (int p = 2 * j; p <= 2 * j + 1; ++p) {
      if (!covered(l[p]) && !marked[p]) ends[m++] = l[p];
    }
  }
}
