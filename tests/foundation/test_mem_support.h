// Helpers of the allocator tests: the warnings the allocator sends, kept for
// the test to check; a heap that refuses once its allowance of calls is
// spent; and a fixture that starts and ends with a fresh allocator.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/malloc.h"
#include "foundation/tvrerr.h"

namespace memtest {

inline std::vector<std::string> g_warnings;
inline void keep_warning(const char* t) { g_warnings.push_back(t); }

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
    saved_warning_ = err_warning_slot;
    err_warning_slot = keep_warning;
  }
  void TearDown() override {
    err_warning_slot = saved_warning_;
    mem_reset_for_tests();
  }
  err_sink saved_warning_ = nullptr;
};

}  // namespace memtest
