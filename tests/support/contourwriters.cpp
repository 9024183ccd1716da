// Writers of the contour programs' inputs and a reader of section files.

#include "tests/support/contourwriters.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "foundation/fichfuns.h"
#include "numeric/section.h"
#include "recio/format.h"
#include "recio/transfer.h"
#include "recio/unit.h"
#include "tests/support/files.h"

namespace contourwriters {

namespace {

// Opens a unit on the file, replacing it.
int open_new(const std::string& path, recio::Form form) {
  // The caller owns the unit returned and must close it. Both failures throw, so a test stops here
  // instead of running a program on an input that was not written.
  const int unit = lunfre();
  if (unit < 0) throw std::runtime_error("no free record unit");
  if (recio::open(unit, path, recio::FileStatus::Replace, recio::Access::Sequential, form) !=
      recio::IO_OK)
    throw std::runtime_error("cannot create " + path);
  return unit;
}

// Shifts the bit pattern out lowest byte first, so the result is little-endian whatever the host's
// byte order: 1.0f has the bits 3F800000 and becomes 00 00 80 3F.
void put_float(std::string& out, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// The inverse of put_float; p must have four readable bytes. Each byte is widened before its
// shift, so the top one cannot run into a sign bit.
float get_float(const unsigned char* p) {
  const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                             (static_cast<std::uint32_t>(p[2]) << 16) |
                             (static_cast<std::uint32_t>(p[3]) << 24);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

}  // namespace

void write_opt01(const std::string& path, Opt01Form form, float step, float height) {
  static const recio::Format f2("(2f10.2,2i4)");
  static const recio::Format f3("(2f10.3,2i4)");
  const int u = open_new(path, recio::Form::Formatted);
  // Only the two fixed forms put height in the file. With step 5 and height 0.05, Fixed2 gives two
  // ten-wide fields, 5.00 and 0.05, then 1 and 0 in four columns each. A step of 0.125 keeps its
  // last digit only in Fixed3.
  switch (form) {
    case Opt01Form::List1:
      recio::write(u) << step;
      break;
    case Opt01Form::List4:
      recio::write(u) << step << 0.01f << 1 << 0;
      break;
    case Opt01Form::Fixed2:
      recio::write(u, f2) << step << height << 1 << 0;
      break;
    case Opt01Form::Fixed3:
      recio::write(u, f3) << step << height << 0 << 0;
      break;
  }
  recio::close(u);
}

void write_opt02(const std::string& path, Opt02Form form, const Opt02& v) {
  static const recio::Format f2("(f10.2,2i4,2f10.2)");
  static const recio::Format f3("(f10.3,2i4,2f10.3)");
  const int u = open_new(path, recio::Form::Formatted);
  // Both formats take the values in this order, real, two integers, two reals, and differ only in
  // the decimals kept.
  recio::write(u, form == Opt02Form::Fixed2 ? f2 : f3) << v.r << v.i1 << v.i2 << v.a << v.b;
  recio::close(u);
}

void write_compt(const std::string& path, int count) {
  const int u = open_new(path, recio::Form::Formatted);
  recio::write(u) << count;
  recio::close(u);
}

void write_limprj(const std::string& path) { tvrtest::write_file(path, ""); }

void write_text_records(const std::string& path, const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) bytes += r + "\r\n";
  tvrtest::write_file(path, bytes);
}

Contour square(float x0, float y0, float side, bool cw) {
  const float x1 = x0 + side, y1 = y0 + side;
  // The side x = x0 is walked first here, the side y = y0 first below. square(0, 0, 10) gives
  // (0,0), (10,0), (10,10), (0,10), (0,0).
  if (cw) return {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
}

namespace {

std::vector<float> flat(const std::vector<Rec3>& recs) {
  std::vector<float> p;
  for (const Rec3& r : recs) {
    p.push_back(r.x);
    p.push_back(r.y);
    p.push_back(r.z);
  }
  return p;
}

}  // namespace

void write_c0_records(const std::string& path, const std::vector<Rec3>& records) {
  const int u = open_new(path, recio::Form::Unformatted);
  // The range passed to ecrsec counts from 1 and includes its last record, so three records are 1
  // to 3. No records would make it 1 to 0; the call is skipped then and the file is created
  // without records.
  if (!records.empty()) {
    const std::vector<float> p = flat(records);
    const int first = 1, last = static_cast<int>(records.size());
    ecrsec(&u, p, &first, &last);
  }
  recio::close(u);
}

void write_c0(const std::string& path, const std::vector<Contour>& contours) {
  const int u = open_new(path, recio::Form::Unformatted);
  for (const Contour& c : contours) {
    // An empty contour has no valid range for ecrsecf, so its separator is written directly and
    // the contour still takes its place in the file.
    if (c.empty()) {
      recio::write_unf(u) << SEP << SEP << SEP;
      continue;
    }
    const std::vector<float> p = flat(c);
    const int first = 1, last = static_cast<int>(c.size());
    ecrsecf(&u, p, &first, &last);
  }
  recio::close(u);
}

// Each record takes 14 bytes, 12 of data between two length bytes, so n records make 14n + 2
// bytes. No recio call is involved, which lets a test compare the library's files with an
// independent result.
std::string section_bytes(const std::vector<Rec3>& records) {
  std::string out(1, '\x4B');
  for (const Rec3& r : records) {
    out.push_back('\x0C');
    put_float(out, r.x);
    put_float(out, r.y);
    put_float(out, r.z);
    out.push_back('\x0C');
  }
  out.push_back('\x82');
  return out;
}

std::optional<std::vector<Rec3>> read_section_file(const std::string& path) {
  if (!tvrtest::path_exists(path)) return std::nullopt;
  const std::string s = tvrtest::read_file(path);
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  // The two marker bytes alone are a valid file and give an empty list, not nullopt.
  if (n < 2 || b[0] != 0x4B || b[n - 1] != 0x82) return std::nullopt;
  std::vector<Rec3> recs;
  size_t pos = 1;
  // pos stands on a record's leading length byte, and n - 1 is the index of the end marker. One
  // record makes n = 16: pos goes from 1 to 15 and the loop ends. A remainder shorter than 14
  // bytes is refused before it is read.
  while (pos < n - 1) {
    // Records of 12 bytes take one segment.
    if (pos + 14 > n - 1 || b[pos] != 12 || b[pos + 13] != 12) return std::nullopt;
    recs.push_back(Rec3{get_float(b + pos + 1), get_float(b + pos + 5), get_float(b + pos + 9)});
    pos += 14;
  }
  return recs;
}

std::optional<std::vector<SectionRun>> runs_of(const std::vector<Rec3>& records, bool constant_x) {
  if (records.empty()) return std::nullopt;
  // The first record is the header, whose contents are not examined, and each run takes four more:
  // 9 records are two runs, starting at 1 and 5. A header alone gives an empty list.
  if ((records.size() - 1) % 4 != 0) return std::nullopt;
  std::vector<SectionRun> runs;
  for (size_t i = 1; i < records.size(); i += 4) {
    const Rec3 &s1 = records[i], &a = records[i + 1], &b = records[i + 2], &s2 = records[i + 3];
    // The comparisons are exact, with no tolerance, so a separator must hold SEP in all three
    // reals.
    if (!(s1 == sep()) || !(s2 == sep()) || a.z != 0 || b.z != 0) return std::nullopt;
    if (constant_x) {
      if (a.x != b.x) return std::nullopt;
      runs.push_back(SectionRun{a.x, a.y, b.y});
    } else {
      if (a.y != b.y) return std::nullopt;
      runs.push_back(SectionRun{a.y, a.x, b.x});
    }
  }
  return runs;
}

}  // namespace contourwriters
