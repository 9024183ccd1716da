// Writers of the record files the numerical modules read.

#include "tests/support/numericwriters.h"

#include <cstdint>
#include <cstring>

namespace tvrtest {

namespace {

// Shifts the value instead of copying its memory, so the bytes come out low first on any host: 1
// gives 01 00 00 00.
void put_le32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

}  // namespace

std::string reals(std::initializer_list<float> values) {
  std::string out;
  for (float f : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put_le32(out, bits);
  }
  return out;
}

std::string ints(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) put_le32(out, static_cast<std::uint32_t>(v));
  return out;
}

// A payload of 300 bytes becomes segments of 128, 128 and 44 bytes, the first two marked 129 and
// the last marked 44. An empty payload still gives a record, made of two zero length bytes.
std::string unf_record(const std::string& payload) {
  std::string out;
  size_t pos = 0;
  // The comparison is strict so that a payload of exactly 128 bytes goes out as one closing
  // segment marked 128. Marking it 129 would promise a further segment.
  while (payload.size() - pos > 128) {
    out.push_back(static_cast<char>(129));
    out.append(payload, pos, 128);
    out.push_back(static_cast<char>(129));
    pos += 128;
  }
  const char len = static_cast<char>(payload.size() - pos);
  out.push_back(len);
  out.append(payload, pos, std::string::npos);
  out.push_back(len);
  return out;
}

std::string unf_file(const std::vector<std::string>& payloads) {
  std::string out(1, static_cast<char>(0x4B));
  for (const std::string& p : payloads) out += unf_record(p);
  out.push_back(static_cast<char>(0x82));
  return out;
}

std::string separator(float z) { return reals({99999.0f, 99999.0f, z}); }

}  // namespace tvrtest
