// Writes the part model of the tool queries (base.dim and base.res) into the
// workzone that TVRZONE names, through the library's own binary-file
// writers, the way the part import program lays it out: one index entry per
// group of facets, each facet closed (first point repeated at the end) with
// a unit normal, entity numbers pointing at basepart.bas entities.
//
//   auto ents = partbuilder::write_part({partbuilder::Entity{}});
//   modelwriter::Group g;
//   g.entity = ents[0];
//   g.facets.push_back(modelwriter::facet({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}}));
//   modelwriter::write_model({g});
#pragma once

#include <string>
#include <vector>

#include "tests/support/partbuilder.h"

namespace modelwriter {

using partbuilder::Point;

struct Facet {
  std::vector<Point> points;  // as written (closed polygons repeat the first)
  float nx = 0, ny = 0, nz = 1;
};

// A closed facet of the polygon (the first point is appended again) with
// its unit normal (Newell's method; upward for a horizontal polygon given
// counter-clockwise).
Facet facet(const std::vector<Point>& polygon);
// The same with a given normal, written as it stands.
Facet facet(const std::vector<Point>& polygon, float nx, float ny, float nz);

struct Group {
  std::vector<Facet> facets;
  float thickness = 0;   // value 9
  int value10 = 0;
  int entity = 0;        // value 11
  bool write_as_pairs = false;  // indices from 1000 on as pairs (values 12, 13)
  bool disabled = false;        // first index written as 0
  // Box written instead of the extent of the points (x low, x high, y low,
  // y high, z bound 1, z bound 2) when set.
  std::vector<float> box;
};

// Writes base.dim and base.res (recreating them). Returns 0 or the first
// failing status of the binary-file layer.
int write_model(const std::vector<Group>& groups);

// Entities for the groups: count active (state 1) entities in basepart.bas,
// or with the given states; returns their numbers.
std::vector<int> write_entities(int count);
std::vector<int> write_entities(const std::vector<int>& states);

// The values base.res holds for the facets (count, normal, points).
std::vector<float> facet_values(const std::vector<Facet>& facets);

// Generated test parts in the xy square [0, size]^2: a wavy surface
// z = 10 + amp sin(x / 7) cos(y / 5) of 2 x cells^2 triangles, and four
// vertical walls around it of wall_cells quads each. groups facets per index
// entry (the last entry takes the rest).
std::vector<Facet> wavy_part(float size, int cells, int wall_cells, float amp = 3.0f);
std::vector<Group> split(const std::vector<Facet>& facets, int per_group,
                         const std::vector<int>& entities, float thickness = 0);

}  // namespace modelwriter
