// Link moves between two contours: rise, traverse, descent.

#include <algorithm>

#include "contour/maths.h"
#include "partdata/outbase.h"
#include "partdata/outilres.h"
#include "relinker/moves.h"

namespace {
// Settles the link height from the part under the way and under the target, then writes the
// records in travel order, so the heights must be final before the first record goes out.
float g_samples[3 * RL_PROFILE_MAX];

void put(int unit, float x, float y, float z, int code) { ecores(&unit, &x, &y, &z, &code); }
}  // namespace

void link_moves(float lx, float ly, float lz, float tx, float ty, float zt0, float h, float c,
                int unit, bool mark) {
  float zt = zt0 + c;
  float q = 0;
  int status = 0;
  outbzpt(&tx, &ty, &c, &q, &status);
  // The part may raise the end of the rapid descent, while the last approach record still goes
  // down to zt0.
  if (status == 0) zt = std::max(zt, q);

  const bool previous = lx < 99990.0f;
  float zl = h;
  if (previous) {
    float d = 0;
    pdist(lx, ly, 0.0f, tx, ty, 0.0f, d);
    if (d < 500.0f) {
      float step = std::min(0.1f * d, 1.0f);
      const float extra = 0.0f;
      float highest = 0;
      outbzmax(&lx, &ly, &tx, &ty, &highest, &h, &extra, &step, g_samples, RL_PROFILE_MAX);
      zl = std::min(c + highest, h);
    }
  }
  // The target's height wins even over the cap h: zl = 20 with zt = 22 becomes 22.5.
  if (zl < zt) zl = zt + 0.5f;

  if (previous) {
    const float lift = 0.2f;
    float ql = 0;
    int st = 0;
    outbzpt(&lx, &ly, &lift, &ql, &st);
    // Leaves the surface slowly before the rapid rise; the cap keeps this point 0.5 below the link
    // height.
    if (st == 0 && lz < ql) put(unit, lx, ly, std::min(ql, zl - 0.5f), MOVE_APPROACH);
    put(unit, lx, ly, zl, MOVE_RAPID);
    if (mark) put(unit, 99999.0f, 99999.0f, 99999.0f, MOVE_MARKER);
  }
  put(unit, tx, ty, zl, MOVE_RAPID);
  put(unit, tx, ty, std::min(zt, zl), MOVE_RAPID);
  put(unit, tx, ty, zt0, MOVE_APPROACH);
}
