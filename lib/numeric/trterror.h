// Error protocol of the numerical programs (relinker, parmprep, xysweep,
// offsetloops). The programs of a finishing sequence tell each other that
// a run failed through a marker file, not through their exit codes (every
// stop ends with exit code 0):
//
//   $TMP/erreur.tmp   the marker: one list-directed record, a blank and the
//                     program identity without trailing blanks, CR LF. It
//                     exists from the start of a run until its normal end.
//   $TMP/journal      deleted at every start, nothing else.
//   $TMP/tvrerror.prg the protocol log, appended to by error reports (three
//                     formatted records) and log lines (one list-directed
//                     record); opened and closed for every write.
//
// A typical main program:
//
//   set_tvrsccs("@(#)relinker\t1.1 01/01/00 TALVOR VERSION");
//   int zero = 0;
//   trtdeb(&zero);                 // stops when the previous run failed
//   ... work; on an error:  trterr(&number, text, len);   (does not return)
//   trtfin(&zero);                 // normal end: the marker goes
//
// Every argument is passed by address; texts are blank-padded fields with
// their lengths.
#pragma once

#include <string_view>

// Width of the program identity field.
constexpr int TVRSCCS_LEN = 80;

// The program identity: one process-wide field of TVRSCCS_LEN characters,
// blank-padded, not NUL-terminated; all blank until a program sets it.
const char* tvrsccs();
// Replaces the identity by the text (its first TVRSCCS_LEN characters),
// blank-padded.
void set_tvrsccs(const char* text, int len);
void set_tvrsccs(std::string_view text);

// Start. The first call of a process deletes $TMP/journal; then, unless
// mode is 1, a leftover marker makes it print
//   " A previous error has been detected. Previous program was:"
//   " - <first record of the marker, or <unknown> when blank or unreadable>"
// and stop (exit code 0, the marker stays). Otherwise it writes the marker.
// When the marker cannot be created it prints the identity (all 80
// characters) and "Cannot open erreur.tmp" and stops. Every later call in
// the same process does nothing until a normal end re-arms it.
void trtdeb(const int* mode);

// Normal end: deletes $TMP/erreur.tmp (every call, started or not) and
// re-arms the start, so that the next start of the process (a later phase,
// or the start inside an error report) acts again. The argument is not used.
void trtfin(const int* unused);
// Second entry of trtfin.
void trtfin2(const int* unused);

// Error report: trtdeb(1), which writes the marker unless this phase has
// started already (an existing marker is left as it is); prints " *** The following error(s) occurred ***"
// and the three records
//   "(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)"  day, month, year, h, m, s
//   "(A,I4,A,A)"  " Error number ", number, " : ", text without trailing blanks
//   "(A,A)"       " in program : ", identity without trailing blanks
// appends the same three records to $TMP/tvrerror.prg (or prints
// " Error opening tvrerror.prg. " with the open status and the unit), and
// stops (exit code 0). The marker stays.
[[noreturn]] void trterr(const int* number, const char* text, int len);

// Log line: prints the text without trailing blanks as a list-directed
// record and appends the same record to $TMP/tvrerror.prg (or prints the
// " Error opening tvrerror.prg. " record). Returns.
void trtlog(const char* text, int len);

// Overwrites the first n characters of the identity (n its length without
// trailing blanks) with the text, at most min(n, text length) characters,
// then trtdeb(mode).
void trtnom(const int* mode, const char* text, int len);

// Clears the started flag and blanks the identity (tests only).
void trt_reset_for_tests();
