// Points of the numerical modules: packing and unpacking of 3-D points.
//
// A point is three single-precision reals x, y, z (a float[3]); a 2-value
// point is x, y. A point array is the caller's std::span<float>: point i
// (counted from 1) is its reals 3i-2 to 3i, so an array of r reals holds
// r / 3 points. Every routine that takes an index checks it against the
// array: an index above the room stops the run through the table check
// (" Table points overflow, index=.. > max=..", exit code 0, the error
// marker stays); an index below 1 stops it the same way. No routine reads
// or writes outside the caller's array.
//
// Scalars are passed by address, as everywhere in the numerical modules.
#pragma once

#include <span>

// Number of whole points an array holds.
inline int pt_room(std::span<const float> a) { return static_cast<int>(a.size() / 3); }

// Checks that 1 <= i <= pt_room(a); otherwise stops the run naming the
// routine (its text is the routine name in the fatal message).
void pt_check(std::span<const float> a, int i, const char* routine);

// The reals of point i after pt_check (index from 1).
float* pt_at(std::span<float> a, int i, const char* routine);
const float* pt_at(std::span<const float> a, int i, const char* routine);

// x, y, z := a, b, c. Puts this module's version line into the program
// identity.
void ptset3(float* x, float* y, float* z, const float* a, const float* b, const float* c);
// Unpacks a point.
void ptget(float* x, float* y, float* z, const float* p);
// Unpacks point i of an array.
void ptgeti(float* x, float* y, float* z, std::span<const float> a, const int* i);
// dst := src.
void ptcopy(float* dst, const float* src);
// p := (x, y, z).
void ptset(float* p, const float* x, const float* y, const float* z);
// p := point i of the array.
void copypt(float* p, std::span<const float> a, const int* i);
// Point i of dst := point j of src.
void ptcopi(std::span<float> dst, const int* i, std::span<const float> src, const int* j);
// Point i of the array := (x, y, z).
void ptputv(std::span<float> a, const int* i, const float* x, const float* y, const float* z);
// Point i of the array := p.
void ptput(std::span<float> a, const int* i, const float* p);
// r := (a + b) x 0.5, coordinate by coordinate.
void ptmid(float* r, const float* a, const float* b);
