#include "partdata/f3sort.h"

#include <cstdint>
#include <utility>

#include "platform/platform.h"

namespace {

// Ranges of at most this many entries are finished by straight insertion.
constexpr long kInsertion = 11;

// Sorts entries l to r (0-based, inclusive) of a sequence seen through an
// accessor: key(i) gives the key of entry i, swap(i, j) exchanges two
// entries whole.
template <class Key, class Swap>
void quicksort(long l, long r, Key key, Swap swap) {
  // Pending ranges; the larger part is pushed and the smaller one sorted
  // first, so the stack never holds more than one range per halving.
  long stack[2 * 64];
  int top = 0;
  for (;;) {
    if (r - l + 1 <= kInsertion) {
      for (long j = l + 1; j <= r; ++j)
        for (long i = j; i > l && key(i - 1) > key(i); --i) swap(i - 1, i);
      if (top == 0) return;
      r = stack[--top];
      l = stack[--top];
      continue;
    }
    // Median of the first, middle and last keys, left in l + 1, with
    // key(l) <= pivot <= key(r) as sentinels for the scans.
    const long mid = l + (r - l) / 2;
    swap(mid, l + 1);
    if (key(l) > key(r)) swap(l, r);
    if (key(l + 1) > key(r)) swap(l + 1, r);
    if (key(l) > key(l + 1)) swap(l, l + 1);
    const float pivot = key(l + 1);
    long i = l + 1, j = r;
    for (;;) {
      do ++i; while (i < r && key(i) < pivot);
      do --j; while (j > l && key(j) > pivot);
      if (j < i) break;
      swap(i, j);
    }
    swap(l + 1, j);
    // Parts l..j-1 and i..r (the pivot now at j).
    if (r - i + 1 >= j - l) {
      stack[top++] = i;
      stack[top++] = r;
      r = j - 1;
    } else {
      stack[top++] = l;
      stack[top++] = j - 1;
      l = i;
    }
  }
}

template <int W>
void sort_records(float* a, const int* first, const int* last, const int* key) {
  if (!a || !first || !last || !key || *key < 1 || *key > W || *first >= *last) return;
  const long base = *first - 1;
  const int k = *key - 1;
  auto keyf = [&](long i) { return a[(base + i) * W + k]; };
  auto swapf = [&](long i, long j) {
    for (int c = 0; c < W; ++c) std::swap(a[(base + i) * W + c], a[(base + j) * W + c]);
  };
  quicksort(0, static_cast<long>(*last) - *first, keyf, swapf);
}

bool g_seeded = false;
std::uint32_t g_state = 0;

}  // namespace

void sort3(float* xyz, const int* first, const int* last, const int* key) {
  sort_records<3>(xyz, first, last, key);
}

void sort2(float* uv, const int* first, const int* last, const int* key) {
  sort_records<2>(uv, first, last, key);
}

void sortix(float* keys, int* companions, const int* first, const int* last) {
  if (!keys || !companions || !first || !last || *first >= *last) return;
  const long base = *first - 1;
  auto keyf = [&](long i) { return keys[base + i]; };
  auto swapf = [&](long i, long j) {
    std::swap(keys[base + i], keys[base + j]);
    std::swap(companions[base + i], companions[base + j]);
  };
  quicksort(0, static_cast<long>(*last) - *first, keyf, swapf);
}

// The classic linear congruential generator with 15-bit results (the range
// callers expect), seeded with the time of day through the platform seam.
int rndint() {
  if (!g_seeded) {
    g_state = static_cast<std::uint32_t>(platform::now_seconds());
    g_seeded = true;
  }
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7fffu);
}

void rndint_reset_for_tests() { g_seeded = false; }
