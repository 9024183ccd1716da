// An axis-parallel window with a tolerance band of 0.0001: point tests and
// Cohen-Sutherland segment clipping, so that the engine's loops stay on the
// grid.
#pragma once

namespace zmap {

class WClip {
 public:
  static constexpr float kBand = 0.0001f;

  WClip() = default;  // fields unset until set()
  WClip(float x1, float y1, float x2, float y2) { set(x1, y1, x2, y2); }

  // Corners in any order.
  void set(float x1, float y1, float x2, float y2);

  // Strictly inside the widened rectangle.
  bool inside(float x, float y) const {
    return wxmin < x && x < wxmax && wymin < y && y < wymax;
  }
  bool outside(float x, float y) const { return !inside(x, y); }

  // Clips the segment to the rectangle: 1 when a part lies in the window
  // (ends moved onto its boundary), 0 when none does. out1 and out2 tell
  // whether each end lay outside before clipping.
  int clip_segment(float& x1, float& y1, float& x2, float& y2, bool& out1, bool& out2) const;
  // The same with z carried along the clipped ends.
  int clip_segment_z(float& x1, float& y1, float& z1, float& x2, float& y2, float& z2, bool& out1,
                     bool& out2) const;

  float xmin, xmax, ymin, ymax;
  float wxmin, wxmax, wymin, wymax;  // the rectangle widened by the band
};

}  // namespace zmap
