// Dynamic storage: offsets, growth by whole steps, access checks, exhaustion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dynamic.h"
#include "foundation/malloc.h"
#include "foundation/tvrerr.h"
#include "tests/foundation/test_mem_support.h"

namespace {

using namespace memtest;

// The count is taken after the base set-up and compared after the base tear-down, so a test that
// leaves out dyn_free fails here even when its own checks pass.
class DynamicStorage : public MemFixture {
 protected:
  void SetUp() override {
    MemFixture::SetUp();
    used_before_ = mem_used();
  }
  void TearDown() override {
    MemFixture::TearDown();
    EXPECT_EQ(mem_used(), used_before_);  // every storage was released whole
  }
  std::uint64_t used_before_ = 0;
};

TEST_F(DynamicStorage, OffsetsGrowInWholeStepsAndKeepTheData) {
  Dynamic* d = dyn_new(128);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->capacity, 128);
  EXPECT_EQ(d->step, 128);
  // Reservations are rounded up to multiples of 4, which is why a one-byte request at 0 puts the
  // next one at 4.
  EXPECT_EQ(dyn_alloc(d, 1), 0);
  EXPECT_EQ(dyn_alloc(d, 1), 4);
  std::memcpy(dyn_ptr(d, 0), "abc", 4);
  // The request ends at 8 + 300 = 308. One step of 128 gives 256, too little, so a second one
  // brings the capacity to 384.
  EXPECT_EQ(dyn_alloc(d, 300), 8);
  EXPECT_EQ(d->capacity, 384);
  EXPECT_EQ(d->used, 308);
  // The address is fetched again because growth may move the base; offsets stay valid across it,
  // pointers may not.
  EXPECT_STREQ(static_cast<char*>(dyn_ptr(d, 0)), "abc");
  EXPECT_EQ(mem_used(), used_before_ + sizeof(Dynamic) + 384);

  // Five letters and the terminator take 6 bytes, rounded to 8, so the next offset is 308 + 8 =
  // 316.
  long hello = dyn_strdup(d, "hello");
  EXPECT_EQ(hello, 308);
  long empty = dyn_strdup(d, "");
  EXPECT_EQ(empty, 316);
  EXPECT_EQ(d->used, 320);
  EXPECT_STREQ(static_cast<char*>(dyn_ptr(d, hello)), "hello");
  EXPECT_STREQ(static_cast<char*>(dyn_ptr(d, empty)), "");

  // Shrinking cuts the capacity to the bytes in use, which need not be a multiple of the step.
  // Later growth adds the step to that figure: 320 + 128 = 448.
  dyn_shrink(d);
  EXPECT_EQ(d->capacity, 320);
  EXPECT_EQ(mem_used(), used_before_ + sizeof(Dynamic) + 320);
  EXPECT_EQ(dyn_alloc(d, 4), 320);  // grows again by one step
  EXPECT_EQ(d->capacity, 448);
  EXPECT_STREQ(static_cast<char*>(dyn_ptr(d, hello)), "hello");
  EXPECT_TRUE(g_warnings.empty());
  dyn_free(d);
}

TEST_F(DynamicStorage, AccessOutsideTheReservedBytes) {
  Dynamic* d = dyn_new(80);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(dyn_ptr(d, 0), nullptr);  // nothing reserved yet
  ASSERT_EQ(dyn_alloc(d, 10), 0);
  g_warnings.clear();
  // A negative offset gives null without a warning, while one past the reservation also warns.
  EXPECT_EQ(dyn_ptr(d, -1), nullptr);
  EXPECT_TRUE(g_warnings.empty());
  // Ten bytes were rounded to 12, so 11 is the last valid offset and 12 the first refused.
  EXPECT_NE(dyn_ptr(d, 11), nullptr);  // inside the rounded reservation
  EXPECT_EQ(dyn_ptr(d, 12), nullptr);
  EXPECT_EQ(g_warnings,
            std::vector<std::string>{"Dynamic storage: trying to access unallocated memory\n"});
  dyn_free(d);
}

TEST_F(DynamicStorage, ExhaustionLeavesTheStorageAsItWas) {
  // Record refused.
  g_allowance = 0;
  mem_set_heap(&kCountedHeap);
  EXPECT_EQ(dyn_new(128), nullptr);
  EXPECT_EQ(g_warnings, std::vector<std::string>{"Wmallocp: No more memory !"});

  // Record obtained, base refused: the record goes back.
  g_warnings.clear();
  // g_allowance is the number of requests the counted heap still grants: one covers the record and
  // leaves none for the base.
  g_allowance = 1;
  EXPECT_EQ(dyn_new(128), nullptr);
  EXPECT_EQ(g_warnings, (std::vector<std::string>{"Wmallocp: No more memory !",
                                                  "Dynamic storage: no more memory\n"}));
  mem_set_heap(nullptr);
  EXPECT_EQ(mem_used(), used_before_);

  // Growth refused on the second of two steps: the first one is kept.
  Dynamic* d = dyn_new(100);
  ASSERT_NE(d, nullptr);
  long off = dyn_strdup(d, "kept");
  g_warnings.clear();
  g_allowance = 1;
  mem_set_heap(&kCountedHeap);
  // 8 + 250 needs a capacity of 300. The step to 200 is granted and the one to 300 refused; used
  // stays at 8, so the retry below gets the same offset.
  EXPECT_EQ(dyn_alloc(d, 250), -1);
  mem_set_heap(nullptr);
  EXPECT_EQ(g_warnings,
            (std::vector<std::string>{
                "Wreallocp: unable to increase size from 200 to 300.",
                "Dynamic storage: no more memory, could not expand from 200 to 300 bytes\n"}));
  EXPECT_EQ(d->capacity, 200);
  EXPECT_EQ(d->used, 8);
  EXPECT_STREQ(static_cast<char*>(dyn_ptr(d, off)), "kept");
  EXPECT_EQ(dyn_alloc(d, 250), 8);  // the heap gives again
  EXPECT_EQ(d->capacity, 300);

  // The budget refuses silently once the base passes 1024 bytes; the
  // storage warns and keeps the steps it took.
  g_warnings.clear();
  // Fifty bytes are less than one step, yet growth goes on to 1000, as the budget only counts
  // beyond 1024; the step to 1100 is the first one refused.
  mem_set_budget(mem_used() + 50);
  EXPECT_EQ(dyn_strdup(d, std::string(2000, 'x').c_str()), -1);
  EXPECT_EQ(g_warnings,
            std::vector<std::string>{
                "Dynamic storage: no more memory, could not expand from 1000 to 1100 bytes\n"});
  EXPECT_EQ(d->capacity, 1000);
  EXPECT_STREQ(static_cast<char*>(dyn_ptr(d, off)), "kept");
  dyn_free(d);
}

TEST_F(DynamicStorage, AStorageWithoutStepRefusesInsteadOfLooping) {
  Dynamic* d = dyn_new(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(dyn_alloc(d, 0), 0);
  // With a step of 0 the capacity would stay at 0 however often it was added, so the request has
  // to fail after one attempt.
  EXPECT_EQ(dyn_alloc(d, 1), -1);
  EXPECT_EQ(g_warnings,
            std::vector<std::string>{
                "Dynamic storage: no more memory, could not expand from 0 to 0 bytes\n"});
  EXPECT_EQ(dyn_alloc(d, -5), -1);
  dyn_free(d);
}

}  // namespace
