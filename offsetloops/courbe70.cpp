// Z-level curve tracing: level loading, its own next-point searches and the
// per-level driver.
#include "offsetloops/courbe70.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contour/gcompt.h"
#include "foundation/fichfuns.h"
#include "foundation/wfbdel.h"
#include "numeric/trterror.h"
#include "offsetloops/chainage.h"
#include "offsetloops/olfiles.h"
#include "recio/transfer.h"
#include "recio/unit.h"

// Turns the point sets of successive Z levels into curve files, one per level. courbe70 opens the
// two level files and the residue file once; then, level by level, lecture70 fills the four lists,
// isole and trace_level work on them, and ecrres70 saves what is still free. trace_level grows a
// curve from a start pair, using suivant70 in the current list and crois70 in a cross list when
// that finds nothing. Loading, searching and tracing share the Seg block, whose free flags keep a
// point marked used from being found by these searches again.
static const char sccs_id[] = "@(#)courbe70\t1.1 12/26/26 TALVOR";

const char* courbe70_version() { return sccs_id; }

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

constexpr int DEBUG_UNIT = 1;
constexpr int LEVELS_UNIT = 14;
constexpr int STEP_UNIT = 22;
constexpr int RESIDUE_UNIT = 25;
constexpr int DZX_UNIT = 60;
constexpr int DZY_UNIT = 61;

float d2xy(const float* a, const float* b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  return dx * dx + dy * dy;
}
float d2xyz(const float* a, const float* b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return dx * dx + dy * dy + dz * dz;
}

// Traces the curves of the loaded level.
void trace_level(Seg& s, float d) {
  const TraceParams tp = trace_params(d, 1.1f);
  SearchResults r;
  int idx[ENTRECR_MAX];
  float dist[ENTRECR_MAX];
  for (;;) {
    razres(r);
    Start st;
    if (!depart(s, r, st, tp.w, tp.m, tp.c, -1.0f)) return;
    float orientation = st.orientation;
    // F keeps the second point N, because V and P move along the curve during the first half and
    // retour is handed N again afterwards.
    float F[3], V[3], P[3];
    copie3(F, st.N);
    copie3(V, st.S);
    copie3(P, st.N);
    int cur = st.list;
    // The first half runs from S through N, the second sets out from S again for the other side;
    // each half ends with its own separator.
    for (int half = 0; half < 2; ++half) {
      for (;;) {
        razres(r);
        suivant70(s, cur, V, P, r.found[cur - 1], r.dist[cur - 1], tp.w, tp.m, 1);
        const int q = r.found[cur - 1];
        int cross = 0, crossing = 0, count = 0;
        if (q != 0) {
          const float* Q = s.at(cur, q);
          choixcr(cur, P, Q, cross, crossing, tp.m);
          if (cross != 0) {
            entrecr(s, cross, P, Q, idx, dist, count, tp.m);
            if (count > 2) recio::write(recio::CONSOLE) << "nbsol > 2 ????";
          }
          // V takes the old P before P takes Q, so that the next search measures its turn from the
          // step just made.
          copie3(V, P);
          ecrcr(s, cross, idx, dist, count);
          copie3(P, Q);
          write_curve_point(CURVE_UNIT, P);
          s.set_free(cur, q, false);
          continue;
        }
        choixcr(cur, V, P, cross, crossing, tp.m);
        if (cross != 0) {
          // Mode 0 lowers the squared threshold to 1e-8, so near points of the cross list stay
          // candidates instead of being marked used.
          crois70(s, cross, V, P, r.found[cross - 1], r.dist[cross - 1], tp.w, tp.m, 0);
          const int q0 = r.found[cross - 1];
          if (q0 != 0) {
            copie3(V, P);
            cur = cross;
            copie3(P, s.at(cur, q0));
            write_curve_point(CURVE_UNIT, P);
            s.set_free(cur, q0, false);
            continue;
          }
        }
        // The piece ends; its last point stays used.
        write_curve_separator(CURVE_UNIT, orientation);
        break;
      }
      if (half == 0) {
        // S is marked used before the second half starts, so that its searches cannot pick the
        // start point as a next point.
        s.set_free(st.list, st.s_index, false);
        retour(st.S, V, P, F);
        cur = st.list;
        orientation = -orientation;
      }
    }
  }
}

void write_debug_head(const std::string& name) {
  const int unit = DEBUG_UNIT, mode = 2;
  int st = 0;
  openuf(&unit, name.data(), len_of(name), &mode, &st);
  recio::write_unf(DEBUG_UNIT) << 2.0f << 0;
  recio::write_unf(DEBUG_UNIT) << CURVE_SEP << CURVE_SEP << CURVE_SEP << 9999.0f;
}

// One file's level into the two lists of its direction.
void load(Seg& s, int unit, int low, int high, float c_low, float c_high, bool dbug, int& end) {
  static std::vector<float> buf;
  int n = 0, e = 0;
  lecniv70(buf, n, e, unit);
  // The flag is only raised here, never cleared, so the end of either file makes this level the
  // last.
  if (e != 0) end = 1;
  for (int i = 0; i < n; ++i) {
    const float* p = &buf[4 * static_cast<size_t>(i)];
    const bool hi = p[3] >= 1.5f;
    if (!s.append(hi ? high : low, p)) report("procedure lecture variable seg(1");
    if (dbug) {
      const float c = hi ? c_high : c_low;
      for (int t = 0; t < 2; ++t) recio::write_unf(DEBUG_UNIT) << p[0] << p[1] << p[2] << c;
    }
  }
}

}  // namespace

float cosang70(const float* V, const float* P, float x, float y) {
  const float ux = P[0] - V[0], uy = P[1] - V[1];
  const float vx = x - P[0], vy = y - P[1];
  const float den = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
  // The negated test also catches a NaN. For V (0,0) and P (1,0), the point (2,0.5) gives 1/1.118
  // = 0.894 and is returned, while (2,1) gives 0.707 and becomes -1.
  if (!(den > 0.0f)) return -1.0f;
  const float c = (ux * vx + uy * vy) / den;
  return c >= 0.8f ? c : -1.0f;
}

void fenetre70(const float* V, const float* P, float w, float& xlo, float& ylo, float& xhi, float& yhi) {
  // Equal coordinates take the lower side. With V (4,5), P (5,5) and w = 2 the square is x 5 to 7,
  // y 3 to 5.
  if (P[0] > V[0])
    xlo = P[0], xhi = P[0] + w;
  else
    xlo = P[0] - w, xhi = P[0];
  if (P[1] > V[1])
    ylo = P[1], yhi = P[1] + w;
  else
    ylo = P[1] - w, yhi = P[1];
}

void suivant70(Seg& s, int list, const float* V, const float* P, int& found, float& distance, float w, float m,
               int mode) {
  // This is a squared distance: in mode 1 with m = 0.1 it is 0.03, a radius of about 0.173.
  const float t = mode == 1 ? 3.0f * m * m : 1e-8f;
  found = 0;
  int cand[SUIVANT_MAX];
  int nc = 0;
  const float lp = line_coord(list, P), rp = run_coord(list, P);
  const float lw = w, rw = 1.5f * w;
  for (int j = dicho(s, list, lp - lw); j <= s.count[list - 1]; ++j) {
    const float* Q = s.at(list, j);
    const float lq = line_coord(list, Q);
    // Stopping here relies on the list being sorted by line coordinate, as does the starting index
    // from dicho.
    if (lq > lp + lw) break;
    // Points within 0.01 of P's own line are passed over before the distance test, so they are
    // neither chosen nor marked used.
    if (!s.is_free(list, j) || std::fabs(lq - lp) < 0.01f || lq < lp - lw) continue;
    const float rq = run_coord(list, Q);
    if (rq < rp - rw || rq > rp + rw) continue;
    const float q2 = d2xy(P, Q);
    if (q2 < t) {
      // A point this close is used up whatever its turn, so the curve steps over it and no later
      // search returns it.
      s.set_free(list, j, false);
    } else if (q2 < 999.0f && cosang70(V, P, Q[0], Q[1]) > 0.0f) {
      if (nc == SUIVANT_MAX) break;
      cand[nc++] = j;
    }
  }
  // With no candidate, found stays 0 and distance is left untouched, so callers test found first.
  if (nc == 0) return;
  plusproche(found, P, s, list, cand, nc);
  distance = d2xyz(P, s.at(list, found));
}

void crois70(Seg& s, int c, const float* V, const float* P, int& found, float& distance, float w, float m,
             int mode) {
  const float t = mode == 1 ? 3.0f * m * m : 1e-8f;
  found = 0;
  float xlo, ylo, xhi, yhi;
  fenetre70(V, P, w, xlo, ylo, xhi, yhi);
  // Lists 1 and 2 are ordered by x, 3 and 4 by y; the scan is limited along that coordinate and
  // the full square is checked per point.
  const float llo = c <= 2 ? xlo : ylo, lhi = c <= 2 ? xhi : yhi;
  const float lp = line_coord(c, P);
  int cand[SUIVANT_MAX];
  int nc = 0;
  for (int j = dicho(s, c, llo); j <= s.count[c - 1]; ++j) {
    const float* Q = s.at(c, j);
    const float lq = line_coord(c, Q);
    if (lq > lhi) break;
    if (!s.is_free(c, j) || std::fabs(lq - lp) < 0.01f) continue;
    if (Q[0] < xlo || Q[0] > xhi || Q[1] < ylo || Q[1] > yhi) continue;
    const float q2 = d2xy(P, Q);
    if (q2 < t) {
      s.set_free(c, j, false);
    } else if (q2 < 999.0f && cosang(V, P, Q[0], Q[1]) > 0.0f) {
      if (nc == SUIVANT_MAX) break;
      cand[nc++] = j;
    }
  }
  if (nc == 0) return;
  plusproche(found, P, s, c, cand, nc);
  distance = d2xyz(P, s.at(c, found));
}

void lecniv70(std::vector<float>& buf, int& count, int& end, int unit) {
  count = 0;
  // Starting values far out stand for "no point kept yet".
  float last[3] = {99999.0f, 99999.0f, 99999.0f};
  for (;;) {
    float x = 0, y = 0, z = 0;
    std::int32_t w = 0;
    if ((recio::read_unf(unit) >> x >> y >> z >> w).end() != recio::IO_OK) {
      end = 1;
      return;
    }
    if (x > 99999.0f) return;
    // The comparison is with the last point kept, not the last one read, so small steps add up:
    // with y and z equal, x = 0, 0.006, 0.012 drops the second and keeps the third.
    if (std::fabs(x - last[0]) < 0.01f && std::fabs(y - last[1]) < 0.01f && std::fabs(z - last[2]) < 0.01f) {
      write_curve_point(RESIDUE_UNIT, last);
      continue;
    }
    if (count >= SEC70_MAX) report("procedure section variable sec");
    // Growth is in blocks: the first point makes room for 4100 reals, or 1025 points. The pointer
    // p is taken only afterwards, since resize may move the data.
    if (buf.size() < 4 * static_cast<size_t>(count + 1)) buf.resize(4 * static_cast<size_t>(count + 1) + 4096);
    float* p = &buf[4 * static_cast<size_t>(count)];
    p[0] = x, p[1] = y, p[2] = z, p[3] = static_cast<float>(w);
    ++count;
    last[0] = x, last[1] = y, last[2] = z;
  }
}

void lecture70(Seg& s, int& end, int level, bool dbug) {
  end = 0;
  for (int l = 0; l < 4; ++l) s.count[l] = 0;
  if (dbug) write_debug_head("$TMP/dx" + std::to_string(level));
  load(s, DZX_UNIT, 1, 2, -1.0f, 0.0f, dbug, end);
  if (dbug) {
    // Both debug files use the same unit, so the first is closed before the second is opened.
    recio::close(DEBUG_UNIT);
    write_debug_head("$TMP/dy" + std::to_string(level));
  }
  load(s, DZY_UNIT, 3, 4, -13.0f, -16.0f, dbug, end);
  if (dbug) recio::close(DEBUG_UNIT);
}

void ecrres70(const Seg& s, bool dbug) {
  int written = 0, total = 0;
  for (int l = 1; l <= 4; ++l) {
    total += s.count[l - 1];
    for (int i = 1; i <= s.count[l - 1]; ++i) {
      if (!s.is_free(l, i)) continue;
      write_curve_point(RESIDUE_UNIT, s.at(l, i));
      ++written;
    }
  }
  if (dbug) recio::write(recio::CONSOLE) << "nombre de points non utilises: " << written << total;
}

int nbniv70() {
  const std::string_view name = "$TMP/level.tmp";
  const int unit = LEVELS_UNIT, mode = 1;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);
  if (!recio::connected(unit)) return 0;
  int n = 0;
  for (;;) {
    int v = 0;
    if ((recio::read(unit) >> v).end() != recio::IO_OK) break;
    // Each integer read replaces the one before: 5, 8, 12 gives 12.
    n = v;
  }
  recio::close(unit);
  return n;
}

void courbe70() {
  set_tvrsccs(sccs_id);
  const int zero = 0;
  trtdeb(&zero);
  const bool c80 = exists("$TMP/courbe80.tmp");
  const bool dbug = exists("$TMP/dbug.dat");
  const float d = read_step(STEP_UNIT);
  {
    const std::string_view name = "$TMP/residu.tmp";
    const int unit = RESIDUE_UNIT, mode = 2;
    int st = 0;
    openuf(&unit, name.data(), len_of(name), &mode, &st);
  }
  std::int32_t h = 0;
  {
    const int ux = DZX_UNIT, uy = DZY_UNIT, mode = 1;
    int st = 0;
    openuf(&ux, "$TMP/dz.x", 9, &mode, &st);
    openuf(&uy, "$TMP/dz.y", 9, &mode, &st);
    std::int32_t a = 0, b = 0;
    // Both header records must be consumed before lecniv70 reads points; only the first word of
    // the second file is kept, in h.
    recio::read_unf(DZX_UNIT) >> a >> b;
    recio::read_unf(DZY_UNIT) >> h >> b;
  }
  const int total = nbniv70();
  Seg& s = seg_block();
  int k = 0, end = 0;
  // The end flag is tested after the work, so the level that meets the end of a file is still
  // traced and written.
  do {
    gcompt(&total, &k);
    open_curve_file(k);
    write_curve_header(CURVE_UNIT, static_cast<int>(h));
    write_sep3(CURVE_UNIT);
    lecture70(s, end, k, dbug);
    // The flags are reset once the new points are loaded and before tracing, which depends on
    // them.
    initflag(s);
    for (int l = 1; l <= 4; ++l) isole(s, l, 3.0f, d, dbug);
    trace_level(s, d);
    ecrres70(s, dbug);
    write_sep3(CURVE_UNIT);
    recio::close(CURVE_UNIT);
    ++k;
    write_level_counter(k);
    // Chaining comes after the curve file is closed and the counter written; after file 0 the
    // counter holds 1.
    if (c80) chainage();
  } while (end == 0);
  write_level_counter(k);
  recio::close(RESIDUE_UNIT);
  recio::close(DZX_UNIT);
  recio::close(DZY_UNIT);
  gcompt(&total, &total);
  trtfin(&zero);
}
