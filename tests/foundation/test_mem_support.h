// Helpers of the allocator tests: the warnings the allocator sends, kept for
// the test to check; a heap that refuses once its allowance of calls is
// spent; and a fixture that starts and ends with a fresh allocator.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "foundation/malloc.h"
#include "tests/support/messagelog.h"

namespace memtest {

inline std::vector<std::string> g_warnings;

// A heap that refuses everything once its allowance of calls is spent.
inline int g_allowance = 0;
inline void* counted_alloc(std::size_t n) { return g_allowance-- > 0 ? std::malloc(n) : nullptr; }
inline void* counted_resize(void* p, std::size_t n) {
  return g_allowance-- > 0 ? std::realloc(p, n) : nullptr;
}
inline const mem_heap kCountedHeap{counted_alloc, counted_resize, std::free};

// The allocator is reset and its warnings kept for the test; the warning
// sink is restored and the allocator reset again afterwards.
class MemFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mem_reset_for_tests();
    g_warnings.clear();
    capture_.emplace(&g_warnings);
  }
  void TearDown() override {
    capture_.reset();
    mem_reset_for_tests();
  }
  std::optional<tvrtest::SinkCapture> capture_;
};

}  // namespace memtest
