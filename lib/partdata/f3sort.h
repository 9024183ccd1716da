// Sorts of real tuples for the numerical modules, and a pseudo-random
// integer source.
//
// Index ranges are those of the numerical modules: records numbered from 1,
// first to last inclusive; nothing happens when first >= last. The sorts are
// quicksorts (median-of-three pivot, insertion for ranges of 11 or fewer):
// records move whole, equal keys keep no particular order.
#pragma once

// Sorts records first to last of an array of (x, y, z) records ascending by
// component key (1 to 3; another key does nothing).
void sort3(float* xyz, const int* first, const int* last, const int* key);

// The same for (u, v) records and key 1 or 2.
void sort2(float* uv, const int* first, const int* last, const int* key);

// Sorts keys first to last ascending, each companion moving with its key.
void sortix(float* keys, int* companions, const int* first, const int* last);

// A pseudo-random integer from 0 to 32767; the first call seeds the
// generator with the time of day.
int rndint();

// Makes the next rndint call seed the generator again.
void rndint_reset_for_tests();
