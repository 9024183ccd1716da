// Tracing through segment centres: sorted work files of centre points, bands
// of X lines and the tracing of each band's pieces over the lists X1 and Y1.
#include "offsetloops/courbe90.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/wfbdel.h"
#include "numeric/trterror.h"
#include "offsetloops/olfiles.h"
#include "offsetloops/qsort.h"
#include "partdata/saturate.h"
#include "recio/format.h"
#include "recio/transfer.h"
#include "recio/unit.h"

static const char sccs_id[] = "@(#)courbe90\t1.1 12/26/26 TALVOR";

const char* courbe90_version() { return sccs_id; }

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

// Both work files share this unit, so just one can be open at a time: each routine that opens one
// closes it before the next is opened.
constexpr int WORK_UNIT = 1;
constexpr int RESIDUE_UNIT = 2;
constexpr int SEGC_UNIT = 16;
constexpr int LISTING_UNIT = 18;
constexpr int STEP_UNIT = 22;

constexpr const char* WORK_X = "$TMP/tvrdx9.res";
constexpr const char* WORK_Y = "$TMP/tvrdy9.res";

// Both uses of the work file, writing by trisec and reading later, need the same record length,
// since a direct record is found by its number times RUN_RECL.
void open_work(const std::string& name, recio::FileStatus status) {
  recio::open(WORK_UNIT, resolved(name), status, recio::Access::Direct, recio::Form::Unformatted, RUN_RECL,
              recio::OnFail::Stop);
}

// The first point of a run record.
void read_first(int rec, float* p) { recio::read_unf(WORK_UNIT, rec) >> p[0] >> p[1] >> p[2]; }

// The sort buffer of the centre points.
std::vector<float>& sort_buffer() {
  // Kept for the life of the process and only ever enlarged by lecseg, so its size can exceed the
  // number of points loaded; users must go by count, not by size().
  static std::vector<float> buf;
  return buf;
}

// Traces the pieces of the loaded band; true when a start was found.
bool trace_band(Seg& s, float d) {
  // Each pass of the outer loop takes one start, a pair of neighbouring points N and S of the same
  // list, and follows it in two halves: onward from N, then onward from S. V is the point before
  // P, so V to P gives the direction in which suivant looks for the next point. Points are marked
  // used as they are reached, which is what makes depart run out of starts in the end.
  const TraceParams tp = trace_params(d);
  SearchResults r;
  bool traced = false;
  int idx[ENTRECR_MAX];
  float dist[ENTRECR_MAX];
  for (;;) {
    razres(r);
    Start st;
    if (!depart(s, r, st, tp.w, tp.m, tp.c, 1.0f)) break;
    traced = true;
    float orientation = st.orientation;
    float F[3], V[3], P[3];
    copie3(F, st.N);
    copie3(V, st.S);
    copie3(P, st.N);
    int cur = st.list, cur_index = st.n_index;
    bool stepped[2] = {false, false};
    for (int half = 0; half < 2; ++half) {
      for (;;) {
        razres(r);
        suivant(s, cur, V, P, r.found[cur - 1], r.dist[cur - 1], tp.w, tp.m, 1);
        const int q = r.found[cur - 1];
        // Only lists 1 and 3 are filled in this mode, so 4 - cur swaps them: 4 - 1 = 3 and 4 - 3 =
        // 1.
        const int cross = 4 - cur;
        if (q != 0) {
          const float* Q = s.at(cur, q);
          int count = 0;
          // The cross list is examined between P and Q while P still holds the old point; the
          // copies below must therefore come after this call, and V must take P before P takes Q.
          entrecr(s, cross, P, Q, idx, dist, count, tp.m);
          if (count > 2) recio::write(recio::CONSOLE) << "nbsol > 2 ????";
          copie3(V, P);
          ecrcr(s, cross, idx, dist, count);
          copie3(P, Q);
          write_curve_point(CURVE_UNIT, P);
          s.set_free(cur, q, false);
          cur_index = q;
          stepped[half] = true;
          continue;
        }
        // The other list is tried only when the current one has no next point. A hit makes it the
        // current list, so later steps look there first.
        suivant(s, cross, V, P, r.found[cross - 1], r.dist[cross - 1], tp.w, tp.m, 0);
        const int q0 = r.found[cross - 1];
        if (q0 != 0) {
          copie3(V, P);
          cur = cross;
          cur_index = q0;
          copie3(P, s.at(cur, q0));
          write_curve_point(CURVE_UNIT, P);
          s.set_free(cur, q0, false);
          stepped[half] = true;
          continue;
        }
        // The piece ends; its last point stays available.
        s.set_free(cur, cur_index, true);
        write_curve_separator(CURVE_UNIT, orientation);
        break;
      }
      if (half == 0) {
        // The second half leaves from S in the starting list, with N (kept in F) as the point
        // behind it. S is marked used here, and cur_index must point to it so that the end of this
        // half frees the right point. The sign flips, so a start with orientation 1 closes its
        // pieces with 1 and then -1.
        s.set_free(st.list, st.s_index, false);
        retour(st.S, V, P, F);
        cur = st.list;
        cur_index = st.s_index;
        orientation = -orientation;
      }
    }
    // A curve that never stepped would give the same start again: its two
    // points stay used.
    if (!stepped[0] && !stepped[1]) {
      // With no step, the first half ended on N and the second on S, and each end was set free
      // again; both marks are put back here, or depart would loop forever on this pair.
      s.set_free(st.list, st.s_index, false);
      s.set_free(st.list, st.n_index, false);
    }
  }
  return traced;
}

}  // namespace

void lecseg(const std::string& name, std::vector<float>& pts, int& count) {
  recio::open(SEGC_UNIT, resolved(name), recio::FileStatus::Old, recio::Access::Direct, recio::Form::Unformatted,
              SEGC_RECL, recio::OnFail::Stop);
  int r = 0;
  recio::read_unf(SEGC_UNIT, 1) >> r;
  // Record 1 holds the next free record, so r = 5 means records 2 to 4 are filled and count is 3;
  // r = 2 is an empty file.
  count = r < 2 ? 0 : r - 2;
  // Checks the last filled record, r - 1, before the buffer is enlarged; report does not return.
  if (r - 1 > SEGC_MAX) report("procedure section variable sec");
  if (pts.size() < 3 * static_cast<size_t>(count)) pts.resize(3 * static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    float* p = &pts[3 * static_cast<size_t>(i - 1)];
    recio::read_unf(SEGC_UNIT, i + 1) >> p[0] >> p[1] >> p[2];
  }
  recio::close(SEGC_UNIT);
}

// Sorts the whole set by c, then cuts it into lines at gaps of 0.01 or more and sorts each line by
// the other coordinate just before writing it. The points in pts are reordered in place.
void trisec(float* pts, int count, int c, const std::string& work, int& last) {
  remove_file(work);
  open_work(work, recio::FileStatus::New);
  recio::write_unf(WORK_UNIT, 1) << 2.0f;
  int next = 2;
  triqs(pts, 1, count, c);
  auto coord = [&](int i) { return pts[3 * static_cast<size_t>(i - 1) + static_cast<size_t>(c - 1)]; };
  auto flush = [&](int from, int to) {
    // 3 - c is the other coordinate: 2 for c = 1 and 1 for c = 2.
    if (to > from) triqs(pts, from, to, 3 - c);
    for (int i = from; i <= to; ++i) {
      const float* p = &pts[3 * static_cast<size_t>(i - 1)];
      recio::write_unf(WORK_UNIT, next) << p[0] << p[1] << p[2] << p[0] << p[1] << p[2];
      ++next;
    }
  };
  int from = 1;
  for (int i = 1; i < count; ++i) {
    // Compares neighbours, not the distance to the line's first point, so values 1.000, 1.006 and
    // 1.012 stay on one line although the ends differ by 0.012. flush reorders nothing beyond i,
    // so the next comparison still sees points in order of c.
    if (std::fabs(coord(i) - coord(i + 1)) >= 0.01f) {
      flush(from, i);
      from = i + 1;
    }
  }
  // The last line has no gap after it and is flushed here. With no points nothing is written and
  // last becomes 1, which readers take as no records, since theirs start at 2.
  if (count > 0) flush(from, count);
  // Replaces the real 2.0 with the integer record number: 3 points fill records 2 to 4, so next is
  // 5 and 4 is stored.
  recio::write_unf(WORK_UNIT, 1) << (next - 1);
  last = next - 1;
  recio::close(WORK_UNIT);
}

void ecrseg(const std::string& work, bool /*dbug*/, int number) {
  open_work(work, recio::FileStatus::Old);
  int last = 0;
  recio::read_unf(WORK_UNIT, 1) >> last;
  const std::string name = "$TMP/seg" + std::to_string(number) + ".tmp";
  {
    const int unit = LISTING_UNIT, mode = 2;
    int st = 0;
    openuf(&unit, name.data(), len_of(name), &mode, &st);
  }
  recio::write_unf(LISTING_UNIT) << 2 << 0;
  for (int t = 2; t <= last; ++t) {
    float p[3];
    read_first(t, p);
    write_curve_point(LISTING_UNIT, p);
    write_curve_point(LISTING_UNIT, p);
    write_sep3(LISTING_UNIT);
  }
  recio::close(LISTING_UNIT);
  recio::close(WORK_UNIT);
}

void prep90(int& nx, int& ny, bool dbug) {
  std::vector<float>& buf = sort_buffer();
  int count = 0;
  // The X points must be sorted and written before the second lecseg call, which loads the Y
  // points into the same buffer.
  lecseg("$TMP/segx.res", buf, count);
  trisec(buf.data(), count, 1, WORK_X, nx);
  ecrseg(WORK_X, dbug, 1);
  lecseg("$TMP/segy.res", buf, count);
  trisec(buf.data(), count, 2, WORK_Y, ny);
  ecrseg(WORK_Y, dbug, 3);
}

void bande90(Seg& s, BandState& band, bool dbug, const Border& b, int nx, int ny, float d) {
  // The start record stays fixed while the loop retries: each turn empties the lists and reloads
  // from f with the smaller q, until both lists fit.
  const int f = band.next;
  for (;;) {
    open_work(WORK_X, recio::FileStatus::Old);
    for (int l = 0; l < 4; ++l) s.count[l] = 0;
    float xf = -99999.0f, xmin = -99999.0f, xmax = 99999.0f;
    int last = 2;
    bool overflow_x = false, overflow_y = false;
    float xt = 0;
    if (f <= nx) {
      float p[3];
      read_first(f, p);
      xf = p[0];
      xmin = f == 2 ? -99999.0f : xf;
      // With xf = 20, q = 10 and d = 0.5 the limit is 24.99; the 0.01 keeps a line lying at
      // exactly 25 out of this band's range.
      xmax = xf + static_cast<float>(band.q) * d - 0.01f;
      for (int t = f; t <= nx; ++t) {
        read_first(t, p);
        last = t;
        if (!surbord(p, b, 1, 1) && !surbord(p, b, 2, 1) && !s.append(1, p)) {
          overflow_x = true, xt = p[0];
          break;
        }
        // Tested after the append, so the first point beyond the limit is loaded too. Its record
        // becomes band.next, which lets the next band join on to this one.
        if (p[0] > xmax) break;
      }
    }
    recio::close(WORK_UNIT);
    if (!overflow_x) {
      // Once the last X record has been read, the upper limit is opened so that Y points to the
      // right of the last X line are still loaded.
      if (last >= nx) xmax = 99999.0f;
      // As in bande: after the first band the lower limit is the previous
      // band's upper one, so that no centre point falls between two bands.
      const bool first_band = f == 2;
      auto in_band = [&](float x) { return (first_band ? x >= xmin : x > band.prev_xmax) && x <= xmax; };
      open_work(WORK_Y, recio::FileStatus::Old);
      for (int t = 2; t <= ny; ++t) {
        float p[3];
        read_first(t, p);
        if (in_band(p[0]) && !surbord(p, b, 3, 2) && !surbord(p, b, 4, 2) && !s.append(3, p)) {
          overflow_y = true;
          break;
        }
      }
      recio::close(WORK_UNIT);
      if (!overflow_y) {
        // The band state moves on only when both lists fit, so a retry still sees the previous
        // band's limit. A reduced q is kept for the bands that follow.
        band.next = last;
        band.prev_xmax = xmax;
        if (dbug) recio::write(recio::CONSOLE) << "debut:" << xmin << "  fin: " << xmax;
        return;
      }
    }
    // An X overflow shows how far the list reached: from xf = 0 to xt = 50 with d = 0.5, q becomes
    // 90, nine tenths of that stretch. A Y overflow gives no such distance, so q is halved. If the
    // X list fills on the band's first line, xt equals xf, q becomes 0 and the report below stops
    // the run.
    if (overflow_x)
      band.q = saturate_trunc(0.9f * (xt - xf) / d);
    else
      band.q = band.q / 2;
    if (band.q <= 0 || static_cast<float>(band.q) * d < 0.01f) report("procedure bande variable seg");
    recio::write(recio::CONSOLE) << "TAB:" << xf << (xf + static_cast<float>(band.q) * d - 0.01f);
  }
}

void ecrres90(const Seg& s, bool dbug) {
  {
    const std::string_view name = "$TMP/residu.tmp";
    const int unit = RESIDUE_UNIT, mode = 2;
    int st = 0;
    openuf(&unit, name.data(), len_of(name), &mode, &st);
  }
  write_sep3(RESIDUE_UNIT);
  write_free_points(s, RESIDUE_UNIT, dbug);
  recio::close(RESIDUE_UNIT);
}

void courbe90() {
  set_tvrsccs(sccs_id);
  const int zero = 0;
  trtdeb(&zero);

  const float d = read_step(STEP_UNIT);
  const bool dbug = exists("$TMP/dbug.dat");
  const int level = read_level_counter() - 1;

  Seg& s = seg_block();
  Border& b = border_block();
  lecbord(b);
  if (dbug)
    recio::write(recio::CONSOLE) << "bord " << (b.start[1] - b.start[0]) << (b.start[2] - b.start[1])
                                 << (b.start[3] - b.start[2]) << (b.start[4] - b.start[3]);

  int nx = 0, ny = 0;
  prep90(nx, ny, dbug);

  BandState band;
  if (nx > 149999 || ny > 149999) {
    band.q = 75001;
  } else {
    // For d = 0.95, bf is 2 and q becomes 49999 + 1 = 50000, a first band 47500 wide; bande90
    // shortens it if a list overflows.
    const float bf = 2.0f * (d + 0.05f) * (d + 0.05f);
    band.q = saturate_trunc(99999.0f / bf) + 1;
  }
  band.next = 2;

  open_curve_file(level);
  write_curve_header(CURVE_UNIT, 2);

  const bool grille = exists("$TMP/grille.dat");
  static const recio::Format niv("('  NIV: ',I4,'     X1 X2 Y1 Y2 ',4I7)");
  bool nothing = true;
  // The body runs at least once, even with no X records. It ends when band.next, the last record
  // read, reaches nx; flags and isolated points are handled anew for each band because bande90
  // refills the lists.
  do {
    bande90(s, band, dbug, b, nx, ny, d);
    nothing = true;  // reports the last band only
    initflag(s);
    if (!grille)
      for (int l = 1; l <= 4; ++l) isole(s, l, 3.0f, d, dbug);
    recio::write(recio::CONSOLE, niv) << level << s.count[0] << s.count[1] << s.count[2] << s.count[3];
    if (trace_band(s, d)) nothing = false;
  } while (band.next < nx);

  if (nothing) remove_file("$TMP/ndp");
  ecrres90(s, dbug);
  recio::close(CURVE_UNIT);
  remove_file(WORK_X);
  remove_file(WORK_Y);
  trtfin(&zero);
}
