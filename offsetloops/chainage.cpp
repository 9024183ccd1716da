// Chaining of the curves of one level: join, thin, chain, rewrite.

#include "offsetloops/chainage.h"

#include <cmath>
#include <string>
#include <string_view>

#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/wfbdel.h"
#include "numeric/distance.h"
#include "numeric/section.h"
#include "numeric/trterror.h"
#include "offsetloops/courbe.h"
#include "offsetloops/olfiles.h"
#include "offsetloops/tvrsel1.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

constexpr const char* SCCS = "@(#)chainage\t1.1 12/26/26 TALVOR";

constexpr int CTRL = 1;      // small control files (the counter: courbe's reader)
constexpr int IN = 10;       // the curve file being read
constexpr int SCRATCH = 7;   // bidon.tmp
constexpr int OUT = 15;      // the curve file being written
// A scratch record of 16 bytes; the three floats of a point fill its first 12.
constexpr int SCRATCH_RECL = 16;

constexpr float SEP = 99999.0f;

// The level whose curves are worked on: the counter minus 1.
int current_level() { return read_level_counter() - 1; }

void write_point(int unit, float x, float y, float z) {
  const float p[3] = {x, y, z};
  write_curve_point(unit, p);
}

float xy2(const float* a, const float* b) {
  float d = 0;
  dist2p(a, b, &d);
  return d;
}

// Unlike xy2, z counts here: proche and ecrchaine use xy2 to decide whether two ends may join, and
// this value to rank or compare them.
float xyz2(const float* a, const float* b) {
  float d = 0;
  dist2(a, b, &d);
  return d;
}

void append_point(PieceStore& store, float x, float y, float z) {
  store.pts.push_back(x);
  store.pts.push_back(y);
  store.pts.push_back(z);
}

}  // namespace

void ptrun(float* p, const WorkRun& run, int i) {
  const auto k = static_cast<std::size_t>(i - 1);
  p[0] = run.x[k];
  p[1] = run.y[k];
  p[2] = run.z[k];
}

// Distance from p to the endless line through a and c. The projection t is not clamped, so a point
// beyond c is measured to the extension: a = (0,0,0), c = (10,0,0), p = (12,3,0) gives t = 12 and
// a distance of 3. When a and c coincide there is no direction to divide by, and the distance to a
// is returned.
float dislig(const float* p, const float* a, const float* c) {
  const float ux0 = c[0] - a[0], uy0 = c[1] - a[1], uz0 = c[2] - a[2];
  const float len = std::sqrt(ux0 * ux0 + uy0 * uy0 + uz0 * uz0);
  const float px = p[0] - a[0], py = p[1] - a[1], pz = p[2] - a[2];
  if (len == 0.0f) return std::sqrt(px * px + py * py + pz * pz);
  const float ux = ux0 / len, uy = uy0 / len, uz = uz0 / len;
  const float t = ux * px + uy * py + uz * pz;
  const float dx = px - t * ux, dy = py - t * uy, dz = pz - t * uz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Greedy thinning: from the anchor, the chord is stretched point by point until a point between
// strays more than tol, an end has x above 90000 or the chord spans more than maxspan steps; the
// point before the failing end is then kept and becomes the anchor. A straight run of 50 points
// with maxspan 20 keeps 1, 21, 41 and 50. On return only the first m entries are valid, since the
// vectors are not shortened.
void simpli(WorkRun& run, int& m, float tol, int maxspan) {
  if (m <= 1) return;
  auto pt = [&run](int i, float* p) { ptrun(p, run, i); };
  std::vector<int> keep{1};
  int anchor = 1;
  for (;;) {
    bool cut = false;
    float a[3], c[3], q[3];
    pt(anchor, a);
    for (int i = anchor + 2; i <= m && !cut; ++i) {
      pt(i, c);
      for (int k = anchor + 1; k <= i - 1; ++k) {
        pt(k, q);
        if (dislig(q, a, c) > tol || c[0] > 90000.0f || a[0] > 90000.0f || i - anchor > maxspan) {
          keep.push_back(i - 1);
          // i is at least anchor + 2, so the anchor moves forward at each cut and the loop ends.
          // It also stays below m, so adding m after the loop cannot duplicate a point.
          anchor = i - 1;
          cut = true;
          break;
        }
      }
    }
    if (!cut) break;
  }
  keep.push_back(m);
  // Compacting in place works because the kept indices ascend: the target never passes the source,
  // so no point is overwritten before it is copied.
  int n = 0;
  for (const int i : keep) {
    const auto s = static_cast<std::size_t>(i - 1), d = static_cast<std::size_t>(n);
    run.x[d] = run.x[s];
    run.y[d] = run.y[s];
    run.z[d] = run.z[s];
    ++n;
  }
  m = n;
}

// Copies one piece from IN to scratch records 1 to t: first half in 1 to h, second half in h + 1
// to t. The first separator after a point ends the first half and its z gives sign; the next one
// ends the piece. SCRATCH is left open, for the caller to read back and delete.
void litpiece(const std::string& scratch, int& h, int& t, bool& end, int& sign) {
  int r = 1;
  bool first_sep = true;
  h = 0;
  t = 0;
  sign = 1;
  recio::open(SCRATCH, resolved(scratch), recio::FileStatus::Unknown, recio::Access::Direct,
              recio::Form::Unformatted, SCRATCH_RECL, recio::OnFail::Stop);
  for (;;) {
    float x = 0, y = 0, z = 0;
    // A failed read counts as the end of the file. The points gathered so far still form a piece,
    // so end can be set together with t above 0.
    if ((recio::read_unf(IN) >> x >> y >> z).end() != recio::IO_OK) {
      end = true;
      t = r - 1;
      if (first_sep) h = t;  // no separator seen: the points alone
      return;
    }
    if (!is_curve_separator(x)) {
      if (r > CHAIN_RUN_MAX) report("procedure section variable sec");
      recio::write_unf(SCRATCH, r) << x << y << z;
      ++r;
    } else if (r > 1) {
      if (first_sep) {
        first_sep = false;
        h = r - 1;
        // The limit is the largest float below 2 to the power 31; clamping z to it keeps the
        // conversion to int in range.
        sign = static_cast<int>(std::fmax(std::fmin(z, 2147483520.0f), -2147483520.0f));
      } else {
        t = r - 1;
        return;
      }
    }
  }
}

// Fills the store from the level's curve file: litpiece splits off a piece, its halves are joined
// into one run, simpli thins it, and the points left are appended. debut and fin receive the
// inclusive point indices, from 1.
void lecpieces(PieceStore& store) {
  const int level = current_level();
  float tol = 0;
  int span = 0;
  open_text(CTRL, "$TMP/dmax.dat");
  recio::read(CTRL) >> tol >> span;
  recio::close(CTRL);

  open_unf(IN, curve_file_name(level), 1);
  std::int32_t w1 = 0, w2 = 0;
  recio::read_unf(IN) >> w1 >> w2;
  store.header = w1;
  store.pts.clear();
  store.debut.clear();
  store.fin.clear();
  store.sign.clear();
  store.libre.clear();

  int next = 1, piece = 1;
  bool end = false;
  remove_file("$TMP/ch_sec.res");
  WorkRun run;
  do {
    remove_file("$TMP/bidon.tmp");
    remove_file("$TMP/ch_sec.res");
    int h = 0, t = 0, sign = 1;
    litpiece("$TMP/bidon.tmp", h, t, end, sign);
    // No points left before the end of the file; the scratch file must still be closed here, as
    // the normal close further down is skipped.
    if (t == 0) {
      recio::close(SCRATCH, recio::Disposition::Delete);
      break;
    }
    if (t + 1 > CHAIN_RUN_MAX) report("procedure lecture variable c");
    run.x.clear();
    run.y.clear();
    run.z.clear();
    auto take = [&run](int rec) {
      float x = 0, y = 0, z = 0;
      recio::read_unf(SCRATCH, rec) >> x >> y >> z;
      run.x.push_back(x);
      run.y.push_back(y);
      run.z.push_back(z);
    };
    // The second half is taken backwards, then the first half forwards, so the run goes from one
    // far end to the other. Record h + 1, the second half's first point, is left out and record 1
    // stands at the junction: h = 3, t = 6 gives 6, 5, 1, 2, 3.
    for (int k = t; k >= h + 2; --k) take(k);
    for (int k = 1; k <= h; ++k) take(k);
    recio::close(SCRATCH, recio::Disposition::Delete);

    int m = static_cast<int>(run.x.size());
    // The passes build on one another through m: the span limits of the second and third count
    // points that survived the pass before, not points of the file.
    simpli(run, m, tol, 20);
    simpli(run, m, 0.005f, span);
    simpli(run, m, 0.001f, 20);

    if (piece > CHAIN_PIECES_MAX) report("procedure lecture variable debut");
    if (next + m > CHAIN_STORE_MAX) report("procedure lecture variable cont");
    for (int k = 0; k < m; ++k) {
      const auto s = static_cast<std::size_t>(k);
      append_point(store, run.x[s], run.y[s], run.z[s]);
    }
    store.debut.push_back(next);
    store.fin.push_back(next + m - 1);
    store.sign.push_back(sign);
    next += m;
    ++piece;
  } while (!end);
  store.count = piece - 1;
  store.libre.assign(static_cast<std::size_t>(store.count), true);

  if (exists("$TMP/dbug.dat")) {
    recio::write(recio::CONSOLE) << "points: " << next - 1;
    recio::write(recio::CONSOLE) << "sections:" << store.count;
  }
  recio::close(IN);
}

// Sign of the XY turn at p2: 1 for a left turn, -1 for a right turn and also for three points in
// line.
float sens3(const float* p1, const float* p2, const float* p3) {
  const float cz = (p2[0] - p1[0]) * (p3[1] - p2[1]) - (p2[1] - p1[1]) * (p3[0] - p2[0]);
  return cz > 0.0f ? 1.0f : -1.0f;
}

// Judges the turn from the first three points met when walking from a to b: a = 10, b = 4 uses 10,
// 9, 8. Runs of up to three points return 1 without being measured.
float sensp(int a, int b, const PieceStore& store) {
  if (std::abs(b - a) <= 2) return 1.0f;
  const int step = b < a ? -1 : 1;
  return sens3(store.point(a), store.point(a + step), store.point(a + 2 * step));
}

// Finds the free piece with an end close to e and claims it by clearing its libre flag. An end
// qualifies by XY distance below joint; among those the smallest xyz2 wins, the first found on a
// tie. entry is the matching end, exit the opposite one; both keep their old values when nothing
// is found.
void proche(const float* e, PieceStore& store, float joint, int& entry, int& exit, bool& found) {
  float best = 9999.0f;
  found = false;
  int which = -1;
  for (int k = 0; k < store.count; ++k) {
    if (!store.libre[static_cast<std::size_t>(k)]) continue;
    const int ends[2][2] = {{store.debut[static_cast<std::size_t>(k)], store.fin[static_cast<std::size_t>(k)]},
                            {store.fin[static_cast<std::size_t>(k)], store.debut[static_cast<std::size_t>(k)]}};
    for (const auto& pair : ends) {
      const float* p = store.point(pair[0]);
      if (xy2(p, e) < joint) {
        const float d = xyz2(p, e);
        if (d < best) {
          best = d;
          entry = pair[0];
          exit = pair[1];
          which = k;
          found = true;
        }
      }
    }
  }
  if (found) store.libre[static_cast<std::size_t>(which)] = false;
}

// Writes one chain as a single curve. list holds entry and exit indices in pairs, positions
// counted from 1; from position split on, the pairs were attached outward from the chain's start.
// They are therefore written first, last pair first and each from exit to entry. With six entries
// and split = 5 the order is 6 to 5, 1 to 2, 3 to 4.
void ecrchaine(const PieceStore& store, std::span<const int> list, int split, float joint) {
  const int e = static_cast<int>(list.size());
  auto at = [&list](int pos) { return list[static_cast<std::size_t>(pos - 1)]; };
  auto write_run = [&store](int from, int to) {
    const int step = to < from ? -1 : 1;
    for (int i = from;; i += step) {
      const float* p = store.point(i);
      write_point(OUT, p[0], p[1], p[2]);
      if (i == to) break;
    }
  };
  float orientation = 1.0f;
  int last_exit = 0;
  if (split == 0) {
    for (int pos = 1; pos < e; pos += 2) {
      write_run(at(pos), at(pos + 1));
      // Overwritten for each run, so the run written last decides the value passed to the
      // separator.
      orientation = sensp(at(pos), at(pos + 1), store);
    }
    last_exit = at(e);
  } else {
    for (int pos = e - 1; pos >= split; pos -= 2) {
      write_run(at(pos + 1), at(pos));
      orientation = sensp(at(pos + 1), at(pos), store);
    }
    for (int pos = 1; pos < split - 1; pos += 2) {
      write_run(at(pos), at(pos + 1));
      orientation = sensp(at(pos), at(pos + 1), store);
    }
    last_exit = at(split - 1);
  }
  const float* f = store.point(at(1));
  const float* l = store.point(last_exit);
  // Repeats point at(1) when the last exit lies within joint of it in XY; the second test avoids a
  // doubled point when the two already coincide.
  if (xy2(f, l) < joint && xyz2(f, l) > 0.00001f) write_point(OUT, f[0], f[1], f[2]);
  write_curve_separator(OUT, orientation);
}

void tri(PieceStore& store) {
  float d = 0;
  open_text(CTRL, "$TMP/opt01");
  recio::read(CTRL) >> d;
  recio::close(CTRL);
  // Set against the values of xy2, so it grows with the square of d: d = 0.1 gives 0.05.
  const float joint = 5.0f * d * d;
  const std::string name = curve_file_name(current_level());
  // This is the file lecpieces read, now rewritten from the store; lecpieces must have finished
  // and closed it before.
  open_unf(OUT, name, 2);
  recio::write_unf(OUT) << store.header << std::int32_t{0} << std::int32_t{0};
  write_curve_separator(OUT, SEP);

  int closed = 0, open = 0;
  std::vector<int> list;
  for (int k = 0; k < store.count; ++k) {
    const auto sk = static_cast<std::size_t>(k);
    if (!store.libre[sk]) continue;
    int entry = store.debut[sk], exit = store.fin[sk];
    if (store.sign[sk] != 1) std::swap(entry, exit);
    // Claimed before the search starts, otherwise proche could attach the piece to its own end.
    store.libre[sk] = false;
    // start and end point into store.pts, which must not grow while chains are being built.
    const float* start = store.point(entry);
    const float* end = store.point(exit);
    list.assign({entry, exit});
    int split = 0;
    for (;;) {
      bool found = false;
      proche(end, store, joint, entry, exit, found);
      if (found) {
        if (static_cast<int>(list.size()) + 2 > CHAIN_POINTERS_MAX) report("procedure tri variable pointeur");
        list.push_back(entry);
        list.push_back(exit);
        end = store.point(exit);
        continue;
      }
      if (xy2(start, end) < joint) {
        ++closed;
        break;
      }
      if (split != 0) {
        ++open;
        break;
      }
      // Nothing more fits the exit end and the chain is not closed, so the search resumes once
      // from the start. split marks where the pairs found from now on begin: four entries give 5.
      split = static_cast<int>(list.size()) + 1;
      end = start;
    }
    ecrchaine(store, list, split, joint);
  }
  if (exists("$TMP/dbug.dat")) {
    recio::write(recio::CONSOLE) << "courbes fermees:  " << closed << store.count;
    recio::write(recio::CONSOLE) << "courbes ouvertes: " << open << store.count;
  }
  recio::close(OUT);
}

// Reorders the finished curves by nearest neighbour: beginning with the first section, it goes on
// to the free section with an end closest to the last point written, entering at that end. The
// sections are read back from the file, replacing the store's points and debut; fin is not
// refilled.
void ordonne(PieceStore& store) {
  const std::string name = curve_file_name(current_level());
  store.pts.assign(3 * static_cast<std::size_t>(CHAIN_STORE_MAX), 0.0f);
  // One entry more than the pieces, because last_of finds a section's end from the start of the
  // next one.
  store.debut.assign(static_cast<std::size_t>(CHAIN_PIECES_MAX) + 1, 0);
  int count = 0;
  lecfsec(name.data(), len_of(name), store.pts, store.debut, &count);
  store.count = count;
  store.libre.assign(static_cast<std::size_t>(count), true);

  open_unf(OUT, name, 2);
  recio::write_unf(OUT) << std::int32_t{2} << std::int32_t{0};
  if (count == 0) {
    recio::close(OUT);
    return;
  }
  auto first_of = [&store](int k) { return store.debut[static_cast<std::size_t>(k)]; };
  auto last_of = [&store](int k) { return store.debut[static_cast<std::size_t>(k) + 1] - 1; };
  auto write_section = [&store](int from, int to) {
    ecrsec(&OUT, store.pts, &from, &to);
    write_curve_separator(OUT, SEP);
  };
  write_section(first_of(0), last_of(0));
  store.libre[0] = false;
  int current = last_of(0);
  for (;;) {
    float best = 1e37f;
    int which = -1, from = 0, to = 0;
    for (int k = 0; k < count; ++k) {
      if (!store.libre[static_cast<std::size_t>(k)]) continue;
      const int a = first_of(k), b = last_of(k);
      const float da = xyz2(store.point(current), store.point(a));
      if (da < best) {
        best = da;
        which = k;
        from = a;
        to = b;
      }
      const float db = xyz2(store.point(current), store.point(b));
      if (db < best) {
        best = db;
        which = k;
        // The far end is nearer, so the section is passed with from above to and the walk
        // continues from its first point.
        from = b;
        to = a;
      }
    }
    if (which < 0) break;
    write_section(from, to);
    store.libre[static_cast<std::size_t>(which)] = false;
    current = to;
  }
  recio::close(OUT);
}

// The order matters: tri needs the store lecpieces fills, and ordonne rereads the curve file, so
// it can only follow once tri has written and closed it. The two marker files switch the optional
// steps on.
void chainage() {
  set_tvrsccs(SCCS);
  const int mode = 0;
  trtdeb(&mode);
  PieceStore store;
  lecpieces(store);
  store.libre.assign(static_cast<std::size_t>(store.count), true);
  tri(store);
  if (exists("$TMP/tvrnbc.tmp")) tvrsel1();
  if (exists("$TMP/courbe90.tmp")) ordonne(store);
  trtfin(&mode);
}
