// Union of the intervals found on one sweep line.
#pragma once

#include <span>

// l holds q2 values, intervals (l[2j], l[2j + 1]) low end first (q2 / 2
// intervals; an odd last value is not an interval). Writes into ends the m
// values of l that bound the union of the intervals, in the order of l
// (each interval's low end before its high end), unsorted:
// - an end that lies strictly inside another interval is dropped;
// - of equal values only the last copy in l is kept, so two intervals that
//   touch (share an end value) leave one copy of it and make m odd.
// ends needs room for q2 values. The work takes O(q2 log q2).
void fusint(int q2, std::span<const float> l, int& m, std::span<float> ends);
