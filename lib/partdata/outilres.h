// The tool path file outil<N>.res ($TMP/outil.res for number 0): a header
// line (tool dimension, an integer, 0, 0) and one record per tool position
// (X, Y, Z and a move code), in 10, 10, 10 and 6 columns, lines ended by
// CR LF. The file is written and read on a record unit chosen by the caller,
// who also closes it.
#pragma once

// Move codes.
constexpr int MOVE_RAPID = -1001;
constexpr int MOVE_APPROACH = -1002;
constexpr int MOVE_CUT = -1003;
constexpr int MOVE_MARKER = -1004;  // X = Y = Z = 99999.0

// Opens the file on the unit for writing (replacing an existing file; an
// open failure is fatal) and writes the header: the dimension with 2
// decimals, the integer, 0 and 0. A failed write is fatal.
void crfres(const int* unit, const char* name, int namelen, const int* ival, const float* dim);

// crfres on the file of tool path n (outfil with ".res").
void crfresn(const int* unit, const int* n, const int* ival, const float* dim);

// Writes one record: "(3F10.3,I6)" when Z < 90000 and X, Y, Z > -10000,
// else the same layout with 2 decimals. A failed write is fatal.
void ecores(const int* unit, const float* x, const float* y, const float* z, const int* code);

// Opens the file of tool path n for reading and reads the header; ival = -1
// and dim = -1.0 when the open or the read fails.
void ouvres(const int* unit, const int* n, int* ival, float* dim);

// Reads one record list-directed; end = 0 when four values were read, 1 at
// end of file or on a read error.
void lires(const int* unit, float* x, float* y, float* z, int* code, int* end);
