// Sort of point arrays by one coordinate.
#pragma once

// The module's version line, put into the program identity by triqs.
const char* qsort_version();

// Capacity of the explicit stack of triqs.
constexpr int TRIQS_STACK_MAX = 10000;

// Sorts points first .. last (from 1; point i is pts[3(i-1) .. 3(i-1)+2])
// ascending by coordinate c (1: x, 2: y, 3: z), swapping whole points; not
// stable. An iterative quicksort (pivot: the last point of each range) whose
// stack holds at most TRIQS_STACK_MAX entries; a sort that would need more
// writes the console line "tri traditionnel" and sorts the whole range by
// selection instead (the first smallest value on ties).
void triqs(float* pts, int first, int last, int c);
