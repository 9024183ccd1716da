/*
 * Turns the tool radii in items 3 and 4 and a cusp height, from item 9 or a constant, into the
 * distance between passes, and hands it on through item 7 and small control files in $TMP. A step
 * reads its own StepSet, keeps the incoming values it still needs, computes and clamps, and
 * usually ends with set.write(); par_v19 and par_lmp produce only files and leave the set as it
 * was. Items are overwritten in place, so the order of reads and assignments matters. par_lmp also
 * leaves limpas.tmp, which par_c3d reads when it exists.
 */
#include "parmprep/stepover.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/fichfuns.h"
#include "foundation/wfbdel.h"
#include "parmprep/dispatch.h"
#include "parmprep/stepio.h"
#include "partdata/outilres.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)stepover\t1.1 12/26/26 TALVOR";

// CtlValue takes its kind from the C++ type of the argument, so callers must pass two reals and
// then two ints; 1.0f in place of 1 would put a real under i4.
const recio::Format& fmt_opt01() {
  static const recio::Format f("(2f10.2,2i4)");
  return f;
}
const recio::Format& fmt_opt02() {
  static const recio::Format f("(f10.2,2i4,2f10.2)");
  return f;
}

float tool_radius(const StepSet& set) { return std::max(set.item(3), set.item(4)); }

// 2 sqrt(R^2 - (R - h)^2), or the fallback when the radicand is not positive.
float step_or(float r, float h, float fallback) {
  // The radicand equals 2rh - h^2: r = 5 and h = 0.1 give 0.99 and a step of about 1.99. It is not
  // positive for h = 0 or h >= 2r, where the fallback avoids a zero step or the root of a negative
  // number.
  const float t = r * r - (r - h) * (r - h);
  return t > 0.0f ? 2.0f * std::sqrt(t) : fallback;
}

void require_path(const StepSet& set) {
  if (set.item(1) == 0.0f || set.item(2) == 0.0f) step_stop();
}

// The side flag of the ch_rpz steps (an older flag of the other side stays).
void side_flag(const StepSet& set) {
  ctl_flag(10, step_int(set.item(8)) == 0 ? "$TMP/sens0" : "$TMP/sens1", Open::Wopen);
}

}  // namespace

// A negative radicand or r = 0 makes the product NaN, which step_real turns into a stop, so
// callers need no test of their own. For r = 5 and h = 0.1, q is 0.98 and the result about 1.99.
float scallop_step(float r, float h) {
  const float q = 1.0f - h / r;
  return step_real(2.0f * r * std::sqrt(1.0f - q * q));
}

int nint(float x) { return x >= 0.0f ? step_int(x + 0.5f) : step_int(x - 0.5f); }

void par_99() {
  (void)sccs_id;
  StepSet set;
  set.read();
  const float h = std::min(set.item(9), 0.05f);
  require_path(set);
  const float r = std::max(set.item(3), 0.05f);
  set.item(3) = r;
  const float big = std::max(r, set.item(4));
  // The floor of 0.2 is applied last and wins over the cap: big = 0.05 caps at 0.1 and still
  // yields 0.2. It also keeps scallop_step(a, 0.05f) below real.
  set.item(7) = std::max(std::min(set.item(7), 2.0f * big), 0.2f);
  const float e = set.item(4) == 0.0f ? r : set.item(4) - r;
  // The same chord as step_or, for a radius enlarged by item 10. The floor of 0.01 keeps the root
  // real; r = 5, item 10 = 0 and h = 0.05 give 1.41, then cut to 1.
  float s = 2.0f * std::sqrt(std::max(2.0f * (r + set.item(10)) * h - h * h, 0.01f));
  if (s > 1.0f) s = 1.0f;
  if (s < 0.25f) s = 0.25f;
  // $TMP/disty.dat would scale c by coefficients that are never given:
  // c stays 6 R.
  const float c = 6.0f * big;
  ctl_list(10, "$TMP/dist", Open::Wopen, {s});
  ctl_formatted(10, "$TMP/opt01", Open::Wopen, fmt_opt01(), {s, h, 1, 0});
  int m = step_int(set.item(27)) == 1 ? 2 : 1;
  if (set.item(22) == 2.0f) m = 999;
  const float a = set.item(7);
  // Needs the incoming item 8 and the clamped item 7, so it must come before both are replaced
  // further down.
  ctl_formatted(10, "$TMP/opt02", Open::Wopen, fmt_opt02(), {big, step_int(set.item(8)) + 1, m, a, c});
  const float g = std::min(scallop_step(a, 0.05f), 1.0f);
  ctl_formatted(10, "$TMP/opt00", Open::Wopen, fmt_opt01(), {g, h, 0, 0});
  if (set.item(27) == 3.0f) ctl_flag(10, "$TMP/escargot.tmp", Open::Wopen);
  // With a = 9 and e = 8, t = max(7.2, 5) = 7.2 goes to opt08; u = |4.5 - 7.2| = 2.7 exceeds g =
  // 1, so opt07 gets 1.
  if (a > e) {
    const float t = std::max(0.9f * e, 0.5f * a + 0.5f);
    ctl_formatted(10, "$TMP/opt08", Open::Wopen, fmt_opt02(), {0.0f, 0, 0, t, c});
    const float u = std::max(std::fabs(0.5f * a - t), 0.25f);
    ctl_formatted(10, "$TMP/opt07", Open::Wopen, fmt_opt01(), {std::min(u, g), h, 0, 0});
  }
  if (set.item(4) != 0.0f) ctl_list(10, "$TMP/torique.tmp", Open::Wopen, {1.0f});
  Window w = step_window(set);
  if (set.item(4) != 0.0f) {
    // Item 4 is cleared only after this, so the difference of the radii is still available: 10 and
    // 2 widen each side by 8.
    const float grow = set.item(4) - set.item(3);
    w = {w.xmin - grow, w.xmax + grow, w.ymin - grow, w.ymax + grow};
  }
  set.item(13) = w.xmin;
  set.item(14) = w.xmax;
  set.item(15) = w.ymin;
  set.item(16) = w.ymax;
  set.item(4) = 0.0f;
  set.item(7) = s;
  set.item(8) = 0.0f;
  static const char gtmm[] = "$TMP/gtmm.tmp";
  int st = 0;
  wfbdel(gtmm, sizeof gtmm - 1, &st);
  set.item(9) = 0.01f;
  set.item(21) = 1.0f;
  set.item(12) = 1.5f;
  if (step_int(set.item(28)) == 207) set.item(28) = 204.0f;
  set.write();
}

void par_v19() {
  StepSet set;
  set.read();
  require_path(set);
  recio::write(recio::CONSOLE) << "   ";
  const float h = set.item(9);
  const float big = tool_radius(set);
  // Both steps are computed before a file is opened, so a radius and height without a real step
  // leave the older files alone. The 0.01 keeps the radius above zero when item 7 is 0.
  const float s1 = std::min(scallop_step(big, h), 1.0f);
  const float s2 = std::min(scallop_step(set.item(7) + 0.01f, h), 1.0f);
  const int side = step_int(set.item(8)) + 1;
  const int m = step_int(set.item(27)) == 1 ? 2 : 1;
  ctl_list(10, "$TMP/dist", Open::Wopen, {s1});
  ctl_formatted(10, "$TMP/opt01", Open::Wopen, fmt_opt01(), {s1, h, 1, 0});
  ctl_formatted(10, "$TMP/opt03", Open::Wopen, fmt_opt01(), {s2, h, 1, 0});
  ctl_formatted(10, "$TMP/opt02", Open::Wopen, fmt_opt02(), {big, side, m, big + set.item(10), set.item(37)});
  ctl_formatted(10, "$TMP/opt04", Open::Wopen, fmt_opt02(), {big, side, m, set.item(7), set.item(37)});
}

void par_prj() {
  StepSet set;
  set.read();
  // Taken before item 9 is forced to 0.01. With r = 5 and h = 0.05 the chord is 1.41, and item 7
  // becomes 1.41 / 1.7 = 0.83.
  const float h = std::min(set.item(9), 0.05f);
  const float r = set.item(3);
  set.item(9) = 0.01f;
  const float t = r * r - (r - h) * (r - h);
  set.item(7) = t > 0.0f ? 2.0f * std::sqrt(t) / 1.7f : 1.0f;
  set.item(7) = std::min(set.item(7), 1.0f);
  set.item(28) = 602.0f;
  set.item(8) = 0.0f;
  set.item(19) = set.item(7);
  if (step_int(set.item(40)) == 0) set.item(40) = 1.0f;
  set.item(21) = 1.0f;
  // write() stops on a non-finite item, so running it first leaves the files below untouched in
  // that case.
  set.write();

  const int res = lunfre();
  const int n = 0, ival = 0;
  crfresn(&res, &n, &ival, &r);
  recio::close(res);
  ctl_list(lunfre(), "$TMP/opt01", Open::Wopen, {set.item(7), 0.01f, 1, 0});
  ctl_list(lunfre(), "$TMP/pasgri.tmp", Open::Wopen, {set.item(7)});
}

namespace {
// The fiz _con marks of type 601.
void mark_601(StepSet& set) {
  if (set.item(28) != 601.0f) return;
  recio::write(recio::CONSOLE) << "fiz _con";
  set.item(45) = 45.0f;
  set.item(19) = 1.0f;
}
}  // namespace

void par_fiz() {
  StepSet set;
  set.read();
  const float s = step_or(tool_radius(set), set.item(9), 0.5f);
  set.item(7) = std::max(std::min(s, 1.0f), 0.01f);
  mark_601(set);
  set.item(9) = std::min(set.item(9), 0.01f);
  set.write();
}

void par_giz() {
  StepSet set;
  set.read();
  const float big = tool_radius(set);
  // Radius 2 uses h = 0.04 for a step of about 0.80; radius 6 uses h = 0.1 for 2.18, which the
  // clamp below cuts to 2.
  const float h = big < 3.0f ? 0.04f : 0.1f;
  const float s = step_or(big, h, 0.5f);
  set.item(10) = set.item(10) + 0.05f;
  set.item(7) = std::max(std::min(s, 2.0f), 0.15f);
  mark_601(set);
  set.item(9) = 0.01f;
  set.item(12) = 3.0f;
  set.write();
  recio::write(recio::CONSOLE) << "test" << set.item(3) << set.item(4) << set.item(7) << set.item(10);
}

void par_pla() {
  StepSet set;
  set.read();
  const float gap = set.item(9) >= 0.03f ? 0.03f : std::max(set.item(9), 0.005f);
  recio::write(recio::CONSOLE) << "gap" << gap;
  const float old = set.item(7);
  const float big = tool_radius(set);
  const float s = step_or(big, set.item(9), 0.5f);
  // Half the radius is the last limit and can go below 0.15: big = 0.2 ends at 0.1.
  set.item(7) = std::min(std::max(std::min(s, 1.0f), 0.15f), 0.5f * big);
  set.item(8) = 0.0f;
  ctl_list(10, "$TMP/gap.tmp", Open::Wopen, {gap});
  ctl_list(10, "$TMP/niveau.dat", Open::Wopen, {old});
  ctl_list(10, "$TMP/opt01", Open::Wopen, {set.item(7)});
  set.item(21) = 1.0f;
  set.write();
}

void par_c3d() {
  StepSet set;
  set.read();
  const float d = 2.0f * tool_radius(set);
  const Window w = step_window(set);
  set.item(13) = w.xmin - d;
  set.item(14) = w.xmax + d;
  set.item(15) = w.ymin - d;
  set.item(16) = w.ymax + d;
  const float a = set.item(7);
  ctl_list(10, "$TMP/niveau.dat", Open::Direct, {a});
  ctl_records(10, "$TMP/fenetre", Open::Direct, {set.item(13), set.item(14), set.item(15), set.item(16)});

  int k = 1;
  static const char limpas[] = "$TMP/limpas.tmp";
  if (fexist(limpas, sizeof limpas - 1)) {
    // An existing file that holds no number ends the run as a failed read.
    const int in = 10, mode = 1;
    int st = 0;
    opensq(&in, limpas, sizeof limpas - 1, &mode, &st);
    float first = 0.0f;
    recio::read(in) >> first;
    recio::close(in);
    // A step of 2.5 against a stored 1.2 gives k = 3; with item 38 = 10 the count below is (4 + 2)
    // * 3 = 18.
    if (a > first) k = step_int(a) + 1;
  }
  const int passes = step_count((static_cast<long long>(step_int(set.item(38) / a)) + 2) * k);
  ctl_list(10, "$TMP/nb_c.tmp", Open::Direct, {passes});
  ctl_list(10, "$TMP/surf3", Open::Direct, {0.5f, a, 0.01f});
  set.item(8) = 0.0f;
  const float r = step_int(set.item(4)) == 0 ? set.item(3) : set.item(4);
  const float q = r * r - (r - 0.02f) * (r - 0.02f);
  const float step = q > 0.0f ? std::min(1.176f * std::sqrt(q), 1.0f) : 1.0f;
  set.item(7) = step;
  ctl_list(10, "$TMP/opt01", Open::Direct, {step});
  set.item(28) = 601.0f;
  set.write();
}

void par_lmp() {
  StepSet set;
  set.read();
  // The leading 1.2 is the value par_c3d compares its step with, and the same threshold decides k
  // below.
  ctl_list(10, "$TMP/limpas.tmp", Open::Direct, {1.2f, set.item(77) == 0.0f ? 1 : -1});
  if (set.item(28) == 304.0f) {
    const float a = set.item(7);
    const int k = a > 1.2f ? step_int(a) + 1 : 1;
    const int passes = step_count(static_cast<long long>(step_int(set.item(38) / a)) * k + 1);
    ctl_list(10, "$TMP/nb_c.tmp", Open::Direct, {passes});
  }
}

namespace {
void write_global(float step) { ctl_list(10, "$TMP/global.tmp", Open::Wopen, {step - 0.02f}); }
}  // namespace

void par_ch_rpz() {
  StepSet set;
  set.read();
  side_flag(set);
  const float z = set.item(19);
  // Rounds down to a multiple of 0.15, with at least one: z = 1 gives 6 * 0.15 = 0.90, z = 0.1
  // gives 0.15.
  const float step = z == 0.0f ? 0.45f : 0.15f * static_cast<float>(std::max(step_int(z / 0.15f), 1));
  write_global(step);
  set.item(19) = 0.0f;
  set.item(7) = step;
  set.item(2) = set.item(2) + 1.0f;
  set.write();
}

void par_ch_rpz2() {
  StepSet set;
  set.read();
  side_flag(set);
  const float z = set.item(7);
  // The added 0.01 keeps a multiple of 0.15 from losing a whole unit when the division lands just
  // below the integer.
  const float step = z == 0.0f ? 0.45f : 0.15f * static_cast<float>(std::max(step_int(z / 0.15f + 0.01f), 1));
  write_global(step);
  if (set.item(30) != 0.0f) ctl_list(10, "$TMP/wndopz.tmp", Open::Direct, {step_int(set.item(30))});
  set.item(19) = 0.0f;
  set.item(7) = step;
  set.item(2) = 951.0f;
  set.write();
}

void rows_stepover(KeywordTable& t) {
  t.add({10, "tvrpar.99", [](const StepArgs&) { par_99(); }});
  t.add({11, "tvrpar.v19", [](const StepArgs&) { par_v19(); }});
  t.add({12, "tvrpar.prj", [](const StepArgs&) { par_prj(); }});
  t.add({13, "tvrpar.fiz", [](const StepArgs&) { par_fiz(); }});
  t.add({14, "tvrpar.giz", [](const StepArgs&) { par_giz(); }});
  t.add({15, "tvrpar.pla", [](const StepArgs&) { par_pla(); }});
  t.add({36, "ch_rpz.tmp", [](const StepArgs&) { par_ch_rpz(); }});
  t.add({37, "ch_rpz2.tmp", [](const StepArgs&) { par_ch_rpz2(); }});
  t.add({48, "tvrpar.lmp", [](const StepArgs&) { par_lmp(); }});
  t.add({49, "tvrpar.c3d", [](const StepArgs&) { par_c3d(); }});
}
