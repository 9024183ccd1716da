/*
 * Turns items of the stored set into small files under $TMP, and reworks the level list of the
 * tool path. Each step loads the set afresh, so steps pass changes on only by writing it back, as
 * newfiz2 and chainezniv2 do. Most steps test one item and raise a flag file; the others write
 * values or read the level list through open_levels and next_level. rows_flagfile ties the steps
 * to their keywords.
 */
#include "parmprep/flags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/fichfuns.h"
#include "parmprep/dispatch.h"
#include "parmprep/stepio.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)flags\t1.1 12/26/26 TALVOR";

StepSet loaded_set() {
  StepSet set;
  set.read();
  return set;
}

// Opens the level list of the tool path for reading on the unit; false
// when it cannot be opened.
bool open_levels(const StepSet& set, int unit) {
  const std::string niv = step_file(set, ".niv");
  // An empty name counts as a list that can't be opened, so callers have one failure case to
  // handle.
  if (niv.empty()) return false;
  const int mode = 1;
  int st = 0;
  opensq(&unit, niv.data(), static_cast<int>(niv.size()), &mode, &st);
  return st == 0;
}

// The next level record (a, b, c); false at the end or on a failed read.
bool next_level(int unit, std::array<float, 3>& r) {
  // Catch::All makes a malformed record end the list just as the end of the file does, so the
  // levels before it are still used.
  return (recio::read(unit) >> r[0] >> r[1] >> r[2]).end(recio::Catch::All) == 0;
}

void level_record(CtlFile& out, float a, float b) { out.list({a, b, 0}); }

}  // namespace

void par_ch_opt() {
  (void)sccs_id;
  const StepSet set = loaded_set();
  if (step_int(set.item(27)) == 1) ctl_flag(10, "$TMP/wndopt1.tmp", Open::Wopen);
}

void par_is_tor() {
  const StepSet set = loaded_set();
  if (set.item(4) != 0.0f || set.item(6) != 0.0f) ctl_flag(10, "$TMP/test_tor.tmp", Open::Wopen);
}

void par_is_3d() {
  const StepSet set = loaded_set();
  // The item is compared as a float, so 1.5 does not count as 1 here.
  if (set.item(51) == 1.0f) ctl_flag(10, "$TMP/fin3d.tmp", Open::Wopen);
}

void par_nrp() {
  const StepSet set = loaded_set();
  ctl_flag_if(10, "$TMP/newrep.dat", Open::Wopen, step_int(set.item(54)) != 0);
}

void par_inversion() {
  const StepSet set = loaded_set();
  ctl_flag_if(10, "$TMP/inversion.tmp", Open::Direct, step_int(set.item(77)) == 1);
}

void par_ccentre() {
  const StepSet set = loaded_set();
  ctl_flag_if(10, "$TMP/nocentre.tmp", Open::Direct, step_int(set.item(33)) == 1);
}

void par_proj3d() {
  const StepSet set = loaded_set();
  ctl_flag_if(10, "$TMP/proj3d.tmp", Open::Direct, step_int(set.item(114)) == 1);
}

void par_mod() {
  const StepSet set = loaded_set();
  // The name lies in a 20-character field (blank-padded; the longest type
  // text, "-2147483648", just fits).
  std::string name = "$TMP/" + std::to_string(step_int(set.item(28))) + ".mod";
  name.resize(20, ' ');
  ctl_flag(10, name, Open::Wopen);
}

void par_rst() {
  const StepSet set = loaded_set();
  if (set.item(74) == 1.0f) ctl_list(10, "$TMP/tvrrest.res", Open::Direct, {set.item(75)});
}

void par_radial() {
  const StepSet set = loaded_set();
  const int mode = step_int(set.item(32));
  ctl_flag_if(10, "$TMP/proj2d.on", Open::Direct, mode == 3);
  // Written in every mode, unlike the flag above, which depends on mode 3.
  ctl_list(10, "$TMP/radial.dat", Open::Direct, {set.item(7), mode});
}

void par_opti_rep() {
  const StepSet set = loaded_set();
  if (step_int(set.item(30)) == 2) ctl_flag(10, "$TMP/opti_rep.tmp", Open::Direct);
  set.write();
}

// Derives one level spacing, from item 19 and the angle in item 45 or else from the level list,
// then clears item 19 and stores the set.
void par_newfiz2() {
  StepSet set = loaded_set();
  const float ang = set.item(45) * 3.1415927f / 180.0f;
  const float z = set.item(19);
  // Upper limit for the spacing, since z / sin(ang) grows without bound at small angles. For z = 2
  // and 10 degrees the quotient is about 11.5 and the limit 4 is taken; at 45 degrees the
  // quotient, about 2.83, stands.
  const float m = std::max(2.0f * z, 1.0f);
  float v = 0.0f;
  if (z != 0.0f) {
    const float q = z / std::sin(ang);
    // z / sin(0) is +Inf (m is taken) or -Inf (no level spacing).
    if (q == -std::numeric_limits<float>::infinity()) step_stop();
    v = std::min(q, m);
  } else {
    // Without a height the largest third value of the list is used. A missing list, or one with no
    // positive value, gives 1.
    const int in = 11;
    if (open_levels(set, in)) {
      std::array<float, 3> r{};
      while (next_level(in, r)) v = std::max(v, r[2]);
      recio::close(in);
    }
    if (v == 0.0f) v = 1.0f;
  }
  ctl_list(10, "$TMP/niveau.dat", Open::Direct, {v});
  // z was copied above, so clearing the item does not affect the spacing already written.
  set.item(19) = 0.0f;
  ctl_flag_if(10, "$TMP/level.tmp", Open::Direct, step_int(set.item(46)) == 2);
  ctl_flag_if(10, "$TMP/opzcurve.tmp", Open::Direct, step_int(set.item(80)) == 1);
  ctl_flag_if(10, "$TMP/cheminz.tmp", Open::Direct, step_int(set.item(28)) == 602);
  set.write();
}

void par_fermcont() {
  const StepSet set = loaded_set();
  bool flag = false;
  if (set.item(19) == 0.0f) {
    const int in = 11;
    // The list is opened only to learn whether it exists. The flag needs both a zero item 19 and
    // no list.
    const bool opened = open_levels(set, in);
    if (opened) recio::close(in);
    flag = !opened;
  }
  ctl_flag_if(10, "$TMP/fermcont.tmp", Open::Direct, flag);
}

void par_chainezniv() {
  const StepSet set = loaded_set();
  const int in = 11;
  // Leaving before the output is opened keeps an existing outil.niv when there is no list to
  // chain.
  if (!open_levels(set, in)) return;
  CtlFile out(12, "$TMP/outil.niv", Open::Direct);
  std::array<float, 3> r{};
  if (next_level(in, r)) {
    float a = r[0], b = r[1];
    while (next_level(in, r)) {
      // A range that starts exactly where the pending one ends extends it; any other writes the
      // pending one out. Ranges 0-2, 2-5, 7-9 become 0-5 and 7-9.
      if (r[0] == b) {
        b = r[1];
      } else {
        level_record(out, a, b);
        a = r[0];
        b = r[1];
      }
    }
    // The last range is still pending when the list ends, so it is written here. An empty list
    // gives no record.
    level_record(out, a, b);
  }
  out.close();
  recio::close(in);
}

void par_chainezniv2() {
  StepSet set = loaded_set();
  const int in = 11;
  if (!open_levels(set, in)) return;
  // All levels are held in memory and the input is closed before the output opens, so a list that
  // is already number 950 can be rewritten from itself.
  std::vector<std::array<float, 3>> levels;
  std::array<float, 3> r{};
  while (next_level(in, r)) levels.push_back(r);
  recio::close(in);
  {
    CtlFile out(12, step_file(950, ".niv"), Open::Direct);
    for (const auto& l : levels) level_record(out, l[0], l[1]);
  }
  // The set is pointed at number 950 only after the new list has been written, and stored so that
  // later steps see it.
  set.item(2) = 950.0f;
  set.write();
}

// The orders are distinct and place these rows among those of other families, so the sequence of
// the calls here has no effect.
void rows_flagfile(KeywordTable& t) {
  t.add({34, "ch_opt.tmp", [](const StepArgs&) { par_ch_opt(); }});
  t.add({35, "is_tor.tmp", [](const StepArgs&) { par_is_tor(); }});
  t.add({39, "is_3d.tmp", [](const StepArgs&) { par_is_3d(); }});
  t.add({43, "tvrpar.mod", [](const StepArgs&) { par_mod(); }});
  t.add({44, "tvrpar.nrp", [](const StepArgs&) { par_nrp(); }});
  t.add({47, "tvrpar.rst", [](const StepArgs&) { par_rst(); }});
  t.add({52, "opti_rep", [](const StepArgs&) { par_opti_rep(); }});
  t.add({56, "radial", [](const StepArgs&) { par_radial(); }});
  t.add({59, "inversion", [](const StepArgs&) { par_inversion(); }});
  t.add({60, "ccentre", [](const StepArgs&) { par_ccentre(); }});
  t.add({61, "chainezniv", [](const StepArgs&) { par_chainezniv(); }});
  t.add({63, "newfiz2", [](const StepArgs&) { par_newfiz2(); }});
  t.add({66, "chainezniv2", [](const StepArgs&) { par_chainezniv2(); }});
  t.add({67, "fermcont", [](const StepArgs&) { par_fermcont(); }});
  t.add({70, "proj3d", [](const StepArgs&) { par_proj3d(); }});
}
