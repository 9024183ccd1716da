// The workzone information file zone.inf: a small database of typed records
// in the workzone directory, guarded by the lock file zone.lck.
//
// Each record holds a flag (' ' live, 'X' deleted, 'x' deleted and taken for
// reuse), a two-character kind code and one value: a text, an integer, a
// real or two integers. Records are numbered from 1 in file order and are
// never removed; deleted space may be reused.
//
// Every operation reports through n: on entry a record number, on return
// the record found or written (positive) or a status (negative, WF_*).
// A get finds the next live record of its kind after record n.
//
// Each operation is one access (lock, open, work, close, unlock) unless
// keep mode is on. The MemZone mode mirrors the whole file in memory.
#pragma once

// Kind numbers of the typed operations (index into the kinds table).
enum ZoneKind {
  ZONE_UNKNOWN = 0,  // "??"
  ZONE_PJ = 1,       // text
  ZONE_PG = 2,       // text
  ZONE_CM = 3,       // text
  ZONE_SU = 4,       // text
  ZONE_CN = 5,       // integer
  ZONE_EC = 6,       // real
  ZONE_TB = 7,       // integer
  ZONE_GE = 8,       // text
  ZONE_CB = 9,       // two integers
  ZONE_RE = 10,      // two integers
  ZONE_DS = 11,      // integer
  ZONE_CH = 12,      // integer
  ZONE_NUM = 13,     // numbered text records "00".."99"
};

// By-code numbers: 100 + kind for 101..113; any other code >= 0 addresses
// the numbered record code mod 100; -1 (deletes) means the whole file.

// ---- Typed operations (kind 1..13). Each returns the final n.
int zone_get_str(int kind, int* n, char* buffer, int size);
int zone_get_int(int kind, int* n, int* value);
int zone_get_real(int kind, int* n, float* value);
int zone_get_2int(int kind, int* n, int* first, int* second);
// n > 0 rewrites record n, n == 0 appends, n < 0 reuses deleted space
// after record -n - 1 (appending when there is none).
int zone_put_str(int kind, int* n, const char* text, int length);
int zone_put_int(int kind, int* n, int value);
int zone_put_real(int kind, int* n, float value);
int zone_put_2int(int kind, int* n, int first, int second);
// Marks record n deleted, or with n == 0 every live record of the kind.
int zone_delete(int* n, int kind);

// ---- By-code operations.
// Returns the value length: text length (0 unless n > 0 afterwards), 4 for
// an integer or real, 8 for two integers.
int zone_get(int* n, int code, char* buffer, int size);
// As zone_get, then blank-pads the field from the value length (from 0 when
// n <= 0 afterwards) to len.
int zone_get_f(int* n, const int* code, char* buffer, int len);
// Writes a text of the given length, or 4/8 bytes of an integer, a real or
// two integers taken from value. Returns the final n.
int zone_put_f(int* n, const int* code, const void* value, int length);
// zone_put_f with the length of the NUL-terminated value (text kinds).
int zone_put(int* n, int code, const void* value);
// Deletes record n (0: all) of the code's kind; code -1 removes zone.inf.
int zone_delete_code(int* n, int code);
// n becomes the next live record with that code after record n, or WF_EOF.
int zone_next_code(int* n, int code);
// length = the value room of record n (bytes after flag and code); n gets
// the status on failure. Returns the length.
int zone_length(int* n, int* length);
// Deleted space of the kind (1..13, or 0/100: any) with at least *room
// value bytes after record n: n = its number (0: none), *room = its room.
// With mark set the record is flagged 'x'. Returns n.
int zone_find_free(int kind, int* room, int* n, int mark);

// The next live record of the kind after record n in the open access:
// returns its number (n = it), or 0 with WF_EOF as the status (n stays).
int zone_next(int kind, int* n, int* status);

// ---- Access control.
// Opens one access (status 0 on success); every operation begins with it.
int zone_open(int* status);
// Ends an access: closes, deletes an empty file nothing was written to,
// releases the lock. Nothing in keep mode.
int zone_close(int* status);
// Keep zone.inf open and locked until zone_unkeep: nonzero when kept.
int zone_keep(int* status);
int zone_keep_f(int* status);
// Leaves keep mode and closes. Returns the status.
int zone_unkeep(int* status);
int zone_unkeep_f(int* status);
// What the exit handler does: leaves keep mode, removes a lock still held.
void zone_exit();

// Workzone directory: the override, else $TVRZONE, else ".". Shared with
// the journals.
int zone_dir_set(const char* dir);
const char* zone_dir();
int zone_dir_reset();
int zone_dir_is_set();
// Builds "<dir>/zone<suffix>" expanded into name (size characters);
// returns the status (0, or a name that does not fit: WF_TOOLONG).
int zone_expand(char* name, int size, const char* suffix);

// ---- Per-kind wrappers.
// Text kinds: direct get (buffer, size), by-reference get (blank-padded),
// by-reference put (text, length), direct put (NUL-terminated), delete.
#define ZONE_TEXT_KIND(k)                                   \
  int zone_get_##k(int* n, char* buffer, int size);         \
  int zone_get_##k##_f(int* n, char* buffer, int len);      \
  int zone_put_##k##_f(int* n, const char* text, int len);  \
  int zone_put_##k(int* n, const char* text);               \
  int zone_del_##k(int* n);
ZONE_TEXT_KIND(pj)
ZONE_TEXT_KIND(pg)
ZONE_TEXT_KIND(cm)
ZONE_TEXT_KIND(su)
ZONE_TEXT_KIND(ge)
#undef ZONE_TEXT_KIND

#define ZONE_INT_KIND(k)                         \
  int zone_get_##k(int* n, int* value);          \
  int zone_put_##k(int* n, const int* value);    \
  int zone_del_##k(int* n);
ZONE_INT_KIND(cn)
ZONE_INT_KIND(tb)
ZONE_INT_KIND(ds)
ZONE_INT_KIND(ch)
#undef ZONE_INT_KIND

int zone_get_ec(int* n, float* value);
int zone_put_ec(int* n, const float* value);
int zone_del_ec(int* n);

#define ZONE_2INT_KIND(k)                                          \
  int zone_get_##k(int* n, int* first, int* second);               \
  int zone_put_##k(int* n, const int* first, const int* second);   \
  int zone_del_##k(int* n);
ZONE_2INT_KIND(cb)
ZONE_2INT_KIND(re)
#undef ZONE_2INT_KIND

// ---- MemZone mode: the whole file held in memory while keep mode lasts.
int memzone_on(int* status);
int memzone_off(int* status);
int memzone_load(int* status);
int memzone_flush(int* status);
int memzone_free(int* status);
// Value of the next entry with the code after entry n; returns its length.
int memzone_get(int* n, int code, char* buffer, int size);
int memzone_get_f(int* n, const int* code, char* buffer, int len);
// n > 0 rewrite, 0 append, < 0 the (-n)-th deleted entry with room.
int memzone_put(int* n, int code, const void* value, int length);
// Entry n (0: every entry with the code); code -1 deletes everything.
int memzone_delete(int* n, int code);
// Prints the table to standard output.
void zone_dump();
