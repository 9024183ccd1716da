/*
 * Extents are gathered first, from the points of a tool path, from dimension files or from the
 * part model, and are then written out as control files or as items of a parameter set. par_rpebc
 * and par_maj both write volume.tmp, while par_dopt08 and par_dbl_clip both produce mini.tmp, the
 * latter deleting it first. The helpers and steps share the fixed units 10 and 11, so a file has
 * to be closed before another is opened on its unit, and that decides the order of several calls.
 */
#include "parmprep/previous.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fichfuns.h"
#include "foundation/wfbdel.h"
#include "foundation/zone.h"
#include "numeric/repenv.h"
#include "numeric/section.h"
#include "parmprep/dispatch.h"
#include "parmprep/stepio.h"
#include "partdata/basesurf.h"
#include "partdata/liunite.h"
#include "partdata/outildat.h"
#include "partdata/reperes.h"
#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)previous\t1.1 12/26/26 TALVOR";

// A set with item 1 or item 2 at zero ends the run before the step writes anything.
void require_path(const StepSet& set) {
  if (set.item(1) == 0.0f || set.item(2) == 0.0f) step_stop();
}

// Reads one dimension file into the box when it exists; true when read.
bool read_dim_file(const char* name, DimBox& box) {
  const int len = static_cast<int>(std::strlen(name));
  // A missing file leaves the box as it was, with its defaults or with the values of the file read
  // before.
  if (!fexist(name, len)) return false;
  const int in = 11, mode = 1;
  int st = 0;
  opensq(&in, name, len, &mode, &st);
  recio::read(in) >> box.x1 >> box.x2;
  recio::read(in) >> box.y1 >> box.y2;
  recio::read(in) >> box.z1 >> box.z2;
  recio::close(in);
  return true;
}

// The formats of this module.
struct Formats {
  recio::Format f1{"(f10.2)"}, f3{"(3f10.2)"}, f4{"(4f10.2)"}, f5{"(5f10.2)"}, i2{"(i2)"};
  recio::Format opt01{"(2f10.2,2i4)"}, opt02{"(f10.2,2i4,2f10.2)"};
};
// The formats are built once, on the first call, and shared by the steps.
const Formats& fmts() {
  static const Formats f;
  return f;
}

// The part's box in the calculation frame (frame 3 the machine frame
// scaled by the length factor); without a part model the no-point values.
void part_box(float box[6]) {
  box[0] = box[2] = box[4] = 9999999.0f;
  box[1] = box[3] = box[5] = -9999999.0f;
  int frame = REP_CALCUL;
  float factor = 1.0f;
  unifac(&factor);
  static const char machine[] = "MACHINE";
  int st = 0;
  // The frame is loaded before boxpiece is called, since the box is wanted in that scaled frame.
  repenv_load_scaled_f(&frame, &factor, machine, sizeof machine - 1, &st);
  const int mode = 2;
  boxpiece(&mode, box);
}

// The two tests differ: a record with x = 99995 is a separator for the first and a point for the
// second.
bool above_99990(float x) { return x > 99990.0f; }
bool from_99998(float x) { return x >= 99998.0f; }

}  // namespace

PointExtent bin_extent(int n, bool (*separator)(float x)) {
  PointExtent e;
  const std::string bin = step_file(n, ".bin");
  // Without a name, or when the open fails, the inverted start values go back, and a caller can
  // tell this from xmin above 99990.
  if (bin.empty()) return e;
  const int in = 10, mode = 1;
  int st = 0;
  openuf(&in, bin.data(), static_cast<int>(bin.size()), &mode, &st);
  if (st != 0) return e;
  for (;;) {
    float x = 0, y = 0, z = 0;
    // The end of the file and a failed read both end the loop, and the points met so far are kept.
    if ((recio::read_unf(in) >> x >> y >> z).end(recio::Catch::All) != 0) break;
    if (separator(x)) continue;
    e.xmin = std::min(e.xmin, x);
    e.xmax = std::max(e.xmax, x);
    e.ymin = std::min(e.ymin, y);
    e.ymax = std::max(e.ymax, y);
  }
  recio::close(in);
  return e;
}

DimBox read_dimensions() {
  DimBox box;
  read_dim_file("piece.dim", box);
  box.stock = read_dim_file("matiere.dim", box);
  return box;
}

void par_rpebc() {
  (void)sccs_id;
  StepSet set;
  set.read();
  require_path(set);
  const float d = std::fabs(set.item(4) - set.item(3));
  // bin_extent uses unit 10 itself, so it has to finish before volume.tmp is opened on that unit.
  const PointExtent pts = bin_extent(set.number(), above_99990);
  static const char gtr[] = "$TMP/gtr.tmp";
  // The correction is added when gtr.tmp exists or both items are at most 2, otherwise subtracted:
  // without gtr.tmp, item 3 = 5 gives 3.5, and item 3 = 1 with item 4 = 0 gives 2.5.
  const bool f = fexist(gtr, sizeof gtr - 1) || std::max(set.item(3), set.item(4)) <= 2.0f;
  const float c = f ? 1.5f : -1.5f;

  CtlFile volume(10, "$TMP/volume.tmp", Open::Wopen);
  const DimBox dim = read_dimensions();
  float box[4];
  // No points were found, so the window of the set is joined with the dimension rectangle. When no
  // dimension file was read, its inverted defaults lose each min and max, and items 13 to 16
  // stand.
  if (pts.xmin > 99990.0f) {
    box[0] = std::min(set.item(13), dim.x1);
    box[1] = std::max(set.item(14), dim.x2);
    box[2] = std::min(set.item(15), dim.y1);
    box[3] = std::max(set.item(16), dim.y2);
  } else {
    box[0] = pts.xmin - d;
    box[1] = pts.xmax + d;
    box[2] = pts.ymin - d;
    box[3] = pts.ymax + d;
  }
  // Truncation goes toward zero: 7.8 becomes 7 and -7.8 becomes -7.
  for (float& v : box) v = static_cast<float>(step_int(v));
  volume.formatted(fmts().f3, {std::max(set.item(3) + c, 0.2f), set.item(4), set.item(10)});
  volume.formatted(fmts().f1, {1.0f});
  volume.formatted(fmts().f4, {box[0], box[1], box[2], box[3]});
  volume.formatted(fmts().f1, {dim.z2});
  volume.formatted(fmts().i2, {1});
  // Unit 10 must be free before limxy.tmp is opened on it.
  volume.close();
  ctl_formatted(10, "$TMP/limxy.tmp", Open::Wopen, fmts().f5, {box[0], box[1], box[2], box[3], 1.0f});

  const float r = std::max(set.item(3), 0.05f);
  set.item(3) = r;
  const float big = std::max(r, set.item(4));
  // With item 4 at zero the radius of the root is r itself. For h above 0, an item 4 equal to r or
  // below it leaves no real root, and step_real stops the run.
  const float e = set.item(4) == 0.0f ? r : set.item(4) - r;
  const float h = std::min(set.item(9), 0.2f);
  const float q = 1.0f - h / e;
  // For e = 5 and h = 0.01, q is 0.998 and the step is about 0.63; larger results are held to 1.
  const float s = std::min(step_real(2.0f * e * std::sqrt(1.0f - q * q)), 1.0f);
  ctl_formatted(10, "$TMP/opt01", Open::Wopen, fmts().opt01, {s, h, 1, 0});
  ctl_formatted(10, "$TMP/opt00", Open::Wopen, fmts().opt01, {1.0f, 0.5f, 1, 0});
  int m = step_int(set.item(27)) == 1 ? 2 : 1;
  // An item 22 of exactly 2 overrides the choice made from item 27.
  if (set.item(22) == 2.0f) m = 999;
  // This record needs items 7 and 8 as they were read, so it is written before they are replaced
  // below.
  ctl_formatted(10, "$TMP/opt02", Open::Wopen, fmts().opt02,
                {big, step_int(set.item(8)) + 1, m, set.item(7), 10.0f});

  set.item(7) = s;
  set.item(8) = 0.0f;
  set.item(9) = 0.01f;
  set.item(21) = 1.0f;
  set.item(22) = 1.0f;
  set.item(27) = 3.0f;
  // The margin d is taken off again, but from the truncated box: xmin = 10.8 with d = 3 gives 7.8,
  // then 7, and item 13 becomes 10.
  set.item(13) = box[0] + d;
  set.item(14) = box[1] - d;
  set.item(15) = box[2] + d;
  set.item(16) = box[3] - d;
  // The whole set is checked before either parameter file is written.
  for (float v : set.values) step_real(v);

  // outil.par in file units, as ecrpar leaves it, so that the next lipar
  // gives back these values; outil.tmp as the step holds it.
  StepSet file = set;
  tbunsc(file.values);
  static const char par[] = "$TMP/outil.par";
  ecrparf(par, sizeof par - 1, file.values, file.labels, PAR_LABEL_LEN);
  // Item 9 changes only after the copy was made, so the 0.5 reaches outil.tmp and not outil.par.
  set.item(9) = 0.5f;
  static const char tmp[] = "$TMP/outil.tmp";
  ecrparf(tmp, sizeof tmp - 1, set.values, set.labels, PAR_LABEL_LEN);
}

void par_maj() {
  StepSet set;
  set.read();
  require_path(set);
  const std::string mul = step_file(set, ".mul");
  // When there is no name or the file does not open, the check of the transformation is skipped. A
  // flag of 0 also passes, without the lines being read.
  if (!mul.empty()) {
    const int in = 11, mode = 1;
    int st = 0;
    opensq(&in, mul.data(), static_cast<int>(mul.size()), &mode, &st);
    if (st == 0) {
      int flag = 0;
      recio::read(in) >> flag;
      if (flag != 0) {
        float lines[3][3];
        for (auto& l : lines) recio::read(in) >> l[0] >> l[1] >> l[2];
        // A vertical tool axis: the third line is (0, 0, 1).
        const bool vertical = lines[2][0] == 0.0f && lines[2][1] == 0.0f && lines[2][2] == 1.0f;
        if (!vertical) {
          recio::close(in);
          recio::stop("error maj transformation");
        }
      }
      recio::close(in);
    }
  }
  CtlFile volume(10, "$TMP/volume.tmp", Open::Wopen);
  const DimBox dim = read_dimensions();
  float eps = 0.0f;
  static const char epsilon[] = "$TMP/epsilon.dat";
  // The extra thickness counts only when matiere.dim was read; otherwise eps stays 0.
  if (dim.stock && fexist(epsilon, sizeof epsilon - 1)) {
    const int in = 11, mode = 1;
    int st = 0;
    opensq(&in, epsilon, sizeof epsilon - 1, &mode, &st);
    recio::read(in) >> eps;
    recio::close(in);
  }
  // A zero item 4 stays zero: with eps = 0.5, items 3 = 5 and 4 = 0 give 5.5 and 0.
  const float r4 = set.item(4) != 0.0f ? set.item(4) + eps : set.item(4);
  volume.formatted(fmts().f3, {std::max(set.item(3) + eps, 0.2f), r4, 0.0f});
  volume.formatted(fmts().f1, {1.0f});
  volume.formatted(fmts().f4, {dim.x1, dim.x2, dim.y1, dim.y2});
  volume.formatted(fmts().f1, {dim.z2});
  // The file is closed by the destructor of volume when the step returns.
  volume.formatted(fmts().i2, {-1});
}

void par_dopt08() {
  static const char c0[] = "$TMP/c0";
  // Without c0 the step ends here and an existing mini.tmp is left alone.
  if (!fexist(c0, sizeof c0 - 1)) return;
  const int in = 11, out = 12, read_mode = 1, write_mode = 2;
  int st = 0;
  openuf(&in, c0, sizeof c0 - 1, &read_mode, &st);
  if (st != 0) return;
  static const char mini[] = "$TMP/mini.tmp";
  openuf(&out, mini, sizeof mini - 1, &write_mode, &st);
  // Records are copied word for word as they stand: three-word records
  // (points, separators, a three-word header) and shorter ones (the
  // two-word header of a curve file).
  for (;;) {
    int w[3] = {0, 0, 0};
    int words = 0;
    // The record length is found by trial: three words, then two, then one. After a failed read
    // the unit is set back one record so that the shorter read meets the same record; the end of
    // the file or a failed backspace ends the trial with words at 0.
    for (int n = 3; n >= 1; --n) {
      const int s = (recio::read_unf(in).get(std::span<int>(w, static_cast<size_t>(n)))).end(recio::Catch::All);
      if (s == 0) {
        words = n;
        break;
      }
      if (s == recio::IO_END || recio::backspace(in) != 0) break;
    }
    if (words == 0) break;
    recio::write_unf(out).put(std::span<const int>(w, static_cast<size_t>(words)));
    if (words == 3) {
      float x, y;
      // The words are viewed as reals through a copy of their bits, so integers of a header are
      // written out unchanged.
      std::memcpy(&x, &w[0], sizeof x);
      std::memcpy(&y, &w[1], sizeof y);
      // The test follows the write, so the closing separator is copied too and the copy ends with
      // the first curve.
      if (x > 99990.0f && y > 99900.0f) break;
    }
  }
  recio::close(out);
  recio::close(in);
}

void par_dbl_clip() {
  StepSet set;
  set.read();
  const Window w = step_window(set);
  PointExtent e = bin_extent(set.number(), from_99998);
  // The extent is drawn in by 0.05 on each side so that a window equal to it still counts as
  // enclosing: for a path from 0 to 100 and the same window, 0 is below 0.05 and 100 is above
  // 99.95.
  e.xmin += 0.05f;
  e.xmax -= 0.05f;
  e.ymin += 0.05f;
  e.ymax -= 0.05f;
  static const char mini[] = "$TMP/mini.tmp";
  int st = 0;
  // The deletion comes before the test, so an enclosing window leaves no old rectangle behind.
  wfbdel(mini, sizeof mini - 1, &st);
  if (w.xmin < e.xmin && w.xmax > e.xmin && w.xmin < e.xmax && w.xmax > e.xmax && w.ymin < e.ymin &&
      w.ymax > e.ymin && w.ymin < e.ymax && w.ymax > e.ymax)
    return;  // the window encloses the path: the step (and the run) end normally
  const int out = 10, mode = 2;
  openuf(&out, mini, sizeof mini - 1, &mode, &st);
  const int head[3] = {2, 0, 0};
  recio::write_unf(out).put(std::span<const int>(head, 3));
  // The first corner is repeated as the fifth point to close the rectangle.
  const float corners[5][3] = {{w.xmin, w.ymin, 0.0f}, {w.xmin, w.ymax, 0.0f}, {w.xmax, w.ymax, 0.0f},
                               {w.xmax, w.ymin, 0.0f}, {w.xmin, w.ymin, 0.0f}};
  for (const auto& p : corners) recio::write_unf(out).put(std::span<const float>(p, 3));
  recio::close(out);

  // The level counter is read without a look at the open status: a missing
  // counter ends the run as a failed read.
  static const char indice[] = "$TMP/indice.dat";
  const int in = 11, read_mode = 1;
  opensq(&in, indice, sizeof indice - 1, &read_mode, &st);
  int k = 0;
  recio::read(in) >> k;
  recio::close(in);
  // Sections are numbered from 1, and a counter of 0 or less handles none.
  for (int i = 1; i <= k; ++i) {
    const std::string from = "$TMP/clip1." + std::to_string(i);
    const std::string to = "$TMP/pm1." + std::to_string(i);
    rensec(from.data(), static_cast<int>(from.size()), to.data(), static_cast<int>(to.size()), &st);
  }
}

void par_stock() {
  float box[6];
  part_box(box);
  float factor = 1.0f;
  unifac(&factor);
  char text[256];
  int n = 0;
  const int code = 50;
  zone_get_f(&n, &code, text, static_cast<int>(sizeof text));
  int type = 0;
  float offset = 0.0f;
  recio::read(recio::Internal(text, static_cast<int>(sizeof text))) >> type >> offset;
  // The offset is scaled by the same factor as the frame of the box, so that the two can be added
  // below.
  offset = offset * factor;
  // Only the three stock files: a file named by the record's own text is
  // never opened.
  if (type >= 1 && type <= 3) {
    const std::string name = "$TMP/stock" + std::to_string(type);
    ctl_list(10, name, Open::Wopen, {type});
  }
  // zmax.tmp gets the offset for each type, so it is written before the offset is cleared for
  // types other than 1.
  ctl_list(10, "$TMP/zmax.tmp", Open::Wopen, {offset});
  if (type != 1) offset = 0.0f;
  CtlFile dim(10, "$TMP/piece.dim", Open::Wopen);
  dim.list({box[0], box[1]});
  dim.list({box[2], box[3]});
  // Only type 1 raises the top: with box[5] = 40 and an offset of 5 the record ends in 45, for
  // other types in 40.
  dim.list({box[4], box[5] + offset});
}

void par_dim() {
  // The set is not read here, so items that are not assigned below are written as zero and the
  // labels as blanks.
  StepSet set;
  float box[6];
  part_box(box);
  set.item(13) = box[0];
  set.item(14) = box[1];
  set.item(15) = box[2];
  set.item(16) = box[3];
  set.item(1) = 1.0f;
  set.item(2) = 950.0f;
  set.item(3) = 0.2f;
  set.item(4) = 0.0f;
  set.item(5) = 0.0f;
  set.item(7) = 0.5f;
  set.item(8) = 0.0f;
  set.item(9) = 0.01f;
  set.item(10) = 0.0f;
  set.item(12) = 100.0f;
  set.item(17) = -99999.0f;
  set.item(21) = 1.0f;
  set.item(28) = 301.0f;
  set.item(52) = 0.0f;
  set.write();
}

void rows_prevpath(KeywordTable& t) {
  t.add({30, "rpebc.tmp", [](const StepArgs&) { par_rpebc(); }});
  t.add({31, "maj.tmp", [](const StepArgs&) { par_maj(); }});
  t.add({33, "dopt08.tmp", [](const StepArgs&) { par_dopt08(); }});
  t.add({40, "tvrpar.dim", [](const StepArgs&) { par_dim(); }});
  t.add({41, "stock.123", [](const StepArgs&) { par_stock(); }});
  t.add({62, "dbl_clip", [](const StepArgs&) { par_dbl_clip(); }});
}
