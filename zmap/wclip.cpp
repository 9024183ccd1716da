/*
 * Normalizes the window's corners, then cuts segments by moving one outside end at a time onto a
 * side, until both ends are in or both lie beyond one side. The flat clip settles x and y first; z
 * then follows from the original ends.
 */
#include "zmap/wclip.h"

#include <cmath>

namespace zmap {

namespace {

struct Outcode {
  bool left = false, right = false, bottom = false, top = false;
  bool any() const { return left || right || bottom || top; }
};

Outcode code_of(const WClip& w, float x, float y) {
  Outcode c;
  c.left = x <= w.wxmin;
  c.right = x >= w.wxmax;
  c.bottom = y <= w.wymin;
  c.top = y >= w.wymax;
  return c;
}

}  // namespace

void WClip::set(float x1, float y1, float x2, float y2) {
  if (x2 >= x1) {
    xmin = x1;
    xmax = x2;
  } else {
    xmin = x2;
    xmax = x1;
  }
  if (y2 >= y1) {
    ymin = y1;
    ymax = y2;
  } else {
    ymin = y2;
    ymax = y1;
  }
  wxmin = xmin - kBand;
  wxmax = xmax + kBand;
  wymin = ymin - kBand;
  wymax = ymax + kBand;
}

int WClip::clip_segment(float& x1, float& y1, float& x2, float& y2, bool& out1,
                        bool& out2) const {
  Outcode c1 = code_of(*this, x1, y1);
  Outcode c2 = code_of(*this, x2, y2);
  out1 = c1.any();
  out2 = c2.any();
  // Each pass puts one end onto a side; four passes settle any segment. The
  // bound only guards against values that compare with nothing (NaN).
  for (int pass = 0; pass < 8; ++pass) {
    if (!c1.any() && !c2.any()) return 1;
    // Past this test the other end is not beyond the side being cut, so the divisors below cannot
    // be zero.
    if ((c1.left && c2.left) || (c1.right && c2.right) || (c1.bottom && c2.bottom) ||
        (c1.top && c2.top))
      return 0;
    bool first = c1.any();
    float& x = first ? x1 : x2;
    float& y = first ? y1 : y2;
    float xo = first ? x2 : x1;
    float yo = first ? y2 : y1;
    Outcode& c = first ? c1 : c2;
    if (c.left || c.right) {
      float edge = c.left ? xmin : xmax;
      // Needs the old x, so y moves first. In a window 0..10, (-10, 2) to (10, 6) gives y = 2 + 4
      // * (10 / 20) = 4.
      y = y + (yo - y) * ((edge - x) / (xo - x));
      x = edge;
      // Cleared by hand, not retested: near 10000 a float cannot hold a difference of 0.0001, so a
      // retest would report the side again.
      c.left = c.right = false;
      c.bottom = y <= wymin;
      c.top = y >= wymax;
    } else {
      float edge = c.bottom ? ymin : ymax;
      x = x + (xo - x) * ((edge - y) / (yo - y));
      y = edge;
      c.bottom = c.top = false;
      c.left = x <= wxmin;
      c.right = x >= wxmax;
    }
  }
  return 0;
}

int WClip::clip_segment_z(float& x1, float& y1, float& z1, float& x2, float& y2, float& z2,
                          bool& out1, bool& out2) const {
  const float x1o = x1, y1o = y1, x2o = x2, y2o = y2;
  if (!clip_segment(x1, y1, x2, y2, out1, out2)) return 0;
  if (std::fabs(x2o - x1o) > kBand) {
    float k = (z2 - z1) / (x2o - x1o);
    // z2 goes first because both lines need the original z1.
    z2 = z1 + (x2 - x1o) * k;
    z1 = z1 + (x1 - x1o) * k;
  } else if (std::fabs(y2o - y1o) > kBand) {
    float k = (z2 - z1) / (y2o - y1o);
    z2 = z1 + (y2 - y1o) * k;
    z1 = z1 + (y1 - y1o) * k;
  } else {
    // A plunge has no run in x or y to interpolate over, so its ends go back and z stays whole.
    x1 = x1o;
    y1 = y1o;
    x2 = x2o;
    y2 = y2o;
  }
  return 1;
}

}  // namespace zmap
