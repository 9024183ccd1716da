// Level preparation: ordering and classification, filters, entries, splits
// and reversals.

#include "zrough/levelprep.h"

#include <vector>

#include "partdata/outbase.h"
#include "zrough/classify.h"
#include "zrough/contdist.h"
#include "zrough/ordering.h"
#include "zrough/settings.h"

namespace {

// Puts the contours of a level in machining order, chooses how each is entered, and rewrites
// levels and contours for the level loop. order_level rebuilds and orders the level first;
// prepare_contours later walks that order and redoes the entry where a chain starts. The rewriting
// functions copy their input, clear it and append from the copy, so the list object stays valid
// but pointers to its former elements do not.
constexpr float kChainEnd = -9999.0f;

// Must follow clear on the destination, which resets these fields to their defaults.
void take_level_fields(Level& dst, const Level& src) {
  dst.set_z(src.z());
  dst.set_geometry_type(src.geometry_type());
  float x, y;
  src.drill_point(x, y);
  dst.set_drill_point(x, y);
}

}  // namespace

void order_level(int mode, Level& lv, MachiningOrder& order, int& result, int& single) {
  const float z = lv.z();
  order.last = 0;
  result = 0;
  single = 0;
  if (lv.count() == 0) return;
  int count = 0;
  std::vector<int> table;
  build_island_table(lv, count, table);
  // Table entries 0, 1 give single = 1; entries 0, 2 or a lone entry give 0.
  single = (count >= 2 && table[1] == table[0] + 1) ? 1 : 0;
  reorder_level(lv, count, table);
  const int n = lv.count();
  if (n == 0) return;

  EngineSettings& st = engine_settings();
  float best = 9999.0f;
  int side = 0;
  const int first_open = classify_contour(lv.item(0), st.drill_x, st.drill_y, best, z, side);
  const float d7 = get_item7();

  if (mode == 1) {
    // The rebuilt level stands in table order: its table is 0 .. n - 1.
    std::vector<int> rebuilt(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rebuilt[static_cast<size_t>(i)] = i;
    int q = 0;
    // One contour also takes the two-contour path.
    if (n > 2) {
      order_contours(lv, n, rebuilt, q, order, d7, st.drill_x, st.drill_y, 0);
    } else {
      order_two_contours(lv, rebuilt, q, order, d7, st.drill_x, st.drill_y, 0);
    }
    order.last = q;
    if (first_open) {
      enter_contour(lv.item(0), st.drill_x, st.drill_y, best, z, side);
      result = 1;
    } else {
      lv.item(0).set_type(2);
    }
    return;
  }

  // Outside mode 1 the rebuilt order is kept as it stands. With more than three contours no entry
  // is made and result stays 0.
  order.last = n - 1;
  for (int i = 0; i < n; ++i) order[i] = i;
  if (n > 3) return;
  for (int i = 0; i < n; ++i) {
    float x = st.drill_x, y = st.drill_y;
    float b = 9999.0f;
    int sd = 0;
    const int open = classify_contour(lv.item(i), x, y, b, z, sd);
    if (i == 0) result = open;
    if (open) {
      enter_contour(lv.item(i), x, y, b, z, sd);
    } else {
      lv.item(i).set_type(2);
    }
  }
}

void filter_contours(Level& lv) {
  const Level copy(lv);
  const float z = copy.z();
  lv.clear();
  take_level_fields(lv, copy);
  for (int i = 0; i < copy.count(); ++i) {
    const Contour& ct = copy.item(i);
    if (ct.count() == 0 || ct.item(0).count() == 0) continue;
    if (start_off_level(ct.item(0), z)) lv.append(ct);
  }
}

void prepare_contours(Level& lv, const MachiningOrder& order, const Level& other, float z,
                      float d) {
  float previous = 0.0f;
  const EngineSettings& st = engine_settings();
  for (int i = 0; i <= order.last; ++i) {
    const int k = order[i];
    if (k < 0 || k >= lv.count()) continue;
    Contour& c = lv.item(k);
    const bool lead2 = c.count() > 0 && c.item(0).status() == 2;
    // A chain-end mark on the contour before means this one starts a new chain. With tolerances
    // -1, -9999, -3 the third qualifies; the second does so only if it begins with a cubic
    // lead-in.
    const bool qualifies = previous == kChainEnd || (c.tolerance() == kChainEnd && lead2);
    if (qualifies) {
      float x = st.drill_x, y = st.drill_y, best = 9999.0f;
      int side = 0;
      if (classify_contour_one_side(c, x, y, best, z, side)) {
        reenter_with_lead_in(c, x, y, best, z, side);
      } else if (c.type() == 0) {
        c.set_type(2);
      } else if (c.type() == 1 && c.count() > 0 && start_off_level(c.item(0), z)) {
        int snapped = 0;
        if (other.count() > 0) {
          // The snap is tried on a copy, so c keeps its lead-in curve unchanged while only the
          // answer is used.
          Curve w(c.item(0));
          snapped = snap_lead_in(w, other.item(0), d);
        }
        if (c.tolerance() == kChainEnd || snapped) drop_lead_in(c);
      }
    }
    previous = c.tolerance();
  }
}

void drop_lead_in(Contour& ct) {
  const Contour copy(ct);
  ct.clear();
  ct.set_status(copy.status());
  // clear zeroes the tolerance, which may hold the chain-end mark that prepare_contours reads
  // next.
  ct.set_tolerance(copy.tolerance());
  ct.set_toler_(copy.toler_());
  ct.set_type(2);
  // Starts at 1 to leave out the lead-in; a contour of one curve ends up empty.
  for (int i = 1; i < copy.count(); ++i) ct.append(copy.item(i));
}

void split_level(Level& lv, Level& set_aside) {
  const Level copy(lv);
  lv.clear();
  set_aside.clear();
  take_level_fields(lv, copy);
  take_level_fields(set_aside, copy);
  if (copy.count() == 0) return;
  // Of three contours, the first is set aside and two stay.
  set_aside.append(copy.item(0));
  for (int i = 1; i < copy.count(); ++i) lv.append(copy.item(i));
}

int start_off_level(const Curve& cv, float z) {
  if (cv.count() == 0) return 0;
  float x = cv.item(0).x(), y = cv.item(0).y();
  float extra = 0.0f, h = 0.0f;
  int status = 0;
  outbzpt(&x, &y, &extra, &h, &status);
  // At z = 10, a height of 10.1 counts as on the level and 10.3 as off it. A height that is not a
  // number fails both comparisons and counts as off.
  return (z - 0.2f < h && h < z + 0.2f) ? 0 : 1;
}

void reverse_contour(Contour& ct) {
  const Contour copy(ct);
  ct.clear();
  copy_fields(ct, copy);
  for (int i = copy.count() - 1; i >= 0; --i) {
    const Curve& cv = copy.item(i);
    Curve rev;
    const int m = cv.count();
    // A one-point curve becomes two equal points, a straight segment of zero length.
    if (m == 1) {
      rev.append(cv.item(0)).append(cv.item(0));
    } else {
      // Points are reversed as well as curves, so the curves still join end to start: A-B, B-C
      // becomes C-B, B-A.
      for (int j = m - 1; j >= 0; --j) rev.append(cv.item(j));
    }
    ct.append(rev);
  }
}

void reverse_contours(Level& lv) {
  for (int i = 0; i < lv.count(); ++i) reverse_contour(lv.item(i));
}

void reverse_level(Level& lv) {
  const Level copy(lv);
  lv.clear();
  take_level_fields(lv, copy);
  // Unlike reverse_contours, this also reverses the order of the contours in the level.
  for (int i = copy.count() - 1; i >= 0; --i) {
    Contour ct(copy.item(i));
    reverse_contour(ct);
    lv.append(ct);
  }
}
