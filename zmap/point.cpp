/*
 * Reports a failed check and aborts, and computes the vector length on which both ways of scaling
 * to length 1 depend.
 */
#include "zmap/point.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zmap {

void check_failed(const char* text, const char* file, int line) {
  const char* base = std::strrchr(file, '/');
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", text, base ? base + 1 : file,
               line);
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

float ZPoint::length() const { return std::sqrt(x * x + y * y + z * z); }

float ZPoint::normalise() {
  float norm = length();
  ZMAP_CHECK(norm != 0.f);
  x /= norm;
  y /= norm;
  z /= norm;
  return norm;
}

ZPoint ZPoint::unit() const {
  float norm = length();
  ZMAP_CHECK(norm != 0.f);
  return {x / norm, y / norm, z / norm};
}

}  // namespace zmap
