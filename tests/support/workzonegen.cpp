// The sample workzone generator.

#include "tests/support/workzonegen.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/crenom.h"
#include "foundation/expand.h"
#include "foundation/zone.h"
#include "partdata/basesurf.h"
#include "partdata/fort2c.h"
#include "partdata/geometry.h"
#include "partdata/liunite.h"
#include "partdata/outildat.h"
#include "partdata/outilres.h"
#include "partdata/zsecu.h"
#include "foundation/fichfuns.h"
#include "recio/recio.h"
#include "tests/support/modelwriter.h"
#include "tests/support/partbuilder.h"
#include "tests/support/unitone.h"

namespace workzonegen {

namespace {

using slicer::Loop;
using slicer::Pt;

constexpr int item_count = 140;
constexpr float loop_tolerance = 0.01f;  // the tolerance of every written contour
constexpr int facets_per_entry = 100;
constexpr int min_stock_cells = 4;

std::string format(const char* fmt, double a, double b = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// The box is x low, x high, y low, y high. The comparisons are strict, so a loop that only touches
// the edge counts as inside.
bool reaches_outside(const Loop& l, const float* box) {
  for (const Pt& p : l)
    if (p.x < box[0] || p.x > box[1] || p.y < box[2] || p.y > box[3]) return true;
  return false;
}

// Decreasing area, then the start point (lowest, then leftmost) for ties.
bool larger_first(const Loop& a, const Loop& b) {
  // The sign of the area depends on the running direction, so the sizes are compared without it.
  const double aa = std::fabs(slicer::signed_area(a)), ab = std::fabs(slicer::signed_area(b));
  if (aa != ab) return aa > ab;
  if (a.front().y != b.front().y) return a.front().y < b.front().y;
  return a.front().x < b.front().x;
}

// Simplifies each raw line and keeps the order. A line that simplifies to nothing is dropped, so
// the result can be shorter than the input.
std::vector<Loop> finish(const std::vector<std::vector<Pt>>& raw, double tol) {
  std::vector<Loop> out;
  for (const auto& r : raw) {
    Loop l = slicer::simplify_closed(r, tol);
    if (!l.empty()) out.push_back(std::move(l));
  }
  return out;
}

// Turns distances counted in cells into lengths. Values from far_away up are left as they are:
// with a cell of 0.25 they would shrink and no longer compare as far away.
std::vector<double> scaled(std::vector<double> d, double g) {
  for (double& x : d)
    if (x < slicer::far_away) x *= g;
  return d;
}

}  // namespace

std::vector<float> default_items() {
  std::vector<float> v(item_count, 0.0f);
  const std::pair<int, float> set[] = {{1, 1},     {2, 1},     {3, 1},     {4, 5},     {7, 6},
                                       {9, 0.01f}, {10, 0.5f}, {11, 4},    {18, 5},    {19, 2},
                                       {20, 1},    {34, 1},    {42, 5},    {110, 0.2f}, {111, 0.5f},
                                       {112, 1}};
  // Item numbers start at 1 and the vector at 0, so item 11 sits at index 10. Code below that
  // indexes wz.items directly is shifted by one in the same way.
  for (const auto& [item, value] : set) v[static_cast<std::size_t>(item - 1)] = value;
  return v;
}

bool build(const std::vector<stlpart::Triangle>& tris, const Options& opt, Workzone& wz,
           std::string& error) {
  wz = Workzone{};
  if (tris.empty()) {
    error = "the part has no facets";
    return false;
  }
  wz.items = default_items();
  // The level step is put in before the sets are applied, so a set of item 11 wins over opt.dz,
  // and of two sets for one item the later one wins.
  if (opt.dz > 0) wz.items[10] = opt.dz;
  for (const auto& [item, value] : opt.sets) {
    if (item < 1 || item > item_count || !std::isfinite(value)) {
      error = format("item %.0f is not an item of the parameter set (1 to 140)", item);
      return false;
    }
    wz.items[static_cast<std::size_t>(item - 1)] = value;
  }
  auto item = [&](int i) { return static_cast<double>(wz.items[static_cast<std::size_t>(i - 1)]); };
  const double rc = item(3);
  // An item 4 of 0 means that the radius is taken from item 3. A negative item 4 is kept and goes
  // through the check below.
  const double radius = item(4) != 0 ? item(4) : rc;
  const double thick = item(10);
  const double step = item(7);
  const double dz = item(11);
  if (!(radius > 0) || rc < 0 || !(radius + thick > 0)) {
    error = format("the tool radius %.3f (items 3, 4 and 10) leaves no tool", radius);
    return false;
  }
  if (!(step > 0)) {
    error = format("the ring step (item 7) %.3f is not above 0", step);
    return false;
  }
  if (opt.levels <= 0 && !(dz > 0)) {
    error = format("the level step (item 11, --dz) %.3f is not above 0", dz);
    return false;
  }
  // Written as a negated comparison so that a margin that is not a number is refused as well.
  if (!(opt.margin >= 0)) {
    error = format("the margin %.3f is below 0", opt.margin);
    return false;
  }
  const double g = opt.cell > 0 ? opt.cell : radius / 20;

  float* pb = wz.part_box;
  // The box starts inside out, so the first vertex sets both ends of each axis.
  pb[0] = pb[2] = pb[4] = 1e30f;
  pb[1] = pb[3] = pb[5] = -1e30f;
  for (const stlpart::Triangle& t : tris)
    for (const stlpart::Vertex& v : t.v) {
      pb[0] = std::min(pb[0], v.x);
      pb[1] = std::max(pb[1], v.x);
      pb[2] = std::min(pb[2], v.y);
      pb[3] = std::max(pb[3], v.y);
      pb[4] = std::min(pb[4], v.z);
      pb[5] = std::max(pb[5], v.z);
    }
  float* sb = wz.stock_box;
  sb[0] = pb[0] - opt.margin;
  sb[1] = pb[1] + opt.margin;
  sb[2] = pb[2] - opt.margin;
  sb[3] = pb[3] + opt.margin;
  // Room around the stock for tool centres that run outside it. With the default items (radius 5,
  // thickness 0.5, step 6) and a cell of 0.25 it is 5 + 0.5 + 6 + 0.5 = 12 on each side, so a
  // stock 100 wide takes 124 / 0.25 = 496 cells.
  const double grow = radius + thick + step + 2 * g;
  const double wx = sb[1] - sb[0] + 2 * grow, wy = sb[3] - sb[2] + 2 * grow;
  // Checked before the height map and the per-cell arrays are made, since their size grows with
  // the product of both sides.
  if (wx / g > max_cells || wy / g > max_cells) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "a grid of %.0f x %.0f cells is above %d x %d: give a larger --cell (now %.4f)",
                  std::ceil(wx / g), std::ceil(wy / g), max_cells, max_cells, g);
    error = buf;
    return false;
  }
  const slicer::Grid grid = slicer::grid_over(sb[0] - grow, sb[1] + grow, sb[2] - grow, sb[3] + grow, g);
  wz.grid = grid;
  wz.facets = static_cast<int>(tris.size());
  const std::vector<float> height = slicer::height_map(tris, grid);
  const std::size_t n = grid.size();

  std::vector<unsigned char> in_stock(n, 0);
  double lowest = slicer::far_away;
  for (int j = 0; j < grid.ny; ++j)
    for (int i = 0; i < grid.nx; ++i) {
      const double x = grid.cx(i), y = grid.cy(j);
      // A cell belongs to the stock when its centre lies in the box, edges included. Only such
      // cells count for the lowest height, and cells without part above or below them are left out
      // of it.
      if (x < sb[0] || x > sb[1] || y < sb[2] || y > sb[3]) continue;
      const std::size_t c = static_cast<std::size_t>(j) * grid.nx + i;
      in_stock[c] = 1;
      if (height[c] > slicer::no_height) lowest = std::min(lowest, static_cast<double>(height[c]));
    }
  if (lowest >= slicer::far_away) {
    error = "no part lies inside the stock box";
    return false;
  }
  wz.top = pb[5];
  // The height at which the limit used per level, z - rc - thick, comes down to the lowest part
  // height. With lowest 0, item 3 at 1 and item 10 at 0.5 the bottom is 1.5.
  wz.bottom = static_cast<float>(lowest + rc + thick);
  std::vector<double> zs;
  if (opt.levels > 0) {
    for (int k = 1; k <= opt.levels; ++k)
      zs.push_back(wz.top - k * (static_cast<double>(wz.top) - wz.bottom) / opt.levels);
    // The last level is set to the bottom itself instead of the computed value, which may be off
    // by rounding. From top 11.5 to bottom 1.5, four levels give 9, 6.5, 4 and 1.5.
    zs.back() = wz.bottom;
  } else {
    // Steps down from the top, which is no level itself, and closes with the bottom, so the last
    // step may be shorter: top 11.5, bottom 1.5 and dz 4 give 7.5, 3.5 and 1.5. If the first step
    // already reaches the bottom, the bottom is the only level.
    for (int k = 1;; ++k) {
      const double z = wz.top - k * dz;
      if (!(z > wz.bottom)) break;
      zs.push_back(z);
    }
    zs.push_back(wz.bottom);
  }

  const double reach = radius + thick + g;  // tool centre to material
  bool drill_set = false;
  // The middle of the stock is the drilling point only until a level with room for the tool
  // replaces it.
  wz.drill_x = static_cast<float>(0.5 * (sb[0] + sb[1]));
  wz.drill_y = static_cast<float>(0.5 * (sb[2] + sb[3]));
  // These arrays are shared by all levels to save allocations; each level refills what it uses
  // before reading it.
  std::vector<unsigned char> mat(n), free(n), far_from_free(n), in_t(n), swept(n), stock(n);
  std::vector<double> field(n), depth(n);

  for (double zd : zs) {
    Level lv;
    lv.z = static_cast<float>(zd);
    const float limit = static_cast<float>(zd - rc - thick);
    for (std::size_t c = 0; c < n; ++c) {
      // Material is what stands higher than the limit. A surface exactly at the limit is free,
      // which is what makes the lowest floor free at the bottom level.
      mat[c] = height[c] > slicer::no_height && height[c] > limit;
      free[c] = in_stock[c] && !mat[c];
    }
    const std::vector<double> dmat = scaled(slicer::distance(mat, grid.nx, grid.ny), g);
    const std::vector<double> dfree = scaled(slicer::distance(free, grid.nx, grid.ny), g);
    bool any = false;
    for (std::size_t c = 0; c < n; ++c) {
      // Not negative where the tool centre may be: at least reach away from the material and
      // within a radius of free stock. With radius 5 and reach 5.75, a cell 6 from material and 3
      // from free stock gets min(0.25, 2) = 0.25 and is in; at 5.5 from material it gets -0.25 and
      // is out.
      field[c] = std::min(dmat[c] - reach, radius - dfree[c]);
      in_t[c] = field[c] >= 0;
      any = any || in_t[c];
      far_from_free[c] = dfree[c] > radius;
    }
    if (!any) {
      // A level without room for the tool is kept, without loops, so that the level numbers in the
      // streams still match zs.
      wz.levels.push_back(std::move(lv));
      continue;
    }
    // The zero line of field is the edge of the tool-centre region. Simplifying by a quarter of a
    // cell stays below the grid's own resolution.
    lv.part = finish(slicer::iso_lines(field, grid, {0.0})[0], g / 4);
    // Loops that leave the stock box come first, then the larger ones. The drilling point and
    // rings do not depend on this order, but the part stream and the contour tool path follow it.
    std::stable_sort(lv.part.begin(), lv.part.end(), [&](const Loop& a, const Loop& b) {
      const bool oa = reaches_outside(a, sb), ob = reaches_outside(b, sb);
      if (oa != ob) return oa;
      return larger_first(a, b);
    });

    // Distance to the outside of the tool-centre region: to the material's
    // offset exactly, and to the cells beyond the reach of the stock
    // (their centres lie half a cell, on average, past the boundary).
    const std::vector<double> dfar = scaled(slicer::distance(far_from_free, grid.nx, grid.ny), g);
    double deepest = -1;
    std::size_t deep_at = 0;
    for (std::size_t c = 0; c < n; ++c) {
      depth[c] = std::min(dmat[c] - reach, dfar[c] - 0.5 * g);
      // Field is negative outside the region, so depth is too. No ring threshold, all of them
      // positive, is then reached at a cell where the tool centre may not be.
      if (!in_t[c]) depth[c] = std::min(depth[c], field[c]);
      // The comparison is strict, so of several equally deep cells the first in row order is
      // taken, which keeps the drilling point repeatable.
      if (in_t[c] && depth[c] > deepest) {
        deepest = depth[c];
        deep_at = c;
      }
    }
    // Taken once, from the highest level with a tool-centre region, and then used for every level.
    // The index is split into column (remainder) and row (quotient).
    if (!drill_set) {
      drill_set = true;
      wz.drill_x = static_cast<float>(grid.cx(static_cast<int>(deep_at % grid.nx)));
      wz.drill_y = static_cast<float>(grid.cy(static_cast<int>(deep_at / grid.nx)));
    }
    std::vector<double> thresholds;
    // One ring depth per whole step: with step 6 and a deepest cell at 20 the rings lie at 6, 12
    // and 18. A region shallower than one step gets no rings, only its part loops.
    for (int k = 1; k * step <= deepest; ++k) thresholds.push_back(k * step);
    if (!thresholds.empty()) {
      const auto rings = slicer::iso_lines(depth, grid, thresholds);
      for (const auto& rk : rings) {
        std::vector<Loop> ls = finish(rk, g / 4);
        // Sorting is done within one depth only, so the rings stay in order from the edge of the
        // region inwards.
        std::stable_sort(ls.begin(), ls.end(), larger_first);
        // Rings run the other way round from the part loops: the region
        // still to clear on their left, where the roughing puts the lead-in
        // of a ring it enters by a jump (1.2 steps to the side, more than
        // the step between the first ring and the part loop). A closed
        // loop read backwards keeps its start point.
        for (Loop& l : ls) {
          std::reverse(l.begin(), l.end());
          lv.rings.push_back(std::move(l));
        }
      }
    }

    if (opt.stock) {
      std::fill(swept.begin(), swept.end(), 0);
      for (const Loop& l : lv.part) slicer::mark_loop(l, grid, swept);
      for (const Loop& l : lv.rings) slicer::mark_loop(l, grid, swept);
      const std::vector<double> dt = scaled(slicer::distance(in_t, grid.nx, grid.ny), g);
      const std::vector<double> dl = scaled(slicer::distance(swept, grid.nx, grid.ny), g);
      bool some = false;
      for (std::size_t c = 0; c < n; ++c) {
        // What remains is free stock within a radius of the region, but farther than a radius from
        // every path drawn. With radius 5 and rings 12 apart, a cell midway is 6 from both and
        // stays as stock.
        stock[c] = free[c] && dt[c] <= radius && dl[c] > radius;
        some = some || stock[c];
      }
      if (some) {
        slicer::drop_small_components(stock, grid.nx, grid.ny, min_stock_cells);
        // Field is finished with for this level, so it is reused for the mask: with values 1 and
        // 0, the 0.5 line runs between stock cells and their neighbours. If every patch was too
        // small, it is 0 throughout.
        for (std::size_t c = 0; c < n; ++c) field[c] = stock[c] ? 1.0 : 0.0;
        lv.stock = finish(slicer::iso_lines(field, grid, {0.5})[0], g / 4);
        std::stable_sort(lv.stock.begin(), lv.stock.end(), larger_first);
      }
    }
    wz.levels.push_back(std::move(lv));
  }
  return true;
}

// Each level gives n, b, its loops and e, even when it has no loops, so the three streams list the
// same levels in the same order. The closing record carries the level number counted from 1.
std::vector<streamwriter::Record> records(const Workzone& wz, Stream which) {
  using namespace streamwriter;
  std::vector<Record> out;
  for (std::size_t k = 0; k < wz.levels.size(); ++k) {
    const Level& lv = wz.levels[k];
    out.push_back(n(lv.z, 1));
    out.push_back(b(wz.drill_x, wz.drill_y));
    const std::vector<Loop>& loops = which == part_stream ? lv.part : which == plans_stream ? lv.rings : lv.stock;
    for (const Loop& l : loops) {
      std::vector<std::pair<float, float>> pts;
      // Loops are stored closed, with the first point again at the end. That last point is left
      // out because contour() repeats the first one itself.
      for (std::size_t i = 0; i + 1 < l.size(); ++i)
        pts.emplace_back(static_cast<float>(l[i].x), static_cast<float>(l[i].y));
      const std::vector<Record> c = contour(pts, loop_tolerance, 0);
      out.insert(out.end(), c.begin(), c.end());
    }
    out.push_back(e(lv.z, static_cast<int>(k + 1)));
  }
  return out;
}

namespace {

// The expansion happens in place, so the text is copied into a larger, zero-filled buffer. Text
// that would not fit with its terminator is refused, and out changes only on success.
bool expand(const std::string& text, std::string& out) {
  std::vector<char> buf(PATH_MAX + 2, '\0');
  if (text.size() + 2 > buf.size()) return false;
  std::memcpy(buf.data(), text.data(), text.size());
  if (expfile_c(buf.data(), static_cast<int>(buf.size())) != 0) return false;
  out = buf.data();
  return true;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the bytes whole; false on any failure.
bool write_bytes(const std::string& path, const std::string& bytes) {
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  // The file is closed whether or not the write was complete, and the result of closing counts
  // because buffered bytes may fail only then.
  return std::fclose(fp) == 0 && ok;
}

long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Four bytes for the mark, then a code byte plus four bytes per value: 5 for d, f and m, 9 for the
// others. A stream of one level without loops (n, b, e) has 4 + 27 = 31 bytes.
long stream_size(const std::vector<streamwriter::Record>& recs) {
  long size = 4;
  for (const auto& r : recs) size += (r.code == 'd' || r.code == 'f' || r.code == 'm') ? 5 : 9;
  return size;
}

bool write_level_stream(const std::string& path, const std::vector<streamwriter::Record>& recs,
                        bool big_endian) {
  if (big_endian) return write_bytes(path, streamwriter::big_endian_bytes(recs));
  // The engine's stream opener ends the process when it cannot open: make
  // sure it can first.
  if (!write_bytes(path, std::string())) return false;
  if (!streamwriter::write_stream(path, recs)) return false;
  // The length on disk must match the one the records call for, so a stream that was cut short is
  // reported as a failure.
  return file_size(path) == stream_size(recs);
}

}  // namespace

bool write(const std::vector<stlpart::Triangle>& tris, const Workzone& wz, const Options& opt,
           std::string& error) {
  std::string zone, tmp;
  // Both directories are checked before anything is written, so a wrong environment leaves no
  // half-made workzone. Later failures leave the files written so far in place.
  if (!expand("$TVRZONE", zone) || zone.empty() || !is_dir(zone)) {
    error = "the workzone directory (TVRZONE) is not set or does not exist";
    return false;
  }
  if (!expand("$TMP", tmp) || tmp.empty() || !is_dir(tmp)) {
    error = "the temporary directory ($TMP, TVRTMPDIR) is not set or does not exist";
    return false;
  }

  // Units: length factor 1, no gap.
  if (!tvrtest::unit_length_one()) {
    error = "cannot write the length factor into " + zone + "/zone.inf";
    return false;
  }

  int nitems = 0, lablen = 0;
  dimpar(&nitems, &lablen);
  std::vector<float> items(static_cast<std::size_t>(nitems), 0.0f);
  // The engine gives its own item count. Items beyond the 140 held here stay 0, and any that it
  // has no room for are left off.
  std::copy_n(wz.items.begin(), std::min<std::size_t>(items.size(), wz.items.size()), items.begin());
  std::vector<char> labels(static_cast<std::size_t>(nitems) * static_cast<std::size_t>(lablen), ' ');
  if (ecrpar(items.data(), labels.data(), lablen) != 0) {
    error = "cannot write " + tmp + "/outil.par";
    return false;
  }

  // The part database: one active entity whose display list is the corners
  // of the part's box, and the faceted model, 100 facets per entry.
  bs_reset();
  // Files of an earlier part go first, so that write_part does not start from them. A file that
  // does not exist makes remove fail, which is harmless and not checked.
  for (const char* name : {"basepart.bas", "basevisu.bas", "baseusib.bas", "baseusis.bas", "baseface.bas",
                           "basedim.bas", "base.dim", "base.res"})
    std::remove((zone + "/" + name).c_str());
  partbuilder::Entity ent;
  const float* pb = wz.part_box;
  // The three bits of k choose low or high for x, y and z: k = 5 is x high, y low, z high.
  for (int k = 0; k < 8; ++k)
    ent.display.push_back({pb[(k & 1) ? 1 : 0], pb[(k & 2) ? 3 : 2], pb[(k & 4) ? 5 : 4]});
  const std::vector<int> ents = partbuilder::write_part({ent});
  if (ents.size() != 1 || ents[0] <= 0 || file_size(zone + "/basevisu.bas") <= 0) {
    error = "cannot write the part database in " + zone;
    bs_reset();
    return false;
  }
  bs_reset();
  // The model refers to the entity number returned by write_part, so the part database has to be
  // written before it.
  const std::vector<modelwriter::Group> groups =
      modelwriter::split(stlpart::to_facets(tris), facets_per_entry, ents, wz.items[9]);
  if (modelwriter::write_model(groups) != 0) {
    error = "cannot write the part model (base.dim, base.res) in " + zone;
    return false;
  }

  // Clamped before the conversion because a float outside the range of int has no defined result.
  // A fraction is cut off: 2.7 names tool path 2.
  const int numtool = static_cast<int>(std::clamp(wz.items[1], -1e6f, 1e6f));
  int st = 0;
  const std::string mul = tool_path(numtool, ".mul", &st);
  View view;
  mat_identity(view.direct);
  mat_identity(view.inverse);
  for (int k = 0; k < 6; ++k) view.window[k] = pb[k];
  if (st != 0 || mul.empty() || view_write(mul.c_str(), &view) != 0) {
    error = "cannot write the view file " + mul;
    return false;
  }
  const std::string per = tool_path(numtool, ".per", &st);
  char line[128];
  // One text line with x, y and the part's top as z. A point at 12.5, 40 on a part 30 high gives
  // "12.500 40.000 30.000".
  std::snprintf(line, sizeof line, "%.3f %.3f %.3f\r\n", static_cast<double>(wz.drill_x),
                static_cast<double>(wz.drill_y), static_cast<double>(wz.top));
  if (st != 0 || per.empty() || !write_bytes(per, line)) {
    error = "cannot write the drilling point file " + per;
    return false;
  }

  const struct {
    const char* name;
    Stream which;
  } streams[] = {{"contour.bin", part_stream}, {"plans.bin", plans_stream}, {"matiere.bin", stock_stream}};
  for (const auto& s : streams) {
    const std::string path = tmp + "/" + s.name;
    const std::vector<streamwriter::Record> recs = records(wz, s.which);
    if (!write_level_stream(path, recs, opt.big_endian)) {
      error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

// The loop counts are totals over all levels. The two heights are those of the first and last
// level, or 0 when there are none.
std::string summary(const Workzone& wz, const std::string& zone) {
  int plans = 0, part = 0, stock = 0;
  for (const Level& lv : wz.levels) {
    plans += static_cast<int>(lv.rings.size());
    part += static_cast<int>(lv.part.size());
    stock += static_cast<int>(lv.stock.size());
  }
  const double first = wz.levels.empty() ? 0.0 : wz.levels.front().z;
  const double last = wz.levels.empty() ? 0.0 : wz.levels.back().z;
  char buf[1024];
  std::snprintf(buf, sizeof buf, "workzone %s: %d facets, %d levels (%.3f .. %.3f), %d plans, %d part, %d stock contours",
                zone.c_str(), wz.facets, static_cast<int>(wz.levels.size()), first, last, plans, part, stock);
  return buf;
}

bool write_contour_path(const Workzone& wz, int& count, std::string& error) {
  count = 0;
  const int n = static_cast<int>(std::clamp(wz.items[1], -1e6f, 1e6f));
  // The clearance height is the part's top plus items 18 and 20: with the defaults and a top of 30
  // it is 30 + 5 + 1 = 36. The items are read by fixed index, so wz must come from a build() that
  // succeeded.
  const float top = wz.part_box[5] + wz.items[17] + wz.items[19];
  int found = 0;
  ecrzma(&n, &top, &found);
  if (found != 1) {
    error = "cannot write the safety value of tool path " + std::to_string(n);
    return false;
  }
  int st = 0;
  const std::string res = tool_path(n, ".res", &st);
  if (st != 0 || res.empty()) {
    error = "cannot name the tool path file of tool path " + std::to_string(n);
    return false;
  }
  const int unit = lunfre();
  const int zero = 0;
  const float dim = wz.items[2] + wz.items[9];
  crfres(&unit, res.c_str(), static_cast<int>(res.size()), &zero, &dim);
  // ecores takes its values by address, so the coordinates are first narrowed into local floats
  // that last for the call.
  auto put = [&](double x, double y, float z, int code) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    ecores(&unit, &fx, &fy, &z, &code);
  };
  for (const Level& lv : wz.levels) {
    for (const Loop& loop : lv.part) {
      // A loop of fewer than two points has nothing to cut; it is neither written nor counted.
      if (loop.size() < 2) continue;
      put(loop[0].x, loop[0].y, top, -1001);
      put(loop[0].x, loop[0].y, lv.z, -1002);
      // Starts at the second point because the approach already stands on the first. The loop's
      // last point repeats its start, so the final cut record closes the contour.
      for (std::size_t i = 1; i < loop.size(); ++i) put(loop[i].x, loop[i].y, lv.z, -1003);
      ++count;
    }
  }
  // The file counts as written only once it closes without error. When this fails, count already
  // holds the number of contours put.
  if (recio::close(unit) != 0) {
    error = "cannot write " + res;
    return false;
  }
  return true;
}

}  // namespace workzonegen
