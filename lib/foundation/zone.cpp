// zone.inf: the workzone's typed records, over the record-store engine.
#include "foundation/zone.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/environ.h"
#include "foundation/exitlist.h"
#include "foundation/lock.h"
#include "foundation/recstore.h"
#include "foundation/tvrerr.h"

namespace {

// Keeps the typed records of zone.inf by describing their kinds to a general record store and
// passing the work on to it. One store, made on first use by zs(), receives the kind table, the
// number digits and four callbacks for file names and locking. Callers name a record by kind,
// which is a table index, or by code, which kind_of_code translates. While the store is routed,
// the typed and by-code calls use its in-memory table instead of the file. Results come back
// through *n, where the getters take a positive value as success.
constexpr const char* kText = RS_DESC_TEXT;
constexpr const char* kInt = RS_DESC_INT;
constexpr const char* kReal = RS_DESC_REAL;
constexpr const char* kInt2 = RS_DESC_INT2;

// Two digits and a NUL for the numbered kind, shared by all calls, so a number stays in force
// until another one is set.
char g_number[3] = "00";

// The row index is the kind value, so rows cannot be moved without changing what kinds and codes
// mean. Row 0 is a placeholder that valid_kind refuses, and row 13 is the numbered kind. Code 106
// is row 6, a real.
const RecKind kKinds[] = {
    {"??", RT_NONE, ""},   {"PJ", RT_TEXT, kText}, {"PG", RT_TEXT, kText},
    {"CM", RT_TEXT, kText}, {"SU", RT_TEXT, kText}, {"CN", RT_INT, kInt},
    {"EC", RT_REAL, kReal}, {"TB", RT_INT, kInt},   {"GE", RT_TEXT, kText},
    {"CB", RT_INT2, kInt2}, {"RE", RT_INT2, kInt2}, {"DS", RT_INT, kInt},
    {"CH", RT_INT, kInt},   {"00", RT_TEXT, kText},
};

std::int64_t g_lock_time = 0;  // modification time of the lock we hold
bool g_exit_registered = false;
// While this is false, zone_dir looks up the environment variable on each call and ignores g_dir.
bool g_dir_set = false;
std::string g_dir;

// The expanded name "<dir>/zone<suffix>".
int zone_file(const char* suffix, std::string& out) {
  // The directory is asked for at each call, so a change takes effect the next time a name is
  // built.
  return rs_expand_name(std::string(zone_dir()) + "/zone" + suffix, out);
}

void zone_locks_exit() {
  // Zero means that no lock is held. Clearing it below makes a second call do nothing, which
  // matters because this runs both from the exit list and from zone_exit.
  if (g_lock_time != 0) {
    std::string name;
    if (zone_file(".lck", name) == 0) {
      int st = 0;
      lock_release(name.c_str(), &st);
    }
    g_lock_time = 0;
  }
}

int zone_names(RecStore& s, int) {
  // The exit routines are registered when the store first asks for its names, and the flag keeps
  // them from being registered twice.
  if (!g_exit_registered) {
    exit_register(EXIT_ZONE, &zone_exit);
    exit_register(EXIT_LOCKS, &zone_locks_exit);
    g_exit_registered = true;
  }
  int st = zone_file(".inf", s.file_name);
  if (st) return st;
  return zone_file(".lck", s.lock_name);
}

void zone_take_lock(RecStore& s, int) {
  // A lock that still carries our time is reused without being acquired again.
  if (lock_still_mine(s.lock_name.c_str(), g_lock_time)) {
    s.lock_ok = true;
    return;
  }
  int st = 0;
  std::int64_t t = lock_acquire(s.lock_name.c_str(), &st);
  // A lock that was not taken is never remembered as ours.
  s.lock_ok = st == LOCK_TAKEN || st == LOCK_TAKEN_STALE;
  g_lock_time = s.lock_ok ? t : 0;
}

bool zone_lock_mine(RecStore& s, int) {
  // Asks about the lock file itself instead of relying on lock_ok, which only records how the last
  // attempt ended.
  return lock_still_mine(s.lock_name.c_str(), g_lock_time) != 0;
}

void zone_drop_lock(RecStore& s, int) {
  // An empty name means that none has been built yet, so there is nothing to release; the
  // remembered state is cleared all the same.
  if (!s.lock_name.empty()) {
    int st = 0;
    lock_release(s.lock_name.c_str(), &st);
  }
  g_lock_time = 0;
  s.lock_ok = false;
}

RecStore& zs() {
  // A local static is built at the first call, so the store does not depend on the order in which
  // globals are initialised.
  static RecStore& s =
      rs_make_store(kKinds, static_cast<int>(sizeof kKinds / sizeof kKinds[0]), g_number, false,
                    {&zone_names, &zone_take_lock, &zone_lock_mine, &zone_drop_lock});
  return s;
}

bool valid_kind(int kind) { return kind >= 1 && kind <= ZONE_NUM; }

// The kind a by-code number addresses (writing the digits of a numbered
// record first); -1 for a negative code.
int kind_of_code(int code) {
  // Codes 101 to 113 map straight to kinds 1 to 13 and leave the current number alone. Others
  // select the numbered kind by their last two digits: 7 and 207 both set number 7, and 114 sets
  // 14. The negative test comes before the number is set, so a refused code changes nothing.
  if (code >= 101 && code <= 113) return code - 100;
  if (code < 0) return -1;
  rs_set_number(zs(), code % 100);
  return ZONE_NUM;
}

int mem_code(int kind) { return rs_kind_code(zs(), kind); }

// The table read of the in-memory mode into a caller's buffer.
int mem_read(int* n, int code, void* buffer, int size) {
  return rs_mem_read(zs(), n, code, buffer, size, true);
}

int get_fixed(int kind, int* n, void* value, int size) {
  if (!valid_kind(kind)) {
    *n = WF_SYNTAX;
    return *n;
  }
  RecStore& s = zs();
  // The in-memory table is addressed by code and the file by kind, hence the translation on this
  // branch only.
  if (s.routed()) {
    mem_read(n, mem_code(kind), value, size);
    return *n;
  }
  return rs_get_fixed(s, 0, kind, n, value, size);
}

int put_value(int kind, int* n, const void* value, int length) {
  if (!valid_kind(kind)) {
    *n = WF_SYNTAX;
    return *n;
  }
  RecStore& s = zs();
  if (s.routed()) {
    // Only an entry really written keeps a file that holds no record.
    if (rs_mem_put(s, n, mem_code(kind), value, length) > 0) s.written = true;
    return *n;
  }
  // The kind's type decides how the value is turned into bytes for the file.
  return rs_put(s, 0, kind, n, rs_value_bytes(kKinds[kind].type, value, length));
}

}  // namespace

// ---- Typed operations.

int zone_get_str(int kind, int* n, char* buffer, int size) {
  // A kind that does not hold text is refused before anything is read into the buffer.
  if (!valid_kind(kind) || kKinds[kind].type != RT_TEXT) {
    *n = WF_SYNTAX;
    return *n;
  }
  RecStore& s = zs();
  if (s.routed()) {
    mem_read(n, mem_code(kind), buffer, size);
    return *n;
  }
  return rs_get_text(s, 0, kind, n, buffer, size);
}

int zone_get_int(int kind, int* n, int* value) {
  std::int32_t v = 0;
  get_fixed(kind, n, &v, 4);
  // The caller's variable is written only on success, so a default placed there beforehand
  // survives a failure. The real and two-integer getters do the same.
  if (*n > 0) *value = v;
  return *n;
}

int zone_get_real(int kind, int* n, float* value) {
  float v = 0;
  get_fixed(kind, n, &v, 4);
  if (*n > 0) *value = v;
  return *n;
}

int zone_get_2int(int kind, int* n, int* first, int* second) {
  std::int32_t v[2] = {0, 0};
  // The pair is stored as one value of two 32-bit integers, 8 bytes in all.
  get_fixed(kind, n, v, 8);
  if (*n > 0) {
    *first = v[0];
    *second = v[1];
  }
  return *n;
}

int zone_put_str(int kind, int* n, const char* text, int length) {
  return put_value(kind, n, text, length);
}

int zone_put_int(int kind, int* n, int value) {
  std::int32_t v = value;
  return put_value(kind, n, &v, 4);
}

int zone_put_real(int kind, int* n, float value) { return put_value(kind, n, &value, 4); }

int zone_put_2int(int kind, int* n, int first, int second) {
  std::int32_t v[2] = {first, second};
  return put_value(kind, n, v, 8);
}

int zone_delete(int* n, int kind) {
  if (!valid_kind(kind)) {
    *n = WF_SYNTAX;
    return *n;
  }
  RecStore& s = zs();
  if (s.routed()) return rs_mem_delete(s, n, mem_code(kind));
  return rs_delete(s, 0, n, kind);
}

// ---- By-code operations.

int zone_get(int* n, int code, char* buffer, int size) {
  // The result is the number of bytes delivered, while success or failure is told by *n. For a
  // numbered record this call also sets the current number.
  int kind = kind_of_code(code);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return 0;
  }
  RecType type = kKinds[kind].type;
  if (type == RT_TEXT) {
    zone_get_str(kind, n, buffer, size);
    return *n > 0 ? rs_text_length(buffer, size) : 0;
  }
  int width = rs_fixed_size(type);
  if (zs().routed()) {
    int len = mem_read(n, mem_code(kind), buffer, size);
    return *n > 0 ? len : 0;
  }
  // Eight bytes hold the widest fixed value, a pair of integers. Reading into this holder first
  // means that a buffer that is too small stays untouched: code 109 with a 4-byte buffer gives
  // WF_TOOSMALL.
  unsigned char holder[8] = {};
  get_fixed(kind, n, holder, width);
  if (*n <= 0) return 0;
  if (size < width) {
    *n = WF_TOOSMALL;
    return 0;
  }
  std::memcpy(buffer, holder, static_cast<size_t>(width));
  return width;
}

int zone_get_f(int* n, const int* code, char* buffer, int len) {
  int vlen = zone_get(n, *code, buffer, len);
  // A failed read counts as length 0, so the caller gets a field of blanks and not leftover bytes.
  rs_blank_pad(buffer, *n <= 0 ? 0 : vlen, len);
  return vlen;
}

int zone_put_f(int* n, const int* code, const void* value, int length) {
  int kind = kind_of_code(*code);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return *n;
  }
  return put_value(kind, n, value, length);
}

int zone_put(int* n, int code, const void* value) {
  // A negative code gives kind -1, which must be tested before the table is indexed. It gets
  // length 0 here and is refused by zone_put_f, which translates the code again.
  int kind = kind_of_code(code);
  // Only a text is measured; other values have their own size.
  int length = kind >= 0 && kKinds[kind].type == RT_TEXT
                   ? static_cast<int>(std::strlen(static_cast<const char*>(value)))
                   : 0;
  return zone_put_f(n, &code, value, length);
}

int zone_delete_code(int* n, int code) {
  RecStore& s = zs();
  // Code -1 addresses the whole store, so it is handled before kind_of_code, which would refuse it
  // as negative.
  if (code == -1) {
    if (s.routed()) return rs_mem_delete(s, n, -1);
    *n = rs_remove(s, 0);
    return *n;
  }
  int kind = kind_of_code(code);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return *n;
  }
  return zone_delete(n, kind);
}

int zone_next_code(int* n, int code) {
  int kind = kind_of_code(code);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return *n;
  }
  RecStore& s = zs();
  if (s.routed()) return rs_mem_next_code(s, n, mem_code(kind));
  return rs_next_kind(s, 0, n, kind);
}

int zone_length(int* n, int* length) {
  RecStore& s = zs();
  if (s.routed()) return rs_mem_length(s, n, length);
  return rs_length(s, 0, n, length);
}

int zone_find_free(int kind, int* room, int* n, int mark) {
  // Kinds and codes are both accepted: 105 becomes 5, and 100 becomes 0. The in-memory search
  // expects 100 where the file search expects 0, so that value is turned back below.
  if (kind > 100) kind -= 100;
  if (kind == 100) kind = 0;
  RecStore& s = zs();
  if (s.routed()) return rs_mem_find_free(s, kind == 0 ? 100 : mem_code(kind), room, n);
  return rs_find_free(s, 0, kind, room, n, mark);
}

int zone_next(int kind, int* n, int* status) { return rs_next(zs(), kind, n, status); }

// ---- Access control.

int zone_open(int* status) { return rs_open(zs(), 0, status) ? 0 : *status; }

int zone_close(int* status) { return rs_close(zs(), status); }

int zone_keep(int* status) { return rs_keep(zs(), 0, status); }
int zone_keep_f(int* status) { return zone_keep(status); }

int zone_unkeep(int* status) { return rs_unkeep(zs(), status); }
int zone_unkeep_f(int* status) { return zone_unkeep(status); }

void zone_exit() {
  // The store finishes first, so that the lock is still held during whatever it has left to do.
  rs_exit(zs());
  zone_locks_exit();
}

int zone_dir_set(const char* dir) {
  // Null is stored as an empty text that still counts as set; only zone_dir_reset goes back to the
  // environment variable.
  g_dir = dir ? dir : "";
  g_dir_set = true;
  return static_cast<int>(g_dir.size());
}

const char* zone_dir() {
  // This pointer refers to the text kept here and is good only until the directory is next set or
  // reset. Without a set directory, a missing or empty variable gives the current directory.
  if (g_dir_set) return g_dir.c_str();
  const char* v = getvar("TVRZONE");
  return v && *v ? v : ".";
}

int zone_dir_reset() {
  g_dir_set = false;
  const char* v = getvar("TVRZONE");
  // The copy serves to return the length of the directory now in force; zone_dir reads the
  // variable again.
  g_dir = v && *v ? v : ".";
  return static_cast<int>(g_dir.size());
}

int zone_dir_is_set() { return g_dir_set ? 1 : 0; }

int zone_expand(char* name, int size, const char* suffix) {
  // A null suffix gives the plain name ending in "/zone".
  return rs_expand_name(std::string(zone_dir()) + "/zone" + (suffix ? suffix : ""), name, size);
}

// ---- Per-kind wrappers.

#define ZONE_TEXT_KIND_DEF(k, K)                                              \
  int zone_get_##k(int* n, char* buffer, int size) {                          \
    return zone_get_str(K, n, buffer, size);                                  \
  }                                                                           \
  int zone_get_##k##_f(int* n, char* buffer, int len) {                       \
    zone_get_str(K, n, buffer, len);                                          \
    rs_blank_pad(buffer, *n <= 0 ? 0 : rs_text_length(buffer, len), len);          \
    return *n;                                                                \
  }                                                                           \
  int zone_put_##k##_f(int* n, const char* text, int len) {                   \
    return zone_put_str(K, n, text, len);                                     \
  }                                                                           \
  int zone_put_##k(int* n, const char* text) {                                \
    return zone_put_str(K, n, text, static_cast<int>(std::strlen(text)));     \
  }                                                                           \
  int zone_del_##k(int* n) { return zone_delete(n, K); }
// Each line makes a getter and a putter for NUL-terminated texts, the same pair for blank-padded
// fields (_f), and a delete. The _f getter returns *n, unlike zone_get_f, which returns the
// length.
ZONE_TEXT_KIND_DEF(pj, ZONE_PJ)
ZONE_TEXT_KIND_DEF(pg, ZONE_PG)
ZONE_TEXT_KIND_DEF(cm, ZONE_CM)
ZONE_TEXT_KIND_DEF(su, ZONE_SU)
ZONE_TEXT_KIND_DEF(ge, ZONE_GE)
#undef ZONE_TEXT_KIND_DEF

#define ZONE_INT_KIND_DEF(k, K)                                                  \
  int zone_get_##k(int* n, int* value) { return zone_get_int(K, n, value); }     \
  int zone_put_##k(int* n, const int* value) { return zone_put_int(K, n, *value); } \
  int zone_del_##k(int* n) { return zone_delete(n, K); }
ZONE_INT_KIND_DEF(cn, ZONE_CN)
ZONE_INT_KIND_DEF(tb, ZONE_TB)
ZONE_INT_KIND_DEF(ds, ZONE_DS)
ZONE_INT_KIND_DEF(ch, ZONE_CH)
#undef ZONE_INT_KIND_DEF

int zone_get_ec(int* n, float* value) { return zone_get_real(ZONE_EC, n, value); }
int zone_put_ec(int* n, const float* value) { return zone_put_real(ZONE_EC, n, *value); }
int zone_del_ec(int* n) { return zone_delete(n, ZONE_EC); }

// Both integers travel as one value, so replacing one of them means passing the other again.
#define ZONE_2INT_KIND_DEF(k, K)                                     \
  int zone_get_##k(int* n, int* first, int* second) {                \
    return zone_get_2int(K, n, first, second);                       \
  }                                                                  \
  int zone_put_##k(int* n, const int* first, const int* second) {    \
    return zone_put_2int(K, n, *first, *second);                     \
  }                                                                  \
  int zone_del_##k(int* n) { return zone_delete(n, K); }
ZONE_2INT_KIND_DEF(cb, ZONE_CB)
ZONE_2INT_KIND_DEF(re, ZONE_RE)
#undef ZONE_2INT_KIND_DEF

// ---- MemZone mode.

int memzone_on(int* status) { return rs_mem_on(zs(), 0, status); }
int memzone_off(int* status) { return rs_mem_off(zs(), status); }
int memzone_load(int* status) { return rs_mem_load(zs(), status); }
int memzone_flush(int* status) { return rs_mem_flush(zs(), status); }
int memzone_free(int* status) { return rs_mem_free(zs(), status); }

namespace {
// Table code of a by-code number given to the MemZone calls: 113 is the
// numbered kind under its current number, 114 and above the numbered
// record code mod 100 (the table keeps numbered records under 0 to 99).
int table_code(int code) {
  // Unlike kind_of_code, this never changes the current number. With number 7 current, 113 gives
  // 7; 214 gives 14, and 105 stays 105. A negative code passes through unchanged.
  if (code == 113) return rs_current_number(zs());
  if (code > 113) return code % 100;
  return code;
}
}  // namespace

int memzone_get(int* n, int code, char* buffer, int size) {
  // The table is addressed directly here, without the routed test that the zone_ calls make.
  return mem_read(n, table_code(code), buffer, size);
}

int memzone_get_f(int* n, const int* code, char* buffer, int len) {
  int vlen = memzone_get(n, *code, buffer, len);
  rs_blank_pad(buffer, *n <= 0 ? 0 : vlen, len);
  return vlen;
}

int memzone_put(int* n, int code, const void* value, int length) {
  return rs_mem_put(zs(), n, table_code(code), value, length);
}

int memzone_delete(int* n, int code) { return rs_mem_delete(zs(), n, table_code(code)); }

void zone_dump() {
  // The heading counts the entries of the in-memory table, not the records in the file.
  std::printf("\nzone.inf : %d records\n\n", static_cast<int>(zs().table.size()));
  rs_mem_dump(zs());
}
