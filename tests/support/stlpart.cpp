// STL parts for the sample workzone generator.

#include "tests/support/stlpart.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace stlpart {

namespace {

// Turns STL bytes into a list of triangles, and such a list back into text, binary STL or closed
// facets. read_file loads the whole file and hands it to parse, which tests the binary size rule
// first and otherwise runs TextParser over the words that Words cuts from the text. Both routes
// drop zero-area facets and leave the output list empty on failure. The two STL writers compute
// normals afresh with normal_of, since a Triangle holds none.
std::uint32_t le_u32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  // Starts from the highest byte, so 01 02 00 00 gives 0x0201 = 513 on a host of either byte
  // order. The unsigned cast keeps bytes from 0x80 up from being sign-extended, and the caller
  // must make sure that four bytes exist from at on.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

float le_f32(const std::string& b, std::size_t at) {
  const std::uint32_t u = le_u32(b, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void put_u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_f32(std::string& s, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put_u32(s, u);
}

// Unit normal of the vertex order (0 for a degenerate triangle).
void normal_of(const Triangle& t, double n[3]) {
  const double ax = static_cast<double>(t.v[1].x) - t.v[0].x, ay = static_cast<double>(t.v[1].y) - t.v[0].y,
               az = static_cast<double>(t.v[1].z) - t.v[0].z;
  const double bx = static_cast<double>(t.v[2].x) - t.v[0].x, by = static_cast<double>(t.v[2].y) - t.v[0].y,
               bz = static_cast<double>(t.v[2].z) - t.v[0].z;
  n[0] = ay * bz - az * by;
  n[1] = az * bx - ax * bz;
  n[2] = ax * by - ay * bx;
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; ++i) n[i] = len > 0 ? n[i] / len : 0.0;
}

// Whitespace-separated words of a text, with their line numbers.
class Words {
 public:
  explicit Words(const std::string& text) : s_(text) {}
  // The next word, or false at the end of the text.
  bool next(std::string& w) {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) {
      // Newlines count only when next passes them on its way to a word. skip_line therefore stops
      // in front of the newline, and after a bad word line() still gives the line of that word.
      if (s_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= s_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    w.assign(s_, start, pos_ - start);
    return true;
  }
  // Skips the rest of the current line (a solid's name).
  void skip_line() {
    while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
  }
  int line() const { return line_; }

 private:
  // Only a reference is kept, so the text must outlive this object.
  const std::string& s_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Only the word is lowered, so key must be given in lower case: "FACET" matches "facet".
bool same_word(const std::string& w, const char* key) {
  const std::size_t n = std::strlen(key);
  if (w.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(w[i])) != key[i]) return false;
  return true;
}

// Accepts a word only if all of it is one finite number. from_chars ignores the locale but refuses
// a leading plus, which is skipped first, so "+1.5" reads as 1.5. "1.5mm" fails because the end is
// not reached, "1e99" because it overflows a float, and "nan" at the isfinite test.
bool number(const std::string& w, float& v) {
  const char* p = w.data();
  const char* end = p + w.size();
  if (p < end && *p == '+') ++p;
  const auto r = std::from_chars(p, end, v);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

struct TextParser {
  Words words;
  std::vector<Triangle>& out;
  int dropped = 0;

  TextParser(const std::string& text, std::vector<Triangle>& o) : words(text), out(o) {}

  // Expects the keyword; truncated at the end of the text, else bad syntax.
  Status expect(const char* key) {
    std::string w;
    if (!words.next(w)) return Status::truncated;
    return same_word(w, key) ? Status::ok : Status::bad_syntax;
  }
  Status numbers(float* v, int count) {
    std::string w;
    for (int i = 0; i < count; ++i) {
      if (!words.next(w)) return Status::truncated;
      if (!number(w, v[i])) return Status::bad_syntax;
    }
    return Status::ok;
  }

  // After "facet": the rest of one facet.
  Status facet() {
    float n[3], p[3];
    Status st;
    if ((st = expect("normal")) != Status::ok) return st;
    // The normal is not kept, but its three numbers must still be valid for the facet to be
    // accepted.
    if ((st = numbers(n, 3)) != Status::ok) return st;
    if ((st = expect("outer")) != Status::ok) return st;
    if ((st = expect("loop")) != Status::ok) return st;
    Triangle t;
    for (Vertex& v : t.v) {
      if ((st = expect("vertex")) != Status::ok) return st;
      if ((st = numbers(p, 3)) != Status::ok) return st;
      v = {p[0], p[1], p[2]};
    }
    if ((st = expect("endloop")) != Status::ok) return st;
    if ((st = expect("endfacet")) != Status::ok) return st;
    // The area is tested after endfacet, so a degenerate facet must still follow the grammar
    // before it is counted as dropped.
    if (zero_area(t))
      ++dropped;
    else
      out.push_back(t);
    return Status::ok;
  }

  // Reads any number of solids one after the other. The text may end only between solids: an end
  // before endsolid is truncated, and a text without a single word is bad_syntax because no solid
  // was seen.
  Status run() {
    std::string w;
    bool any_solid = false;
    while (words.next(w)) {
      if (!same_word(w, "solid")) return Status::bad_syntax;
      any_solid = true;
      words.skip_line();
      for (;;) {
        if (!words.next(w)) return Status::truncated;
        if (same_word(w, "endsolid")) {
          words.skip_line();
          break;
        }
        if (!same_word(w, "facet")) return Status::bad_syntax;
        const Status st = facet();
        if (st != Status::ok) return st;
      }
    }
    return any_solid ? Status::ok : Status::bad_syntax;
  }
};

}  // namespace

const char* status_text(Status st) {
  switch (st) {
    case Status::ok: return "read";
    case Status::cannot_open: return "cannot be read";
    case Status::truncated: return "ends inside a facet";
    case Status::bad_syntax: return "is not an STL file";
  }
  return "?";
}

bool zero_area(const Triangle& t) {
  const double ax = static_cast<double>(t.v[1].x) - t.v[0].x, ay = static_cast<double>(t.v[1].y) - t.v[0].y,
               az = static_cast<double>(t.v[1].z) - t.v[0].z;
  const double bx = static_cast<double>(t.v[2].x) - t.v[0].x, by = static_cast<double>(t.v[2].y) - t.v[0].y,
               bz = static_cast<double>(t.v[2].z) - t.v[0].z;
  const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  const double cross2 = cx * cx + cy * cy + cz * cz;
  // Relative to the edge lengths: a sliver whose height is below float
  // resolution counts as zero.
  const double scale = (ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz);
  // The squared cross product is the product of both squared edge lengths and the squared sine of
  // their angle, so the limit means a sine of at most 1e-7, whatever the size of the part. The
  // comparison must include equality: when two vertices coincide, both sides can be 0.
  return cross2 <= scale * 1e-14;
}

Status parse(const std::string& bytes, std::vector<Triangle>& out, int* dropped, int* line) {
  out.clear();
  if (dropped) *dropped = 0;
  if (line) *line = 0;
  if (bytes.size() >= 84) {
    const std::uint64_t count = le_u32(bytes, 80);
    // count is held in 64 bits so that 50 * count cannot wrap for a large header value. Two facets
    // need exactly 84 + 100 = 184 bytes; one byte more or less sends the file to the text parser.
    if (bytes.size() == 84 + 50 * count) {
      int drop = 0;
      for (std::uint64_t i = 0; i < count; ++i) {
        // The 12 bytes of the normal are passed over: facet 1 starts at 134 and its vertices at
        // 146. They take 36 bytes, and the step of 50 also passes the 2 attribute bytes.
        const std::size_t at = 84 + 50 * static_cast<std::size_t>(i) + 12;
        Triangle t;
        for (int k = 0; k < 3; ++k) {
          const std::size_t p = at + 12 * static_cast<std::size_t>(k);
          t.v[k] = {le_f32(bytes, p), le_f32(bytes, p + 4), le_f32(bytes, p + 8)};
        }
        bool finite = true;
        for (const Vertex& v : t.v)
          finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        // One infinite or NaN coordinate rejects the whole file, including the triangles already
        // stored, just as the text route refuses such numbers.
        if (!finite) {
          out.clear();
          return Status::bad_syntax;
        }
        if (zero_area(t))
          ++drop;
        else
          out.push_back(t);
      }
      if (dropped) *dropped = drop;
      return Status::ok;
    }
  }
  TextParser p(bytes, out);
  const Status st = p.run();
  if (st != Status::ok) {
    out.clear();
    if (line) *line = p.words.line();
    // A binary file cut short: bytes that are no text, and a count that
    // promises more facets than the bytes hold.
    const bool text = std::all_of(bytes.begin(), bytes.end(), [](char ch) {
      const auto u = static_cast<unsigned char>(ch);
      return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
    });
    // With a count of 10 the file should have 584 bytes, so 300 bytes that are not plain text are
    // reported as truncated instead of bad_syntax.
    if (!text && bytes.size() >= 84 &&
        bytes.size() < 84 + 50 * static_cast<std::uint64_t>(le_u32(bytes, 80)))
      return Status::truncated;
    return st;
  }
  if (dropped) *dropped = p.dropped;
  return Status::ok;
}

Status read_file(const std::string& path, std::vector<Triangle>& out, int* dropped, int* line) {
  // Cleared here as well, because a file that does not open never reaches parse.
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::cannot_open;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return Status::cannot_open;
  return parse(ss.str(), out, dropped, line);
}

std::string ascii_text(const std::vector<Triangle>& tris, const std::string& name) {
  std::string s = "solid " + name + "\n";
  char buf[160];
  for (const Triangle& t : tris) {
    double n[3];
    normal_of(t, n);
    // Adding 0.0 turns a negative zero into a positive one, so that a normal prints "0" and not
    // "-0".
    std::snprintf(buf, sizeof buf, "  facet normal %.6g %.6g %.6g\n    outer loop\n", n[0] + 0.0,
                  n[1] + 0.0, n[2] + 0.0);
    s += buf;
    for (const Vertex& v : t.v) {
      std::snprintf(buf, sizeof buf, "      vertex %.6g %.6g %.6g\n", static_cast<double>(v.x),
                    static_cast<double>(v.y), static_cast<double>(v.z));
      s += buf;
    }
    s += "    endloop\n  endfacet\n";
  }
  s += "endsolid " + name + "\n";
  return s;
}

std::string binary_bytes(const std::vector<Triangle>& tris, const std::string& header) {
  // Longer headers are cut and shorter ones padded, because the count must stand at byte 80.
  std::string s = header.substr(0, 80);
  s.resize(80, '\0');
  put_u32(s, static_cast<std::uint32_t>(tris.size()));
  for (const Triangle& t : tris) {
    double n[3];
    normal_of(t, n);
    for (double c : n) put_f32(s, static_cast<float>(c));
    for (const Vertex& v : t.v) {
      put_f32(s, v.x);
      put_f32(s, v.y);
      put_f32(s, v.z);
    }
    s.push_back('\0');
    s.push_back('\0');
  }
  return s;
}

std::vector<Triangle> from_facets(const std::vector<modelwriter::Facet>& facets) {
  std::vector<Triangle> out;
  for (const modelwriter::Facet& f : facets) {
    std::size_t n = f.points.size();
    if (n >= 2 && f.points.front().x == f.points.back().x && f.points.front().y == f.points.back().y &&
        f.points.front().z == f.points.back().z)
      --n;
    // A closed square has 5 points, so n is 4 after the repeated one is left out, and the fan
    // gives (0, 1, 2) and (0, 2, 3). Written as i + 1 < n, the test also holds for an empty facet,
    // where n - 1 would wrap around.
    for (std::size_t i = 1; i + 1 < n; ++i) {
      Triangle t;
      const modelwriter::Point* p[3] = {&f.points[0], &f.points[i], &f.points[i + 1]};
      for (int k = 0; k < 3; ++k) t.v[k] = {p[k]->x, p[k]->y, p[k]->z};
      if (!zero_area(t)) out.push_back(t);
    }
  }
  return out;
}

std::vector<modelwriter::Facet> to_facets(const std::vector<Triangle>& tris) {
  std::vector<modelwriter::Facet> out;
  out.reserve(tris.size());
  for (const Triangle& t : tris)
    out.push_back(modelwriter::facet({{t.v[0].x, t.v[0].y, t.v[0].z},
                                      {t.v[1].x, t.v[1].y, t.v[1].z},
                                      {t.v[2].x, t.v[2].y, t.v[2].z}}));
  return out;
}

}  // namespace stlpart
