// Range-checked conversions of grid quotients to indices (internal).
#pragma once

#include <cmath>
#include <cstdint>

namespace zmap::detail {

constexpr int64_t kIndexLimit = int64_t{1} << 30;

// floor(q), saturated to +-2^30; NaN gives the low limit.
inline int64_t floor_index(float q) {
  if (!(q > -static_cast<float>(kIndexLimit))) return -kIndexLimit;
  if (q >= static_cast<float>(kIndexLimit)) return kIndexLimit;
  return static_cast<int64_t>(std::floor(q));
}

// Nearest integer, halves away from zero, saturated likewise.
inline int32_t nearest_index(float q) {
  if (!(q > -static_cast<float>(kIndexLimit))) return static_cast<int32_t>(-kIndexLimit);
  if (q >= static_cast<float>(kIndexLimit)) return static_cast<int32_t>(kIndexLimit);
  double d = q;
  return static_cast<int32_t>(d >= 0 ? std::trunc(d + 0.5) : std::trunc(d - 0.5));
}

}  // namespace zmap::detail
