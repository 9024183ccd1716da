// Z-level curve tracing: for each Z level of $TMP/dz.x (points on lines of
// constant X) and $TMP/dz.y (lines of constant Y), the level's points are
// loaded into the four lists of courbe.h and traced into the curve file
// "$TMP/c" + k (k = 0, 1, ...), with a window of 1.1 d, turns of at most
// 36.87 degrees along a list and a cross-list continuation looking only in
// the square ahead of the current point.
//
// Level files: unformatted sequential; a header record of two 4-byte
// words (the first word of dz.y's header becomes the first header word of
// every curve file), then per level point records (x, y, z reals, an
// int32 kind w); a record with x above 99999.0 ends a level, the end of the
// file the last one. Kind w >= 1.5 puts a point into X2 (Y2), any other
// kind into X1 (Y1).
//
// Other files in $TMP: opt01 (trace step d), level.tmp (list-directed;
// its last integer, or 0, scales the progress bar), courbe80.tmp (marker:
// chain each level at once), dbug.dat (debug files dx<k>, dy<k> and
// console counts). Outputs: the curve files (header (h, 0), a separator
// (99999, 99999, 99999), the pieces, a separator (99999, 99999, 99999));
// residu.tmp (plain records (x, y, z): per dropped duplicate the point it
// repeats, per level the points left free); indice.dat = the number of
// levels traced.
//
// Stops (error 100): more than 150000 points in a level of one file
// ("procedure section variable sec") or in one list ("procedure lecture
// variable seg(1").
#pragma once

#include <vector>

#include "offsetloops/courbe.h"

const char* courbe70_version();

// One level of one file: x, y, z and the kind as a real, per point.
constexpr int SEC70_MAX = 150000;

void courbe70();

// Reads one level from the unit into buf (4 reals per point); count its
// points; end := 1 at the end of the file (or a failed read). Duplicates
// (x, y and z each within 0.01 of the previous point kept) go to the
// residue file (unit 25) as the point they repeat.
void lecniv70(std::vector<float>& buf, int& count, int& end, int unit);

// Loads level k of both files (units 60, 61) into the four lists.
void lecture70(Seg& s, int& end, int level, bool dbug);

// Every free point of the four lists as one record to unit 25.
void ecrres70(const Seg& s, bool dbug);

// The last integer of $TMP/level.tmp, 0 when there is none.
int nbniv70();

// Next point in the same list: line coordinate within P's +- w, run
// coordinate within P's +- 1.5 w, turns with a cosine of at least 0.8.
void suivant70(Seg& s, int list, const float* V, const float* P, int& found, float& distance, float w, float m,
               int mode);

// Next point in the cross list c, in the square of side w ahead of P.
void crois70(Seg& s, int c, const float* V, const float* P, int& found, float& distance, float w, float m,
             int mode);

// The square ahead of P on the side of the step V -> P.
void fenetre70(const float* V, const float* P, float w, float& xlo, float& ylo, float& xhi, float& yhi);

// The cosine of the turn V -> P -> (x, y) when it is at least 0.8, else
// -1.0 (also when a step has no length).
float cosang70(const float* V, const float* P, float x, float y);
