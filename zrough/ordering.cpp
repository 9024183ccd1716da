// Contour ordering, entries and lead-ins.

#include "zrough/ordering.h"

#include <cmath>

#include "partdata/outbase.h"
#include "zrough/contdist.h"
#include "zrough/contlink.h"
#include "zrough/planegeo.h"
#include "zrough/restart.h"
#include "zrough/setaside.h"
#include "zrough/settings.h"

namespace {

// This value in a contour's tolerance field marks the last contour of a chain. It is compared
// exactly, so it must be stored unrounded. The contour after a marked one starts a new chain.
constexpr float kChainEnd = -9999.0f;

bool paired_status(int s) { return s == -1 || s == -2; }

// x and y keep their values when this returns false, so callers can preset a fallback point.
bool first_point(const Contour& ct, float& x, float& y) {
  if (ct.count() == 0 || ct.item(0).count() == 0) return false;
  ct.item(0).item(0).xy(x, y);
  return true;
}

// An index outside the table reads as -1, the mark of a contour already placed, so it is never
// taken as a candidate.
int entry(const std::vector<int>& table, int i) {
  return (i >= 0 && static_cast<size_t>(i) < table.size()) ? table[static_cast<size_t>(i)] : -1;
}

// The start (ax, ay) of the contour's first curve and the unit direction
// (ux, uy) of its first leg; false when that curve has fewer than two points.
bool first_leg(const Contour& ct, float& ax, float& ay, float& ux, float& uy) {
  if (ct.count() == 0 || ct.item(0).count() < 2) return false;
  const Curve& c0 = ct.item(0);
  ax = c0.item(0).x();
  ay = c0.item(0).y();
  ux = c0.item(1).x() - ax;
  uy = c0.item(1).y() - ay;
  float uz = 0.0f;
  normalize3(ux, uy, uz);
  return true;
}

// Restarts the contour at (nx, ny) on its curve k, and (px, py) becomes that
// point; with no curve found (k < 0), (px, py) becomes the contour's first
// point (unchanged when it has none). True when the contour was restarted.
bool restart_or_first(Contour& ct, int k, float nx, float ny, float& px, float& py) {
  // nx and ny are read only when k >= 0; callers may therefore pass them unset after a search that
  // found nothing.
  if (k < 0) {
    first_point(ct, px, py);
    return false;
  }
  px = nx;
  py = ny;
  restart_contour(ct, px, py, k);
  return true;
}

// Takes the table's first contour as the run's start and restarts it at its
// point nearest (px, py), which (px, py) then becomes (its first point when
// none is found); -1 when the table's first entry is no contour.
int enter_first(Level& lv, std::vector<int>& table, int q, MachiningOrder& order, float& px,
                float& py) {
  // table must not be empty; the callers check this. The entry is set to -1 so that later searches
  // pass it over, and the contour is written at order[q] without moving q, which stays the index
  // of the last entry written.
  const int s = table[0];
  if (s < 0 || s >= lv.count()) return -1;
  table[0] = -1;
  order[q] = s;
  float nx, ny;
  int code = 0;
  const int k = nearest_contour_point(lv.item(s), px, py, nx, ny, code);
  restart_or_first(lv.item(s), k, nx, ny, px, py);
  return s;
}

// Sizes and switches of one ordering run.
struct OrderParams {
  // Distance at which the next contour counts as a neighbour; the search allows 0.1 either way.
  float ring;       // ring distance of next_contour
  float link;       // link length b
  float entry;      // entry length c
  float lead;       // size of the lead-ins
  float jump_lead;  // size of the lead-in of a chain end entered by a jump
};

// Each round looks for the contour t to follow s, finishes s and places t. A neighbour is joined
// by a link; otherwise s is left by a jump and t is restarted at its segment point nearest to
// where s was left. q comes back as the index of the last entry written; order.last is not touched
// here.
void order_run(Level& lv, int count, std::vector<int>& table, int& q, MachiningOrder& order,
               const OrderParams& p, float dx, float dy, int lead_switch) {
  if (count <= 0 || lv.count() == 0 || table.empty()) return;
  float px = dx, py = dy;
  int s = enter_first(lv, table, q, order, px, py);
  if (s < 0) return;
  float ex = px, ey = py;
  int k = 0, r = 0;
  // adjacent: t is reached by a link. jumped: s was itself entered by a jump and so is already
  // restarted. first: the start of the run is not yet dealt with. lead_due: the chain of linked
  // contours has not had its lead-in.
  int adjacent = 0, jumped = 0, first = 1, lead_due = 1;
  int first_link = 1, linked_before = 0;
  float mark = 0.0f;
  for (int round = 0; round < count; ++round) {
    int pair = -1;
    const int t = next_contour(lv, count, table, px, py, p.ring, s, adjacent, pair);
    // Nothing is placed in this case, and q, s and the table stay as they are, so the remaining
    // rounds find the same answer and pass without effect.
    if (t == -1 || t == -2) continue;
    if (static_cast<size_t>(t) < table.size()) table[static_cast<size_t>(t)] = -1;
    Contour& cs = lv.item(s);
    Contour& ct = lv.item(t);
    if (adjacent) {
      int exit = -1;
      link_contours(cs, ct, p.link, p.entry, px, py, k, ex, ey, linked_before, r, exit,
                    first_link);
      // The lead-in comes last because it prepends a curve, which moves the curve numbers of cs up
      // by one. Only the first contour of a linked chain gets one; the others are entered by their
      // link.
      trim_overlap(cs);
      if (lead_due && lead_switch) {
        lead_in(cs, p.lead, 0);
        lead_due = 0;
      }
      s = t;
      jumped = 0;
      first = 0;
    } else {
      // Leaving s by a jump.
      float nx = 0, ny = 0;
      const int found = first ? nearest_segment(cs, ex, ey, nx, ny) : nearest_curve(cs, ex, ey, nx, ny);
      // s was restarted when it was entered, so it is not restarted again. Its lead-in is added
      // here, except for a chain end, which received its own on entry; without the test on mark it
      // would get two.
      if (jumped) {
        first_point(cs, px, py);
        if (mark != kChainEnd) lead_in(cs, p.lead, 0);
      } else if (restart_or_first(cs, found, nx, ny, px, py)) {
        if (first && lead_switch) {
          lead_in(cs, p.lead, 0);
          first = 0;
        } else {
          // A lead_switch of 0 holds back the lead-in only at the first jump that comes here; from
          // then on lead-ins are made.
          lead_switch = 1;
        }
      }
      if (!paired_status(ct.status())) {
        // Entering t after the jump.
        const int kt = nearest_segment(ct, px, py, nx, ny);
        if (restart_or_first(ct, kt, nx, ny, px, py)) {
          // Kept for the next round, which needs to know whether t already has its lead-in.
          mark = ct.tolerance();
          if (mark == kChainEnd) lead_in(ct, p.jump_lead, 0);
        }
        // t starts a new chain: the link state is cleared, the place to leave from becomes its
        // entry point, and a lead-in is due again if a link follows.
        adjacent = 0;
        k = 0;
        r = 0;
        ex = px;
        ey = py;
        linked_before = 0;
        lead_due = 1;
        s = t;
        jumped = 1;
      } else {
        // A paired contour is neither restarted nor given a lead-in here. Together with the loop's
        // own step it uses up three rounds.
        s = t;
        round += 2;
      }
    }
    ++q;
    order[q] = t;
  }
  // A linked contour is restarted only in the step that leaves it. The last one is never left, so
  // its restart at the point given by the last link is made up for here.
  if (adjacent == 1 && jumped == 0) {
    int kk = k;
    restart_contour(lv.item(s), ex, ey, kk);
  }
}

}  // namespace

namespace {

// The contour right after s is preferred. Failing that, one free contour from each remaining chain
// is measured, and the nearest is taken unless one lies at ring distance d. Returns its index, -1
// when there is none, or -2 with pair set when the contour after s has a paired status.
int next_contour_search(const Level& lv, int count, const std::vector<int>& table, float x,
                        float y, float d, int s, int& adjacent, int& pair) {
  if (count > lv.count()) count = lv.count();
  adjacent = 1;
  if (s + 1 < count && entry(table, s + 1) != -1) {
    const Contour& next = lv.item(s + 1);
    if (paired_status(next.status())) {
      pair = s + 1;
      return -2;
    }
    const float g = contour_distance(next, x, y);
    // Within 0.1 of the ring distance the successor is taken at once, even if another contour is
    // nearer.
    if (std::fabs(d - g) <= 0.1f) return s + 1;
  }
  int i = 0;
  while (i < count && entry(table, i) == -1) ++i;
  // Also stands for "nothing found", so a contour at this distance or beyond is never chosen.
  float best = 99999.0f;
  float g = 99999.0f;
  int result = -1;
  while (i < count) {
    g = contour_distance(lv.item(i), x, y);
    if (g < best) {
      // Ends the search early, but only for a contour nearer than the best so far. With d = 2 and
      // distances 5 and then 2.05, the second is returned at once.
      if (std::fabs(d - g) <= 0.1f) {
        adjacent = 1;
        return i;
      }
      result = i;
      best = g;
    }
    // Pass the rest of i's chain.
    float tol = lv.item(i).tolerance();
    // Stops at the contour that carries the chain-end mark, or just behind an entry already
    // placed. What follows such a gap is measured as a new candidate.
    while (tol != kChainEnd && i < count && entry(table, i) != -1) {
      ++i;
      if (i < count && entry(table, i) == -1) {
        ++i;
        break;
      }
      if (i < count) tol = lv.item(i).tolerance();
    }
    if (tol == kChainEnd) {
      adjacent = 0;
      ++i;
    }
    // Placed entries are never candidates.
    while (i < count && entry(table, i) == -1) ++i;
    // A paired contour ends the search; the contours behind it are not looked at in this call.
    if (i < count && paired_status(lv.item(i).status())) break;
  }
  if (best == 99999.0f) return -1;
  if (s >= 0 && s < lv.count() && lv.item(s).tolerance() == kChainEnd) {
    adjacent = 0;
  } else {
    adjacent = (std::fabs(d - g) <= 0.1f || result == s + 1) ? 1 : 0;
  }
  return result;
}

}  // namespace

int next_contour(const Level& lv, int count, const std::vector<int>& table, float x, float y,
                 float d, int s, int& adjacent, int& pair) {
  // The search returns a match at ring distance with adjacent still 1, without looking at the mark
  // of s; the line below settles that case for every result that names a contour.
  const int t = next_contour_search(lv, count, table, x, y, d, s, adjacent, pair);
  // A chain end is never left by a link, whichever way the next one was found.
  if (t >= 0 && s >= 0 && s < lv.count() && lv.item(s).tolerance() == kChainEnd) adjacent = 0;
  return t;
}

void order_contours(Level& lv, int count, std::vector<int>& table, int& q, MachiningOrder& order,
                    float a, float x, float y, int lead_switch) {
  // One engine setting serves as ring distance, link length and both lead-in sizes; only the entry
  // length comes from the caller.
  const float d7 = get_item7();
  order_run(lv, count, table, q, order, OrderParams{d7, d7, a, d7, d7}, x, y, lead_switch);
}

void order_contours_older(Level& lv, int count, std::vector<int>& table, int& q,
                          MachiningOrder& order, float d, float entry_len, float x, float y,
                          int lead_switch) {
  order_run(lv, count, table, q, order,
            OrderParams{d, d, entry_len, d, engine_settings().radius}, x, y, lead_switch);
}

// count may be larger than the table; the search then ends with the table.
int first_free_entry(int count, const std::vector<int>& table) {
  for (int i = 0; i < count && static_cast<size_t>(i) < table.size(); ++i)
    if (table[static_cast<size_t>(i)] != -1) return i;
  return -1;
}

// For a level of one or two contours no search is needed: the one that is not the start comes
// second. A single contour leaves q unchanged.
void order_two_contours(Level& lv, std::vector<int>& table, int& q, MachiningOrder& order, float a,
                        float x, float y, int lead_switch) {
  if (lv.count() == 0 || table.empty()) return;
  float px = x, py = y;
  const int s = enter_first(lv, table, q, order, px, py);
  if (s < 0) return;
  int k = 0;
  const float d7 = get_item7();
  if (lv.count() == 1) {
    if (lead_switch) lead_in(lv.item(s), d7, 1);
    return;
  }
  Contour& cs = lv.item(s);
  const int other = s == 0 ? 1 : 0;
  // A start contour marked as chain end is not linked: the other contour is then only placed in
  // the order, without restart or lead-in.
  if (cs.tolerance() != kChainEnd) {
    float ex = 0, ey = 0;
    int linked_before = 0, r = 0, exit = -1, first_link = 1;
    link_contours(cs, lv.item(other), d7, a, px, py, k, ex, ey, linked_before, r, exit,
                  first_link);
    trim_overlap(cs);
    if (lead_switch) lead_in(cs, d7, 1);
    // The entry point found by the link is applied to the second contour only when the link
    // reports an exit.
    if (exit != -1) restart_contour(lv.item(other), ex, ey, k);
  }
  ++q;
  order[q] = other;
}

// Must come after any restart of the contour, since it builds on the current first point and leg.
// Afterwards the contour starts at the far end of the lead-in, and its curves have moved up by
// one.
void lead_in(Contour& ct, float a, int kind) {
  float ax, ay, ux, uy;
  if (!first_leg(ct, ax, ay, ux, uy)) return;
  const float nx = -uy, ny = ux;
  const bool reversed = engine_settings().item34 == 2.0f;
  Curve cv;
  if (kind == 0) {
    // r is 0.6 a, and the curve starts 2r behind and 2r beside the contour's start. For a = 10, a
    // start at (0,0) and a first leg along x, the control points are (-12,12), (-12,6), (-6,0) and
    // (0,0). The last two lie on the line of the first leg, so the tool joins it without a corner.
    const float r = (a + 0.2f * a) / 2.0f;
    const float side = reversed ? -1.0f : 1.0f;
    const float sx = ax - 2.0f * r * ux + side * 2.0f * r * nx;
    const float sy = ay - 2.0f * r * uy + side * 2.0f * r * ny;
    cv.append(PointNode(sx, sy));
    cv.append(PointNode(sx - side * r * nx, sy - side * r * ny));
    cv.append(PointNode(ax - r * ux, ay - r * uy));
    cv.append(PointNode(ax, ay));
    cv.set_status(2);
  } else {
    // The point two radii beside the start is probed, and the value returned in h chooses the
    // length: 1.2 radii when it is below -90000, otherwise a.
    const float rr = engine_settings().radius;
    float qx = ax + 2.0f * rr * nx, qy = ay + 2.0f * rr * ny;
    float extra = 0.0f, h = 0.0f;
    int status = 0;
    outbzpt(&qx, &qy, &extra, &h, &status);
    const float len = h < -90000.0f ? 1.2f * rr : a;
    const float side = reversed ? -1.0f : 1.0f;
    cv.append(PointNode(ax + side * len * nx, ay + side * len * ny));
    cv.append(PointNode(ax, ay));
    cv.set_status(1);
  }
  ct.prepend(cv);
}

void straight_side_lead_in(Contour& ct, float length, int side) {
  float ax, ay, ux, uy;
  if (!first_leg(ct, ax, ay, ux, uy)) return;
  // Side 0 is the left of the first leg, any other value the right. With a start at (0,0), a leg
  // along x and length 5, the lead-in begins at (0,5) for side 0.
  const float sgn = side == 0 ? 1.0f : -1.0f;
  Curve cv;
  cv.append(PointNode(ax - sgn * length * uy, ay + sgn * length * ux));
  cv.append(PointNode(ax, ay));
  cv.set_status(1);
  ct.prepend(cv);
}

// The hook leaves from the contour's first point, so it continues the path only if the contour
// closes there, and it must be added before a lead-in is prepended. For x = 4, a start at (0,0)
// and a leg along x, its points are (0,0), (1,0), (2,1) and (2,2): it sets off along the leg and
// turns left by a right angle.
void exit_hook(Contour& ct, float x) {
  float ax, ay, ux, uy;
  if (!first_leg(ct, ax, ay, ux, uy)) return;
  const float nx = -uy, ny = ux;
  const float bx = ax + 0.5f * x * (ux + nx), by = ay + 0.5f * x * (uy + ny);
  Curve cv;
  cv.append(PointNode(ax, ay));
  cv.append(PointNode(ax + 0.25f * x * ux, ay + 0.25f * x * uy));
  cv.append(PointNode(bx - 0.25f * x * nx, by - 0.25f * x * ny));
  cv.append(PointNode(bx, by));
  ct.append(cv);
}

void enter_contour(Contour& ct, float x, float y, float size, float z, int side) {
  float nx, ny;
  int code = 0;
  int k = nearest_contour_point(ct, x, y, nx, ny, code);
  // With no nearest point the contour is left as it was, without a lead-in.
  if (k < 0) return;
  if (k != ct.count() - 2) restart_contour(ct, nx, ny, k);
  add_side_lead_in_arc(ct, size, z, side);
}

// Removes the contour's first curve and makes the rest start near (x, y). If the path returns to
// the end of that curve, L0, and then goes on elsewhere, only the closed loop is restarted, and
// the former curves follow it unchanged.
void reenter_contour(Contour& ct, float x, float y) {
  const int n = ct.count();
  if (n == 0) return;
  float l0x = 0, l0y = 0, lnx = 0, lny = 0;
  {
    const Curve& c0 = ct.item(0);
    const Curve& cl = ct.item(n - 1);
    if (c0.count() > 0) c0.item(c0.count() - 1).xy(l0x, l0y);
    if (cl.count() > 0) cl.item(cl.count() - 1).xy(lnx, lny);
  }
  // Compared for each axis separately, so the points may differ by up to 0.05 in x and in y.
  auto near = [](float ax, float ay, float bx, float by) {
    return std::fabs(ax - bx) <= 0.05f && std::fabs(ay - by) <= 0.05f;
  };
  const bool at0 = near(x, y, l0x, l0y);
  int k = -1;
  if (!near(lnx, lny, l0x, l0y) && !at0) {
    // Starts at 2 because curve 1 follows the removed curve and would itself match L0. The first
    // match closes the loop.
    for (int i = 2; i < n; ++i) {
      const Curve& cv = ct.item(i);
      if (cv.count() == 0) continue;
      if (near(cv.item(0).x(), cv.item(0).y(), l0x, l0y)) {
        k = i;
        break;
      }
    }
  }
  // The contour is cleared and rebuilt below, so its curves must be read from a copy.
  const Contour copy(ct);
  ct.clear();
  if (k >= 0) {
    // The loop of curves 1 .. k - 1 goes from L0 back to L0: keep its
    // stretch from the point nearest to (x, y), then the former curves.
    Contour loop;
    for (int i = 1; i < k; ++i) loop.append(copy.item(i));
    float nx, ny;
    int code = 0;
    int kk = nearest_contour_point(loop, x, y, nx, ny, code);
    // With no nearest point the loop is taken from its own first point, which keeps nx and ny
    // defined for restart_copy.
    if (kk < 0) {
      kk = 0;
      first_point(loop, nx, ny);
    }
    Contour stretch;
    restart_copy(loop, nx, ny, kk, stretch);
    for (int i = 0; i < stretch.count(); ++i) ct.append(stretch.item(i));
    for (int i = 1; i < n; ++i) ct.append(copy.item(i));
  } else {
    for (int i = 1; i < n; ++i) ct.append(copy.item(i));
    // When (x, y) is already L0, dropping the first curve is enough and no restart is made.
    if (!at0) {
      float nx, ny;
      int code = 0;
      int kk = nearest_contour_point(ct, x, y, nx, ny, code);
      if (kk >= 0) restart_contour(ct, nx, ny, kk);
    }
  }
  // The clear left status, type and both tolerances at 0.
  ct.set_status(0);
  ct.set_type(0);
  ct.set_tolerance(0.0f);
  ct.set_toler_(0.0f);
}

void reenter_with_lead_in(Contour& ct, float x, float y, float size, float z, int side) {
  // Must come first: it drops curve 0, which would be the new lead-in if the order were turned
  // round.
  reenter_contour(ct, x, y);
  add_side_lead_in_arc(ct, size, z, side);
}

// Joins each island lying within d + 0.1 of b into b as a detour: a straight way over, the
// island's curves, and the same way back. b grows from one island to the next, so a later island
// can be attached to one already joined.
void insert_islands(Level& islands, Contour& b, float d) {
  const float a = d + 0.1f;
  for (int m = 0; m < islands.count(); ++m) {
    Contour& isl = islands.item(m);
    float qx, qy;
    if (!first_point(isl, qx, qy) || b.count() == 0) continue;
    float fx = qx, fy = qy;
    int code = 0;
    int j = nearest_chord_point(b, qx, qy, fx, fy, -1.0f, code);
    float dist = contour_distance(b, qx, qy);
    // Larger than the 1.2 a allowed below, so an island that never comes within reach is left out.
    float last = 2.0f * a;
    int jj = -1;
    const int nb = b.count();
    auto start_of = [&](int i, float& x, float& y) {
      // Wraps the curve number round the contour: with nb = 4, 4 gives curve 0 and -1 gives curve
      // 3. The scan below can step to nb and needs this.
      const Curve& cv = b.item(((i % nb) + nb) % nb);
      if (cv.count() == 0) return false;
      cv.item(0).xy(x, y);
      return true;
    };
    // Walks along b, alternating between stretches within reach of the island and stretches out of
    // reach. jj ends one past the last curve found within reach, so a later near stretch replaces
    // an earlier one.
    while (j < nb) {
      const int from = j;
      while (dist < a && j < nb) {
        last = dist;
        ++j;
        float sx = 0, sy = 0;
        start_of(j, sx, sy);
        dist = contour_distance(isl, sx, sy);
        jj = j;
      }
      while (dist >= a && j < nb) {
        ++j;
        float sx = 0, sy = 0;
        start_of(j, sx, sy);
        dist = contour_distance(isl, sx, sy);
      }
      if (j == from) break;  // a distance that is no number
    }
    if (!(1.2f * a > last) || jj < 1) continue;
    float sx, sy;
    if (!start_of(jj - 1, sx, sy)) continue;
    float rfx = sx, rfy = sy;
    int rcode = 0;
    int ri = nearest_chord_point(isl, sx, sy, rfx, rfy, -1.0f, rcode);
    // The restart takes the curve before the one found, with 0 wrapping round to the island's last
    // curve.
    int rk = ri - 1 < 0 ? isl.count() - 1 : ri - 1;
    restart_contour(isl, rfx, rfy, rk);
    float r0x, r0y;
    if (!first_point(isl, r0x, r0y)) continue;
    // B from its start to S, the detour round the island, then on from S.
    const Contour copy(b);
    // b is rebuilt in place: clearing it also drops its own fields, so they are restored from the
    // copy before the curves are put back.
    b.clear();
    copy_fields(b, copy);
    const int split = jj - 1 > nb ? nb : jj - 1;  // curves before S's curve
    for (int i = 0; i < split; ++i) b.append(copy.item(i));
    Curve to;
    to.append(PointNode(sx, sy)).append(PointNode(r0x, r0y));
    to.set_status(3);
    b.append(to);
    // The way back starts at the island's start point, so the island must be closed for the path
    // to hold together. For nb = 4, split = 2 and an island of two curves, b ends up with 2 + 1 +
    // 2 + 1 + 2 = 8 curves.
    for (int i = 0; i < isl.count(); ++i) b.append(isl.item(i));
    Curve back;
    back.append(PointNode(r0x, r0y)).append(PointNode(sx, sy));
    back.set_status(3);
    b.append(back);
    for (int i = split; i < nb; ++i) b.append(copy.item(i));
  }
}
