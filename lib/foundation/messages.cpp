// Message databases: loading, layering, lookups, program settings and
// writing back.
//
// A database lives in guarded dynamic storage:
// - the database record: the section count (32 bits), the text arena, then
//   one reference per section;
// - a section storage: its name (32 characters with the NUL), the entry
//   count (32 bits), then one arena offset per entry, in entry order;
// - the arena: the names of the loaded files and the entries. An entry is
//   its origin (arena offset of its file name, -1 when set by the program),
//   the offset of the version it replaced (-1 for none), its line number,
//   its flags, a zero byte and the text with its NUL. Offsets point at the
//   text, so the byte in front of a text is always zero.
// A "+" in a replacing parameter is held as "+(%08X)", the offset of the
// version it replaced; "++" is a plain "+".
#include "foundation/messages.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/dirfuns.h"
#include "foundation/dynamic.h"
#include "foundation/environ.h"
#include "foundation/malloc.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"

static const char sccs_id[] = "@(#) messages 1.1 TALVOR";

// The handle itself holds only the record pointer. Section storages and the arena are reached
// through the record, and places inside them are kept as offsets and added to the current base on
// each access.
struct msgdb {
  Dynamic* rec;
};

namespace {

// Database record layout.
constexpr long kRecCount = 0;
// The count fills bytes 0 to 3 and bytes 4 to 7 stay unused, so that the arena pointer starts on
// an 8-byte boundary. Section references follow from byte 16, 8 bytes each: section 2 is at 32.
constexpr long kRecArena = 8;
constexpr long kRecSections = 16;
// Section storage layout.
constexpr long kSecNameSize = 32;
constexpr long kSecCount = 32;
// The offsets start right behind the 32 name bytes and the 4 count bytes. Entry 3 therefore has
// its offset at 36 + 12 = 48.
constexpr long kSecOffsets = 36;
// Entry header in the arena, in front of the text.
constexpr long kHdrOrigin = -14;
constexpr long kHdrPrev = -10;
constexpr long kHdrLine = -6;
constexpr long kHdrFlags = -2;
// Three 32-bit fields, the flag byte and the zero byte make 14. For a block allocated at 100 the
// text starts at 114, with the origin at 100, the replaced version at 104, the line at 108, the
// flags at 112 and the zero at 113.
constexpr long kHdrSize = 14;
// Decides whether store_changes may write a version set by the program; versions that came from a
// file are judged by their file name instead.
constexpr unsigned char kStorable = 1;
constexpr unsigned char kHidden = 2;
// Conditions nest this deep at most.
constexpr int kMaxConditions = 7;

// Copied into the flags of each version at its creation, so switching it later leaves existing
// versions as they are.
bool g_storable = true;
msg_lookup_fn g_lookup = nullptr;
// Value result buffer of msg_value: a resolved value "set by program".
std::string g_value;

template <typename T>
T get_at(const char* base, long off) {
  T v;
  // Entry headers are 14 bytes and texts have any length, so arena fields are often unaligned.
  // Copying bytes avoids a misaligned access.
  std::memcpy(&v, base + off, sizeof v);
  return v;
}
template <typename T>
void put_at(char* base, long off, T v) {
  std::memcpy(base + off, &v, sizeof v);
}

int32_t section_total(const msgdb* db) { return get_at<int32_t>(db->rec->base, kRecCount); }
Dynamic* arena_of(const msgdb* db) { return get_at<Dynamic*>(db->rec->base, kRecArena); }
Dynamic* section_at(const msgdb* db, int i) {
  return get_at<Dynamic*>(db->rec->base, kRecSections + 8L * i);
}
// The null test comes first, so the public functions can pass their database and index here
// unchecked.
bool good_section(const msgdb* db, int i) { return db && i >= 0 && i < section_total(db); }
int32_t entry_total(const Dynamic* s) { return get_at<int32_t>(s->base, kSecCount); }
int32_t entry_offset(const Dynamic* s, int n) { return get_at<int32_t>(s->base, kSecOffsets + 4L * n); }
void set_entry_offset(Dynamic* s, int n, int32_t off) { put_at<int32_t>(s->base, kSecOffsets + 4L * n, off); }

const char* text_at(const Dynamic* a, long t) { return a->base + t; }
int32_t origin_of(const Dynamic* a, long t) { return get_at<int32_t>(a->base, t + kHdrOrigin); }
int32_t prev_of(const Dynamic* a, long t) { return get_at<int32_t>(a->base, t + kHdrPrev); }
int32_t line_of(const Dynamic* a, long t) { return get_at<int32_t>(a->base, t + kHdrLine); }
unsigned char flags_of(const Dynamic* a, long t) {
  return static_cast<unsigned char>(a->base[t + kHdrFlags]);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The cast matters where char is signed: bytes from 128 up would be negative there and count as
// space, which would cut accented letters.
bool is_space(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// The key of a parameter text: before the first "=", without surrounding
// blanks. False when the text has no "=".
bool key_of(std::string_view text, std::string_view* key) {
  // A text that begins with "=" has an empty key but still counts as a parameter.
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  *key = trim_right(skip_blanks(text.substr(0, eq)));
  return true;
}

// The value of a parameter text: behind the first "=" and its blanks; the
// whole text when there is no "=".
const char* value_of(const char* text) {
  // The result points into text, so nothing is copied and trailing blanks stay: "size = 10 " gives
  // "10 ".
  const char* eq = std::strchr(text, '=');
  if (!eq) return text;
  ++eq;
  while (is_blank(*eq)) ++eq;
  return eq;
}

bool is_hex8(const char* s) {
  for (int i = 0; i < 8; ++i) {
    char c = s[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    // The terminating NUL is no hex digit either, so a text shorter than 8 characters ends the
    // loop before anything behind it is read.
    if (!hex) return false;
  }
  return true;
}

// A text offset of the arena that an entry's text starts at.
bool is_entry_text(const Dynamic* a, long t) {
  // The lower bound leaves room for a whole header in front of t. The zero byte rules out offsets
  // into the middle of a text, where a character precedes.
  return t >= kHdrSize && t < a->used && a->base[t - 1] == '\0';
}

// "+(XXXXXXXX)" at s: the referenced offset, else -1.
long reference_at(const char* s) {
  // The tests run left to right and each one fails on a NUL, so s[10] is read only when the ten
  // characters before it exist. "+(0000012C)" gives 300.
  if (s[0] != '+' || s[1] != '(' || !is_hex8(s + 2) || s[10] != ')') return -1;
  char hex[9];
  std::memcpy(hex, s + 2, 8);
  hex[8] = '\0';
  return static_cast<long>(std::strtoul(hex, nullptr, 16));
}

void write_origin(char* out, int size, const Dynamic* a, long t) {
  if (!out || size <= 0) return;
  int32_t origin = origin_of(a, t);
  if (origin < 0 || origin >= a->used)
    std::snprintf(out, static_cast<size_t>(size), "set by program");
  else
    std::snprintf(out, static_cast<size_t>(size), "from '%s' line %d", text_at(a, origin),
                  static_cast<int>(line_of(a, t)));
}

std::string origin_text(const Dynamic* a, long t) {
  char buf[1024];
  write_origin(buf, sizeof buf, a, t);
  return buf;
}

// Appends a new entry version to the arena: its text offset, or -1.
long new_version(msgdb* db, std::string_view text, int32_t origin, int32_t line, int32_t prev) {
  Dynamic* a = arena_of(db);
  // The block holds the header, the text and its NUL: 5 characters take 20 bytes. The base is used
  // only after this call, as growing the arena may change it.
  long off = dyn_alloc(a, kHdrSize + static_cast<long>(text.size()) + 1);
  if (off < 0) return -1;
  long t = off + kHdrSize;
  put_at<int32_t>(a->base, t + kHdrOrigin, origin);
  put_at<int32_t>(a->base, t + kHdrPrev, prev);
  put_at<int32_t>(a->base, t + kHdrLine, line);
  a->base[t + kHdrFlags] = static_cast<char>(g_storable ? kStorable : 0);
  a->base[t - 1] = '\0';
  std::memcpy(a->base + t, text.data(), text.size());
  a->base[t + static_cast<long>(text.size())] = '\0';
  return t;
}

int msg_add(msgdb* db, int section, std::string_view text, int32_t origin, int32_t line) {
  Dynamic* s = section_at(db, section);
  int32_t count = entry_total(s);
  if (count == INT32_MAX) return -1;
  long t = new_version(db, text, origin, line, -1);
  // Section storages keep offsets in 32 bits, so a text placed beyond that range cannot be
  // referred to.
  if (t < 0 || t > INT32_MAX) return -1;
  long slot = dyn_alloc(s, 4);
  if (slot < 0) return -1;
  set_entry_offset(s, count, static_cast<int32_t>(t));
  // The count is raised last. When an earlier step fails, the section still lists exactly its old
  // entries and the new text merely stays unused in the arena.
  put_at<int32_t>(s->base, kSecCount, count + 1);
  return 0;
}

// Makes text the new version of entry n; each single "+" of it refers to the
// version it replaces.
int msg_replace(msgdb* db, int section, int n, std::string_view text, int32_t origin, int32_t line) {
  Dynamic* s = section_at(db, section);
  int32_t cur = entry_offset(s, n);
  std::string held;
  held.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '+') {
      held.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '+') {
      // Both characters are kept and stepped over together; otherwise the second one would be
      // taken for a reference.
      held += "++";
      ++i;
    } else {
      char ref[16];
      // With the current version at offset 300, "path=+;/opt" is held as "path=+(0000012C);/opt".
      // The reference names a fixed version, so later replacements do not change its meaning.
      std::snprintf(ref, sizeof ref, "+(%08X)", static_cast<unsigned>(cur));
      held += ref;
    }
  }
  long t = new_version(db, held, origin, line, cur);
  if (t < 0 || t > INT32_MAX) return -1;
  // Only the section's offset moves to the new version. The old one stays in the arena, where the
  // header link and the references still need it.
  set_entry_offset(s, n, static_cast<int32_t>(t));
  return 0;
}

const char* section_label(const msgdb* db, int section) {
  return section_at(db, section)->base;
}

// Stores a parameter line: replaces the entry with the same key, else
// appends it.
int msg_store(msgdb* db, int section, std::string_view line, int32_t origin, int32_t lineno) {
  line = skip_blanks(line);
  std::string_view key;
  if (!key_of(line, &key)) {
    std::string l(line);
    if (origin < 0) {
      err_warnf("set_parameter : The program is trying to modify a non-parameter message: [%s] %s\n",
                section_label(db, section), l.c_str());
    } else {
      err_warnf("load_messages: file '%s', trying to modify a non-parameter message: [%s] %s\n",
                text_at(arena_of(db), origin), section_label(db, section), l.c_str());
    }
    // While a file is being loaded, this result makes Loader::line fail, and load_messages then
    // ends with a fatal error.
    return -1;
  }
  Dynamic* s = section_at(db, section);
  const Dynamic* a = arena_of(db);
  int32_t count = entry_total(s);
  for (int i = 0; i < count; ++i) {
    std::string_view k;
    // Keys must match exactly, case included, and the first match is taken. Hidden entries are not
    // passed over: the new version starts without the hidden flag, so storing a hidden parameter
    // makes it visible again.
    if (key_of(text_at(a, entry_offset(s, i)), &k) && k == key)
      return msg_replace(db, section, i, line, origin, lineno);
  }
  return msg_add(db, section, line, origin, lineno);
}

int msg_find_or_add_section(msgdb* db, const char* name) {
  int i = msg_section(db, name);
  return i >= 0 ? i : msg_add_section(db, name);
}

// Resolves the "+" references of value, an entry text's value; references
// must name older versions (offsets below limit), so every chain ends.
void resolve_value(const Dynamic* a, const char* value, long limit, std::string& out) {
  // limit is also the text offset of the entry that value belongs to.
  for (const char* p = value; *p;) {
    if (*p != '+') {
      out.push_back(*p++);
      continue;
    }
    if (p[1] == '+') {
      out.push_back('+');
      p += 2;
      continue;
    }
    long ref = reference_at(p);
    // The reference must lie strictly below the entry being resolved. Each level of recursion thus
    // works on a smaller offset, and no text can refer to itself.
    if (ref >= 0 && ref < limit && is_entry_text(a, ref)) {
      err_tracef("   - %s %s", text_at(a, limit), origin_text(a, limit).c_str());
      err_tracef("   %08X -> %s %s", static_cast<unsigned>(ref), text_at(a, ref),
                 origin_text(a, ref).c_str());
      // Only the value of the older version is inserted, not its key: "path=/usr" replaced by
      // "path=+:/opt" resolves to "/usr:/opt". The older offset becomes the new limit.
      resolve_value(a, value_of(text_at(a, ref)), ref, out);
      // The length of "+(", eight digits and ")".
      p += 11;
      continue;
    }
    // A single "+" without a usable reference, as in an entry that replaced nothing, leaves this
    // mark: "a+b" becomes "a$(TVRNULL)b". Only the "+" itself is consumed.
    out += "$(TVRNULL)";
    ++p;
  }
}

bool g_sentences = false;

// Loader failures that are no fault of one line.
enum class FileError { Open, Load };

[[noreturn]] void msg_line_error(const char* file, int line, const std::string& text) {
  if (g_sentences) err_fatalf("load_messages: file '%s', line %d: %s\n", file, line, text.c_str());
  // Both wordings depend on err_fatalf not returning. Loader::condition has no return statement
  // behind its last call and relies on this.
  err_fatalf("load_messages: file '%s', line %d : %s", file, line, text.c_str());
}

[[noreturn]] void msg_file_error(const char* file, FileError what) {
  if (g_sentences) {
    if (what == FileError::Open)
      err_fatalf("load_messages: Error opening file '%s', currently used ?", file);
    err_fatalf("fatal error loading file %s\n", file);
  }
  msg_line_error(file, 0, what == FileError::Open ? "Error opening file - currently used?"
                                                  : "Error loading file.");
}

const char* lookup_variable(const char* name) {
  // An installed function takes the place of getvar entirely; there is no second try when it
  // returns null. A null result means the variable is unknown.
  return g_lookup ? g_lookup(name) : getvar(name);
}

// Loader keywords are recognised by this prefix test, so no blank is needed behind them:
// "/if(DEBUG)" is an "/if" too. A text shorter than the prefix does not match.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A line as the loader sees it: trailing characters of codes 0 to 32 cut,
// then the comment ("##" gives "#").
std::string clean_line(const std::string& raw) {
  // The trailing cut happens before the comment is removed, so blanks in front of a comment stay:
  // "a=1 # note" becomes "a=1 " with its blank. A carriage return at the line end is cut here.
  const size_t n = textfield::trim_controls(raw).size();
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (raw[i] != '#') {
      out.push_back(raw[i]);
    } else if (i + 1 < n && raw[i + 1] == '#') {
      out.push_back('#');
      ++i;
    } else {
      break;
    }
  }
  return out;
}

std::string_view skip_spaces(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s;
}

// Turns the lines of one file into sections and entries. load_messages feeds it in file order, and
// section, depth and skipping carry the state from one line to the next.
struct Loader {
  msgdb* db;
  const char* file;
  // True when the load started without a database. Lines are then appended without a key search,
  // so repeated keys stay separate entries and msg_value finds the first visible one.
  bool fresh;
  int32_t origin = -1;
  int section = -1;
  // A condition that turned out false is counted here too; those met while skipping go to nested
  // instead.
  int depth = 0;         // open conditions
  bool skipping = false;  // inside a false block
  int nested = 0;        // conditions opened inside the false block

  // Evaluates the text behind "/if".
  bool condition(std::string_view rest, std::string_view line, int lineno) {
    rest = skip_blanks(rest);
    // Any run of closing brackets and blanks is dropped, but just one opening bracket: "(MODE ==
    // debug)" gives the name MODE, the operator "==" and the value "debug".
    while (!rest.empty() && (is_blank(rest.back()) || rest.back() == ')' || rest.back() == '}'))
      rest.remove_suffix(1);
    if (!rest.empty() && (rest.front() == '(' || rest.front() == '{')) rest.remove_prefix(1);
    size_t k = 0;
    while (k < rest.size() && !is_space(rest[k])) ++k;
    std::string name(rest.substr(0, k));
    rest = skip_spaces(rest.substr(k));
    k = 0;
    while (k < rest.size() && !is_space(rest[k])) ++k;
    std::string_view op = rest.substr(0, k);
    std::string_view value = skip_spaces(rest.substr(k));
    const char* v = lookup_variable(name.c_str());
    // A name on its own asks whether the variable exists, so one with an empty value holds as
    // well.
    if (op.empty()) return v != nullptr;
    // A comparison with an unknown variable is false whatever the operator, so "!=" does not hold
    // either. The operator is not checked in that case.
    if (!v) {
      err_warnf("load_messages: file '%s' line %d, unknown variable : %s\n", file, lineno,
                std::string(line).c_str());
      return false;
    }
    // The value is the whole rest of the condition and may contain blanks.
    if (op == "==") return value == v;
    if (op == "!=") return value != v;
    msg_line_error(file, lineno, "invalid condition: " + std::string(line));
  }

  // One line; false when a handler failed.
  bool line(const std::string& raw, int lineno) {
    std::string text = clean_line(raw);
    std::string_view left = skip_spaces(text);
    // Empty and comment-only lines make no entry, so they do not shift the entry numbers of a
    // section.
    if (left.empty()) return true;

    // Inside a false block only the condition keywords are looked at. Nothing else is checked
    // there, so an unknown keyword raises no error.
    if (skipping) {
      if (starts_with(left, "/if")) {
        ++nested;
      } else if (starts_with(left, "/else")) {
        // An "/else" counts only at the level of the false "/if" itself. With nested at 1 it
        // belongs to an inner condition, and skipping goes on.
        if (nested == 0) skipping = false;
      } else if (starts_with(left, "/endif")) {
        if (nested > 0) {
          --nested;
        } else {
          skipping = false;
          --depth;
        }
      }
      return true;
    }

    // A line starting with "//" is no keyword; it is stored as an ordinary line with both slashes.
    // A lone "/" is an unknown keyword.
    if (left[0] == '/' && (left.size() < 2 || left[1] != '/')) {
      std::string_view word = left.substr(1);
      if (starts_with(word, "if")) {
        if (depth >= kMaxConditions)
          msg_line_error(file, lineno, "too many nested conditions: " + std::string(left));
        bool holds = condition(word.substr(2), left, lineno);
        // Raised for a false condition as well, because the "/endif" that closes the skipped block
        // lowers it again.
        ++depth;
        if (!holds) {
          skipping = true;
          nested = 0;
        }
      } else if (starts_with(word, "else")) {
        if (depth == 0) msg_line_error(file, lineno, "'/else' without '/if'");
        // An "/else" reached while reading means the branch before it was taken, so the rest is
        // skipped up to the matching "/endif".
        skipping = true;
        nested = 0;
      } else if (starts_with(word, "endif")) {
        if (depth == 0) msg_line_error(file, lineno, "'/endif' without '/if'");
        --depth;
      } else {
        msg_line_error(file, lineno, "Unknown keyword : '/" + std::string(word) + "'");
      }
      return true;
    }

    if (left[0] == '[') {
      std::string_view name = left.substr(1);
      size_t close = name.find(']');
      if (close != std::string_view::npos) name = name.substr(0, close);
      // Cut to 31 characters just as msg_add_section stores it. With the full name, the search for
      // an existing section would miss the stored one and add a duplicate.
      if (name.size() > static_cast<size_t>(kSecNameSize - 1)) name = name.substr(0, kSecNameSize - 1);
      std::string n(name);
      section = fresh ? msg_add_section(db, n.c_str()) : msg_find_or_add_section(db, n.c_str());
      return section >= 0;
    }

    // Lines in front of the first section header belong nowhere and are ignored.
    if (section < 0) return true;
    // A fresh load keeps the leading blanks of the line; msg_store drops them.
    if (fresh) return msg_add(db, section, text, origin, lineno) == 0;
    return msg_store(db, section, text, origin, lineno) == 0;
  }
};

// Reads one line (without its line end) of any length: false at the end.
bool read_line(std::FILE* f, std::string& out) {
  out.clear();
  int c;
  // Tells a last line without a line end, which is still returned, from the real end of the file.
  // A read error also ends here; load_messages asks for it afterwards.
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') return true;
    out.push_back(static_cast<char>(c));
  }
  return any;
}

void release(msgdb* db) {
  if (!db) return;
  // Sections and arena are freed before the record, since their only references are kept in it.
  int n = section_total(db);
  for (int i = 0; i < n; ++i) dyn_free(section_at(db, i));
  dyn_free(arena_of(db));
  dyn_free(db->rec);
  Wfree(db);
}

// Writes an entry as one line of a stored file, each reference back to a
// single "+": false when the write fails.
bool msg_write_entry(std::FILE* f, const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    // The pair is tested first, so that its second "+" followed by "(" is not read as a reference.
    // "path=+(0000012C);/opt" is written as "path=+;/opt".
    if (p[0] == '+' && p[1] == '+') {
      out += "++";
      p += 2;
    } else if (reference_at(p) >= 0) {
      out.push_back('+');
      p += 11;
    } else {
      out.push_back(*p++);
    }
  }
  return std::fprintf(f, "%s\n", out.c_str()) >= 0;
}

// The entry whose text p points into: the offset of its text, else -1.
long msg_entry_of(const Dynamic* a, const char* p) {
  if (p < a->base || p >= a->base + a->used) return -1;
  // The pointer may lie anywhere in a text, even on its NUL. Walking back stops behind the zero
  // byte that precedes each text.
  long t = p - a->base;
  while (t > 0 && a->base[t - 1] != '\0') --t;
  return is_entry_text(a, t) ? t : -1;
}

// The version of entry i that store_changes writes, else -1.
long changed_version(const Dynamic* a, long cur, const char* file) {
  // Walks from the newest version to the oldest. A program version that is not storable, or one
  // from another file, is passed over, so an older version from this file can still be written.
  for (long v = cur; v >= 0; v = prev_of(a, v)) {
    unsigned char flags = flags_of(a, v);
    if (flags & kHidden) continue;
    int32_t origin = origin_of(a, v);
    if (origin < 0) {
      if (flags & kStorable) return v;
    } else if (std::strcmp(text_at(a, origin), file) == 0) {
      // Names are compared as given: "./a.msg" and "a.msg" count as different files.
      return v;
    }
  }
  return -1;
}

int store(msgdb* db, const char* file, bool changes_only) {
  if (!db || !file) return -1;
  std::string name(file);
  size_t slash = name.find_last_of("/\\");
  // The temporary file is put in the target's directory, because rename cannot move a file to
  // another file system.
  std::string tmp = slash == std::string::npos ? std::string("messages.tmp")
                                               : name.substr(0, slash + 1) + "messages.tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    err_fatalf("Store messages : error opening file '%s'", tmp.c_str());
  }
  long origin = dyn_strdup(arena_of(db), file);
  if (origin < 0 || origin > INT32_MAX) {
    std::fclose(f);
    std::remove(tmp.c_str());
    return -1;
  }
  bool ok = true;
  int32_t lineno = 1;
  int sections = section_total(db);
  for (int i = 0; i < sections && ok; ++i) {
    Dynamic* s = section_at(db, i);
    Dynamic* a = arena_of(db);
    bool header = false;
    if (!changes_only) {
      ok = std::fprintf(f, "[%s]\n", s->base) >= 0;
      header = true;
      ++lineno;
    }
    int32_t count = entry_total(s);
    for (int n = 0; n < count && ok; ++n) {
      long cur = entry_offset(s, n);
      long v = changes_only ? changed_version(a, cur, file) : cur;
      if (v < 0) continue;
      // When only changes are stored, the header waits for the first entry to be written, so
      // sections without changes do not appear.
      if (!header) {
        ok = std::fprintf(f, "[%s]\n", s->base) >= 0;
        header = true;
        ++lineno;
      }
      ok = ok && msg_write_entry(f, text_at(a, v));
      // A written version now counts as coming from this file at this line. A later store_changes
      // to the same name therefore writes it again even if it was set by the program.
      put_at<int32_t>(a->base, v + kHdrOrigin, static_cast<int32_t>(origin));
      put_at<int32_t>(a->base, v + kHdrLine, lineno);
      ++lineno;
    }
  }
  // Buffered output may reach the disk only at the close, so a full disk can show up here. The
  // target is replaced only after the close has succeeded.
  if (std::fclose(f) != 0) ok = false;
  if (!ok || std::rename(tmp.c_str(), file) != 0) {
    std::remove(tmp.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

msgdb* msgdb_new() {
  (void)sccs_id;
  msgdb* db = static_cast<msgdb*>(Wmallocp(sizeof(msgdb)));
  if (!db) return nullptr;
  db->rec = dyn_new(128);
  Dynamic* arena = dyn_new(1024);
  if (!db->rec || !arena || dyn_alloc(db->rec, kRecSections) < 0) {
    dyn_free(arena);
    dyn_free(db->rec);
    Wfree(db);
    return nullptr;
  }
  put_at<int32_t>(db->rec->base, kRecCount, 0);
  // From here on the record owns the arena, and release frees it through this reference.
  put_at<Dynamic*>(db->rec->base, kRecArena, arena);
  return db;
}

int msg_sentence_errors(int flag) {
  int old = g_sentences ? 1 : 0;
  g_sentences = flag != 0;
  return old;
}

msg_lookup_fn msg_set_lookup(msg_lookup_fn fn) {
  msg_lookup_fn old = g_lookup;
  g_lookup = fn;
  return old;
}

msgdb* load_messages(msgdb* db, const char* file) {
  if (!file) return db;
  std::FILE* f = std::fopen(file, "rb");
  struct stat st;
  // Opening a directory for reading can succeed, with only the reads failing later, so the file
  // type is checked on the open handle.
  if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
  }
  if (!f) {
    // A missing file is no error: the database comes back unchanged, or null when none was given.
    // A file that exists but cannot be opened is fatal.
    if (file_exists(file)) msg_file_error(file, FileError::Open);
    return db;
  }
  Loader ld{db, file, db == nullptr};
  if (!ld.db) ld.db = msgdb_new();
  if (!ld.db) {
    // No database could be made: the allocator has warned; the caller gets
    // no database, as for any lack of memory (not a fault of the file).
    std::fclose(f);
    return nullptr;
  }
  bool ok = true;
  if (ok) {
    // The file name goes into the arena before any entry, since each entry's header refers to it
    // by this offset.
    long origin = dyn_strdup(arena_of(ld.db), file);
    ok = origin >= 0 && origin <= INT32_MAX;
    ld.origin = static_cast<int32_t>(origin);
  }
  int lineno = 1;
  std::string raw;
  while (ok && read_line(f, raw)) {
    ok = ld.line(raw, lineno);
    ++lineno;
  }
  bool read_failed = std::ferror(f) != 0;
  std::fclose(f);
  if (ok && read_failed) {
    // Freed before the report, because msg_file_error does not return. This includes a database
    // passed in by the caller.
    release(ld.db);
    msg_file_error(file, FileError::Load);
  }
  // The line reported is one behind the last: 11 for a file of 10 lines. The test below catches a
  // condition left open while its lines were being read.
  if (ok && ld.skipping) msg_line_error(file, lineno, "'/if' without '/endif'");
  if (ok && ld.depth > 0) msg_line_error(file, -1, "'/if' without '/endif' at end of file.");
  if (!ok) {
    release(ld.db);
    msg_file_error(file, FileError::Load);
  }
  dyn_shrink(ld.db->rec);
  int n = section_total(ld.db);
  for (int i = 0; i < n; ++i) dyn_shrink(section_at(ld.db, i));
  dyn_shrink(arena_of(ld.db));
  return ld.db;
}

int msg_section(const msgdb* db, const char* name) {
  // A stored name has at most 31 characters, so a longer one finds nothing. Of several sections
  // with the same name the first is returned.
  if (!db || !name) return -1;
  int n = section_total(db);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(section_at(db, i)->base, name) == 0) return i;
  return -1;
}

int msg_section_count(const msgdb* db) { return db ? section_total(db) : 0; }

int msg_entry_count(const msgdb* db, int section) {
  return good_section(db, section) ? entry_total(section_at(db, section)) : -1;
}

const char* msg_section_name(const msgdb* db, int section) {
  return good_section(db, section) ? section_at(db, section)->base : nullptr;
}

const char* msg_text(const msgdb* db, int section, int n) {
  if (!good_section(db, section)) return nullptr;
  const Dynamic* s = section_at(db, section);
  if (n < 0 || n >= entry_total(s)) return nullptr;
  const Dynamic* a = arena_of(db);
  long t = entry_offset(s, n);
  // A hidden entry gives an empty text instead of null, so it keeps its number and callers can
  // tell it from an index out of range.
  if (flags_of(a, t) & kHidden) return "";
  return text_at(a, t);
}

const char* msg_value(const msgdb* db, int section, const char* key) {
  if (!good_section(db, section) || !key) return nullptr;
  const Dynamic* s = section_at(db, section);
  const Dynamic* a = arena_of(db);
  int32_t count = entry_total(s);
  for (int i = 0; i < count; ++i) {
    long t = entry_offset(s, i);
    if (flags_of(a, t) & kHidden) continue;
    std::string_view k;
    if (!key_of(text_at(a, t), &k) || k != key) continue;
    const char* value = value_of(text_at(a, t));
    // A value without "+" is returned straight from the arena. Any other is built in g_value,
    // which the next such call overwrites; "a++b" comes back as "a+b".
    if (!std::strchr(value, '+')) return value;
    std::string resolved;
    resolve_value(a, value, t, resolved);
    g_value = std::move(resolved);
    return g_value.c_str();
  }
  return nullptr;
}

int msg_origin(char* out, int size, const msgdb* db, const char* text) {
  if (out && size > 0) out[0] = '\0';
  if (!text) return -1;
  // This test comes before the database is needed, as a resolved value lies outside every arena.
  // The end is included, so the NUL counts as part of the text.
  if (!g_value.empty() && text >= g_value.data() && text <= g_value.data() + g_value.size()) {
    if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "set by program");
    return 0;
  }
  if (!db) return -1;
  const Dynamic* a = arena_of(db);
  long t = msg_entry_of(a, text);
  if (t < 0) return -1;
  write_origin(out, size, a, t);
  return 0;
}

int set_parameter(msgdb* db, int section, const char* line) {
  if (!good_section(db, section) || !line) return -1;
  // The origin -1 marks the version as set by the program, and its line number 0 is not shown.
  return msg_store(db, section, line, -1, 0);
}

int set_message(msgdb* db, int section, int n, const char* text) {
  if (!good_section(db, section) || !text || n < 0) return -1;
  int32_t count = entry_total(section_at(db, section));
  if (n < count) return msg_replace(db, section, n, text, -1, 0);
  // Fills the gap up to n: with 2 entries and n = 5, entries 2, 3 and 4 become "undefined message"
  // and the text becomes entry 5.
  for (; count < n; ++count)
    if (msg_add(db, section, "undefined message", -1, 0) != 0) return -1;
  return msg_add(db, section, text, -1, 0);
}

int hide_parameter(msgdb* db, int section, const char* line) {
  if (!good_section(db, section) || !line) return -1;
  std::string_view l = skip_blanks(line);
  std::string_view key;
  // Without "=" the whole line is the key, and entries without "=" are compared in the same way,
  // so plain messages can be hidden too.
  if (!key_of(l, &key)) key = trim_right(l);
  Dynamic* s = section_at(db, section);
  Dynamic* a = arena_of(db);
  int32_t count = entry_total(s);
  for (int i = 0; i < count; ++i) {
    long t = entry_offset(s, i);
    std::string_view text = text_at(a, t);
    std::string_view k;
    if (!key_of(text, &k)) k = trim_right(skip_blanks(text));
    if (k != key) continue;
    // All older versions are flagged as well; otherwise changed_version would step back past the
    // hidden one and write an older text.
    for (long v = t; v >= 0; v = prev_of(a, v)) a->base[v + kHdrFlags] |= static_cast<char>(kHidden);
    return 0;
  }
  return -2;
}

int msg_storable(int flag) {
  int old = g_storable ? 1 : 0;
  g_storable = flag != 0;
  return old;
}

int msg_add_section(msgdb* db, const char* name) {
  if (!db || !name) return -1;
  int32_t count = section_total(db);
  if (count == INT32_MAX) return -1;
  Dynamic* s = dyn_new(80);
  if (!s) return -1;
  // The storage gets its fixed part of 36 bytes and the record one more reference before anything
  // is linked, so a failure leaves the section count unchanged.
  if (dyn_alloc(s, kSecOffsets) < 0 || dyn_alloc(db->rec, 8) < 0) {
    dyn_free(s);
    return -1;
  }
  // The zero fill supplies the NUL behind the name, which is cut to 31 characters. No search for
  // an equal name is made; msg_find_or_add_section does that.
  std::memset(s->base, 0, static_cast<size_t>(kSecNameSize));
  size_t n = std::strlen(name);
  if (n > static_cast<size_t>(kSecNameSize - 1)) n = kSecNameSize - 1;
  std::memcpy(s->base, name, n);
  put_at<int32_t>(s->base, kSecCount, 0);
  put_at<Dynamic*>(db->rec->base, kRecSections + 8L * count, s);
  put_at<int32_t>(db->rec->base, kRecCount, count + 1);
  return count;
}

int store_messages(msgdb* db, const char* file) { return store(db, file, false); }

int store_changes(msgdb* db, const char* file) { return store(db, file, true); }

int msgdb_free(msgdb* db) {
  release(db);
  return 0;
}

void msg_unescape(char* text) {
  if (!text) return;
  char* out = text;
  for (const char* p = text; *p;) {
    // Two characters become one, so writing never overtakes reading and the text can be changed in
    // place. A backslash before any other character is kept.
    if (p[0] == '\\' && p[1] == 'n') {
      *out++ = '\n';
      p += 2;
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
}

void msgdb_unescape(msgdb* db) {
  if (!db) return;
  int sections = section_total(db);
  Dynamic* a = arena_of(db);
  for (int i = 0; i < sections; ++i) {
    const Dynamic* s = section_at(db, i);
    int32_t count = entry_total(s);
    // Only the current version of each entry is converted, not the ones it replaced. Texts can
    // only get shorter, so all offsets stay valid.
    for (int n = 0; n < count; ++n) msg_unescape(a->base + entry_offset(s, n));
  }
}
