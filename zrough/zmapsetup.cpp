// The Z-map of the stock.

#include "zrough/zmapsetup.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "zrough/planegeo.h"
#include "zrough/ramps.h"
#include "zrough/settings.h"

namespace {

// Keeps the stock as a height grid with a tool bound to it, and asks the grid which chain ends of
// a level are already cut. The tool pointer is one static that zmap_setup fills and
// zmap_delete_engine_tool empties, while the grid lives behind the zb_ calls. zmap_setup has to
// run before merge_clear_contours, because contour_clear_above sweeps the grid before it reads
// heights back. That sweep stays in the grid whatever the test returns, so the order of the calls
// affects later answers.
ZbTool*& engine_tool() {
  static ZbTool* tool = nullptr;
  return tool;
}

constexpr int kBatch = 9999;
constexpr float kMarker = 99999.0f;

}  // namespace

ZbTool* zmap_engine_tool() { return engine_tool(); }

void zmap_delete_engine_tool() {
  zb_delete_tool(engine_tool());
  // Forgetting the pointer makes a second call pass null instead of a tool already deleted.
  engine_tool() = nullptr;
}

int zmap_setup(float step, int tool_kind) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const EngineSettings& e = engine_settings();
  const int err = zb_create(e.part_xmin, e.part_ymin, e.part_xmax, e.part_ymax, step, e.part_zmin);
  if (err != 0) {
    std::printf(" Pb lors de la creation de la grille, Err = %d \n ", err);
    std::exit(-1);
  }
  const float b = tool_kind == 2 ? 0.0f : e.radius;
  ZbTool* tool = zb_new_tool(e.corner_radius, b, 0.1f);
  if (tool == nullptr) {
    std::printf(" Pb lors de la creation de l'outil , Err = %d \n ", 0);
    std::exit(-1);
  }
  engine_tool() = tool;
  const int bind = zb_set_tool(tool);
  if (bind != 0) {
    std::printf(" Pb lors de la selection de l'outil , Err = %d \n ", bind);
    std::exit(-1);
  }

  // Only read: opened for reading, and closed once read.
  std::FILE* fp = std::fopen("stock.res", "r");
  // A missing stock.res is no error: the grid and tool are ready and the grid stays at the part's
  // zmin.
  if (fp == nullptr) return 0;
  float r = 0;
  int h1 = 0, h2 = 0, h3 = 0;
  if (std::fscanf(fp, "%f %d %d %d", &r, &h1, &h2, &h3) == 4) {
    bool have_prev = false;
    float px = 0, py = 0, pz = 0;
    float x = 0, y = 0, z = 0;
    int code = 0;
    while (std::fscanf(fp, "%f %f %f %d", &x, &y, &z, &code) == 4) {
      float cx = x, cy = y, cz = z;
      // Marker lines skip the frame change and clear have_prev, so no segment touches them: for A,
      // B, marker, C, D only A-B and C-D are raised.
      if (x < kMarker) frame3_to_calc(x, y, z, cx, cy, cz);
      const bool marker = x >= kMarker;
      if (have_prev && !marker) zb_raise_line(px, py, pz, cx, cy, cz);
      have_prev = !marker;
      px = cx;
      py = cy;
      pz = cz;
    }
  }
  std::fclose(fp);
  return 1;
}

int contour_shorter(const Contour& ct, float length) {
  float sum = 0.0f;
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    const PointNode& a = cv.item(0);
    const PointNode& b = cv.item(cv.count() - 1);
    sum += dist2d(a.x(), a.y(), b.x(), b.y());
    // The last curve is exempt from the test. With length 10, chords 6 and 6 give 1, but chords 6,
    // 6 and 1 give 0 at the second.
    if (!(sum < length) && i < ct.count() - 1) return 0;
  }
  return 1;
}

int contour_clear_above(const Contour& first, const Contour& second, float z, float radius,
                        float corner) {
  std::vector<float> xs, ys, zs;
  for (int i = 0; i < first.count(); ++i) {
    const Curve& cv = first.item(i);
    if (cv.count() == 0) continue;
    if (xs.empty()) {
      xs.push_back(cv.item(0).x());
      ys.push_back(cv.item(0).y());
    }
    xs.push_back(cv.item(cv.count() - 1).x());
    ys.push_back(cv.item(cv.count() - 1).y());
  }
  zs.assign(xs.size(), z);
  // Batches share their end point, so that the sweep stays one path.
  size_t at = 0;
  while (at < xs.size()) {
    const size_t n = std::min(xs.size() - at, static_cast<size_t>(kBatch));
    zb_polyline(static_cast<int>(n), xs.data() + at, ys.data() + at, zs.data() + at);
    // With 10001 points the first batch takes 9999, the next starts again at index 9998 and takes
    // the remaining 3.
    if (at + n >= xs.size()) break;
    at += n - 1;
  }
  for (int i = 0; i < second.count(); ++i) {
    const Curve& cv = second.item(i);
    if (cv.count() == 0) continue;
    const PointNode& a = cv.item(0);
    const PointNode& b = cv.item(cv.count() - 1);
    const float h = zb_zmax_segment(a.x(), a.y(), b.x(), b.y(), radius);
    // With z 10 and corner 2 the grid height must lie between 7.9 and 8.1; a lower height fails
    // just as a higher one does.
    if (std::fabs(h + corner - z) > 0.1f) return 0;
  }
  return 1;
}

void merge_clear_contours(Level& lv, int& count, int* order) {
  // The level is emptied and refilled below, so the loop reads from this copy.
  const Level copy = lv;
  const EngineSettings& e = engine_settings();
  const float z = lv.z(), gtype = static_cast<float>(lv.geometry_type());
  float dx = 0, dy = 0;
  lv.drill_point(dx, dy);
  lv.clear();
  lv.set_z(z);
  lv.set_geometry_type(static_cast<int>(gtype));
  lv.set_drill_point(dx, dy);
  int place = 0;  // the order entry of the contour in hand
  for (int i = 0; i < copy.count(); ++i, ++place) {
    const Contour& ct = copy.item(i);
    // The cheap tests stand first because contour_clear_above changes the grid; it runs just for
    // chain ends that have a kept contour before them.
    const bool drop = ct.tolerance() == CHAIN_END_MARK && i > 0 && lv.count() > 0 &&
                      contour_clear_above(copy.item(i - 1), ct, z, e.radius, e.corner_radius) == 1;
    if (!drop) {
      lv.append(ct);
      continue;
    }
    lv.item(lv.count() - 1).set_tolerance(CHAIN_END_MARK);
    if (order != nullptr && place < count) {
      for (int k = place; k + 1 < count; ++k) order[k] = order[k + 1];
    }
    if (count > 0) --count;
    // Cancels the loop's increment, since the next order entry has moved into this place: dropping
    // contour 1 turns entries a, b, c, d into a, c, d, and contour 2 again looks at place 1.
    --place;
  }
}
