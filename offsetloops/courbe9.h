// Boundary tracing from section runs: the ends of the runs of one level
// ($TMP/diff1.res on lines of constant X, $TMP/diff2.res on lines of
// constant Y) are linked, point to neighbouring point, into the pieces of
// curves of the level's curve file ($TMP/c<level>, see courbe.h); the points
// no piece takes go to $TMP/residu.tmp. Large inputs are loaded in bands of
// X lines.
//
// Inputs in $TMP: opt01 (first real: the trace step d, which must be
// positive), indice.dat (level = its integer - 1), diff1.res, diff2.res
// (header (E, w2, 0), then per run a separator, its first point, its last
// point, a separator), the border files bordx1 .. bordy2 and the markers
// bord.tmp (trace the border files instead of the runs), grille.dat (keep
// isolated points), dbug.dat (extra console lines).
//
// Outputs: the curve file (header (first header value of the last run file
// read, integer 0); each piece its points and a separator (99999, 99999, s)
// with s = +-1; the two pieces of a start follow each other, the second
// with -s); residu.tmp (header (2.0, integer 0), a separator, then each
// free point twice and a separator (99999, 99999, 99999)). A level that
// traces nothing deletes the loop marker $TMP/nbp. The work files
// $TMP/tvrdx9.res and tvrdy9.res live for the call only.
//
// Stops (through the error protocol, exit code 0): a run section of more
// than 10000 points ("procedure section variable sec"), a border file of
// more than 150000 points in bord.tmp mode ("procedure lecture_b variable
// seg"), a band that cannot advance ("procedure bande variable seg"); all
// error number 100. A missing opt01, indice.dat, diff1.res or diff2.res, or
// a step that is not positive, is a run-time error (exit code 1).
#pragma once

#include <span>
#include <string>

#include "offsetloops/courbe.h"

// The module's version line, put into the program identity by courbe9.
const char* courbe9_version();

// Capacity of the run section buffer of lecsec9.
constexpr int SEC_MAX = 10000;

// Record length in bytes of the run work files.
constexpr int RUN_RECL = 32;

// Traces the level (the whole tracing step of the default and loop modes).
void courbe9();

// Reads one section from the unit: points are records with x at most
// 99998.0; leading separators are skipped; the first separator after a point
// ends the section; the end of the file (or a record that is not three reals)
// sets end. n is the section's number of points, stored from point 1 of sec.
void lecsec9(int unit, std::span<float> sec, int& n, int& end);

// Builds the direct work file `work` (32-byte records on unit 1: record 1
// the real 2.0 while it is written, then the integer number of the last
// record; record r >= 2 the first and last point of run r - 1) from the run
// file `runs` (read on unit 10). last := the number of the last record (0
// and no work file when the run file does not exist); header := the first
// value of the run file's header record.
void prepdir(const std::string& work, int& last, const std::string& runs, float& header);

// Loads the four border files as the four lists (unit 1).
void lecture_b(Seg& s);

// State of the band loop: q X lines per band, the next X record, the upper
// limit of the previous band (-99999 before the first).
struct BandState {
  int q = 0;
  int next = 2;
  float prev_xmax = -99999.0f;
};

// Loads the band that starts at record band.next: X records while their x
// stays within x_f + q d - 0.01 (plus the first one beyond, which starts the
// next band), the Y run ends whose x lies in the band, leaving out points on
// the border files. A list that would overflow restarts the band with a
// smaller q ("TAB:" console line); a band that could not advance is error
// report 100 "procedure bande variable seg".
void bande(Seg& s, BandState& band, bool dbug, const Border& b, int nx, int ny, float d);

// Writes every free point of the four lists twice and a separator to the
// residue file (unit 2); with dbug the console line
// "nombre de points non utilises: " with the number written and the total.
void ecrres(const Seg& s, bool dbug);
