// Level streams for tests.

#include "tests/support/streamwriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "zrough/nurbsbin.h"

namespace streamwriter {

namespace {

// Builds level streams as lists of records and puts them out in two ways: write_stream goes
// through the library's record writer, while big_endian_bytes lays out the bytes by hand. For the
// latter, the record's letter decides through payload_values how many values follow, and through
// integer_value which of them are stored as integers.
bool integer_value(char code, int which) {
  switch (code) {
    case 'c': case 'r': return true;
    case 'd': case 'm': return which == 1;
    case 'e': case 'n': return which == 2;
    default: return false;
  }
}

int payload_values(char code) {
  switch (code) {
    case 'd': case 'f': case 'm': return 1;
    default: return 2;
  }
}

std::string be_bytes(std::uint32_t u) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(u >> 24);
  s[1] = static_cast<char>(u >> 16);
  s[2] = static_cast<char>(u >> 8);
  s[3] = static_cast<char>(u);
  return s;
}

std::uint32_t bits_of(char code, int which, float v) {
  std::uint32_t u = 0;
  if (integer_value(code, which)) {
    // An integer field holds the truncated value, not the float's bits: 1.0 becomes 00000001 here
    // but 3F800000 in a float field, and -2.7 becomes -2.
    const std::int32_t i = static_cast<std::int32_t>(std::trunc(v));
    std::memcpy(&u, &i, 4);
  } else {
    std::memcpy(&u, &v, 4);
  }
  return u;
}

}  // namespace

std::vector<Record> contour(const std::vector<std::pair<float, float>>& points, float tol,
                            int type) {
  std::vector<Record> out{c(0, type)};
  for (const auto& pt : points) out.push_back(p(pt.first, pt.second));
  // Repeats the first point to close the contour; an empty list has none, and only the opening and
  // tolerance records remain.
  if (!points.empty()) out.push_back(p(points.front().first, points.front().second));
  out.push_back(f(tol));
  return out;
}

std::vector<Record> join(const std::vector<std::vector<Record>>& parts) {
  std::vector<Record> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

bool write_stream(const std::string& path, const std::vector<Record>& records) {
  std::unique_ptr<NbStream> s = open_stream(path.c_str(), "w+b");
  bool ok = true;
  // The write stands before "&& ok" so that later records are still written after a failure, while
  // the result stays false.
  for (const Record& rec : records) ok = write_record(s.get(), rec.code, rec.v1, rec.v2) == 1 && ok;
  nbclose(s.get());
  return ok;
}

std::string big_endian_bytes(const std::vector<Record>& records) {
  std::string out = be_bytes(256);
  for (const Record& rec : records) {
    out += rec.code;
    out += be_bytes(bits_of(rec.code, 1, rec.v1));
    // A record takes 5 bytes with one value and 9 with two; v2 is ignored in the first case.
    if (payload_values(rec.code) == 2) out += be_bytes(bits_of(rec.code, 2, rec.v2));
  }
  return out;
}

std::string le32(int v) {
  std::string s(4, '\0');
  const std::uint32_t u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(u >> (8 * i));
  return s;
}

std::string lef32(float v) {
  std::uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  return le32(static_cast<int>(u));
}

}  // namespace streamwriter
