// Machining of the set-aside contours.

#include "zrough/setaside_machining.h"

#include <climits>
#include <cmath>
#include <vector>

#include "zrough/contdist.h"
#include "zrough/levelprep.h"
#include "zrough/setaside.h"
#include "zrough/settings.h"
#include "zrough/sublevel.h"

namespace {

// 1 when the piece's last point differs from its first (exactly).
int piece_is_open(const Contour& piece) {
  if (piece.count() == 0) return 0;
  const Curve& first = piece.item(0);
  const Curve& last = piece.item(piece.count() - 1);
  if (first.count() == 0 || last.count() == 0) return 0;
  const PointNode& a = first.item(0);
  const PointNode& b = last.item(last.count() - 1);
  return (a.x() != b.x() || a.y() != b.y()) ? 1 : 0;
}

// Cuts one piece at height z through the pen state, its own last height
// carried in and out.
void cut_piece(NbStream* file, const Contour& piece, const CutParams& cp, PassState& ps, float s,
               float z) {
  float height = ps.last_z;
  cut_setaside_contour(file, piece, cp, ps, height, s, 0, piece_is_open(piece), 0, z);
  ps.last_z = height;
}

}  // namespace

int setaside_sublevel_count(float top, float z, float s) {
  if (s == 0.0f) return 0;
  // With top = 12, z = 5 and s = 3 this is trunc(3.33) = 3, for the heights 11, 8 and 5.
  const double q = std::trunc(static_cast<double>((top - z) / s + 1.0f));
  if (!(q > 0.0)) return 0;
  // Compared as a double, since converting a value beyond the int range would be undefined.
  if (q >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(q);
}

void machine_setaside(NbStream* file, Level lv, float b, PassState& ps) {
  EngineSettings& e = engine_settings();
  // Otherwise s would be 0 below. The change is made in the shared settings and outlasts this
  // call.
  if (e.depth == 0.0f && e.step_down == 0.0f) e.depth = 1.0f;
  const float offset = e.item110 + b;
  if (lv.count() == 0) return;

  const float z = lv.z();
  if (e.item34 == 2.0f) reverse_contours(lv);
  // Copied after the reversal, so contours brought back later still run in the machining
  // direction.
  Level unsplit = lv;
  float top = 0.0f;
  const int cut = split_setaside_level(lv, z - e.item111, e.radius, e.corner_radius, offset,
                                       e.numtool, e.item10, top);
  // Sized before the join, which can only lower the count.
  std::vector<int> order(static_cast<size_t>(lv.count() > 0 ? lv.count() : 1), 0);
  int last = 0;
  rejoin_level_ends(lv, last, order.data());
  if (lv.count() == 0) return;

  if (cut != 0) {
    for (int i = 0; i < lv.count(); ++i) {
      if (add_lead_in_arc(lv.item(i), e.radius, z) == 1) {
        // This also discards lead-ins already added to earlier pieces. The loop must stop, because
        // the level now holds other contours.
        move_contours(unsplit, lv);
        break;
      }
    }
  }

  float s = e.step_down;
  int n = 0;
  if (s == 0.0f) {
    s = e.depth;
  } else {
    n = setaside_sublevel_count(top, z, s);
  }

  const CutParams cp = cut_params();
  Level pieces;
  for (int c = 0; c < lv.count(); ++c) {
    const Contour& ct = lv.item(c);
    // For n = 3, z = 5 and s = 3 the start is 11; the loop cuts at 11 and 8 and leaves zs at 5.
    // With n = 0 only the pass at z is made.
    float zs = n != 0 ? z + static_cast<float>(n - 1) * s : z;
    for (int k = 1; k < n; ++k) {
      pieces.clear();
      sublevel_pieces(ct, pieces, zs, e.radius);
      for (int i = 0; i < pieces.count(); ++i) {
        const Contour& piece = pieces.item(i);
        if (chord_length(piece) > e.radius) cut_piece(file, piece, cp, ps, s, zs);
      }
      zs -= s;
    }
    // Repeated subtraction can leave zs slightly below z, hence the tolerance; the cut itself uses
    // the exact z.
    if (zs >= z || std::fabs(zs - z) < 0.001f) {
      pieces.clear();
      sublevel_pieces(ct, pieces, zs, e.radius);
      for (int i = 0; i < pieces.count(); ++i) cut_piece(file, pieces.item(i), cp, ps, s, z);
    }
  }
  pieces.clear();
}
