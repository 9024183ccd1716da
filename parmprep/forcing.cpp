/*
 * The steps share one path: an empty StepSet is filled by read(), some items are overwritten with
 * constants or with values worked out from other items, and write() puts the whole set back. A
 * stop on the way comes before that write, so the stored set is then left as it was. Two of the
 * steps also write small value files to $TMP before the set goes back. The rows at the end tie
 * each keyword to its step.
 */
#include "parmprep/forcing.h"

#include <algorithm>

#include "parmprep/dispatch.h"
#include "parmprep/stepio.h"
#include "recio/transfer.h"

namespace {

const char sccs_id[] = "@(#)forcing\t1.1 12/26/26 TALVOR";

// The real of argument 2, read list-directed without a default: a blank
// field is a failed read as well.
float arg_real(const StepArgs& args) {
  static const char blank[KEYWORD_LEN + 1] = "                    ";
  const recio::Internal field = (args.arg2 && args.arg2len > 0) ? recio::Internal(args.arg2, args.arg2len)
                                                                 : recio::Internal(blank, KEYWORD_LEN);
  float v = 0.0f;
  recio::read(field) >> v;
  return v;
}

// The step moved to 0.15, its old value kept in niveau.dat.
void fine_step(StepSet& set) {
  set.item(1) = 1.0f;
  set.item(8) = 0.0f;
  // The old step is taken before item 7 is overwritten: with item 7 at 0.5, niveau.dat gets 0.5
  // and opt01 gets 0.15.
  const float old = set.item(7);
  set.item(7) = 0.15f;
  set.item(9) = 0.01f;
  // ctl_list checks its values before it opens the file, so an old step that is not finite ends
  // the run with neither file written.
  ctl_list(10, "$TMP/niveau.dat", Open::Wopen, {old});
  ctl_list(10, "$TMP/opt01", Open::Wopen, {0.15f});
}

}  // namespace

void par_cp() {
  (void)sccs_id;
  StepSet set;
  set.read();
  set.item(1) = 1.0f;
  set.item(7) = 3.0f;
  set.item(8) = 0.0f;
  set.item(9) = 0.01f;
  set.item(21) = 1.0f;
  set.write();
}

void par_cs() {
  StepSet set;
  set.read();
  set.item(8) = 1.0f;
  set.item(9) = 0.01f;
  set.item(21) = 1.0f;
  set.write();
}

void par_cr1() {
  StepSet set;
  set.read();
  set.item(1) = 1.0f;
  set.item(3) = 0.2f;
  set.item(4) = 0.0f;
  set.item(7) = 0.5f;
  set.item(8) = 0.0f;
  set.item(9) = 0.01f;
  set.item(10) = 0.0f;
  set.item(21) = 1.0f;
  set.write();
}

void par_97() {
  StepSet set;
  set.read();
  // Items 1 and 2 must both be nonzero, and the test comes before item 4 is cleared.
  if (set.item(1) == 0.0f || set.item(2) == 0.0f) step_stop();
  set.item(4) = 0.0f;
  set.write();
}

void par_project() {
  StepSet set;
  set.read();
  // The comparison is on the whole part, so 3.7 counts as 3 and keeps its fraction.
  if (step_int(set.item(27)) != 3) set.item(27) = 3.0f;
  if (step_int(set.item(22)) != 1) set.item(22) = 1.0f;
  set.write();
}

void par_951() {
  StepSet set;
  set.read();
  set.item(1) = 1.0f;
  set.item(2) = 951.0f;
  // One minus the whole part turns the side over: 0 gives 1 and 1 gives 0.
  set.item(8) = static_cast<float>(1 - step_int(set.item(8)));
  set.write();
}

void par_lim_ext() {
  StepSet set;
  set.read();
  set.item(40) = 3.0f;
  set.write();
}

void par_change_mode(const StepArgs& args) {
  StepSet set;
  set.read();
  set.item(28) = static_cast<float>(step_arg_int(args));
  set.write();
}

void par_aj_angle(const StepArgs& args) {
  StepSet set;
  set.read();
  // The type is tested before the argument is read, so a blank argument does no harm for other
  // types.
  if (step_int(set.item(28)) != 506) return;
  const float a = arg_real(args);
  // With item 45 at 80, a = 10 gives 90, held to 85; with item 45 at 10, a = -8 gives 2, raised to
  // 5.
  set.item(45) = std::max(5.0f, std::min(set.item(45) + a, 85.0f));
  set.write();
}

void par_ch_fim() {
  StepSet set;
  set.read();
  // Both codes are taken first because item 21 is reset to 1 below.
  const int a = step_int(set.item(8));
  const int b = step_int(set.item(21));
  int m;
  if (a == 0)
    m = (b == 3 || b == 1) ? 2 : 1;
  else
    m = (b == 4 || b == 2) ? 2 : 1;
  // Whole part 2 in item 27 adds a second digit: a = 0 and b = 1 give m = 2, then 21, while a = 0
  // and b = 3 give 20.
  if (step_int(set.item(27)) == 2) {
    const bool one = a == 0 ? (b == 1 || b == 4) : (b == 1 || b == 2);
    m = 10 * m + (one ? 1 : 0);
  }
  set.item(34) = static_cast<float>(m);
  set.item(21) = 1.0f;
  set.write();
}

void par_confs(int mode) {
  StepSet set;
  set.read();
  const Window w = step_window(set);
  set.item(13) = w.xmin;
  set.item(14) = w.xmax;
  set.item(15) = w.ymin;
  set.item(16) = w.ymax;
  // Mode 1 matches neither test and keeps side 0. In mode 3 a side of 0 becomes 1 and a nonzero
  // one becomes 0.
  int side = 0;
  if (mode == 2) side = 1;
  if (mode == 3) side = step_int(set.item(8)) == 0 ? 1 : 0;
  set.item(8) = static_cast<float>(side);
  set.item(21) = 1.0f;
  set.write();
}

void par_cs1() {
  StepSet set;
  set.read();
  const int t = step_int(set.item(28));
  // These four types get the fine step and its files; the others keep their own item 7.
  if (t == 505 || t == 305 || t == 304 || t == 506) {
    fine_step(set);
  } else {
    set.item(8) = 0.0f;
    set.item(9) = 0.01f;
  }
  set.item(21) = 1.0f;
  set.write();
}

void par_cs2() {
  StepSet set;
  set.read();
  fine_step(set);
  ctl_list(10, "$TMP/opt01z", Open::Wopen, {0.5f});
  set.item(19) = 0.5f;
  set.item(45) = 5.0f;
  set.item(21) = 1.0f;
  set.write();
}

void rows_forcing(KeywordTable& t) {
  t.add({2, "tvrpar.cp", [](const StepArgs&) { par_cp(); }});
  t.add({3, "tvrpar.cs", [](const StepArgs&) { par_cs(); }});
  t.add({4, "tvrpar.cs1", [](const StepArgs&) { par_cs1(); }});
  t.add({5, "tvrpar.cr1", [](const StepArgs&) { par_cr1(); }});
  t.add({9, "tvrpar.97", [](const StepArgs&) { par_97(); }});
  // The three rows share one function, so the last number of each row must be the mode that
  // par_confs tests for.
  const StepFn confs = [](const StepArgs& a) { par_confs(a.mode); };
  t.add({23, "tvrpar.con", confs, ArgUse::Mode, 3});
  t.add({24, "tvrpar.fsx", confs, ArgUse::Mode, 1});
  t.add({25, "tvrpar.fsy", confs, ArgUse::Mode, 2});
  t.add({32, "project.tmp", [](const StepArgs&) { par_project(); }});
  t.add({38, "ch_fim.tmp", [](const StepArgs&) { par_ch_fim(); }});
  t.add({42, "tvrpar.951", [](const StepArgs&) { par_951(); }});
  t.add({50, "tvrpar.cs2", [](const StepArgs&) { par_cs2(); }});
  t.add({51, "change_mode", par_change_mode, ArgUse::Arg2});
  t.add({58, "lim_ext", [](const StepArgs&) { par_lim_ext(); }});
  t.add({65, "aj_angle", par_aj_angle, ArgUse::Arg2});
}
