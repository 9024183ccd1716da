/*
 * Preparation steps get their common ground here: checked number conversions, the parameter set
 * with its 1-based items, the view window and file names, argument 2, and small control files. A
 * number that is not finite ends the run through step_stop instead of reaching a file. The ctl_
 * helpers that take values check them before they open anything, then use a temporary CtlFile that
 * closes itself. A file that can't be opened does not end the run: its writes are dropped.
 */
#include "parmprep/stepio.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/textfield.h"
#include "foundation/wfbdel.h"
#include "partdata/multvu.h"
#include "partdata/outildat.h"
#include "partdata/saturate.h"
#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)stepio\t1.1 12/26/26 TALVOR";

void check_values(std::initializer_list<CtlValue> values) {
  for (const CtlValue& v : values)
    if (v.real) step_real(v.r);
}

bool open_for_writing(int unit, std::string_view name, Open how) {
  // Wopen reports a failed open on the console, while the direct way only returns false.
  if (how == Open::Wopen) return WOPEN(&unit, name.data(), static_cast<int>(name.size()));
  const int mode = 2;
  int st = 0;
  opensq(&unit, name.data(), static_cast<int>(name.size()), &mode, &st);
  return st == 0;
}

// The value goes out in its own kind, because integer fields such as i4 and real fields such as
// f10.3 need matching items.
recio::Stmt& put(recio::Stmt& s, const CtlValue& v) {
  if (v.real) return s << v.r;
  return s << v.i;
}

}  // namespace

// ---- stop and numbers -------------------------------------------------------

void step_stop() {
  (void)sccs_id;
  recio::stop();
}

int step_int(float x) { return step_int(static_cast<double>(x)); }

int step_int(double x) {
  // NaN and infinities have no whole part, so they are stopped before the conversion.
  if (!std::isfinite(x)) step_stop();
  return saturate_trunc(x);
}

int step_div(int a, int b) {
  if (b == 0) step_stop();
  // The division is done in long long because the lowest int divided by -1 does not fit an int.
  return saturate_count(static_cast<long long>(a) / b);
}

int step_count(long long n) { return saturate_count(n); }

float step_real(float x) {
  if (!std::isfinite(x)) step_stop();
  return x;
}

// ---- the parameter set ------------------------------------------------------

StepSet::StepSet() {
  std::memset(values, 0, sizeof values);
  // Labels are blank-filled text without a terminating zero, hence blanks where the values get
  // zeros.
  std::memset(labels, ' ', sizeof labels);
}

namespace {
// Items count from 1, so item(1) is values[0]. An index below 1 is reported here, and tabchk gets
// the rest together with the upper bound.
void check_item(int k) {
  static const char routine[] = "parmprep";
  static const char table[] = "items";
  const int max = PAR_ITEMS;
  if (k < 1) {
    static const char msg[] = "Table items overflow, index=% < min=1";
    errfa1(routine, sizeof routine - 1, msg, sizeof msg - 1, &k);
  }
  tabchk(routine, sizeof routine - 1, table, sizeof table - 1, &max, &k);
}
}  // namespace

float& StepSet::item(int k) {
  check_item(k);
  return values[k - 1];
}

float StepSet::item(int k) const {
  check_item(k);
  return values[k - 1];
}

void StepSet::read() { lipar(values, labels, PAR_LABEL_LEN); }

void StepSet::write() const {
  // The whole set is checked first, so a bad value ends the run before ecrpar is called.
  for (float v : values) step_real(v);
  float copy[PAR_ITEMS];
  // ecrpar gets a copy, so whatever it does to the values does not reach this const set.
  std::memcpy(copy, values, sizeof copy);
  ecrpar(copy, labels, PAR_LABEL_LEN);
}

void step_require_loaded(const StepSet& set) {
  if (!set.loaded()) step_stop();
}

// ---- view window and names ----------------------------------------------

Window step_window(const StepSet& set) {
  Window w{set.item(13), set.item(14), set.item(15), set.item(16)};
  const int n = set.number();
  // limul gets the addresses of the four limits, which start as items 13 to 16 and stay so where
  // it changes nothing.
  limul(&n, &w.xmin, &w.xmax, &w.ymin, &w.ymax);
  return w;
}

std::string step_file(int n, const char* suffix) {
  std::vector<char> buf(PATH_MAX + 1, ' ');
  // A nonzero return gives an empty name, which callers treat as no file.
  if (outfil(&n, buf.data(), static_cast<int>(buf.size()), suffix, static_cast<int>(std::strlen(suffix))) != 0)
    return std::string();
  return textfield::str(buf.data(), static_cast<int>(buf.size()));
}

// ---- argument 2 -------------------------------------------------------------

namespace {
// Argument 2 as an internal file (a blank field when the row gave none).
recio::Internal arg_field(const StepArgs& args) {
  static const char blank[KEYWORD_LEN + 1] = "                    ";
  if (!args.arg2 || args.arg2len <= 0) return recio::Internal(blank, KEYWORD_LEN);
  return recio::Internal(args.arg2, args.arg2len);
}
}  // namespace

int step_arg_int(const StepArgs& args) {
  int v = 0;
  recio::read(arg_field(args)) >> v;
  return v;
}

float step_arg_real(const StepArgs& args, float if_blank) {
  // The default covers only a missing or blank argument; other text goes to the read. step_arg_int
  // has no such default.
  if (!args.arg2 || lenstr(args.arg2, args.arg2len) == 0) return if_blank;
  float v = 0.0f;
  recio::read(arg_field(args)) >> v;
  return v;
}

// ---- control files ------------------------------------------------------

bool WOPEN(const int* unit, const char* name, int namelen) {
  const int mode = 2;
  int st = 0;
  opensq(unit, name, namelen, &mode, &st);
  if (st == 0) return true;
  recio::write(recio::CONSOLE) << "erreur dans WOPEN de parmprep";
  // A negative length is shown as an empty name, since it would turn into a huge size.
  recio::write(recio::CONSOLE) << std::string_view(name, namelen < 0 ? 0 : static_cast<size_t>(namelen));
  return false;
}

CtlFile::CtlFile(int unit, std::string_view name, Open how) : unit_(unit) {
  open_ = open_for_writing(unit, name, how);
}

CtlFile::~CtlFile() { close(); }

void CtlFile::close() {
  // Clearing open_ makes a second close harmless. Without it the destructor could close the unit
  // after it was given to another file, as par_rpebc does with unit 10 after volume.close().
  if (open_) recio::close(unit_);
  open_ = false;
}

void CtlFile::list(std::initializer_list<CtlValue> values) {
  // The check comes before the test of open_, so a bad value ends the run even when the file did
  // not open.
  check_values(values);
  if (!open_) return;
  // One statement takes all the values, so they form a single record.
  recio::Stmt s = recio::write(unit_);
  for (const CtlValue& v : values) put(s, v);
}

void CtlFile::records(std::initializer_list<CtlValue> values) {
  check_values(values);
  if (!open_) return;
  for (const CtlValue& v : values) {
    // The statement lives for one turn of the loop, so {1, 2} gives two records where list gives
    // one.
    recio::Stmt s = recio::write(unit_);
    put(s, v);
  }
}

void CtlFile::formatted(const recio::Format& fmt, std::initializer_list<CtlValue> values) {
  check_values(values);
  if (!open_) return;
  recio::Stmt s = recio::write(unit_, fmt);
  for (const CtlValue& v : values) put(s, v);
}

void ctl_list(int unit, std::string_view name, Open how, std::initializer_list<CtlValue> values) {
  // Checked here as well as in list, because the file is opened before list runs and a bad value
  // would leave it emptied.
  check_values(values);
  CtlFile(unit, name, how).list(values);
}

void ctl_records(int unit, std::string_view name, Open how, std::initializer_list<CtlValue> values) {
  check_values(values);
  CtlFile(unit, name, how).records(values);
}

void ctl_formatted(int unit, std::string_view name, Open how, const recio::Format& fmt,
                   std::initializer_list<CtlValue> values) {
  check_values(values);
  CtlFile(unit, name, how).formatted(fmt, values);
}

// Opening and closing without a write leaves an empty file whose presence is the flag.
void ctl_flag(int unit, std::string_view name, Open how) { CtlFile(unit, name, how).close(); }

void ctl_flag_if(int unit, std::string_view name, Open how, bool test) {
  int st = 0;
  // The old flag goes first, so after a false test none remains from an earlier run.
  wfbdel(name.data(), static_cast<int>(name.size()), &st);
  if (test) ctl_flag(unit, name, how);
}
