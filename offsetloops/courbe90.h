// Tracing through segment centres: the centre points of narrow runs that
// the centre step left in $TMP/segx.res (lines of constant X) and
// $TMP/segy.res (lines of constant Y) are linked into the pieces of the
// level's curve file, as the boundary tracing links run ends (courbe9.h),
// with two lists only: X1 (the X centre points) and Y1 (the Y centre
// points); the cross list of each is the other.
//
// Inputs in $TMP: opt01 (trace step d), indice.dat (level = n - 1),
// segx.res, segy.res (direct files of 16-byte records: record 1 the integer
// number of the next free record, records 2 .. one point (x, y, z) each; at
// most 400000 records), the border files, grille.dat and dbug.dat.
//
// Outputs: the curve file (header (integer 2, integer 0), then pieces as in
// courbe9.h), residu.tmp (a separator (99999, 99999, 99999), then each free
// point twice and a separator), the listings seg1.tmp and seg3.tmp (header
// (2, 0), then each centre point twice and a separator). When the last band
// traces nothing, $TMP/ndp is deleted. The work files tvrdx9.res and
// tvrdy9.res (one run record per centre point, the point as first and last
// point) live for the call.
//
// A piece that cannot step leaves its end point free; but when neither
// piece of a curve took a step, its start and neighbour stay used, so that
// two points that are each other's only neighbour are traced once.
//
// Stops: more than 400000 records in a centre point file, error 100
// "procedure section variable sec". A missing centre point file is the
// record layer's run-time error (exit code 1).
#pragma once

#include <string>

#include "offsetloops/courbe.h"
#include "offsetloops/courbe9.h"

const char* courbe90_version();

// Records read from one centre point file.
constexpr int SEGC_MAX = 400000;
// Record length in bytes of a centre point file.
constexpr int SEGC_RECL = 16;

// The tracing step of the segment-centre mode.
void courbe90();

// Builds both work files and both listings; the last record numbers.
void prep90(int& nx, int& ny, bool dbug);

// Reads a centre point file into pts (point i from 1); count its points.
// Record 1 below 2 gives no point.
void lecseg(const std::string& name, std::vector<float>& pts, int& count);

// Sorts the points by coordinate c (1: x, 2: y), then each line (c
// coordinates less than 0.01 apart from the previous point) by the other,
// and writes them as run records of the work file; last := its last record.
void trisec(float* pts, int count, int c, const std::string& work, int& last);

// Writes the listing "$TMP/seg" + number + ".tmp" of the work file.
void ecrseg(const std::string& work, bool dbug, int number);

// Loads one band: the X records' first points into X1, the Y records'
// first points whose x lies in the band into Y1, leaving out points on the
// border files; overflows restart the band as bande does.
void bande90(Seg& s, BandState& band, bool dbug, const Border& b, int nx, int ny, float d);

// The residue file of the free points of the four lists.
void ecrres90(const Seg& s, bool dbug);
