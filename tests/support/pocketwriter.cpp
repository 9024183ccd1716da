/*
 * Builds the pocket sweep's input files in memory and reads its result file back, without the
 * record layer. On the writing side, outlines or hand-made passes become 12-byte records between a
 * leading 4B and a closing 82, and the write functions only put those bytes into a file. On the
 * reading side, read_pm checks the framing and decodes 16-byte records, which passes_of then
 * splits into passes. No state is kept between calls.
 */
#include "tests/support/pocketwriter.h"

#include <cstdint>
#include <cstring>

#include "tests/support/files.h"

namespace pocketwriter {

namespace {

// Takes the 4 bytes at p as a host integer and sends them out low byte first, so p must point to a
// 4-byte value. The float 1 gives 00 00 80 3F.
void put_bytes(std::string& out, const void* p) {
  unsigned char b[4];
  std::memcpy(b, p, 4);
  // Little-endian whatever the host.
  uint32_t v = 0;
  std::memcpy(&v, b, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_float(std::string& out, float f) { put_bytes(out, &f); }
void put_int(std::string& out, int32_t n) { put_bytes(out, &n); }

uint32_t get_u32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}
float get_float(const unsigned char* b) {
  const uint32_t v = get_u32(b);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

}  // namespace

// Gives five points, the last repeating the first, because the outline is closed by its points and
// not by a flag.
Outline rect(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

std::string pk_bytes(const std::vector<Outline>& outlines, float z) {
  std::string out(1, '\x4B');
  // Each record is 14 bytes: the length 0C (12, for three 4-byte values), the data, and the length
  // again.
  auto rec = [&](float x, float y, float zz) {
    out.push_back('\x0C');
    put_float(out, x);
    put_float(out, y);
    put_float(out, zz);
    out.push_back('\x0C');
  };
  for (const Outline& o : outlines) {
    for (const Pt& p : o) rec(p.x, p.y, z);
    rec(99999.0f, 99999.0f, 99999.0f);
  }
  out.push_back('\x82');
  return out;
}

void write_pk(const std::string& path, const std::vector<Outline>& outlines, float z) {
  tvrtest::write_file(path, pk_bytes(outlines, z));
}

std::string intsec_bytes(const std::vector<IntsecRec>& recs) {
  std::string out(1, '\x4B');
  for (const IntsecRec& r : recs) {
    out.push_back('\x0C');
    put_float(out, r.x);
    put_float(out, r.y);
    put_int(out, r.n);
    out.push_back('\x0C');
  }
  out.push_back('\x82');
  return out;
}

void write_intsec(const std::string& path, const std::vector<IntsecRec>& recs) {
  tvrtest::write_file(path, intsec_bytes(recs));
}

// A record takes 18 bytes, 16 of data between two length bytes, with the values at offsets 1, 5, 9
// and 13. One bad or cut-off record gives none for the whole file, while a file with no records
// gives an empty list.
std::optional<std::vector<PmRec>> read_pm(const std::string& path) {
  if (!tvrtest::path_exists(path)) return std::nullopt;
  const std::string s = tvrtest::read_file(path);
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  if (n < 2 || b[0] != 0x4B || b[n - 1] != 0x82) return std::nullopt;
  std::vector<PmRec> recs;
  size_t pos = 1;
  while (pos < n - 1) {
    // The size test comes first, so that the closing length byte at pos + 17 is looked at only
    // when it lies before the final 82.
    if (pos + 18 > n - 1 || b[pos] != 16 || b[pos + 17] != 16) return std::nullopt;
    recs.push_back(PmRec{get_float(b + pos + 1), get_float(b + pos + 5), get_float(b + pos + 9),
                         static_cast<int32_t>(get_u32(b + pos + 13))});
    pos += 18;
  }
  return recs;
}

// Starts with one open pass, and each end record opens the next. The records a, end, b, c, end
// give {a} and {b, c}. Two end records in a row give an empty pass between them.
std::vector<std::vector<PmRec>> passes_of(const std::vector<PmRec>& recs) {
  std::vector<std::vector<PmRec>> out(1);
  for (const PmRec& r : recs) {
    if (r.x >= 99990.0f) {
      out.emplace_back();
      continue;
    }
    out.back().push_back(r);
  }
  // The last pass is the one still open after the final end record. It is dropped together with
  // any points in it, so a pass counts only once its end record is there.
  out.pop_back();
  return out;
}

}  // namespace pocketwriter
