/*
 * Recomputes the calculation window in items 13 to 16 and the values that depend on it. Most steps
 * fetch the window with step_window, widen, shrink or round it, store it with set_window and write
 * the set last. par_fid and par_fim also create a file with the window's outline when there is
 * none, par_newcol takes its bounds from the points of a tool path file, and par_optfzcont passes
 * the items on unchanged. Where a step writes fenetre, it holds the window before any widening.
 */
#include "parmprep/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/fichfuns.h"
#include "foundation/wfbdel.h"
#include "numeric/repenv.h"
#include "parmprep/dispatch.h"
#include "parmprep/stepover.h"
#include "partdata/litran.h"
#include "partdata/liunite.h"
#include "partdata/reperes.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)window\t1.1 12/26/26 TALVOR";

void set_window(StepSet& set, const Window& w) {
  set.item(13) = w.xmin;
  set.item(14) = w.xmax;
  set.item(15) = w.ymin;
  set.item(16) = w.ymax;
}

Window grown(const Window& w, float by) { return {w.xmin - by, w.xmax + by, w.ymin - by, w.ymax + by}; }

void fenetre(const Window& w) { ctl_records(10, "$TMP/fenetre", Open::Wopen, {w.xmin, w.xmax, w.ymin, w.ymax}); }

void surf(const char* name, float a, float b, float c) { ctl_records(10, name, Open::Wopen, {a, b, c}); }

// The opening of the distance steps: the part's window becomes the
// calculation window and the fenetre file, the distance file holds 0.05.
void open_distance_step(StepSet& set) {
  set.read();
  const Window w = step_window(set);
  set_window(set, w);
  fenetre(w);
  ctl_list(10, "$TMP/distance.tmp", Open::Wopen, {0.05f});
}

void dmax() { ctl_list(10, "$TMP/dmax.dat", Open::Wopen, {0.015f, 40}); }

// The shared part of tvrpar.fid and tvrpar.fim: the limit file when it is
// missing, the window enlarged by the tool and item 20, the write-back,
// then the close of the limit file.
void limit_and_window(StepSet& set, const Window& w, bool to_cad) {
  // Item 4 counts when it is set, otherwise item 3. With item 3 = 5, item 4 = 0 and item 20 = 2,
  // each side moves out by 7, while the limit file gets the window without this.
  const float m = set.item(4) != 0.0f ? set.item(4) : set.item(3);
  const float e = set.item(20);
  const std::string lim = step_file(set, ".lim");
  int unit = -1;
  if (!lim.empty() && !fexist(lim.data(), static_cast<int>(lim.size()))) {
    unit = lunfre();
    if (!write_limit_file(unit, lim, w, to_cad)) unit = -1;
  }
  set_window(set, grown(grown(w, m), e));
  set.write();
  if (unit >= 0) recio::close(unit);
}

}  // namespace

// On true the unit is left open and the caller must close it; on false no record has been written.
bool write_limit_file(int unit, const std::string& name, const Window& w, bool to_cad) {
  const int mode = 2;
  int st = 0;
  opensq(&unit, name.data(), static_cast<int>(name.size()), &mode, &st);
  if (st != 0) return false;
  // The corners run around the rectangle, so that consecutive ones share a side; another order
  // would turn edges into diagonals.
  float pts[4][3] = {{w.xmin, w.ymin, 0.0f}, {w.xmin, w.ymax, 0.0f}, {w.xmax, w.ymax, 0.0f}, {w.xmax, w.ymin, 0.0f}};
  if (to_cad) {
    const int cad = REP_CAD;
    for (auto& p : pts) {
      // Separate outputs keep ptrep from overwriting coordinates it may still have to read.
      float q[3];
      ptrep(&p[0], &p[1], &p[2], &q[0], &q[1], &q[2], &cad);
      p[0] = q[0];
      p[1] = q[1];
      p[2] = q[2];
    }
  }
  for (int i = 0; i < 4; ++i) {
    const float* a = pts[i];
    // The modulo joins the last corner back to the first, closing the outline with a fourth edge.
    const float* b = pts[(i + 1) % 4];
    recio::write(unit) << 2 << 1 << 1 << 0.0f;
    recio::write(unit) << a[0] << a[1] << a[2];
    recio::write(unit) << b[0] << b[1] << b[2];
  }
  return true;
}

void par_fid() {
  (void)sccs_id;
  StepSet set;
  set.read();
  const int a = step_int(set.item(8));
  int s = step_int(set.item(21));
  // Item 8 = 0 turns 2 into 1 and 3 into 4; item 8 = 1 turns 4 into 1 and 3 into 2. Other
  // combinations keep item 21, apart from its truncation to an integer.
  if (a == 0) {
    if (s == 2) s = 1;
    else if (s == 3) s = 4;
  } else if (a == 1) {
    if (s == 4) s = 1;
    else if (s == 3) s = 2;
  }
  set.item(21) = static_cast<float>(s);
  const Window w = step_window(set);
  // The frame of the tool path; its load status is not looked at (a frame
  // that cannot be loaded leaves the points as they are).
  int frame = REP_CALCUL;
  float factor = 1.0f;
  unifac(&factor);
  const std::string mul = step_file(set, ".mul");
  int st = 0;
  // Has to precede limit_and_window, which converts the corners through ptrep while writing the
  // limit file.
  repenv_load_scaled_f(&frame, &factor, mul.data(), static_cast<int>(mul.size()), &st);
  limit_and_window(set, w, true);
}

void par_fim() {
  StepSet set;
  set.read();
  limit_and_window(set, step_window(set), false);
}

void par_cr2() {
  StepSet set;
  set.read();
  const Window w = step_window(set);
  set_window(set, grown(w, 5.0f));
  fenetre(w);
  // The doubled step goes both to opt01 and, through the set, to item 7.
  set.item(7) = 2.0f * set.item(7);
  ctl_list(10, "$TMP/opt01", Open::Wopen, {set.item(7)});
  set.item(21) = 1.0f;
  set.write();
}

void par_dv9() {
  StepSet set;
  open_distance_step(set);
  const float a = set.item(3) + set.item(10) + 0.2f;
  surf("$TMP/surf1", 0.5f, a, 0.01f);
  // Item 3 = 0.3 and item 10 = 0.1 give a = 0.6 and so the 0.1 variant; from 0.7 on, 0.6 stays
  // below a.
  if (a >= 0.7f)
    surf("$TMP/surf2", 0.2f, 0.6f, 0.003f);
  else
    surf("$TMP/surf2", 0.2f, 0.1f, 0.003f);
  surf("$TMP/surf3", 0.5f, set.item(7), 0.01f);
  // Item 38 = 10 and item 7 = 3 give 3. A zero item 7 makes the quotient non-finite and stops the
  // step before the set is written.
  ctl_list(10, "$TMP/nb_c.tmp", Open::Wopen, {step_int(set.item(38) / set.item(7))});
  dmax();
  set.item(21) = 1.0f;
  set.write();
}

void par_dv8() {
  StepSet set;
  open_distance_step(set);
  surf("$TMP/surf3", 0.5f, set.item(7), 0.01f);
  surf("$TMP/surf30", std::min(set.item(7), 0.5f), set.item(7), 0.01f);
  dmax();
  set.item(21) = 1.0f;
  set.write();
}

namespace {
// One axis of the grid alignment: the range widened by the grid spacing and
// the margin, its length cut to a multiple of the spacing.
void align(int& lo, int& hi, int g, float margin) {
  lo = step_int(static_cast<float>(lo - g) - margin);
  hi = step_int(static_cast<float>(hi + g) + margin);
  // For lo = 12, hi = 31, g = 5 and margin 1, lo becomes 6 and hi 37; the length 31 is cut to 30,
  // so hi ends at 36. Only the length is a multiple of g, not the ends. The caller must rule out g
  // = 0.
  hi = step_count(static_cast<long long>(lo) + static_cast<long long>(step_div(step_count(static_cast<long long>(hi) - lo), g)) * g);
}
}  // namespace

void par_ebv() {
  StepSet set;
  set.read();
  const Window w = step_window(set);
  int x1 = nint(w.xmin), x2 = nint(w.xmax), y1 = nint(w.ymin), y2 = nint(w.ymax);
  const int g = step_int(set.item(9));
  // Truncation makes any item 9 between -1 and 1 a zero spacing. Past this test, item 7 is cut to
  // a multiple of g: 17 with g = 5 becomes 15.
  if (g == 0) step_stop();
  set.item(7) = static_cast<float>(step_count(static_cast<long long>(step_int(set.item(7) / static_cast<float>(g))) * g));
  align(x1, x2, g, set.item(11));
  align(y1, y2, g, set.item(11));
  set_window(set, {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(y1), static_cast<float>(y2)});
  set.write();
}

void par_eba() {
  StepSet set;
  set.read();
  const Window v = step_window(set);
  const int x1 = nint(v.xmin), x2 = nint(v.xmax), y1 = nint(v.ymin), y2 = nint(v.ymax);
  const float old = set.item(7);
  int side = 0;
  long long step = 0;
  // Item 8 is flipped and the step becomes the whole window length on one axis: y when item 8 was
  // 0, x otherwise. The incoming step survives in item 12.
  if (step_int(set.item(8)) == 0) {
    side = 1;
    step = std::llabs(static_cast<long long>(y2) - y1);
  } else {
    step = std::llabs(static_cast<long long>(x2) - x1);
  }
  set.item(7) = static_cast<float>(step);
  set.item(8) = static_cast<float>(side);
  set.item(12) = old;
  set_window(set, {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(y1), static_cast<float>(y2)});
  set.write();
}

void par_ebfim() {
  StepSet set;
  set.read();
  Window w = step_window(set);
  const float a = set.item(7);
  const float r = set.item(4) == 0.0f ? set.item(3) : set.item(4);
  const float s = set.item(108) / 2.0f;
  float shrink;
  if (s > r) {
    recio::write(recio::CONSOLE) << "echantil > rayon";
    shrink = r;
  } else {
    // Real because s <= r here, the other case having taken r itself. r = 10 and item 108 = 12
    // give s = 6 and a root of 8, so 6 remains after the 2 is taken off below.
    shrink = std::sqrt(r * r - s * s);
  }
  shrink = std::max(shrink - 2.0f, 0.0f);
  float len;
  if (step_int(set.item(8)) == 0) {
    w.xmin += shrink;
    w.xmax -= shrink;
    len = w.xmax - w.xmin;
  } else {
    w.ymin += shrink;
    w.ymax -= shrink;
    len = w.ymax - w.ymin;
  }
  // One more than the whole steps that fit, so the new step does not exceed a: len = 100 and a =
  // 30 give n = 4 and a step of 25. A zero a stops inside step_int.
  const int n = step_count(static_cast<long long>(step_int(len / a)) + 1);
  if (n == 0) step_stop();
  set.item(7) = len / static_cast<float>(n);
  set_window(set, w);
  set.write();
}

void par_newcol(const StepArgs& args) {
  StepSet set;
  set.read();
  const float tol = step_arg_real(args, 0.02f);
  set.item(2) = 950.0f;
  set.item(28) = 301.0f;
  if (step_int(set.item(4)) == 0) {
    // Item 10 is folded into the radius and then cleared, so it is not counted twice: 5 + 0.5 -
    // 0.02 = 5.48.
    set.item(3) = set.item(3) + set.item(10) - tol;
    set.item(10) = 0.0f;
  } else {
    float a = set.item(3) + set.item(10) - tol;
    float b = set.item(4) + set.item(10) - tol;
    // Items 3 = 1, 4 = 6 and 10 = -1.5 with tol = 0.02 give a = -0.52 and b = 4.48; b then becomes
    // 3.96, item 56 0.52 and a 0. Otherwise item 56 keeps its value.
    if (a < 0.0f) {
      b = a + b;
      set.item(56) = -a;
      a = 0.0f;
    }
    set.item(3) = a;
    set.item(4) = b;
    set.item(10) = 0.0f;
  }

  // The tool path file is read without a look at the open status: a
  // missing file ends the run as a failed read.
  const std::string res = step_file(950, ".res");
  const int in = 10, mode = 1;
  int st = 0;
  opensq(&in, res.data(), static_cast<int>(res.size()), &mode, &st);
  float dim = 0.0f;
  int kind = 0;
  recio::read(in) >> dim >> kind;
  const float start = 99999.0f;
  float xmin = start, xmax = -start, ymin = start, ymax = -start;
  long long count = 0;
  for (;;) {
    float x = 0, y = 0, z = 0;
    // Catch::All ends the loop on any nonzero status, a bad record as well as the end of the file.
    if ((recio::read(in) >> x >> y >> z).end(recio::Catch::All) != 0) break;
    ++count;
    // Such records are counted for item 70 but must not stretch the bounds.
    if (x > 99998.0f) continue;
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  }
  recio::close(in);
  if (kind == 1) {
    std::swap(xmin, ymin);
    std::swap(xmax, ymax);
  }
  // A bound still at its start value means no usable point was read, and the window of the set is
  // kept. The swap above does not disturb this test, as x and y start alike.
  if (xmin != start && xmax != -start && ymin != start && ymax != -start) {
    const float r = set.item(3);
    set_window(set, {xmin - r, xmax + r, ymin - r, ymax + r});
  }
  set.item(70) = static_cast<float>(step_count(count));
  set.write();
}

void par_optfzcont() {
  StepSet set;
  set.read();
  static const char flag[] = "$TMP/optfz.tmp";
  int st = 0;
  wfbdel(flag, sizeof flag - 1, &st);
  // Leaves with the old flag deleted and the set unwritten, so the flag marks only sets whose item
  // 27 truncates to 3.
  if (step_int(set.item(27)) != 3) return;
  ctl_flag(10, flag, Open::Wopen);
  ctl_list(10, "$TMP/niveau.dat", Open::Wopen, {set.item(7)});
  ctl_list(10, "$TMP/opt01", Open::Wopen, {0.3f});
  ctl_list(10, "$TMP/surf3", Open::Wopen, {0.5f, set.item(7), 0.01f});
  // Like the files above, this takes the incoming items; item 7 is replaced by 0.3 only
  // afterwards.
  fenetre({set.item(13), set.item(14), set.item(15), set.item(16)});
  set.item(7) = 0.3f;
  set.item(8) = 0.0f;
  set.item(21) = 1.0f;
  set.item(9) = 0.01f;
  set.write();
}

void rows_window(KeywordTable& t) {
  t.add({6, "tvrpar.cr2", [](const StepArgs&) { par_cr2(); }});
  t.add({7, "tvrpar.fid", [](const StepArgs&) { par_fid(); }});
  t.add({8, "tvrpar.fim", [](const StepArgs&) { par_fim(); }});
  t.add({16, "tvrpar.dv9", [](const StepArgs&) { par_dv9(); }});
  t.add({17, "tvrpar.dv8", [](const StepArgs&) { par_dv8(); }});
  t.add({26, "tvrpar.ebv", [](const StepArgs&) { par_ebv(); }});
  t.add({27, "tvrpar.eba", [](const StepArgs&) { par_eba(); }});
  // Registered directly rather than through a lambda, since par_newcol reads argument 2 itself.
  t.add({53, "newcol", par_newcol, ArgUse::Arg2});
  t.add({64, "optfzcont", [](const StepArgs&) { par_optfzcont(); }});
  t.add({68, "ebfim", [](const StepArgs&) { par_ebfim(); }});
}
