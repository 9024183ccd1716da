// The workzone's rotation table $TVRZONE/transfrm.dat, and points and boxes
// between a frame and the calculation frame.
//
// transfrm.dat (list-directed): an integer, 1 when the table is active;
// then, when active, 3 records of the direct rotation and 3 of the inverse,
// 3 reals each. Record i holds row i: p'j = p1 R1j + p2 R2j + p3 R3j.
//
// A box is six reals: xmin, xmax, ymin, ymax, zmin, zmax.
#pragma once

// Record unit on which transfrm.dat is read.
constexpr int TRANSFRM_UNIT = 33;

// Loads transfrm.dat; a file that cannot be opened makes the table
// inactive. Numbers that cannot be read end the program through the record
// I/O layer.
void trload();

// The direct (trdir) or inverse (trinv) rotation of (x, y, z) when the table
// is active, else a copy.
void trdir(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo);
void trinv(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo);

// Makes the table inactive.
void troff();

// Point from frame n into the calculation frame (ptcal) or from the
// calculation frame into frame n (ptrep); when the frame cannot be used the
// point is copied unchanged.
void ptcal(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
           const int* frame);
void ptrep(const float* x, const float* y, const float* z, float* xo, float* yo, float* zo,
           const int* frame);

// The box given in frame n as seen in the calculation frame: the bounds of
// its bottom corners and one top corner, or of all 8 corners when the frame
// tilts the Z axis.
void boxrep(const float* in, float* out, const int* frame);

// Extends the box to hold the point.
void boxext(const float* x, const float* y, const float* z, float* box);
