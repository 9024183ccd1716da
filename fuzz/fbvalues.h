// Shared steps of the binary-file harnesses: taking every value of the
// current record as its descriptor says, and putting a few.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/fbcommon.h"
#include "foundation/fbget.h"

namespace fuzzkit {

// Gets the values of the unit's current record element by element (and a
// few more than the descriptor holds, to walk past its end).
inline void take_values(int unit) {
  fbunit* u = fb_state(unit);
  if (!u || !u->open) return;
  static std::vector<unsigned char> buf(FB_MAX_COUNT * 8 + 8);
  const int n = u->nelems;
  fbelem elems[FB_MAX_ELEMENTS];
  std::memcpy(elems, u->elems, sizeof elems);
  for (int e = 0; e <= n && e < FB_MAX_ELEMENTS; ++e) {
    const char type = e < n ? elems[e].type : 'R';
    const int count = e < n ? elems[e].count : 2;
    switch (type) {
      case 'L': fbgetln(&count, reinterpret_cast<std::int32_t*>(buf.data())); break;
      case 'C': fbgetcn(reinterpret_cast<char*>(buf.data()), count); break;
      case 'W': fbgetwn(&count, reinterpret_cast<std::int16_t*>(buf.data())); break;
      case 'I': fbgetin(&count, reinterpret_cast<std::int32_t*>(buf.data())); break;
      case 'R': fbgetrn(&count, reinterpret_cast<float*>(buf.data())); break;
      case 'D': fbgetdn(&count, reinterpret_cast<double*>(buf.data())); break;
      case 'S':
        for (int k = 0; k < count && k < 4; ++k) {
          char text[300];
          fbgets(text, static_cast<int>(sizeof text));
        }
        break;
      default: break;
    }
  }
  // Single-value gets on the rest of the record.
  std::int32_t i = 0;
  float r = 0;
  fbgeti(&i);
  fbgetr(&r);
}

}  // namespace fuzzkit
