// Interval union of the sweep lines.
#include "xysweep/fusint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <vector>

namespace {

std::vector<float> union_of(const std::vector<float>& l) {
  std::vector<float> ends(l.size() + 1, -1);
  int m = -1;
  fusint(static_cast<int>(l.size()), l, m, ends);
  ends.resize(m);
  return ends;
}

struct UnionCase {
  const char* name;
  std::vector<float> l, ends;
};
void PrintTo(const UnionCase& c, std::ostream* os) { *os << c.name; }

class Union : public ::testing::TestWithParam<UnionCase> {};

TEST_P(Union, Ends) { EXPECT_EQ(union_of(GetParam().l), GetParam().ends); }

INSTANTIATE_TEST_SUITE_P(
    Table, Union,
    ::testing::Values(UnionCase{"empty", {}, {}},
                      UnionCase{"disjoint, in list order", {5, 6, 1, 2}, {5, 6, 1, 2}},
                      UnionCase{"nested", {0, 10, 2, 3}, {0, 10}},
                      UnionCase{"overlapping", {0, 5, 3, 8}, {0, 8}},
                      UnionCase{"chain of three", {0, 4, 6, 10, 3, 7}, {0, 10}},
                      // the shared value leaves one copy: an odd count
                      UnionCase{"touching", {0, 5, 5, 8}, {0, 5, 8}},
                      UnionCase{"repeated interval", {1, 4, 1, 4}, {1, 4}},
                      UnionCase{"end equal to a nested end", {0, 10, 2, 10}, {0, 10}},
                      UnionCase{"zero-length interval inside", {0, 10, 3, 3}, {0, 10}}));

// Beside the table: random lists against the rule written out directly
// (an end is dropped when strictly inside another interval or when an equal
// value follows it).
TEST(Union, AgreesWithTheDirectRuleOnRandomLists) {
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> coord(0, 40);
  for (int round = 0; round < 300; ++round) {
    const int q = 1 + round % 12;
    std::vector<float> l;
    for (int j = 0; j < q; ++j) {
      float a = static_cast<float>(coord(rng)) / 4, b = static_cast<float>(coord(rng)) / 4;
      if (a > b) std::swap(a, b);
      l.push_back(a);
      l.push_back(b);
    }
    std::vector<float> want;
    for (size_t p = 0; p < l.size(); ++p) {
      bool drop = false;
      for (size_t r = p + 1; r < l.size(); ++r) drop = drop || l[r] == l[p];
      for (size_t i = 0; i < l.size() / 2; ++i)
        if (i != p / 2 && l[2 * i] < l[p] && l[p] < l[2 * i + 1]) drop = true;
      if (!drop) want.push_back(l[p]);
    }
    ASSERT_EQ(union_of(l), want) << "round " << round;
  }
}

}  // namespace

namespace {

// A NaN compares false with everything: it is neither inside an interval
// nor a copy of another value, and bounds no interval of its own.
TEST(Union, NotANumberIsKeptAndCoversNothing) {
  const float nan = std::nanf("");
  const std::vector<float> got = union_of({0, 5, nan, nan, 3, 8});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], 0);
  EXPECT_TRUE(std::isnan(got[1]));
  EXPECT_TRUE(std::isnan(got[2]));
  EXPECT_EQ(got[3], 8);
}

}  // namespace
