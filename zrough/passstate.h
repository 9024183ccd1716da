// The pen state of the roughing run and the link parameters of the pass
// writers (links.h, passes.h, ramps.h, sublevel.h).
//
// PassState is owned by the level loop for the whole run and handed by
// reference to every writer, so that each pass continues from where the
// previous one left the tool. Values are single precision, in the
// calculation frame of the tool path.
#pragma once

#include <cmath>

struct PassState {
  // Position of the last record a pass writer wrote. x and y are 0 when the
  // run starts; z is never used before the first approach presets it.
  float last_x = 0.0f;
  float last_y = 0.0f;
  float last_z = 0.0f;
  // The last position as it was when the previous sub-level (or set-aside
  // piece) ended; set by the sub-level cutters.
  float start_x = 0.0f;
  float start_y = 0.0f;
  // Unit vector of the last cutting segment of a pass, (0, 0) when that
  // segment had no length.
  float dir_x = 0.0f;
  float dir_y = 0.0f;
  // 1 until the first approach of the run has been written.
  int first_move = 1;
};

// What every link needs besides the positions:
//   a: item 20, the extra radius of the part queries and the height above
//      the pass at which an approach lands when the part gives no height;
//   c: item 18, the clearance added over a link's highest part height
//      (a link flies at that height + c - a);
//   d: the low-link distance limit, twice the tool radius.
struct LinkParams {
  float a = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
};

// Leaves the pen at (x, y, z) after a pass whose last cutting segment ran
// along (dx, dy), kept as a unit vector ((0, 0) when it has no length).
inline void end_pass_at(PassState& ps, float dx, float dy, float x, float y, float z) {
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len > 0.0f) {
    dx /= len;
    dy /= len;
  } else {
    dx = dy = 0.0f;
  }
  ps.dir_x = dx;
  ps.dir_y = dy;
  ps.last_x = x;
  ps.last_y = y;
  ps.last_z = z;
}

// Move codes of the tool path records.
constexpr int MOVE_RAPID = -1001;
constexpr int MOVE_APPROACH = -1002;
constexpr int MOVE_CUT = -1003;
constexpr int MOVE_MARKER = -1004;
// Coordinates of the marker record.
constexpr float MARKER_XYZ = 99999.0f;
