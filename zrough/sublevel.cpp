// Sub-level cutting.

#include "zrough/sublevel.h"

#include <cmath>
#include <utility>

#include "partdata/outbase.h"
#include "zrough/passes.h"
#include "zrough/ramps.h"
#include "zrough/settings.h"

namespace {

// Heights from outbzpt of greater magnitude count as no result; exactly 9999.0 still passes.
constexpr float kUndefined = 9999.0f;
// Tolerance per axis, not a radius, within which a curve's end counts as back at its contour's
// start.
constexpr float kReturn = 0.05f;

// Being local to the function, the object is built on first use, whatever the initialisation order
// of other files. Each hook may be empty, so users test it before calling.
ZmapSublevelHooks& hooks() {
  static ZmapSublevelHooks h;
  return h;
}

bool zmap_in_use() { return engine_settings().use_zmap != 0; }

using RampWriter = void (*)(NbStream*, const Contour&, float, float, const LinkParams&, PassState&,
                            int&, float, float);

// The contour at a cyclic index of a level that is not to be changed.
const Contour* cyclic(const Level& lv, long long i) {
  const long long n = lv.count();
  if (n == 0) return nullptr;
  // The remainder keeps the sign of i, so negative indices need the added n: with 5 contours, -1
  // gives -1 and then 4.
  long long k = i % n;
  if (k < 0) k += n;
  return &lv.item(static_cast<int>(k));
}

// The pass state as a writer sees it with its own first-move flag.
PassState with_first_move(const PassState& ps, int first_move) {
  PassState local = ps;
  local.first_move = first_move;
  return local;
}

// Takes back what the writers changed, except the first-move flag.
void take_back(PassState& ps, const PassState& local) {
  // The assignment overwrites the whole state, so the flag has to be saved before it.
  const int keep = ps.first_move;
  ps = local;
  ps.first_move = keep;
}

}  // namespace

// Takes a snapshot by value: settings changed afterwards do not reach a CutParams already built.
CutParams cut_params() {
  const EngineSettings& e = engine_settings();
  CutParams cp;
  cp.radius = e.radius;
  cp.a = e.item20;
  cp.c = e.item18;
  cp.item7 = e.item7;
  cp.item10 = e.item10;
  cp.entry_angle = e.entry_angle;
  return cp;
}

// Cuts entries 0 to last of order, which must hold last + 1 indices. A contour is ramped into when
// its type is 2, or when no ramp has been made yet and order_result is 0; an s of 0 sends every
// contour to write_pass instead. The writers work directly on ps here, its first-move flag
// included.
void cut_sublevel(NbStream* file, Level& lv, int last, const int* order, const CutParams& cp,
                  PassState& ps, float s, int order_result, int variant) {
  const float slope = entry_slope(cp.entry_angle);
  const float z = lv.z();
  const LinkParams link = cp.link();
  int first_pass = 1;
  for (int i = 0; i <= last; ++i) {
    const Contour* c = lv.at(order[i]);
    if (c == nullptr) continue;
    const float tol = pass_tolerance(c->toler_());
    if (s != 0.0f && (c->type() == 2 || (first_pass == 1 && order_result == 0))) {
      if (variant != 1) {
        write_ramp_pass2(file, *c, z, s, link, ps, first_pass, slope, tol);
      } else if (small_contour(*c, 2.0f * cp.radius + cp.item10) == 0) {
        write_ramp_pass(file, *c, z, s, link, ps, first_pass, slope, tol);
      }
      first_pass = 0;
    } else {
      write_pass(file, *c, z, link, ps, first_pass, tol);
    }
  }
  ps.start_x = ps.last_x;
  ps.start_y = ps.last_y;
}

// Cuts one contour with its own height memory: last_height stands in for the state's last_z during
// the cut and receives the new value, while ps.last_z stays. With ps.last_z 20 and last_height 12,
// a writer that ends at 8 leaves 20 and 8. A small contour is skipped, yet the start point is
// still updated.
void cut_setaside_contour(NbStream* file, const Contour& ct, const CutParams& cp, PassState& ps,
                          float& last_height, float s, int first_move, int open, int variant,
                          float z) {
  const float slope = entry_slope(cp.entry_angle);
  if (small_contour(ct, 2.0f * cp.radius + cp.item10) == 0) {
    const float tol = pass_tolerance(ct.toler_());
    int first_pass = 1;
    PassState local = with_first_move(ps, first_move);
    local.last_z = last_height;
    const LinkParams link = cp.link();
    if (open == 0 || ct.type() == 2) {
      RampWriter w = variant == 1 ? write_ramp_pass3 : write_ramp_pass2;
      w(file, ct, z, s, link, local, first_pass, slope, tol);
    } else {
      write_pass(file, ct, z, link, local, first_pass, tol);
    }
    // Must be read before take_back, which replaces last_z along with the rest.
    const float keep_z = ps.last_z;
    take_back(ps, local);
    last_height = local.last_z;
    ps.last_z = keep_z;
  }
  ps.start_x = ps.last_x;
  ps.start_y = ps.last_y;
}

// depth is both input and result, and keeps its value whenever no usable height is found. A
// surface at 35 over a level at 30 gives 5; one at 28 gives -2 and changes nothing. When the hook
// is set its answer is final, without falling back on outbzpt.
void level_depth(const Contour& ct, float& depth, float level_z) {
  if (zmap_in_use() && hooks().level_depth) {
    // The hook works on a copy, so one that reports failure cannot alter depth.
    float d = depth;
    if (hooks().level_depth(ct, d, level_z)) depth = d;
    return;
  }
  if (ct.count() == 0 || ct.item(0).count() == 0) return;
  float x = ct.item(0).item(0).x(), y = ct.item(0).item(0).y();
  float extra = depth;
  float h = OB_NOTHING;
  int status = 0;
  outbzpt(&x, &y, &extra, &h, &status);
  if (status == 1) return;
  if (std::fabs(h) > kUndefined) return;
  const float d = h - level_z;
  if (d < 0.0f) return;
  depth = d;
}

void cut_sublevel_unchecked(NbStream* file, Level& lv, int last, const int* order,
                            const CutParams& cp, PassState& ps, float s, int first_move,
                            int order_result, int variant) {
  const float slope = entry_slope(cp.entry_angle);
  const float z = lv.z();
  // Only the first contour of the order is put to the hook, and its answer decides for the whole
  // sub-level. A refusal returns before ps is touched, start point included.
  if (cp.radius > cp.item7 && zmap_in_use() && hooks().sublevel_needed && last >= 0) {
    const Contour* first = cyclic(lv, order[0]);
    if (first != nullptr && !hooks().sublevel_needed(*first, z, cp)) return;
  }
  const LinkParams link = cp.link();
  PassState local = with_first_move(ps, first_move);
  int first_pass = 1;
  for (int i = 0; i <= last; ++i) {
    const Contour* c = lv.at(order[i]);
    if (c == nullptr) continue;
    const float tol = pass_tolerance(c->toler_());
    // Unlike in cut_sublevel, s is not tested here, so an s of 0 still goes to the ramp writer.
    if (c->type() == 2 || (first_pass == 1 && order_result == 0)) {
      RampWriter w = variant == 1 ? write_ramp_pass3 : write_ramp_pass2;
      w(file, *c, z, s, link, local, first_pass, slope, tol);
      first_pass = 0;
    } else {
      write_pass(file, *c, z, link, local, first_pass, tol);
    }
  }
  take_back(ps, local);
  ps.start_x = ps.last_x;
  ps.start_y = ps.last_y;
}

// Gathers copies of the contours from entry i through the first one marked as chain end, and
// returns the last entry used up, so that the caller's own increment moves past the group. With i
// = 2, last = 7 and the mark at entry 4, it returns 4 with three contours; without a mark it
// returns 7. A missing contour ends the group, its entry counting as used.
int group_contours(Level& lv, const int* order, int i, int last, Level& group) {
  group.clear();
  copy_fields(group, lv);
  int j = i;
  for (; j <= last; ++j) {
    const Contour* c = lv.at(order[j]);
    if (c == nullptr) break;
    group.append(*c);
    if (c->tolerance() == CHAIN_END_MARK) break;
  }
  return j > last ? last : j;
}

void split_at_return(Level& lv) {
  // The contours are moved out because lv is refilled while they are read; the level's fields then
  // have to be copied back from copy.
  Level copy = std::move(lv);
  lv.clear();
  copy_fields(lv, copy);
  for (int k = 0; k < copy.count(); ++k) {
    const Contour& ct = copy.item(k);
    // Pieces start from the contour's fields because the caller still reads toler_ from each of
    // them.
    auto fresh = [&ct]() {
      Contour piece;
      copy_fields(piece, ct);
      return piece;
    };
    if (ct.count() == 0 || ct.item(0).count() == 0) {
      lv.append(ct);
      continue;
    }
    const float sx = ct.item(0).item(0).x(), sy = ct.item(0).item(0).y();
    Contour piece = fresh();
    for (int m = 0; m < ct.count(); ++m) {
      const Curve& cv = ct.item(m);
      piece.append(cv);
      // The last curve is left out: whatever remains is appended after the loop. In a contour of
      // six curves whose third ends at the start, the pieces have three curves each.
      if (m + 1 < ct.count() && cv.count() > 0) {
        const PointNode& e = cv.item(cv.count() - 1);
        if (std::fabs(e.x() - sx) < kReturn && std::fabs(e.y() - sy) < kReturn) {
          lv.append(piece);
          piece = fresh();
        }
      }
    }
    if (piece.count() > 0) lv.append(piece);
  }
}

void cut_sublevel_grouped(NbStream* file, Level& lv, int last, const int* order,
                          const CutParams& cp, PassState& ps, float s, int order_result,
                          int use_checked, int use_forward) {
  const float slope = entry_slope(cp.entry_angle);
  const float z = lv.z();
  const LinkParams link = cp.link();
  // An entry angle of exactly 90 turns off both the grouping of small contours and
  // write_ramp_pass.
  const bool plunge = cp.entry_angle == 90.0f;
  RampWriter ramp = use_checked == 1                ? write_ramp_pass3
                    : (use_forward == 1 && !plunge) ? write_ramp_pass
                                                    : write_ramp_pass2;
  int first_pass = 1;
  Level group;
  for (int i = 0; i <= last; ++i) {
    const Contour* c = lv.at(order[i]);
    if (c == nullptr) continue;
    // The limit is wider than in cut_sublevel: radius 5 and item10 1 give 21 here against 11
    // there.
    if (!plunge && small_contour(*c, 4.0f * cp.radius + cp.item10) == 1) {
      // Moves the loop index to the group's last entry, so its contours are not cut a second time.
      i = group_contours(lv, order, i, last, group);
      split_at_return(group);
      for (int g = 0; g < group.count(); ++g) {
        const Contour& gc = group.item(g);
        const float tol = pass_tolerance(gc.toler_());
        if (g == 0) {
          // The group's first piece is ramped into whatever s is; the others follow with
          // write_pass.
          write_ramp_pass3(file, gc, z, s, link, ps, first_pass, slope, tol);
        } else {
          write_pass(file, gc, z, link, ps, first_pass, tol);
        }
      }
      first_pass = 0;
      continue;
    }
    const float tol = pass_tolerance(c->toler_());
    if (s != 0.0f && (c->type() == 2 || c->tolerance() == CHAIN_END_MARK ||
                      (first_pass == 1 && order_result == 0))) {
      ramp(file, *c, z, s, link, ps, first_pass, slope, tol);
      first_pass = 0;
    } else {
      write_pass(file, *c, z, link, ps, first_pass, tol);
    }
  }
  ps.start_x = ps.last_x;
  ps.start_y = ps.last_y;
}

// Counting stops at 2, so the result tells only none, one, or several. Indices wrap around the
// level, and a contour listed twice counts twice.
int count_chain_ends(const Level& lv, int last, const int* order) {
  int count = 0;
  for (int i = 0; i <= last && count < 2; ++i) {
    const Contour* c = cyclic(lv, order[i]);
    if (c != nullptr && c->tolerance() == CHAIN_END_MARK) ++count;
  }
  return count;
}

// Replaces the whole set, so a hook left empty in h also drops the one set before.
void set_zmap_sublevel_hooks(ZmapSublevelHooks h) { hooks() = std::move(h); }
