/*
 * Reads and writes polylines of 3-D points as records, and measures, copies and thins points held
 * in caller arrays. The section readers are thin wrappers over read_section that differ in filter,
 * record form and storing position; read_file calls it repeatedly and notes where each section
 * starts. The writers and some array routines walk an inclusive range in either direction. Readers
 * and writers that take a unit number do not open it themselves.
 */
#include "numeric/section.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/forfile.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"
#include "foundation/wfbdel.h"
#include "numeric/mrmove.h"
#include "numeric/point.h"
#include "numeric/trterror.h"
#include "partdata/saturate.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)section\t1.1 12/26/26 TALVOR";

// Unit of the whole-file readers.
constexpr int kFileUnit = 10;
// Serves both as the coordinates of a written separator and as the "no point kept yet" start value
// of the duplicate filter.
constexpr float kFar = 99999.0f;

// Entry k (from 1) of a caller's table, after the table check.
template <typename T>
T* entry(std::span<T> table, int k, const char* routine, const char* name) {
  const int rlen = static_cast<int>(std::strlen(routine));
  const int nlen = static_cast<int>(std::strlen(name));
  // Handled apart from tabchk, which is given just the upper limit.
  if (k < 1) {
    static const char msg[] = "Table overflow, index=% < min=1";
    errfa1(routine, rlen, msg, static_cast<int>(sizeof msg - 1), &k);
  }
  const size_t sz = table.size();
  // tabchk takes the room as an int, so a larger table is treated as INT_MAX entries instead of
  // wrapping to a wrong size.
  const int room = sz > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(sz);
  tabchk(routine, rlen, name, nlen, &room, &k);
  return table.data() + (static_cast<size_t>(k) - 1);
}

// The choices in which the section readers differ; routine is the name shown when an index check
// stops the run.
struct Reader {
  bool filter;      // duplicate filter
  bool text;        // list-directed text unit
  const char* routine;
};

// What one read_section call found. any and last_z also follow separators and filtered points, so
// they can be set while n is 0.
struct Result {
  int n = 0;
  bool any = false;   // a record was read
  float last_z = 0;   // z of the last record read
};

// One section from the unit, stored from point *pos on.
Result read_section(const Reader& r, int unit, std::span<float> points, int* pos, int* end) {
  Result res;
  // Reset on each call, so the filter does not compare across sections. A point has x of at most
  // 99998, at least 1 away from 99999, so the first point passes the filter.
  float last[3] = {kFar, kFar, kFar};
  for (;;) {
    float x = 0, y = 0, z = 0;
    // Catch::All turns the end of the file and read errors alike into a nonzero status; values
    // from such a record are not stored, but points stored earlier still count.
    const int st = r.text ? (recio::read(unit) >> x >> y >> z).end(recio::Catch::All)
                          : (recio::read_unf(unit) >> x >> y >> z).end(recio::Catch::All);
    if (st != 0) {
      *end = 1;
      return res;
    }
    res.any = true;
    res.last_z = z;
    if (x > SECTION_SEPARATOR_X) {
      // Leading or repeated separators do not produce empty sections.
      if (res.n == 0) continue;
      return res;
    }
    if (r.filter) {
      const float dx = x - last[0], dy = y - last[1], dz = z - last[2];
      // The distance is taken to the last kept point, so small steps add up: with x at 0, 0.004,
      // 0.008 and 0.012, the two middle points are dropped and the last is kept (0.000144 >
      // 0.0001). The negated test also drops points with a NaN coordinate.
      if (!(dx * dx + dy * dy + dz * dz > 0.0001f)) continue;
    }
    // The room is checked here, after the filter, so dropped duplicates need no space in the
    // array.
    float* p = pt_at(points, *pos, r.routine);
    p[0] = last[0] = x;
    p[1] = last[1] = y;
    p[2] = last[2] = z;
    ++res.n;
    ++*pos;
  }
}

void read_file(const char* name, int namelen, bool header, std::span<float> points, std::span<int> start,
               int* count, const char* routine) {
  const int unit = kFileUnit;
  const int mode = 1;
  int st = 0;
  openuf(&unit, name, namelen, &mode, &st);
  if (header) {
    float h1 = 0, h2 = 0;
    recio::read_unf(unit) >> h1 >> h2;  // a missing header ends the run
  }
  *entry(start, 1, routine, "start") = 1;
  // next runs on through all sections. Sections of 3 and 2 points give start = 1, 4, 6 and count
  // 2, so start needs one entry more than there are sections.
  int next = 1, end = 0, k = 1;
  const Reader r{true, false, routine};
  do {
    const Result res = read_section(r, unit, points, &next, &end);
    // Nothing but separators was left before the end, so no section is counted. A last section
    // without a closing separator has n > 0 and is counted before end stops the loop.
    if (res.n == 0) break;
    ++k;
    *entry(start, k, routine, "start") = next;
  } while (end == 0);
  *count = k - 1;
  recio::close(unit);
}

void write_points(int unit, std::span<const float> points, int first, int last, const char* routine) {
  const int step = last < first ? -1 : 1;
  // The end test follows the write, so first = last writes one point and no range is empty: 5 to 3
  // writes 5, 4, 3.
  for (int k = first;; k += step) {
    const float* p = pt_at(points, k, routine);
    recio::write_unf(unit) << p[0] << p[1] << p[2];
    if (k == last) break;
  }
}

// Distance in the XY plane; z takes no part.
float xy_dist(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1];
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void lecsec(const int* unit, std::span<float> points, int* n, int* end) {
  set_tvrsccs(sccs_id);
  int pos = 1;
  *n = read_section(Reader{false, false, "lecsec"}, *unit, points, &pos, end).n;
}

void lecsecd(const int* unit, std::span<float> points, int* n, int* next, int* end) {
  *n = read_section(Reader{true, false, "lecsecd"}, *unit, points, next, end).n;
}

void lecsec1(const int* unit, std::span<float> points, int* n, int* end) {
  int pos = 1;
  *n = read_section(Reader{true, false, "lecsec1"}, *unit, points, &pos, end).n;
}

void lecsecs(const int* unit, std::span<float> points, int* n, int* end, int* orientation) {
  int pos = 1;
  // The record that ended the section is the last one read, so a closing separator with z = -1
  // gives orientation -1.
  const Result r = read_section(Reader{true, false, "lecsecs"}, *unit, points, &pos, end);
  *n = r.n;
  *orientation = r.any ? saturate_trunc(r.last_z) : 0;
}

void lecsect(const int* unit, std::span<float> points, int* n, int* end) {
  int pos = 1;
  *n = read_section(Reader{true, true, "lecsect"}, *unit, points, &pos, end).n;
}

void lecfsec(const char* name, int namelen, std::span<float> points, std::span<int> start, int* count) {
  read_file(name, namelen, true, points, start, count, "lecfsec");
}

void lecfsc0(const char* name, int namelen, std::span<float> points, std::span<int> start, int* count) {
  read_file(name, namelen, false, points, start, count, "lecfsc0");
}

void ecrsec(const int* unit, std::span<const float> points, const int* first, const int* last) {
  write_points(*unit, points, *first, *last, "ecrsec");
}

void ecrsecf(const int* unit, std::span<const float> points, const int* first, const int* last) {
  write_points(*unit, points, *first, *last, "ecrsecf");
  recio::write_unf(*unit) << kFar << kFar << kFar;
}

void ecrsecd(const int* unit, std::span<const float> points, const int* first, const int* last, int* rec) {
  const int step = *last < *first ? -1 : 1;
  // With rec = 7, points 3 to 5 go to records 7, 8 and 9, and rec is left at 10, ready for a
  // following call.
  for (int k = *first;; k += step) {
    const float* p = pt_at(points, k, "ecrsecd");
    recio::write_unf(*unit, *rec) << p[0] << p[1] << p[2];
    ++*rec;
    if (k == *last) break;
  }
}

void opnsec(const int* unit, const char* name, int namelen, const int* mode, int* status) {
  const std::string file = textfield::str(name, namelen);
  if (*mode == 2) {
    int st = 0;
    wfbdel(name, namelen, &st);
    recio::open(*unit, file, recio::FileStatus::Replace, recio::Access::Sequential, recio::Form::Unformatted, 0,
                recio::OnFail::Stop);
    *status = 0;
    return;
  }
  // The tests run left to right, so an open is tried only for a nonempty name that exists. An
  // existing file that fails to open also reports WF_NOFILE.
  if (file.empty() || !recio::exists(file) ||
      recio::open(*unit, file, recio::FileStatus::Old, recio::Access::Sequential, recio::Form::Unformatted) !=
          recio::IO_OK) {
    recio::close(*unit);
    *status = WF_NOFILE;
    return;
  }
  recio::rewind(*unit);
  *status = 0;
}

void rensec(const char* oldname, int oldlen, const char* newname, int newlen, int* status) {
  constexpr int kRoom = PATH_MAX + 1;
  std::vector<char> from(kRoom, ' '), to(kRoom, ' ');
  resolve_name_f(oldname, oldlen, from.data(), kRoom, status);
  if (*status != 0) return;
  int st = 0;
  resolve_name_f(newname, newlen, to.data(), kRoom, &st);
  // Other statuses of the new name are let through, because a target that does not exist yet is a
  // normal case.
  if (st == WF_TOOSMALL || st == WF_TOOLONG) {
    *status = st;
    return;
  }
  // The blank-filled buffers go over at full length; mrmove cuts the padding.
  mrmove(from.data(), kRoom, to.data(), kRoom);
  *status = 0;
}

int nomfic(const char* dir, int dirlen, const char* base, int baselen, const int* number, const char* ext,
           int extlen, char* result, int resultlen) {
  // The longest int, -2147483648, takes 11 characters.
  char num[12];
  itoch(number, num, sizeof num);
  std::string s(textfield::view(dir, dirlen));
  s += '/';
  s += textfield::view(base, baselen);
  s += textfield::view(num, sizeof num);
  // The extension keeps its trailing blanks, unlike the other parts. "out", "sec", 12 and ".dat"
  // give "out/sec12.dat".
  if (lenstr(ext, extlen) > 0) s.append(ext, static_cast<size_t>(extlen));
  if (!textfield::store(result, resultlen, s)) {
    if (result && resultlen > 0) std::memset(result, ' ', static_cast<size_t>(resultlen));
    return WF_TOOSMALL;
  }
  return 0;
}

void pasdir(const int* first, const int* last, int* step) { *step = *last < *first ? -1 : 1; }

void modlec(const int* mode, int* result) { *result = (*mode == 1 || *mode == 2) ? 1 : 2; }

void copsec(std::span<const float> src, const int* first, const int* last, std::span<float> dst, int* next) {
  // Points are copied one at a time in range order. Within one array, moving 3..5 to 1 is
  // therefore sound, while moving 1..3 to 2 would read points already overwritten.
  const int step = *last < *first ? -1 : 1;
  for (int k = *first;; k += step) {
    const float* s = pt_at(src, k, "copsec");
    float* d = pt_at(dst, *next, "copsec");
    const float x = s[0], y = s[1], z = s[2];
    d[0] = x;
    d[1] = y;
    d[2] = z;
    ++*next;
    if (k == *last) break;
  }
}

void longsec(std::span<const float> points, const int* n, float* length) {
  float sum = 0.0f;
  // Checking the highest index once covers the plain pointer steps below, which reach point n at
  // most.
  if (*n > 1) pt_check(points, *n, "longsec");
  for (int k = 1; k < *n; ++k) {
    const float* a = points.data() + 3 * (k - 1);
    const float* b = a + 3;
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    sum += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  *length = sum;
}

void abscur(std::span<const float> points, const int* first, const int* last, std::span<float> lengths) {
  *entry(lengths, 1, "abscur", "lengths") = 0.0f;
  // Runs upward only: with last <= first just the leading 0 is stored. Otherwise lengths needs
  // last - first + 1 entries.
  for (int k = 1; k <= *last - *first; ++k) {
    const float* a = pt_at(points, *first + k - 1, "abscur");
    const float* b = pt_at(points, *first + k, "abscur");
    // Entry k was checked and filled in the previous round, or before the loop for k = 1.
    const float prev = lengths[static_cast<size_t>(k) - 1];
    *entry(lengths, k + 1, "abscur", "lengths") = prev + xy_dist(a, b);
  }
}

void distxy(const float* ref, std::span<const float> points, const int* first, const int* last,
            std::span<float> distances) {
  // A range with last < first stores nothing.
  for (int k = 1; k <= *last - *first + 1; ++k) {
    const float* p = pt_at(points, *first + k - 1, "distxy");
    *entry(distances, k, "distxy", "distances") = xy_dist(ref, p);
  }
}

void minmaxz(std::span<const float> points, const int* first, const int* last, float* zmin, float* zmax) {
  const int step = *last < *first ? -1 : 1;
  // Starting from a real point avoids artificial limits; a single point gives zmin = zmax.
  float lo = pt_at(points, *first, "minmaxz")[2];
  float hi = lo;
  for (int k = *first;; k += step) {
    const float z = pt_at(points, k, "minmaxz")[2];
    if (z < lo) lo = z;
    if (z > hi) hi = z;
    if (k == *last) break;
  }
  *zmin = lo;
  *zmax = hi;
}

void setz(std::span<float> points, const int* n, const float* z) {
  for (int k = 1; k <= *n; ++k) pt_at(points, k, "setz")[2] = *z;
}

void compsec(std::span<float> points, int* n) {
  if (*n <= 1) return;
  pt_check(points, *n, "compsec");
  // kept is below k whenever a point is moved, so writing slot kept + 1 never overwrites a point
  // still to be read. With x at 0, 0.005 and 0.02, the second is dropped, the third moves to slot
  // 2 and n becomes 2.
  int kept = 1;
  for (int k = 2; k <= *n; ++k) {
    const float* p = points.data() + 3 * (k - 1);
    float* q = points.data() + 3 * (kept - 1);
    const float m = std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]);
    if (m > 0.01f) {
      ++kept;
      float* d = points.data() + 3 * (kept - 1);
      const float x = p[0], y = p[1], z = p[2];
      d[0] = x;
      d[1] = y;
      d[2] = z;
    }
  }
  *n = kept;
}
