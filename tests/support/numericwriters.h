// Writers of the record files the numerical modules read, made byte by
// byte from the file layouts (not through the record layer), so that the
// readers are tested against the layout itself.
//
// Unformatted sequential file: the byte 4B hex, then each record as one or
// more segments "L, L data bytes, L" (L = 129: 128 bytes with more to
// follow), then the byte 82 hex.
//
//   std::string bytes = tvrtest::unf_file({tvrtest::reals({0, 0}),      // header
//                                          tvrtest::reals({1, 2, 3}),   // a point
//                                          tvrtest::separator()});
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace tvrtest {

// Little-endian IEEE single reals, one after the other.
std::string reals(std::initializer_list<float> values);
// Little-endian 4-byte integers.
std::string ints(std::initializer_list<int> values);
// The segments of one record holding the payload.
std::string unf_record(const std::string& payload);
// A whole file: 4B, the records, 82.
std::string unf_file(const std::vector<std::string>& payloads);
// The separator record of the section files, (99999, 99999, z).
std::string separator(float z = 99999.0f);

}  // namespace tvrtest
