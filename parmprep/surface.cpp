/*
 * Prepares passes with an enlarged tool. par_cr and par_tor build the new radius from item 5
 * (par_tor also from item 6), derive the step and the distance by which the window grows, write
 * the surf, cont and out files, and store the new tool in the set. Both must save the incoming
 * step before window_grown replaces item 7. The other three steps write control files only and
 * leave the set unchanged.
 */
#include "parmprep/surface.h"

#include <algorithm>
#include <cmath>

#include "foundation/wfbdel.h"
#include "parmprep/dispatch.h"
#include "parmprep/stepio.h"
#include "recio/transfer.h"

namespace {

const char sccs_id[] = "@(#)surface\t1.1 12/26/26 TALVOR";

// "a / b / c" files (a real, a real, a real) and cont files (a real and
// two integers).
void surf(const char* name, float a, float b, float c) { ctl_records(10, name, Open::Wopen, {a, b, c}); }
// The int parameters matter: CtlValue writes b and c as integer records, where surf would make
// them reals.
void cont(const char* name, float a, int b, int c) { ctl_records(10, name, Open::Wopen, {a, b, c}); }

// The side flag on unit 12 (an older flag of the other side stays), then
// item 8 = 0.
void side_flag(StepSet& set) {
  // Only a value truncating to 1 selects sens1; the helper of the same name in stepover.cpp sends
  // every value not truncating to 0 there. Item 8 has to be read before it is cleared.
  ctl_flag(12, step_int(set.item(8)) == 1 ? "$TMP/sens1" : "$TMP/sens0", Open::Wopen);
  set.item(8) = 0.0f;
}

// 2 sqrt(r^2 - (r - h)^2); stops when the radicand is negative.
float surface_step(float r, float h) { return step_real(2.0f * std::sqrt(r * r - (r - h) * (r - h))); }

// d = 10 gives sqrt(20.1 * 0.1) = 1.42, and d = 0 gives 0.1, raised to 0.75. A d below -0.05 has
// no real root and stops the step.
float clamped_q(float d, float hi) {
  const float q = step_real(std::sqrt((2.0f * d + 0.1f) * 0.1f));
  if (q < 0.75f) return 0.75f;
  if (q > hi) return hi;
  return q;
}

void window_grown(StepSet& set, float step, float d) {
  // Fetched before items 13 to 16 change, because they are its source when the side file has no
  // window. The fenetre file gets this window as it is; only the items are widened by d.
  const Window w = step_window(set);
  set.item(7) = step;
  set.item(13) = w.xmin - d;
  set.item(14) = w.xmax + d;
  set.item(15) = w.ymin - d;
  set.item(16) = w.ymax + d;
  ctl_records(10, "$TMP/fenetre", Open::Wopen, {w.xmin, w.xmax, w.ymin, w.ymax});
}

void out_files() {
  static const recio::Format a("(a)");
  const char* names[4] = {"$TMP/out1", "$TMP/out2", "$TMP/out3", "$TMP/out4"};
  const char* texts[4] = {"usi.x1", "usi.y1", "usi.x3", "usi.y3"};
  for (int i = 0; i < 4; ++i) {
    // Each pass closes its file at the end of the loop body, freeing unit 10 for the next name.
    // The direct write bypasses CtlFile's own skipping, hence the is_open test.
    CtlFile f(10, names[i], Open::Wopen);
    if (f.is_open()) recio::write(10, a) << texts[i];
  }
}

void dmax() { ctl_list(10, "$TMP/dmax.dat", Open::Wopen, {0.015f, 40}); }

void phase(const StepSet& set, Open how) { ctl_list(10, "$TMP/phase.dat", how, {set.number()}); }

}  // namespace

void par_cr() {
  (void)sccs_id;
  StepSet set;
  set.read();
  const int t = step_int(set.item(28));
  side_flag(set);
  // Adds 20 percent, at most 2: 5 becomes 6, 20 becomes 22. The distance d on the next line needs
  // the old item 3.
  const float re = set.item(5) + std::min(0.2f * set.item(5), 2.0f);
  const float d = std::fabs(re - set.item(3));
  const float q = clamped_q(d, 1.5f);
  set.item(3) = re;
  set.item(9) = 0.01f;
  const bool deep = t == 505 || t == 506;
  const float h = deep ? 0.005f : 0.01f;
  const float old = set.item(7);
  // A zero radius keeps the incoming step. With re = 6 the step is about 0.69 for h = 0.01 and
  // 0.49 for h = 0.005.
  const float step = re != 0.0f ? surface_step(re, h) : old;
  window_grown(set, step, d);
  surf("$TMP/surf1", 1.0f, 0.05f, 0.0f);
  if (deep) {
    surf("$TMP/surf2", 0.5f, 0.05f, 0.01f);
    surf("$TMP/surf3", 0.5f, old, 0.003f);
    surf("$TMP/surf4", 0.5f, 2.0f * q / 3.0f, 0.003f);
    surf("$TMP/surf5", 0.2f, q, 0.003f);
    cont("$TMP/cont1", 3.0f, step_count(static_cast<long long>(step_int(d / 3.0f)) + 3), -12);
    cont("$TMP/cont2", 3.0f, 2, -14);
    dmax();
  } else {
    surf("$TMP/surf2", 1.0f, 0.05f, 0.1f);
    cont("$TMP/cont1", 3.0f, step_count(static_cast<long long>(step_int(d / 3.0f)) + 2), -12);
    cont("$TMP/cont2", 3.0f, 1, -14);
  }
  out_files();
  set.item(21) = 1.0f;
  set.write();
}

void par_tor(int type) {
  StepSet set;
  set.read();
  static const char phase_name[] = "$TMP/phase.dat";
  int st = 0;
  wfbdel(phase_name, sizeof phase_name - 1, &st);
  phase(set, Open::Wopen);

  float a, b, c;
  if (set.item(4) == 0.0f) {
    a = 0.0f;
    b = set.item(3) + set.item(10);
    c = set.item(3) + set.item(10);
  } else {
    a = set.item(4) - set.item(3);
    b = set.item(3) + set.item(10);
    c = set.item(4) + set.item(10);
  }
  // c belongs to the first tool and is kept for cont3, while a and b are reused for the second.
  // Items 3 = 2, 4 = 10 and 10 = 0.5 give a = 8, b = 2.5 and c = 10.3.
  c = c - 0.2f;
  ctl_list(10, "$TMP/tore1.dat", Open::Wopen, {a, b, 0.2f});

  if (set.item(6) == 0.0f) {
    a = 0.0f;
    b = set.item(5);
  } else {
    a = set.item(6) - set.item(5);
    b = set.item(5);
  }
  b = b + std::min(0.2f * b, 2.0f);
  ctl_list(10, "$TMP/tore2.dat", Open::Wopen, {a, set.item(10) + b, 0.2f});

  side_flag(set);
  set.item(3) = b;
  // Zero is kept as the mark of a tool without a second radius, which this code tests for with
  // item 4 == 0.
  set.item(4) = a == 0.0f ? 0.0f : b + a;
  set.item(9) = 0.01f;
  const int t = step_int(set.item(28));
  const float h = t == type ? 0.005f : 0.01f;
  const float old = set.item(7);
  const float rt = b + a;
  const float step = surface_step(rt, h);
  const float d = rt - 0.2f;
  const float q = clamped_q(d, 2.5f);
  window_grown(set, step, d);
  surf("$TMP/surf1", 1.0f, -0.15f, 0.0f);
  surf("$TMP/surf2", 1.0f, -0.15f, 0.01f);
  surf("$TMP/surf11", 1.0f, 0.6f, 0.0f);
  surf("$TMP/surf12", 1.0f, 0.6f, 0.01f);
  surf("$TMP/surf3", 0.5f, old, 0.003f);
  surf("$TMP/surf4", 0.5f, q + 1.0f, 0.003f);
  surf("$TMP/surf5", 0.2f, q, 0.003f);
  cont("$TMP/cont1", 3.0f, step_count(static_cast<long long>(step_int(d / 3.0f)) + 2), -12);
  cont("$TMP/cont2", 3.0f, 1, -14);
  if (t == type || t == 506) {
    // c = 10.3 gives int(20.6) + 2 = 22.
    cont("$TMP/cont3", 0.5f, step_count(static_cast<long long>(step_int(c / 0.5f)) + 2), -12);
    dmax();
  }
  out_files();
  set.item(21) = 1.0f;
  set.write();
}

void par_ttt() {
  StepSet set;
  set.read();
  phase(set, Open::Direct);
  const float a = set.item(4) == 0.0f ? 0.0f : set.item(4) - set.item(3);
  ctl_list(10, "$TMP/tore.dat", Open::Direct, {a, set.item(3), 0.2f});
}

void par_col() {
  StepSet set;
  set.read();
  phase(set, Open::Direct);
  const float a = set.item(4) == 0.0f ? 0.0f : set.item(4) - set.item(3);
  ctl_list(10, "$TMP/tore.dat", Open::Direct, {a, set.item(3) + set.item(10), 0.2f});
}

void par_test_boule() {
  StepSet set;
  set.read();
  ctl_flag_if(10, "$TMP/boule.tmp", Open::Direct, set.item(4) == 0.0f);
  // An older surf7 stays in place when item 4 is not 0; only the flag is removed.
  if (set.item(4) == 0.0f) ctl_list(10, "$TMP/surf7", Open::Direct, {1.0f, set.item(10) + 0.4f, 0.01f});
}

void rows_surface(KeywordTable& t) {
  t.add({1, "tvrpar.cr", [](const StepArgs&) { par_cr(); }});
  t.add({29, "tvrpar.tor", [](const StepArgs& a) { par_tor(a.mode); }, ArgUse::Mode, 505});
  t.add({45, "tvrpar.ttt", [](const StepArgs&) { par_ttt(); }});
  t.add({46, "tvrpar.col", [](const StepArgs&) { par_col(); }});
  t.add({69, "test_boule", [](const StepArgs&) { par_test_boule(); }});
}
