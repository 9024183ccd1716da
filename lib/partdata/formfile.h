// Direct-access formatted text files on ten logical units (0 to 9).
//
// Every line of such a file has the length of its first line (line end
// included); fields are separated by blanks, commas or tabs, and their
// number must equal the number of conversions of the format given at open
// (each "%" not followed by another "%"; "%%" is a plain "%"). Records are
// converted field by field with those scanf-style conversions.
//
// Messages go to standard output, each followed by a line end.
#pragma once

#include <cstddef>
#include <utility>

constexpr int DF_UNITS = 10;

// The first unit that is not busy, else -1.
int frelun();

// Opens file on unit with the format: 0, or -4 invalid unit, -1 busy unit,
// -2 the file cannot be opened, -7 its first line cannot be read, -3 the
// first line's field count differs from the format's conversion count.
int Opendf(int unit, const char* file, const char* format);

// 0, or -4 invalid unit, -5 unit not opened.
int Closedf(int unit);

// The record length, or -4, -5.
int Rlendf(int unit);

// Where one conversion of Readdf stores its value. Integer conversions (d,
// i, o, u, x, X) store into an integer, real conversions (e, f, g, a and
// their capitals) into a real, and text conversions (s, c, [...]) into a
// text field of a known size; the destination's type decides the stored
// type, whatever length modifier the conversion has. A value that does not
// fit its destination is not stored.
class DfDest {
 public:
  enum Kind { Short, Int, Long, Float, Double, Text };

  DfDest(short* v) : kind_(Short), ptr_(v) {}
  DfDest(int* v) : kind_(Int), ptr_(v) {}
  DfDest(long* v) : kind_(Long), ptr_(v) {}
  DfDest(float* v) : kind_(Float), ptr_(v) {}
  DfDest(double* v) : kind_(Double), ptr_(v) {}
  // A text field of size characters (the NUL included for s and [...]).
  DfDest(char* text, std::size_t size) : kind_(Text), ptr_(text), size_(size) {}
  template <std::size_t N>
  DfDest(char (&text)[N]) : DfDest(text, N) {}

  Kind kind() const { return kind_; }
  void* ptr() const { return ptr_; }
  std::size_t size() const { return size_; }

 private:
  Kind kind_;
  void* ptr_;
  std::size_t size_ = 0;
};

// Reads record n (from 1) into one destination per storing conversion (none
// for a suppressed "%*" conversion), stopping at the first field that does
// not convert or whose value its destination cannot take: 0, or -4, -5, -6
// the record cannot be reached, -7 it cannot be read. Reading the record
// after the last one read needs no seek.
int Readdf_into(int unit, int n, const DfDest* dests, int count);

template <class... T>
int Readdf(int unit, int n, T&&... dests) {
  if constexpr (sizeof...(T) == 0) {
    return Readdf_into(unit, n, nullptr, 0);
  } else {
    const DfDest list[] = {DfDest(std::forward<T>(dests))...};
    return Readdf_into(unit, n, list, static_cast<int>(sizeof...(T)));
  }
}
