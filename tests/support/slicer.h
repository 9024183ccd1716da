// Grid geometry of the sample workzone generator: the height map of a
// triangulated part, exact Euclidean distance transforms, iso-lines of a
// field (marching squares) and their simplification into closed loops.
//
// A grid holds values at cell centres: cell (i, j) is centred at
// (x0 + (i + 0.5) g, y0 + (j + 0.5) g) and stored at j * nx + i.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/stlpart.h"

namespace slicer {

struct Grid {
  int nx = 0, ny = 0;
  double x0 = 0, y0 = 0, g = 1;
  double cx(int i) const { return x0 + (i + 0.5) * g; }
  double cy(int j) const { return y0 + (j + 0.5) * g; }
  std::size_t size() const { return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny); }
};

// The grid of cells of size g centred on the box (x low, x high, y low,
// y high); it covers the box with whole cells.
Grid grid_over(double xlo, double xhi, double ylo, double yhi, double g);

// Height of a cell without any part above it.
constexpr float no_height = -1e30f;

// Height map: per cell, the highest z of the triangles at the cell's centre
// and along the triangles' edges within the cell (so that vertical and thin
// walls count), no_height where nothing lies.
std::vector<float> height_map(const std::vector<stlpart::Triangle>& tris, const Grid& grid);

// A distance far beyond any grid.
constexpr double far_away = 1e30;

// Exact Euclidean distance transform (linear time): per cell, the distance
// in cells from its centre to the nearest centre of a feature cell (0 on
// feature cells, far_away when there is none).
std::vector<double> distance(const std::vector<unsigned char>& feature, int nx, int ny);

struct Pt {
  double x = 0, y = 0;
};
// A closed loop: its last point repeats its first.
using Loop = std::vector<Pt>;

// Iso-lines of the field at each threshold (result[k] for thresholds[k],
// ascending): closed point lists with the region where the field is at
// least the threshold on their right. Cells outside the grid count as
// below every threshold. The points are linear interpolations along the
// sides of the squares between cell centres; the lists are not closed
// (the last point is not repeated) and not simplified.
std::vector<std::vector<std::vector<Pt>>> iso_lines(const std::vector<double>& field, const Grid& grid,
                                                    const std::vector<double>& thresholds);

// Douglas-Peucker simplification of a closed point list at tol, started at
// its lowest, then leftmost, point and closed; empty when fewer than three
// distinct points remain.
Loop simplify_closed(const std::vector<Pt>& points, double tol);

// Signed area (counter-clockwise positive) of a loop.
double signed_area(const Loop& loop);

// Marks the cells that the loop's segments pass through (sampled at g / 4).
void mark_loop(const Loop& loop, const Grid& grid, std::vector<unsigned char>& mask);

// 4-connected components of the mask; the cells of components smaller
// than min_cells are cleared.
void drop_small_components(std::vector<unsigned char>& mask, int nx, int ny, int min_cells);

}  // namespace slicer
