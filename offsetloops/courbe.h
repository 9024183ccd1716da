// Tracing primitives of offsetloops and the files its modules share.
//
// The tracings turn the end points of section runs into boundary curves.
// Their points live in four sorted lists (`Seg`), each point with a use
// flag (free or used); the primitives below search those lists for the next
// boundary point, insert the crossing points of the other direction, choose
// the start of a curve, drop isolated points and leave out the points that
// lie on the border files.
//
//   list  number  holds                              lies on      sorted by
//   X1    1       first points of the X-line runs    x = const    x
//   X2    2       last points of the X-line runs     x = const    x
//   Y1    3       first points of the Y-line runs    y = const    y
//   Y2    4       last points of the Y-line runs     y = const    y
//
// For an X list (1, 2) the line coordinate is x and the run coordinate y;
// for a Y list (3, 4) the reverse. The cross lists of a list are the two
// lists of the other direction. The drivers fill the lists in the order of
// their inputs (ordered by the line coordinate); every search relies on it.
//
// Calling form: a list is given by its number 1 to 4, a point index from 1,
// a point as three floats x, y, z (const float* / float*). Counts, flags and
// points travel together in a Seg. Scalars the routines hand back are
// references. Nothing is kept between calls except in the caller's data.
//
// Curve file unit: every writer of curve points (depart, ecrcr, retour and
// the tracing drivers) writes unformatted records of three reals on record
// unit CURVE_UNIT, which the driver has opened with open_curve_file.
//
// Shared files of the offsetloops modules (all in $TMP):
//   c<n>        curve file of level n ("$TMP/c" + n as decimal text, "c-1"
//               for -1). Unformatted sequential: a header record of two
//               4-byte words (the writer's word, then the integer 0), point
//               records (x, y, z), separator records (99999, 99999, +-1)
//               closing each traced piece (z its orientation). A record is
//               a separator when its x exceeds 99998.0 (is_curve_separator).
//   indice.dat  level counter: one list-directed integer n, CR LF; the
//               boundary tracings write level n - 1.
//   nbp         loop marker: the loop mode runs while it exists.
#pragma once

#include <span>
#include <string>
#include <vector>

// ---- capacities and fixed values --------------------------------------------

// Points of one list of Seg, and of the border array.
constexpr int SEG_MAX = 150000;
// Next-point candidates of suivant and crossing points of entrecr.
constexpr int SUIVANT_MAX = 10;
constexpr int ENTRECR_MAX = 5;
// Record unit of the curve file being written.
constexpr int CURVE_UNIT = 15;
// The x (and y) of a separator record; readers take x above CURVE_SEP_X.
constexpr float CURVE_SEP = 99999.0f;
constexpr float CURVE_SEP_X = 99998.0f;

// The module's version line, put into the program identity by initflag.
const char* courbe_version();

// ---- shared files -----------------------------------------------------------

// True for a separator record of a curve or section-run file.
inline bool is_curve_separator(float x) { return x > CURVE_SEP_X; }

// "$TMP/c" followed by the level as decimal text without blanks.
std::string curve_file_name(int level);

// Deletes the curve file of the level and opens it new (unformatted
// sequential) on CURVE_UNIT.
void open_curve_file(int level);

// The header record of a curve file: the writer's word and the integer 0.
// The boundary tracing writes a real (the first header value of its section
// runs); the segment-centre tracing the integer 2.
void write_curve_header(int unit, float word);
void write_curve_header(int unit, int word);

// One point record, and the separator (99999, 99999, z) that closes a piece.
void write_curve_point(int unit, const float* p);
void write_curve_separator(int unit, float z);

// The integer of $TMP/indice.dat, read list-directed on record unit 10. A
// missing or unreadable counter is a run-time error of the record layer
// (message "run-time error ...", exit code 1).
int read_level_counter();
// Replaces $TMP/indice.dat by one list-directed record holding n (unit 10).
void write_level_counter(int n);

// Deletes the loop marker $TMP/nbp.
void delete_loop_marker();

// ---- point lists ------------------------------------------------------------

struct Seg {
  Seg();
  // Point i (from 1) of list l (1 to 4): pts[l - 1][3i - 3 .. 3i - 1].
  std::vector<float> pts[4];
  // 1: free, 0: used (written into a curve, absorbed or eliminated).
  std::vector<unsigned char> flag[4];
  int count[4] = {0, 0, 0, 0};

  float* at(int list, int i) { return &pts[list - 1][3 * static_cast<size_t>(i - 1)]; }
  const float* at(int list, int i) const { return &pts[list - 1][3 * static_cast<size_t>(i - 1)]; }
  bool is_free(int list, int i) const { return flag[list - 1][i - 1] != 0; }
  void set_free(int list, int i, bool f) { flag[list - 1][i - 1] = f ? 1 : 0; }
  // Appends a point; false (nothing stored) when the list is full.
  bool append(int list, const float* p);
};

// The process's lists, shared by the tracing modules (allocated on first use).
Seg& seg_block();

// Line and run coordinate of a point for a list.
inline float line_coord(int list, const float* p) { return list <= 2 ? p[0] : p[1]; }
inline float run_coord(int list, const float* p) { return list <= 2 ? p[1] : p[0]; }

// Per-list search results: a found index (0 = none) and a distance slot.
struct SearchResults {
  float dist[4] = {999.0f, 999.0f, 999.0f, 999.0f};
  int found[4] = {0, 0, 0, 0};
};

// Parameters of a tracing with trace step d.
struct TraceParams {
  float w;   // search window 1.01 d (1.1 d for the Z-level tracing)
  float m;   // margin 0.1 d
  float k;   // isolation factor 3.0
  float c;   // start cell 0.990099 w
};
TraceParams trace_params(float d, float window_factor = 1.01f);

// ---- primitives ---------------------------------------------------------------

// Sets the flag of every point 1 .. count of the four lists and puts the
// module's version line into the program identity.
void initflag(Seg& s);

// Squared XY distance from P to (x, y), with the differences x - P.x,
// y - P.y, z - P.z kept for the caller.
struct Dxy2 {
  float dx, dy, dz, d2;
};
Dxy2 dxy2(const float* P, float x, float y, float z);

// point := point i of the list.
void pointl(float* point, const Seg& s, int list, int i);
void copie3(float* dst, const float* src);
// Distance slots := 999.0, found indices := 0.
void razres(SearchResults& r);

// Bisection over the list for the line coordinate: an index a little before
// the first point whose line coordinate reaches the value (1 for a list of
// 0 or 1 points). Scans start there and go upward.
int dicho(const Seg& s, int list, float value);

// Nearest free point of the list on another line (line coordinates 0.01 or
// more apart) with line coordinate at most P's + w and run coordinate
// within P's +- w, scanning from index `from` upward; found 0 when none,
// distance the squared XY distance (999 when none). Ties: the first in list
// order.
void voisin(const Seg& s, int list, const float* P, int& found, float& distance, float w, int from);

// Cosine of the turn from the step V -> P to the step P -> (x, y), in XY,
// when it is at least 0.5; otherwise, or when either step has no length,
// -1.0.
float cosang(const float* V, const float* P, float x, float y);

// The candidate with the smallest squared 3-D distance to P (first minimum
// wins); found is unchanged when count is 0.
void plusproche(int& found, const float* P, const Seg& s, int list, const int* candidates, int count);

// Next boundary point of P in the list, coming from V. Mode 1 absorbs (marks
// used) the free points closer than sqrt(3) m to P, mode 0 only the
// coincident ones; candidates turn by at most 60 degrees (cosang) and lie
// within 1.9 w along the lines and 1.3 w across them, never on P's line.
// found := the nearest candidate in 3-D (0 when none), distance := its
// squared 3-D distance (unchanged when none).
void suivant(Seg& s, int list, const float* V, const float* P, int& found, float& distance, float w,
             float m, int mode);

// The cross list that the step A -> B crosses (0 when its change across the
// lines is within m, both ways inclusive); crossing := 1 when there is one.
void choixcr(int list, const float* A, const float* B, int& cross, int& crossing, float m);

// Free points of the cross list in the box of A and B widened by m: those
// within sqrt(3) m (XY) of A or B are absorbed; the others are recorded
// with their squared XY distance to A, at most ENTRECR_MAX (the scan stops
// at a sixth). indices and distances need ENTRECR_MAX entries.
void entrecr(Seg& s, int cross, const float* A, const float* B, int* indices, float* distances, int& count,
             float m);

// 3 and 4 for lists 1 and 2; 1 and 2 for lists 3 and 4.
void paircr(int list, int& first, int& second);

// entrecr on both cross lists of the list, marking used everything it
// records; count := 0. Nothing is written.
void videcr(Seg& s, int list, const float* A, const float* B, int& count, float m);

// Writes the recorded cross points to the curve file and marks them used:
// one point as it is; two nearer-to-A first (the first recorded on a tie);
// any other count writes nothing and changes no flag.
void ecrcr(Seg& s, int cross, const int* indices, const float* distances, int count);

// Orientation of a piece started at S towards its neighbour N: +q or -q.
float sensdep(const float* S, const float* N, int list, float q);

// V := F, P := S, writes S to the curve file.
void retour(const float* S, float* V, float* P, const float* F);

// 0 when the start cell of P (a cell of size c of the cross direction)
// holds two or more free points of the cross lists, else 999.
int unicite(const Seg& s, int list, const float* P, float c);

// Marks used every point of the list that has no point of another line
// within sqrt(k^2 + 1) d (line window d + 0.02, run window k d). With dbug
// the console line "points elimines: " with the number eliminated and the
// list's count.
void isole(Seg& s, int list, float k, float d, bool dbug);

// The start of a new curve. Scans lists 1 to 4, each from its first point,
// for a free point S with a neighbour N (voisin) whose start cell is unique
// (unicite); marks S and N used, writes S, the crossing points between S
// and N (ecrcr; more than two: console line "nbsol > 2 ????" and none is
// written) and N. Returns false when no point qualifies.
struct Start {
  int list = 0;     // the list of S and N
  int s_index = 0;  // S
  int n_index = 0;  // N
  float S[3] = {0, 0, 0};
  float N[3] = {0, 0, 0};
  float orientation = 0;  // sensdep (list, S, N, q)
};
bool depart(Seg& s, SearchResults& r, Start& start, float w, float m, float c, float q);

// ---- border files ---------------------------------------------------------------

// The points of $TMP/bordx1, bordx2, bordy1, bordy2 (files 1 to 4) one after
// the other. start[k - 1] is the first index (from 1) of file k and
// start[k] one past its last; lo/hi[k - 1] its smallest and largest x
// (files 1, 2) or y (files 3, 4), 99999 and -99999 without points.
struct Border {
  Border();
  std::vector<float> pts;  // SEG_MAX points
  int start[5] = {1, 1, 1, 1, 1};
  float lo[4] = {99999.0f, 99999.0f, 99999.0f, 99999.0f};
  float hi[4] = {-99999.0f, -99999.0f, -99999.0f, -99999.0f};
  const float* at(int i) const { return &pts[3 * static_cast<size_t>(i - 1)]; }
};
Border& border_block();

// Reads the four border files (record unit 10); a file that cannot be
// opened gives no points. More than SEG_MAX points in all: error report 100
// "procedure lecbord variable t_bord".
void lecbord(Border& b);

// 1 when the point lies within 0.02 in x, y and z of a point of border file
// k, comparing on coordinate r (1: x, 2: y); 0 otherwise.
int surbord(const float* p, const Border& b, int k, int r);

// dicho over the border points first .. last for coordinate r (1: x, 2: y).
int dichob(const Border& b, int r, float value, int first, int last);
