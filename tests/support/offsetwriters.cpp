// Writers of the tracing inputs of offsetloops and readers of its outputs.

#include "tests/support/offsetwriters.h"

#include <cstdio>
#include <cstring>

#include "tests/support/files.h"

namespace offsetwriters {

namespace cw = contourwriters;

// Gives four records for each run, so two neighbouring runs have two separators in a row between
// them. The run {4, -1, 1} with constant_x true gives a separator, (4, -1, 0), (4, 1, 0) and a
// separator; with constant_x false the points are (-1, 4, 0) and (1, 4, 0).
std::vector<Rec3> run_records(const std::vector<SectionRun>& runs, bool constant_x) {
  std::vector<Rec3> recs;
  for (const SectionRun& r : runs) {
    recs.push_back(cw::sep());
    if (constant_x) {
      recs.push_back({r.line, r.from, 0});
      recs.push_back({r.line, r.to, 0});
    } else {
      recs.push_back({r.from, r.line, 0});
      recs.push_back({r.to, r.line, 0});
    }
    recs.push_back(cw::sep());
  }
  return recs;
}

void write_runs(const std::string& path, float e, const std::vector<SectionRun>& runs, bool constant_x,
                float w2) {
  std::vector<Rec3> recs{{e, w2, 0}};
  const std::vector<Rec3> body = run_records(runs, constant_x);
  recs.insert(recs.end(), body.begin(), body.end());
  tvrtest::write_file(path, cw::section_bytes(recs));
}

void write_border(const std::string& path, const std::vector<Rec3>& points) {
  tvrtest::write_file(path, cw::section_bytes(points));
}

void write_counter(const std::string& path, int n) {
  char line[32];
  std::snprintf(line, sizeof line, " %11d\r\n", n);
  tvrtest::write_file(path, line);
}

void write_marker(const std::string& path) { tvrtest::write_file(path, ""); }

// Walks the segments from the byte after 4B and gathers their data in cur until a length byte
// other than 129 closes the record. A file of just the two bytes 4B 82 gives an empty list, which
// is not the same as none.
std::optional<std::vector<std::string>> read_records(const std::string& path) {
  if (!tvrtest::path_exists(path)) return std::nullopt;
  const std::string s = tvrtest::read_file(path);
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  if (n < 2 || b[0] != 0x4B || b[n - 1] != 0x82) return std::nullopt;
  std::vector<std::string> recs;
  size_t pos = 1;
  std::string cur;
  while (pos < n - 1) {
    const unsigned len = b[pos];
    const size_t data = len == 129 ? 128 : len;
    // n - 1 is the index of the final 82 byte, which no segment may reach. The bounds test has to
    // come before the look at the second length byte, since that index may lie past the end in a
    // truncated file.
    if (len > 129 || pos + data + 2 > n - 1 || b[pos + data + 1] != len) return std::nullopt;
    cur.append(s, pos + 1, data);
    pos += data + 2;
    if (len != 129) {
      recs.push_back(cur);
      cur.clear();
    }
  }
  // Data left over here means that the last segment was marked 129 but nothing followed it.
  if (!cur.empty()) return std::nullopt;
  return recs;
}

namespace {

// Reads the k-th 4-byte value in host byte order, without a bounds check: the payload must hold at
// least 4 * k + 4 bytes. read_curve_file checks the record sizes before it calls this or real().
std::uint32_t word(const std::string& p, size_t k) {
  std::uint32_t v;
  std::memcpy(&v, p.data() + 4 * k, 4);
  return v;
}

float real(const std::string& p, size_t k) {
  float v;
  std::memcpy(&v, p.data() + 4 * k, 4);
  return v;
}

}  // namespace

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// The header must be exactly 8 bytes and each later record exactly 12. One record of another size
// rejects the whole file, so a caller never gets a partial curve.
std::optional<CurveFile> read_curve_file(const std::string& path) {
  auto recs = read_records(path);
  if (!recs || recs->empty() || (*recs)[0].size() != 8) return std::nullopt;
  CurveFile c;
  c.word1 = word((*recs)[0], 0);
  c.word2 = word((*recs)[0], 1);
  for (size_t i = 1; i < recs->size(); ++i) {
    const std::string& p = (*recs)[i];
    if (p.size() != 12) return std::nullopt;
    c.records.push_back({real(p, 0), real(p, 1), real(p, 2)});
  }
  return c;
}

// A separator closes the current piece even when it has no points, so two separators in a row give
// an empty piece. Points after the last separator form a final piece whose orientation stays 0.
std::vector<Piece> pieces_of(const std::vector<Rec3>& records) {
  std::vector<Piece> out;
  Piece cur;
  for (const Rec3& r : records) {
    // Only x decides what is a separator. The limit sits just under 99999, so real points must
    // keep x at or below 99998.
    if (r.x > 99998.0f) {
      cur.orientation = r.z;
      out.push_back(cur);
      cur = Piece{};
    } else {
      cur.points.push_back(r);
    }
  }
  if (!cur.points.empty()) out.push_back(cur);
  return out;
}

}  // namespace offsetwriters
