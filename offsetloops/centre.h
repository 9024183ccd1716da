// The centre step of offsetloops: the section runs of the next offset level.
//
// Each run of the current region ($TMP/outil803.res: runs on lines of
// constant X, $TMP/outil804.res: constant Y) is sampled; the samples that lie
// within the band width s2 of the curves traced at the previous level are cut
// out, each cut located between a far and a near sample by repeated halving,
// and the stretches that remain become the new runs ($TMP/diff1.res,
// $TMP/diff2.res). A run of one group that lies wholly in the band (a region
// too narrow for another loop) leaves at most one centre point instead, in
// $TMP/segx.res or $TMP/segy.res.
//
// The previous level's curves are loaded once into windows: stretches of at
// most sec_max consecutive points with their XY bounds. For each group of
// samples the segments of the windows that meet the group's box are
// selected (interet), and squared point-to-segment distances are measured
// against them (dsegpt).
//
// Files (all in $TMP):
//   surf          list-directed s1 (sampling step), s2 (band width), s3
//                 (precision of the cut); required, s1 and s2 positive.
//   limpas.tmp    optional limit L: when s2 > L, s2 := s2 / (int(s2) + 1).
//   fenetre       four list-directed records xmin, xmax, ymin, ymax;
//                 required (the progress totals).
//   nocentre.tmp  marker: narrow runs are cut like any other, no centre point.
//   indice.dat    level counter n; the previous curves are "$TMP/c" + (n - 2),
//                 then the residue residu.tmp (optional).
//   sec_max.dat   optional list-directed integer: points per window (100).
//   dbug.dat      marker: console counts and the drawing dessin.res.
//   outil803.res, outil804.res   the input runs (a missing file skips its
//                 direction); diff1.res, diff2.res the outputs (deleted first).
//   segx.res, segy.res   centre points: direct file of 16-byte records,
//                 record 1 the next free record (2 when empty), then points
//                 (x, y, z) in the first 12 bytes of each record.
//
// Section-run files: an unformatted sequential header record whose second
// word is the run direction (0: lines of constant X, anything else: lines
// of constant Y), then point records (x, y, z) between separators (x above
// 99998). The outputs copy the input's two header words unchanged, then a
// separator, then the kept stretches each closed by a separator (empty
// stretches occur).
//
// Calling form: points are three floats x, y, z; indices of samples,
// windows and points start at 1 in the texts below and are stored from 0.
// A full table is error report 100 naming the routine and the table; the
// error protocol then stops the program.
//
// The main program calls centre() with no argument; it starts the error
// protocol (mode 0) and ends it.
#pragma once

#include <cstddef>
#include <vector>

// ---- capacities ------------------------------------------------------------
constexpr int CTR_WIN_POINTS_MAX = 330000;  // window points of all windows
constexpr int CTR_WIN_MAX = 10000;          // windows
constexpr int CTR_SEL_MAX = 10000;          // segments selected for one box
constexpr int CTR_PRESEL_MAX = 2000;        // segments pre-selected for one cut
constexpr int CTR_BOUNDARY_MAX = 101;       // cut points of one group
constexpr int CTR_RUN_MAX = 10000;          // vertices of one run
constexpr int CTR_SAMPLE_MAX = 50000;       // samples of one run
constexpr int CTR_GROUP_MAX = 500;          // groups of one run (G + 1 <= this)
constexpr int CTR_GROUP_SAMPLES = 101;      // samples of one group
constexpr int CTR_RESAMPLE_MAX = 101;       // resampled points of a narrow run

// The module's version line, put into the program identity by centre().
const char* centre_version();

// ---- windows of the previous level's curves --------------------------------

struct Window {
  float xmin = 99999.0f, xmax = -99999.0f, ymin = 99999.0f, ymax = -99999.0f;
  int first = 0, last = 0;  // indices (from 1) of its first and last point
};

struct Windows {
  std::vector<float> x, y, z;  // the loaded points, window after window
  std::vector<Window> win;
  int points() const { return static_cast<int>(x.size()); }
  int count() const { return static_cast<int>(win.size()); }
};

// A selected segment: its two ends and its XY bounds.
struct Segment {
  float u[3], v[3];
  float xmin, xmax, ymin, ymax;
};

// Loads every window of "$TMP/c" + (counter - 2) (missing: error report 100
// "file c[k] not found") and of $TMP/residu.tmp (missing: skipped), both read
// on unit 13 after their header record. header receives the first header
// word of the last file read, as a float. With dbug.dat: the console counts
// and ecrdessin.
void gros_out(Windows& w, float& header);

// Reads the next window from unit 13 into pts (three floats a point) and
// returns its point count. A carried point (x not 99999) opens the window;
// a window full at sec_max points carries its last point to the next one;
// a separator closes the window and drops the carried point (separators
// with nothing before them are skipped). The end of the file or a failed
// read sets end. bounds: xmin, xmax, ymin, ymax of the points.
int litfen(int unit, std::vector<float>& pts, int& end, float* bounds, float* carried, int sec_max);

// Appends a window of count points starting at point index next (error
// report 100 "procedure min_max variable t_fen" past CTR_WIN_MAX windows).
void min_max(Windows& w, int count, int next, const float* bounds);

// Selects into sel the segments of the windows whose bounds meet the box
// (touching counts), first pruning by the window's bounds, then by the
// segment's own. More than CTR_SEL_MAX: error report 100 "procedure interet
// variable xer".
void interet(float xlo, float ylo, float xhi, float yhi, const Windows& w, std::vector<Segment>& sel);

// True when the box meets the XY bounds of the segment U V (touching
// counts). No step of this module calls it; kept beside interet.
bool box_meets_segment(float xlo, float ylo, float xhi, float yhi, const float* U, const float* V);

// The squared 3-D distance from Q to the segment U V. A segment shorter
// than 0.1 (squared length below 0.01) counts as its second end V only.
float dsegpt(const float* U, const float* V, const float* Q);

// Writes $TMP/dessin.res (unit 10): header (2.0, 0), (99999, 99999, 99999,
// 999), then per window its rectangle as five records (x, y, 0, c) and
// (99999, 99999, 99999, 999); c is 0, -1, ..., -14, 0, ... window by window.
void ecrdessin(const Windows& w);

// ---- values of the step -----------------------------------------------------

struct CentreParams {
  float s1 = 0, s2 = 0, s3 = 0;
  float r2 = 0;        // s2 squared: near means a squared distance below it
  int halvings = 0;    // int(ln(s1 / s3) / ln 2) + 1, 0 when s3 <= 0 or negative
  float long_run = 0;  // 3 s2 when s2 > s1, else 3 s1
  float fine = 0;      // min(0.1 s2, s1) when s2 > s1, else 0.1 s1
};

// The derived values from surf's s1, s2, s3 and the limit of limpas.tmp
// (null when the file is absent).
CentreParams centre_params(float s1, float s2, float s3, const float* limit);

// ---- runs, samples and groups -----------------------------------------------

// The samples of one run: S1 = V1, then for each edge the points at 1/m ..
// m/m of it (the last one the vertex itself), m = int(edge length / h) + 1,
// the length leaving out the line's constant coordinate, which every sample
// takes from V1. vertex is 1 for S1 and for each edge's last sample.
struct RunSamples {
  std::vector<float> s;    // three floats a sample
  std::vector<int> vertex;
  int groups = 0;          // G
  int samples() const { return static_cast<int>(vertex.size()); }
  // Samples (from 1) of group g (from 1): 100 g - 99 .. 100 g + 1, the last
  // group ending at the last sample.
  int group_first(int g) const { return 100 * (g - 1) + 1; }
  int group_last(int g) const { return g < groups ? 100 * g + 1 : samples(); }
};

// Reads the next run from unit 11 and samples it with h = s1 when its end
// to end XY distance minus 2 s2 reaches the long-run threshold, else the
// fine step. Returns G, 0 at the end of the input. A run that the end of the
// file closes without a separator is sampled like any other; end is set.
// constant_y: the header's direction word was not 0. Errors 100: more than
// CTR_RUN_MAX vertices " procedure pt_out variable inter", more than
// CTR_SAMPLE_MAX samples "procedure pt_out variable sec2", G + 1 above
// CTR_GROUP_MAX " procedure pt_out variable nsec2".
int pt_out(int unit, const CentreParams& p, bool constant_y, RunSamples& run, int& end);

// One group's samples P(1..k) with their vertex flags and near flags (1 far,
// 0 near).
struct Group {
  std::vector<float> p;
  std::vector<int> vertex;
  std::vector<int> far;
  int k() const { return static_cast<int>(vertex.size()); }
  const float* at(int i) const { return &p[3 * static_cast<std::size_t>(i - 1)]; }
};

// Marks each sample near when a selected segment whose bounds meet the
// square sample +- s2 is within r2 (squared), else far.
void proxim(Group& gr, const std::vector<Segment>& sel, float r2, float s2);

// One cut between A (far flag fa) and B (far flag fb), one near and one far:
// halves the pair p.halvings times against the segments of sel that meet
// the box of A and B widened by s2, and appends the last midpoint to
// boundary (three floats a point). Errors 100: "procedure rech1 variable px"
// (more than CTR_PRESEL_MAX), "procedure rech1 variable tab" (more than
// CTR_BOUNDARY_MAX cut points).
void rech1(int fa, int fb, const float* A, const float* B, const std::vector<Segment>& sel,
           const CentreParams& p, std::vector<float>& boundary);

// Writes group g of G with refined cuts on unit: far vertices, then at each
// far-to-near change the next cut point and a separator, at each near-to-far
// change the next cut point; a separator after the run's last group.
void ecrbande(int unit, const Group& gr, const std::vector<float>& boundary, int g, int groups);

// Writes a group with unrefined cuts: the kept stretches are widened by one
// sample at each side (changing the flags in gr), far vertices written, a
// separator between two far stretches and at the end of the group.
void ecrbrut(int unit, Group& gr);

// ---- narrow runs and centre points -----------------------------------------

// True when the run has one group, its end-to-end XY distance is below
// 3 s2 and every sample is near.
bool etroit(const Group& gr, int groups, float s2);

// Resamples the points q (n of them) at step 0.02 along their 3-D edges,
// doubling the step while more than CTR_RESAMPLE_MAX points would result.
// Returns m; r receives 3 m floats, len the length (from 0.0001).
int reech(const std::vector<float>& q, int n, std::vector<float>& r, float& len);

// The distance profile of r (m points) to every selected segment: dmax
// the largest squared distance, i its index (from 1), int(m / 2) for a
// flat profile, 0 when a second high point follows or precedes it.
void profil(const std::vector<float>& r, int m, const std::vector<Segment>& sel, float& dmax, int& i);

// A centre point file opened for one direction.
struct CentrePoints {
  int unit = 16;
  int first = 2;  // record 1 as found (or 2 when created)
  int next = 2;
};
// Opens the file (direct, 16-byte records) on unit 16, creating it with
// record 1 = 2 when missing.
void open_centre_points(const char* name, CentrePoints& c);
void write_centre_point(CentrePoints& c, const float* p);
// Rewrites record 1 when the next record changed, closes the unit.
void close_centre_points(CentrePoints& c);

// The centre point of a narrow group (written to c), or none.
void centre_point(const Group& gr, const std::vector<Segment>& sel, float s2, CentrePoints& c);

// ---- the step ---------------------------------------------------------------
void centre();
