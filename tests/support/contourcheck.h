// Checks on roughing-engine contours for tests: the points of a contour's
// curves, continuity from curve to curve, and comparisons with expected
// point lists.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zrough/geomlist.h"

namespace tvrtest {

struct Xy {
  float x, y;
};

// The points of every curve in order, one list per curve.
std::vector<std::vector<Xy>> curve_points(const Contour& ct);
// The statuses of the curves in order.
std::vector<int> curve_statuses(const Contour& ct);
// Empty when every curve begins where the one before ends (within tol),
// else a description of the first gap.
std::string continuity_gap(const Contour& ct, float tol = 1e-4f);
// Empty when the contour's curves are two-point segments with the given
// ends in order (within tol), else a description of the first difference.
std::string segments_differ(const Contour& ct, const std::vector<std::vector<float>>& ends,
                            float tol = 1e-4f);
// First and last point of the contour.
Xy first_of(const Contour& ct);
Xy last_of(const Contour& ct);

// Expects the curve's status and its points (x, y within 2e-4) in order,
// the failures traced under `what`.
void expect_curve(const Curve& cv, const std::vector<std::pair<float, float>>& want, int status,
                  const std::string& what);

}  // namespace tvrtest
