// Guarded allocator: guards, serial numbers, budget, exhaustion and misuse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/malloc.h"
#include "foundation/tvrerr.h"
#include "tests/foundation/test_mem_support.h"

namespace {

using namespace memtest;

// Tests the guarded allocator from outside, through its returned pointers, its counters and the
// warnings it sends. Three kinds of heap take part: the default one, one that refuses calls, and a
// single reused slot. The fixture resets the allocator around each test, which is why exact serial
// numbers can be expected. Tests that swap the heap put the default back with a null heap before
// they end. Misuse ends the process, so those cases run as death tests in a child.
struct GuardBytes {
  std::uint64_t size;
  std::uint32_t tag;
  std::uint32_t serial;
};

// Reads the 16 bytes in front of the block: size at offset 0, tag at 8, serial at 12. The pointer
// must therefore be one the allocator returned and still live; memcpy avoids reading the raw bytes
// through a struct pointer.
GuardBytes guard_of(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p) - 16;
  GuardBytes g;
  std::memcpy(&g.size, b, 8);
  std::memcpy(&g.tag, b + 8, 4);
  std::memcpy(&g.serial, b + 12, 4);
  return g;
}

// Long-lived and total bytes as mem_info shows them.
std::pair<std::uint64_t, std::uint64_t> shown_counters() {
  char buf[200];
  unsigned long long a = 0, b = 0, c = 0;
  // Three conversions are required, but a mismatch does not stop the helper: figures that were not
  // parsed stay 0 and the caller's comparison goes on with them.
  EXPECT_EQ(std::sscanf(mem_info(buf, sizeof buf), "data base memory : %llu/%llu, rest : %llu", &a,
                        &b, &c),
            3)
      << buf;
  return {a, b};
}

using Malloc = MemFixture;

TEST_F(Malloc, GuardHoldsSizeKindAndConsecutiveSerials) {
  void* a = Wmallocp(10);
  void* b = Wmalloc(3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  GuardBytes ga = guard_of(a), gb = guard_of(b);
  EXPECT_EQ(ga.size, 10u);
  EXPECT_EQ(ga.tag, 0xA5A5A5A5u);
  // Numbering starts at 1048576 after a reset and is shared by both kinds, so the temporary block
  // that follows gets 1048577.
  EXPECT_EQ(ga.serial, 1048576u);
  EXPECT_EQ(gb.size, 3u);
  EXPECT_EQ(gb.tag, 0xFC0DCAB4u);
  EXPECT_EQ(gb.serial, 1048577u);
  // Blocks stay aligned for any type.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);

  // Resizing keeps the serial number and the contents, even when it moves.
  std::memcpy(a, "123456789", 10);
  // Growing from 10 bytes to 1 MiB makes a move likely, though the checks hold either way. From
  // here on only the new pointer may be used.
  void* a2 = Wreallocp(a, 1 << 20);
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(guard_of(a2).serial, 1048576u);
  EXPECT_EQ(guard_of(a2).size, 1u << 20);
  EXPECT_STREQ(static_cast<char*>(a2), "123456789");
  void* b2 = Wrealloc(b, 100000);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(guard_of(b2).serial, 1048577u);
  EXPECT_EQ(guard_of(b2).tag, 0xFC0DCAB4u);

  // The two resizes used up no numbers, so the third allocation gets 1048578.
  void* c = Wmalloc(1);
  EXPECT_EQ(guard_of(c).serial, 1048578u);
  EXPECT_TRUE(g_warnings.empty());
  Wfree(a2);
  Wfree(b2);
  Wfree(c);
}

TEST_F(Malloc, CountersFollowBothKinds) {
  char text[200];
  EXPECT_THAT(mem_info(text, sizeof text),
              ::testing::MatchesRegex("data base memory : [0-9]+/[0-9]+, rest : [0-9]+"));
  auto [long0, total0] = shown_counters();
  EXPECT_EQ(long0, mem_used());
  void* l = Wmallocp(100);
  void* t = Wmalloc(40);
  EXPECT_EQ(mem_used(), long0 + 100);
  // The first figure counts long-lived bytes alone, the second both kinds: 100 and 100 + 40 = 140.
  // After the resizes below they are 30 and 30 + 90 = 120.
  EXPECT_EQ(shown_counters(), std::make_pair(long0 + 100, total0 + 140));
  l = Wreallocp(l, 30);
  t = Wrealloc(t, 90);
  EXPECT_EQ(shown_counters(), std::make_pair(long0 + 30, total0 + 120));
  EXPECT_EQ(Wfree(t), 0);  // a temporary block leaves the long-lived bytes alone
  EXPECT_EQ(shown_counters(), std::make_pair(long0 + 30, total0 + 30));
  EXPECT_EQ(Wfree(l), 0);
  EXPECT_EQ(shown_counters(), std::make_pair(long0, total0));

  // A line that does not fit is not cut into figures that read as others.
  char tiny[24];
  std::memset(tiny, 'z', sizeof tiny);
  // Even with one-digit figures the line has 32 characters, too many for 24 bytes. The 'z' fill
  // proves that the empty string was written by the call.
  EXPECT_EQ(mem_info(tiny, sizeof tiny), tiny);
  EXPECT_STREQ(tiny, "");
}

TEST_F(Malloc, BudgetHoldsOnlyLargeLongLivedRequests) {
  // With a budget of one byte, 1024 bytes still pass and 1025 do not, so requests up to 1024 are
  // exempt from the check.
  mem_set_budget(1);
  void* small = Wmallocp(1024);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(Wmallocp(1025), nullptr);
  void* temp = Wmalloc(100000);  // temporary blocks are never held
  EXPECT_NE(temp, nullptr);
  EXPECT_TRUE(g_warnings.empty());  // a refusal by the budget is silent

  // The budget must stay strictly above long-lived bytes plus the request.
  const std::uint64_t used = mem_used();
  mem_set_budget(used + 2000);
  EXPECT_EQ(mem_budget_ok(1999), 1);
  EXPECT_EQ(mem_budget_ok(2000), 0);
  // A plain sum would wrap to used - 1, which is below the budget, and the request would wrongly
  // pass.
  EXPECT_EQ(mem_budget_ok(UINT64_MAX), 0);  // no wrap-around
  EXPECT_EQ(mem_budget_left(), 2000);
  void* fits = Wmallocp(1999);
  EXPECT_NE(fits, nullptr);
  EXPECT_EQ(mem_budget_left(), 1);
  mem_set_budget(used);
  // The difference is signed: the 1999 bytes just taken now lie above the budget.
  EXPECT_EQ(mem_budget_left(), -1999);

  // Growing a long-lived block is held by the growth only; shrinking never.
  mem_set_budget(mem_used() + 1500);
  void* grown = Wreallocp(small, 2500);  // grows by 1476
  ASSERT_NE(grown, nullptr);
  // The growth to 2500 left 1500 - 1476 = 24 bytes. The refused step is only 100 bytes, so the
  // exemption for small requests does not apply to a small growth of a large block.
  EXPECT_EQ(Wreallocp(grown, 2600), nullptr);  // 100 more: refused
  EXPECT_EQ(guard_of(grown).size, 2500u);  // unchanged
  mem_set_budget(1);
  void* shrunk = Wreallocp(grown, 1200);
  EXPECT_NE(shrunk, nullptr);
  EXPECT_TRUE(g_warnings.empty());
  Wfree(shrunk);
  Wfree(fits);
  Wfree(temp);
}

TEST_F(Malloc, BudgetIsSeventyPercentOfTheFreeMemoryMeasuredOnce) {
  const std::uint64_t probe = mem_probe();
  ASSERT_GT(probe, 0u);
  // Zero clears the set budget, so the next mem_budget call measures the free memory.
  mem_set_budget(0);
  const std::uint64_t budget = mem_budget();
  // The free memory moves a little between two readings.
  EXPECT_GT(budget, probe / 10 * 6);
  EXPECT_LT(budget, probe / 10 * 8);
  // At 4096 bytes the request is large enough to be checked against the budget.
  void* big = Wmallocp(4096);  // the budget is not measured again
  EXPECT_EQ(mem_budget(), budget);
  Wfree(big);
}

TEST_F(Malloc, ExhaustionWarnsAndKeepsTheOldBlock) {
  struct Case {
    int short_messages;
    std::string temp_text;
  };
  for (const Case& c : {Case{0, "Wmalloc(77) : No more memory !"},
                        Case{1, "Wmalloc: No more memory !"}}) {
    g_warnings.clear();
    mem_short_messages(c.short_messages);
    // The counting heap lowers the allowance even when it refuses, leaving it negative, so it is
    // set again before each use.
    g_allowance = 0;
    mem_set_heap(&kCountedHeap);
    EXPECT_EQ(Wmallocp(10), nullptr);
    EXPECT_EQ(Wmalloc(77), nullptr);
    mem_set_heap(nullptr);
    EXPECT_EQ(g_warnings, (std::vector<std::string>{"Wmallocp: No more memory !", c.temp_text}));
  }
  mem_short_messages(0);

  g_warnings.clear();
  void* l = Wmallocp(10);
  void* t = Wmalloc(20);
  std::memcpy(l, "long-live", 10);
  const std::uint64_t used = mem_used();
  g_allowance = 0;
  mem_set_heap(&kCountedHeap);
  EXPECT_EQ(Wreallocp(l, 5000), nullptr);
  EXPECT_EQ(Wrealloc(t, 6000), nullptr);
  mem_set_heap(nullptr);
  EXPECT_EQ(g_warnings, (std::vector<std::string>{"Wreallocp: unable to increase size from 10 to 5000.",
                                                  "Wrealloc: unable to increase size from 20 to 6000."}));
  EXPECT_EQ(mem_used(), used);
  EXPECT_EQ(guard_of(l).size, 10u);
  EXPECT_STREQ(static_cast<char*>(l), "long-live");
  EXPECT_EQ(Wfree(l), 0);  // both old blocks are still live
  EXPECT_EQ(Wfree(t), 0);
}

// One slot handed out again and again, as a heap does that reuses a
// released address at once.
alignas(16) unsigned char g_slot[256];
// Hands out the slot without noting whether it is in use, so a test may hold only one live block
// at a time. The 256 bytes must also hold the guard.
void* slot_alloc(std::size_t n) { return n <= sizeof g_slot ? g_slot : nullptr; }
void* slot_resize(void* p, std::size_t n) { return n <= sizeof g_slot ? p : nullptr; }
void slot_release(void*) {}
const mem_heap kSlotHeap{slot_alloc, slot_resize, slot_release};

TEST_F(Malloc, AReusedAddressIsALiveBlockAgain) {
  mem_set_heap(&kSlotHeap);
  void* a = Wmalloc(8);
  EXPECT_EQ(Wfree(a), 0);
  void* b = Wmallocp(8);
  ASSERT_EQ(b, a);
  EXPECT_EQ(guard_of(b).tag, 0xA5A5A5A5u);
  void* c = Wreallocp(b, 64);
  EXPECT_EQ(c, b);
  EXPECT_EQ(Wfree(c), 0);
  // The block is freed before the default heap returns, so the static slot never reaches another
  // heap's release function.
  mem_set_heap(nullptr);
}

enum Misuse {
  kFreeTwice,
  kFreeForeign,
  kReallocFreed,
  kReallocLongLived,
  kReallocForeign,
  kReallocpFreed,
  kReallocpTemp,
  kReallocpForeign,
  kFreeCorrupted,
  kFreeMovedAway,
};

// Runs in the death test's child and never returns. The reset fixes the serials quoted in the
// messages; misuse that goes unnoticed reaches exit code 0, which fails the expected 255.
void misuse(Misuse m) {
  mem_reset_for_tests();
  void* l = Wmallocp(8);  // serial 1048576
  void* t = Wmalloc(8);   // serial 1048577
  static long foreign_storage[8];
  // Pointing into the middle of a zeroed array keeps the guard read inside it, and the zero serial
  // found there gives the "#0" in the Wreallocp message.
  void* foreign = &foreign_storage[4];
  switch (m) {
    case kFreeTwice: Wfree(t); Wfree(t); break;
    case kFreeForeign: Wfree(foreign); break;
    case kReallocFreed: Wfree(t); Wrealloc(t, 16); break;
    case kReallocLongLived: Wrealloc(l, 16); break;
    case kReallocForeign: Wrealloc(foreign, 16); break;
    case kReallocpFreed: Wfree(l); Wreallocp(l, 16); break;
    case kReallocpTemp: Wreallocp(t, 16); break;
    case kReallocpForeign: Wreallocp(foreign, 16); break;
    // Eight bytes before the block is the tag, so wiping four bytes leaves size and serial intact.
    case kFreeCorrupted: std::memset(static_cast<char*>(t) - 8, 0, 4); Wfree(t); break;
    case kFreeMovedAway: {
      void* moved = Wrealloc(t, 1 << 20);
      // Only a block that moved leaves a stale pointer to free. If it stayed in place, exit code 3
      // fails the case instead of letting it pass untested.
      if (moved != t) Wfree(t);
      else std::exit(3);
      break;
    }
  }
  std::exit(0);
}

TEST(MallocDeathTest, MisuseIsFatalWithItsText) {
  // This style runs the test binary anew for each child instead of continuing from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    Misuse m;
    const char* text;
  };
  const Case cases[] = {
      {kFreeTwice, "^Trying to free previously freed memory\n$"},
      {kFreeForeign, "^Trying to free not allocated or corrupted memory\n$"},
      {kReallocFreed, "^Trying to realloc previously freed memory\n$"},
      {kReallocLongLived, "^Trying to realloc \\(tmp\\) permanently allocated memory\n$"},
      {kReallocForeign, "^Trying to realloc \\(tmp\\) not allocated or corrupted memory\n$"},
      {kReallocpFreed, "^Trying to reallocp previously freed memory #1048576\n$"},
      {kReallocpTemp, "^Trying to reallocp temporary allocated memory#1048577\n$"},
      {kReallocpForeign, "^Trying to reallocp not allocated or corrupted memory #0\n$"},
      {kFreeCorrupted, "^Trying to free not allocated or corrupted memory\n$"},
      {kFreeMovedAway, "^Trying to free previously freed memory\n$"},
  };
  for (const Case& c : cases) {
    // Both the exit code and the error output must match; the patterns are anchored at both ends,
    // so extra output fails too.
    EXPECT_EXIT(misuse(c.m), ::testing::ExitedWithCode(255), c.text) << c.text;
  }
}

}  // namespace
