// Quicksort of point records with an explicit stack, and its selection-sort
// fallback.
#include "offsetloops/qsort.h"

#include <utility>
#include <vector>

#include "numeric/trterror.h"
#include "recio/transfer.h"
#include "recio/unit.h"

static const char sccs_id[] = "@(#)qsort\t1.1 12/26/26 TALVOR";

const char* qsort_version() { return sccs_id; }

namespace {

// p is the caller's array, not a copy, so swaps act on it directly. Points and coordinates both
// count from 1: point 3 with c = 2 reads p[7].
struct Points {
  float* p;
  int c;
  float val(int i) const { return p[3 * static_cast<size_t>(i - 1) + static_cast<size_t>(c - 1)]; }
  void swap(int i, int j) const {
    if (i == j) return;
    float* a = &p[3 * static_cast<size_t>(i - 1)];
    float* b = &p[3 * static_cast<size_t>(j - 1)];
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
    std::swap(a[2], b[2]);
  }
};

// Partition of [lo, hi] around the value of point hi; the pivot's place.
int partition(const Points& pt, int lo, int hi) {
  const float v = pt.val(hi);
  int i = lo, j = hi;
  // Points before i stay at or below v, and points after j at or above it. Values 3, 1, 2 give v =
  // 2; 3 and 1 are swapped.
  while (i < j) {
    while (i < j && pt.val(i) <= v) ++i;
    while (j > i && pt.val(j) >= v) --j;
    if (i < j) pt.swap(i, j);
  }
  // The scans meet on a point not below v, or on hi itself, so this swap puts the pivot between
  // both parts: 1, 3, 2 becomes 1, 2, 3.
  pt.swap(i, hi);
  return i;
}

void selection(const Points& pt, int first, int last) {
  for (int i = first; i <= last; ++i) {
    int k = i;
    for (int j = i + 1; j <= last; ++j)
      if (pt.val(j) < pt.val(k)) k = j;
    pt.swap(i, k);
  }
}

struct Entry {
  int lo, hi, pivot;
  bool left_done;
};

}  // namespace

void triqs(float* pts, int first, int last, int c) {
  set_tvrsccs(sccs_id);
  if (last - first < 1) return;
  const Points pt{pts, c};
  std::vector<Entry> stack;
  stack.reserve(64);
  int lo = first, hi = last;
  for (;;) {
    const int piv = partition(pt, lo, hi);
    // Points already ascending leave the pivot at hi, so each left range adds an entry; 10002 such
    // points end up here. Earlier swaps only reordered whole points, so selection can start from
    // them.
    if (static_cast<int>(stack.size()) >= TRIQS_STACK_MAX) {
      recio::write(recio::CONSOLE) << "tri traditionnel";
      selection(pt, first, last);
      return;
    }
    stack.push_back(Entry{lo, hi, piv, false});
    bool next = false;
    while (!stack.empty()) {
      Entry& e = stack.back();
      // The entry stays stacked while its left part is sorted, because its right part is still to
      // come. A part of fewer than two points is skipped.
      if (!e.left_done && e.pivot - e.lo >= 2) {
        e.left_done = true;
        lo = e.lo, hi = e.pivot - 1;
        next = true;
        break;
      }
      if (e.hi - e.pivot >= 2) {
        // The bounds are copied before the pop, which ends the life of e. Popping first also keeps
        // right parts from deepening the stack.
        lo = e.pivot + 1, hi = e.hi;
        stack.pop_back();
        next = true;
        break;
      }
      stack.pop_back();
    }
    if (!next) return;
  }
}
