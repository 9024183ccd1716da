// Curve mathematics of the roughing engine: Bezier flattening, splitting and
// building, polyline fitting and the 3-D vector routines.

#include "zrough/nurbslib.h"

#include <cmath>
#include <new>

namespace {

// ---------------------------------------------------------------------------
// Module state.

// Squared flattening tolerance, set by every bez_polyline.
float g_flat_tol2 = 2.5e-05f;
// A piece is taken as flat after this many halvings, whatever its shape, so
// that a pathological polygon (huge or not finite coordinates) cannot recurse
// without end. The engine's tolerances never come near it.
constexpr int kMaxHalvings = 40;
// Polygons of a higher degree than the engine makes (it makes 1 and 3) are
// flattened and split all the same, up to this degree; the working arrays
// hold that many points, so a longer polygon never overruns them.
constexpr int kMaxDegree = BEZ_MAX_DEGREE;

// Only the upper end is limited; 0 and negative degrees pass through, and bez_polyline deals with
// those itself.
int usable_degree(int degree) { return degree > kMaxDegree ? kMaxDegree : degree; }

// Both fit tolerances are kept squared and compared with squared distances, so no root is needed
// in the acceptance loops. The initial 1e-4 stands for a distance of 0.01. The second one also
// judges the middle point of a three-point run.
float g_fit_tol2 = 1e-4f;
float g_mid_tol2 = 1e-4f;
// g_eps2 must stay the square of g_eps: lengths and line parameters are compared with the first,
// squared lengths with the second. Change them through vec_set_tolerance.
float g_eps = 0.001f;
float g_eps2 = 1e-6f;

// The fitting table, built when the program starts.
BezierSegment g_segments[BEZ_FIT_MAX_SEGMENTS];
int g_segment_count = 0;

float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// ---------------------------------------------------------------------------
// Flattening.

bool bez_flat(int n, const Point3* p) {
  // The squared distance of a control point from the chord's line is (|v|² dd - dv²) / dd. Both
  // sides are multiplied by dd, which saves the division. With tol 0.005, a chord (2,0,0) gives dd
  // = 4 and a limit of 1e-4; a control point at (1,0.1,0) gives 1.01 * 4 - 2² = 0.04, so the piece
  // is halved again.
  const Point3 d = p[n] - p[0];
  const float dd = dot(d, d);
  if (dd == 0.0f) return true;
  const float limit = dd * g_flat_tol2;
  for (int i = 1; i < n; ++i) {
    const Point3 v = p[i] - p[0];
    const float dv = dot(d, v);
    if (dot(v, v) * dd - dv * dv > limit) return false;
  }
  return true;
}

// De Casteljau at t = 1/2, in place on p.
void bez_halve(int n, Point3* p, Point3* left, Point3* right) {
  // Each pass replaces p by the midpoints of its neighbours, one point fewer; the first point of
  // the pass belongs to the left half and the last to the right half. For the values 0, 0, 1, 1
  // the halves are 0, 0, 0.25, 0.5 and 0.5, 0.75, 1, 1. The contents of p are lost.
  left[0] = p[0];
  right[n] = p[n];
  for (int i = 1; i <= n; ++i) {
    for (int j = 0; j <= n - i; ++j) p[j] = (p[j] + p[j + 1]) / 2.0f;
    left[i] = p[0];
    right[n - i] = p[n - i];
  }
}

// A flat piece gives only its end point, because its start was already written by the piece before
// it or, for the first one, by bez_polyline. The left half must therefore go before the right one
// to keep the points in curve order.
void bez_subdivide(int n, const Point3* p, std::vector<Point3>& out, int depth) {
  if (depth >= kMaxHalvings || bez_flat(n, p)) {
    out.push_back(p[n]);
    return;
  }
  Point3 work[kMaxDegree + 1];
  Point3 left[kMaxDegree + 1];
  Point3 right[kMaxDegree + 1];
  // bez_halve destroys its input, and p may be a half still held by the calling level, so the
  // halving runs on a copy.
  for (int i = 0; i <= n; ++i) work[i] = p[i];
  bez_halve(n, work, left, right);
  bez_subdivide(n, left, out, depth + 1);
  bez_subdivide(n, right, out, depth + 1);
}

// ---------------------------------------------------------------------------
// Fitting.

struct Fit {
  // Degree 1 uses c[0] and c[1] only, degree 3 uses all four. The parameter runs from 0 at the
  // first point of the run to 1 at its last.
  int degree = 1;
  Point3 c[4];  // power-basis coefficients
};

// Work arrays of the fitting, made on first use.
struct FitWork {
  // The arrays hold BEZ_FIT_MAX_POINTS values and are indexed without a check, which is why
  // bez_fit turns longer polylines away. s is filled once per fit and must survive it; t and phi
  // are overwritten by each trial range.
  std::vector<float> s;       // cumulative chord lengths
  std::vector<float> t;       // parameters of the current run
  std::vector<float> phi[4];  // orthogonal polynomials at the parameters
  FitWork() {
    s.resize(BEZ_FIT_MAX_POINTS);
    t.resize(BEZ_FIT_MAX_POINTS);
    for (auto& v : phi) v.resize(BEZ_FIT_MAX_POINTS);
  }
};

FitWork& fit_work() {
  static FitWork w;
  return w;
}

// Starts at the highest coefficient in use, so the entries of c above the degree are not read.
Point3 horner(const Fit& f, float t) {
  Point3 r = f.c[f.degree];
  for (int k = f.degree - 1; k >= 0; --k) r = r * t + f.c[k];
  return r;
}

// The values of the three-term recurrence at one parameter.
void phi_at(float t, const float* alpha, const float* beta, float* v) {
  // This must stay the same recurrence as the one tabulated in bez_fit_range; otherwise the
  // end-point correction there would use values of other polynomials.
  v[0] = 1.0f;
  v[1] = t - alpha[1];
  v[2] = (t - alpha[2]) * v[1] - beta[2] * v[0];
  v[3] = (t - alpha[3]) * v[2] - beta[3] * v[1];
}

// Rejects zero, negative, infinite and NaN values, so that the result can be used as a divisor.
bool usable(float v) { return std::isfinite(v) && v > 0.0f; }

// Least-squares fit of the points p[a] .. p[e]; false when it is not within
// the tolerances (or cannot be computed).
bool bez_fit_range(const Point3* p, const float* s, int a, int e, Fit& fit) {
  const int n = e - a + 1;
  // A run of two points always succeeds, whatever the coordinates. The shrinking search in bez_fit
  // relies on this to come to an end.
  if (n <= 2) {
    fit.degree = 1;
    fit.c[0] = p[a];
    fit.c[1] = p[e] - p[a];
    return true;
  }
  // Three points cannot determine a cubic, so the run is accepted only as a straight line. With a
  // chord (10,0,0), a middle point 0.005 off it gives 2.5e-5 and passes the initial 1e-4, while
  // 0.02 off gives 4e-4 and fails. When the end points coincide, the distance from p[a] counts
  // instead.
  if (n == 3) {
    const Point3 d = p[e] - p[a];
    const Point3 v = p[a + 1] - p[a];
    const float dd = dot(d, d);
    const float dv = dot(v, d);
    const float dist2 = dd > 0.0f ? dot(v, v) - dv * dv / dd : dot(v, v);
    if (dist2 > g_mid_tol2) return false;
    fit.degree = 1;
    fit.c[0] = p[a];
    fit.c[1] = d;
    return true;
  }
  // The span is zero when the points of the run coincide; no parameters can be formed then, and
  // bez_fit tries a shorter run.
  const float span = s[e] - s[a];
  if (!usable(span)) return false;

  FitWork& w = fit_work();
  float* t = w.t.data();
  // Chord-length parameters: the first is exactly 0 and the last exactly 1, which the end-point
  // correction below depends on.
  for (int i = 0; i < n; ++i) t[i] = (s[a + i] - s[a]) / span;

  float alpha[4] = {0, 0, 0, 0};
  float beta[4] = {0, 0, 0, 0};
  float norm[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) w.phi[0][static_cast<size_t>(i)] = 1.0f;
  norm[0] = static_cast<float>(n);
  // Builds polynomials of degree 1 to 3 that are orthogonal over these very parameters. alpha is
  // the mean of t weighted by the previous polynomial squared, beta the ratio of the two previous
  // norms. Orthogonality lets each coefficient be found by itself, without solving a system of
  // normal equations.
  for (int k = 1; k <= 3; ++k) {
    const float* prev = w.phi[k - 1].data();
    float num = 0.0f;
    for (int i = 0; i < n; ++i) num += t[i] * prev[i] * prev[i];
    alpha[k] = num / norm[k - 1];
    if (k >= 2) beta[k] = norm[k - 1] / norm[k - 2];
    float* cur = w.phi[k].data();
    float nk = 0.0f;
    for (int i = 0; i < n; ++i) {
      cur[i] = (t[i] - alpha[k]) * prev[i];
      if (k >= 2) cur[i] -= beta[k] * w.phi[k - 2][static_cast<size_t>(i)];
      nk += cur[i] * cur[i];
    }
    // With fewer than four distinct parameters, as when neighbouring points coincide, a polynomial
    // of degree 3 or less vanishes at all the samples. Its norm is then zero and could not be
    // divided by.
    if (!usable(nk)) return false;
    norm[k] = nk;
  }

  Point3 coef[4];
  // Each coefficient is the projection of the points on one polynomial, independent of the others.
  for (int k = 0; k <= 3; ++k) {
    Point3 sum;
    const float* ph = w.phi[k].data();
    for (int i = 0; i < n; ++i) sum += p[a + i] * ph[i];
    coef[k] = sum / norm[k];
  }

  // Through the end points exactly.
  float f0[4];
  float f1[4];
  // The unconstrained fit misses the end points slightly. c0 and c1 are its values at t = 0 and t
  // = 1, and the s sums form the symmetric 2 x 2 system for the smallest least-squares change that
  // removes both misses.
  phi_at(0.0f, alpha, beta, f0);
  phi_at(1.0f, alpha, beta, f1);
  float s00 = 0.0f, s01 = 0.0f, s11 = 0.0f;
  Point3 c0, c1;
  for (int k = 0; k <= 3; ++k) {
    s00 += f0[k] * f0[k] / norm[k];
    s01 += f0[k] * f1[k] / norm[k];
    s11 += f1[k] * f1[k] / norm[k];
    c0 += coef[k] * f0[k];
    c1 += coef[k] * f1[k];
  }
  const float det = s00 * s11 - s01 * s01;
  if (det == 0.0f || !std::isfinite(det)) return false;
  const Point3 r0 = c0 - p[a];
  const Point3 r1 = c1 - p[e];
  // Solves the system by Cramer's rule, so that l0 * s00 + l1 * s01 = r0 and l0 * s01 + l1 * s11 =
  // r1. Subtracting these combinations from the coefficients moves the curve's ends onto p[a] and
  // p[e], up to rounding.
  const Point3 l0 = (r0 * s11 - r1 * s01) / det;
  const Point3 l1 = (r1 * s00 - r0 * s01) / det;
  for (int k = 0; k <= 3; ++k) coef[k] -= (l0 * f0[k] + l1 * f1[k]) / norm[k];

  // Power basis.
  const float a1 = alpha[1], a2 = alpha[2], a3 = alpha[3], b2 = beta[2], b3 = beta[3];
  // Multiplies out the recurrence: the second polynomial is t² - (a1 + a2) t + a1 a2 - b2, and the
  // third follows in the same way. Any change to the recurrence must be carried into these lines
  // too.
  fit.degree = 3;
  fit.c[3] = coef[3];
  fit.c[2] = coef[2] - coef[3] * (a1 + a2 + a3);
  fit.c[1] = coef[1] - coef[2] * (a1 + a2) + coef[3] * (a1 * a2 + a1 * a3 + a2 * a3 - b2 - b3);
  fit.c[0] = coef[0] - coef[1] * a1 + coef[2] * (a1 * a2 - b2) +
             coef[3] * (a1 * b3 - a1 * a2 * a3 + b2 * a3);

  // Acceptance at the samples and between them.
  for (int i = 0; i < n; ++i) {
    // The test is written as not (distance <= tolerance), so that a NaN distance is refused
    // instead of accepted.
    if (!(vec_dist2(horner(fit, t[i]), p[a + i]) <= g_fit_tol2)) return false;
  }
  // A cubic can pass close to each sample and still swing out between two of them. It is therefore
  // also compared with the straight chord at three inner places, the middle first.
  static const float kFractions[3] = {0.5f, 0.25f, 0.75f};
  for (int i = 0; i + 1 < n; ++i) {
    for (float fr : kFractions) {
      const float tm = t[i] + (t[i + 1] - t[i]) * fr;
      const Point3 q = p[a + i] + (p[a + i + 1] - p[a + i]) * fr;
      if (!(vec_dist2(horner(fit, tm), q) <= g_mid_tol2)) return false;
    }
  }
  return true;
}

// Evaluates b[i] as a nested sum of the power coefficients weighted by C(i,k) / C(n,k). For a
// cubic, b[1] = c0 + c1/3, b[2] = c0 + 2 c1/3 + c2/3, and b[3] is the sum of the four
// coefficients, the curve's value at t = 1.
void bez_from_power(const Fit& fit, Point3* b) {
  const int n = fit.degree;
  b[0] = fit.c[0];
  for (int i = 1; i <= n; ++i) {
    Point3 w = fit.c[i];
    for (int k = i; k >= 1; --k) {
      const float f = static_cast<float>(i - k + 1) / static_cast<float>(n - k + 1);
      w = fit.c[k - 1] + w * f;
    }
    b[i] = w;
  }
}

// There is no check for room here: bez_fit calls this at most twice, right after emptying the
// table.
void put_straight(const Point3& a, const Point3& b) {
  BezierSegment& seg = g_segments[g_segment_count++];
  seg = BezierSegment{};
  seg.count = 2;
  seg.points[0] = a;
  seg.points[1] = b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bezier curves.

int bez_polyline(int degree, const Point3* poly, std::vector<Point3>& out, float tol) {
  // Must be set before the subdivision, since bez_flat reads the tolerance from the module and not
  // from an argument.
  g_flat_tol2 = tol * tol;
  degree = usable_degree(degree);
  out.clear();
  try {
    out.push_back(poly[0]);
    // A straight piece needs no flattening. A degree below 1 repeats the single point, so that the
    // polyline still has two points.
    if (degree <= 1) {
      out.push_back(poly[degree < 1 ? 0 : 1]);
    } else {
      bez_subdivide(degree, poly, out, 0);
    }
  } catch (const std::bad_alloc&) {
    geomlist_out_of_memory();
  }
  return static_cast<int>(out.size());
}

void bez_polyline(int degree, const Point3* poly, int& count, std::vector<Point3>& out,
                  float tol) {
  count = bez_polyline(degree, poly, out, tol);
}

// The same triangle scheme as bez_halve with weights 1 - t and t. A straight piece from 0 to 8
// split at t = 0.25 gives 0, 2 and 2, 8. As the work is done on a copy, left or right may be the
// same array as poly, but they must not overlap each other.
void bez_split(int degree, const Point3* poly, float t, Point3* left, Point3* right) {
  const int n = usable_degree(degree);
  Point3 w[kMaxDegree + 1];
  for (int i = 0; i <= n; ++i) w[i] = poly[i];
  left[0] = poly[0];
  right[n] = poly[n];
  for (int i = 1; i <= n; ++i) {
    for (int j = 0; j <= n - i; ++j) w[j] = w[j] * (1.0f - t) + w[j + 1] * t;
    left[i] = w[0];
    right[n - i] = w[n - i];
  }
}

// The handles are scaled from the neighbouring legs, not from the distance p1 to p2: with p0 =
// (0,0,0), p1 = (3,0,0) and a = 1/3, out[1] is (4,0,0). out must not overlap the input points,
// since out[0] is written before p0 is read.
void bez_cubic(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
               Point3* out, float a, float b) {
  out[0] = p1;
  out[1] = p1 + (p1 - p0) * a;
  out[2] = p2 + (p2 - p3) * b;
  out[3] = p2;
}

float bez_flat_tolerance2() { return g_flat_tol2; }

// ---------------------------------------------------------------------------
// Fitting.

int bez_fit(int m, const Point3* points) {
  // Emptied before the size test, so a refused polyline leaves a segment count of 0 and not that
  // of the previous fit.
  g_segment_count = 0;
  if (m <= 1 || m > BEZ_FIT_MAX_POINTS) return 1;
  if (m <= 3) {
    for (int i = 0; i + 1 < m; ++i) put_straight(points[i], points[i + 1]);
    return 1;
  }
  FitWork& w = fit_work();
  float* s = w.s.data();
  s[0] = 0.0f;
  // Cumulative lengths let a trial range get its span by one subtraction, without adding up its
  // chords again.
  for (int i = 1; i < m; ++i) s[i] = s[i - 1] + vec_dist(points[i - 1], points[i]);

  int a = 0;
  while (a < m - 1 && g_segment_count < BEZ_FIT_MAX_SEGMENTS) {
    // lo is the last point of the run being tried, hi the nearest end known to fail; m serves as
    // hi while nothing has failed. The run is about halved until it fits. With a = 0 and m = 101,
    // failures at 100 and 50 and a success at 25 leave the search between 25 and 50.
    int hi = m;
    int lo = m - 1;
    Fit kept;
    while (!bez_fit_range(points, s, a, lo, kept)) {
      hi = lo;
      lo = (a + lo) / 2;
      if (lo <= a) lo = a + 1;  // two points always fit
    }
    // Bisection towards the longest run that fits; kept always belongs to lo. It supposes that
    // runs longer than a failing one fail too, so a longer run that happens to fit can be missed.
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      Fit trial;
      if (bez_fit_range(points, s, a, mid, trial)) {
        kept = trial;
        lo = mid;
      } else {
        hi = mid;
      }
    }
    BezierSegment& seg = g_segments[g_segment_count++];
    seg = BezierSegment{};
    seg.count = kept.degree + 1;
    bez_from_power(kept, seg.points);
    // The next run starts on the point where this one ended, which makes the segments share it.
    a = lo;
  }
  // Two cubics meet at the shared point only up to rounding. Copying the end of one into the start
  // of the next makes the two points identical.
  for (int k = 1; k < g_segment_count; ++k) {
    const BezierSegment& prev = g_segments[k - 1];
    g_segments[k].points[0] = prev.points[prev.count - 1];
  }
  return 1;
}

int bez_segment_count() { return g_segment_count; }

// The limit is the size of the table, not the segment count of the last fit; use bez_segment_count
// for the latter.
int bez_segment_size(int i) {
  if (i < 0 || i >= BEZ_FIT_MAX_SEGMENTS) return 0;
  return g_segments[i].count;
}

// points needs room for up to four points. It is left untouched for an empty entry or an index
// outside the table.
void bez_get_segment(int i, int& count, Point3* points) {
  count = bez_segment_size(i);
  for (int k = 0; k < count; ++k) points[k] = g_segments[i].points[k];
}

int bez_segment_polyline(int i, std::vector<Point3>& out, float tol) {
  Point3 pts[4];
  int count = 0;
  bez_get_segment(i, count, pts);
  // An empty entry would otherwise reach bez_polyline with degree -1 and yield a point. Returning
  // here also leaves the flattening tolerance as it was.
  if (count < 2) {
    out.clear();
    return 0;
  }
  return bez_polyline(count - 1, pts, out, tol);
}

void bez_set_fit_tolerance(float tol) { g_fit_tol2 = tol * tol; }
void bez_set_mid_tolerance(float tol) { g_mid_tol2 = tol * tol; }

// ---------------------------------------------------------------------------
// Vector routines.

void vec_set_tolerance(float eps) {
  g_eps = eps;
  g_eps2 = eps * eps;
}

float vec_tolerance() { return g_eps; }

float vec_normalize(Point3& v) {
  // A vector no longer than eps, or one whose length is NaN, is left as it is. The returned length
  // is the caller's only sign that v is not a unit vector.
  const float len = v.length();
  if (len > g_eps) v /= len;
  return len;
}

Point3 vec_unit(const Point3& v) {
  Point3 u = v;
  vec_normalize(u);
  return u;
}

float vec_length(const Point3& v) { return v.length(); }
float vec_length2(const Point3& v) { return v.length2(); }
Point3 vec_direction(const Point3& a, const Point3& b) { return vec_unit(b - a); }
Point3 vec_plane_normal(const Point3& a, const Point3& b, const Point3& c) {
  return vec_unit(cross(b - a, c - a));
}
float vec_dist(const Point3& a, const Point3& b) { return (a - b).length(); }
float vec_dist2(const Point3& a, const Point3& b) { return (a - b).length2(); }
float vec_dot(const Point3& u, const Point3& v) { return dot(u, v); }
Point3 vec_cross(const Point3& u, const Point3& v) { return cross(u, v); }
// The cross product is not divided by the lengths, so the angle allowed depends on them: with eps
// 0.001, about 0.001 radian for unit vectors but only 0.00001 for two vectors of length 10. A zero
// vector counts as parallel to anything.
int vec_parallel(const Point3& u, const Point3& v) { return cross(u, v).length2() <= g_eps2 ? 1 : 0; }
int vec_equal(const Point3& a, const Point3& b) { return vec_dist2(a, b) <= g_eps2 ? 1 : 0; }

// n is not of unit length, so h carries a factor |n|, which the division of h² by nn removes.
float vec_plane_dist2(const Point3& p, const Point3& o, const Point3& a, const Point3& b) {
  const Point3 n = cross(a - o, b - o);
  const float nn = n.length2();
  if (nn <= g_eps2) return -1.0f;
  const float h = dot(p - o, n);
  return h * h / nn;
}

// By Pythagoras: the squared distance from o less the squared part along the line. For p = (3,4,0)
// and a line along x it is 25 - 9 = 16.
float vec_line_dist2(const Point3& p, const Point3& o, const Point3& q) {
  const Point3 d = q - o;
  const float dd = d.length2();
  if (dd <= g_eps2) return -1.0f;
  const Point3 v = p - o;
  const float vd = dot(v, d);
  return v.length2() - vd * vd / dd;
}

int vec_collinear(const Point3& o, const Point3& a, const Point3& b) {
  // Tested first because a coincident point makes the three collinear without a line to measure
  // from.
  if (vec_dist2(a, o) <= g_eps2 || vec_dist2(b, o) <= g_eps2) return 1;
  return vec_line_dist2(b, o, a) <= g_eps2 ? 1 : 0;
}

int vec_in_plane(const Point3& p, const Point3& o, const Point3& a, const Point3& b) {
  // The -1 of a degenerate plane also passes this comparison, which is how that case comes to give
  // 1; vec_on_line works in the same way. Another failure value would have to be handled here.
  return vec_plane_dist2(p, o, a, b) <= g_eps2 ? 1 : 0;
}

int vec_on_line(const Point3& p, const Point3& o, const Point3& q) {
  return vec_line_dist2(p, o, q) <= g_eps2 ? 1 : 0;
}

int vec_on_segment(const Point3& p, const Point3& a, const Point3& b) {
  const Point3 d = b - a;
  const Point3 v = p - a;
  const float dd = d.length2();
  if (dd <= g_eps2) return v.length2() <= g_eps2 ? 1 : 0;
  const float vd = dot(v, d);
  if (v.length2() - vd * vd / dd > g_eps2) return 0;
  const float t = vd / dd;
  return (t >= -g_eps && t <= 1.0f + g_eps) ? 1 : 0;
}

// t is the position of p's foot point as a fraction of the segment. For a = (0,0,0), b = (10,0,0)
// and p = (13,4,0), t is 1.3, so the distance is taken from b: 9 + 16 = 25.
float vec_segment_dist2(const Point3& p, const Point3& a, const Point3& b) {
  const Point3 d = b - a;
  const Point3 v = p - a;
  const float dd = d.length2();
  if (dd <= g_eps2) return v.length2();
  const float vd = dot(v, d);
  const float t = vd / dd;
  if (t < -g_eps) return v.length2();
  if (t <= 1.0f + g_eps) return v.length2() - vd * vd / dd;
  return vec_dist2(p, b);
}

int vec_project_line(const Point3& p, const Point3& o, const Point3& q, Point3& r) {
  const Point3 d = q - o;
  const float dd = d.length2();
  // r is left untouched in this case, so the caller must look at the return value before using it.
  if (dd <= g_eps2) return -1;
  r = o + d * (dot(p - o, d) / dd);
  return 0;
}

int vec_project_segment(const Point3& p, const Point3& a, const Point3& b, Point3& r) {
  const Point3 d = b - a;
  const float dd = d.length2();
  if (dd <= g_eps2) {
    r = a;
    return 1;
  }
  const float t = dot(p - a, d) / dd;
  if (t < -g_eps) {
    r = a;
    return 1;
  }
  if (t > 1.0f + g_eps) {
    r = b;
    return 2;
  }
  r = a + d * t;
  return 0;
}

int vec_project_plane(const Point3& p, const Point3& o, const Point3& a, const Point3& b,
                      Point3& r) {
  const Point3 n = cross(a - o, b - o);
  const float nn = n.length2();
  if (nn < g_eps2) return -1;
  // Dividing by nn accounts for both uses of the unscaled normal, in the dot product and in the
  // step back.
  r = p - n * (dot(p - o, n) / nn);
  return 0;
}

int vec_line_plane(const Point3& p, const Point3& d, const Point3& q, const Point3& n,
                   Point3& r) {
  const float nn = n.length2();
  if (nn < g_eps2) return -1;
  const float dn = dot(d, n);
  const float h = dot(p - q, n);
  // dn² / nn is the squared part of d along the unit normal, so the test for parallel depends on
  // the length of d. h² / nn is the squared distance of p from the plane and tells lying in it
  // from running beside it. r is not set in either case.
  if (dn * dn / nn <= g_eps2) return h * h / nn <= g_eps2 ? 2 : 0;
  // For p = (0,0,5), d = (0,0,-1), q at the origin and n = (0,0,2), dn is -2 and h is 10, so r = p
  // + 5 d, the origin.
  r = p - d * (h / dn);
  return 1;
}

int vec_circle3(const Point3& a, const Point3& b, const Point3& c, float& radius,
                Point3& centre, Point3& normal) {
  const Point3 u = b - a;
  const Point3 v = c - a;
  const float uu = u.length2();
  const float vv = v.length2();
  const float uv = dot(u, v);
  // k is |u x v|² by Lagrange's identity. Rounding can make it slightly negative for nearly
  // collinear points, hence the limit at 0 before the root. The negated test below also turns away
  // NaN.
  const float k = uu * vv - uv * uv;
  const float rk = fsqrt(k > 0.0f ? k : 0.0f);
  if (!(rk > g_eps2)) return -1;
  // w = u s + v r is the point of the plane with w.u = uu / 2 and w.v = vv / 2, equally far from
  // the three points. For u = (2,0,0) and v = (0,2,0), k is 16 and both factors are 0.5, which
  // gives w = (1,1,0) and a radius of about 1.414.
  const float s = vv * (uu - uv) / (2.0f * k);
  const float r = uu * (vv - uv) / (2.0f * k);
  const Point3 w = u * s + v * r;
  radius = w.length();
  centre = a + w;
  normal = cross(u, v) / rk;
  return 0;
}

float vec_triangle_area(const Point3& a, const Point3& b, const Point3& c) {
  return cross(b - a, c - a).length() / 2.0f;
}

// Signed: positive when c lies on the side to which (a - o) x (b - o) points. The size is three
// times the volume of the tetrahedron o a b c.
float vec_half_triple(const Point3& o, const Point3& a, const Point3& b, const Point3& c) {
  return dot(cross(a - o, b - o), c - o) / 2.0f;
}

// These values repeat the initialisers at the top of the module and must be changed with them. The
// fitting work arrays need no reset, since each fit writes them before reading.
void nurbslib_reset() {
  g_flat_tol2 = 2.5e-05f;
  g_fit_tol2 = 1e-4f;
  g_mid_tol2 = 1e-4f;
  g_eps = 0.001f;
  g_eps2 = 1e-6f;
  for (auto& seg : g_segments) seg = BezierSegment{};
  g_segment_count = 0;
}
