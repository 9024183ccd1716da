// The tool dropped on the part: how low the tool may go at a point, or
// along a segment, without entering the faceted part model of libbase.h.
//
// The tool stands vertically in the calculation frame and is a torus: its
// corner, a circle of radius A, turns around the axis with its centre at the
// distance R from it; the bottom inside is flat. A query's corner radius is
// A = rc + extra radius; R stays. Each surface is offset outward by its
// thickness. The height returned is that of the corner's centre (a flat
// facet at z under the tool gives z + A + thickness); below -90000 (the start
// value -99999) nothing of the part lies under the tool.
//
// A query cuts the offset facets by the plane X = x of its query frame into
// the facet table (pairs y1, z1, y2, z2) and samples the facet edges near
// the tool into the edge table ((y, z, rho, dx^2) for R above 0, (y, z, h)
// otherwise); the height comes from both tables. A sample stands for a
// sphere of radius rho (A + thickness + 0.06, at least 0.2); the table holds
// every sample whose sphere can reach the tool (within R + rho of the plane
// and of the band less A + R), also those beyond the window of half-width
// A + R + thickness that selects the facets to cut. The facets are held in the
// calculation frame with a grid over them, so that a query visits only the
// facets its band can reach; the plain scan of every entry stays available
// and gives the same heights. Point queries and profiles take their heights
// from the grid's facets by shortcuts (facets that cannot lift a height are
// not sampled) that give the heights of the tables bit for bit.
//
// The routines take their arguments by address (the calling form of the
// numerical modules).
#pragma once

// Height where nothing of the part lies under the tool (callers test below
// -90000).
constexpr float OB_NOTHING = -99999.0f;
// Capacity of the facet table (pairs) and the point where a query pauses.
constexpr int OB_MAX_PAIRS = 20000;
constexpr int OB_PAUSE_PAIRS = 19000;
// Capacity of the edge table.
constexpr int OB_MAX_EDGES = 150000;
// Floats per entry of either table.
constexpr int OB_ENTRY = 4;
// Length of the pieces a profile is cut into.
constexpr float OB_PIECE = 100.0f;

// Sets the tool (corner radius rc, radius R) and loads frame 3 from the file
// of tool path n (outbframe); the query matrix is no rotation. What the
// queries made for the tool before (per corner radius) is forgotten; it is
// made again for a corner radius once it has served a few hundred point
// queries or profile pieces.
void outbini(const float* rc, const float* r, const int* n);

// Height at (x, y) with the extra radius. Status 1 (height not set) when a
// table overflowed or a facet's section was refused; else 0. With no model
// loaded the height is -99999 (nothing under the tool).
void outbzpt(const float* x, const float* y, const float* extra, float* height, int* status);

// Profile of the segment: count points (x, y, height) from (x1, y1) to
// (x2, y2), both ends included. A step of 0 (or below, or not a number) is
// replaced by 1, also in the caller's variable. capacity is the number of
// points the array holds; count is 0 when a table overflowed or when the
// profile would not fit.
void outbprof(const float* x1, const float* y1, const float* x2, const float* y2,
              const float* extra, float* step, float* points, int* count, int capacity);

// Highest height of the profile (points is a work array of capacity points),
// undefined heights counted as the default; the default when the profile has
// no point.
void outbzmax(const float* x1, const float* y1, const float* x2, const float* y2, float* highest,
              const float* def, const float* extra, float* step, float* points, int capacity);

// Builds the tables for the plane X = x of the query frame given by matrix
// and the band ylow .. yhigh: facets holds OB_MAX_PAIRS entries, edges
// OB_MAX_EDGES entries (OB_ENTRY floats each). Status 1 on an overflow of
// either table or a refused section, else 0.
void outbtab(const float* a, const float* r, const float* x, float* facets, int* nfacets,
             float* edges, int* nedges, const float* ylow, const float* yhigh,
             const float* matrix, int* status);
// The same by a plain scan of every entry and facet of the model.
void outbtab_scan(const float* a, const float* r, const float* x, float* facets, int* nfacets,
                  float* edges, int* nedges, const float* ylow, const float* yhigh,
                  const float* matrix, int* status);

// Height at y on the plane X = x from the tables.
void outbz(const float* a, const float* r, const float* facets, const int* nfacets,
           const float* edges, const int* nedges, const float* x, const float* y, float* height);

// Writes "outil900.res" on the unit: every facet of the enabled entries,
// offset as in the queries (corner radius a, radius r), with the code -2;
// undefined points and facet ends as 99999.000 with the code 9999. Shows one
// console line per enabled entry. The unit is left open; the new file takes
// the place of an older one when the unit is closed.
void outbdump(const int* unit, float* facetbuf, const float* a, const float* r);

// Lifts a profile of count points over its ends (result 1) or leaves it
// (result 0); see the module for the rules. swap 1 exchanges x and y of every
// point of a lifted profile.
void outblift(const float* ref, float* points, const int* count, int* result, const int* swap);
void outblift2(const float* ref, float* points, const int* count, int* result, const int* swap);

// ---- For tests and benchmarks.

// Whether outbzpt and outbprof use the grid (true, the default) or the plain
// scan.
void outb_use_index(bool on);
// Whether outbzpt and outbprof take the heights by their shortcuts (true,
// the default: point heights straight from the grid's facets, profile
// heights from the tool's grid, or before it is made from the edge table by
// slabs of Y) or from the tables entry by entry. Both give the same heights.
void outb_use_shortcuts(bool on);
// Profile pieces whose heights came from the tool's own grid, since the
// process started.
int outb_fast_pieces();
// Forgets the tool and the grid.
void outbase_reset();
