// Text dumps of a level and the reader of hand-made contours, in the tool
// path record layout. No roughing run calls them; they are for looking at a
// level in a tool path viewer and for feeding one in by hand.
//
// The dump files are written in the current directory, created anew by each
// call through open_stream (mode "w": CR LF lines; a file that cannot be
// opened ends the program with open_stream's message). Layout: the header
// "%10.3f%10d%10d%6d" with 5.0, 0, 0, 0; then one record
// "%10.3f%10.3f%10.3f%6d" (X, Y, Z, code) per flattened point; after each
// contour the separator 99999.0, 99999.0, 99999.0 with code 9999.
//
// Every curve is flattened at 0.01 and all its points are written, so the
// point shared by two curves appears twice.
#pragma once

#include "zrough/geomlist.h"

// The colour codes of o1.res, in cycle order.
constexpr int DUMP_COLOURS[5] = {-1010, -1011, -1012, -1013, -1003};

// Advances the process-wide colour position (0 at start, 4 wraps to 0) and
// returns the code at the new position: the first curve of the process gets
// -1011. Every dump advances it once per curve, also those that write -1003.
int next_dump_colour();
// The position now (0 to 4).
int dump_colour_position();
// Back to position 0 (for tests).
void reset_dump_colour();

// "\n STOCKAGE DU NIVEAU DANS LE FICHIER o1.res : \n" on standard output,
// then o1.res: every contour at the level's height, each curve's points with
// the curve's colour.
void write_level_o1(Level& lv);
// "\n STOCKAGE DU NIVEAU DANS LE FICHIER o3.res : \n", then o3.res: the
// contours order[0..last] (cyclic indices) in that order, at height 30.0,
// code -1003.
void write_level_o3(Level& lv, int last, const int* order);
// "\n STOCKAGE DU NIVEAU DANS LE FICHIER o1.res : \n" (the system's own
// line, naming o1.res), then c2d.res: as o1.res with code -1003.
void write_level_c2d(Level& lv);

// Reads c.res from the current directory into the level. The file is text:
// a header "%f %d %d %d", then records "%f %f %f %d" (x, y, z, code), lines
// ending in LF or CR LF. The level is emptied (its height, geometry type
// and drilling point kept) and refilled: a contour starts at its first
// record; each later record adds the straight curve from the record before
// when the two differ in x, y or z; a record with x >= 99999 ends the
// contour, which is appended when it has curves. Reading stops at the first
// record that does not give four values (or at a header that does not); the
// contour then in hand is appended when it has curves. Returns the number
// of contours appended, or -1 when c.res cannot be opened: the level is
// then left as it was.
int read_level_c(Level& lv);
