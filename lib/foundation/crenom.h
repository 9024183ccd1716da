// Names of the per-tool-path files: "outil" + tool path number text + suffix,
// in the workzone ($TVRZONE) or, for number 0, in the temporary directory
// ($TMP).
//
// A tool path number is n + 10000 * m: n (1 to 9999) is the tool path, m
// (0 or more) an optional sub-number. Its text is "%d" of n when m is 0,
// "%d.%d" of (n, m) otherwise; number 0 has the empty text.
//
// The results live in static areas and stay valid until the same routine is
// called again (tool_numtext keeps a ring of 5 results). Not re-entrant.
#pragma once

#include <string>

// The number text of a tool path number (ring of 5 results).
const char* tool_numtext(int number);

// The same text as a string of its own (no static area involved).
std::string tool_number_text(int number);

// "outil" + number text + suffix (suffix may be NULL).
const char* tool_basename(int number, const char* suffix);

// "$TVRZONE/<base name>" ("$TMP/<base name>" for number 0), expanded and with
// its directory separators normalised. When status is not NULL it receives 0,
// or the expansion's failure: WF_UNDEF (the directory variable is not
// defined), WF_TOOLONG or WF_TOOSMALL; on a failure the result is the empty
// text, never a name built from an undefined variable.
const char* tool_path(int number, const char* suffix, int* status = nullptr);

// The tool path number that a file name or path names: the text after the
// last "outil" of its last component, parsed as "%d.%d" (first + 10000 *
// second; 0 for a part that does not parse). "outil12.3.res" gives 30012.
int tool_number(const char* name);
