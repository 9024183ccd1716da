// Name expansion: "$NAME", "$(NAME)", "${NAME}" insert a variable, "?NAME",
// "?(NAME)", "?{NAME}" insert a path list; "$$" and "??" give the plain
// characters; inserted text is expanded again. The expfile forms then fold
// every run of directory separators into one "/".
#pragma once

// Core, in place on a blank-padded field of len characters. The result holds
// at most len - 1 characters (the last position stays blank). Status 0,
// WF_UNDEF (an undefined reference was replaced), WF_SYNTAX (unclosed
// bracket, or references nested too deep), WF_TOOSMALL or WF_NOMEM; on the
// last three the field is left unchanged.
void expchaine(char* buffer, int* status, int len);

// Direct form: text NUL-terminated inside a buffer of size characters;
// expanded in place and terminated again. Returns the status.
int expchaine_c(char* text, int size);

// By-reference form: copies text (trailing blanks cut) blank-padded into
// buffer and expands it there; WF_TOOSMALL when the text does not fit.
void expchaine_f(const char* text, int textlen, char* buffer, int buflen, int* status);

// expchaine followed by separator normalisation (status 0 or WF_UNDEF from
// the expansion; WF_TOOSMALL when the normalised text does not fit).
void expfile(char* buffer, int* status, int len);

// Direct form of expfile; WF_TOOLONG (text untouched) unless
// strlen(text) <= size - 2.
int expfile_c(char* text, int size);

// By-reference form of expfile.
void expfile_f(const char* text, int textlen, char* buffer, int buflen, int* status);

// Deepest nesting of references inside inserted values; a deeper chain
// (a variable that refers back to itself) ends with WF_SYNTAX.
constexpr int EXPAND_MAX_DEPTH = 32;

// The reports of the windowed programs (for the whole process): a "$$" that
// finds no space left is reported like "??", " expchaine(<text>) : buffer
// too small !" (the "%80s..." form for a text longer than 80 characters).
// Sets the switch to (flag != 0), returns the previous setting; off at start.
int expand_windowed_reports(int flag);
