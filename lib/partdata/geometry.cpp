// 4x4 transforms, view and axis-system files, workzone file kinds.

#include "partdata/geometry.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/tvrerr.h"

namespace {

// ---- small matrix helpers ---------------------------------------------------

// Determinant of the 3x3 matrix left when row r and column c are taken out.
float minor3(const float* a, int r, int c) {
  float m[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      m[k++] = a[4 * i + j];
    }
  }
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

void set_rows(float* m, const float (&r)[16]) { std::memcpy(m, r, sizeof r); }

// ---- workzone file kinds -----------------------------------------------------

struct FileKind {
  int kind;
  const char* key;
  const char* pattern;
};

// Patterns with a '*' take the caller's name; those without one stand for a single fixed file, and
// wzfile_name ignores the name for them. The '$' parts are left for expfile_c.
const FileKind file_kinds[] = {
    {WZ_VIEW, "VIEW", "$TVRZONE/$TVRDATA/*.trn"},
    {WZ_POINTS, "POINTS", "$TVRZONE/$TVRDATA/*.pnt"},
    {WZ_CURVES, "CURVES", "$TVRZONE/$TVRDATA/*.crv"},
    {WZ_LIMITS, "LIMITS", "$TVRZONE/$TVRDATA/*.ccv"},
    {WZ_AXIS_SYSTEM, "AXIS_SYSTEM", "$TVRDATA/*.ref"},
    {WZ_LEVELS, "LEVELS", "$TVRZONE/$TVRDATA/*.lev"},
    {WZ_TOOLPATH, "TOOLPATH", "$TVRZONE/*.res"},
    {WZ_EDITED_TOOLPATH, "EDITED_TOOLPATH", "$TVRZONE/*.edt"},
    {WZ_TOOL_PARAMETERS, "TOOL_PARAMETERS", "$TVRZONE/*.par"},
    {WZ_TOOL_LIMITS_NAME, "TOOL_LIMITS_NAME", "$TVRZONE/*.nom"},
    {WZ_TOOL_Z_MAX, "TOOL_Z_MAX", "$TVRZONE/*.zma"},
    {WZ_TOOL_LIMITS, "TOOL_LIMITS", "$TVRZONE/*.lim"},
    {WZ_TOOL_VIEW, "TOOL_VIEW", "$TVRZONE/*.mul"},
    {WZ_TOOL_DRILL_POINTS, "TOOL_DRILL_POINTS", "$TVRZONE/*.per"},
    {WZ_TOOL_LEVELS, "TOOL_LEVELS", "$TVRZONE/*.niv"},
    {WZ_TOOL_MACHINED_CURVE, "TOOL_MACHINED_CURVE", "$TVRZONE/*.cur"},
    {WZ_PART, "PART", "$TVRZONE/basepart.bas"},
    {WZ_SURFACES, "SURFACES", "$TVRZONE/baseface.bas"},
    {WZ_TALVOR_AXIS_SYSTEM, "TALVOR_AXIS_SYSTEM", "$TVRZONE/transfo.dat"},
    {WZ_RESTMAT_CONTOUR, "RESTMAT_CONTOUR", "$TVRZONE/restlim.res"},
    {WZ_RESTMAT_GRID, "RESTMAT_GRID", "$TVRZONE/restmat.res"},
    {WZ_STOCK, "STOCK", "$TVRZONE/stock.res"},
    {WZ_HOLDER, "HOLDER", "$TVRZONE/*.hld"},
};

// Room for a workzone file name: as long as the system allows.
constexpr int NAME_ROOM = PATH_MAX;

// ---- text files ----------------------------------------------------------------

// "%f" of a float, in the C locale whatever the process locale.
void put_f(std::string& out, float v) {
  // The widest float has 39 digits before the point, and with sign, point and six decimals takes
  // 47 characters, so to_chars cannot run out of room.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
  out.append(buf, r.ptr);
}

// Matrix column i as written in a file line: elements m0i, m1i, m2i, m3i.
void put_matrix(std::string& out, const float* m) {
  for (int i = 0; i < 4; ++i) {
    // The translation is the last matrix row, so it ends up at the line ends: (5, 6, 7) puts 5
    // last on the first line, 6 on the second and 7 on the third.
    for (int r = 0; r < 4; ++r) {
      out += "  ";
      put_f(out, m[4 * r + i]);
    }
    out += "\r\n";
  }
}

int write_text(const char* file, const std::string& text) {
  // Binary mode writes the CR LF in the text as it stands on every platform.
  std::FILE* f = std::fopen(file, "wb");
  if (!f) return WF_WRITE;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The call stands left of && so that it runs even after a failure. fclose is tested too, since
  // an error can still surface on closing.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::ferror(f) == 0) && ok;
  if (std::fclose(f) != 0) ok = false;
  return ok ? WF_OK : WF_WRITE;
}

// Flag line and the two transforms: the first 9 lines of both layouts.
std::string frame_text(const float* direct, const float* inverse) {
  float id[16];
  mat_identity(id);
  // The flag is 0 for an identity frame and 1 otherwise. The readers here skip this line but count
  // on its place. The identity goes first into mat_equal, so its elements set the tolerance.
  std::string text = mat_equal(id, direct) ? "  0\r\n" : "  1\r\n";
  put_matrix(text, direct);
  put_matrix(text, inverse);
  return text;
}

// Reads the frame part; on success the lines are left in lines.
int read_frame(const char* file, float* direct, float* inverse, std::vector<std::string>& lines) {
  if (!file || !file_exists(file)) return WF_NOFILE;
  // geom_read_lines appends, so lines must come in empty or the fixed line numbers below would be
  // off: 1 to 4 hold the direct matrix, 5 to 8 the inverse.
  if (!geom_read_lines(file, lines)) return WF_READ;
  if (!geom_read_columns(lines, 1, 4, direct) || !geom_read_columns(lines, 5, 4, inverse))
    return WF_READ;
  return WF_OK;
}

}  // namespace

// ---- matrices and vectors ------------------------------------------------------

void mat_identity(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void mat_copy(float* dst, const float* src) { std::memmove(dst, src, 16 * sizeof(float)); }

void mat_mult(const float* a, const float* b, float* c) {
  // Collected in t so that c may be a or b, as mat_rotate needs.
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) {
      float s = 0.0f;
      for (int j = 0; j < 4; ++j) s += a[4 * r + j] * b[4 * j + k];
      t[4 * r + k] = s;
    }
  std::memcpy(c, t, sizeof t);
}

void mat_inverse(const float* a, float* b) {
  float adj[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const float cof = ((r + c) % 2 ? -1.0f : 1.0f) * minor3(a, r, c);
      // Row and column are swapped on storing, which turns the cofactor matrix into the adjugate.
      adj[4 * c + r] = cof;
    }
  // With a last column of (0, 0, 0, 1) this element equals the determinant. For a scaling by 2 it
  // is 8, and b[0] becomes 4 / 8 = 0.5.
  const float d = adj[15];
  for (int i = 0; i < 16; ++i) b[i] = adj[i] / d;
}

int mat_equal(const float* a, const float* b) {
  if (!a || !b) return 0;
  for (int i = 0; i < 16; ++i)
    if (!real_eq(a[i], b[i])) return 0;
  return 1;
}

void mat_rotate(float* m, double a, double b, double c) {
  const float ca = static_cast<float>(std::cos(a)), sa = static_cast<float>(std::sin(a));
  const float cb = static_cast<float>(std::cos(b)), sb = static_cast<float>(std::sin(b));
  const float cc = static_cast<float>(std::cos(c)), sc = static_cast<float>(std::sin(c));
  float r[16];
  // Each factor is applied on the right, so with row vectors the transform already in m acts
  // first, then the turns about x, y and z. The rows are the images of the axes: at a = 90 degrees
  // y goes to z.
  set_rows(r, {1, 0, 0, 0, 0, ca, sa, 0, 0, -sa, ca, 0, 0, 0, 0, 1});
  mat_mult(m, r, m);
  set_rows(r, {cb, 0, -sb, 0, 0, 1, 0, 0, sb, 0, cb, 0, 0, 0, 0, 1});
  mat_mult(m, r, m);
  set_rows(r, {cc, sc, 0, 0, -sc, cc, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  mat_mult(m, r, m);
}

void mat_angles(const float* m, double* a, double* b, double* c, int flag) {
  constexpr double quarter = 0.785398163397448;   // pi / 4
  constexpr double three_q = 2.356194490192345;   // 3 pi / 4
  const double m00 = m[0], m01 = m[1], m02 = m[2];
  const double m10 = m[4], m12 = m[6];
  const double m20 = m[8], m21 = m[9], m22 = m[10];
  // Here m02 = -sin b, m12 = sin a cos b, m22 = cos a cos b, and m00 and m01 hold cos b times cos
  // c and sin c. k is therefore cos b, found by dividing out cos a or sin a.
  if (flag != 0) {
    *a = std::atan2(m12, m22);
    const double aa = std::fabs(*a);
    // Divides by whichever of cos a and sin a is at least about 0.707 in size, so never by a value
    // near zero. At a = 90 degrees and b = 0 it takes m12 / sin a = 1.
    const double k = (aa <= quarter || aa >= three_q) ? m22 / std::cos(*a) : m12 / std::sin(*a);
    *b = std::atan2(-m02, k);
    *c = std::atan2(m01, m00);
  } else {
    *a = std::atan2(-m21, m22);
    // Same scheme for the opposite order, where m20 = sin b, m21 = -sin a cos b, m22 = cos a cos b
    // and m10 = -sin c cos b.
    const double aa = std::fabs(*a);
    const double k = (aa <= quarter || aa >= three_q) ? m22 / std::cos(*a) : -m21 / std::sin(*a);
    *b = std::atan2(m20, k);
    *c = std::atan2(-m10, m00);
  }
}

void mat_point(const float* p, const float* m, float* out) {
  // Copied first because out may be p.
  const float x = p[0], y = p[1], z = p[2];
  for (int k = 0; k < 3; ++k) out[k] = x * m[k] + y * m[4 + k] + z * m[8 + k] + m[12 + k];
}

void vec_mat(const float* v, const float* m, float* out) {
  const float x = v[0], y = v[1], z = v[2];
  for (int k = 0; k < 3; ++k) out[k] = x * m[k] + y * m[4 + k] + z * m[8 + k];
}

void vec_add(float* a, const float* b) {
  for (int k = 0; k < 3; ++k) a[k] += b[k];
}

void vec_sub(float* a, const float* b) {
  for (int k = 0; k < 3; ++k) a[k] -= b[k];
}

void box_mat(const float* box, const float* m, float* out) {
  // One corner and the three edges leaving it are transformed instead of eight corners.
  const float corner_in[3] = {box[0], box[2], box[4]};
  const float edges_in[3][3] = {
      {box[1] - box[0], 0, 0}, {0, box[3] - box[2], 0}, {0, 0, box[5] - box[4]}};
  float corner[3], edges[3][3];
  mat_point(corner_in, m, corner);
  for (int e = 0; e < 3; ++e) vec_mat(edges_in[e], m, edges[e]);
  float res[6];
  for (int k = 0; k < 3; ++k) {
    float lo = corner[k], hi = corner[k];
    for (int e = 0; e < 3; ++e) {
      // Each edge pushes only one bound per axis. A box of 0..2 by 0..1 turned 90 degrees about z
      // has edges (0, 2) and (-1, 0), giving x from -1 to 0 and y from 0 to 2.
      if (edges[e][k] < 0)
        lo += edges[e][k];
      else
        hi += edges[e][k];
    }
    res[2 * k] = lo;
    res[2 * k + 1] = hi;
  }
  std::memcpy(out, res, sizeof res);
}

int real_eq(double a, double b) {
  // A relative test could never succeed at a = 0, not even against 0, so small values of a are
  // handled by the size of b alone. 1000 and 1000.0005 count as equal.
  if (std::fabs(a) >= GEOM_TOL) return std::fabs(a - b) < std::fabs(a) * GEOM_TOL ? 1 : 0;
  return std::fabs(b) < GEOM_TOL ? 1 : 0;
}

// The tolerance is absolute here, so 1000 and 1000.0005 differ although real_eq accepts them. The
// negated test makes a NaN count as different.
int win_eq(const float* a, const float* b) {
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(static_cast<double>(a[i]) - b[i]) < GEOM_TOL)) return 0;
  return 1;
}

int box_eq(const float* a, const float* b) {
  for (int i = 0; i < 6; ++i)
    if (!(std::fabs(static_cast<double>(a[i]) - b[i]) < GEOM_TOL)) return 0;
  return 1;
}

// ---- workzone file kinds ---------------------------------------------------------

const char* wzfile_pattern(int kind) {
  for (const FileKind& k : file_kinds) {
    if (k.kind != kind) continue;
    const char* v = cfg_value(WZ_NAMES_SECTION, k.key);
    return (v && *v) ? v : k.pattern;
  }
  return "*";
}

const char* wzfile_ext(int kind) {
  const char* p = wzfile_pattern(kind);
  // The result points into the pattern and lives as long as it does. The "*" of an unknown kind
  // has no point and comes back whole.
  const char* dot = std::strrchr(p, '.');
  return dot ? dot + 1 : p;
}

int wzfile_name(char* result, int kind, const char* name, int size) {
  if (!result || size <= 0) return WF_TOOLONG;
  const std::string pattern = wzfile_pattern(kind);
  const size_t size_u = static_cast<size_t>(size);
  if (pattern.size() > size_u - 1) return WF_TOOLONG;
  const size_t star = pattern.find('*');
  if (name && *name && star != std::string::npos) {
    const size_t nlen = std::strlen(name);
    if (pattern.size() + nlen > size_u) {
      // Only as much of the name as the result holds.
      const size_t n = nlen < size_u - 1 ? nlen : size_u - 1;
      std::memcpy(result, name, n);
      result[n] = '\0';
      return WF_TOOLONG;
    }
    std::string r = pattern.substr(0, star);
    r += name;
    r.append(pattern, star + 1, std::string::npos);
    std::memcpy(result, r.c_str(), r.size() + 1);
  } else {
    std::memcpy(result, pattern.c_str(), pattern.size() + 1);
  }
  return expfile_c(result, size);
}

// ---- view and axis-system files ------------------------------------------------------

int view_read(const char* file, View* view) {
  // Filled locally and copied at the end, so a failure leaves the caller's view untouched.
  View v;
  std::vector<std::string> lines;
  int st = read_frame(file, v.direct, v.inverse, lines);
  if (st != WF_OK) return st;
  for (int i = 0; i < 3; ++i) {
    const size_t l = 9 + static_cast<size_t>(i);
    if (l >= lines.size() || geom_scan_floats(lines[l].c_str(), v.window + 2 * i, 2) != 2)
      return WF_READ;
  }
  *view = v;
  return WF_OK;
}

int view_write(const char* file, const View* view) {
  if (!file) return WF_WRITE;
  std::string text = frame_text(view->direct, view->inverse);
  for (int i = 0; i < 3; ++i) {
    text += "  ";
    put_f(text, view->window[2 * i]);
    text += "  ";
    put_f(text, view->window[2 * i + 1]);
    text += "\r\n";
  }
  return write_text(file, text);
}

// Only the first nine lines matter, so a view file is accepted as well. axis is set on success
// only.
int axis_read(const char* file, AxisSystem* axis) {
  AxisSystem a;
  std::vector<std::string> lines;
  int st = read_frame(file, a.direct, a.inverse, lines);
  if (st != WF_OK) return st;
  *axis = a;
  return WF_OK;
}

int axis_write(const char* file, const AxisSystem* axis) {
  if (!file) return WF_WRITE;
  return write_text(file, frame_text(axis->direct, axis->inverse));
}

namespace {

// The load and save forms: io on the file that wzfile_name gives for the
// kind and name, or wzfile_name's error.
template <class T>
int through_name(int kind, const char* name, T* data, int (*io)(const char*, T*)) {
  std::vector<char> file(NAME_ROOM);
  const int st = wzfile_name(file.data(), kind, name, NAME_ROOM);
  if (st != WF_OK) return st;
  return io(file.data(), data);
}

}  // namespace

int view_load(const char* name, View* view) { return through_name(WZ_VIEW, name, view, view_read); }

int view_save(const char* name, const View* view) {
  return through_name(WZ_VIEW, name, view, view_write);
}

int axis_load(const char* name, AxisSystem* axis) {
  return through_name(WZ_AXIS_SYSTEM, name, axis, axis_read);
}

int axis_save(const char* name, const AxisSystem* axis) {
  return through_name(WZ_AXIS_SYSTEM, name, axis, axis_write);
}

// ---- numbers in text lines --------------------------------------------------------------

namespace {

// Whether the number text p..q (sign already taken), which does not fit its
// type, is too small rather than too large: the position of its first
// significant digit, counted from the decimal point, plus its exponent.
bool underflows(const char* p, const char* q) {
  // For example, "1e-50" gives 1 - 50 = -49 and is too small, while "1e39" gives 1 + 39 = 40 and
  // is too large for a float. "0.001e-60" has two zeros after the point and gives -62.
  long int_digits = 0, lead_zeros = 0, exponent = 0;
  bool seen = false, point = false;
  for (; p < q; ++p) {
    const char c = *p;
    if (c == '.') {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (c != '0') seen = true;
      if (!point && seen) ++int_digits;
      if (point && !seen) ++lead_zeros;
    } else if (c == 'e' || c == 'E') {
      ++p;
      bool neg = false;
      if (p < q && (*p == '+' || *p == '-')) neg = (*p++ == '-');
      for (; p < q && *p >= '0' && *p <= '9'; ++p)
        if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
      if (neg) exponent = -exponent;
      break;
    } else {
      break;
    }
  }
  const long magnitude = (int_digits > 0 ? int_digits : -lead_zeros) + exponent;
  return magnitude <= 0;
}

// Takes the sign itself because from_chars does not accept a '+'. value is written only on
// success.
template <class T>
const char* parse_real(const char* text, const char* end, T* value) {
  if (!text || text >= end) return nullptr;
  const char* p = text;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = (*p == '-');
    ++p;
    // from_chars would accept a '-' of its own, so "+-5" has to be refused here.
    if (p < end && (*p == '+' || *p == '-')) return nullptr;
  }
  T v = 0;
  auto r = std::from_chars(p, end, v, std::chars_format::general);
  // from_chars leaves v alone when the number does not fit but still sets r.ptr to its end, so the
  // text can be examined.
  if (r.ec == std::errc::result_out_of_range) {
    if (!underflows(p, r.ptr)) return nullptr;
    v = 0;
  } else if (r.ec != std::errc()) {
    return nullptr;
  }
  *value = neg ? -v : v;
  return r.ptr;
}

}  // namespace

const char* geom_parse_real(const char* text, const char* end, float* value) {
  return parse_real(text, end, value);
}

const char* geom_parse_real(const char* text, const char* end, double* value) {
  return parse_real(text, end, value);
}

int geom_scan_floats(const char* line, float* out, int count) {
  if (!line) return 0;
  const char* p = line;
  const char* end = line + std::strlen(line);
  int got = 0;
  while (got < count) {
    // Only white space is skipped between numbers: "1,2" yields one number, while "1-2" yields 1
    // and -2.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' ||
                       *p == '\r'))
      ++p;
    const char* next = geom_parse_real(p, end, &out[got]);
    if (!next) break;
    ++got;
    p = next;
  }
  return got;
}

bool geom_read_columns(const std::vector<std::string>& lines, std::size_t first, int n,
                       float* m) {
  for (int i = 0; i < n; ++i) {
    if (first + i >= lines.size()) return false;
    float v[4];
    if (geom_scan_floats(lines[first + i].c_str(), v, n) != n) return false;
    // Stored down a column: a line "1 0 0 5" for column 0 puts 5 in m[12], the x translation.
    for (int r = 0; r < n; ++r) m[4 * r + i] = v[r];
  }
  return true;
}

bool geom_read_lines(const char* file, std::vector<std::string>& lines) {
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // Asked before fclose, after which f may not be used.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return false;
  size_t start = 0;
  // A final line end adds no empty line, but empty lines in between are kept, so line numbers
  // match the file. "a\r\nb" gives "a" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text, start, stop - start);
    start = end + 1;
  }
  return true;
}
