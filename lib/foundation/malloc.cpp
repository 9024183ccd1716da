#include "foundation/malloc.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "foundation/tvrerr.h"
#include "platform/platform.h"

namespace {

// Requests of at most this size are never held to the budget.
constexpr std::size_t kSmallRequest = 1024;

void* sys_alloc(std::size_t n) { return std::malloc(n); }
void* sys_resize(void* p, std::size_t n) { return std::realloc(p, n); }
void sys_release(void* p) { std::free(p); }
const mem_heap kSystemHeap{sys_alloc, sys_resize, sys_release};

struct Guard {
  std::uint64_t size;
  std::uint32_t tag;
  std::uint32_t serial;
};

struct State {
  std::uint32_t serial = W_FIRST_SERIAL;
  std::uint64_t long_bytes = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t budget = 0;
  // Blocks handed out and not released, by the address the caller sees.
  // A second release or a foreign pointer is recognised here, so that no
  // guard is ever read from memory that went back to the heap.
  std::unordered_set<const void*> live;
  // Addresses released and not handed out again, with their serial number.
  std::unordered_map<const void*, std::uint32_t> freed;
  mem_heap heap = kSystemHeap;
  int short_messages = 0;
};

// Kept reachable for the whole run: exit handlers may still release blocks.
State& state() {
  static State* s = new State;
  return *s;
}

unsigned char* base_of(void* p) { return static_cast<unsigned char*>(p) - W_GUARD_SIZE; }

Guard read_guard(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p) - W_GUARD_SIZE;
  Guard g;
  std::memcpy(&g.size, b, 8);
  std::memcpy(&g.tag, b + 8, 4);
  std::memcpy(&g.serial, b + 12, 4);
  return g;
}

void write_guard(unsigned char* base, const Guard& g) {
  std::memcpy(base, &g.size, 8);
  std::memcpy(base + 8, &g.tag, 4);
  std::memcpy(base + 12, &g.serial, 4);
}

// What the allocator knows of an address: the guard of a live block, the
// freed tag and former serial number of a released one, else nothing.
Guard inspect(const void* p) {
  State& s = state();
  if (s.live.count(p)) return read_guard(p);
  auto it = s.freed.find(p);
  if (it != s.freed.end()) return Guard{0, W_TAG_FREED, it->second};
  return Guard{0, 0, 0};
}

bool gross_size(std::size_t n, std::size_t* gross) {
  if (n > std::numeric_limits<std::size_t>::max() - W_GUARD_SIZE) return false;
  *gross = n + W_GUARD_SIZE;
  return true;
}

void* hand_out(unsigned char* base, std::size_t n, std::uint32_t tag, std::uint32_t serial) {
  write_guard(base, Guard{n, tag, serial});
  void* p = base + W_GUARD_SIZE;
  State& s = state();
  s.freed.erase(p);
  s.live.insert(p);
  return p;
}

void* new_block(std::size_t n, std::uint32_t tag) {
  State& s = state();
  std::size_t gross;
  void* base = gross_size(n, &gross) ? s.heap.alloc(gross) : nullptr;
  if (!base) return nullptr;
  void* p = hand_out(static_cast<unsigned char*>(base), n, tag, s.serial++);
  s.total_bytes += n;
  if (tag == W_TAG_LONG) s.long_bytes += n;
  return p;
}

// Resizes a live block keeping its serial number. NULL when the heap
// refuses; the old block then stays valid and unchanged.
void* resize_block(void* p, std::size_t n, std::uint32_t tag, const char* who) {
  State& s = state();
  Guard g = read_guard(p);
  std::size_t gross;
  void* base = gross_size(n, &gross) ? s.heap.resize(base_of(p), gross) : nullptr;
  if (!base) {
    err_warnf("%s: unable to increase size from %" PRIu64 " to %zu.", who, g.size, n);
    return nullptr;
  }
  s.live.erase(p);
  void* q = hand_out(static_cast<unsigned char*>(base), n, tag, g.serial);
  if (q != p) s.freed[p] = g.serial;
  s.total_bytes = s.total_bytes - g.size + n;
  if (tag == W_TAG_LONG) s.long_bytes = s.long_bytes - g.size + n;
  return q;
}

void compute_budget_if_unknown() {
  State& s = state();
  if (s.budget == 0) {
    std::uint64_t free_now = mem_probe();
    s.budget = free_now / 10 * 7 + free_now % 10 * 7 / 10;
  }
}

}  // namespace

void* Wmallocp(std::size_t n) {
  if (n > kSmallRequest && !mem_budget_ok(n)) return nullptr;
  void* p = new_block(n, W_TAG_LONG);
  if (!p) err_warning_slot("Wmallocp: No more memory !");
  return p;
}

void* Wreallocp(void* p, std::size_t n) {
  if (!p) return Wmallocp(n);
  Guard g = inspect(p);
  if (g.tag == W_TAG_FREED) err_fatalf("Trying to reallocp previously freed memory #%u", g.serial);
  if (g.tag == W_TAG_TEMP) err_fatalf("Trying to reallocp temporary allocated memory#%u", g.serial);
  if (g.tag != W_TAG_LONG)
    err_fatalf("Trying to reallocp not allocated or corrupted memory #%u", g.serial);
  if (g.size < n && n > kSmallRequest && !mem_budget_ok(n - g.size)) return nullptr;
  return resize_block(p, n, W_TAG_LONG, "Wreallocp");
}

void* Wmalloc(std::size_t n) {
  void* p = new_block(n, W_TAG_TEMP);
  if (!p) {
    if (state().short_messages)
      err_warning_slot("Wmalloc: No more memory !");
    else
      err_warnf("Wmalloc(%zu) : No more memory !", n);
  }
  return p;
}

void* Wrealloc(void* p, std::size_t n) {
  if (!p) return Wmalloc(n);
  Guard g = inspect(p);
  if (g.tag == W_TAG_FREED) err_fatalf("%s", "Trying to realloc previously freed memory");
  if (g.tag == W_TAG_LONG) err_fatalf("%s", "Trying to realloc (tmp) permanently allocated memory");
  if (g.tag != W_TAG_TEMP) err_fatalf("%s", "Trying to realloc (tmp) not allocated or corrupted memory");
  return resize_block(p, n, W_TAG_TEMP, "Wrealloc");
}

int Wfree(void* p) {
  if (!p) return 0;
  State& s = state();
  Guard g = inspect(p);
  if (g.tag == W_TAG_FREED) err_fatalf("%s", "Trying to free previously freed memory");
  if (g.tag != W_TAG_LONG && g.tag != W_TAG_TEMP)
    err_fatalf("%s", "Trying to free not allocated or corrupted memory");
  if (g.tag == W_TAG_LONG) s.long_bytes -= g.size;
  s.total_bytes -= g.size;
  unsigned char* base = base_of(p);
  g.tag = W_TAG_FREED;
  write_guard(base, g);
  s.live.erase(p);
  s.freed[p] = g.serial;
  s.heap.release(base);
  return 0;
}

std::uint64_t mem_probe() { return platform::available_memory(); }

int mem_budget_ok(std::uint64_t add) {
  compute_budget_if_unknown();
  State& s = state();
  if (add > std::numeric_limits<std::uint64_t>::max() - s.long_bytes) return 0;
  return add + s.long_bytes < s.budget ? 1 : 0;
}

std::uint64_t mem_used() { return state().long_bytes; }

void mem_set_budget(std::uint64_t budget) { state().budget = budget; }

std::uint64_t mem_budget() {
  compute_budget_if_unknown();
  return state().budget;
}

std::int64_t mem_budget_left() {
  compute_budget_if_unknown();
  const State& s = state();
  return static_cast<std::int64_t>(s.budget - s.long_bytes);
}

char* mem_info(char* buffer, std::size_t size) {
  const State& s = state();
  if (!buffer || size == 0) return buffer;
  int n = std::snprintf(buffer, size, "data base memory : %" PRIu64 "/%" PRIu64 ", rest : %" PRIu64,
                        s.long_bytes, s.total_bytes, mem_probe());
  // A cut figure would read as a wrong one: a text that does not fit is
  // not given at all.
  if (n < 0 || static_cast<std::size_t>(n) >= size) buffer[0] = '\0';
  return buffer;
}

int mem_short_messages(int flag) {
  int old = state().short_messages;
  state().short_messages = flag ? 1 : 0;
  return old;
}

mem_heap mem_set_heap(const mem_heap* heap) {
  mem_heap old = state().heap;
  state().heap = heap ? *heap : kSystemHeap;
  return old;
}

void mem_reset_for_tests() {
  State& s = state();
  s.serial = W_FIRST_SERIAL;
  s.budget = 0;
  s.freed.clear();
  s.heap = kSystemHeap;
  s.short_messages = 0;
}
