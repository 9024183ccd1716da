// Tracing primitives: point lists with use flags, next-point and crossing
// searches, start choice, isolated points, border exclusion; and the curve
// files and level counter the offsetloops modules share.
#include "offsetloops/courbe.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "foundation/charfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/wfbdel.h"
#include "numeric/trterror.h"
#include "offsetloops/olfiles.h"
#include "partdata/saturate.h"
#include "recio/transfer.h"
#include "recio/unit.h"

// Turns sorted point lists into boundary curves. depart picks a start point and writes the first
// step, suivant finds the point that follows a given one, and choixcr, entrecr and ecrcr insert
// the cross-list points met along a step. The use flags in Seg are the shared state: points
// written by depart or ecrcr, absorbed or eliminated become used, and later searches pass over
// them. The lists must be filled in ascending line coordinate, then initflag called, and the curve
// file opened before depart, ecrcr or retour write. Separately, lecbord loads the border points
// that surbord queries.
static const char sccs_id[] = "@(#)courbe\t1.1 12/26/26 TALVOR";

const char* courbe_version() { return sccs_id; }

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

// Counter and border files share record unit 10, which works because each routine closes the unit
// before it returns. Unit 10 must therefore not be in use by the caller at that moment.
constexpr int COUNTER_UNIT = 10;
constexpr int BORDER_UNIT = 10;

inline float sq(float v) { return v * v; }

float d2xy(const float* a, const float* b) { return sq(b[0] - a[0]) + sq(b[1] - a[1]); }
float d2xyz(const float* a, const float* b) { return sq(b[0] - a[0]) + sq(b[1] - a[1]) + sq(b[2] - a[2]); }

}  // namespace

// ---- shared files -----------------------------------------------------------

std::string curve_file_name(int level) {
  char text[16];
  const int n = itoch(&level, text, static_cast<int>(sizeof text));
  return "$TMP/c" + std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

void open_curve_file(int level) {
  const std::string name = curve_file_name(level);
  const int unit = CURVE_UNIT, mode = 2;
  int st = 0;
  openuf(&unit, name.data(), len_of(name), &mode, &st);
}

// The overload decides the bytes of the first word: 2 and 2.0f give different records.
void write_curve_header(int unit, float word) { recio::write_unf(unit) << word << 0; }
void write_curve_header(int unit, int word) { recio::write_unf(unit) << word << 0; }

void write_curve_point(int unit, const float* p) { recio::write_unf(unit) << p[0] << p[1] << p[2]; }

void write_curve_separator(int unit, float z) { recio::write_unf(unit) << CURVE_SEP << CURVE_SEP << z; }

int read_level_counter() {
  const std::string_view name = "$TMP/indice.dat";
  const int unit = COUNTER_UNIT, mode = 1;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);
  // A missing counter leaves the unit unconnected: the read below is then
  // the record layer's run-time error, as any unreadable value.
  int n = 0;
  recio::read(unit) >> n;
  recio::close(unit);
  return n;
}

void write_level_counter(int n) {
  const std::string_view name = "$TMP/indice.dat";
  const int unit = COUNTER_UNIT, mode = 2;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);
  recio::write(unit) << n;
  recio::close(unit);
}

void delete_loop_marker() {
  const std::string_view name = "$TMP/nbp";
  int st = 0;
  wfbdel(name.data(), len_of(name), &st);
}

// ---- point lists ------------------------------------------------------------

Seg::Seg() {
  // Full capacity is allocated at once, so pointers from at() stay valid while points are
  // appended. Flags start at 0, so appended points are invisible to the searches until initflag
  // runs.
  for (int l = 0; l < 4; ++l) {
    pts[l].assign(3 * static_cast<size_t>(SEG_MAX), 0.0f);
    flag[l].assign(SEG_MAX, 0);
  }
}

bool Seg::append(int list, const float* p) {
  int& n = count[list - 1];
  if (n >= SEG_MAX) return false;
  ++n;
  float* q = at(list, n);
  q[0] = p[0], q[1] = p[1], q[2] = p[2];
  return true;
}

// The block is never destroyed, so the reference holds until the process ends.
Seg& seg_block() {
  static Seg* block = new Seg();
  return *block;
}

// With d = 1 and the default factor: w = 1.01, m = 0.1 and c about 1.0, the trace step itself. k
// does not scale with d.
TraceParams trace_params(float d, float window_factor) {
  TraceParams t;
  t.w = window_factor * d;
  t.m = 0.1f * d;
  t.k = 3.0f;
  t.c = 0.990099f * t.w;
  return t;
}

// ---- primitives ---------------------------------------------------------------

void initflag(Seg& s) {
  set_tvrsccs(sccs_id);
  // Only points up to count are freed, so a point appended afterwards keeps its old flag.
  for (int l = 1; l <= 4; ++l)
    for (int i = 1; i <= s.count[l - 1]; ++i) s.set_free(l, i, true);
}

Dxy2 dxy2(const float* P, float x, float y, float z) {
  Dxy2 r;
  r.dx = x - P[0];
  r.dy = y - P[1];
  r.dz = z - P[2];
  r.d2 = r.dx * r.dx + r.dy * r.dy;
  return r;
}

void pointl(float* point, const Seg& s, int list, int i) { copie3(point, s.at(list, i)); }

void copie3(float* dst, const float* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

void razres(SearchResults& r) {
  for (int l = 0; l < 4; ++l) {
    r.dist[l] = 999.0f;
    r.found[l] = 0;
  }
}

namespace {

// Bisection over n sorted values v(first .. first + n - 1).
template <class Coord>
int bisect(int first, int n, float value, Coord v) {
  // An empty range also returns first, so callers must still test the index against their upper
  // bound before reading.
  if (n <= 1) return first;
  int lo = first, hi = first + n - 1, mid = first;
  for (int round = 0; round < n / 2; ++round) {
    mid = (lo + hi) / 2;
    // The strict comparison sends equal values to the upper end, so a run of duplicates is
    // approached from below its first member.
    if (value > v(mid))
      lo = mid;
    else
      hi = mid;
    if (hi - lo < 2) break;
  }
  // One step back gives a start at or before the first value that reaches the target. For 10, 20,
  // 30, 40, 50 and target 35, mid goes 3, 4 and index 3 is returned; for target 45 it is also 3,
  // two before the match. Scans must therefore check their lower bound themselves.
  return mid > first ? mid - 1 : first;
}

}  // namespace

int dicho(const Seg& s, int list, float value) {
  return bisect(1, s.count[list - 1], value, [&](int i) { return line_coord(list, s.at(list, i)); });
}

void voisin(const Seg& s, int list, const float* P, int& found, float& distance, float w, int from) {
  found = 0;
  // This start value is also a limit: a point whose squared distance is 999 or more is never
  // taken.
  float best = 999.0f;
  const float lp = line_coord(list, P), rp = run_coord(list, P);
  for (int j = (from < 1 ? 1 : from); j <= s.count[list - 1]; ++j) {
    const float* Q = s.at(list, j);
    const float lq = line_coord(list, Q);
    // Stopping here is valid only because the list is sorted by line coordinate.
    if (lq > lp + w) break;
    if (!s.is_free(list, j)) continue;
    if (std::fabs(lq - lp) < 0.01f) continue;
    const float rq = run_coord(list, Q);
    if (rq < rp - w || rq > rp + w) continue;
    const float d2 = d2xy(P, Q);
    if (d2 < best) {
      best = d2;
      found = j;
    }
  }
  distance = best;
}

float cosang(const float* V, const float* P, float x, float y) {
  const float ux = P[0] - V[0], uy = P[1] - V[1];
  const float vx = x - P[0], vy = y - P[1];
  const float lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
  const float den = lu * lv;
  if (!(den > 0.0f)) return -1.0f;  // a step without length has no direction
  const float c = (ux * vx + uy * vy) / den;
  // 0.5 is the cosine of 60 degrees. From V (0,0) through P (1,0), a step to (2,1) gives 0.707 and
  // is kept; a step to (1,1) gives 0 and becomes -1.
  return c >= 0.5f ? c : -1.0f;
}

void plusproche(int& found, const float* P, const Seg& s, int list, const int* candidates, int count) {
  float best = 1e30f;
  for (int k = 0; k < count; ++k) {
    const float d = d2xyz(P, s.at(list, candidates[k]));
    if (d < best) {
      best = d;
      found = candidates[k];
    }
  }
}

void suivant(Seg& s, int list, const float* V, const float* P, int& found, float& distance, float w,
             float m, int mode) {
  // Compared with squared distances: in mode 1, m = 0.1 gives 0.03, a radius of about 0.173.
  const float t = mode == 1 ? 3.0f * m * m : 1e-8f;
  found = 0;
  int cand[SUIVANT_MAX];
  int nc = 0;
  const float lp = line_coord(list, P), rp = run_coord(list, P);
  const float lw = 1.9f * w, rw = 1.3f * w;
  for (int j = dicho(s, list, lp - lw); j <= s.count[list - 1]; ++j) {
    const float* Q = s.at(list, j);
    const float lq = line_coord(list, Q);
    if (lq > lp + lw) break;
    if (!s.is_free(list, j)) continue;
    // This test comes before absorption, so points less than 0.01 from P's line stay free however
    // close they are.
    if (std::fabs(lq - lp) < 0.01f) continue;
    if (lq < lp - lw) continue;
    const float rq = run_coord(list, Q);
    if (rq < rp - rw || rq > rp + rw) continue;
    const float q2 = d2xy(P, Q);
    if (q2 < t) {
      // Absorption happens during the scan, so flags can change even when no next point is found.
      s.set_free(list, j, false);  // absorbed
    } else if (q2 < 999.0f && cosang(V, P, Q[0], Q[1]) > 0.0f) {
      // Points beyond this one are not absorbed either.
      if (nc == SUIVANT_MAX) break;  // an eleventh candidate ends the scan
      cand[nc++] = j;
    }
  }
  // distance keeps its old value here, so callers must test found first.
  if (nc == 0) return;
  // Candidates were filtered in XY, but the choice uses 3-D distance, so of two equally near in XY
  // the one closer in height wins.
  plusproche(found, P, s, list, cand, nc);
  distance = d2xyz(P, s.at(list, found));
}

void choixcr(int list, const float* A, const float* B, int& cross, int& crossing, float m) {
  cross = 0;
  crossing = 0;
  const int along = list <= 2 ? 0 : 1;   // ordering coordinate
  const int across = list <= 2 ? 1 : 0;  // its change decides
  const float* L = A;
  const float* H = B;
  // Ordering the ends along the lines makes the result independent of the step's direction. For
  // list 1, (0,0) to (1,1) rises with x and gives list 4, and so does the reverse step.
  if (B[along] < A[along]) L = B, H = A;
  if (H[across] + m >= L[across] && L[across] + m >= H[across]) return;
  if (H[across] > L[across] + m)
    cross = list == 1 ? 4 : list == 2 ? 3 : list == 3 ? 2 : 1;
  else if (H[across] < L[across] - m)
    cross = list == 1 ? 3 : list == 2 ? 4 : list == 3 ? 1 : 2;
  if (cross != 0) crossing = 1;
}

void entrecr(Seg& s, int cross, const float* A, const float* B, int* indices, float* distances, int& count,
             float m) {
  count = 0;
  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    // The box is widened in z too, so points at another height are not taken as crossings. cross
    // must be 1 to 4, since it indexes the lists; choixcr's 0 must be filtered out first.
    lo[k] = std::fmin(A[k], B[k]) - m;
    hi[k] = std::fmax(A[k], B[k]) + m;
  }
  const float t = 3.0f * m * m;
  const int lc = cross <= 2 ? 0 : 1;
  for (int j = dicho(s, cross, lo[lc]); j <= s.count[cross - 1]; ++j) {
    const float* Q = s.at(cross, j);
    if (Q[lc] > hi[lc]) break;
    if (!s.is_free(cross, j)) continue;
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && Q[k] >= lo[k] && Q[k] <= hi[k];
    if (!inside) continue;
    const float da = d2xy(A, Q);
    // A point this close to either end would nearly repeat A or B in the curve, so it is used up
    // without being recorded.
    if (da < t || d2xy(B, Q) < t) {
      s.set_free(cross, j, false);  // absorbed
      continue;
    }
    if (count == ENTRECR_MAX) break;  // a sixth point ends the scan
    indices[count] = j;
    distances[count] = da;
    ++count;
  }
}

void paircr(int list, int& first, int& second) {
  if (list <= 2)
    first = 3, second = 4;
  else
    first = 1, second = 2;
}

void videcr(Seg& s, int list, const float* A, const float* B, int& count, float m) {
  int first = 0, second = 0;
  paircr(list, first, second);
  // Each call records at most five points, so further ones in a crowded box stay free.
  for (int c : {first, second}) {
    int idx[ENTRECR_MAX];
    float dist[ENTRECR_MAX];
    int n = 0;
    entrecr(s, c, A, B, idx, dist, n, m);
    for (int k = 0; k < n; ++k) s.set_free(c, idx[k], false);
  }
  // A zero count makes a following ecrcr write nothing, so its index arrays need not be filled.
  count = 0;
}

void ecrcr(Seg& s, int cross, const int* indices, const float* distances, int count) {
  if (count == 1) {
    write_curve_point(CURVE_UNIT, s.at(cross, indices[0]));
    s.set_free(cross, indices[0], false);
  } else if (count == 2) {
    // Distances 0.5 and 0.2 give a = 1, so the second point is written first; equal distances do
    // the same.
    const int a = distances[1] > distances[0] ? 0 : 1;
    write_curve_point(CURVE_UNIT, s.at(cross, indices[a]));
    write_curve_point(CURVE_UNIT, s.at(cross, indices[1 - a]));
    s.set_free(cross, indices[0], false);
    s.set_free(cross, indices[1], false);
  }
}

float sensdep(const float* S, const float* N, int list, float q) {
  // In depart the neighbour lies on a later line of the sorted list, so lists 1 and 4 give -q
  // there, and lists 2 and 3 give +q.
  switch (list) {
    case 1: return N[0] <= S[0] ? q : -q;
    case 2: return N[0] > S[0] ? q : -q;
    case 3: return N[1] > S[1] ? q : -q;
    default: return N[1] <= S[1] ? q : -q;
  }
}

// Sets up tracing away from F: with F as the previous point, suivant accepts only points on the
// far side of S. F must differ from S in XY, or cosang rejects every candidate.
void retour(const float* S, float* V, float* P, const float* F) {
  copie3(V, F);
  copie3(P, S);
  write_curve_point(CURVE_UNIT, S);
}

int unicite(const Seg& s, int list, const float* P, float c) {
  const bool xlist = list <= 2;
  const int own = xlist ? 0 : 1;    // P's line coordinate
  const int other = xlist ? 1 : 0;  // the cross lists' line coordinate
  const float own_lo = P[own] - 0.001f, own_hi = P[own] + c + 0.001f;
  const int origin_list = xlist ? 3 : 1;
  // The cells are counted from the first point of the first cross list (0
  // when that list is empty).
  const float o = s.count[origin_list - 1] > 0 ? s.at(origin_list, 1)[other] : 0.0f;
  int j = saturate_trunc((P[other] - o) / c);
  // The guard keeps the subtraction from overflowing when the truncation has saturated at INT_MIN.
  if (j <= 0 && j > INT_MIN) j -= 1;
  // With o = 0, c = 1 and j = 2 the cell runs from 1.999 to 3.001. The upper bound adds 1 in
  // floating point, so a saturated j cannot overflow.
  const float cell_lo = o + static_cast<float>(j) * c - 0.001f;
  const float cell_hi = o + (static_cast<float>(j) + 1.0f) * c + 0.001f;
  int n = 0;
  for (int cl : {origin_list, origin_list + 1}) {
    for (int i = dicho(s, cl, cell_lo); i <= s.count[cl - 1]; ++i) {
      const float* Q = s.at(cl, i);
      if (Q[other] > cell_hi) break;
      if (!s.is_free(cl, i)) continue;
      if (Q[other] >= cell_lo && Q[own] >= own_lo && Q[own] <= own_hi) {
        // Both cross lists share the count, so one point in each is already enough for 0.
        if (++n >= 2) return 0;
      }
    }
  }
  return 999;
}

void isole(Seg& s, int list, float k, float d, bool dbug) {
  // With k = 3 and d = 1 this is 10, a radius of about 3.16.
  const float r2 = sq(k * d) + sq(d);
  const float lw = d + 0.02f, rw = k * d;
  const int n = s.count[list - 1];
  int eliminated = 0;
  for (int i = 1; i <= n; ++i) {
    const float* P = s.at(list, i);
    const float lp = line_coord(list, P), rp = run_coord(list, P);
    bool neighbour = false;
    // Flags are deliberately not consulted: a used or already eliminated point still counts as a
    // neighbour, so the result does not depend on the scan order.
    auto look = [&](int j) {
      const float* Q = s.at(list, j);
      const float lq = line_coord(list, Q);
      if (std::fabs(lq - lp) < 0.01f) return;
      const float rq = run_coord(list, Q);
      if (rq < rp - rw || rq > rp + rw) return;
      if (d2xy(P, Q) < r2) neighbour = true;
    };
    for (int j = i + 1; j <= n && !neighbour; ++j) {
      if (line_coord(list, s.at(list, j)) > lp + lw) break;
      look(j);
    }
    for (int j = i - 1; j >= 1 && !neighbour; --j) {
      if (line_coord(list, s.at(list, j)) < lp - lw) break;
      look(j);
    }
    if (!neighbour) {
      // Points that were already used are left out of the reported number.
      if (s.is_free(list, i)) ++eliminated;
      s.set_free(list, i, false);
    }
  }
  if (dbug) recio::write(recio::CONSOLE) << "points elimines: " << eliminated << n;
}

bool depart(Seg& s, SearchResults& r, Start& start, float w, float m, float c, float q) {
  for (int list = 1; list <= 4; ++list) {
    for (int i = 1; i <= s.count[list - 1]; ++i) {
      if (!s.is_free(list, i)) continue;
      // Taken provisionally; a rejected S is freed again below, so suivant can still reach it as
      // part of another curve.
      s.set_free(list, i, false);
      const float* S = s.at(list, i);
      int n = 0;
      voisin(s, list, S, n, r.dist[list - 1], w, i);
      r.found[list - 1] = n;
      // The uniqueness test runs only when a neighbour exists. A rejected start leaves its search
      // result in r.
      if (n == 0 || unicite(s, list, S, c) == 0) {
        s.set_free(list, i, true);
        continue;
      }
      const float* N = s.at(list, n);
      start.list = list;
      start.s_index = i;
      start.n_index = n;
      copie3(start.S, S);
      copie3(start.N, N);
      start.orientation = sensdep(S, N, list, q);
      int cross = 0, crossing = 0, count = 0;
      int idx[ENTRECR_MAX];
      float dist[ENTRECR_MAX];
      choixcr(list, S, N, cross, crossing, m);
      if (cross != 0) {
        entrecr(s, cross, S, N, idx, dist, count, m);
        if (count > 2) recio::write(recio::CONSOLE) << "nbsol > 2 ????";
      } else {
        // Without a crossing, points of both cross lists along the step are used up unwritten, so
        // they cannot start curves of their own.
        videcr(s, list, S, N, count, m);
      }
      // Records must follow curve order: S, crossings, N. S and N end up used, so calling depart
      // repeatedly until it returns false comes to an end.
      write_curve_point(CURVE_UNIT, S);
      ecrcr(s, cross, idx, dist, count);
      write_curve_point(CURVE_UNIT, N);
      s.set_free(list, n, false);
      return true;
    }
  }
  return false;
}

// ---- border files ---------------------------------------------------------------

Border::Border() { pts.assign(3 * static_cast<size_t>(SEG_MAX), 0.0f); }

Border& border_block() {
  static Border* block = new Border();
  return *block;
}

void lecbord(Border& b) {
  static const char* const names[4] = {"$TMP/bordx1", "$TMP/bordx2", "$TMP/bordy1", "$TMP/bordy2"};
  int next = 1;
  b.start[0] = 1;
  for (int k = 1; k <= 4; ++k) {
    // These inverted bounds make surbord reject every ordinary coordinate for a file without
    // points.
    b.lo[k - 1] = 99999.0f;
    b.hi[k - 1] = -99999.0f;
    const int unit = BORDER_UNIT, mode = 1;
    int st = 0;
    openuf(&unit, names[k - 1], len_of(names[k - 1]), &mode, &st);
    if (recio::connected(unit)) {
      const int c = k <= 2 ? 0 : 1;
      for (;;) {
        float p[3];
        if ((recio::read_unf(unit) >> p[0] >> p[1] >> p[2]).end() != recio::IO_OK) break;
        // Tested before storing; the code relies on report not returning, as the next lines write
        // at this index.
        if (next > SEG_MAX) report("procedure lecbord variable t_bord");
        float* q = &b.pts[3 * static_cast<size_t>(next - 1)];
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
        ++next;
        b.lo[k - 1] = std::fmin(b.lo[k - 1], p[c]);
        b.hi[k - 1] = std::fmax(b.hi[k - 1], p[c]);
      }
      recio::close(unit);
    }
    // Set even for a missing file, which gives an empty range: three points in file 1 and none in
    // file 2 give starts 1, 4, 4.
    b.start[k] = next;
  }
}

// The points first to last must ascend in coordinate r.
int dichob(const Border& b, int r, float value, int first, int last) {
  return bisect(first, last - first + 1, value, [&](int i) { return b.at(i)[r - 1]; });
}

int surbord(const float* p, const Border& b, int k, int r) {
  const float v = p[r - 1];
  // The 0.04 margin is wider than the 0.02 match, so this quick exit loses no match. r must be 1
  // for files 1 and 2 and 2 for files 3 and 4, as lo and hi hold that coordinate.
  if (v < b.lo[k - 1] - 0.04f || v > b.hi[k - 1] + 0.04f) return 0;
  const int first = b.start[k - 1], last = b.start[k] - 1;
  if (last < first) return 0;
  for (int i = dichob(b, r, v - 0.02f, first, last); i <= last; ++i) {
    const float* q = b.at(i);
    if (q[r - 1] > v + 0.02f) break;
    if (std::fabs(q[0] - p[0]) < 0.02f && std::fabs(q[1] - p[1]) < 0.02f && std::fabs(q[2] - p[2]) < 0.02f)
      return 1;
  }
  return 0;
}
