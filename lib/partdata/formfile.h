// Direct-access formatted text files on ten logical units (0 to 9).
//
// Every line of such a file has the length of its first line (line end
// included); fields are separated by blanks, commas or tabs, and their
// number must equal the number of conversions of the format given at open
// (each "%" not followed by another "%"; "%%" is a plain "%"). Records are
// converted field by field with those scanf-style conversions.
//
// Messages go to standard output, each followed by a line end.
#pragma once

constexpr int DF_UNITS = 10;

// The first unit that is not busy, else -1.
int frelun();

// Opens file on unit with the format: 0, or -4 invalid unit, -1 busy unit,
// -2 the file cannot be opened, -7 its first line cannot be read, -3 the
// first line's field count differs from the format's conversion count.
int Opendf(int unit, const char* file, const char* format);

// 0, or -4 invalid unit, -5 unit not opened.
int Closedf(int unit);

// The record length, or -4, -5.
int Rlendf(int unit);

// Reads record n (from 1) into one pointer per conversion (none for a
// suppressed "%*" conversion), stopping at the first field that does not
// convert: 0, or -4, -5, -6 the record cannot be reached, -7 it cannot be
// read. Reading the record after the last one read needs no seek.
int Readdf(int unit, int n, ...);
