// Coordinate frames: the table of eight frames and the transforms into and
// out of the calculation frame.

#include "partdata/reperes.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/tvrerr.h"
#include "partdata/geometry.h"

namespace {

Repere table[REP_COUNT];
bool initialised = false;

void init_table() {
  for (Repere& r : table) r = Repere{};
  for (int i = 0; i < 3; ++i) {
    mat_identity(table[i].direct);
    mat_identity(table[i].inverse);
  }
  table[0].name = "CAD";
  table[0].flags = REP_DEFINED | REP_LOADED | REP_IDENTITY;
  table[1].name = "MACHINE";
  table[1].flags = REP_DEFINED | REP_IDENTITY;
  table[2].name = "CALCUL";
  table[2].flags = REP_DEFINED;
  initialised = true;
}

Repere* entry(int frame) {
  if (frame < 1 || frame > REP_COUNT) return nullptr;
  if (!initialised) init_table();
  return &table[frame - 1];
}

bool loaded(const Repere* r) { return (r->flags & REP_LOADED) != 0; }

// Sets flag in r when m is the identity, clears it otherwise.
void flag_identity(Repere* r, const float* m, int flag) {
  float id[16];
  mat_identity(id);
  if (mat_equal(id, m))
    r->flags |= flag;
  else
    r->flags &= ~flag;
}

void set_identity_flag(Repere* r) { flag_identity(r, r->direct, REP_IDENTITY); }

void make_identity(Repere* r) {
  mat_identity(r->direct);
  mat_identity(r->inverse);
  r->flags |= REP_DEFINED | REP_LOADED | REP_IDENTITY;
}

// How many numbers (at most 4) the front of line l gives; 0 past the end.
int numbers_on(const std::vector<std::string>& lines, size_t l) {
  if (l >= lines.size()) return 0;
  float v[4];
  return geom_scan_floats(lines[l].c_str(), v, 4);
}

// The older layout: lines 2 to 7 each hold exactly three numbers and no
// later line holds any. A file of the 9-line layout with a damaged line is
// not taken for it.
bool older_layout(const std::vector<std::string>& lines) {
  for (size_t l = 1; l <= 6; ++l)
    if (numbers_on(lines, l) != 3) return false;
  for (size_t l = 7; l < lines.size(); ++l)
    if (numbers_on(lines, l) != 0) return false;
  return true;
}

// Opens and reads a frame file for rep_read4 / rep_read3: -1 without a
// message when it does not exist, "cannot open %s" when it cannot be read.
int frame_lines(const char* file, std::vector<std::string>& lines) {
  if (!file || !file_exists(file)) return -1;
  if (!geom_read_lines(file, lines)) {
    err_warnf("cannot open %s", file);
    return -1;
  }
  return 0;
}

// Shared body of rep_read4 (n = 4) and rep_read3 (n = 3): the direct
// transform from line 2 on, the inverse after it, n lines of n numbers each.
// A file that fails the 9-line layout but has the older one is read as such.
int read_frame(const char* file, int frame, int n) {
  Repere* r = entry(frame);
  if (!r) return -1;
  r->flags &= ~REP_LOADED;
  std::vector<std::string> lines;
  if (frame_lines(file, lines) != 0) return -1;
  float direct[16], inverse[16];
  mat_identity(direct);
  mat_identity(inverse);
  if (!geom_read_columns(lines, 1, n, direct) || !geom_read_columns(lines, 1 + n, n, inverse)) {
    if (n == 4 && older_layout(lines)) return read_frame(file, frame, 3);
    err_warnf("read error %s", file);
    return -1;
  }
  mat_copy(r->direct, direct);
  mat_copy(r->inverse, inverse);
  r->flags |= REP_LOADED;
  set_identity_flag(r);
  return 0;
}

// The name of the workzone's axis-system file, expanded.
std::string machine_file() {
  std::vector<char> buf(PATH_MAX);
  wzfile_name(buf.data(), WZ_TALVOR_AXIS_SYSTEM, nullptr, PATH_MAX);
  return std::string(buf.data());
}

void compute_calc(int frame) {
  Repere* r = entry(frame);
  const Repere* calc = entry(REP_CALCUL);
  mat_mult(r->direct, calc->inverse, r->to_calc);
  mat_mult(calc->direct, r->inverse, r->from_calc);
  flag_identity(r, r->to_calc, REP_CALC_IDENTITY);
}

// Step 1 of rep_combine: frame 2 from the workzone's axis-system file, or
// the identity when there is none.
void ensure_machine() {
  Repere* m = entry(REP_MACHINE);
  if (loaded(m)) return;
  const std::string file = machine_file();
  if (file_exists(file.c_str())) {
    rep_load(REP_MACHINE, file.c_str());
    return;
  }
  make_identity(m);
  m->name = file;
  // Keep frame 2 usable at once when the calculation frame is already there.
  if (loaded(entry(REP_CALCUL))) compute_calc(REP_MACHINE);
}

// Steps 2 and 3 of rep_combine.
void combine_calc(int frame) {
  if (!loaded(entry(REP_CALCUL))) return;
  if (frame == REP_CALCUL) {
    for (int n = REP_COUNT; n >= 1; --n) {
      const Repere* r = entry(n);
      if ((r->flags & REP_DEFINED) && loaded(r)) compute_calc(n);
    }
  } else if (loaded(entry(frame))) {
    compute_calc(frame);
  }
}

// Step 2 of rep_load: fills the entry from the name. 0 or -1.
int read_named(int frame, const char* name) {
  Repere* r = entry(frame);
  if (!name) {
    r->flags &= ~REP_LOADED;
    return -1;
  }
  if (std::strcmp(name, "CAD") == 0 || std::strcmp(name, "CAO") == 0) {
    make_identity(r);
    r->name = name;
    return 0;
  }
  if (std::strcmp(name, "MACHINE") == 0) {
    const std::string file = machine_file();
    if (file_exists(file.c_str())) {
      if (rep_read4(file.c_str(), frame) != 0) return -1;
      r->flags |= REP_DEFINED;
    } else {
      make_identity(r);
      r->name = "MACHINE";
    }
    return 0;
  }
  if (rep_read4(name, frame) != 0) return -1;
  r->flags |= REP_DEFINED;
  return 0;
}

bool bad_count(int count, const float* data) {
  return count < 0 || count > REP_MAX_POINTS || (count > 0 && !data);
}

// Shared body of the transforms: the frame's matrix in the given direction,
// or NULL with the result in *rc when nothing is to be done.
const float* usable(int frame, bool to_calc, int* rc) {
  const Repere* r = entry(frame);
  if (!r) {
    *rc = -1;
    return nullptr;
  }
  if (!loaded(r) || !loaded(entry(REP_CALCUL))) {
    *rc = -1;
    return nullptr;
  }
  *rc = 0;
  if (r->flags & REP_CALC_IDENTITY) return nullptr;
  return to_calc ? r->to_calc : r->from_calc;
}

int one(int frame, float* p, bool to_calc, bool point) {
  int rc;
  const float* m = usable(frame, to_calc, &rc);
  if (!p) return -1;
  if (!m) return rc;
  if (p[0] > REP_MARKER_X) return 0;
  if (point)
    mat_point(p, m, p);
  else
    vec_mat(p, m, p);
  return 0;
}

int many(int frame, int count, float* p, bool to_calc, bool point) {
  if (bad_count(count, p)) return -1;
  int rc;
  const float* m = usable(frame, to_calc, &rc);
  if (!m) return rc;
  for (int i = 0; i < count; ++i) {
    float* q = p + 3 * i;
    if (q[0] >= REP_MARKER_X) continue;
    if (point)
      mat_point(q, m, q);
    else
      vec_mat(q, m, q);
  }
  return 0;
}

int get_calc(int frame, float* m, bool to_calc) {
  const Repere* r = entry(frame);
  if (!r || !m) return -1;
  if (!loaded(r) || !loaded(entry(REP_CALCUL))) {
    mat_identity(m);
    return -1;
  }
  mat_copy(m, to_calc ? r->to_calc : r->from_calc);
  return 0;
}

}  // namespace

int rep_read4(const char* file, int frame) { return read_frame(file, frame, 4); }

int rep_read3(const char* file, int frame) { return read_frame(file, frame, 3); }

int rep_combine(int frame) {
  if (!entry(frame)) return -1;
  if (frame != REP_MACHINE) ensure_machine();
  combine_calc(frame);
  return 0;
}

int rep_load(int frame, const char* name) {
  if (!entry(frame)) return -1;
  if (read_named(frame, name) != 0) return -1;
  return rep_combine(frame);
}

int rep_load_scaled(int frame, double factor, const char* name) {
  Repere* r = entry(frame);
  if (!r) return -1;
  if (factor == 0.0 || !std::isfinite(factor)) {
    // A point divided by this factor would be no position at all.
    r->flags &= ~REP_LOADED;
    return -1;
  }
  if (read_named(frame, name) != 0) return -1;
  if (frame != REP_MACHINE) ensure_machine();
  float s[16], t[16];
  mat_identity(s);
  s[0] = s[5] = s[10] = static_cast<float>(factor);
  mat_mult(r->inverse, s, r->inverse);
  mat_identity(t);
  t[0] = t[5] = t[10] = static_cast<float>(1.0 / factor);
  mat_mult(t, r->direct, r->direct);
  set_identity_flag(r);
  combine_calc(frame);
  return 0;
}

int rep_set(int frame, const float* matrices) {
  Repere* r = entry(frame);
  if (!r || !matrices) return -1;
  mat_copy(r->direct, matrices);
  mat_copy(r->inverse, matrices + 16);
  r->flags |= REP_LOADED | REP_DEFINED;
  set_identity_flag(r);
  return rep_combine(frame);
}

int rep_get_to_calc(int frame, float* m) { return get_calc(frame, m, true); }
int rep_get_from_calc(int frame, float* m) { return get_calc(frame, m, false); }

int rep_to_calc(int frame, float* point) { return one(frame, point, true, true); }
int rep_from_calc(int frame, float* point) { return one(frame, point, false, true); }
int rep_vec_to_calc(int frame, float* vec) { return one(frame, vec, true, false); }
int rep_vec_from_calc(int frame, float* vec) { return one(frame, vec, false, false); }

int rep_pts_to_calc(int frame, int count, float* points) {
  return many(frame, count, points, true, true);
}
int rep_pts_from_calc(int frame, int count, float* points) {
  return many(frame, count, points, false, true);
}
int rep_vecs_to_calc(int frame, int count, float* vecs) {
  return many(frame, count, vecs, true, false);
}
int rep_vecs_from_calc(int frame, int count, float* vecs) {
  return many(frame, count, vecs, false, false);
}

const Repere* rep_entry(int frame) { return entry(frame); }

void reperes_reset() { init_table(); }
