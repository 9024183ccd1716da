// A generated rough part for checking the tool queries: a noisy height
// field of small triangles (the cell side near the tool sizes) with a steep
// step, thin ridges one cell wide and a pit, a boss of vertical walls with
// a sloped top, and loose triangles of any orientation scattered over it,
// as a scanned part gives them. Facets as modelwriter writes them.
//
//   std::vector<modelwriter::Facet> part = roughpart::make(60, 1.5f, 7);
#pragma once

#include <vector>

#include "tests/support/modelwriter.h"

namespace roughpart {

// The part over the xy square [0, size]^2 with the given cell side; the
// same seed gives the same part.
std::vector<modelwriter::Facet> make(float size, float cell, unsigned seed);

}  // namespace roughpart
