// Reals that become integers: every conversion stays inside the int range,
// so that a value read from a file or computed from one never makes the
// conversion undefined. NaN gives 0; values beyond the range saturate.
#pragma once

#include <climits>
#include <cmath>

inline int saturate_int(double d) {
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(d);
}

// Truncation toward zero (the int() of the numerical modules).
inline int saturate_trunc(double d) { return saturate_int(std::trunc(d)); }
// Rounding half away from zero.
inline int saturate_round(double d) { return saturate_int(std::round(d)); }

// Counts computed in 64 bits, stored in an int.
inline int saturate_count(long long n) {
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}
