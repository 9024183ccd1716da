// The centre step: windows of the previous curves, band removal along them
// and the centre points of narrow runs.
#include "offsetloops/centre.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contour/gcompt.h"
#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/wfbdel.h"
#include "numeric/trterror.h"
#include "offsetloops/courbe.h"
#include "offsetloops/olfiles.h"
#include "partdata/chtexg.h"
#include "partdata/saturate.h"
#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"

// Removes from the runs of up to two input files the parts that lie within a band around earlier
// curves. gros_out first loads the curves as windows, stretches of points with a bounding box,
// against which everything later is tested. For each direction centre() then reads run after run
// with pt_out, takes it in groups of samples, selects nearby curve segments with interet and flags
// the samples with proxim. A short run wholly inside the band gives at most a single point through
// centre_point; otherwise ecrbrut or, after rech1 has located the cuts, ecrbande writes the parts
// outside. The working buffers are static and reused from run to run, so the step is not
// reentrant.
static const char sccs_id[] = "@(#)centre\t1.1 12/26/26 TALVOR";

const char* centre_version() { return sccs_id; }

namespace {

// The shared file and error helpers (olfiles.h).
using namespace olfiles;

// Numbers 10 and 11 each serve two purposes; this works because a file is closed before the next
// one is opened on the same unit.
constexpr int CONTROL_UNIT = 10;  // surf, limpas.tmp
constexpr int COUNT_UNIT = 11;    // sec_max.dat
constexpr int INPUT_UNIT = 11;
constexpr int OUTPUT_UNIT = 12;
constexpr int CURVES_UNIT = 13;
constexpr int DRAWING_UNIT = 10;
constexpr int WINDOW_UNIT = 22;   // fenetre
constexpr int POINTS_UNIT = 16;

// Three of these values form a separator record between curves or pieces. In litfen the value also
// marks that no point is carried over.
constexpr float SEP = 99999.0f;

// A value that would make the step sample or cut without end: refused as an
// unreadable value of its file.
[[noreturn]] void bad_value(int unit, const char* what, float v) {
  std::fflush(stdout);
  std::fprintf(stderr, "run-time error %d: %s on unit %d, file %s (%s %g is not positive)\n", recio::IO_READ,
               recio::io_message(recio::IO_READ), unit, recio::unit_name(unit), what, static_cast<double>(v));
  std::fflush(stderr);
  std::exit(1);
}

// The missing-file line: text 85 of the general texts in 30 characters,
// trailing blanks cut, then " : " and the name; a stop without text.
[[noreturn]] void missing(const char* name) {
  const int n = 85;
  char field[30];
  int used = 0;
  chtxtg(&n, field, static_cast<int>(sizeof field), &used);
  std::string text(field, sizeof field);
  const size_t end = text.find_last_not_of(' ');
  // A text of only blanks becomes empty, so the line then starts with " : ".
  text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  recio::write(recio::CONSOLE) << text + " : " + name;
  recio::stop();
}

float sq(float v) { return v * v; }

// The box of a stretch, its sides in order whatever the stretch's sense.
struct Box {
  float xlo, ylo, xhi, yhi;
};
// Widens the stretch by s2 on all four sides: from (5, 2) to (1, 2) with s2 = 1 the box runs from
// (0, 1) to (6, 3).
Box box_of(float xa, float ya, float xb, float yb, float s2) {
  return {std::min(xa, xb) - s2, std::min(ya, yb) - s2, std::max(xa, xb) + s2, std::max(ya, yb) + s2};
}

// Boxes that only touch count as meeting. Heights are not compared; dsegpt takes them into account
// later.
bool meets(const Box& b, float xmin, float xmax, float ymin, float ymax) {
  return b.xhi >= xmin && b.xlo <= xmax && b.yhi >= ymin && b.ylo <= ymax;
}

// r2 is a squared distance, like the result of dsegpt. A point exactly at the band's edge does not
// count as near.
bool near_any(const float* q, const std::vector<const Segment*>& segs, float r2) {
  for (const Segment* s : segs)
    if (dsegpt(s->u, s->v, q) < r2) return true;
  return false;
}

void write_point(int unit, const float* p) { recio::write_unf(unit) << p[0] << p[1] << p[2]; }
void write_separator(int unit) { recio::write_unf(unit) << SEP << SEP << SEP; }

}  // namespace

// ---- windows --------------------------------------------------------------------

float dsegpt(const float* U, const float* V, const float* Q) {
  // Gives the squared distance in space from Q to the segment UV, which saves a root in every
  // comparison. For U = (0,0,0), V = (10,0,0) and Q = (3,4,0), t is 0.3, the foot is (3,0,0) and
  // the result 16.
  const float d[3] = {V[0] - U[0], V[1] - U[1], V[2] - U[2]};
  const float l = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  auto dist2 = [&](const float* a) { return sq(a[0] - Q[0]) + sq(a[1] - Q[1]) + sq(a[2] - Q[2]); };
  // A segment shorter than 0.1 is taken as the point V, which also keeps the division by l away
  // from zero.
  if (l < 0.01f) return dist2(V);
  const float t = ((Q[0] * d[0] + Q[1] * d[1] + Q[2] * d[2]) - (U[0] * d[0] + U[1] * d[1] + U[2] * d[2])) / l;
  // Beyond either end of the segment the distance is that to the end point itself.
  if (t < 0.0f) return dist2(U);
  if (t > 1.0f) return dist2(V);
  const float f[3] = {U[0] + t * d[0], U[1] + t * d[1], U[2] + t * d[2]};
  return dist2(f);
}

// Compares with the segment's bounding box, so a slanted segment that passes outside a corner may
// still be reported as meeting.
bool box_meets_segment(float xlo, float ylo, float xhi, float yhi, const float* U, const float* V) {
  return meets({xlo, ylo, xhi, yhi}, std::min(U[0], V[0]), std::max(U[0], V[0]), std::min(U[1], V[1]),
               std::max(U[1], V[1]));
}

// Collects the points of one window, up to a separator, the end of the file or sec_max points. A
// full window hands its last point to the next one through carried, so the segment between the two
// is not lost: with sec_max 100 a curve of 250 points gives points 1 to 100, 100 to 199 and 199 to
// 250.
int litfen(int unit, std::vector<float>& pts, int& end, float* bounds, float* carried, int sec_max) {
  pts.clear();
  // The limits start the wrong way round, so the first point sets all four.
  bounds[0] = 99999.0f, bounds[1] = -99999.0f, bounds[2] = 99999.0f, bounds[3] = -99999.0f;
  auto add = [&](float x, float y, float z) {
    pts.push_back(x), pts.push_back(y), pts.push_back(z);
    bounds[0] = std::min(bounds[0], x), bounds[1] = std::max(bounds[1], x);
    bounds[2] = std::min(bounds[2], y), bounds[3] = std::max(bounds[3], y);
  };
  if (carried[0] != SEP) add(carried[0], carried[1], carried[2]);
  for (;;) {
    float x = 0, y = 0, z = 0;
    // Any status other than success ends the reading. Points gathered so far are still returned,
    // so the caller must use the count before it looks at end.
    if ((recio::read_unf(unit) >> x >> y >> z).end() != recio::IO_OK) {
      end = 1;
      return static_cast<int>(pts.size() / 3);
    }
    if (x <= CURVE_SEP_X) {
      add(x, y, z);
      if (static_cast<int>(pts.size() / 3) >= sec_max) {
        carried[0] = x, carried[1] = y, carried[2] = z;
        return static_cast<int>(pts.size() / 3);
      }
    } else if (!pts.empty()) {
      // The next curve must not be joined to this one, so nothing is carried over a separator.
      // Separators before the first point are skipped.
      carried[0] = carried[1] = carried[2] = SEP;
      return static_cast<int>(pts.size() / 3);
    }
  }
}

// Records the window only; the caller appends its points afterwards. first and last count from 1:
// with 100 points stored and 50 new ones they are 101 and 150.
void min_max(Windows& w, int count, int next, const float* bounds) {
  if (w.count() >= CTR_WIN_MAX) report("procedure min_max variable t_fen");
  Window win;
  win.xmin = bounds[0], win.xmax = bounds[1], win.ymin = bounds[2], win.ymax = bounds[3];
  win.first = next;
  win.last = next + count - 1;
  w.win.push_back(win);
}

void ecrdessin(const Windows& w) {
  open_unf(DRAWING_UNIT, "$TMP/dessin.res", 2);
  recio::write_unf(DRAWING_UNIT) << 2.0f << 0;
  recio::write_unf(DRAWING_UNIT) << SEP << SEP << SEP << 999.0f;
  float c = 0.0f;
  for (const Window& f : w.win) {
    // The first corner is repeated at the end to close the rectangle.
    const float corners[5][2] = {
        {f.xmin, f.ymin}, {f.xmin, f.ymax}, {f.xmax, f.ymax}, {f.xmax, f.ymin}, {f.xmin, f.ymin}};
    for (const auto& k : corners) recio::write_unf(DRAWING_UNIT) << k[0] << k[1] << 0.0f << c;
    recio::write_unf(DRAWING_UNIT) << SEP << SEP << SEP << 999.0f;
    c -= 1.0f;
    // The fourth value runs from 0 down to -14 and then starts again, so it repeats after 15
    // windows.
    if (c < -14.0f) c = 0.0f;
  }
  recio::close(DRAWING_UNIT);
}

void gros_out(Windows& w, float& header) {
  w.x.clear(), w.y.clear(), w.z.clear(), w.win.clear();
  const int n = read_level_counter();
  int sec_max = 100;
  if (exists("$TMP/sec_max.dat")) {
    open_text(COUNT_UNIT, "$TMP/sec_max.dat");
    recio::read(COUNT_UNIT) >> sec_max;
    recio::close(COUNT_UNIT);
  }
  // Two sources are taken in turn: the curve file numbered two below the level counter, whose
  // absence is reported, and the residual file, which may be missing.
  const std::string files[2] = {curve_file_name(n - 2), "$TMP/residu.tmp"};
  std::vector<float> pts;
  for (int f = 0; f < 2; ++f) {
    if (!exists(files[f])) {
      if (f == 0) report("file c[k] not found");
      continue;
    }
    open_unf(CURVES_UNIT, files[f], 1);
    float h = 0;
    int second = 0;
    // The header record has to be read before the points. With both files present, header keeps
    // the value of the second.
    recio::read_unf(CURVES_UNIT) >> h >> second;
    header = h;
    float carried[3] = {SEP, SEP, SEP};
    int end = 0;
    for (;;) {
      float bounds[4];
      const int count = litfen(CURVES_UNIT, pts, end, bounds, carried, sec_max);
      if (count >= 1) {
        min_max(w, count, w.points() + 1, bounds);
        // Tested before the points are appended, so the arrays do not grow past the limit first.
        if (w.points() + count > CTR_WIN_POINTS_MAX) report(" procedure gros_out variable xe");
        for (int i = 0; i < count; ++i) {
          w.x.push_back(pts[3 * i]), w.y.push_back(pts[3 * i + 1]), w.z.push_back(pts[3 * i + 2]);
        }
      }
      // The last window may arrive together with end set, so it is stored above before this test.
      if (count == 0 || end != 0) break;
    }
    recio::close(CURVES_UNIT);
  }
  if (exists("$TMP/dbug.dat")) {
    recio::write(recio::CONSOLE) << " nombre de points: " << sec_max;
    recio::write(recio::CONSOLE) << "nombre de fenetres:" << w.count();
    recio::write(recio::CONSOLE) << "nombre de points:" << w.points();
    ecrdessin(w);
  }
}

// Rejects in two steps, first whole windows by their boxes and then single segments by theirs, so
// that the distance tests later see only segments near the given box.
void interet(float xlo, float ylo, float xhi, float yhi, const Windows& w, std::vector<Segment>& sel) {
  sel.clear();
  const Box b{xlo, ylo, xhi, yhi};
  for (const Window& f : w.win) {
    if (!meets(b, f.xmin, f.xmax, f.ymin, f.ymax)) continue;
    // Window indices count from 1 and the arrays from 0, hence i - 1. Stopping before last keeps
    // windows from being joined to each other, and a window of one point gives no segment.
    for (int i = f.first; i < f.last; ++i) {
      const size_t a = static_cast<size_t>(i - 1), c = a + 1;
      Segment s{{w.x[a], w.y[a], w.z[a]},
                {w.x[c], w.y[c], w.z[c]},
                std::min(w.x[a], w.x[c]),
                std::max(w.x[a], w.x[c]),
                std::min(w.y[a], w.y[c]),
                std::max(w.y[a], w.y[c])};
      if (!meets(b, s.xmin, s.xmax, s.ymin, s.ymax)) continue;
      if (static_cast<int>(sel.size()) >= CTR_SEL_MAX) report("procedure interet variable xer");
      sel.push_back(s);
    }
  }
}

// ---- values of the step ------------------------------------------------------------

CentreParams centre_params(float s1, float s2, float s3, const float* limit) {
  CentreParams p;
  p.s1 = s1, p.s3 = s3;
  // The limit only decides whether s2 is reduced, not to what: with a limit of 3, s2 = 5 becomes 5
  // / 6.
  if (limit != nullptr && s2 > *limit) s2 = s2 / static_cast<float>(saturate_trunc(s2) + 1);
  p.s2 = s2;
  p.r2 = s2 * s2;
  if (s3 > 0.0f) {
    // Enough halvings to bring an interval of s1 down to s3 or less: s1 = 1 and s3 = 0.1 give
    // trunc(3.32) + 1 = 4, and 1 / 16 is below 0.1.
    const int h = saturate_trunc(std::log(s1 / s3) / std::log(2.0f)) + 1;
    // s3 of four times s1 or more would give a negative count: no halving.
    p.halvings = std::max(h, 0);
  }
  // With s1 = 1 and s2 = 4 a long run starts at 12 and the fine step is 0.4. The fine step does
  // not exceed s1.
  p.long_run = s2 > s1 ? 3.0f * s2 : 3.0f * s1;
  p.fine = s2 > s1 ? std::min(0.1f * s2, s1) : 0.1f * s1;
  return p;
}

// ---- runs --------------------------------------------------------------------------

int pt_out(int unit, const CentreParams& p, bool constant_y, RunSamples& run, int& end) {
  static std::vector<float> v;
  v.clear();
  // The buffers are cleared but keep their memory for the next run.
  run.s.clear(), run.vertex.clear(), run.groups = 0;
  for (;;) {
    float x = 0, y = 0, z = 0;
    if ((recio::read_unf(unit) >> x >> y >> z).end() != recio::IO_OK) {
      end = 1;
      break;
    }
    if (x > CURVE_SEP_X) {
      // A separator ends the run only once it has points, so several in a row do not produce empty
      // runs.
      if (!v.empty()) break;
      continue;
    }
    if (static_cast<int>(v.size() / 3) >= CTR_RUN_MAX) report(" procedure pt_out variable inter");
    v.push_back(x), v.push_back(y), v.push_back(z);
  }
  const int n = static_cast<int>(v.size() / 3);
  // Happens when the file ends without another run. The last run itself may also return with end
  // set, so the caller handles the groups before it tests end.
  if (n == 0) return 0;
  const float* V1 = &v[0];
  const float* Vn = &v[3 * static_cast<size_t>(n - 1)];
  const float c = std::sqrt(sq(Vn[0] - V1[0]) + sq(Vn[1] - V1[1]));
  // The sampling step depends on what is left of the run after a band at both ends. With s1 = 1
  // and s2 = 4, a run of 20 leaves 12 and is sampled at 1, while one of 19 leaves 11 and is
  // sampled at 0.4.
  const float h = c - 2.0f * p.s2 >= p.long_run ? p.s1 : p.fine;
  // The run coordinate (varying along the line) and the constant one.
  const int along = constant_y ? 0 : 1, fixed = constant_y ? 1 : 0;
  auto add = [&](float a, float zz, int vert) {
    if (run.samples() >= CTR_SAMPLE_MAX) report("procedure pt_out variable sec2");
    float s[3];
    // Every sample takes the constant coordinate of the first point, so the run is exactly
    // straight when seen from above.
    s[fixed] = V1[fixed], s[along] = a, s[2] = zz;
    run.s.insert(run.s.end(), s, s + 3);
    run.vertex.push_back(vert);
  };
  add(V1[along], V1[2], 1);
  for (int j = 0; j + 1 < n; ++j) {
    const float* a = &v[3 * static_cast<size_t>(j)];
    const float* b = a + 3;
    const float da = b[along] - a[along], dz = b[2] - a[2];
    const float len = std::sqrt(da * da + dz * dz);
    // Divides the stretch into equal parts no longer than h: a length of 1 with h = 0.4 gives 3
    // parts and 2 inner samples. Two equal points give m = 1 and no inner sample.
    const int m = saturate_trunc(len / h) + 1;
    for (int i = 1; i < m; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(m);
      add(a[along] + t * da, a[2] + t * dz, 0);
    }
    // The end of the stretch is added from the input itself, free of rounding, and flagged as a
    // vertex. The writers put out only samples with this flag, besides the cut points.
    add(b[along], b[2], 1);
  }
  const int ns = run.samples();
  // Rounded up, so 250 samples make 3 groups.
  const int g = ns / 100 + (ns % 100 != 0 ? 1 : 0);
  if (g + 1 > CTR_GROUP_MAX) report(" procedure pt_out variable nsec2");
  run.groups = g;
  return g;
}

void proxim(Group& gr, const std::vector<Segment>& sel, float r2, float s2) {
  // Samples count as far until a segment within the band is found; the first one found ends the
  // search.
  gr.far.assign(gr.vertex.size(), 1);
  for (int i = 1; i <= gr.k(); ++i) {
    const float* q = gr.at(i);
    const Box b{q[0] - s2, q[1] - s2, q[0] + s2, q[1] + s2};
    for (const Segment& s : sel) {
      if (!meets(b, s.xmin, s.xmax, s.ymin, s.ymax)) continue;
      if (dsegpt(s.u, s.v, q) < r2) {
        gr.far[static_cast<size_t>(i - 1)] = 0;
        break;
      }
    }
  }
}

// Finds where the band's edge crosses between two neighbouring samples with opposite flags, by
// halving the stretch AB. It appends exactly one point per call to boundary, on which ecrbande
// relies.
void rech1(int fa, int fb, const float* A, const float* B, const std::vector<Segment>& sel,
           const CentreParams& p, std::vector<float>& boundary) {
  static std::vector<const Segment*> pre;
  pre.clear();
  // The segments are narrowed down once for the stretch. The pointers lead into sel, which must
  // not change while they are in use.
  const Box b = box_of(A[0], A[1], B[0], B[1], p.s2);
  for (const Segment& s : sel) {
    if (!meets(b, s.xmin, s.xmax, s.ymin, s.ymax)) continue;
    if (static_cast<int>(pre.size()) >= CTR_PRESEL_MAX) report("procedure rech1 variable px");
    pre.push_back(&s);
  }
  float e1[3] = {A[0], A[1], A[2]}, e2[3] = {B[0], B[1], B[2]};
  const int f1 = fa;
  (void)fb;  // the other end's flag is the opposite one
  float m[3] = {A[0], A[1], A[2]};
  for (int h = 0; h < p.halvings; ++h) {
    // With A far at 0, B near at 1 and the edge at 0.3, three halvings try 0.5, 0.25 and 0.375.
    // The last midpoint tried is the result, here within 1/8 of the edge.
    for (int c = 0; c < 3; ++c) m[c] = (e1[c] + e2[c]) * 0.5f;
    const bool near = near_any(m, pre, p.r2);
    // M takes the place of the end whose flag it shares.
    float* e = (near ? f1 == 0 : f1 == 1) ? e1 : e2;
    std::copy(m, m + 3, e);
  }
  if (static_cast<int>(boundary.size() / 3) >= CTR_BOUNDARY_MAX) report("procedure rech1 variable tab");
  boundary.insert(boundary.end(), m, m + 3);
}

// Walks through pairs of neighbouring samples. Far to near ends a piece with a cut point and a
// separator, near to far begins one with a cut point, and between two near samples nothing is
// written.
void ecrbande(int unit, const Group& gr, const std::vector<float>& boundary, int g, int groups) {
  size_t t = 0;
  auto cut = [&] {
    // The boundary points are used in the order in which rech1 appended them, one for each change
    // of flag, so both walks must go through the samples in the same order.
    if (t + 3 <= boundary.size()) write_point(unit, &boundary[t]);
    t += 3;
  };
  const int k = gr.k();
  for (int i = 1; i < k; ++i) {
    const int a = gr.far[static_cast<size_t>(i - 1)], b = gr.far[static_cast<size_t>(i)];
    const bool vert = gr.vertex[static_cast<size_t>(i - 1)] == 1;
    if (a == b) {
      if (a == 1 && vert) write_point(unit, gr.at(i));
    } else if (a == 1) {
      if (vert) write_point(unit, gr.at(i));
      cut();
      write_separator(unit);
    } else {
      cut();
    }
  }
  // The loop writes the first sample of each pair, so the group's last one is left for here.
  if (k >= 1 && gr.far[static_cast<size_t>(k - 1)] == 1 && gr.vertex[static_cast<size_t>(k - 1)] == 1)
    write_point(unit, gr.at(k));
  // The separator waits for the last group, so a piece that reaches from one group into the next
  // stays connected.
  if (g == groups) write_separator(unit);
}

// Cuts at the samples themselves, without searching for the band's edge. The near sample next to a
// change is turned into a far one, so flags 1 0 0 0 1 become 1 1 0 1 1.
void ecrbrut(int unit, Group& gr) {
  const int k = gr.k();
  auto& far = gr.far;
  auto& vert = gr.vertex;
  for (int i = 0; i + 1 < k;) {
    if (far[i] != far[i + 1]) {
      const bool second = far[i + 1] == 0;
      far[second ? i + 1 : i] = 1;
      // Marked as vertices, because otherwise an inner sample at the cut would not be written.
      vert[i] = vert[i + 1] = 1;
      // Skips the sample just turned into a far one. Comparing it with the next near sample would
      // carry the change on through the whole gap.
      i += second ? 2 : 1;
    } else {
      ++i;
    }
  }
  bool had_far = false, gap = false;
  for (int i = 0; i < k; ++i) {
    if (far[i] == 1) {
      // The separator comes only when another far piece follows a gap, so there is none before the
      // first piece and no doubling at the end.
      if (had_far && gap) write_separator(unit);
      had_far = true, gap = false;
      if (vert[i] == 1) write_point(unit, gr.at(i + 1));
    } else if (had_far) {
      gap = true;
    }
  }
  write_separator(unit);
}

// ---- narrow runs -------------------------------------------------------------------

bool etroit(const Group& gr, int groups, float s2) {
  // A run is narrow when it fits into one group, its ends are less than 3 * s2 apart when seen
  // from above and no sample is far. With s2 = 2 the ends must be less than 6 apart.
  if (groups > 1 || gr.k() < 1) return false;
  const float* a = gr.at(1);
  const float* b = gr.at(gr.k());
  if (!(9.0f * s2 * s2 > sq(b[0] - a[0]) + sq(b[1] - a[1]))) return false;
  return std::all_of(gr.far.begin(), gr.far.end(), [](int f) { return f == 0; });
}

int reech(const std::vector<float>& q, int n, std::vector<float>& r, float& len) {
  if (n <= 0) {
    r.clear();
    // The length starts slightly above zero, so that centre_point can divide by its square even
    // when all points coincide.
    len = 0.0001f;
    return 0;
  }
  // Starts finely and doubles the step whenever the points would exceed the limit. Each attempt
  // begins again from the first point, with the length reset too.
  float step = 0.02f;
  for (;;) {
    r.assign(q.begin(), q.begin() + 3);
    len = 0.0001f;
    bool redo = false;
    for (int j = 0; j + 1 < n && !redo; ++j) {
      const float* a = &q[3 * static_cast<size_t>(j)];
      const float* b = a + 3;
      const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      len += l;
      // Equal parts no longer than the step: a length of 0.05 gives 3 parts at a step of 0.02.
      const int p = saturate_trunc(l / step) + 1;
      const float inc[3] = {d[0] / static_cast<float>(p), d[1] / static_cast<float>(p), d[2] / static_cast<float>(p)};
      float cur[3] = {a[0], a[1], a[2]};
      for (int i = 1; i <= p; ++i) {
        if (static_cast<int>(r.size() / 3) + 1 > CTR_RESAMPLE_MAX) {
          redo = true;
          break;
        }
        for (int c = 0; c < 3; ++c) cur[c] += inc[c];
        r.insert(r.end(), cur, cur + 3);
      }
    }
    if (!redo) return static_cast<int>(r.size() / 3);
    step *= 2.0f;
  }
}

// Finds the point of the resampled run that is farthest from the curves. dmax is a squared
// distance and i counts from 1; i = 0 means that no clear single peak exists.
void profil(const std::vector<float>& r, int m, const std::vector<Segment>& sel, float& dmax, int& i) {
  std::vector<float> d(static_cast<size_t>(m) + 1, 0.0f);  // d[1..m]
  float sum = 0.0f;
  dmax = -9999.0f;
  i = 0;
  for (int j = 1; j <= m; ++j) {
    // Also the value that stands when sel is empty.
    float best = 999.0f;
    for (const Segment& s : sel) best = std::min(best, dsegpt(s.u, s.v, &r[3 * static_cast<size_t>(j - 1)]));
    d[static_cast<size_t>(j)] = best;
    sum += best;
    if (best > dmax) dmax = best, i = j;
  }
  if (m <= 0) return;
  const float avg = sum / static_cast<float>(m);
  // When the average exceeds 80 percent of the peak, the profile is nearly flat and the peak's
  // place means little, so the middle is taken.
  if (0.8f * dmax < avg) i = m / 2;
  // A one-point profile has no middle point to look around.
  if (i == 0) return;
  // Past the peak the distance may not rise again to above 90 percent of it, and before the peak
  // it may not fall from such a height; either one points to a second peak. Changes up to 0.0002
  // are ignored.
  const float thr = 0.9f * dmax;
  for (int j = i; j <= m - 1; ++j)
    if (d[j + 1] - d[j] > 0.0002f && d[j + 1] > thr) {
      i = 0;
      return;
    }
  for (int j = 2; j <= i - 1; ++j)
    if (d[j + 1] - d[j] < -0.0002f && d[j] > thr) {
      i = 0;
      return;
    }
}

void open_centre_points(const char* name, CentrePoints& c) {
  c.unit = POINTS_UNIT;
  // Asked before the open, which creates a missing file. Record 1 holds the number of the next
  // free record and the points follow from record 2, so an existing file is continued.
  const bool had = exists(name);
  recio::open(c.unit, resolved(name), recio::FileStatus::Unknown, recio::Access::Direct, recio::Form::Unformatted,
              16, recio::OnFail::Stop);
  if (had) {
    int n = 2;
    recio::read_unf(c.unit, 1) >> n;
    c.first = c.next = n;
  } else {
    c.first = c.next = 2;
    recio::write_unf(c.unit, 1) << 2;
  }
}

void write_centre_point(CentrePoints& c, const float* p) {
  recio::write_unf(c.unit, c.next) << p[0] << p[1] << p[2];
  ++c.next;
}

void close_centre_points(CentrePoints& c) {
  // The number is brought up to date only here. Without new points record 1 is already right and
  // is left alone.
  if (c.next != c.first) recio::write_unf(c.unit, 1) << c.next;
  recio::close(c.unit);
}

void centre_point(const Group& gr, const std::vector<Segment>& sel, float s2, CentrePoints& c) {
  std::vector<float> r;
  float len = 0;
  const int m = reech(gr.p, gr.k(), r, len);
  if (m == 0) return;
  // Takes point numbers counted from 1 and writes the middle between the two.
  auto mid = [&](int a, int b) {
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = (r[3 * (a - 1) + k] + r[3 * (b - 1) + k]) * 0.5f;
    write_centre_point(c, p);
  };
  if (m == 2) {
    mid(1, 2);
    return;
  }
  float dmax = 0;
  int i = 0;
  profil(r, m, sel, dmax, i);
  // A run that practically lies on the curves gets the middle of its ends. Otherwise the peak is
  // used if its squared distance exceeds 0.03 times the squared length, which is 3 for a length of
  // 10, or the square of s2. Without a clear peak no point is written.
  if (dmax < 0.0002f) {
    mid(1, m);
  } else if ((100.0f * dmax / (len * len) > 3.0f || dmax > s2 * s2) && i != 0) {
    write_centre_point(c, &r[3 * static_cast<size_t>(i - 1)]);
  }
}

// ---- the step ----------------------------------------------------------------------

void centre() {
  set_tvrsccs(sccs_id);
  const int zero = 0;
  trtdeb(&zero);
  // A direction without input writes nothing, so its result from an earlier run has to go
  // beforehand.
  remove_file("$TMP/diff1.res");
  remove_file("$TMP/diff2.res");

  static Windows w;
  float curve_header = 0;
  gros_out(w, curve_header);

  if (!exists("$TMP/surf")) missing("surf");
  float s1 = 0, s2 = 0, s3 = 0;
  open_text(CONTROL_UNIT, "$TMP/surf");
  recio::read(CONTROL_UNIT) >> s1 >> s2 >> s3;
  // Written as a negation so that a NaN is refused too.
  if (!(s1 > 0.0f)) bad_value(CONTROL_UNIT, "sampling step", s1);
  if (!(s2 > 0.0f)) bad_value(CONTROL_UNIT, "band width", s2);
  recio::close(CONTROL_UNIT);
  float limit = 0;
  const bool limited = exists("$TMP/limpas.tmp");
  if (limited) {
    open_text(CONTROL_UNIT, "$TMP/limpas.tmp");
    recio::read(CONTROL_UNIT) >> limit;
    recio::close(CONTROL_UNIT);
  }
  const CentreParams p = centre_params(s1, s2, s3, limited ? &limit : nullptr);

  if (!exists("$TMP/fenetre")) missing("fenetre");
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  open_text(WINDOW_UNIT, "$TMP/fenetre");
  // Each limit is read by a statement of its own and so comes from its own record.
  recio::read(WINDOW_UNIT) >> xmin;
  recio::read(WINDOW_UNIT) >> xmax;
  recio::read(WINDOW_UNIT) >> ymin;
  recio::read(WINDOW_UNIT) >> ymax;
  recio::close(WINDOW_UNIT);

  const bool nocentre = exists("$TMP/nocentre.tmp");

  struct Direction {
    const char* input;
    const char* output;
    const char* points;
    int total;
  };
  std::vector<Direction> dirs;
  // A direction is taken up only if its input exists. Its total for the progress count is the
  // window's extent across the lines, cut to a whole number.
  if (exists("$TMP/outil803.res"))
    dirs.push_back({"$TMP/outil803.res", "$TMP/diff1.res", "$TMP/segx.res", saturate_trunc(xmax - xmin)});
  if (exists("$TMP/outil804.res"))
    dirs.push_back({"$TMP/outil804.res", "$TMP/diff2.res", "$TMP/segy.res", saturate_trunc(ymax - ymin)});

  static RunSamples run;
  static Group gr;
  static std::vector<Segment> sel;
  static std::vector<float> boundary;
  for (const Direction& d : dirs) {
    const int total = d.total;
    int done = 0;
    gcompt(&total, &done);
    open_unf(OUTPUT_UNIT, d.output, 2);
    open_unf(INPUT_UNIT, d.input, 1);
    CentrePoints cp;
    open_centre_points(d.points, cp);
    int w1 = 0, w2 = 0;
    recio::read_unf(INPUT_UNIT) >> w1 >> w2;
    recio::write_unf(OUTPUT_UNIT) << w1 << w2;
    write_separator(OUTPUT_UNIT);
    // The second header value tells which coordinate stays constant along the lines: y when it is
    // not zero, otherwise x.
    const bool constant_y = w2 != 0;
    const float line_min = constant_y ? ymin : xmin;

    int end = 0;
    // pt_out may set end while it delivers the last run; the groups are still handled before the
    // condition is tested again.
    while (end == 0) {
      int carry = 0;
      const int groups = pt_out(INPUT_UNIT, p, constant_y, run, end);
      for (int g = 1; g <= groups; ++g) {
        const int first = run.group_first(g), last = run.group_last(g);
        const int k = last - first + 1;
        if (k > CTR_GROUP_SAMPLES) report(" main variable sec1");
        // Group bounds count from 1 and include the last sample: first = 1 and last = 100 copy the
        // floats 0 to 299.
        gr.p.assign(run.s.begin() + 3 * (first - 1), run.s.begin() + 3 * last);
        gr.vertex.assign(run.vertex.begin() + (first - 1), run.vertex.begin() + last);
        // If the group before ended on a vertex, this one's first sample loses its vertex flag and
        // is not written as a vertex again.
        if (carry == 1 && gr.vertex[0] == 1) gr.vertex[0] = 0;
        const float* a = gr.at(1);
        const float* b = gr.at(k);
        const Box box = box_of(a[0], a[1], b[0], b[1], p.s2);
        interet(box.xlo, box.ylo, box.xhi, box.yhi, w, sel);
        const int now = saturate_trunc((constant_y ? a[1] : a[0]) - line_min);
        // The count goes on only when the line has moved by a whole unit, which avoids a call for
        // every group.
        if (now != done) {
          done = now;
          gcompt(&total, &done);
        }
        proxim(gr, sel, p.r2, p.s2);
        // etroit reads the flags set by proxim, so the order is fixed. Skipping the carry is
        // harmless, as a narrow run has only one group.
        if (etroit(gr, groups, p.s2) && !nocentre) {
          centre_point(gr, sel, p.s2, cp);
          continue;
        }
        if (p.halvings == 0) {
          ecrbrut(OUTPUT_UNIT, gr);
        } else {
          // Emptied for each group, because ecrbande starts reading at the first boundary point.
          boundary.clear();
          for (int i = 1; i < k; ++i) {
            const int fa = gr.far[static_cast<size_t>(i - 1)], fb = gr.far[static_cast<size_t>(i)];
            if (fa != fb) rech1(fa, fb, gr.at(i), gr.at(i + 1), sel, p, boundary);
          }
          ecrbande(OUTPUT_UNIT, gr, boundary, g, groups);
        }
        // Taken after the writing, since ecrbrut may have turned the last sample into a vertex.
        carry = gr.vertex[static_cast<size_t>(k - 1)];
      }
    }
    // The units must be free again before the next direction opens its own files on them.
    recio::close(INPUT_UNIT);
    recio::close(OUTPUT_UNIT);
    close_centre_points(cp);
    gcompt(&total, &total);
  }
  trtfin(&zero);
}
