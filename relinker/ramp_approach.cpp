// Approach of a closed contour along its ramp.

#include <cstring>

#include "contour/mathf.h"
#include "foundation/fichfuns.h"
#include "partdata/outbase.h"
#include "partdata/outilres.h"
#include "recio/recio.h"
#include "relinker/moves.h"

namespace {

// Ramp buffer: room for the longest ramp that ramp_entry writes.
constexpr int kRampRoom = RAMP_MAX + 2;
float g_rx[kRampRoom];
float g_ry[kRampRoom];
float g_rz[kRampRoom];

// Reads $TMP/first.tmp into the ramp buffer: the number of ramp points, or
// -1 when the file ends or cannot be read before its end record.
int read_ramp() {
  static const char kName[] = "$TMP/first.tmp";
  const int unit = lunfre();
  const int mode = 1;
  int status = 0;
  openuf(&unit, kName, static_cast<int>(std::strlen(kName)), &mode, &status);
  if (status != 0 || !recio::connected(unit)) return -1;
  int m = 0;
  for (;;) {
    float x = 0, y = 0, z = 0;
    const int st = (recio::read_unf(unit) >> x >> y >> z).end();
    if (st != 0 || (z > -99990.0f && m >= kRampRoom)) {
      recio::close(unit);
      return -1;
    }
    if (!(z > -99990.0f)) break;
    g_rx[m] = x;
    g_ry[m] = y;
    g_rz[m] = z;
    ++m;
  }
  recio::close(unit, recio::Disposition::Delete);
  return m;
}

}  // namespace

void ramp_approach(float lx, float ly, float lz, float ex, float ey, float ez, float h, float c,
                   int unit, bool mark) {
  const int m1 = read_ramp();
  if (m1 < 1) {
    link_moves(lx, ly, lz, ex, ey, ez, h, c, unit, mark);
    return;
  }
  int m = 1;
  for (int i = m1 - 2; i >= 1; --i) {
    float q = 0;
    int st = 0;
    outbzpt(&g_rx[i - 1], &g_ry[i - 1], &c, &q, &st);
    if (st != 0 || q < -99990.0f) break;
    if (g_rz[i - 1] >= q) {
      m = i;
      break;
    }
  }
  link_moves(lx, ly, lz, g_rx[m - 1], g_ry[m - 1], g_rz[m - 1] + c, h, c, unit, mark);
  for (int i = m; i <= m1; ++i) {
    const int code = MOVE_APPROACH;
    ecores(&unit, &g_rx[i - 1], &g_ry[i - 1], &g_rz[i - 1], &code);
  }
}
