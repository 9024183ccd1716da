// The level loop.

#include "zrough/levelloop.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "zrough/contdist.h"
#include "zrough/geomlist.h"
#include "zrough/levelprep.h"
#include "zrough/levelread.h"
#include "zrough/links.h"
#include "zrough/order.h"
#include "zrough/ordering.h"
#include "zrough/ramps.h"
#include "zrough/setaside_machining.h"
#include "zrough/settings.h"
#include "zrough/stockpass.h"
#include "zrough/stockruns.h"
#include "zrough/sublevel.h"

namespace {

// Runs the roughing one Z level at a time. A level is read from each stream, some contours are set
// aside, plans and contours are ordered and given their entries, the stock outline adds passes to
// the plans, and the result is cut in sub-levels from the top down. Ordering must come before the
// preparation and stock passes, which take the machining order as input. The pen state passes
// through every cut and supplies the position of the closing retract.
void progress(int level) { std::printf("   Calculation in progress ...  Level %d \r", level); }

// Cuts the level at its current height in its machining order.
void cut(NbStream* file, Level& lv, MachiningOrder& order, const CutParams& cp, PassState& ps,
         float s, int order_result) {
  // last is an inclusive index, so the order holds last + 1 entries.
  order.reserve(order.last + 1);
  cut_sublevel(file, lv, order.last, order.data(), cp, ps, s, order_result, 1);
}

}  // namespace

int sublevel_count(float depth, float s) {
  if (s == 0.0f) return 0;
  const float q = std::fabs(depth) / s;
  if (!(q > 0.0f)) return 0;
  const double t = std::trunc(static_cast<double>(q));
  // Converting a double beyond the int range is undefined, so the limit is tested before the cast.
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  int n = static_cast<int>(t);
  // Depth 10 with step 3 gives 3.33, truncated to 3 and raised to 4; depth 9 gives exactly 3 and
  // stays.
  if (static_cast<double>(n) < static_cast<double>(q)) ++n;
  return n;
}

int machine_levels(NbStream* file, const LevelStreams& streams, const std::vector<int>& islands,
                   PassState& ps, std::string& damaged) {
  EngineSettings& e = engine_settings();
  Level plans, contours, setaside, stock;
  MachiningOrder plans_order, contour_order;
  std::vector<Point3> points, lines, curves;
  // Kept because e.depth in the shared settings is overwritten at each level.
  const float b = e.depth;
  int counter = 0;

  for (;;) {
    // The contour stream is read first because its end alone stops the loop; the other two are
    // read only once a level is known to exist.
    const int rc = read_level(streams.contour, contours);
    if (rc == -1) {
      damaged = streams.contour->name();
      return -1;
    }
    if (rc == 0) break;
    if (read_level(streams.plans, plans) == -1) {
      damaged = streams.plans->name();
      return -1;
    }
    if (read_stock_level(streams.stock, stock) == -1) {
      damaged = streams.stock->name();
      return -1;
    }

    if (e.item34 == 2.0f) {
      reverse_contours(plans);
      reverse_contours(contours);
    }
    const bool has_plans = plans.count() > 0;
    const int island =
        static_cast<size_t>(counter) < islands.size() ? islands[static_cast<size_t>(counter)] : 0;
    if (contours.count() > 0) {
      if (island == 1) {
        // Without a step-down, only the first contour of an island level is set aside. With one,
        // the whole level goes to move_contours, island or not.
        if (e.step_down == 0.0f) {
          split_level(contours, setaside);
        } else {
          move_contours(contours, setaside);
        }
      } else if (e.step_down != 0.0f) {
        move_contours(contours, setaside);
      }
    }
    // Counted again, since setting contours aside can empty the level.
    bool has_contours = contours.count() > 0;
    ++counter;

    // The depth of material above the level.
    e.depth = b;
    if (has_plans) {
      level_depth(plans.item(plans.count() - 1), e.depth, plans.z());
    } else if (has_contours) {
      level_depth(contours.item(0), e.depth, contours.z());
    }
    // Removes small deviations that would add a sub-level: with b - item111 at 20 and a step of 5,
    // a depth of 20.04 would need 5 sub-levels, but 20 needs 4.
    if (std::fabs(e.depth - (b - e.item111)) < 0.1f) e.depth = b - e.item111;

    float z = 0.0f;
    int plans_result = 0, contour_result = 0;
    if (has_plans) {
      progress(counter);
      z = plans.z();
      int single = 0;
      order_level(1, plans, plans_order, plans_result, single);
      // Here the contours go into the plans level as islands, so has_contours is cleared to keep
      // them from being ordered and cut a second time.
      if (has_contours && single == 1 && plans.item(0).tolerance() != CHAIN_END_MARK) {
        filter_contours(contours);
        if (contours.count() > 0) {
          snap_lead_ins(plans, contours, e.item7);
          insert_islands(contours, plans.item(0), b);
        }
        has_contours = false;
      } else if (setaside.count() > 0) {
        prepare_contours(plans, plans_order, setaside, z, e.item7);
      } else if (has_contours) {
        prepare_contours(plans, plans_order, contours, z, e.item7);
      }
    }
    if (has_contours) {
      progress(counter);
      z = contours.z();
      int single = 0;
      order_level(2, contours, contour_order, contour_result, single);
      snap_lead_ins(contours, contours, e.item7);
    }

    if (stock.count() > 0 && has_plans) {
      int point_count = 0, line_count = 0, curve_count = 0;
      sort_stock_runs(points, lines, curves, point_count, line_count, curve_count, stock, e.radius,
                      e.corner_radius);
      const float r = e.radius - e.corner_radius;
      stock_point_passes(plans, plans_order, e.item7, points, point_count, r);
      if (line_count != 0) stock_line_passes(plans, plans_order, e.item7, lines, line_count, r);
      if (curve_count != 0) stock_curve_passes(plans, plans_order, curves, curve_count, r);
    }

    // Sub-levels from the top of the material down to the level's Z.
    const CutParams cp = cut_params();
    float s = e.step_down;
    int n = 0;
    if (s == 0.0f) {
      s = e.depth;
    } else {
      n = sublevel_count(e.depth, s);
    }
    // With z = 0, depth 10 and step 3, n is 4 and zs starts at 9: the loop cuts at 9, 6 and 3, and
    // the block after it cuts at 0.
    float zs = n > 0 ? z + static_cast<float>(n - 1) * s : z;
    auto set_heights = [&](float h) {
      if (has_plans) plans.set_z(h);
      if (has_contours) contours.set_z(h);
    };
    set_heights(zs);
    bool first_sublevel = true;
    for (int k = 1; k < n; ++k) {
      first_sublevel = false;
      if (has_plans) cut(file, plans, plans_order, cp, ps, s, plans_result);
      if (has_contours) cut(file, contours, contour_order, cp, ps, s, contour_result);
      zs -= s;
      set_heights(zs);
    }
    // Repeated subtraction can leave zs slightly below z; the last cut then still runs, at exactly
    // z.
    if (zs >= z || std::fabs(zs - z) < 0.001f) {
      // A lone cut takes the whole depth; after earlier sub-levels the last one takes a step.
      const float last_s = first_sublevel ? e.depth : s;
      if (has_plans) {
        plans.set_z(z);
        cut(file, plans, plans_order, cp, ps, last_s, plans_result);
      }
      if (has_contours) {
        contours.set_z(z);
        cut(file, contours, contour_order, cp, ps, last_s, contour_result);
      }
    }

    if (setaside.count() > 0) machine_setaside(file, setaside, b, ps);

    // The levels outlive the iteration, and a pass that sets nothing aside would otherwise machine
    // the previous level's set-aside contours again.
    plans.clear();
    contours.clear();
    setaside.clear();
    stock.clear();
  }

  std::printf("\n\n");
  // With no part box the clearance height is not above the part: the
  // retract rises from the tool's last height instead.
  const float base = e.part_box_empty ? ps.last_z + e.step_down + e.item111 : e.clearance;
  write_record_line(file, ps.last_x, ps.last_y, base + e.item18, MOVE_RAPID);
  return 0;
}
