// Tool path journals: one file of typed records per tool path,
// "<workzone>/outil<number text>.inf", guarded by "<workzone>/outil<t>.lck"
// (t the tool path number as one integer, n + 10000 x m). Records, access
// rules, keep mode and the in-memory mode are those of zone.inf (zone.h),
// with the journal's own kinds. Only one journal is open at a time; an
// operation on another tool path's journal closes the open one first.
//
// Every operation takes the tool path number first and reports through n.
#pragma once

#include <cstdint>

enum JournalKind {
  JOURNAL_UNKNOWN = 0,  // "??"
  JOURNAL_PP = 1,       // type (integer) and X, Y, Zmax, Zmin (reals)
  JOURNAL_IP = 2,       // text
  JOURNAL_ER = 3,       // text
  JOURNAL_CO = 4,       // two integers
  JOURNAL_CS = 5,       // two integers
  JOURNAL_CR = 6,       // two integers
  JOURNAL_NUM = 7,      // numbered text records "00".."99"
};

// By-code numbers: 101..106 the named kinds; 107 is refused by get, put and
// delete (journal_next_code takes it as the numbered kind under its current
// number); any other code >= 0 addresses the numbered record code mod 100.
// The by-code PP value is 20 bytes: X, Y, Zmax, Zmin (floats), type (int).

// Lock of tool path t: returns the lock's modification time.
std::int64_t journal_lock(int t);
// Releases the lock of the first slot holding t; returns the slot index
// (-1 when no slot holds t).
int journal_unlock(int t);

int journal_open(int t, int* status);
// WF_NOTOPEN when no journal is open.
int journal_close(int* status);
// Keep the journal of t open and locked: returns t, or 0.
int journal_keep(int t, int* status);
int journal_keep_f(const int* t, int* status);
int journal_unkeep(int* status);
int journal_unkeep_f(int* status);
// What the exit handler does: closes an open journal, leaving keep mode.
void journal_exit();

// Next live record of the kind after record n, in the open journal (as
// zone_next).
int journal_next(int kind, int* n, int* status);
int journal_delete(int t, int* n, int kind);
// Marks every record after record n deleted; n gets the status (0).
int journal_delete_after(int t, int* n);
// Deletes the journal file of t. Returns the status.
int journal_remove(int t);

// By-code operations (as zone.h).
int journal_get(int t, int* n, int code, char* buffer, int size);
int journal_get_f(const int* t, int* n, const int* code, char* buffer, int len);
// Text kinds take the NUL-terminated value; PP takes 20 bytes, the
// two-integer kinds 8.
int journal_put(int t, int* n, int code, const void* value);
int journal_put_f(const int* t, int* n, const int* code, const void* value, int length);
int journal_delete_code(int t, int* n, int code);
int journal_next_code(int t, int* n, int code);
int journal_length(int t, int* n, int* length);
// code 101..106, or 107 for numbered texts (0/100: any).
int journal_find_free(int t, int code, int* room, int* n, int mark);
// Prints the in-memory table.
void journal_dump();

// The journal file name of t (expanded) into name (size characters).
int journal_name(int t, char* name, int size);
// The lock file name of t (expanded) into name (size characters).
int journal_lock_name(int t, char* name, int size);

// ---- Per-kind entry points.
int journal_get_pp(int t, int* n, float* x, float* y, float* zmax, float* zmin, int* type);
int journal_put_pp(int t, int* n, const float* x, const float* y, const float* zmax,
                   const float* zmin, const int* type);
int journal_del_pp(int t, int* n);

#define JOURNAL_TEXT_KIND(k)                                               \
  int journal_get_##k(int t, int* n, char* buffer, int size);              \
  int journal_get_##k##_f(const int* t, int* n, char* buffer, int len);    \
  int journal_put_##k(int t, int* n, const char* text);                    \
  int journal_put_##k##_f(const int* t, int* n, const char* text, int len); \
  int journal_del_##k(int t, int* n);
JOURNAL_TEXT_KIND(ip)
JOURNAL_TEXT_KIND(er)
#undef JOURNAL_TEXT_KIND

#define JOURNAL_2INT_KIND(k)                                                \
  int journal_get_##k(int t, int* n, int* first, int* second);             \
  int journal_put_##k(int t, int* n, const int* first, const int* second); \
  int journal_del_##k(int t, int* n);
JOURNAL_2INT_KIND(co)
JOURNAL_2INT_KIND(cs)
JOURNAL_2INT_KIND(cr)
#undef JOURNAL_2INT_KIND

// ---- In-memory mode, one journal at a time.
int memjournal_on(int t, int* status);
int memjournal_off(int* status);
int memjournal_load(int* status);
int memjournal_flush(int* status);
int memjournal_free(int* status);
int memjournal_get(int t, int* n, int code, char* buffer, int size);
int memjournal_get_f(const int* t, int* n, const int* code, char* buffer, int len);
int memjournal_put(int t, int* n, int code, const void* value, int length);
int memjournal_delete(int t, int* n, int code);
