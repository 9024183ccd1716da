// The tool parameter set (tbpar): 140 single-precision values and 140 labels
// (blank-padded fields of lablen characters each, stored one after the
// other). Item i is at index i - 1. Item 1 = 0 marks a set that is not
// loaded: every read failure sets it.
//
// Files ($TMP/outil.par, outil<N>.par in the workzone) hold exactly 140 lines
// ended by CR LF (LF alone is accepted when reading): a number item as
// "(F14.5,A,I3,A,A)" (value, "   : ", item number, blank, label text), a
// text item as "(I3,' :',A)".
//
// Lengths are converted between file units and working units with the
// workzone's length factor and gap (liunite).
#pragma once

#include "partdata/fort2c.h"

// Item kinds.
constexpr int TB_PLAIN = 0;
constexpr int TB_LENGTH = 1;
constexpr int TB_TEXT = 2;

// Kind of item i (1 to 140); TB_PLAIN outside that range.
int tbkind(int item);

// Label line of number item i (1 to 140): 0 for none, -1 for a text item.
int tblabel_line(int item);

// Reads $TMP/outil.par and converts it to working units (liparu with N = 0).
// When the file cannot be opened, item 1 becomes 0 and nothing else of the
// set is changed (no conversion either).
void lipar(float* values, char* labels, int lablen);

// Writes $TMP/outil.par from a copy of the set converted to file units; the
// caller's set is not changed, except that item 1 becomes 0 when the file
// cannot be written. Returns 0, or the failure status (WF_NOCREATE, WF_UNDEF
// when the file name cannot be built, WF_WRITE).
int ecrpar(float* values, const char* labels, int lablen);

// Reads the file of tool path n (outfil with ".par"; n = 0: $TMP/outil.par),
// no unit conversion. Returns 0 when the whole file was read, else the
// failure status (item 1 is then 0).
int liparn(const int* n, float* values, char* labels, int lablen);

// Writes the file of tool path n, no unit conversion. Item 44 of the set
// becomes 3.0. The file is replaced whole: the new lines go to a temporary
// that takes its place only when every line and the close succeeded. On
// any failure (open, a line, the close) the old file is kept, item 1
// becomes 0 and the failure status is returned; else 0.
int ecrparn(const int* n, float* values, const char* labels, int lablen);

// liparn, then tbscal (the conversion is skipped when the file could not be
// opened).
int liparu(const int* n, float* values, char* labels, int lablen);

// tbunsc, then ecrparn.
int ecrparu(const int* n, float* values, const char* labels, int lablen);

// Reads or writes a set from or to a named file, no unit conversion. The
// name is resolved first (variables and path lists expanded, as for every
// file name of the library); a name that cannot be resolved into a file
// name gives item 1 = 0 and its status. ecrparf replaces the file whole and
// fails as ecrparn does.
int liparf(const char* name, int namelen, float* values, char* labels, int lablen);
int ecrparf(const char* name, int namelen, float* values, const char* labels, int lablen);

// To working units: item 10 + gap, then (when the factor is not exactly 1)
// every length item times the factor.
void tbscal(float* values);

// To file units: item 10 - gap x factor, then (when the factor is not
// exactly 1) every length item divided by the factor.
void tbunsc(float* values);

// Reads the 140 lines from an open text-file slot (after tbclr). End of file
// stops quietly; a read error or an unreadable number sets item 1 to 0 and
// stops. Returns 0, or the status that stopped the reading.
int tbread(const int* slot, float* values, char* labels, int lablen);

// Writes the 140 lines to an open text-file slot; item 44 becomes 3.0 first.
// Returns 0, or the status of the first line that could not be written.
int tbwrit(const int* slot, float* values, const char* labels, int lablen);

// Every value 0, every label blank.
void tbclr(float* values, char* labels, int lablen);

// The file line of one item as tbwrit writes it (without its line end).
// For tests and tools that show a set.
void tbline(int item, float value, const char* label, int lablen, char* line, int size);
