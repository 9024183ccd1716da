/*
 * The steps turn a few items of the parameter set into control files in $TMP: an option flag,
 * opt01 with the step between offsets and a height, and opt02 with the offset distance. The step
 * comes from the distance through raw_step, which stops the run when the root has no real value.
 * offset_files does this for the simple cases, while par_of1 and par_poc write their own records
 * because they choose distance, step or height differently. Changes made to the set stay in memory
 * and only steer the rest of the same step.
 */
#include "parmprep/offset.h"

#include <algorithm>
#include <cmath>

#include "foundation/wfbdel.h"
#include "parmprep/dispatch.h"
#include "parmprep/stepio.h"

namespace {

const char sccs_id[] = "@(#)offset\t1.1 12/26/26 TALVOR";

// The format is built on the first call and shared by later ones, so the returned reference stays
// valid.
const recio::Format& fmt_opt01() {
  static const recio::Format f("(2f10.3,2i4)");
  return f;
}
const recio::Format& fmt_opt02() {
  static const recio::Format f("(f10.3,2i4,2f10.3)");
  return f;
}

// 2d sqrt(1 - (1 - 0.05/d)^2) as it stands; stops when it has no real value.
float raw_step(float d) {
  // This is the chord of a circle of radius d at a depth of 0.05. For d = 1, q is 0.95 and the
  // step is about 0.62.
  const float q = 1.0f - 0.05f / d;
  return step_real(2.0f * d * std::sqrt(1.0f - q * q));
}

void option(const char* name, Open how) { ctl_list(11, name, how, {1.0f}); }

// opt01, opt02 and the closed flag of an offset distance d.
void offset_files(float d, bool small_height, const char* closed, Open how) {
  const float s = offset_step(d);
  // The exact comparison works because offset_step assigns the same constant 0.1f to its small
  // steps.
  const float h = small_height && s == 0.1f ? 0.01f : 0.05f;
  ctl_formatted(11, "$TMP/opt01", how, fmt_opt01(), {s, h, 0, 0});
  ctl_formatted(11, "$TMP/opt02", how, fmt_opt02(), {d, 0, 0, d, d});
  option(closed, how);
}

}  // namespace

float offset_step(float d) {
  float s = raw_step(d);
  // A distance of 20 gives about 2.83, cut to 2; 1 gives about 0.62 and is kept; 0.5 gives about
  // 0.44 and becomes 0.1. No result lies between 0.1 and 0.5.
  if (s > 2.0f) s = 2.0f;
  if (s <= 0.5f) s = 0.1f;
  return s;
}

void par_of1() {
  (void)sccs_id;
  StepSet set;
  set.read();
  if (step_int(set.item(28)) == 305 && step_int(set.item(51)) == 2) {
    static const char tvr02[] = "$TMP/tvr02.tmp";
    int st = 0;
    // The old flag is deleted before item 40 is tested, so one from an earlier run can't stand in
    // for a case that does not ask for it.
    wfbdel(tvr02, sizeof tvr02 - 1, &st);
    if (step_int(set.item(40)) == 1) {
      set.item(40) = 3.0f;
      set.item(3) = 0.2f;
      set.item(4) = 0.0f;
      ctl_flag(11, tvr02, Open::Direct);
    }
  }
  if (step_int(set.item(28)) == 603) set.item(40) = 3.0f;

  const float o = set.item(40);
  const bool plunge = (set.item(28) == 204.0f || set.item(28) == 207.0f) && set.item(4) != 0.0f;
  // Outside the plunge case, an item 40 that is none of 0 to 4 leaves this null: no option file is
  // written, but opt01 and opt02 still are.
  const char* file = nullptr;
  if (o == 0.0f || o == 1.0f) file = "$TMP/option.on";
  if (o == 2.0f) file = "$TMP/option.in";
  if (o == 3.0f || o == 4.0f) file = "$TMP/option.out";
  if (plunge) file = o == 2.0f ? "$TMP/option.in" : "$TMP/option.out";
  if (file) option(file, Open::Wopen);

  float d = std::max(set.item(3), set.item(4));
  if (o == 2.0f) d += 0.1f;
  // The plunge case replaces the distance, including the 0.1 added above. With item 3 = 5 and item
  // 4 = 8, d is 3 for o up to 1, 5 for o = 2 and 8 + 8 - 5 = 11 for o from 3.
  if (plunge) {
    if (o <= 1.0f) d = set.item(4) - set.item(3);
    if (o == 2.0f) d = std::max(set.item(3), 0.2f);
    if (o >= 3.0f) d = set.item(4) + d - set.item(3);
  }
  const float s = offset_step(d);
  ctl_formatted(11, "$TMP/opt01", Open::Wopen, fmt_opt01(), {s, 0.05f, 0, 0});
  ctl_formatted(11, "$TMP/opt02", Open::Wopen, fmt_opt02(), {d, 0, 0, d, d});
  option("$TMP/ferme.oui", Open::Wopen);
}

void par_of2() {
  StepSet set;
  set.read();
  option("$TMP/option.on", Open::Wopen);
  // The floor of 0.06 keeps the distance above 0.025, below which the step has no real value.
  offset_files(std::max(set.item(7), 0.06f), true, "$TMP/ferme.non", Open::Wopen);
}

void par_of3() {
  StepSet set;
  set.read();
  option("$TMP/option.all", Open::Wopen);
  // With item 38 = 3 and item 7 = 0.5 the distance is 6.5, which gives a step of about 1.61.
  offset_files(2.0f * set.item(38) + set.item(7), false, "$TMP/ferme.non", Open::Wopen);
}

void par_of4() {
  StepSet set;
  set.read();
  option("$TMP/option.prj", Open::Wopen);
  offset_files(2.0f * (std::max(set.item(3), set.item(4)) + set.item(10)), false, "$TMP/ferme.oui", Open::Wopen);
}

void par_of5() {
  StepSet set;
  set.read();
  option("$TMP/option.on", Open::Direct);
  offset_files(set.item(38), true, "$TMP/ferme.non", Open::Direct);
}

void par_cty() {
  StepSet set;
  set.read();
  const float o = set.item(40);
  // Here 3 and 4 have separate files, unlike in par_of1, and 0 writes nothing.
  if (o == 1.0f) option("$TMP/option.on", Open::Wopen);
  if (o == 2.0f) option("$TMP/option.in", Open::Wopen);
  if (o == 3.0f) option("$TMP/option.out", Open::Wopen);
  if (o == 4.0f) option("$TMP/option.prj", Open::Wopen);
}

void par_poc() {
  StepSet set;
  set.read();
  option("$TMP/pocket.tmp", Open::Wopen);
  const float e = set.item(10);
  const float a = set.item(7);
  const float big = std::max(set.item(3), set.item(4));
  const float d = std::min(a, big + e);
  // raw_step is used in place of offset_step, so a small step keeps its own value and 0.5 is the
  // upper bound.
  const float s = std::min(raw_step(d), 0.5f);
  const float h = s == 0.1f ? 0.01f : 0.03f;
  ctl_formatted(11, "$TMP/opt01", Open::Wopen, fmt_opt01(), {s, h, 0, 0});
  const float re = big + e;
  ctl_formatted(11, "$TMP/opt02", Open::Wopen, fmt_opt02(), {re, 0, 0, re, re});
  ctl_formatted(11, "$TMP/opt03", Open::Wopen, fmt_opt02(), {a, 0, 0, a, a});
}

void rows_offset(KeywordTable& t) {
  t.add({18, "tvrpar.of1", [](const StepArgs&) { par_of1(); }});
  t.add({19, "tvrpar.of2", [](const StepArgs&) { par_of2(); }});
  t.add({20, "tvrpar.of3", [](const StepArgs&) { par_of3(); }});
  t.add({21, "tvrpar.of4", [](const StepArgs&) { par_of4(); }});
  t.add({22, "tvrpar.cty", [](const StepArgs&) { par_cty(); }});
  t.add({28, "tvrpar.poc", [](const StepArgs&) { par_poc(); }});
  t.add({54, "tvrpar.of5", [](const StepArgs&) { par_of5(); }});
}
