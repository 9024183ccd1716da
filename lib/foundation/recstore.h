// The record-store engine shared by zone.inf and the tool path journals: a
// sequential binary data file of typed workzone records (flag, two code
// characters, value) guarded by a lock file, with one-access-per-operation
// and keep modes, reuse of deleted space, and the in-memory table mode.
// zone.cpp and journal.cpp configure it with their kinds, names and locks.
//
// Values cross the engine as bytes in by-code order: a text as its
// characters, an integer or real as 4 bytes, two integers as 8 bytes, a PP
// value as 20 bytes (X, Y, Zmax, Zmin, type), all in the machine's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum RecType { RT_NONE, RT_TEXT, RT_INT, RT_REAL, RT_INT2, RT_PP };

// One kind: its two code characters (the numbered kind's are rewritten
// with the digits of the record addressed), value type and descriptor.
struct RecKind {
  char code[3];
  RecType type;
  const char* desc;
};

// Record descriptors of the value types: flag and code characters, then
// the value (PP: three characters, the type and four reals).
constexpr const char* RS_DESC_TEXT = "001C 002C 001S ";
constexpr const char* RS_DESC_INT = "001C 002C 001I ";
constexpr const char* RS_DESC_REAL = "001C 002C 001R ";
constexpr const char* RS_DESC_INT2 = "001C 002C 002I ";
constexpr const char* RS_DESC_PP = "003C 001I 004R ";

// Room a value of a type needs in a record (text: 1 + padded length).
int rs_room(RecType type, int textlen);
// Padded text size P for a text of length L ((L div 80) x 80 + 80).
inline int rs_padded(int len) { return (len / 80) * 80 + 80; }
// Bytes of a fixed-size value (0 for texts and RT_NONE).
int rs_fixed_size(RecType type);

// An entry of the in-memory table.
struct MemEntry {
  int code = -1;   // 100 + kind, 0..99 numbered, 100 unknown, -1 deleted
  int room = 0;    // bytes the value may take
  int state = -1;  // -1 unchanged, -2 new (to be appended), else its former code
  std::string value;
  RecType rtype = RT_NONE;  // value type of the record it stands for
  // A new entry is appended at the write-back with the value it was first
  // put with; later rewrites and deletes then apply to that record, so the
  // file ends as the same operations on the file would leave it.
  int first_code = -1;
  std::string first_value;
  bool touched = false;  // rewritten since it was loaded or first put
  int del_code = -1;     // the code it had when it was deleted
};

struct RecStore;

// What differs between the users of the engine.
struct RecHooks {
  // Builds s.file_name and s.lock_name for tool path t; returns a status.
  int (*names)(RecStore& s, int t);
  // Takes the lock of t; sets s.lock_ok (false: the access is read-only).
  void (*lock)(RecStore& s, int t);
  // Whether the lock of t is still ours.
  bool (*mine)(RecStore& s, int t);
  // Releases the lock of t.
  void (*unlock)(RecStore& s, int t);
};

struct RecStore {
  // Configuration.
  const RecKind* kinds;  // index 0 "??", last the numbered kind
  int nkinds;
  char* numbered_code;  // the writable code of the numbered kind
  bool journal;
  RecHooks hooks;

  // File access.
  int unit = 0;
  int mode = 0;         // 1 read, 2 create, 3 update
  bool opened = false;  // the unit holds the file
  bool kept = false;
  bool written = false;
  bool lock_ok = false;  // the lock of the access is ours
  int open_t = 0;        // tool path of the open access (journals)
  std::string file_name, lock_name;
  int io_status = 0;  // status cell the binary file layer reports to

  // In-memory mode.
  std::vector<MemEntry> table;
  bool active = false;
  int mode_on = 0;  // zone: 1 when on; journals: the tool path
  int table_t = 0;  // tool path the table belongs to
  bool changed = false;
  bool recreate = false;

  int numbered() const { return nkinds - 1; }
  bool routed() const { return active || mode_on != 0; }
};

// A store of the given configuration, kept for the whole process (the exit
// handlers use it after the static objects made during the run are gone).
RecStore& rs_make_store(const RecKind* kinds, int nkinds, char* numbered_code, bool journal,
                        RecHooks hooks);

// Kind index of two code characters (0 when unknown).
int rs_lookup(const RecStore& s, const char* code2);
void rs_set_number(RecStore& s, int number);
int rs_current_number(const RecStore& s);
// Value type of a table code (RT_NONE for 100 and codes beyond the kinds).
RecType rs_code_type(const RecStore& s, int code);
// Table code of a kind (the numbered kind under its current number).
int rs_kind_code(const RecStore& s, int kind);

// Copies text into name (size characters) and expands it there as a file
// name; an undefined variable leaves its place empty. 0, WF_TOOLONG when the
// text does not fit, or the failure of the expansion.
int rs_expand_name(const std::string& text, char* name, int size);
// The same into out, for names as long as the system allows.
int rs_expand_name(const std::string& text, std::string& out);

// ---- File access.
int rs_open(RecStore& s, int t, int* status);
int rs_close(RecStore& s, int* status);
int rs_keep(RecStore& s, int t, int* status);  // nonzero when kept
int rs_unkeep(RecStore& s, int* status);
// Exit handler work: leaves keep mode (closing the file).
void rs_exit(RecStore& s);

// ---- Record operations on the file (one access each; n in/out).
// Reads the next live record of the kind after n into value.
int rs_get(RecStore& s, int t, int kind, int* n, std::string& value);
// Writes value (n > 0 rewrite, 0 append, < 0 reuse after record -n - 1).
int rs_put(RecStore& s, int t, int kind, int* n, const std::string& value);
int rs_delete(RecStore& s, int t, int* n, int kind);
int rs_delete_after(RecStore& s, int t, int* n);
int rs_find_free(RecStore& s, int t, int kind, int* room, int* n, int mark);
int rs_length(RecStore& s, int t, int* n, int* length);
int rs_next_kind(RecStore& s, int t, int* n, int kind);
// The next live record of the kind after n in the open access: its number
// (n = it), or 0 with WF_EOF in status.
int rs_next(RecStore& s, int kind, int* n, int* status);
// Deletes the file (under the lock). Returns the status.
int rs_remove(RecStore& s, int t);

// ---- Typed values of the callers' buffers.
// The value bytes a put of a kind of the type stores: a text up to its
// first NUL within length characters, a fixed-size value whole.
std::string rs_value_bytes(RecType type, const void* value, int length);
// Reads the next record of the kind after n as a text into a caller's
// buffer of size bytes, cleared first (see rs_copy_text); returns *n.
int rs_get_text(RecStore& s, int t, int kind, int* n, char* buffer, int size);
// Reads the next record of the kind after n as a fixed-size value of size
// bytes; the value is left as it was when the record holds fewer. Returns *n.
int rs_get_fixed(RecStore& s, int t, int kind, int* n, void* value, int size);
// Copies a text into a caller's buffer of size bytes: whole when shorter
// than size, else its first size - 1 characters; NUL-terminated.
void rs_copy_text(const std::string& text, char* buffer, int size);
// Blanks buffer[from..len) (from below 0 counts as 0).
void rs_blank_pad(char* buffer, int from, int len);
// Characters before the first NUL within size.
int rs_text_length(const char* buffer, int size);

// ---- In-memory table.
int rs_mem_on(RecStore& s, int t, int* status);
int rs_mem_off(RecStore& s, int* status);
int rs_mem_load(RecStore& s, int* status);
int rs_mem_free(RecStore& s, int* status);
int rs_mem_flush(RecStore& s, int* status);
// value gets the entry's bytes; returns the value length or 0 (n status).
int rs_mem_get(RecStore& s, int* n, int code, std::string& value);
// rs_mem_get into a caller's buffer of size bytes: returns the value length
// (0 when none is found, for code 100, or when it does not fit: n then
// WF_TOOLONG, after a note on standard output for a text with
// note_overflow). A text shorter than size is NUL-terminated.
int rs_mem_read(RecStore& s, int* n, int code, void* buffer, int size, bool note_overflow);
int rs_mem_put(RecStore& s, int* n, int code, const void* value, int length);
int rs_mem_delete(RecStore& s, int* n, int code);
int rs_mem_next_code(RecStore& s, int* n, int code);
int rs_mem_length(RecStore& s, int* n, int* length);
int rs_mem_find_free(RecStore& s, int code, int* room, int* n);
// Prints the table (title line already printed by the caller).
void rs_mem_dump(const RecStore& s);
