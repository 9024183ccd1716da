// Reading one level of a level stream.

#include "zrough/levelread.h"

#include <cmath>
#include <climits>

namespace {

// Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. The limits are tested in double, which
// holds INT_MAX exactly where a float cannot, and before the cast, which is undefined for a value
// out of range.
int integer_of(float v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(t);
}

// Leaves the stream open after "e", so the next call starts at the next level. The contour and
// curve being built are local: what was not appended to the level is lost at return.
int read_any_level(NbStream* stream, Level& level, bool stock) {
  if (stream == nullptr || !stream->is_open()) return 0;
  Contour contour;
  Curve curve;
  PointNode point;
  bool ignore = false;
  bool first_point = true;
  float prev_x = 0.0f, prev_y = 0.0f;

  for (;;) {
    char code = 0;
    // Reset for each record, because read_record leaves v2 untouched for codes with one value.
    float v1 = 0.0f, v2 = 0.0f;
    const int got = read_record(stream, code, v1, v2);
    if (got != 1) {
      nbclose(stream);
      return got < 0 ? -1 : 0;
    }
    switch (code) {
      case 'n':
        level.set_z(v1);
        level.set_geometry_type(integer_of(v2));
        break;
      case 'b':
        level.set_drill_point(v1, v2);
        break;
      case 'c':
        // Set before the test below, so the contour being built is dropped too. It stays set until
        // the call returns.
        if (v1 == 999.0f) ignore = true;
        if (contour.count() >= 1 && !ignore) {
          level.append(contour);
          contour.clear();
        }
        contour.set_type(stock ? 0 : integer_of(v2));
        break;
      case 'd':
        contour.set_status(integer_of(v1));
        contour.set_type(stock ? 0 : 1);
        break;
      case 'p':
        // Points (0,0), (10,0), (10,5) give two curves, (0,0)-(10,0) and (10,0)-(10,5).
        if (first_point) {
          first_point = false;
        } else {
          point.set_xy(prev_x, prev_y);
          curve.append(point);
          point.set_xy(v1, v2);
          curve.append(point);
          contour.append(curve);
          curve.clear();
        }
        prev_x = v1;
        prev_y = v2;
        break;
      case 'm':
        if (curve.count() > 0 && !ignore) {
          contour.append(curve);
          curve.clear();
        }
        break;
      case 'f':
        if (!ignore) {
          contour.set_tolerance(v1);
          contour.set_toler_(v1);
          if (curve.count() > 1) contour.append(curve);
          curve.clear();
          first_point = true;
          level.append(contour);
          contour.clear();
        }
        break;
      case 'e':
        return 1;
      default:  // 'r'
        break;
    }
  }
}

}  // namespace

int read_level(NbStream* stream, Level& level) { return read_any_level(stream, level, false); }

int read_stock_level(NbStream* stream, Level& level) { return read_any_level(stream, level, true); }
