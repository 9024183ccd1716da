// Sorts of real tuples and the pseudo-random integers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "partdata/f3sort.h"
#include "platform/platform.h"

namespace {

// Three floats in a row, the layout of one record in the flat array that sort3 rearranges in
// place.
struct Rec3 {
  float v[3];
};

std::vector<float> flatten(const std::vector<Rec3>& r) {
  std::vector<float> out;
  for (const Rec3& x : r) out.insert(out.end(), x.v, x.v + 3);
  return out;
}

// Inverse of flatten; the number of records is the length divided by 3.
std::vector<Rec3> records(const std::vector<float>& f) {
  std::vector<Rec3> out(f.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) std::copy(&f[3 * i], &f[3 * i + 3], out[i].v);
  return out;
}

// Records whose three components are tied to each other, so that a record
// torn apart by a sort shows.
std::vector<Rec3> make(const std::vector<float>& keys, int key_component) {
  // For key 4 in component 1 the record is {41, 4, 43}. Equal keys give identical records, so the
  // order among ties is not checked.
  std::vector<Rec3> r;
  for (float k : keys) {
    Rec3 x{{k * 10 + 1, k * 10 + 2, k * 10 + 3}};
    x.v[key_component] = k;
    r.push_back(x);
  }
  return r;
}

// Both bounds count from 0 and are inclusive, unlike the numbers from 1 that the sorts take.
// Inside them the keys must ascend and the records stay whole; outside them nothing may change.
void expect_sorted_whole(const std::vector<Rec3>& before, const std::vector<Rec3>& after, int kc,
                         int from, int to) {
  ASSERT_EQ(before.size(), after.size());
  for (int i = from; i < to; ++i) EXPECT_LE(after[i].v[kc], after[i + 1].v[kc]) << i;
  auto as_set = [&](const std::vector<Rec3>& r) {
    // A multiset, because tied keys produce equal records and their number must be preserved too.
    std::multiset<std::vector<float>> s;
    for (int i = from; i <= to; ++i) s.insert({r[i].v[0], r[i].v[1], r[i].v[2]});
    return s;
  };
  EXPECT_EQ(as_set(before), as_set(after));
  for (int i = 0; i < static_cast<int>(before.size()); ++i) {
    if (i < from || i > to) {
      EXPECT_EQ(std::vector<float>(before[i].v, before[i].v + 3),
                std::vector<float>(after[i].v, after[i].v + 3))
          << "outside the range: " << i;
    }
  }
}

TEST(Sort3, SortsWholeRecordsByTheKeyComponent) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> dist(-50, 50);
  // Sizes across the insertion limit, many ties, sorted and reversed input.
  std::vector<std::vector<float>> inputs;
  for (int n : {2, 5, 11, 12, 13, 30, 200, 1000}) {
    std::vector<float> k(n);
    // Only 101 different values are possible, so the inputs of 200 and 1000 keys are certain to
    // contain ties.
    for (float& x : k) x = static_cast<float>(dist(gen));
    inputs.push_back(k);
  }
  std::vector<float> asc(300), desc(300), same(100, 4.0f);
  for (int i = 0; i < 300; ++i) asc[i] = static_cast<float>(i), desc[i] = static_cast<float>(300 - i);
  inputs.push_back(asc);
  inputs.push_back(desc);
  inputs.push_back(same);
  for (int kc = 0; kc < 3; ++kc) {
    for (const auto& keys : inputs) {
      std::vector<Rec3> before = make(keys, kc);
      std::vector<float> flat = flatten(before);
      // The sort counts records and key components from 1, the helpers from 0: hence kc + 1 here
      // and the range 0 to last - 1 in the check.
      int first = 1, last = static_cast<int>(keys.size()), key = kc + 1;
      sort3(flat.data(), &first, &last, &key);
      expect_sorted_whole(before, records(flat), kc, 0, last - 1);
    }
  }
}

TEST(Sort3, OnlyTheGivenRangeMoves) {
  // Descending keys make every kind of overrun visible: positions 4 to 17 hold 6 down to -7, and
  // the neighbours 7 and -8 would move if the range were taken one too wide.
  std::vector<float> keys = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10};
  std::vector<Rec3> before = make(keys, 1);
  std::vector<float> flat = flatten(before);
  int first = 4, last = 17, key = 2;  // records 4 to 17, numbered from 1
  sort3(flat.data(), &first, &last, &key);
  expect_sorted_whole(before, records(flat), 1, 3, 16);
}

TEST(Sort3, NothingToDo) {
  std::vector<float> flat = {3, 2, 1, 2, 1, 0, 1, 0, -1};
  const std::vector<float> orig = flat;
  struct Case {
    int first, last, key;
  };
  // In turn: key below 1, key above 3, a range of one record, and a range whose end lies before
  // its start. The records descend in all components, so a sort of the full range would show.
  for (const Case& c : {Case{1, 3, 0}, Case{1, 3, 4}, Case{2, 2, 1}, Case{3, 1, 1}}) {
    sort3(flat.data(), &c.first, &c.last, &c.key);
    EXPECT_EQ(flat, orig) << c.first << " " << c.last << " " << c.key;
  }
}

TEST(Sort2, PairsAndAKeyOutOfRange) {
  std::vector<float> uv = {5, 50, 1, 10, 4, 40, 2, 20, 3, 30};
  // Pairs have two components, so key 3 must leave the array as it is.
  int first = 1, last = 5, key = 3;
  const std::vector<float> orig = uv;
  sort2(uv.data(), &first, &last, &key);
  EXPECT_EQ(uv, orig);
  key = 2;
  uv = {5, 1, 1, 5, 4, 2, 2, 4, 3, 3};
  sort2(uv.data(), &first, &last, &key);
  EXPECT_EQ(uv, (std::vector<float>{5, 1, 4, 2, 3, 3, 2, 4, 1, 5}));
  key = 1;
  // Continues from the previous result, which is in descending order of the first component, so
  // the pairs have to be reversed.
  sort2(uv.data(), &first, &last, &key);
  EXPECT_EQ(uv, (std::vector<float>{1, 5, 2, 4, 3, 3, 4, 2, 5, 1}));
}

TEST(Sortix, CompanionsFollowTheirKeys) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> dist(-1000, 1000);
  for (int n : {3, 11, 12, 500}) {
    std::vector<float> keys(n);
    std::vector<int> idx(n);
    // The companions start as their own positions, so after the sort idx[i] names the place
    // keys[i] came from.
    for (int i = 0; i < n; ++i) keys[i] = dist(gen), idx[i] = i;
    const std::vector<float> orig = keys;
    int first = 1, last = n;
    sortix(keys.data(), idx.data(), &first, &last);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << n;
    for (int i = 0; i < n; ++i) EXPECT_EQ(keys[i], orig[idx[i]]) << n << " at " << i;
    // All n positions must still be present; a companion copied twice would make the set smaller.
    EXPECT_EQ(std::set<int>(idx.begin(), idx.end()).size(), static_cast<size_t>(n));
  }
}

TEST(Rndint, SeededByTheClockInRange) {
  // The clock hook is shared by the whole program, so it is saved here and put back at the end.
  platform::Seam saved = platform::seam();
  platform::seam().now_seconds = [] { return std::int64_t{0}; };
  rndint_reset_for_tests();
  // Seed 0: 0 * 214013 + 2531011 = 2531011, bits 16 to 30 give 38.
  EXPECT_EQ(rndint(), 38);
  const int second = rndint();
  // With the clock still at 0, a new start must repeat the sequence: 38, then the same second
  // value.
  rndint_reset_for_tests();
  EXPECT_EQ(rndint(), 38);
  EXPECT_EQ(rndint(), second);

  platform::seam().now_seconds = [] { return std::int64_t{1700000000}; };
  rndint_reset_for_tests();
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = rndint();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    seen.insert(v);
  }
  // 2000 draws from 32768 values repeat about 60 times by chance, leaving some 1940 different
  // ones; 1900 allows for that but catches a short cycle.
  EXPECT_GT(seen.size(), 1900u);
  platform::seam() = saved;
  // Drops the state seeded from the fixed clock, so that later callers are seeded from the
  // restored one.
  rndint_reset_for_tests();
}

}  // namespace
