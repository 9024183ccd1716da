// Writers of the chaining's and the selection's inputs, readers of their outputs.

#include "tests/support/curvewriters.h"

#include <cstdint>
#include <cstring>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/numericwriters.h"
#include "tests/support/offsetwriters.h"

namespace curvewriters {

namespace {

// Builds curve, limit and control files for tests and decodes record files back into points. Most
// writers gather record payloads as strings of raw reals and integers and hand them to
// write_payloads, which has them framed as one file; write_dmax writes text instead. The readers
// take payloads from offsetwriters::read_records and give no value when a point or separator
// record has the wrong length. The decoders copy four bytes at an offset without a bounds check,
// so the payload size must be tested first.
float real_at(const std::string& p, std::size_t off) {
  float f;
  std::memcpy(&f, p.data() + off, 4);
  return f;
}

int int_at(const std::string& p, std::size_t off) {
  std::int32_t v;
  std::memcpy(&v, p.data() + off, 4);
  return v;
}

}  // namespace

std::string rec(float x, float y, float z) { return tvrtest::reals({x, y, z}); }

std::vector<std::string> piece_records(const Piece& piece) {
  std::vector<std::string> out;
  for (const Rec3& r : piece.first) out.push_back(rec(r.x, r.y, r.z));
  // Both separators carry the piece's one sign, and an empty half still gets its own: halves of 3
  // and 2 points make 7 records.
  out.push_back(tvrtest::separator(piece.sign));
  for (const Rec3& r : piece.second) out.push_back(rec(r.x, r.y, r.z));
  out.push_back(tvrtest::separator(piece.sign));
  return out;
}

void write_payloads(const std::string& path, const std::vector<std::string>& payloads) {
  tvrtest::write_file(path, tvrtest::unf_file(payloads));
}

void write_curve_file(const std::string& path, const std::vector<Piece>& pieces, float header) {
  // The real and the integer are joined into one payload, so the header is a single record.
  std::vector<std::string> p{tvrtest::reals({header}) + tvrtest::ints({0})};
  for (const Piece& piece : pieces)
    for (std::string& r : piece_records(piece)) p.push_back(std::move(r));
  write_payloads(path, p);
}

Line run(Rec3 a, int n, float dx, float dy, float dz) {
  Line out;
  // Each point is computed from a, not from the point before, so rounding does not build up. From
  // x = 1 with n = 3 and dx = 2 the x values are 1, 3, 5; n of 0 or less gives an empty line.
  for (int i = 0; i < n; ++i)
    out.push_back(Rec3{a.x + static_cast<float>(i) * dx, a.y + static_cast<float>(i) * dy,
                       a.z + static_cast<float>(i) * dz});
  return out;
}

void write_dmax(const std::string& path, float tolerance, int span) {
  std::ostringstream s;
  s << ' ' << tolerance << ' ' << span;
  contourwriters::write_text_records(path, {s.str()});
}

void write_mini_contours(const std::string& path, const std::vector<Line>& contours, bool extra_word,
                         bool close_last) {
  std::vector<std::string> p;
  if (extra_word) p.push_back(tvrtest::ints({7}));
  p.push_back(tvrtest::reals({0.0f, 0.0f}));
  for (std::size_t k = 0; k < contours.size(); ++k) {
    for (const Rec3& r : contours[k]) p.push_back(rec(r.x, r.y, r.z));
    // Only the last contour can stay open: two contours with close_last false get one separator,
    // between them.
    if (close_last || k + 1 < contours.size()) p.push_back(tvrtest::separator());
  }
  write_payloads(path, p);
}

void write_mini_rectangle(const std::string& path, float xmin, float ymin, float xmax, float ymax,
                          bool extra_word) {
  std::vector<std::string> p;
  if (extra_word) p.push_back(tvrtest::ints({7}));
  p.push_back(tvrtest::ints({2, 0, 0}));
  // The corners go up the xmin side first and end on the starting corner, which closes the
  // rectangle.
  p.push_back(rec(xmin, ymin, 0));
  p.push_back(rec(xmin, ymax, 0));
  p.push_back(rec(xmax, ymax, 0));
  p.push_back(rec(xmax, ymin, 0));
  p.push_back(rec(xmin, ymin, 0));
  write_payloads(path, p);
}

std::optional<Rec3> as_rec3(const std::string& p) {
  if (p.size() != 12) return std::nullopt;
  return Rec3{real_at(p, 0), real_at(p, 4), real_at(p, 8)};
}

std::optional<std::vector<SelRec>> read_sel_file(const std::string& path) {
  auto recs = offsetwriters::read_records(path);
  if (!recs) return std::nullopt;
  std::vector<SelRec> out;
  for (const std::string& p : *recs) {
    if (p.size() != 16) return std::nullopt;
    out.push_back(SelRec{real_at(p, 0), real_at(p, 4), real_at(p, 8), int_at(p, 12)});
  }
  return out;
}

std::vector<std::vector<SelRec>> sel_pieces(const std::vector<SelRec>& records) {
  std::vector<std::vector<SelRec>> out;
  std::vector<SelRec> cur;
  for (const SelRec& r : records) {
    // The limit lies just under the separator's 99999, so x alone decides. Separators in a row add
    // no empty piece.
    if (r.x > 99998.0f) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(r);
    }
  }
  // Keeps a last piece that no separator closes.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::optional<std::vector<Chain>> read_chains(const std::string& path) {
  auto recs = offsetwriters::read_records(path);
  if (!recs || recs->empty()) return std::nullopt;
  std::vector<Chain> out;
  Chain cur;
  // Starts at 1 because record 0 is the header, which is skipped undecoded; a file with only a
  // header gives an empty list.
  for (std::size_t k = 1; k < recs->size(); ++k) {
    auto r = as_rec3((*recs)[k]);
    if (!r) return std::nullopt;
    if (r->x > 99998.0f) {
      if (!cur.points.empty()) {
        // The z comes from the separator that closes the chain. A last chain left open keeps the
        // default 0.
        cur.z = r->z;
        out.push_back(cur);
      }
      cur = Chain{};
    } else {
      cur.points.push_back(*r);
    }
  }
  if (!cur.points.empty()) out.push_back(cur);
  return out;
}

}  // namespace curvewriters
