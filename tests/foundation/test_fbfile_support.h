// Helpers of the binary data file tests: a private temporary directory, whole
// file access, byte builders for hand-written file images, and a fixture
// that leaves the unit table empty after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/fbcommon.h"
#include "foundation/fbopend.h"
#include "foundation/fbopens.h"
#include "foundation/tvrerr.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace fbtest {

using tvrtest::TempDir;

using tvrtest::read_file;
using tvrtest::write_file;
inline bool exists(const std::string& path) { return tvrtest::path_exists(path); }

// Little- and big-endian images of integers and reals.
inline std::string le16(int v) {
  auto u = static_cast<std::uint16_t>(v);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
inline std::string be16(int v) {
  std::string s = le16(v);
  return std::string{s[1], s[0]};
}
inline std::string le32(std::int64_t v) {
  auto u = static_cast<std::uint32_t>(v);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return s;
}
inline std::string be32(std::int64_t v) {
  std::string s = le32(v);
  return std::string(s.rbegin(), s.rend());
}
inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}
inline std::string zeros(size_t n) { return std::string(n, '\0'); }
inline std::string z(const char* text) { return std::string(text) + '\0'; }

// The 160-byte header the library writes for a new file, with the given
// offsets and count; big selects the opposite byte order.
inline std::string header(int kind, std::int64_t end, std::int64_t start, std::int64_t count,
                          bool big = false, int exit_closed = 0) {
  auto i32 = big ? be32 : le32;
  std::string h = big ? "RVLT" : "TLVR";
  h += i32(-1) + i32(end) + i32(start) + i32(count) + i32(0);
  h += zeros(128);
  h += bytes({1, 1, kind, 1, exit_closed, 0, 0, 0});
  return h;
}

// Integer at an offset of a file image (little-endian).
inline std::int32_t int_at(const std::string& img, size_t off) {
  std::int32_t v = 0;
  if (off + 4 <= img.size()) std::memcpy(&v, img.data() + off, 4);
  return v;
}
inline int byte_at(const std::string& img, size_t off) {
  return off < img.size() ? static_cast<unsigned char>(img[off]) : -1;
}

// Hex dump of a mismatch, for readable failures.
inline std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    out += d[c >> 4];
    out += d[c & 15];
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

#define EXPECT_BYTES(expected, actual) \
  EXPECT_EQ(fbtest::hex(expected), fbtest::hex(actual))

// Every test starts and ends with an empty unit table; the status variable
// handed to the library lives as long as the fixture.
class FbTest : public ::testing::Test {
 protected:
  void SetUp() override { fb_close_all(); }
  void TearDown() override { fb_close_all(); }

  // Opens a sequential / direct file on the unit (0: a free one) with the
  // fixture's status; returns the unit number.
  int open_seq(const std::string& path, int mode, int unit = 0) {
    fbopens(&unit, path.c_str(), static_cast<int>(path.size()), &mode, &st);
    return unit;
  }
  int open_direct(const std::string& path, int mode, const std::string& fields, int unit = 0) {
    fbopend(&unit, path.c_str(), static_cast<int>(path.size()), &mode, fields.c_str(),
            static_cast<int>(fields.size()), &st);
    return unit;
  }

  TempDir dir{"fbfile"};
  int st = 0;
};

}  // namespace fbtest
