// The machining order of one level: the positions of its contours (0-based,
// in the Level) in the order they are cut, entries 0 .. last.
//
// The order grows as it is written: writing entry i beyond the room held
// makes room for it (entries in between are 0), so a level is not bounded to
// a fixed number of contours. `last` is the index of the last entry in use;
// an order of one entry, like an order not yet filled, has last 0 (the
// routines that fill an order set last themselves). Reading an entry that
// was never written gives 0.
//
// order_level (levelprep.h) builds the orders of the plans and contour
// levels; the stock passes append the contours they add (`append`); the
// sub-level cutting reads entries 0 .. last.
#pragma once

#include <cstddef>
#include <vector>

class MachiningOrder {
 public:
  MachiningOrder() = default;

  // Entry i for writing; room is made for it when needed (i >= 0).
  int& operator[](int i) {
    grow(i);
    return index_[static_cast<size_t>(i)];
  }
  // Entry i for reading; 0 when it was never written (or i < 0).
  int operator[](int i) const {
    return (i >= 0 && static_cast<size_t>(i) < index_.size()) ? index_[static_cast<size_t>(i)] : 0;
  }
  int get(int i) const { return (*this)[i]; }
  void set(int i, int k) { (*this)[i] = k; }

  // last := last + 1 and entry last := k (the stock passes' append).
  void append(int k) { (*this)[++last] = k; }
  // Entries in use: last + 1.
  int size() const { return last + 1; }
  // last := 0 and every entry forgotten; the room is kept.
  void reset() {
    index_.clear();
    last = 0;
  }
  // Room held (entries that can be read without growing).
  int room() const { return static_cast<int>(index_.size()); }
  // Direct access to entries 0 .. room() - 1 (for callers that take an
  // array); call reserve first to make room.
  int* data() { return index_.data(); }
  const int* data() const { return index_.data(); }
  // Makes room for n entries without changing last.
  void reserve(int n) {
    if (n > 0) grow(n - 1);
  }

  int last = 0;

 private:
  void grow(int i) {
    if (i >= 0 && static_cast<size_t>(i) >= index_.size()) index_.resize(static_cast<size_t>(i) + 1, 0);
  }

  std::vector<int> index_;
};
