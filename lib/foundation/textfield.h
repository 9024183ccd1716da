// Blank-padded fixed-length text fields, as the by-reference calling form
// passes them: a pointer and an explicit length. Trailing blanks are not part
// of the value; a length of 0 or an all-blank field is "none".
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace textfield {

// The value of a field without its trailing blanks (and NULs).
inline std::string_view view(const char* s, int len) {
  if (!s || len <= 0) return {};
  int n = len;
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string_view(s, static_cast<size_t>(n));
}

inline std::string str(const char* s, int len) { return std::string(view(s, len)); }

// A text without its trailing characters of codes 0 to 32 (blanks, NULs and
// control characters alike).
inline std::string_view trim_controls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// Stores a value left-justified and blank-padded. Returns false (and stores
// nothing) when the value does not fit.
inline bool store(char* dst, int len, std::string_view v) {
  if (!dst || len < 0 || v.size() > static_cast<size_t>(len)) return false;
  std::memcpy(dst, v.data(), v.size());
  std::memset(dst + v.size(), ' ', static_cast<size_t>(len) - v.size());
  return true;
}

// Stores as much of a value as fits, blank-padded (for display texts whose
// field width belongs to a format).
inline void store_cut(char* dst, int len, std::string_view v) {
  if (!dst || len <= 0) return;
  size_t n = v.size() < static_cast<size_t>(len) ? v.size() : static_cast<size_t>(len);
  std::memcpy(dst, v.data(), n);
  std::memset(dst + n, ' ', static_cast<size_t>(len) - n);
}

}  // namespace textfield
