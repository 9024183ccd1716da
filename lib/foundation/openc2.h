// Text-file slots: 100 numbered slots (0 to 99) holding files opened through
// the C library in binary mode, read and written line by line. A written line
// ends with CR LF; a read line keeps no CR or LF (LF alone is accepted).
// Also realtxt, the fixed-width formatting of a real number.
#pragma once

#include <cstdio>

constexpr int CF_SLOTS = 100;

// Open modes (absolute value of mode): 0 "r+b" read and write an existing
// file, 1 "rb" read, 2 "w+b" create or truncate, 3 "a+b" append.
//
// Status: 0; WF_BADMODE (|mode| > 3); WF_NOCREATE (mode 2, cannot create);
// WF_NOTOPEN (cannot open, other modes); WF_FAIL when every slot is taken
// (the file is closed again). On a failure slot is -1. The name is used as
// given (no expansion): callers resolve it first.
//
// Mode 2 writes a file whole: the lines go to a temporary file in the same
// directory (platform/replace.h) that takes the name's place at a close
// without failure. Until then the old file stays as it was, and it is kept
// after any failed write or close.
void cfopen(int* slot, const char* name, int namelen, const int* mode, int* status);
int cfopen_c(int* slot, const char* name, int mode);

// Closes the slot's file and frees the slot: 0; WF_NOTOPEN when the close
// fails (the stream is released all the same, so the slot is freed too),
// when an earlier write to the file failed (the file is not complete), when
// a mode 2 file cannot take its name's place, or when the slot holds no
// file; WF_BADUNIT for a slot number outside 0 to 99.
void cfclose(const int* slot, int* status);
int cfclose_c(int slot);

// Writes the text as one line followed by CR LF. The field form cuts trailing
// blanks but keeps at least one character (a blank field writes one blank).
// Status 0, WF_WRITE (short write), WF_NOTOPEN, WF_BADUNIT.
void cfputs(const int* slot, const char* text, int len, int* status);
int cfputs_c(int slot, const char* text);

// Reads one line. Status 0; WF_EOF (nothing left); WF_READ (read error, or
// a last line without a line end, which is still delivered); WF_TOOLONG (the
// line does not fit: the rest stays for the next call); WF_NOTOPEN,
// WF_BADUNIT. The field form reads through a 1024-byte buffer and pads the
// field with blanks; the direct form NUL-terminates into size bytes.
void cfgets(const int* slot, char* text, int len, int* status);
int cfgets_c(int slot, char* buffer, int size);

// Stores an open file in the first empty slot and returns the slot number,
// or -1 when all are taken.
int cfslot(FILE* file);

// Formats x with d decimals (fixed point, always with a decimal point),
// right-justified in the first w - 1 columns of the field; column w is a
// blank. When the number needs more than w - 1 columns those columns hold
// asterisks. out receives the formatted value read back (x rounded to d
// decimals). Never writes beyond the w characters of the field.
void realtxt(const float* x, const int* d, char* text, int w, float* out);
