// Writers of the centre step's inputs and the reader of its centre points.

#include "tests/support/centrewriters.h"

#include <cstdio>
#include <cstring>

#include "tests/support/files.h"

namespace centrewriters {

namespace cw = contourwriters;

namespace {

// Each value is written as a space and nine significant digits, enough for a float to read back
// exactly: 1, 1, 0.1f gives " 1 1 0.100000001" and CR LF.
std::string line_of(const std::vector<float>& values) {
  std::string s;
  char buf[64];
  for (float v : values) {
    std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
    s += buf;
  }
  return s + "\r\n";
}

// Appends the four bytes as they lie in memory, so the files take the byte order of the machine
// running the tests.
void put_real(std::string& s, float v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s.append(b, 4);
}

void put_int(std::string& s, std::int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s.append(b, 4);
}

}  // namespace

void write_surf(const std::string& path, float s1, float s2, float s3) {
  tvrtest::write_file(path, line_of({s1, s2, s3}));
}

void write_limpas(const std::string& path, float limit) { tvrtest::write_file(path, line_of({limit})); }

void write_fenetre(const std::string& path, float xmin, float xmax, float ymin, float ymax) {
  tvrtest::write_file(path, line_of({xmin}) + line_of({xmax}) + line_of({ymin}) + line_of({ymax}));
}

void write_sec_max(const std::string& path, int n) {
  char line[32];
  std::snprintf(line, sizeof line, " %11d\r\n", n);
  tvrtest::write_file(path, line);
}

void write_level_runs(const std::string& path, float e, float w2, const std::vector<Polyline>& runs, bool closed) {
  std::vector<Rec3> recs{{e, w2, 0}};
  for (size_t i = 0; i < runs.size(); ++i) {
    // The separator goes before each run, so the last run is ended only by the closed flag; an
    // empty run leaves two separators side by side.
    recs.push_back(cw::sep());
    recs.insert(recs.end(), runs[i].begin(), runs[i].end());
  }
  if (closed) recs.push_back(cw::sep());
  tvrtest::write_file(path, cw::section_bytes(recs));
}

void write_curves(const std::string& path, float word, const std::vector<Polyline>& curves) {
  std::string header;
  put_real(header, word);
  put_int(header, 0);
  std::vector<std::string> recs{header};
  auto rec = [](const Rec3& r) {
    std::string p;
    put_real(p, r.x), put_real(p, r.y), put_real(p, r.z);
    return p;
  };
  for (const Polyline& c : curves) {
    for (const Rec3& r : c) recs.push_back(rec(r));
    recs.push_back(rec({cw::SEP, cw::SEP, 1.0f}));
  }
  // One byte opens the file and one ends it; between them each record has its length in a single
  // byte on both sides. The 8-byte header thus takes 10 bytes and a 12-byte point 14.
  std::string bytes(1, '\x4B');
  for (const std::string& p : recs) {
    bytes += static_cast<char>(p.size());
    bytes += p;
    bytes += static_cast<char>(p.size());
  }
  bytes += '\x82';
  tvrtest::write_file(path, bytes);
}

void write_residue(const std::string& path, const std::vector<Rec3>& points) {
  std::string header;
  put_real(header, 2.0f);
  put_int(header, 0);
  std::vector<Rec3> body{cw::sep()};
  // Points a and b give: separator, a, a, separator, b, b, separator.
  for (const Rec3& p : points) body.insert(body.end(), {p, p, cw::sep()});
  // section_bytes writes three reals a record; the header is two words.
  std::string bytes = cw::section_bytes(body);
  const std::string head = std::string(1, static_cast<char>(8)) + header + std::string(1, static_cast<char>(8));
  // Position 1 is just after the file's first byte, so the header comes before the opening
  // separator's record.
  bytes.insert(1, head);
  tvrtest::write_file(path, bytes);
}

Polyline square(float x0, float y0, float side, int per_side) {
  const float c[5][2] = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
  Polyline out;
  // Each side stops short of its far corner, which the next side supplies as its first point;
  // per_side 2 gives 8 points, and the closing corner makes 9.
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < per_side; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(per_side);
      out.push_back({c[s][0] + t * (c[s + 1][0] - c[s][0]), c[s][1] + t * (c[s + 1][1] - c[s][1]), 0});
    }
  out.push_back({x0, y0, 0});
  return out;
}

std::optional<CentrePoints> read_centre_points(const std::string& path) {
  if (!tvrtest::path_exists(path)) return std::nullopt;
  CentrePoints c;
  c.bytes = tvrtest::read_file(path);
  if (c.bytes.size() < 16 || c.bytes.size() % 16 != 0) return std::nullopt;
  std::memcpy(&c.next, c.bytes.data(), 4);
  // Record r starts at byte (r - 1) * 16, so next = 4 reads offsets 16 and 32. The size test ends
  // the loop at the end of the file when next points beyond it.
  for (std::int32_t r = 2; r < c.next && static_cast<size_t>(r) * 16 <= c.bytes.size(); ++r) {
    float v[3];
    std::memcpy(v, c.bytes.data() + (r - 1) * 16, 12);
    c.points.push_back({v[0], v[1], v[2]});
  }
  return c;
}

std::string centre_points_bytes(const std::vector<Rec3>& points) {
  std::string s;
  // Points start at record 2, so three of them fill records 2 to 4 and the next free one is 5.
  put_int(s, static_cast<std::int32_t>(points.size()) + 2);
  s.append(12, '\0');
  for (const Rec3& p : points) {
    put_real(s, p.x), put_real(s, p.y), put_real(s, p.z);
    // Pads the three reals to the 16-byte record the reader steps by.
    s.append(4, '\0');
  }
  return s;
}

}  // namespace centrewriters
