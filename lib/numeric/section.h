// Section files: polylines (sections) of 3-D points in record files of the
// numerical programs, and small routines on point arrays.
//
// A section file is an unformatted sequential record file: every point is
// one record of three little-endian IEEE single reals x, y, z (12 bytes);
// a record whose x is above 99998.0 (a separator) ends the current section.
// ecrsecf writes separators as (99999, 99999, 99999); other writers put
// their own values into y and z (offsetloops' curve files carry an
// orientation in z, which lecsecs returns).
//
// Point arrays, indices and capacities as in point.h: every reader and
// array routine gets the caller's array as a span and stops the run through
// the table check (exit code 0, the error marker stays) before it would
// store or read a point beyond it; integer tables (section starts, lengths)
// likewise. Scalars are passed by address; names are blank-padded fields
// with their lengths.
//
// Readers: one call reads one section from the unit's position. Separators
// met before the first point are skipped; the separator that ends the
// section is consumed. The end flag becomes 1 when the file ended (its end
// or a failed read) and is never cleared by the readers. The duplicate
// filter keeps a point only when its squared 3-D distance to the last kept
// point of the section exceeds 0.0001.
#pragma once

#include <span>

// Largest x of a point; a record with x above it is a separator.
constexpr float SECTION_SEPARATOR_X = 99998.0f;

// One section, no duplicate filter, stored from point 1; n its points.
// Puts this module's version line into the program identity.
void lecsec(const int* unit, std::span<float> points, int* n, int* end);
// One section with the duplicate filter, each kept point stored at next,
// which is then incremented (successive calls append); n this section's
// points.
void lecsecd(const int* unit, std::span<float> points, int* n, int* next, int* end);
// One section with the duplicate filter, stored from point 1.
void lecsec1(const int* unit, std::span<float> points, int* n, int* end);
// lecsec1, and orientation := the z of the last record read (the
// separator's, or at the end of the file the last point's) truncated toward
// zero (saturating); 0 when the call read no record.
void lecsecs(const int* unit, std::span<float> points, int* n, int* end, int* orientation);
// lecsec1 on a list-directed text unit, one point (x y z) per record.
void lecsect(const int* unit, std::span<float> points, int* n, int* end);

// Whole file on record unit 10 (opened with openuf, closed at the end):
// lecfsec skips a header record of two reals first, lecfsc0 has none.
// Every section is read with lecsecd into points from 1; start[k - 1] is
// the first point of section k and start[count] one past the last point
// (start[0] = 1 for an empty file). A missing file or header is a run-time
// error of the record layer (exit code 1).
void lecfsec(const char* name, int namelen, std::span<float> points, std::span<int> start, int* count);
void lecfsc0(const char* name, int namelen, std::span<float> points, std::span<int> start, int* count);

// Writes points first..last, one record each (backwards when last < first);
// a failed write is a run-time error.
void ecrsec(const int* unit, std::span<const float> points, const int* first, const int* last);
// ecrsec, then the separator (99999, 99999, 99999).
void ecrsecf(const int* unit, std::span<const float> points, const int* first, const int* last);
// Writes points first..last (either direction) as direct-access records
// numbered from rec, which is incremented per point.
void ecrsecd(const int* unit, std::span<const float> points, const int* first, const int* last, int* rec);

// Mode 2: deletes the file and opens it new, unformatted sequential, status
// 0 (a file that cannot be created is a run-time error). Other modes: an
// existing file is opened, unformatted sequential, and rewound, status 0;
// a missing one gives WF_NOFILE and the unit stays closed. The name is used
// as given (no expansion).
void opnsec(const int* unit, const char* name, int namelen, const int* mode, int* status);

// Resolves both names; when the old one names no existing file, status is
// its resolution status and nothing moves; otherwise mrmove(old, new) and
// status 0 (the new name need not exist).
void rensec(const char* oldname, int oldlen, const char* newname, int newlen, int* status);

// result := directory without trailing blanks, "/", base without trailing
// blanks, the number as decimal text and, when the extension field is not
// blank, the whole extension field. Returns 0, or WF_TOOSMALL (result
// blanked) when that does not fit.
int nomfic(const char* dir, int dirlen, const char* base, int baselen, const int* number, const char* ext,
           int extlen, char* result, int resultlen);

// step := -1 when last < first, else 1.
void pasdir(const int* first, const int* last, int* step);
// result := 1 when mode is 1 or 2, else 2.
void modlec(const int* mode, int* result);
// Copies source points first..last (either direction) to the destination
// from next, incrementing next per point.
void copsec(std::span<const float> src, const int* first, const int* last, std::span<float> dst, int* next);
// Sum of the 3-D distances between consecutive points 1..n (0 for n <= 1).
void longsec(std::span<const float> points, const int* n, float* length);
// Cumulative XY lengths along points first..last: lengths[0] = 0 and
// lengths[k] = lengths[k - 1] + XY distance of points first + k - 1 and
// first + k, for the last - first segments.
void abscur(std::span<const float> points, const int* first, const int* last, std::span<float> lengths);
// distances[k - 1] := XY distance from (ref x, ref y) to point first + k - 1,
// k = 1 .. last - first + 1.
void distxy(const float* ref, std::span<const float> points, const int* first, const int* last,
            std::span<float> distances);
// Smallest and largest z of points first..last (either direction).
void minmaxz(std::span<const float> points, const int* first, const int* last, float* zmin, float* zmax);
// Sets the z of points 1..n.
void setz(std::span<float> points, const int* n, const float* z);
// Keeps point 1 and each later point whose |dx| + |dy| + |dz| to the last
// kept point exceeds 0.01, in place; n becomes the number kept.
void compsec(std::span<float> points, int* n);
