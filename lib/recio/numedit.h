// Number editing of the record I/O layer: the texts of the I, F, E, D, G
// edit descriptors and of list-directed values, and the reading of number
// fields. Used by the transfer statements (not for use outside lib/recio).
//
// Rounding is to nearest with ties away from zero, on the exact binary
// value.
#pragma once

namespace recio::numedit {

// Room for any text these routines produce.
constexpr int BUF = 640;

// The edited text (without the leading blanks of the field) in buf and its
// length, or -1 when it does not fit in w columns (the field is then
// written as w asterisks).
int edit_int(long long v, int w, int m, bool plus, char* buf);
int edit_f(double x, int w, int d, bool plus, char* buf);
int edit_e(double x, int w, int d, int e, char letter, bool plus, char* buf);
// G editing; the text includes the trailing blanks of its F form.
int edit_g(double x, int w, int d, int e, bool plus, char* buf);

// List-directed value texts, right-justified in their columns: int 11,
// float (6 digits) 15, double (15 digits) 24. Returns the length (the
// width, or more for a text that does not fit).
int list_int(int v, char* buf);
int list_real(double x, int digits, int width, char* buf);

// Field reading. Blanks are ignored (as zeros when blank_zero is set, after
// the first non-blank); an all-blank field is 0. A real field without a
// decimal point has d implied decimals; an exponent (E, D or Q, or a sign
// alone) may follow. False when the text is not a number of that kind or
// is out of range.
bool read_int(const char* s, int n, bool blank_zero, int* out);
bool read_real(const char* s, int n, int d, bool blank_zero, float* out);
bool read_real(const char* s, int n, int d, bool blank_zero, double* out);

}  // namespace recio::numedit
