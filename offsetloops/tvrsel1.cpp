// Selection of the first level's curves against the limit contours.

#include "offsetloops/tvrsel1.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "foundation/fichfuns.h"
#include "foundation/wfbdel.h"
#include "numeric/trterror.h"
#include "offsetloops/olfiles.h"
#include "recio/format.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

constexpr const char* SCCS = "@(#)tvrsel1\t1.1 12/26/26 TALVOR";
constexpr float SEP = 99999.0f;
constexpr std::int32_t SEP_WORD = 9999;

// Modes are 1 to read and 2 to write. The open status is not passed on; readers notice a missing
// file when their first read fails.
int open_unformatted(std::string_view name, int mode) {
  int unit = lunfre();
  int st = 0;
  openuf(&unit, name.data(), len_of(name), &mode, &st);
  return unit;
}

float dist_xy(XY a, XY b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// The curve being read from c0.
struct Curve {
  std::vector<XY> piece;   // current piece
  std::vector<XY> first;   // part before the first crossing, put aside
  bool have_first = false;
  bool closing = false;    // set when a curve is cut after its first part was put aside
  // Maintained only while limprj.tmp exists. A value left from the preceding curve is harmless,
  // since cut needs two points in the piece.
  XY previous;
  float z = 0;             // z of the last point read
};

void write_piece(int unit, std::span<const XY> piece, float z, int c) {
  for (const XY& p : piece) recio::write_unf(unit) << p.x << p.y << z << c;
  recio::write_unf(unit) << SEP << SEP << SEP << SEP_WORD;
}

// Tests only the newest segment, previous to p. If it crosses the limits at A and then B, the
// current piece ends at A, A-B becomes a piece of its own, and B-p starts the next one.
void cut(Curve& cv) {
  const XY p = cv.piece.back();
  const std::vector<Crossing> c = intlim(cv.previous, p, sel_state().lim);
  if (c.empty()) return;
  int first = 1, last = 1, step = 1;
  if (c.size() > 1) ordint(c, cv.previous, first, last, step);
  auto at = [&c](int k) { return XY{c[static_cast<std::size_t>(k - 1)].x, c[static_cast<std::size_t>(k - 1)].y}; };
  if (!cv.have_first) {
    // The part up to the first crossing waits for end_of_curve, because on a closed curve it
    // continues the last part. Point p lies beyond the crossing and is left out.
    cv.first.assign(cv.piece.begin(), cv.piece.end() - 1);
    cv.first.push_back(at(first));
    cv.have_first = true;
  } else {
    cv.closing = true;
    cv.piece.back() = at(first);
    classe(cv.piece, cv.z);
  }
  if (c.size() > 1) {
    // Testing k != last serves both directions; three crossings in reverse order give the pieces
    // 3-2 and 2-1.
    for (int k = first; k != last; k += step) {
      const XY two[2] = {at(k), at(k + step)};
      classe(two, cv.z);
    }
  }
  // The new piece already has two points, so the next point read can be tested for a cut at once.
  cv.piece.assign({at(last), p});
}

void end_of_curve(Curve& cv) {
  if (!cv.have_first) {
    classe(cv.piece, cv.z);
  } else if (cv.closing && dist_xy(cv.piece.back(), cv.first.front()) <= 0.1f) {
    // The last point nearly repeats the curve's start, so it is dropped before joining. The joined
    // piece runs from the last crossing through the start to the first crossing.
    cv.piece.pop_back();
    cv.piece.insert(cv.piece.end(), cv.first.begin(), cv.first.end());
    classe(cv.piece, cv.z);
  } else {
    classe(cv.piece, cv.z);
    classe(cv.first, cv.z);
  }
  cv.piece.clear();
  cv.first.clear();
  cv.have_first = false;
}

// Is v strictly between a pair (1, 2), (3, 4), ... of the crossings? A last
// crossing without partner casts no vote.
bool between_pair(const std::vector<float>& c, float v) {
  // With crossings 1, 3, 5, 8 the values 2 and 6 are inside, while 4 lies in the gap between two
  // pairs. A value equal to a crossing is not inside.
  for (std::size_t k = 0; k + 1 < c.size(); k += 2)
    if (c[k] < v && v < c[k + 1]) return true;
  return false;
}

}  // namespace

// One state serves all the steps, so selini must fill it before classe or votes rely on its
// contours and units.
SelState& sel_state() {
  static SelState state;
  return state;
}

void croise(float a1, float b1, float a2, float b2, float v, float& b, bool& found) {
  found = false;
  // Moving an end off the line keeps a vertex shared by two segments from counting twice. For v =
  // 5 and vertices at 4, 5, 6, the middle one becomes 5.001: the first segment crosses, the second
  // does not.
  if (std::fabs(a1 - v) < 0.001f) a1 = v + 0.001f;
  if (std::fabs(a2 - v) < 0.001f) a2 = v + 0.001f;
  if ((v > a1 && v > a2) || (v < a1 && v < a2)) return;
  if (std::fabs(a2 - a1) < 0.0001f) return;
  found = true;
  // Linear interpolation: from (0, 10) to (4, 18) with v = 1 this gives 10 + 1/4 * 8 = 12.
  b = b1 + (v - a1) / (a2 - a1) * (b2 - b1);
}

std::vector<float> coupes(const Limits& lim, int mode, float v) {
  std::vector<float> c;
  for (int k = 1; k <= lim.contours(); ++k) {
    // With ends = {0, 4, 9} contour 2 has points 5 to 9, and j runs from 5 to 8 for its four
    // segments. No segment joins the last point to the first, so a contour is closed only if its
    // data repeat the start.
    const int from = lim.ends[static_cast<std::size_t>(k - 1)] + 1, to = lim.ends[static_cast<std::size_t>(k)];
    for (int j = from; j < to; ++j) {
      const XY p = lim.pts[static_cast<std::size_t>(j - 1)], q = lim.pts[static_cast<std::size_t>(j)];
      float b = 0;
      bool found = false;
      // Mode 2 swaps the coordinates, so croise handles both scan directions.
      if (mode == 1)
        croise(p.x, p.y, q.x, q.y, v, b, found);
      else
        croise(p.y, p.x, q.y, q.x, v, b, found);
      if (found) c.push_back(b);
    }
  }
  std::sort(c.begin(), c.end());
  std::vector<float> kept;
  // Each value is compared with its neighbour in the sorted list, not with the last one kept, so a
  // close run shrinks to its largest: 1.0000, 1.0004, 1.0008 leaves 1.0008.
  for (std::size_t i = 0; i < c.size(); ++i)
    if (i + 1 == c.size() || !(c[i + 1] - c[i] < 0.0005f)) kept.push_back(c[i]);
  return kept;
}

void intsg2(bool& found, XY a1, XY a2, XY b1, XY b2, float& x, float& y) {
  auto same = [](XY p, XY q) { return std::fabs(p.x - q.x) <= 1e-7f && std::fabs(p.y - q.y) <= 1e-7f; };
  found = false;
  // Shared ends are settled before the determinant, so even parallel segments that touch at an end
  // report a crossing.
  if (same(a1, b1) || same(a1, b2)) {
    found = true;
    x = a1.x;
    y = a1.y;
    return;
  }
  if (same(a2, b1) || same(a2, b2)) {
    found = true;
    x = a2.x;
    y = a2.y;
    return;
  }
  const float dax = a2.x - a1.x, day = a2.y - a1.y, dbx = b2.x - b1.x, dby = b2.y - b1.y;
  const float det = dax * dby - day * dbx;
  if (std::fabs(det) <= 1e-7f) return;
  // t is the position along a1-a2. For (0,0)-(4,0) and (1,-1)-(1,1), det is 8 and t is 2/8, which
  // gives the point (1, 0).
  const float t = ((b1.x - a1.x) * dby - (b1.y - a1.y) * dbx) / det;
  const float ix = a1.x + t * dax, iy = a1.y + t * day;
  // The margin of 0.02 absorbs rounding where a horizontal or vertical segment has a range of zero
  // width. It also accepts a crossing slightly beyond an end.
  auto within = [](float v, float e1, float e2) {
    return v >= std::min(e1, e2) - 0.02f && v <= std::max(e1, e2) + 0.02f;
  };
  if (within(ix, a1.x, a2.x) && within(ix, b1.x, b2.x) && within(iy, a1.y, a2.y) && within(iy, b1.y, b2.y)) {
    found = true;
    x = ix;
    y = iy;
  }
}

std::vector<Crossing> intlim(XY q, XY p, const Limits& lim) {
  std::vector<Crossing> out;
  for (std::size_t k = 0; k + 1 < lim.pts.size(); ++k) {
    const XY a = lim.pts[k], b = lim.pts[k + 1];
    if (a.x > 90000.0f || a.y > 90000.0f || b.x > 90000.0f || b.y > 90000.0f) continue;
    // Contours lie one after another in pts; the last point of one and the first of the next form
    // no segment.
    if (lim.num[k] != lim.num[k + 1]) continue;
    bool found = false;
    float x = 0, y = 0;
    intsg2(found, q, p, a, b, x, y);
    if (found) out.push_back(Crossing{x, y, lim.num[k]});
  }
  return out;
}

void ordint(std::span<const Crossing> c, XY q, int& first, int& last, int& step) {
  const int n = static_cast<int>(c.size());
  const float d1 = dist_xy(q, XY{c.front().x, c.front().y});
  const float dn = dist_xy(q, XY{c.back().x, c.back().y});
  // Only the direction through the list is chosen, by which end lies nearer to q. Equal distances
  // take the reverse direction.
  if (dn > d1) {
    first = 1;
    last = n;
    step = 1;
  } else {
    first = n;
    last = 1;
    step = -1;
  }
}

std::vector<XY> subdiv(XY s, XY e, float h) {
  const float dx = e.x - s.x, dy = e.y - s.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (h < 1e-6f || len < 0.0001f) return {s, e};
  const float ratio = len / h;
  // The ratio is limited before the conversion, since a huge one would not fit an int.
  int n = ratio >= 2000.0f ? 2000 : static_cast<int>(ratio);
  if (n <= 2) return {s, e};
  n = std::min(n, 1000);
  std::vector<XY> out;
  // The samples stop two spacings before the end: length 10 with h = 2.5 gives n = 4 and samples
  // at 0, 2.5 and 5.
  for (int i = 0; i <= n - 2; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    XY p;
    // A nearly vertical segment is stepped in y instead, which avoids dividing by a tiny dx.
    if (std::fabs(dx) > 0.001f) {
      p.x = s.x + f * dx;
      p.y = s.y + (p.x - s.x) * (dy / dx);
    } else {
      p.x = s.x;
      p.y = s.y + f * dy;
    }
    out.push_back(p);
  }
  return out;
}

// Long pieces are sampled at their own points, short ones at points made along their segments.
// Every sample can give two votes, one for each scan direction. A one-point piece has no samples
// and so can't reach the threshold.
void votes(std::span<const XY> piece, int& count, int& threshold) {
  const int n = static_cast<int>(piece.size());
  int a = (n - 2) / 10;
  if (a < 1) a = 1;
  std::vector<XY> samples;
  // From 22 points on, a stride of a yields at least ten samples; 22 points give a = 2 and the
  // samples 2, 4, ... 20, so 10 is half of their 20 votes.
  if (a >= 2) {
    threshold = 10;
    for (int i = 2; i <= n - 1; i += a) samples.push_back(piece[static_cast<std::size_t>(i - 1)]);
  } else {
    // Four parts give three samples per segment, so n points bring 3(n - 1) samples and twice as
    // many votes; the threshold is half of them. A single segment is split more finely and must
    // reach 15.
    threshold = n > 2 ? 3 * n - 3 : 15;
    const float parts = n > 2 ? 4.0f : 11.0f;
    for (int i = 1; i < n; ++i) {
      const XY s = piece[static_cast<std::size_t>(i - 1)], e = piece[static_cast<std::size_t>(i)];
      const std::vector<XY> sub = subdiv(s, e, dist_xy(s, e) / parts);
      samples.insert(samples.end(), sub.begin(), sub.end());
    }
  }
  const Limits& lim = sel_state().lim;
  count = 0;
  for (const XY& p : samples) {
    if (between_pair(coupes(lim, 1, p.x), p.y)) ++count;
    if (between_pair(coupes(lim, 2, p.y), p.x)) ++count;
  }
}

// Both output units must be open, which selini does only for a c0 that is not empty.
void classe(std::span<const XY> piece, float z) {
  SelState& st = sel_state();
  int count = 0, threshold = 0;
  votes(piece, count, threshold);
  static const recio::Format in_line("(1X,' ( ): ',I4)");
  static const recio::Format out_line("(1X,' ) (: ',I4)");
  if (count >= threshold) {
    ++st.inside;
    recio::write(recio::CONSOLE, in_line) << st.inside;
    write_piece(st.inter_unit, piece, z, st.counter);
  } else {
    ++st.outside;
    recio::write(recio::CONSOLE, out_line) << st.outside;
    write_piece(st.exter_unit, piece, z, st.counter);
  }
}

void selini(bool empty) {
  SelState& st = sel_state();
  st.inter_unit = open_unformatted("$TMP/inter.tmp", 2);
  recio::write_unf(st.inter_unit) << SEP << SEP << SEP << SEP_WORD;
  // This return leaves exter_unit at -1, the limits unread and compt.tmp untouched.
  if (empty) return;
  st.exter_unit = open_unformatted("$TMP/exter.tmp", 2);
  recio::write_unf(st.exter_unit) << SEP << SEP << SEP << SEP_WORD;

  Limits& lim = st.lim;
  const int u = open_unformatted("$TMP/mini.tmp", 1);
  bool ok = true;
  // A read without targets skips one record. If a skip fails, no contour is read.
  if (exists("$TMP/tvrmin.tmp")) ok = recio::read_unf(u).end() == recio::IO_OK;
  if (ok) ok = recio::read_unf(u).end() == recio::IO_OK;
  int contour = 1;
  while (ok) {
    float x = 0, y = 0;
    if ((recio::read_unf(u) >> x >> y).end() != recio::IO_OK) break;
    if (x >= 99998.0f) {
      // Two separators in a row record an empty contour, which keeps ends in step with the numbers
      // in num and gives coupes no segments.
      lim.ends.push_back(static_cast<int>(lim.pts.size()));
      ++contour;
      continue;
    }
    if (static_cast<int>(lim.pts.size()) >= SEL_LIMIT_MAX) report("TABLEAU contdi x,y,z");
    lim.pts.push_back(XY{x, y});
    lim.num.push_back(contour);
  }
  // A last contour that the end of the file closes counts like the others.
  if (static_cast<int>(lim.pts.size()) > lim.ends.back()) lim.ends.push_back(static_cast<int>(lim.pts.size()));
  recio::close(u);

  st.counter = 0;
  if (exists("$TMP/compt.tmp")) {
    int cu = lunfre();
    const std::string_view name = "$TMP/compt.tmp";
    const int read_mode = 1, write_mode = 2;
    int s = 0;
    opensf(&cu, name.data(), len_of(name), &read_mode, &s);
    recio::read(cu) >> st.counter;
    // The pieces carry the value just read, and the file is made anew with the next one: a 4 marks
    // this run's points and leaves 5 in both records.
    recio::close(cu, recio::Disposition::Delete);
    opensf(&cu, name.data(), len_of(name), &write_mode, &s);
    recio::write(cu) << st.counter + 1;
    recio::write(cu) << st.counter + 1;
    recio::close(cu);
  }
}

void selfin() {
  SelState& st = sel_state();
  if (st.inside == 0) {
    const std::string_view name = "$TMP/tvrnbc.tmp";
    int s = 0;
    wfbdel(name.data(), len_of(name), &s);
  }
  if (st.inter_unit >= 0) recio::close(st.inter_unit);
  if (st.exter_unit >= 0) recio::close(st.exter_unit);
  // Resetting the units keeps a second call from closing them again.
  st.inter_unit = st.exter_unit = -1;
}

void tvrsel1() {
  set_tvrsccs(SCCS);
  SelState& st = sel_state();
  // Results of an earlier call in the same process must not leak into this one, neither contours
  // nor counts.
  st = SelState{};

  const int u = open_unformatted("$TMP/c0", 1);
  std::int32_t word = 0;
  // This read also consumes the leading record of c0, so the loop below starts at the first point.
  const bool empty = (recio::read_unf(u) >> word).end() != recio::IO_OK;
  selini(empty);
  Curve cv;
  while (!empty) {
    float x = 0, y = 0, z = 0;
    if ((recio::read_unf(u) >> x >> y >> z).end() != recio::IO_OK) break;
    // A separator needs both coordinates above 98000; one large coordinate alone is still a point.
    if (x <= 98000.0f || y <= 98000.0f) {
      if (static_cast<int>(cv.piece.size()) >= SEL_PIECE_MAX) report("TABLEAU cont");
      cv.piece.push_back(XY{x, y});
      cv.z = z;
      const bool cutting = exists("$TMP/limprj.tmp");
      if (cutting && cv.piece.size() > 1) cut(cv);
      // Updated only after cut, which needs the old value as the start of the segment.
      if (cutting) cv.previous = XY{x, y};
    } else if (!cv.piece.empty()) {
      end_of_curve(cv);
    }
  }
  selfin();
  recio::close(u);
}
