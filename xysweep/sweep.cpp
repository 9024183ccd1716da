// xysweep main program: reads the step of opt01, the band half-width of
// opt02 (scaled by compt.tmp when limprj.tmp exists) and the contours of
// c0, then sweeps lines of constant X into diff1.res and lines of constant
// Y into diff2.res.
#include "xysweep/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "contour/maths.h"
#include "foundation/fichfuns.h"
#include "numeric/section.h"
#include "numeric/trterror.h"
#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"
#include "xysweep/fusint.h"

static const char sccs_id[] = "@(#)xysweep\t1.7 12/18/96 TALVOR VERSION \"";

const char* xysweep_version() { return sccs_id; }

namespace {

// Every file goes through this unit, one at a time.
constexpr int UNIT = 10;
// Reading c0 stops the run when this many records have been read.
constexpr int MAX_RECORDS = 50000;

int len_of(std::string_view s) { return static_cast<int>(s.size()); }

bool exists(std::string_view name) { return fexist(name.data(), len_of(name)); }

void open_text(std::string_view name) {
  const int unit = UNIT, mode = 1;
  int st = 0;
  opensf(&unit, name.data(), len_of(name), &mode, &st);  // the status is not looked at
}

// Lines of one sweep: the whole part of the single-precision count, 0 or
// less meaning none, saturated to an int.
int line_count(float lo, float hi, float s) {
  const float v = (hi - lo + s) / s;
  if (!(v >= 1.0f)) return 0;
  if (v >= 2147483520.0f) return 2147483647;
  return static_cast<int>(v);
}

// A line step that is not positive would never end the sweep: it is
// refused like an unreadable value of its file.
[[noreturn]] void bad_step(float s) {
  std::fflush(stdout);
  std::fprintf(stderr, "run-time error %d: %s on unit %d, file %s (line step %g is not positive)\n",
               recio::IO_READ, recio::io_message(recio::IO_READ), UNIT, recio::unit_name(UNIT),
               static_cast<double>(s));
  std::fflush(stderr);
  std::exit(1);
}

void write_record(float x, float y, float z) {
  const float p[3] = {x, y, z};
  const int unit = UNIT, one = 1;
  ecrsec(&unit, p, &one, &one);
}

// Writes one run: a separator, its two ends and a separator.
void write_run(float line, float from, float to, bool constant_x) {
  float p[9] = {MATHS_NONE, MATHS_NONE, MATHS_NONE};
  if (constant_x) {
    p[3] = line, p[4] = from, p[5] = 0.0f;
    p[6] = line, p[7] = to, p[8] = 0.0f;
  } else {
    p[3] = from, p[4] = line, p[5] = 0.0f;
    p[6] = to, p[7] = line, p[8] = 0.0f;
  }
  const int unit = UNIT, first = 1, last = 3;
  ecrsecf(&unit, p, &first, &last);
}

// The work lists of one line; they grow with the line's intervals.
struct LineLists {
  std::vector<float> intervals, ends;
  std::vector<int> candidates;
};

// The segments of one sweep, grouped by their extent across the lines so
// that a line looks only at the segments near it. A line still applies the
// full skip tests to every candidate, in file order, so its intervals are
// those of a scan of every segment.
class SegmentIndex {
 public:
  SegmentIndex(const SweepPoints& pts, bool constant_x, float widest) {
    const std::vector<float>& A = constant_x ? pts.x : pts.y;
    const int n = static_cast<int>(pts.x.size());
    double lo_all = 0, hi_all = 0;
    bool any = false;
    std::vector<int> segs;
    for (int i = 0; i + 1 < n; ++i) {
      if (pts.x[i] > MATHS_SEP || pts.x[i + 1] > MATHS_SEP) continue;  // no such segment
      const float lo = std::min(A[i], A[i + 1]), hi = std::max(A[i], A[i + 1]);
      if (!std::isfinite(lo) || !std::isfinite(hi)) {
        always_.push_back(i);  // never skipped by the range tests
        continue;
      }
      segs.push_back(i);
      lo_all = any ? std::min(lo_all, static_cast<double>(lo)) : lo;
      hi_all = any ? std::max(hi_all, static_cast<double>(hi)) : hi;
      any = true;
    }
    base_ = lo_all;
    const double range = hi_all - lo_all;
    width_ = 2.0 * static_cast<double>(widest) + 0.2;
    if (!(width_ > range / 65536.0)) width_ = range / 65536.0;
    if (!(width_ > 0.0) || !std::isfinite(width_)) width_ = 1.0;
    buckets_ = static_cast<int>(std::min(65537.0, std::floor(range / width_) + 1.0));
    // Compressed bucket lists: each segment in every bucket its extent
    // meets; a segment across many buckets is near most lines anyway and is
    // looked at by every line, which bounds the lists at SPAN entries per
    // segment.
    constexpr int SPAN = 64;
    start_.assign(buckets_ + 1, 0);
    std::vector<int> kept;
    for (int i : segs) {
      const float lo = std::min(A[i], A[i + 1]), hi = std::max(A[i], A[i + 1]);
      if (bucket(hi) - bucket(lo) >= SPAN) {
        always_.push_back(i);
        continue;
      }
      kept.push_back(i);
      for (int b = bucket(lo), e = bucket(hi); b <= e; ++b) ++start_[b + 1];
    }
    segs.swap(kept);
    for (int b = 0; b < buckets_; ++b) start_[b + 1] += start_[b];
    entries_.resize(start_[buckets_]);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (int i : segs) {
      const float lo = std::min(A[i], A[i + 1]), hi = std::max(A[i], A[i + 1]);
      for (int b = bucket(lo), e = bucket(hi); b <= e; ++b) entries_[fill[b]++] = i;
    }
    stamp_.assign(n, -1);
  }

  // The segments whose extent may meet (c - e, c + e), ascending.
  void near(float c, float e, std::vector<int>& out) {
    out.assign(always_.begin(), always_.end());
    ++query_;
    const double lo = static_cast<double>(c) - static_cast<double>(e);
    const double hi = static_cast<double>(c) + static_cast<double>(e);
    if (buckets_ > 0 && !(hi < base_) && std::isfinite(lo) && std::isfinite(hi)) {
      for (int b = bucket(lo), last = bucket(hi); b <= last; ++b) {
        for (int k = start_[b]; k < start_[b + 1]; ++k) {
          const int i = entries_[k];
          if (stamp_[i] != query_) {
            stamp_[i] = query_;
            out.push_back(i);
          }
        }
      }
    } else if (buckets_ > 0 && !std::isfinite(lo + hi)) {
      for (int i : entries_) {
        if (stamp_[i] != query_) {
          stamp_[i] = query_;
          out.push_back(i);
        }
      }
    }
    std::sort(out.begin(), out.end());
  }

 private:
  int bucket(double v) const {
    const double q = std::floor((v - base_) / width_);
    if (!(q > 0.0)) return 0;
    if (q >= static_cast<double>(buckets_ - 1)) return buckets_ - 1;
    return static_cast<int>(q);
  }

  double base_ = 0, width_ = 1;
  int buckets_ = 0;
  std::vector<int> start_, entries_, always_, stamp_;
  int query_ = 0;
};

// The intervals of the line at coordinate c (X for constant_x, else Y) with
// the band half-width e: one (low, high) pair per segment whose band the
// line crosses over more than 0.05.
void collect(const SweepPoints& pts, SegmentIndex& index, float c, float e, float margin,
             bool constant_x, LineLists& lists) {
  lists.intervals.clear();
  const std::vector<float>& X = pts.x;
  const std::vector<float>& Y = pts.y;
  const std::vector<float>& A = constant_x ? X : Y;  // the coordinate across the lines
  float lx1, ly1, lx2, ly2;
  if (constant_x) {
    lx1 = c, ly1 = pts.ymin - margin, lx2 = c, ly2 = pts.ymax + margin;
  } else {
    lx1 = pts.xmin - margin, ly1 = c, lx2 = pts.xmax + margin, ly2 = c;
  }
  float u[100], v[100];
  index.near(c, e, lists.candidates);
  for (int i : lists.candidates) {
    const float lo = std::min(A[i], A[i + 1]), hi = std::max(A[i], A[i + 1]);
    if (lo >= c + e || hi <= c - e) continue;
    if (X[i] == X[i + 1] && Y[i] == Y[i + 1]) continue;
    int k = 0;
    bandln(e, lx1, ly1, lx2, ly2, X[i], Y[i], X[i + 1], Y[i + 1], k, u, v);
    if (k <= 0) continue;
    std::span<float> along = constant_x ? std::span<float>(v, k) : std::span<float>(u, k);
    srtins(k, along);
    if (along[k - 1] - along[0] > 0.05f) {
      lists.intervals.push_back(along[0]);
      lists.intervals.push_back(along[k - 1]);
    }
  }
}

}  // namespace

void xysweep_sweep(const SweepPoints& pts, float s, float e, bool constant_x, const char* name,
                   int len, const char* failure) {
  const int unit = UNIT, mode = 2;
  int st = 0;
  openuf(&unit, name, len, &mode, &st);
  write_record(e, 0.0f, 0.0f);

  const float margin = 1.5f * e;
  const float c0 = constant_x ? pts.xmin - e : pts.ymin - e;
  const float c1 = constant_x ? pts.xmax + e : pts.ymax + e;
  const int lines = line_count(c0, c1, s);
  LineLists lists;
  SegmentIndex index(pts, constant_x, e + 0.05f);
  float c = c0;
  for (int k = 0; k < lines; ++k, c += s) {
    // Every line starts with the band half-width of the run; a widening
    // lasts until the line is done.
    float ew = e;
    float cw = c;
    for (;;) {
      collect(pts, index, cw, ew, margin, constant_x, lists);
      if (lists.intervals.empty()) break;
      lists.ends.resize(lists.intervals.size());
      int m = 0;
      fusint(static_cast<int>(lists.intervals.size()), lists.intervals, m, lists.ends);
      if (m % 2 == 0) {
        srtins(m, lists.ends);
        for (int j = 0; j + 1 < m; j += 2) write_run(c, lists.ends[j], lists.ends[j + 1], constant_x);
        break;
      }
      // Odd: two intervals touch. Move the line by 0.01, up to 0.1; then
      // widen the band once and move again from the line itself.
      const double moved = static_cast<double>(cw) + static_cast<double>(0.01f);
      cw = cw + 0.01f;
      if (moved - static_cast<double>(c) > static_cast<double>(0.1f)) {
        if (std::fabs(ew - e) >= 0.00001f) recio::stop(failure);
        ew = e + 0.05f;
        cw = c;
      }
    }
  }
  recio::close(UNIT);
}

int xysweep_main() {
  set_tvrsccs(sccs_id);
  const int start_mode = 0;
  trtdeb(&start_mode);

  if (!exists("$TMP/opt01")) recio::stop("opt01 not exist !");
  if (!exists("$TMP/opt02")) recio::stop("opt02 not exist !");
  if (!exists("$TMP/c0")) recio::stop("c0.tmp not exist !");

  float s = 0;
  open_text("$TMP/opt01");
  recio::read(UNIT) >> s;
  if (!(s > 0.0f)) bad_step(s);
  recio::close(UNIT);

  float r = 0, e = 0;
  int i1 = 0, i2 = 0;
  open_text("$TMP/opt02");
  recio::read(UNIT) >> r >> i1 >> i2 >> e;
  recio::close(UNIT);

  if (exists("$TMP/limprj.tmp")) {
    int count = 0;
    open_text("$TMP/compt.tmp");
    recio::read(UNIT) >> count;
    recio::close(UNIT);
    e = static_cast<float>(count) * e;
  }

  recio::write(recio::CONSOLE) << "   ";
  recio::write(recio::CONSOLE) << "***   //   *** ";
  recio::write(recio::CONSOLE) << "  ";

  SweepPoints pts;
  pts.x.reserve(MAX_RECORDS);
  pts.y.reserve(MAX_RECORDS);
  {
    const std::string_view c0 = "$TMP/c0";
    const int unit = UNIT, mode = 1;
    int st = 0;
    openuf(&unit, c0.data(), len_of(c0), &mode, &st);
    for (int n = 0;;) {
      float x = 0, y = 0, z = 0;
      if ((recio::read_unf(UNIT) >> x >> y >> z).end() != recio::IO_OK) break;
      if (++n >= MAX_RECORDS) recio::stop();
      pts.x.push_back(x);
      pts.y.push_back(y);
      if (x < MATHS_SEP) {
        pts.xmin = std::min(pts.xmin, x);
        pts.xmax = std::max(pts.xmax, x);
        pts.ymin = std::min(pts.ymin, y);
        pts.ymax = std::max(pts.ymax, y);
      }
    }
    recio::close(UNIT);
  }

  const std::string_view d1 = "$TMP/diff1.res", d2 = "$TMP/diff2.res";
  xysweep_sweep(pts, s, e, true, d1.data(), len_of(d1), "bug ->ec7");
  xysweep_sweep(pts, s, e, false, d2.data(), len_of(d2), "bug->ec7");

  const int zero = 0;
  trtfin(&zero);
  return 0;
}
