// Tool path journals over the record-store engine: the same record form,
// access rules, keep and in-memory modes as zone.inf, one journal per tool
// path, each with its own lock file.
#include "foundation/journal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/crenom.h"
#include "foundation/exitlist.h"
#include "foundation/lock.h"
#include "foundation/recstore.h"
#include "foundation/tvrerr.h"
#include "foundation/zone.h"

namespace {

constexpr const char* kText = RS_DESC_TEXT;
constexpr const char* kInt2 = RS_DESC_INT2;
constexpr const char* kPP = RS_DESC_PP;
// Upper bound on tool paths with a lock slot of their own; once all are taken, journal_lock reuses
// slot 0 for the next one.
constexpr int kSlots = 999;

// Two digits and the NUL. The store gets this buffer at creation, so it must outlive the store.
char g_number[3] = "00";

// The order must match JournalKind, because put_value and journal_get index this table directly by
// kind: kKinds[JOURNAL_CO], entry 4, has to be "CO".
const RecKind kKinds[] = {
    {"??", RT_NONE, ""},    {"PP", RT_PP, kPP},     {"IP", RT_TEXT, kText},
    {"ER", RT_TEXT, kText}, {"CO", RT_INT2, kInt2}, {"CS", RT_INT2, kInt2},
    {"CR", RT_INT2, kInt2}, {"00", RT_TEXT, kText},
};

// One lock per tool path. A slot can belong to a tool path without holding its lock: name is then
// empty or time is 0.
struct LockSlot {
  int t = -1;  // tool path, -1 free
  std::string name;
  // Time stamp lock_still_mine compares to tell our lock from another holder's; 0 when no lock was
  // obtained.
  std::int64_t time = 0;
  int status = 0;
};

// Kept for the whole process: the exit handlers use it after static
// objects made during the run are gone.
std::vector<LockSlot>& slots() {
  static auto* s = new std::vector<LockSlot>(kSlots);
  return *s;
}

// Set by the first journal_names call, so the two exit handlers are registered once, and only in a
// process that uses journals.
bool g_exit_registered = false;

// Releases a lock file by name; nothing for an empty name.
void release_lock(const std::string& name) {
  if (name.empty()) return;
  int st = 0;
  lock_release(name.c_str(), &st);
}

// Releases every journal lock still held (exit handler, last stage).
void journal_locks_exit() {
  for (LockSlot& sl : slots()) {
    if (sl.t == -1) continue;
    release_lock(sl.name);
    sl = LockSlot();
  }
}

int copy_out(const std::string& v, char* name, int size) {
  // Counts the terminating NUL, so a 10-character name needs size 11. A refused name leaves the
  // target untouched.
  if (size <= 0 || v.size() + 1 > static_cast<size_t>(size)) return WF_TOOLONG;
  std::memcpy(name, v.c_str(), v.size() + 1);
  return 0;
}

int build_file_name(int t, std::string& out) {
  return rs_expand_name(std::string(zone_dir()) + "/" + tool_basename(t, ".inf"), out);
}

// The number goes in undivided: tool path 2 with m = 1 is t = 10002 and gives "outil10002.lck" in
// the workzone.
int build_lock_name(int t, std::string& out) {
  return rs_expand_name(std::string(zone_dir()) + "/outil" + std::to_string(t) + ".lck", out);
}

// Store callback that fills in both names for tool path t. The lock name is not built when the
// file name fails, so the first bad status is the one reported.
int journal_names(RecStore& s, int t) {
  if (!g_exit_registered) {
    exit_register(EXIT_JOURNALS, &journal_exit);
    exit_register(EXIT_LOCKS, &journal_locks_exit);
    g_exit_registered = true;
  }
  int st = build_file_name(t, s.file_name);
  if (st) return st;
  return build_lock_name(t, s.lock_name);
}

// Linear search for the first match. slot_of(-1) finds a free slot, since -1 marks one. The
// pointers stay valid because the table keeps the size it was created with.
LockSlot* slot_of(int t) {
  for (LockSlot& sl : slots())
    if (sl.t == t) return &sl;
  return nullptr;
}

// Store callback. Success is read back from the slot: lock_ok becomes true only if journal_lock
// left a nonzero time there.
void journal_take_lock(RecStore& s, int t) {
  journal_lock(t);
  LockSlot* sl = slot_of(t);
  s.lock_ok = sl && sl->time != 0;
}

bool journal_lock_mine(RecStore&, int t) {
  LockSlot* sl = slot_of(t);
  if (!sl) sl = &slots()[0];
  return !sl->name.empty() && lock_still_mine(sl->name.c_str(), sl->time) != 0;
}

void journal_drop_lock(RecStore& s, int t) {
  journal_unlock(t);
  s.lock_ok = false;
}

// The single store behind every journal function, made on first use. The callbacks are passed in
// the order names, take lock, check lock, drop lock.
RecStore& js() {
  static RecStore& s = rs_make_store(
      kKinds, static_cast<int>(sizeof kKinds / sizeof kKinds[0]), g_number, true,
      {&journal_names, &journal_take_lock, &journal_lock_mine, &journal_drop_lock});
  return s;
}

bool valid_kind(int kind) { return kind >= 1 && kind <= JOURNAL_NUM; }

// The kind a by-code number addresses; -1 for codes that are refused (107
// unless allowed, negative codes).
int kind_of_code(int code, bool allow_107) {
  if (code >= 101 && code <= 106) return code - 100;
  if (code == 107) return allow_107 ? JOURNAL_NUM : -1;
  if (code < 0) return -1;
  // Side effect: the code's last two digits become the store's current number. Code 205 selects
  // number 5 and returns JOURNAL_NUM, while 103 returns kind 3 and leaves the number alone.
  rs_set_number(js(), code % 100);
  return JOURNAL_NUM;
}

// In-memory operations belong to one tool path's table: another tool path
// first writes the table back and loads its own.
bool routed(int t) {
  RecStore& s = js();
  if (!s.routed()) return false;
  // The table holds another tool path's records, so it must be swapped before t is served;
  // otherwise t would read and change the wrong journal.
  if (s.table_t != t) {
    int st = 0;
    // With the mode switched on, leaving and re-entering it does the swap. Otherwise the table is
    // freed, and t's journal is loaded only if it could be kept open.
    if (s.mode_on) {
      rs_mem_off(s, &st);
      rs_mem_on(s, t, &st);
    } else {
      rs_mem_free(s, &st);
      if (rs_keep(s, t, &st)) rs_mem_load(s, &st);
    }
  }
  // Asked again because the swap may have ended in-memory operation. The statuses collected in st
  // go no further, so callers learn the outcome from this answer alone and fall back to the file
  // when it is false.
  return s.routed();
}

int mem_code(int kind) { return rs_kind_code(js(), kind); }

int mem_read(int* n, int code, void* buffer, int size) {
  return rs_mem_read(js(), n, code, buffer, size, false);
}

// Reads from the table or the file, whichever serves t. Both ways return n, not a length, so
// callers test n > 0 and then measure the text themselves.
int get_text(int t, int kind, int* n, char* buffer, int size) {
  if (routed(t)) {
    mem_read(n, mem_code(kind), buffer, size);
    return *n;
  }
  return rs_get_text(js(), t, kind, n, buffer, size);
}

int get_fixed(int t, int kind, int* n, void* value, int size) {
  if (routed(t)) {
    mem_read(n, mem_code(kind), value, size);
    return *n;
  }
  return rs_get_fixed(js(), t, kind, n, value, size);
}

// The table takes the value and length as given, while the file route first converts them with
// rs_value_bytes according to the kind's type.
int put_value(int t, int kind, int* n, const void* value, int length) {
  RecStore& s = js();
  if (routed(t)) {
    // Only an entry really written keeps a file that holds no record.
    if (rs_mem_put(s, n, mem_code(kind), value, length) > 0) s.written = true;
    return *n;
  }
  return rs_put(s, t, kind, n, rs_value_bytes(kKinds[kind].type, value, length));
}

// Fixed 20-byte layout: x at 0, y at 4, zmax at 8, zmin at 12, type at 16. journal_get_pp unpacks
// the same offsets, so the two must change together. memcpy avoids any alignment demand on the
// byte array.
void pack_pp(unsigned char out[20], float x, float y, float zmax, float zmin, std::int32_t type) {
  float r[4] = {x, y, zmax, zmin};
  std::memcpy(out, r, 16);
  std::memcpy(out + 16, &type, 4);
}

}  // namespace

// ---- Locks.

std::int64_t journal_lock(int t) {
  std::vector<LockSlot>& tab = slots();
  std::string name;
  // A name that cannot be built becomes empty. The slot is still assigned to t below, but no lock
  // is attempted and the result is 0.
  if (build_lock_name(t, name)) name.clear();
  // An existing slot for t comes first, then a free one. Taking a free slot first would give one
  // tool path two slots, and journal_unlock clears only the first.
  LockSlot* sl = slot_of(t);
  if (!sl) sl = slot_of(-1);
  if (!sl) {
    // Every slot is taken: slot 0 gives up its lock.
    sl = &tab[0];
    release_lock(sl->name);
    sl->name.clear();
    sl->time = 0;
  }
  sl->t = t;
  // True for a fresh slot, and also when the name built for t has changed since the last call. The
  // old lock is released before its name is overwritten, as the name is needed to release it.
  if (sl->name != name) {
    release_lock(sl->name);
    sl->name = name;
    sl->time = 0;
  }
  if (sl->name.empty()) return 0;
  // Makes repeated calls cheap: a lock still ours is kept with its recorded time, and only a
  // missing or lost one is acquired.
  if (!lock_still_mine(sl->name.c_str(), sl->time)) {
    std::int64_t tm = lock_acquire(sl->name.c_str(), &sl->status);
    // A lock that was not taken is never remembered as ours.
    sl->time = sl->status == LOCK_TAKEN || sl->status == LOCK_TAKEN_STALE ? tm : 0;
  }
  return sl->time;
}

int journal_unlock(int t) {
  std::vector<LockSlot>& tab = slots();
  // Resetting the slot sets t back to -1, which makes it available to the next journal_lock.
  for (size_t i = 0; i < tab.size(); ++i) {
    if (tab[i].t != t) continue;
    release_lock(tab[i].name);
    tab[i] = LockSlot();
    return static_cast<int>(i);
  }
  return -1;
}

// ---- Access control.

int journal_open(int t, int* status) { return rs_open(js(), t, status) ? 0 : *status; }

int journal_close(int* status) {
  RecStore& s = js();
  // A kept journal stays open: closing it reports success and does nothing, until journal_unkeep
  // or journal_exit ends keep mode.
  if (s.kept) {
    *status = 0;
    return 0;
  }
  if (!s.opened) {
    *status = WF_NOTOPEN;
    return *status;
  }
  return rs_close(s, status);
}

int journal_keep(int t, int* status) { return rs_keep(js(), t, status) ? t : 0; }
int journal_keep_f(const int* t, int* status) { return journal_keep(*t, status); }
int journal_unkeep(int* status) { return rs_unkeep(js(), status); }
int journal_unkeep_f(int* status) { return journal_unkeep(status); }

void journal_exit() { rs_exit(js()); }

int journal_name(int t, char* name, int size) {
  std::string v;
  int st = build_file_name(t, v);
  return st ? st : copy_out(v, name, size);
}

int journal_lock_name(int t, char* name, int size) {
  std::string v;
  int st = build_lock_name(t, v);
  return st ? st : copy_out(v, name, size);
}

// ---- Records.

int journal_next(int kind, int* n, int* status) { return rs_next(js(), kind, n, status); }

int journal_delete(int t, int* n, int kind) {
  if (!valid_kind(kind)) {
    *n = WF_SYNTAX;
    return *n;
  }
  if (routed(t)) return rs_mem_delete(js(), n, mem_code(kind));
  return rs_delete(js(), t, n, kind);
}

int journal_delete_after(int t, int* n) { return rs_delete_after(js(), t, n); }

int journal_remove(int t) {
  RecStore& s = js();
  // Keep mode on a different tool path is ended first; a journal of t that is itself kept is left
  // to rs_remove.
  if (s.kept && s.open_t != t) {
    int st = 0;
    rs_unkeep(s, &st);
  }
  return rs_remove(s, t);
}

int journal_get(int t, int* n, int code, char* buffer, int size) {
  int kind = kind_of_code(code, false);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return 0;
  }
  RecType type = kKinds[kind].type;
  if (type == RT_TEXT) {
    // Numbered texts start from a zeroed buffer, so it holds no old bytes even when no record is
    // found.
    if (kind == JOURNAL_NUM && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    get_text(t, kind, n, buffer, size);
    return *n > 0 ? rs_text_length(buffer, size) : 0;
  }
  int width = rs_fixed_size(type);
  // The table read fills the caller's buffer directly and supplies the length, so the holder and
  // the width test below apply to the file route only.
  if (routed(t)) {
    int len = mem_read(n, mem_code(kind), buffer, size);
    return *n > 0 ? len : 0;
  }
  // 20 bytes fit the largest fixed value, PP; the two-integer kinds use the first 8.
  unsigned char holder[20] = {};
  get_fixed(t, kind, n, holder, width);
  if (*n <= 0) return 0;
  // One byte more than the value is required although only width bytes are copied: PP needs a size
  // of 21, a two-integer kind 9. On refusal the buffer is not written.
  if (size < width + 1) {
    *n = WF_TOOSMALL;
    return 0;
  }
  std::memcpy(buffer, holder, static_cast<size_t>(width));
  return width;
}

int journal_get_f(const int* t, int* n, const int* code, char* buffer, int len) {
  int vlen = journal_get(*t, n, *code, buffer, len);
  // On failure the length counts as 0, so the whole field is blanked.
  rs_blank_pad(buffer, *n <= 0 ? 0 : vlen, len);
  return vlen;
}

int journal_put_f(const int* t, int* n, const int* code, const void* value, int length) {
  // A numbered put leaves the number that code 107 stands for as it was:
  // the record's digits are set for this put only.
  int saved = rs_current_number(js());
  int kind = kind_of_code(*code, false);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return *n;
  }
  // Named kinds never touch the current number, so nothing needs restoring. For a numbered put
  // with number 7 current, code 215 writes record "15" and then sets 7 again.
  if (kind != JOURNAL_NUM) return put_value(*t, kind, n, value, length);
  put_value(*t, kind, n, value, length);
  rs_set_number(js(), saved);
  return *n;
}

int journal_put(int t, int* n, int code, const void* value) {
  // Only a text is measured; other values have their own size.
  bool text = code == 102 || code == 103 || (code >= 0 && (code < 101 || code > 107));
  // A PP or two-integer value may contain zero bytes or lack a NUL, so strlen must not see it; its
  // length is passed as 0.
  int length = text ? static_cast<int>(std::strlen(static_cast<const char*>(value))) : 0;
  return journal_put_f(&t, n, &code, value, length);
}

int journal_delete_code(int t, int* n, int code) {
  // Code -1 means everything: the request goes to the table as -1 in memory, or removes the
  // journal file otherwise. Other negative codes are refused below.
  if (code == -1) {
    if (routed(t)) return rs_mem_delete(js(), n, -1);
    *n = journal_remove(t);
    return *n;
  }
  int kind = kind_of_code(code, false);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return *n;
  }
  return journal_delete(t, n, kind);
}

int journal_next_code(int t, int* n, int code) {
  // Code 107 goes on with the current number, and another numbered code sets it first. A call with
  // 12 followed by one with 107 therefore both look for "12", if nothing changes the number in
  // between.
  int kind = kind_of_code(code, true);
  if (kind < 0) {
    *n = WF_SYNTAX;
    return *n;
  }
  if (routed(t)) return rs_mem_next_code(js(), n, mem_code(kind));
  return rs_next_kind(js(), t, n, kind);
}

int journal_length(int t, int* n, int* length) {
  if (routed(t)) return rs_mem_length(js(), n, length);
  return rs_length(js(), t, n, length);
}

int journal_find_free(int t, int code, int* room, int* n, int mark) {
  // Kind 0 stands for any kind and covers every code outside 101..107. The table expects 100 for
  // that, hence the translation below; mark matters only on the file route.
  int kind = 0;
  if (code >= 101 && code <= 107) kind = code - 100;
  if (routed(t)) return rs_mem_find_free(js(), kind == 0 ? 100 : mem_code(kind), room, n);
  return rs_find_free(js(), t, kind, room, n, mark);
}

void journal_dump() {
  RecStore& s = js();
  std::printf("\n%s : %d records\n\n", tool_basename(s.table_t, ".inf"),
              static_cast<int>(s.table.size()));
  rs_mem_dump(s);
}

// ---- Per-kind entry points.

int journal_get_pp(int t, int* n, float* x, float* y, float* zmax, float* zmin, int* type) {
  unsigned char v[20] = {};
  get_fixed(t, JOURNAL_PP, n, v, 20);
  // The outputs are assigned only when a record was read; otherwise the caller's variables keep
  // their values.
  if (*n > 0) {
    float r[4];
    std::int32_t ty;
    std::memcpy(r, v, 16);
    std::memcpy(&ty, v + 16, 4);
    *x = r[0];
    *y = r[1];
    *zmax = r[2];
    *zmin = r[3];
    *type = ty;
  }
  return *n;
}

int journal_put_pp(int t, int* n, const float* x, const float* y, const float* zmax,
                   const float* zmin, const int* type) {
  unsigned char v[20];
  pack_pp(v, *x, *y, *zmax, *zmin, *type);
  return put_value(t, JOURNAL_PP, n, v, 20);
}

int journal_del_pp(int t, int* n) { return journal_delete(t, n, JOURNAL_PP); }

// Generates the five entry points of a text kind. The plain put measures up to the NUL, while the
// _f put takes the field length as given; the _f get pads with blanks, over the whole field on
// failure.
#define JOURNAL_TEXT_KIND_DEF(k, K)                                              \
  int journal_get_##k(int t, int* n, char* buffer, int size) {                   \
    return get_text(t, K, n, buffer, size);                                      \
  }                                                                              \
  int journal_get_##k##_f(const int* t, int* n, char* buffer, int len) {         \
    get_text(*t, K, n, buffer, len);                                             \
    rs_blank_pad(buffer, *n <= 0 ? 0 : rs_text_length(buffer, len), len);             \
    return *n;                                                                   \
  }                                                                              \
  int journal_put_##k(int t, int* n, const char* text) {                         \
    return put_value(t, K, n, text, static_cast<int>(std::strlen(text)));        \
  }                                                                              \
  int journal_put_##k##_f(const int* t, int* n, const char* text, int len) {     \
    return put_value(*t, K, n, text, len);                                       \
  }                                                                              \
  int journal_del_##k(int t, int* n) { return journal_delete(t, n, K); }
JOURNAL_TEXT_KIND_DEF(ip, JOURNAL_IP)
JOURNAL_TEXT_KIND_DEF(er, JOURNAL_ER)
#undef JOURNAL_TEXT_KIND_DEF

#define JOURNAL_2INT_KIND_DEF(k, K)                                             \
  int journal_get_##k(int t, int* n, int* first, int* second) {                 \
    std::int32_t v[2] = {0, 0};                                                 \
    get_fixed(t, K, n, v, 8);                                                   \
    if (*n > 0) {                                                               \
      *first = v[0];                                                            \
      *second = v[1];                                                           \
    }                                                                           \
    return *n;                                                                  \
  }                                                                             \
  int journal_put_##k(int t, int* n, const int* first, const int* second) {     \
    std::int32_t v[2] = {*first, *second};                                      \
    return put_value(t, K, n, v, 8);                                            \
  }                                                                             \
  int journal_del_##k(int t, int* n) { return journal_delete(t, n, K); }
JOURNAL_2INT_KIND_DEF(co, JOURNAL_CO)
JOURNAL_2INT_KIND_DEF(cs, JOURNAL_CS)
JOURNAL_2INT_KIND_DEF(cr, JOURNAL_CR)
#undef JOURNAL_2INT_KIND_DEF

// ---- In-memory mode.

int memjournal_on(int t, int* status) { return rs_mem_on(js(), t, status); }
int memjournal_off(int* status) { return rs_mem_off(js(), status); }
int memjournal_load(int* status) { return rs_mem_load(js(), status); }
int memjournal_flush(int* status) { return rs_mem_flush(js(), status); }

int memjournal_free(int* status) {
  RecStore& s = js();
  if (!s.active) {
    *status = WF_BADMODE;
    return *status;
  }
  return rs_mem_free(s, status);
}

namespace {
// Maps a caller's code to the table's: 107 gives the current number, 0..100 and codes above 107
// are reduced mod 100 (100 gives 0, 215 gives 15), and 101..106 and negative codes pass unchanged.
// Unlike kind_of_code, it leaves the current number as it is.
int table_code(int code) {
  if (code == 107) return rs_current_number(js());
  if (code > 107 || (code >= 0 && code <= 100)) return code % 100;
  return code;
}
}  // namespace

int memjournal_get(int t, int* n, int code, char* buffer, int size) {
  // Works on the table only, with no fallback to the file. The test also has an effect: it may
  // swap the table over to t first.
  if (!routed(t)) {
    *n = WF_BADMODE;
    return 0;
  }
  return mem_read(n, table_code(code), buffer, size);
}

int memjournal_get_f(const int* t, int* n, const int* code, char* buffer, int len) {
  int vlen = memjournal_get(*t, n, *code, buffer, len);
  rs_blank_pad(buffer, *n <= 0 ? 0 : vlen, len);
  return vlen;
}

int memjournal_put(int t, int* n, int code, const void* value, int length) {
  if (!routed(t)) {
    *n = WF_BADMODE;
    return *n;
  }
  return rs_mem_put(js(), n, table_code(code), value, length);
}

int memjournal_delete(int t, int* n, int code) {
  if (!routed(t)) {
    *n = WF_BADMODE;
    return *n;
  }
  return rs_mem_delete(js(), n, code == -1 ? -1 : table_code(code));
}
