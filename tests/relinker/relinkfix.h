// Shared set-up of the relinker tests: a workzone with the parameter set, the
// safety value and a flat part, and the run of the program as a child.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/pathwriter.h"
#include "tests/support/progrunner.h"
#include "tests/support/testenv.h"

namespace relinkfix {

// Tool path 7; a ball of radius 1 (item 3), no offset; clearance 2; item 18
// 5 on a safety value of 20: H = 25. On the plane z = 0 a query with extra
// radius e gives 1 + e.
inline std::vector<std::pair<int, float>> base_items() {
  return {{2, 7}, {3, 1}, {4, 0}, {10, 0}, {18, 5}, {20, 2}, {36, 0}, {47, 3}};
}

inline const std::string kHeader = "      1.00         0         0     0\r\n";

}  // namespace relinkfix
