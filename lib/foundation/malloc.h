// Guarded allocator: every block carries a 16-byte guard in front of it with
// its size, its kind (long-lived, temporary, released) and a serial number.
// Releasing or resizing a block twice, a block of the wrong kind or a
// foreign pointer is fatal with a precise message. Long-lived requests above
// 1024 bytes are held to a budget of 70 % of the memory found free at their
// first use.
#pragma once

#include <cstddef>
#include <cstdint>

// Kind tags of the guard.
constexpr std::uint32_t W_TAG_LONG = 0xA5A5A5A5u;
constexpr std::uint32_t W_TAG_TEMP = 0xFC0DCAB4u;
constexpr std::uint32_t W_TAG_FREED = 0xFD0ECBB5u;
// Serial number of the first block of a run.
constexpr std::uint32_t W_FIRST_SERIAL = 0x100000u;
// Bytes of the guard in front of every block (keeps blocks aligned): the
// size (64 bits), the kind tag (32 bits) and the serial number (32 bits),
// little-endian, in this order.
constexpr std::size_t W_GUARD_SIZE = 16;

void* Wmallocp(std::size_t n);
void* Wreallocp(void* p, std::size_t n);
void* Wmalloc(std::size_t n);
void* Wrealloc(void* p, std::size_t n);
int Wfree(void* p);

// The memory the system reports as available, in bytes.
std::uint64_t mem_probe();
// 1 when (add + long-lived bytes) is below the budget, else 0.
int mem_budget_ok(std::uint64_t add);
// Long-lived bytes.
std::uint64_t mem_used();
// Replaces the budget; 0 makes it be computed again on next use.
void mem_set_budget(std::uint64_t budget);
std::uint64_t mem_budget();
// Budget minus long-lived bytes (negative when the budget was lowered).
std::int64_t mem_budget_left();
// Writes "data base memory : %d/%d, rest : %d" into buffer (size bytes) and
// returns buffer; an empty text when the line does not fit.
char* mem_info(char* buffer, std::size_t size);

// The programs whose allocator words the temporary-allocation failure
// without the size select it here. Returns the previous setting.
int mem_short_messages(int flag);

// Heap under the allocator, replaceable so that tests can make it refuse.
struct mem_heap {
  void* (*alloc)(std::size_t);
  void* (*resize)(void*, std::size_t);
  void (*release)(void*);
};
// Installs heap (NULL: the system heap); returns the previous one.
mem_heap mem_set_heap(const mem_heap* heap);
// Puts the serial counter back to its first value, forgets the budget and
// the released addresses, and restores the system heap. Live blocks stay.
void mem_reset_for_tests();
