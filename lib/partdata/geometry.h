// 4x4 transforms, view and axis-system files, and the table of workzone
// file kinds.
//
// A matrix is 16 floats, row-major (element (r, c) at index 4r + c), applied
// to row vectors: a point (x, y, z) becomes (x, y, z, 1) times the matrix, so
// the translation is the last row. A vector uses the upper-left 3x3 part.
//
// A box is six floats: xmin, xmax, ymin, ymax, zmin, zmax. A window is four
// floats.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Tolerance of the equality tests.
constexpr double GEOM_TOL = 1e-6;

// Workzone file kinds (wzfile_pattern and friends).
constexpr int WZ_VIEW = 101;
constexpr int WZ_POINTS = 102;
constexpr int WZ_CURVES = 103;
constexpr int WZ_LIMITS = 104;
constexpr int WZ_AXIS_SYSTEM = 105;
constexpr int WZ_LEVELS = 106;
constexpr int WZ_TOOLPATH = 1010;
constexpr int WZ_EDITED_TOOLPATH = 1011;
constexpr int WZ_TOOL_PARAMETERS = 1012;
constexpr int WZ_TOOL_LIMITS_NAME = 1013;
constexpr int WZ_TOOL_Z_MAX = 1014;
constexpr int WZ_TOOL_LIMITS = 1015;
constexpr int WZ_TOOL_VIEW = 1016;
constexpr int WZ_TOOL_DRILL_POINTS = 1017;
constexpr int WZ_TOOL_LEVELS = 1018;
constexpr int WZ_TOOL_MACHINED_CURVE = 1019;
constexpr int WZ_PART = 1020;
constexpr int WZ_SURFACES = 1021;
constexpr int WZ_TALVOR_AXIS_SYSTEM = 1022;
constexpr int WZ_RESTMAT_CONTOUR = 1023;
constexpr int WZ_RESTMAT_GRID = 1024;
constexpr int WZ_STOCK = 1025;
constexpr int WZ_HOLDER = 1026;

// Section of the configuration database that may override the patterns.
constexpr const char* WZ_NAMES_SECTION = "TALVOR files names";

// A view: its frame (direct and inverse) and a window of three pairs.
struct View {
  float direct[16];
  float inverse[16];
  float window[6];
};

// An axis system: direct and inverse transform.
struct AxisSystem {
  float direct[16];
  float inverse[16];
};

// ---- matrices and vectors --------------------------------------------------

void mat_identity(float* m);
void mat_copy(float* dst, const float* src);
// c = a x b; c may be a or b.
void mat_mult(const float* a, const float* b, float* c);
// b = inverse of a, for a matrix whose last column is (0, 0, 0, 1): the
// adjugate divided by its element (3, 3). A singular matrix is not detected.
// b may be a.
void mat_inverse(const float* a, float* b);
// 1 when every element of b equals the element of a under real_eq (the
// tolerance is relative to a's element), else 0; 0 when either is NULL.
int mat_equal(const float* a, const float* b);
// m := m x Rx(a) x Ry(b) x Rz(c), angles in radians.
void mat_rotate(float* m, double a, double b, double c);
// The angles of a rotation matrix: with flag != 0 for m = Rx(a) Ry(b) Rz(c),
// with flag 0 for m = Rz(c) Ry(b) Rx(a).
void mat_angles(const float* m, double* a, double* b, double* c, int flag);
// out = (p, 1) x m. out may be p.
void mat_point(const float* p, const float* m, float* out);
// out = v x (3x3 part of m). out may be v.
void vec_mat(const float* v, const float* m, float* out);
// a := a + b, a := a - b (three components).
void vec_add(float* a, const float* b);
void vec_sub(float* a, const float* b);
// The axis-aligned box holding the box transformed by m. out may be box.
void box_mat(const float* box, const float* m, float* out);

// 1 when |a - b| < |a| GEOM_TOL for |a| >= GEOM_TOL, else when |b| < GEOM_TOL.
int real_eq(double a, double b);
// 1 when each of the four (win_eq) or six (box_eq) values differ by less
// than GEOM_TOL.
int win_eq(const float* a, const float* b);
int box_eq(const float* a, const float* b);

// ---- workzone file kinds ---------------------------------------------------

// The name pattern of a kind: the configuration's value under the kind's key
// in WZ_NAMES_SECTION when set and not empty, else the default; "*" for an
// unknown kind. The text stays valid until the configuration changes.
const char* wzfile_pattern(int kind);
// The pattern's text after its last '.', or the whole pattern.
const char* wzfile_ext(int kind);
// The file name of a kind for a name: the pattern with its first '*'
// replaced by the name (when the name is given and not empty), expanded in
// place with expfile_c. result holds size characters with the NUL. Returns
// the expansion's status, or WF_TOOLONG (-42) when the result does not fit;
// then result holds as much of the name as fits (never more than size).
int wzfile_name(char* result, int kind, const char* name, int size);

// ---- view and axis-system files --------------------------------------------

// View file: 12 lines (flag, direct, inverse, window); axis-system file: its
// first 9. Written with CR LF, read with CR LF or LF. Statuses: 0, WF_NOFILE
// (-21) missing, WF_READ (-25) unopenable or a line short of numbers,
// WF_WRITE (-26) cannot create, write or close.
int view_read(const char* file, View* view);
int view_write(const char* file, const View* view);
int axis_read(const char* file, AxisSystem* axis);
int axis_write(const char* file, const AxisSystem* axis);
// The same through wzfile_name of kind WZ_VIEW / WZ_AXIS_SYSTEM; an error of
// wzfile_name is returned.
int view_load(const char* name, View* view);
int view_save(const char* name, const View* view);
int axis_load(const char* name, AxisSystem* axis);
int axis_save(const char* name, const AxisSystem* axis);

// Reads up to count numbers from the front of a text line, as "%f" repeated
// would, in the C locale whatever the process locale: blanks skipped, an
// optional sign, decimal digits with an optional point and exponent.
// Returns how many were read (stops at the first text that is no number).
int geom_scan_floats(const char* line, float* out, int count);

// Reads one real at text (no blanks skipped; text up to end): an optional
// sign, decimal digits with an optional point and exponent, or inf / nan,
// in the C locale. A magnitude too small for the type reads as 0 of its
// sign, as "%f" does; one too large for it is no number. Returns the first
// character after the number, or NULL (and *value untouched) when there is
// none.
const char* geom_parse_real(const char* text, const char* end, float* value);
const char* geom_parse_real(const char* text, const char* end, double* value);

// Reads n lines (n at most 4) of n numbers each from lines[first] on into
// the matrix m: line i holds column i (elements m0i, m1i, ...). False when a
// line is missing or short of numbers (m then partly filled).
bool geom_read_columns(const std::vector<std::string>& lines, std::size_t first, int n,
                       float* m);

// Appends the lines of a text file to lines, each without its LF or CR LF (a
// last line without an end is kept). False when the file cannot be opened
// or read.
bool geom_read_lines(const char* file, std::vector<std::string>& lines);
