// Interval union of the sweep lines.
#include "xysweep/fusint.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The rule written out pair by pair, for lists the ordered form cannot
// sort (a NaN among the values).
void direct(int q2, std::span<const float> l, int& m, std::span<float> ends) {
  const int q = q2 / 2;
  for (int p = 0; p < 2 * q; ++p) {
    bool drop = false;
    for (int r = p + 1; r < q2 && !drop; ++r) drop = l[r] == l[p];
    for (int i = 0; i < q && !drop; ++i) drop = i != p / 2 && l[2 * i] < l[p] && l[p] < l[2 * i + 1];
    if (!drop) ends[m++] = l[p];
  }
}

}  // namespace

void fusint(int q2, std::span<const float> l, int& m, std::span<float> ends) {
  m = 0;
  if (q2 <= 0) return;
  const int q = q2 / 2;  // intervals
  for (int p = 0; p < q2; ++p) {
    if (std::isnan(l[p])) {
      direct(q2, l, m, ends);
      return;
    }
  }

  // The values in ascending order, equal values by position: every copy
  // but the last of a value is followed by an equal one (the duplicate
  // mark). The intervals by their low end: walking both orders together,
  // the largest high end of the intervals whose low end is below a value
  // tells whether the value lies strictly inside one of them. An interval
  // never holds its own ends strictly, so "another interval" needs no test.
  std::vector<std::pair<float, int>> vals(q2);
  for (int p = 0; p < q2; ++p) vals[p] = {l[p], p};
  std::sort(vals.begin(), vals.end());
  std::vector<std::pair<float, float>> ivs(q);
  for (int j = 0; j < q; ++j) ivs[j] = {l[2 * j], l[2 * j + 1]};
  std::sort(ivs.begin(), ivs.end());

  std::vector<char> keep(q2, 1);
  int k = 0;
  float best = 0;
  for (int t = 0; t < q2; ++t) {
    const float v = vals[t].first;
    while (k < q && ivs[k].first < v) {
      best = k == 0 ? ivs[k].second : std::max(best, ivs[k].second);
      ++k;
    }
    const bool covered = k > 0 && best > v;
    const bool marked = t + 1 < q2 && vals[t + 1].first == v;
    if (covered || marked) keep[vals[t].second] = 0;
  }
  for (int p = 0; p < 2 * q; ++p)
    if (keep[p]) ends[m++] = l[p];
}
