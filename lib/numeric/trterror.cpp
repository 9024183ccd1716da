/*
 * Brackets a program run with a marker file, so that the next start can tell whether the previous
 * run reached its normal end. trtdeb looks for a leftover marker and then writes a new one, trtfin
 * deletes it, and trterr reports and stops with the marker still in place. The entries share the
 * identity buffer and the started flag, plain process-wide variables without locking. The identity
 * has to be set before trtdeb, because the marker takes its text at that moment.
 */
#include "numeric/trterror.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/charfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/textfield.h"
#include "foundation/wfbdel.h"
#include "numeric/osfuncs.h"
#include "recio/format.h"
#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)trterror\t1.1 12/26/26 TALVOR";

// Holds zero bytes until ident() blanks it on first use, so the code reaches it through ident()
// and not directly.
char identity[TVRSCCS_LEN];
bool identity_set = false;
// Makes a second trtdeb of the same phase return at once; otherwise it would take this run's own
// marker for one left by a failed run.
bool started = false;

const char kMarker[] = "$TMP/erreur.tmp";
const char kJournal[] = "$TMP/journal";
const char kLog[] = "$TMP/tvrerror.prg";

constexpr int len_of(const char* s) { return static_cast<int>(std::char_traits<char>::length(s)); }

char* ident() {
  if (!identity_set) {
    std::memset(identity, ' ', sizeof identity);
    identity_set = true;
  }
  return identity;
}

std::string_view ident_trimmed() { return textfield::view(ident(), TVRSCCS_LEN); }

void remove_file(const char* name) {
  int st = 0;
  wfbdel(name, len_of(name), &st);
}

bool marker_exists() { return fexist(kMarker, len_of(kMarker)); }

// Writes the marker; false when it cannot be opened.
bool put_marker() {
  const int unit = lunfre();
  const int mode = 2;
  int st = 0;
  opensq(&unit, kMarker, len_of(kMarker), &mode, &st);
  if (st != 0) return false;
  (recio::write(unit) << ident_trimmed()).end(recio::Catch::All);
  recio::close(unit);
  return true;
}

// Prints the leftover marker's first record and stops.
[[noreturn]] void refuse_to_run() {
  recio::write(recio::CONSOLE) << "A previous error has been detected. Previous program was:";
  const int unit = lunfre();
  const int mode = 1;
  int st = 0;
  opensq(&unit, kMarker, len_of(kMarker), &mode, &st);
  // The marker's record is at most one blank plus the 80 identity characters, so 150 takes it
  // whole.
  char text[150];
  std::memset(text, ' ', sizeof text);
  static const recio::Format fa("(a)");
  // A failed read may leave part of the field filled, so it is blanked again and the test below
  // turns it into <unknown>.
  if ((recio::read(unit, fa) >> recio::field(text, sizeof text)).end(recio::Catch::All) != 0)
    std::memset(text, ' ', sizeof text);
  std::string shown(textfield::view(text, sizeof text));
  if (lenstr(text, sizeof text) == 0) shown = "<unknown>";
  recio::write(recio::CONSOLE) << ("- " + shown);
  recio::close(unit);
  recio::stop();
}

// The three records of an error report on one unit (the console included).
void report_records(int unit, const int* number, std::string_view text, const int* hms,
                    const int* dmy) {
  static const recio::Format fdate("(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)");
  // I4 right-justifies: number 7 gives " Error number    7 : ".
  static const recio::Format fnum("(A,I4,A,A)");
  static const recio::Format fprog("(A,A)");
  recio::write(unit, fdate) << dmy[0] << dmy[1] << dmy[2] << hms[0] << hms[1] << hms[2];
  recio::write(unit, fnum) << " Error number " << *number << " : " << text;
  recio::write(unit, fprog) << " in program : " << ident_trimmed();
}

// Opens the protocol log for appending; prints the failure record and gives
// -1 when it cannot.
int open_log() {
  const int unit = lunfre();
  const int mode = 3;
  int st = 0;
  opensf(&unit, kLog, len_of(kLog), &mode, &st);
  if (st != 0) {
    recio::write(recio::CONSOLE) << "Error opening tvrerror.prg. " << st << unit;
    return -1;
  }
  return unit;
}

}  // namespace

const char* tvrsccs() { return ident(); }

void set_tvrsccs(const char* text, int len) {
  textfield::store_cut(ident(), TVRSCCS_LEN, std::string_view(text, len < 0 ? 0 : static_cast<size_t>(len)));
}

void set_tvrsccs(std::string_view text) {
  textfield::store_cut(ident(), TVRSCCS_LEN, text);
}

void trtdeb(const int* mode) {
  (void)sccs_id;
  if (started) return;
  started = true;
  // Done before the marker test, so the journal goes even when the run is then refused.
  remove_file(kJournal);
  if (*mode != 1 && marker_exists()) refuse_to_run();
  if (!put_marker()) {
    recio::write(recio::CONSOLE) << std::string_view(ident(), TVRSCCS_LEN);
    recio::write(recio::CONSOLE) << "Cannot open erreur.tmp";
    recio::stop();
  }
}

// A normal end also re-arms the start: the next phase of the same process
// (or an error report's own start) puts the marker in place again, so that
// a failure of a later phase is seen by the next program.
void trtfin(const int* /*unused*/) {
  remove_file(kMarker);
  started = false;
}

void trtfin2(const int* unused) { trtfin(unused); }

void trterr(const int* number, const char* text, int len) {
  const int one = 1;
  trtdeb(&one);
  int hms[3], dmy[3];
  // Time and date are taken once, so that the console and the log carry the same stamp.
  ostime(hms);
  osdate(dmy);
  const std::string_view msg = textfield::view(text, len);
  recio::write(recio::CONSOLE) << "*** The following error(s) occurred ***";
  // The console gets its copy before the log is opened, so a log that cannot be opened does not
  // lose the report.
  report_records(recio::CONSOLE, number, msg, hms, dmy);
  const int unit = open_log();
  if (unit >= 0) {
    report_records(unit, number, msg, hms, dmy);
    recio::close(unit);
  }
  recio::stop();
}

void trtlog(const char* text, int len) {
  const std::string_view msg = textfield::view(text, len);
  recio::write(recio::CONSOLE) << msg;
  const int unit = open_log();
  if (unit < 0) return;
  recio::write(unit) << msg;
  recio::close(unit);
}

void trtnom(const int* mode, const char* text, int len) {
  char* id = ident();
  // n is the limit for the new text: with n = 20 a text of 30 characters is cut to 20, one of 5
  // leaves 15 blanks, and a blank identity (n = 0) takes nothing.
  const int n = lenstr(id, TVRSCCS_LEN);
  std::memset(id, ' ', static_cast<size_t>(n));
  int m = lenstr(text, len);
  if (m > n) m = n;
  if (m > 0) std::memcpy(id, text, static_cast<size_t>(m));
  trtdeb(mode);
}

void trt_reset_for_tests() {
  // Only the memory state is reset; files on disk stay as they are.
  started = false;
  std::memset(ident(), ' ', TVRSCCS_LEN);
}
