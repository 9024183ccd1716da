// Boundary tracing from section runs: run work files, bands of X lines,
// the tracing of each band's pieces and the residue of free points.
#include "offsetloops/courbe9.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/wfbdel.h"
#include "numeric/section.h"
#include "numeric/trterror.h"
#include "offsetloops/olfiles.h"
#include "partdata/saturate.h"
#include "recio/format.h"
#include "recio/transfer.h"
#include "recio/unit.h"

static const char sccs_id[] = "@(#)courbe9\t1.1 12/26/26 TALVOR";

const char* courbe9_version() { return sccs_id; }

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

constexpr int WORK_UNIT = 1;
constexpr int RESIDUE_UNIT = 2;
constexpr int RUNS_UNIT = 10;
constexpr int STEP_UNIT = 22;

constexpr const char* WORK_X = "$TMP/tvrdx9.res";
constexpr const char* WORK_Y = "$TMP/tvrdy9.res";

// One record of a work file: the first and the last point of a run.
struct RunRecord {
  float first[3], last[3];
};

RunRecord read_run(int rec) {
  RunRecord r;
  recio::read_unf(WORK_UNIT, rec) >> r.first[0] >> r.first[1] >> r.first[2] >> r.last[0] >> r.last[1] >>
      r.last[2];
  return r;
}

void open_work(const char* name) {
  recio::open(WORK_UNIT, resolved(name), recio::FileStatus::Old, recio::Access::Direct,
              recio::Form::Unformatted, RUN_RECL, recio::OnFail::Stop);
}

// Traces the pieces of the loaded band until no start is found; true when
// at least one start was found.
bool trace_band(Seg& s, float d) {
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
    for (int half = 0; half < 2; ++half) {
      for (;;) {
        razres(r);
        suivant(s, cur, V, P, r.found[cur - 1], r.dist[cur - 1], tp.w, tp.m, 1);
        const int q = r.found[cur - 1];
        int cross = 0, crossing = 0, count = 0;
        if (q != 0) {
          const float* Q = s.at(cur, q);
          choixcr(cur, P, Q, cross, crossing, tp.m);
          if (cross != 0) {
            entrecr(s, cross, P, Q, idx, dist, count, tp.m);
            if (count > 2) recio::write(recio::CONSOLE) << "nbsol > 2 ????";
          } else {
            videcr(s, cur, P, Q, count, tp.m);
          }
          copie3(V, P);
          ecrcr(s, cross, idx, dist, count);
          copie3(P, Q);
          write_curve_point(CURVE_UNIT, P);
          s.set_free(cur, q, false);
          cur_index = q;
          continue;
        }
        choixcr(cur, V, P, cross, crossing, tp.m);
        if (cross != 0) {
          suivant(s, cross, V, P, r.found[cross - 1], r.dist[cross - 1], tp.w, tp.m, 0);
          const int q0 = r.found[cross - 1];
          if (q0 != 0) {
            copie3(V, P);
            cur = cross;
            cur_index = q0;
            copie3(P, s.at(cur, q0));
            write_curve_point(CURVE_UNIT, P);
            s.set_free(cur, q0, false);
            continue;
          }
        }
        // The piece ends; its last point stays available unless the piece
        // never left its start.
        const float manhattan = std::fabs(st.S[0] - V[0]) + std::fabs(st.S[1] - V[1]) + std::fabs(st.S[2] - V[2]);
        s.set_free(cur, cur_index, manhattan > 0.0001f);
        write_curve_separator(CURVE_UNIT, orientation);
        break;
      }
      if (half == 0) {
        s.set_free(st.list, st.s_index, false);
        retour(st.S, V, P, F);
        cur = st.list;
        cur_index = st.s_index;
        orientation = -orientation;
      }
    }
  }
  return traced;
}

}  // namespace

void lecsec9(int unit, std::span<float> sec, int& n, int& end) {
  n = 0;
  for (;;) {
    float x = 0, y = 0, z = 0;
    if ((recio::read_unf(unit) >> x >> y >> z).end() != recio::IO_OK) {
      end = 1;
      return;
    }
    if (x > SECTION_SEPARATOR_X) {
      if (n > 0) return;
      continue;
    }
    if (n >= SEC_MAX || 3 * static_cast<size_t>(n + 1) > sec.size()) report("procedure section variable sec");
    float* p = &sec[3 * static_cast<size_t>(n)];
    p[0] = x, p[1] = y, p[2] = z;
    ++n;
  }
}

void prepdir(const std::string& work, int& last, const std::string& runs, float& header) {
  last = 0;
  // A work file left by a run that failed goes first, so that a missing run
  // file fails the band fill as it should instead of reading the old one.
  remove_file(work);
  if (!exists(runs)) return;
  recio::open(WORK_UNIT, resolved(work), recio::FileStatus::New, recio::Access::Direct, recio::Form::Unformatted,
              RUN_RECL, recio::OnFail::Stop);
  {
    const int unit = RUNS_UNIT, mode = 1;
    int st = 0;
    openuf(&unit, runs.data(), len_of(runs), &mode, &st);
  }
  recio::write_unf(WORK_UNIT, 1) << 2.0f;
  float h = 0, second = 0;
  recio::read_unf(RUNS_UNIT) >> h >> second;
  header = h;
  static std::vector<float> sec(3 * static_cast<size_t>(SEC_MAX));
  int r = 2, end = 0;
  do {
    int n = 0;
    lecsec9(RUNS_UNIT, sec, n, end);
    if (n == 0) break;
    const float* a = &sec[0];
    const float* b = &sec[3 * static_cast<size_t>(n - 1)];
    recio::write_unf(WORK_UNIT, r) << a[0] << a[1] << a[2] << b[0] << b[1] << b[2];
    ++r;
  } while (end == 0);
  recio::close(RUNS_UNIT);
  recio::write_unf(WORK_UNIT, 1) << (r - 1);
  last = r - 1;
  recio::close(WORK_UNIT);
}

void lecture_b(Seg& s) {
  static const char* const names[4] = {"$TMP/bordx1", "$TMP/bordx2", "$TMP/bordy1", "$TMP/bordy2"};
  for (int l = 1; l <= 4; ++l) {
    s.count[l - 1] = 0;
    const int unit = WORK_UNIT, mode = 1;
    int st = 0;
    openuf(&unit, names[l - 1], len_of(names[l - 1]), &mode, &st);
    if (!recio::connected(unit)) {
      // As any read of a file that is not there: the record layer's failure.
      recio::open(unit, resolved(names[l - 1]), recio::FileStatus::Old, recio::Access::Sequential,
                  recio::Form::Unformatted, 0, recio::OnFail::Stop);
    }
    for (;;) {
      float p[3];
      if ((recio::read_unf(unit) >> p[0] >> p[1] >> p[2]).end() != recio::IO_OK) break;
      if (!s.append(l, p)) report("procedure lecture_b variable seg");
    }
    recio::close(unit);
  }
}

void bande(Seg& s, BandState& band, bool dbug, const Border& b, int nx, int ny, float d) {
  const int f = band.next;
  for (;;) {
    // 1-2: the X lines of the band.
    open_work(WORK_X);
    s.count[0] = s.count[1] = 0;
    s.count[2] = s.count[3] = 0;
    float xf = -99999.0f, xmin = -99999.0f, xmax = 99999.0f;
    int last = 2;
    bool overflow_x = false, overflow_y = false;
    float xt = 0;
    if (f <= nx) {
      xf = read_run(f).first[0];
      xmin = f == 2 ? -99999.0f : xf;
      xmax = xf + static_cast<float>(band.q) * d - 0.01f;
      for (int t = f; t <= nx; ++t) {
        const RunRecord rr = read_run(t);
        last = t;
        if (!surbord(rr.first, b, 1, 1) && !s.append(1, rr.first)) {
          overflow_x = true, xt = rr.first[0];
          break;
        }
        if (!surbord(rr.last, b, 2, 1) && !s.append(2, rr.last)) {
          overflow_x = true, xt = rr.first[0];
          break;
        }
        if (rr.first[0] > xmax) break;
      }
    }
    recio::close(WORK_UNIT);
    if (!overflow_x) {
      if (last >= nx) xmax = 99999.0f;
      // 4: the Y run ends whose x lies in the band. After the first band the
      // lower limit is the previous band's upper one, so that the ends lying
      // between that limit and this band's first line belong to a band.
      const bool first_band = f == 2;
      auto in_band = [&](float x) { return (first_band ? x >= xmin : x > band.prev_xmax) && x <= xmax; };
      open_work(WORK_Y);
      for (int t = 2; t <= ny && !overflow_y; ++t) {
        const RunRecord rr = read_run(t);
        if (in_band(rr.first[0]) && !surbord(rr.first, b, 3, 2) && !s.append(3, rr.first)) overflow_y = true;
        if (!overflow_y && in_band(rr.last[0]) && !surbord(rr.last, b, 4, 2) && !s.append(4, rr.last))
          overflow_y = true;
      }
      recio::close(WORK_UNIT);
      if (!overflow_y) {
        band.next = last;
        band.prev_xmax = xmax;
        if (dbug) recio::write(recio::CONSOLE) << "debut:" << xmin << "  fin: " << xmax;
        return;
      }
    }
    // 6: restart with fewer lines.
    if (overflow_x)
      band.q = saturate_trunc(0.9f * (xt - xf) / d);
    else
      band.q = band.q / 2;
    // A band of no line (or narrower than the 0.01 that the limit takes off)
    // would load its first record alone and never move on.
    if (band.q <= 0 || static_cast<float>(band.q) * d < 0.01f) report("procedure bande variable seg");
    recio::write(recio::CONSOLE) << "TAB:" << xf << (xf + static_cast<float>(band.q) * d - 0.01f);
  }
}

void ecrres(const Seg& s, bool dbug) { write_free_points(s, RESIDUE_UNIT, dbug); }

void courbe9() {
  set_tvrsccs(sccs_id);
  const int zero = 0;
  trtdeb(&zero);

  const float d = read_step(STEP_UNIT);
  const bool dbug = exists("$TMP/dbug.dat");
  const int level = read_level_counter() - 1;

  Seg& s = seg_block();
  Border& b = border_block();
  const bool bord = exists("$TMP/bord.tmp");
  if (!bord) {
    lecbord(b);
    if (dbug)
      recio::write(recio::CONSOLE) << "bord " << (b.start[1] - b.start[0]) << (b.start[2] - b.start[1])
                                   << (b.start[3] - b.start[2]) << (b.start[4] - b.start[3]);
  }

  float header = 0;
  int nx = 0, ny = 0;
  prepdir(WORK_X, nx, "$TMP/diff1.res", header);
  prepdir(WORK_Y, ny, "$TMP/diff2.res", header);

  BandState band;
  if (nx > 149999 || ny > 149999) {
    band.q = 75001;
  } else {
    const float bf = 2.0f * (d + 0.05f) * (d + 0.05f);
    band.q = saturate_trunc(99999.0f / bf) + 1;
  }
  band.next = 2;

  open_curve_file(level);
  write_curve_header(CURVE_UNIT, header);
  bool nothing = true;

  {
    const std::string_view name = "$TMP/residu.tmp";
    const int unit = RESIDUE_UNIT, mode = 2;
    int st = 0;
    openuf(&unit, name.data(), len_of(name), &mode, &st);
    recio::write_unf(RESIDUE_UNIT) << 2.0f << 0;
    write_sep3(RESIDUE_UNIT);
  }

  const bool grille = exists("$TMP/grille.dat");
  static const recio::Format niv("('  NIV: ',I4,'     X1 X2 Y1 Y2 ',4I7)");
  do {
    if (bord) {
      lecture_b(s);
      band.next = 2;
      nx = 0;  // a single pass
    } else {
      bande(s, band, dbug, b, nx, ny, d);
    }
    initflag(s);
    if (!grille)
      for (int l = 1; l <= 4; ++l) isole(s, l, 3.0f, d, dbug);
    recio::write(recio::CONSOLE, niv) << level << s.count[0] << s.count[1] << s.count[2] << s.count[3];
    if (trace_band(s, d)) nothing = false;
    ecrres(s, dbug);
  } while (band.next < nx);

  if (nothing) delete_loop_marker();
  recio::close(CURVE_UNIT);
  recio::close(RESIDUE_UNIT);
  remove_file(WORK_X);
  remove_file(WORK_Y);
  trtfin(&zero);
}
