// The part model of the tool queries: base.dim, an index of facet groups,
// and base.res, the facets as a flat run of reals, both direct binary data
// files of the workzone written by the part import program.
//
//   base.dim  15R  record 1: value 1 = n (records of the file); records 2..n
//                  one index entry each: 1 first index into base.res (0 =
//                  disabled), 2 end index (not included), 3..8 X low, X high,
//                  Y low, Y high, Z bound 1, Z bound 2 (frame 1), 9 thickness,
//                  10 an integer, 11 entity (basepart.bas record), 12 / 13 low
//                  parts of the pairs (value 1, value 12) / (value 2, value
//                  13) when value 1 / value 2 is negative (index = trunc(-high)
//                  x 1000 + trunc(low)).
//   base.res  1R   record j = value j. A facet: count c, normal (3 values), c
//                  points (x, y, z); 4 + 3c values. A point whose x is above
//                  90000 is undefined.
//
// The whole model is loaded into memory once (every entry and every value);
// entries whose entity is not active in basepart.bas are disabled (first
// index 0). Queries run in the calculation frame (frame 3), optionally
// rotated by a 3x3 matrix stored row after row; a first element of -9999
// stands for no rotation.
//
// The routines take their arguments by address (the calling form of the
// numerical modules).
#pragma once

// Query margin (a length used by the tool queries).
constexpr float LB_MARGIN = 0.06f;
// First element of a matrix that stands for no rotation.
constexpr float LB_NO_ROTATION = -9999.0f;
// Points of the largest facet the queries accept (the facet buffer).
constexpr int LB_MAX_POINTS = 20000;
// Crossings of one polygon with a plane that secpoly accepts.
constexpr int LB_MAX_CROSSINGS = 200;
// Pairs of one polygon: room a caller's pair table needs for one secpoly.
constexpr int LB_MAX_PAIRS = LB_MAX_CROSSINGS / 2;
// A point whose x (secpoly: z) is above this value is undefined.
constexpr float LB_UNDEFINED = 90000.0f;

// Loads the model from "$TVRZONE/base.dim" (unit dimunit) and
// "$TVRZONE/base.res" (unit resunit), both opened for reading and left open.
// Status 0 loaded; 1 when a file cannot be opened or base.dim holds fewer
// than two records (nothing loaded then), and 1 when the last entity record
// read from basepart.bas could not be read (the model is loaded all the
// same; such entries are disabled).
void lipiece(const int* dimunit, const int* resunit, int* status);

// Index entry k (2 to n). The thickness is returned multiplied by the length
// factor. An entry outside the model reads back as zeros (disabled).
void lidim(const int* k, int* first, int* end, float* xlow, float* xhigh, float* ylow,
           float* yhigh, float* z1, float* z2, float* thickness, int* value10, int* entity);

// The facet that begins at index: its count, normal and points (points must
// hold LB_MAX_POINTS points of three floats); index ends on the value after
// the facet. A count below 0 or above LB_MAX_POINTS is refused: count 0 and
// no point is stored (index still steps over the facet's values). Values
// beyond the model read as 0.
void lifacet(float* points, int* count, int* index, float* normal);

// A point / a direction from frame 1 into the query frame (the direction
// divided by the length factor so that a unit normal stays a unit normal).
void ptquery(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
             const float* matrix);
void vecquery(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
              const float* matrix);

// Loads frame 3 from the file of tool path n (outfil with ".mul"), scaled by
// the length factor, and sets the matrix to no rotation.
void outbframe(const int* n, float* matrix);

// Rotation that lays the segment (x1, y1) - (x2, y2) along +Y: rows (s, -c,
// 0), (c, s, 0), (0, 0, 1) with c = dx / L, s = dy / L.
void segmat(const float* x1, const float* y1, const float* x2, const float* y2, float* matrix);

// Appends to pairs (four floats each: y1, z1, y2, z2, y ascending) the
// section of the polygon (count points of three floats, moved in place
// where an end lies within 0.001 of c) by the plane X = c; npairs grows.
// capacity is the number of pairs the table holds. Returns 0, or 1 when the
// polygon has more than LB_MAX_CROSSINGS crossings or its pairs do not fit
// (nothing is appended then).
int secpoly(float* points, const int* count, const float* c, float* pairs, int* npairs,
            int capacity);

// Nearest point of the part to (x, y, z) within the search radius (frame 1):
// distance (999999 when nothing is in reach), entity and point. facetbuf
// holds LB_MAX_POINTS points, pairs LB_MAX_PAIRS pairs.
void ptpiece(const float* x, const float* y, const float* z, const float* radius, float* dist,
             int* entity, float* point, float* facetbuf, float* pairs);

// ---- State shared with the tool queries.

// out = matrix (3x3, row after row) times in: the rotation step of ptquery
// and vecquery, the same arithmetic for every user. out may be in.
inline void lb_rotate(const float* m, const float* in, float* out) {
  const float x = in[0], y = in[1], z = in[2];
  out[0] = m[0] * x + m[1] * y + m[2] * z;
  out[1] = m[3] * x + m[4] * y + m[5] * z;
  out[2] = m[6] * x + m[7] * y + m[8] * z;
}

// True when a model is loaded.
bool lb_loaded();
// The last entry number the model holds: n, the number of records of
// base.dim, or fewer when the file holds fewer (entries beyond read back as
// disabled); 0 when nothing is loaded.
int lb_records();
// Values of base.res held (the model's values 1 to lb_value_count()).
int lb_value_count();
// Entries of the last load that were damaged: their record could not be
// read, or an index or the entity does not fit an int. They are held as
// disabled entries (all zero).
int lb_damaged();
// The length factor fetched by lipiece.
float lb_factor();
// Counts loads, so that a user of the model can tell that it changed.
unsigned lb_generation();

// Closes the two files and forgets the model (for tests).
void libbase_reset();
