// Helpers of the workzone record tests (zone.inf, its in-memory table and the
// tool path journals): builders for hand-written record images, and a
// fixture with a private workzone that leaves zone.inf closed, its table off
// and the lock callback unset after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/lock.h"
#include "foundation/zone.h"
#include "tests/foundation/test_fbfile_support.h"
#include "tests/support/testenv.h"

namespace zonetest {

using fbtest::le16;
using fbtest::le32;

// A single-precision real as the machine stores it.
inline std::string f32(float f) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &f, 4);
  return s;
}

// Header of a sequential file with count records, the last one's head at end.
inline std::string header(int count, int end) { return fbtest::header(1, end, 160, count); }

// One record: head (body length, previous body length) and body.
inline std::string record(int prev, const std::string& desc, char flag, const char* code,
                          const std::string& value) {
  std::string body = desc + '\0' + flag + code + value;
  return le16(static_cast<int>(body.size())) + le16(prev) + body;
}

// A text value: counted length byte, the text, 0x01 up to P characters.
inline std::string text_value(const std::string& text) {
  size_t p = (text.size() / 80) * 80 + 80;
  size_t counted = text.empty() ? 1 : text.size();
  return std::string(1, static_cast<char>(counted)) + text + std::string(p - text.size(), '\x01');
}

inline const std::string kText = "001C 002C 001S ";
inline const std::string kInt = "001C 002C 001I ";

class ZoneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_dir_reset();
    inf_ = env_.zone_file("zone.inf");
    lck_ = env_.zone_file("zone.lck");
  }
  void TearDown() override {
    int st = 0;
    memzone_off(&st);
    zone_exit();
    lock_set_callback(nullptr, nullptr);
    zone_dir_reset();
  }
  std::string bytes() const { return tvrtest::read_file(inf_); }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
  std::string inf_, lck_;
};

}  // namespace zonetest
