// The offsetloops driver: modes, the level step and the run replacement.
#include "offsetloops/loops.h"

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/wfbdel.h"
#include "numeric/trterror.h"
#include "offsetloops/centre.h"
#include "offsetloops/chainage.h"
#include "offsetloops/courbe70.h"
#include "offsetloops/courbe9.h"
#include "offsetloops/courbe90.h"
#include "offsetloops/olfiles.h"
#include "offsetloops/tvrsel1.h"
#include "recio/transfer.h"
#include "recio/unit.h"


static const char sccs_id[] = "@(#)offsetloops\t1.1 12/26/26 TALVOR";

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

constexpr int COUNTER_UNIT = 10;
// Width of the resolved names handed to tvrcop.
constexpr int NAME_FIELD = 200;

// Reads the first list-directed integer of a $TMP file on the counter unit.
int read_int(std::string_view name) {
  const int unit = COUNTER_UNIT, mode = 1;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);
  // The status of the open is not looked at; a file that could not be opened shows up in the read
  // below.
  int v = 0;
  recio::read(unit) >> v;
  recio::close(unit);
  return v;
}

void write_int(std::string_view name, int v) {
  const int unit = COUNTER_UNIT, mode = 2;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);
  recio::write(unit) << v;
  recio::close(unit);
}

// A field's text without trailing blanks, at most PATH_MAX - 1 characters.
std::string name_of(const char* text, int len) {
  std::string s(text, static_cast<size_t>(len < 0 ? 0 : len));
  // The order matters: the text is cut at the first NUL before trailing blanks are removed, so
  // blanks standing before a NUL go as well. A field that is all blanks, or has a negative length,
  // gives an empty name.
  if (s.size() > PATH_MAX - 1) s.resize(PATH_MAX - 1);
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  const size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

// rename() replaces the target in one step; a missing source leaves the
// target removed, as after the delete-then-rename of the original order.
void replace(const std::string& target, const std::string& source) {
  if (std::rename(source.c_str(), target.c_str()) != 0) std::remove(target.c_str());
}

std::string resolved_field(std::string_view name) {
  // The name is resolved here because std::rename and std::remove in replace do not expand $TMP.
  // The blanks fill the field to the fixed width that tvrcop is given, and name_of strips them
  // again.
  std::string field(NAME_FIELD, ' ');
  int st = 0;
  resolve_name_f(name.data(), len_of(name), field.data(), NAME_FIELD, &st);
  return field;
}


}  // namespace

LoopMode choose_mode() {
  // With both boucle.tmp and courbe90.tmp present, the result is Loop.
  const bool boucle = exists("$TMP/boucle.tmp");
  const bool centre_m = exists("$TMP/centre.tmp");
  const bool c90 = exists("$TMP/courbe90.tmp");
  const bool c70 = exists("$TMP/courbe70.tmp");
  const bool sel = exists("$TMP/tvrsel2.tmp");
  if (boucle) return LoopMode::Loop;
  if (centre_m) return LoopMode::Centre;
  if (c90) return LoopMode::SegmentCentre;
  if (c70) return LoopMode::ZLevel;
  if (sel) return LoopMode::Selection;
  return LoopMode::Default;
}

LoopSteps program_steps() {
  LoopSteps s;
  s.incniv = incniv;
  s.centre = [] { centre(); };
  s.courbe9 = courbe9;
  s.chainage = chainage;
  s.courbe90 = courbe90;
  s.courbe70 = courbe70;
  s.tvrsel1 = tvrsel1;
  return s;
}

void run_mode(LoopMode mode, const LoopSteps& steps) {
  switch (mode) {
    case LoopMode::Loop:
      // The marker is tested only between passes: when incniv or the tracing deletes it, the rest
      // of that pass, including the file replacement, is still carried out. incniv has to come
      // first because the tracing takes its level from the counter.
      while (exists("$TMP/nbp")) {
        steps.incniv();
        steps.centre();
        steps.courbe9();
        steps.chainage();
        const std::string a = resolved_field("$TMP/outil803.res");
        const std::string b = resolved_field("$TMP/outil804.res");
        const std::string c = resolved_field("$TMP/diff1.res");
        const std::string d = resolved_field("$TMP/diff2.res");
        // The renames use up diff1.res and diff2.res, so this must follow the steps that read
        // them. The next pass finds their content under the outil803.res and outil804.res names.
        tvrcop(a.data(), NAME_FIELD, b.data(), NAME_FIELD, c.data(), NAME_FIELD, d.data(), NAME_FIELD);
      }
      break;
    case LoopMode::Centre:
      steps.centre();
      break;
    case LoopMode::SegmentCentre:
      steps.courbe90();
      steps.chainage();
      break;
    case LoopMode::ZLevel:
      steps.courbe70();
      break;
    case LoopMode::Selection:
      steps.tvrsel1();
      break;
    case LoopMode::Default:
      steps.courbe9();
      steps.chainage();
      break;
  }
}

void incniv() {
  // n keeps the value as read, not the one written. With m = 4 and a counter of 1, three passes
  // read 1, 2 and 3; the third meets n >= 3 and deletes the marker, after levels 1, 2 and 3 have
  // been traced. Without a counter file the first pass writes 1, so the second pass reads 1 again
  // and traces level 1 after level 0.
  int n = 1;
  if (exists("$TMP/indice.dat")) {
    n = read_int("$TMP/indice.dat");
    write_int("$TMP/indice.dat", n + 1);
  } else {
    write_int("$TMP/indice.dat", 1);
  }
  // Without a level count the marker is left alone here, and the loop goes on until another step
  // deletes it.
  if (!exists("$TMP/nb_c.tmp")) return;
  const int m = read_int("$TMP/nb_c.tmp");
  if (n >= m - 1) {
    const std::string_view name = "$TMP/nbp";
    int st = 0;
    wfbdel(name.data(), len_of(name), &st);
  }
}

void tvrcop(const char* a, int alen, const char* b, int blen, const char* c, int clen, const char* d,
            int dlen) {
  // Each pair is handled by itself: a failed first rename does not keep the second from being
  // tried.
  replace(name_of(a, alen), name_of(c, clen));
  replace(name_of(b, blen), name_of(d, dlen));
}

int offsetloops_main() {
  set_tvrsccs(sccs_id);
  run_mode(choose_mode(), program_steps());
  return 0;
}
