// Text-field routines of the numerical modules. Every text is a fixed-length
// blank-padded field passed as a pointer and its length; only the blank
// counts as trailing fill (a tab does not). Numbers are passed by pointer.
#pragma once

// Position of the last non-blank character, 0 for a blank field.
int lenstr(const char* text, int len);

// The character with "a" to "z" changed to "A" to "Z".
char upchar(char c);

// Upper-cases the field up to lenstr.
void upcase(char* text, int len);

// Removes count characters at position start (1-based); the rest moves left
// and the end is filled with blanks. Nothing for count <= 0 or a start
// outside the field.
void delchr(char* text, int len, const int* start, const int* count);

// Removes the leading blanks (a blank field stays blank).
void ljust(char* text, int len);

// Removes every blank and every control character (below the blank); the
// remaining characters move left, the rest is blanked; newlen receives their
// number.
void squeez(char* text, int len, int* newlen);

// True for "0" to "9".
bool isdigt(char c);

// Number syntax of the text up to lenstr, leading blanks skipped: an optional
// sign and digits; with real != 0 also one decimal point before the exponent
// and one exponent letter E or D, which a sign may follow. True only when a
// digit stands before the exponent letter ("1E" passes, "E5" does not).
bool isnumb(const char* text, int len, const int* real);

// The number of characters of n written in 9 columns, as "1" to "9" (a minus
// sign counts); a number that needs more than 9 columns fills all 9 with
// asterisks and so gives "9".
char ndigc(const int* n);

// n as exact decimal text (leading "-" when negative), left-justified and
// blank-padded in the field (10 characters in the original calling
// convention). Returns the text's length, or WF_TOOSMALL (field blanked)
// when it does not fit.
int itoch(const int* n, char* text, int len);

// x with d decimals as left-justified text, blank-padded in the field (30
// characters in the original calling convention); formatted by realtxt in 30
// columns.
void rtoch(const float* x, const int* d, char* text, int len);

// The text up to lenstr read as a hexadecimal number (no validation; the
// arithmetic wraps like the original 32-bit integer).
int hexint(const char* text, int len);

// Splits the text (up to lenstr) into words separated by blanks or control
// characters. words is an array of n fields of wordlen characters each; each
// word is cut or blank-padded to its field; fields after the last word (up to
// n) are blanked; count receives the number of words.
void getwrd(const char* text, int len, const int* n, char* words, int wordlen, int* count);

// The name of a side file of tool path number n: "$TVRZONE/outil" + number
// text + suffix ("$TMP/outil" + suffix for n = 0), resolved and stored
// left-justified, blank-padded in the field. The suffix is the whole suffix
// field, blanks included. Returns 0 when the name was built (whether or not
// the file exists); WF_UNDEF (field blanked) when the directory variable is
// not defined; WF_TOOSMALL (field blanked) when the name does not fit.
int outfil(const int* n, char* name, int namelen, const char* suffix, int suffixlen);

// Display text of a tool path number: "(i5)" of n for n <= 10000, else
// n mod 10000, the separator and n div 10000 as "(i3,a2,i2)"; then every
// blank is removed. The field is blank-padded.
void numout(const int* n, const char* sep, int seplen, char* text, int len);
