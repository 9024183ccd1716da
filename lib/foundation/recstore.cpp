// The record-store engine of zone.inf and the tool path journals.
#include "foundation/recstore.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "foundation/expand.h"
#include "foundation/fbcommon.h"
#include "foundation/fbopens.h"
#include "foundation/rw_seq.h"
#include "foundation/tvrerr.h"
#include "platform/platform.h"

namespace {

// Slots::text holds one byte more than this, so a text that pads beyond it would overrun the
// buffer. rs_put and rs_mem_put refuse such a text through text_too_long before it gets there.
constexpr int kTextMax = 256;  // padded text limit

// Both letters mean deleted to readers, but rs_find_free offers only 'X'. It turns the flag into
// 'x' when it reserves a record, so that a second search does not hand out the same one.
bool deleted_flag(char f) { return f == 'X' || f == 'x'; }

// Whether a text value would pad beyond the room a record offers.
bool text_too_long(RecType type, const std::string& value) {
  return type == RT_TEXT && rs_padded(static_cast<int>(value.size())) > kTextMax;
}

// Length of a stored text without the code-1 bytes that pad it.
size_t unpadded_length(const char* text, size_t len) {
  while (len > 0 && text[len - 1] == '\x01') --len;
  return len;
}

// The head and the leading part of a record's body: its descriptor, flag
// and code characters.
struct RawRecord {
  // The body is laid out as descriptor, NUL, flag, two code characters, value. The flag is
  // therefore at body offset dlen + 1 and the value starts at dlen + 4.
  std::int64_t head = 0;  // offset of the record head
  int body = 0;           // body length
  int dlen = 0;           // descriptor length
  std::string desc;
  char flag = 0;
  char code[3] = {0, 0, 0};
  // Stays false when no NUL is found in the leading bytes or the body ends before the code. Such a
  // record is still returned and counted, so callers must test this before they use flag or code.
  bool has_flag = false;  // the body holds flag and code
};

// Walks the records of an open unit forward from the first one.
class Walker {
 public:
  // Without a unit the walk is empty: next returns false at once with status 0.
  explicit Walker(fbunit* u) : u_(u), pos_(u ? u->header.start : 0) {}
  // Reads the next record; false at the end (a head that cannot be read, a
  // body length of 0 or less, or past the record count).
  bool next(RawRecord& r, int* status) {
    *status = 0;
    if (!u_ || k_ >= u_->header.count) return false;
    std::int16_t body = 0, prev = 0;
    // A bad head ends the walk like a normal end, with status 0. A caller that must tell the two
    // apart compares the number of records it got with the header count, as rs_mem_load does.
    if (fb_read_head(u_, pos_, &body, &prev) || body <= 0) return false;
    r = RawRecord();
    r.head = pos_;
    r.body = body;
    unsigned char buf[FB_DESC_MAX + 5] = {};
    // Short bodies are read only to their own length, so the read does not run into the next
    // record.
    int want = std::min<int>(body, static_cast<int>(sizeof buf));
    if (fb_io_read(u_, pos_ + FB_HEAD_SIZE, buf, static_cast<size_t>(want))) {
      *status = WF_READ;
      return false;
    }
    const void* nul = std::memchr(buf, 0, static_cast<size_t>(want));
    if (nul) {
      r.dlen = static_cast<int>(static_cast<const unsigned char*>(nul) - buf);
      r.desc.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(r.dlen));
      if (r.dlen + 4 <= want) {
        r.has_flag = true;
        r.flag = static_cast<char>(buf[r.dlen + 1]);
        r.code[0] = static_cast<char>(buf[r.dlen + 2]);
        r.code[1] = static_cast<char>(buf[r.dlen + 3]);
      }
    }
    // Records vary in length, so the next head is found only from this body length. That is why
    // each search by record number walks from the first record.
    pos_ += FB_HEAD_SIZE + body;
    ++k_;
    return true;
  }
  // The number, counted from 1, of the record that next last returned; 0 before the first.
  int number() const { return k_; }

 private:
  fbunit* u_;
  std::int64_t pos_;
  int k_ = 0;
};

// Gives NULL for a closed store, so that a unit number left over from an earlier access is not
// used.
fbunit* unit_state(const RecStore& s) { return s.opened ? fb_state(s.unit) : nullptr; }

void make_current(RecStore& s) {
  fbunit* u = fb_state(s.unit);
  fb_set_current(s.unit, u);
  if (u) u->status_addr = &s.io_status;
}

// The whole descriptor must match. An unknown one gives RT_NONE, which rs_mem_load uses to keep
// the record out of the offered entries.
RecType desc_type(const std::string& d) {
  if (d == RS_DESC_TEXT) return RT_TEXT;
  if (d == RS_DESC_INT) return RT_INT;
  if (d == RS_DESC_REAL) return RT_REAL;
  if (d == RS_DESC_INT2) return RT_INT2;
  if (d == RS_DESC_PP) return RT_PP;
  return RT_NONE;
}

// Opens the file on a free unit, taking the lock first.
void open_full(RecStore& s, int t, int* status) {
  // The unit and the name are settled before the lock is taken, so the two early returns have no
  // lock to release.
  int unit = fb_free_unit();
  if (unit <= 0) {
    *status = WF_BADUNIT;
    return;
  }
  int st = s.hooks.names(s, t);
  if (st) {
    *status = st;
    return;
  }
  // The lock reports through s.lock_ok, not through a result. A store without the lock is still
  // opened, but in mode 1, in which write_flag refuses to work.
  s.hooks.lock(s, t);
  const char* name = s.file_name.c_str();
  int u = unit;
  if (!s.lock_ok) {
    // Without the lock the file is only read, never created or changed.
    st = fbopens_c(&u, name, 1);
    s.mode = 1;
  } else {
    // 3 updates an existing file and 2 creates a missing one. Mode 2 must not be used on an
    // existing file, because its records would be lost.
    s.mode = platform::exists(name) ? 3 : 2;
    st = fbopens_c(&u, name, s.mode);
    if (st) {
      // A file that cannot be updated (damaged header, no write
      // permission) is read as it is; it is never replaced.
      u = unit;
      // s.mode has to follow the mode really used: write_flag and close_file decide by it whether
      // the file may be changed or deleted.
      s.mode = 1;
      st = fbopens_c(&u, name, 1);
    }
  }
  if (st) {
    s.hooks.unlock(s, t);
    s.opened = false;
    *status = st;
    return;
  }
  s.unit = u;
  s.opened = true;
  // Remembered because rs_close must release the lock of this t, whatever t later calls pass, and
  // because rs_open compares it for journals.
  s.open_t = t;
}

// Closes the unit; an empty file that nothing was written to is deleted.
int close_file(RecStore& s) {
  if (!s.opened) return 0;
  fbunit* u = fb_state(s.unit);
  // The count has to be taken before fbclose, after which the unit's state is no longer ours to
  // read.
  int count = u ? u->header.count : 0;
  int st = fbclose(s.unit);
  s.opened = false;
  // Opening creates a missing file even for a read. For example, rs_get on a store without a file
  // opens in mode 2, finds count 0 and written false, and the new empty file is deleted again
  // here.
  if (count == 0 && !s.written && s.mode != 1) ::unlink(s.file_name.c_str());
  return st;
}

// One access around an operation: opens, and closes at the end, reporting
// a failure of the close only when the operation succeeded.
class Access {
 public:
  // There is no destructor that closes, so each operation must reach finish (or rs_close) on every
  // path, also when the open failed. Accesses do not nest unless the store is kept: rs_open would
  // take a second unit.
  Access(RecStore& s, int t) : s_(s) { rs_open(s_, t, &status_); }
  int status() const { return status_; }
  // Ends the access; returns the status to report (op's, else the close's).
  int finish(int op) {
    int cst = 0;
    // Does nothing while the store is kept, which is how several operations share one opening.
    rs_close(s_, &cst);
    return op ? op : cst;
  }

 private:
  RecStore& s_;
  int status_ = 0;
};

// Addresses of one record's values for the typed record calls.
struct Slots {
  // The typed calls get pointers into this object, so it must stay in place between bind and the
  // call. A copy would still point into the original.
  char flag = ' ';
  char code[2] = {' ', ' '};
  char text[kTextMax + 1] = {};
  std::int32_t i[2] = {0, 0};
  float r[4] = {0, 0, 0, 0};
  // Eight is the largest case: flag and two code characters, then one integer and four reals for
  // RT_PP.
  void* addr[8] = {};
  int naddr = 0;

  // The addresses follow the order of the values in the record. It must be called before each
  // typed read or write, with the type that belongs to the descriptor passed along.
  void bind(RecType type) {
    naddr = 0;
    addr[naddr++] = &flag;
    addr[naddr++] = &code[0];
    addr[naddr++] = &code[1];
    switch (type) {
      case RT_TEXT:
        addr[naddr++] = text;
        break;
      case RT_INT:
        addr[naddr++] = &i[0];
        break;
      case RT_REAL:
        addr[naddr++] = &r[0];
        break;
      case RT_INT2:
        addr[naddr++] = &i[0];
        addr[naddr++] = &i[1];
        break;
      case RT_PP:
        // In the record the integer comes before the four reals. The by-code bytes of value and
        // set have it after them, so the two orders must not be mixed up.
        addr[naddr++] = &i[0];
        for (int k = 0; k < 4; ++k) addr[naddr++] = &r[k];
        break;
      case RT_NONE:
        break;
    }
  }
  // Value bytes in by-code order.
  std::string value(RecType type) const {
    std::string v;
    auto add = [&](const void* p, size_t n) { v.append(static_cast<const char*>(p), n); };
    switch (type) {
      case RT_TEXT: {
        // Padding is recognised by its byte alone: "AB" followed by 0x01 bytes comes back as "AB",
        // and a text that itself ends in 0x01 loses that ending.
        add(text, unpadded_length(text, std::strlen(text)));
        break;
      }
      case RT_INT:
        add(&i[0], 4);
        break;
      case RT_REAL:
        add(&r[0], 4);
        break;
      case RT_INT2:
        add(i, 8);
        break;
      case RT_PP:
        // The reals take bytes 0 to 15 and the integer bytes 16 to 19, together the 20 bytes of
        // rs_fixed_size(RT_PP).
        add(r, 16);
        add(&i[0], 4);
        break;
      case RT_NONE:
        break;
    }
    return v;
  }
  // Loads by-code value bytes (texts padded with 0x01 to P characters).
  void set(RecType type, const std::string& v) {
    // Copies what the value has and leaves the rest zero, so a value shorter than its type is not
    // read past its end.
    auto take = [&](void* p, size_t off, size_t n) {
      std::memset(p, 0, n);
      if (off < v.size()) std::memcpy(p, v.data() + off, std::min(n, v.size() - off));
    };
    switch (type) {
      case RT_TEXT: {
        // Cutting here protects the copy, but the padded length p must also stay within kTextMax
        // for the fill and the terminator. rs_put has checked that before.
        size_t len = std::min<size_t>(v.size(), kTextMax);
        int p = rs_padded(static_cast<int>(len));
        std::memcpy(text, v.data(), len);
        std::memset(text + len, 1, static_cast<size_t>(p) - len);
        text[p] = '\0';
        break;
      }
      case RT_INT:
        take(&i[0], 0, 4);
        break;
      case RT_REAL:
        take(&r[0], 0, 4);
        break;
      case RT_INT2:
        take(i, 0, 8);
        break;
      case RT_PP:
        take(r, 0, 16);
        take(&i[0], 16, 4);
        break;
      case RT_NONE:
        break;
    }
  }
};

// Overwrites the flag byte of the record whose head is at head.
int write_flag(RecStore& s, std::int64_t head, int dlen, char flag) {
  fbunit* u = unit_state(s);
  if (!u) return WF_BADUNIT;
  if (s.mode == 1) return WF_BADMODE;
  return fb_io_write(u, head + FB_HEAD_SIZE + dlen + 1, &flag, 1) ? WF_WRITE : 0;
}

// Reads record r with the kind's descriptor into sl; 0 or a status.
int read_typed(RecStore& s, int kind, int r, Slots& sl) {
  // A record whose descriptor differs from the kind's gives a status instead of values.
  const RecKind& k = s.kinds[kind];
  sl.bind(k.type);
  int st = 0;
  fb_read_typed_v(&s.unit, &r, k.desc, &st, sl.addr, sl.naddr);
  return st;
}

// Marks record r deleted when it is a live record of the kind. With
// strict, a record of another type or kind is an error; otherwise it is
// passed over.
int mark_deleted(RecStore& s, int kind, int r, bool strict) {
  fbunit* u = unit_state(s);
  if (!u) return WF_BADUNIT;
  int st = 0;
  fb_seek(&s.unit, &r, &st);
  if (st) return st;
  // Taken right after the seek, while the position is still that of the record's head; the typed
  // read below may move it.
  std::int64_t head = u->position;
  Slots sl;
  st = read_typed(s, kind, r, sl);
  if (st) return strict ? st : 0;
  // A record already deleted counts as success and keeps its flag, so a reserved 'x' is not put
  // back on offer.
  if (deleted_flag(sl.flag)) return 0;
  char code[3] = {sl.code[0], sl.code[1], 0};
  // Kinds can share a descriptor, so the code decides as well. For numbered texts the comparison
  // uses the current digits; the caller must have set them with rs_set_number.
  if (rs_lookup(s, code) != kind) return strict ? WF_BADTYPE : 0;
  return write_flag(s, head, static_cast<int>(std::strlen(s.kinds[kind].desc)), 'X');
}

int put_file(RecStore& s, int kind, int* n, const std::string& value) {
  const RecKind& k = s.kinds[kind];
  Slots sl;
  sl.bind(k.type);
  sl.flag = ' ';
  // Numbered records carry the digits set last by rs_set_number, not a code from the table of
  // kinds.
  const char* code = kind == s.numbered() ? s.numbered_code : k.code;
  sl.code[0] = code[0];
  sl.code[1] = code[1];
  sl.set(k.type, value);
  int st = 0;
  // The call may change the record number, as when r = 0 appends. Working on a copy leaves *n
  // untouched when the write fails.
  int r = *n;
  fb_write_typed_v(&s.unit, &r, k.desc, &st, sl.addr, sl.naddr);
  if (!st) *n = r;
  return st;
}

// The by-code number of a table code as a kind index (setting the digits
// of a numbered record); -1 when the code has no kind.
int code_to_kind(RecStore& s, int code) {
  // Codes 0 to 99 share one kind and differ only in their digits: 7 sets "07" and returns
  // s.numbered(). From 101 on the kind is code - 100, so 103 is kind 3. 100 stands for no kind and
  // gives -1.
  if (code >= 0 && code <= 99) {
    rs_set_number(s, code);
    return s.numbered();
  }
  if (code > 100 && code < 100 + s.numbered()) return code - 100;
  return -1;
}

// Whether a deleted entry may take a value of the type and room.
bool entry_fits(const MemEntry& e, RecType type, int needed) {
  // A text may take a larger room, for example a need of 81 bytes in an entry of 161. The other
  // types need exactly their size, since their records have no spare part. An entry without a type
  // accepts any type.
  if (e.code != -1 || e.room < needed) return false;
  if (type == RT_NONE) return true;
  if (e.rtype != RT_NONE && e.rtype != type) return false;
  if (type != RT_TEXT && e.room != needed) return false;
  return true;
}

bool has_live(const RecStore& s) {
  for (const MemEntry& e : s.table)
    if (e.code != -1) return true;
  return false;
}

void delete_entry(MemEntry& e) {
  // State -2 marks an entry not yet in the file and must survive, or the flush would treat it as
  // an existing record. Other entries get a state different from -1, which is what makes the flush
  // look at them.
  if (e.state != -2) e.state = e.code;
  // The flush needs the old code to find the kind of the record it deletes, so it is saved before
  // code becomes -1.
  e.del_code = e.code;
  e.code = -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Kinds and sizes.

int rs_room(RecType type, int textlen) {
  // The room counts the length byte in front of the characters and grows in steps of 80: 0 to 79
  // characters need 81 bytes, 80 to 159 need 161.
  if (type == RT_TEXT) return (textlen / 80) * 80 + 81;
  return rs_fixed_size(type);
}

int rs_fixed_size(RecType type) {
  switch (type) {
    case RT_INT:
    case RT_REAL:
      return 4;
    case RT_INT2:
      return 8;
    case RT_PP:
      return 20;
    default:
      return 0;
  }
}

RecStore& rs_make_store(const RecKind* kinds, int nkinds, char* numbered_code, bool journal,
                        RecHooks hooks) {
  // The store keeps the addresses of kinds and numbered_code, not copies. Both must live as long
  // as the store, and rs_set_number writes into the caller's numbered_code.
  auto* s = new RecStore;
  s->kinds = kinds;
  s->nkinds = nkinds;
  s->numbered_code = numbered_code;
  s->journal = journal;
  s->hooks = hooks;
  return *s;
}

// The result 0 also means "not found", so kind 0 cannot be told from an unknown code. The numbered
// kind matches only the current digits: with "07" set, "08" gives 0.
int rs_lookup(const RecStore& s, const char* code2) {
  for (int i = 0; i < s.nkinds; ++i) {
    const char* c = i == s.numbered() ? s.numbered_code : s.kinds[i].code;
    if (c[0] == code2[0] && c[1] == code2[1]) return i;
  }
  return 0;
}

void rs_set_number(RecStore& s, int number) {
  // Wraps any number into 0 to 99, so the code stays two digits: 107 becomes "07" and -1 becomes
  // "99".
  number = ((number % 100) + 100) % 100;
  s.numbered_code[0] = static_cast<char>('0' + number / 10);
  s.numbered_code[1] = static_cast<char>('0' + number % 10);
}

int rs_current_number(const RecStore& s) {
  return (s.numbered_code[0] - '0') * 10 + (s.numbered_code[1] - '0');
}

RecType rs_code_type(const RecStore& s, int code) {
  if (code >= 0 && code <= 99) return RT_TEXT;
  if (code > 100 && code < 100 + s.numbered()) return s.kinds[code - 100].type;
  return RT_NONE;
}

// The reverse of code_to_kind. For the numbered kind the answer depends on the digits set at the
// moment; kind 0 and kinds out of range give 100.
int rs_kind_code(const RecStore& s, int kind) {
  if (kind == s.numbered()) return rs_current_number(s);
  if (kind <= 0 || kind > s.numbered()) return 100;
  return 100 + kind;
}

int rs_expand_name(const std::string& text, char* name, int size) {
  // Asks for one byte beyond the text and its NUL, and also turns away a size of 0 or less before
  // the copy.
  if (size <= 0 || text.size() + 2 > static_cast<size_t>(size)) return WF_TOOLONG;
  std::memcpy(name, text.c_str(), text.size() + 1);
  int st = expfile_c(name, size);
  // An undefined variable leaves its place empty; the name is still used.
  return st == WF_UNDEF ? 0 : st;
}

int rs_expand_name(const std::string& text, std::string& out) {
  // Expansion happens in place, so the buffer has to hold the expanded name, not just the text.
  // out is assigned only on success.
  std::vector<char> buf(PATH_MAX + 2);
  int st = rs_expand_name(text, buf.data(), static_cast<int>(buf.size()));
  if (st == 0) out = buf.data();
  return st;
}

// ---------------------------------------------------------------------------
// File access.

int rs_open(RecStore& s, int t, int* status) {
  *status = 0;
  if (s.kept && s.opened) {
    // A keep holds only as long as the lock is ours. A journal store also has a file for each t,
    // so another t means another file; for other stores t does not matter here.
    if ((s.journal && s.open_t != t) || !s.hooks.mine(s, s.open_t)) {
      // The lock is no longer ours (or keep mode moves to another tool
      // path): close and keep again.
      s.kept = false;
      int st = 0;
      // This closes only because kept was cleared just before. Its status is dropped: what counts
      // for the caller is whether the new opening works.
      rs_close(s, &st);
      open_full(s, t, status);
      s.kept = *status == 0;
    }
  } else {
    open_full(s, t, status);
  }
  // Repeated when a kept unit is reused, since another unit may have been made current since the
  // last access.
  if (*status == 0) make_current(s);
  return *status == 0;
}

int rs_close(RecStore& s, int* status) {
  *status = 0;
  // A kept store stays open and locked; rs_unkeep clears the flag first and so gets past this
  // line.
  if (s.kept) return 0;
  *status = close_file(s);
  s.written = false;
  s.file_name.clear();
  // The lock goes last, after the close has finished with the file, and needs open_t, which is
  // reset only afterwards.
  s.hooks.unlock(s, s.open_t);
  s.open_t = 0;
  return *status;
}

int rs_keep(RecStore& s, int t, int* status) {
  rs_open(s, t, status);
  s.kept = *status == 0;
  return s.kept ? 1 : 0;
}

int rs_unkeep(RecStore& s, int* status) {
  s.kept = false;
  return rs_close(s, status);
}

void rs_exit(RecStore& s) {
  if (!s.kept && !s.opened) return;
  // Nobody is left to report to, so the status of the close is dropped.
  int st = 0;
  rs_unkeep(s, &st);
}

// ---------------------------------------------------------------------------
// Record operations.

int rs_next(RecStore& s, int kind, int* n, int* status) {
  *status = 0;
  // The search starts after record *n; 0 or a negative number starts at the first record. The
  // store must be open. *n changes only when a record is found.
  int from = std::max(*n, 0);
  Walker w(unit_state(s));
  RawRecord r;
  int st = 0;
  while (w.next(r, &st)) {
    if (w.number() <= from) continue;
    if (!r.has_flag) {
      *status = WF_READ;
      return 0;
    }
    if (deleted_flag(r.flag)) continue;
    if (rs_lookup(s, r.code) == kind) {
      *n = w.number();
      return *n;
    }
  }
  *status = st == WF_READ ? WF_READ : WF_EOF;
  return 0;
}

// Returns the first live record of the kind after *n, so passing the result back steps through
// them. With records 1 and 3 live and 2 deleted, n = 0 gives 1, n = 1 gives 3 and n = 3 gives
// WF_EOF.
int rs_get(RecStore& s, int t, int kind, int* n, std::string& value) {
  value.clear();
  Access a(s, t);
  int op = a.status();
  int r = *n;
  // Checks that the starting record exists before the search goes on from it.
  if (op == 0 && r > 0) fb_seek(&s.unit, &r, &op);
  if (op == 0) {
    if (r < 0) r = 0;
    if (!rs_next(s, kind, &r, &op)) {
      if (!op) op = WF_EOF;
    }
  }
  Slots sl;
  if (op == 0) op = read_typed(s, kind, r, sl);
  if (op == 0) value = sl.value(s.kinds[kind].type);
  // The value has been copied out of the record by now, so the file can be closed. A failing close
  // still turns *n into a status.
  op = a.finish(op);
  *n = op ? op : r;
  return *n;
}

int rs_put(RecStore& s, int t, int kind, int* n, const std::string& value) {
  const RecKind& k = s.kinds[kind];
  if (text_too_long(k.type, value)) {
    *n = WF_TOOLONG;
    return *n;
  }
  // 0 appends, a positive number rewrites that record, and a negative one asks for a deleted
  // record to reuse.
  int r = *n;
  if (r < 0) {
    int room = rs_room(k.type, static_cast<int>(value.size()));
    // -1 becomes 0 and searches from record 1; -5 becomes 4 and searches from record 5.
    r = -r - 1;
    // Has an access of its own, so it must be finished before the one below opens. The record
    // found is reserved with 'x' until put_file writes a blank flag over it. With nothing found, r
    // = 0 appends.
    rs_find_free(s, t, kind, &room, &r, 1);
    if (r < 0) r = 0;
  }
  Access a(s, t);
  int op = a.status();
  if (op == 0) op = put_file(s, kind, &r, value);
  // Only a record really written keeps a file that holds no other.
  if (op == 0) s.written = true;
  // written must be set before this, because the close deletes a file with no records that nobody
  // has written to.
  op = a.finish(op);
  *n = op ? op : r;
  return *n;
}

int rs_delete(RecStore& s, int t, int* n, int kind) {
  Access a(s, t);
  int op = a.status();
  if (op == 0) {
    if (*n < 0) {
      // A status handed back as a record number names no record: nothing
      // is deleted (only n = 0 means every record of the kind).
      op = WF_READ;
    } else if (*n > 0) {
      // Strict, because the caller named this record: a wrong kind is reported instead of being
      // passed over.
      op = mark_deleted(s, kind, *n, true);
    } else {
      int one = 1;
      fb_seek(&s.unit, &one, &op);
      // rs_next looks only after the number it is given, so record 1 is handled here and the loop
      // starts behind it. It may belong to another kind, which is no error in this case.
      if (op == 0) op = mark_deleted(s, kind, 1, false);
      int r = 1;
      while (op == 0) {
        int st = 0;
        // Running out of records is the normal end of the loop, so this status does not go into
        // op.
        if (!rs_next(s, kind, &r, &st)) break;
        op = mark_deleted(s, kind, r, false);
      }
      if (op == 0) *n = 0;
    }
  }
  op = a.finish(op);
  if (op) *n = op;
  return *n;
}

int rs_delete_after(RecStore& s, int t, int* n) {
  Access a(s, t);
  int op = a.status();
  if (op == 0) {
    Walker w(unit_state(s));
    RawRecord r;
    int st = 0;
    while (op == 0 && w.next(r, &st)) {
      // Goes by number alone, whatever the kind: with *n = 3 and five records, 4 and 5 are marked.
      // Records already deleted get 'X' too, which puts a reserved one back on offer.
      if (w.number() <= *n || !r.has_flag) continue;
      op = write_flag(s, r.head, r.dlen, 'X');
    }
    if (op == 0) op = st;
  }
  *n = a.finish(op);
  return *n;
}

int rs_find_free(RecStore& s, int t, int kind, int* room, int* n, int mark) {
  // With a positive need the first record that fits is taken; with 0 or less, the one with the
  // most room. *n gives the record after which to start.
  int needed = *room;
  int from = std::max(*n, 0);
  int found = 0, found_room = 0;
  Access a(s, t);
  int op = a.status();
  if (op == 0) {
    Walker w(unit_state(s));
    RawRecord r, best;
    int st = 0;
    bool any = kind <= 0 || kind >= s.nkinds;
    const char* want = any ? nullptr : s.kinds[kind].desc;
    while (w.next(r, &st)) {
      if (w.number() <= from || !r.has_flag) continue;
      bool desc_ok = any ? r.dlen == 15 : r.desc == want;
      // Bytes left for the value: a body of 100 with a descriptor of 15 characters has 81, enough
      // for a text of up to 79 characters.
      int vroom = r.body - r.dlen - 4;
      if (!desc_ok || r.flag != 'X' || vroom < needed) continue;
      if (needed > 0) {
        found = w.number();
        found_room = vroom;
        best = r;
        break;
      }
      // Of equal rooms the last one wins here, while rs_mem_find_free keeps the first.
      if (found == 0 || vroom >= found_room) {
        found = w.number();
        found_room = vroom;
        best = r;
      }
    }
    if (st) op = st;
    // Done after the walk, and only when a definite need was given: a search for the largest room
    // is a question and reserves nothing.
    if (op == 0 && found && needed > 0 && mark) op = write_flag(s, best.head, best.dlen, 'x');
  }
  op = a.finish(op);
  // A failure looks like "nothing found": *n = 0, which rs_put can use directly to append. *room
  // then keeps the caller's value.
  if (op || !found) {
    *n = 0;
  } else {
    *n = found;
    *room = found_room;
  }
  return *n;
}

int rs_length(RecStore& s, int t, int* n, int* length) {
  Access a(s, t);
  // res carries either the length or a negative status, and only the latter is copied to *n. The
  // status of the close is dropped.
  int res = a.status();
  if (res == 0) fb_length(&s.unit, n, &res);
  int cst = 0;
  rs_close(s, &cst);
  *length = res;
  if (res < 0) *n = res;
  return res;
}

int rs_next_kind(RecStore& s, int t, int* n, int kind) {
  Access a(s, t);
  int op = a.status();
  int r = *n;
  if (op == 0) rs_next(s, kind, &r, &op);
  op = a.finish(op);
  *n = op ? op : r;
  return *n;
}

int rs_remove(RecStore& s, int t) {
  // The file is removed under its lock, without being opened: a file that
  // cannot be read is removed all the same.
  if (s.opened) close_file(s);
  // A keep must not outlast the file, or the next rs_close would leave the store open.
  s.kept = false;
  int result = s.hooks.names(s, t);
  if (result == 0) {
    // A file that is already missing counts as removed: unlink fails but the exists test finds
    // nothing, and the result stays 0.
    s.hooks.lock(s, t);
    if (!s.lock_ok)
      result = WF_BADMODE;  // never removed without holding its lock
    else if (::unlink(s.file_name.c_str()) != 0 && platform::exists(s.file_name.c_str()))
      result = WF_NOFILE;
  }
  s.written = false;
  s.file_name.clear();
  s.hooks.unlock(s, t);
  s.open_t = 0;
  return result;
}

// ---------------------------------------------------------------------------
// In-memory table.

std::string rs_value_bytes(RecType type, const void* value, int length) {
  const char* p = static_cast<const char*>(value);
  // For fixed types length is ignored and the full size is read, so value must point to that many
  // bytes: 20 for RT_PP, reals first.
  if (type != RT_TEXT) return std::string(p, static_cast<size_t>(rs_fixed_size(type)));
  // A text ends at its first NUL or after length characters, whichever comes first, so a field
  // without NUL can be passed.
  size_t len = length > 0 ? strnlen(p, static_cast<size_t>(length)) : 0;
  return std::string(p, len);
}

int rs_get_text(RecStore& s, int t, int kind, int* n, char* buffer, int size) {
  // Cleared before the read, so the caller finds an empty text when no record is returned.
  if (size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  std::string v;
  rs_get(s, t, kind, n, v);
  if (*n > 0) rs_copy_text(v, buffer, size);
  return *n;
}

int rs_get_fixed(RecStore& s, int t, int kind, int* n, void* value, int size) {
  std::string v;
  rs_get(s, t, kind, n, v);
  // value stays untouched when nothing was found or the record's value is shorter than size.
  if (*n > 0 && static_cast<int>(v.size()) >= size)
    std::memcpy(value, v.data(), static_cast<size_t>(size));
  return *n;
}

void rs_copy_text(const std::string& text, char* buffer, int size) {
  if (size <= 0) return;
  // Keeps one byte for the terminator: "ABCDE" into 4 bytes gives "ABC".
  size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

void rs_blank_pad(char* buffer, int from, int len) {
  // Fills up to len and writes no terminator; from may lie at or beyond len, and then nothing
  // happens.
  for (int i = from < 0 ? 0 : from; i < len; ++i) buffer[i] = ' ';
}

int rs_text_length(const char* buffer, int size) {
  int k = 0;
  while (k < size && buffer[k]) ++k;
  return k;
}

int rs_mem_on(RecStore& s, int t, int* status) {
  // Stays 0 unless both the keep and the load succeed; a failed load has already released the
  // keep.
  s.mode_on = 0;
  rs_keep(s, t, status);
  if (*status == 0) rs_mem_load(s, status);
  s.recreate = false;
  if (*status == 0) {
    // A journal store remembers which t its table belongs to; any other store just needs a value
    // that is not 0.
    s.mode_on = s.journal ? t : 1;
    s.table_t = t;
  }
  return *status;
}

int rs_mem_load(RecStore& s, int* status) {
  *status = 0;
  s.changed = false;
  // Read before rs_open, which may close and reopen the store and set open_t to 0 on the way.
  int t = s.open_t;
  rs_open(s, t, status);
  s.table.clear();
  s.table_t = t;
  fbunit* u = *status == 0 ? unit_state(s) : nullptr;
  if (*status == 0 && !u) *status = WF_BADUNIT;
  if (*status == 0) {
    rs_set_number(s, 0);
    s.table.reserve(static_cast<size_t>(std::max(u->header.count, 0)));
    Walker w(u);
    RawRecord r;
    int st = 0;
    std::vector<unsigned char> body;
    // Each record walked gets an entry, deleted and unusable ones included. Entry i therefore
    // stands for record i + 1, and the flush writes back by that rule.
    while (w.next(r, &st)) {
      MemEntry e;
      e.room = r.body - r.dlen - 4;
      e.rtype = desc_type(r.desc);
      body.assign(static_cast<size_t>(r.body), 0);
      if (fb_io_read(u, r.head + FB_HEAD_SIZE, body.data(), body.size())) {
        st = WF_READ;
        break;
      }
      if (r.has_flag && !deleted_flag(r.flag)) {
        int code = 100;
        // The digits are read directly because rs_lookup knows just the one number that is set,
        // here 0.
        bool digits = r.code[0] >= '0' && r.code[0] <= '9' && r.code[1] >= '0' &&
                      r.code[1] <= '9';
        if (digits) {
          code = (r.code[0] - '0') * 10 + (r.code[1] - '0');
        } else {
          int j = rs_lookup(s, r.code);
          if (j > 0 && j < s.numbered()) code = 100 + j;
        }
        RecType type = rs_code_type(s, code);
        // A record whose code has no kind, or whose descriptor is not that
        // of its kind, stays as it is in the file and is not offered.
        if (type != RT_NONE && type == e.rtype) {
          const unsigned char* v = body.data() + r.dlen + 4;
          int vlen = r.body - r.dlen - 4;
          bool fits = true;
          std::string val;
          if (type == RT_TEXT) {
            // The first value byte is the length of the text. It is checked against the bytes
            // really present, so a wrong length does not read beyond the body.
            int len = vlen > 0 ? v[0] : 0;
            if (vlen < 1 + len) {
              fits = false;
            } else {
              const char* chars = reinterpret_cast<const char*>(v + 1);
              val.assign(chars, unpadded_length(chars, static_cast<size_t>(len)));
            }
          } else {
            int size = rs_fixed_size(type);
            if (vlen < size) {
              fits = false;
            } else {
              unsigned char tmp[20];
              for (int k = 0; k < size; k += 4) fb_load_value(u, tmp + k, v + k, 4);
              if (type == RT_PP) {
                // Turns record order into by-code order: the reals from bytes 4 to 19 come first,
                // the integer from bytes 0 to 3 last.
                val.append(reinterpret_cast<const char*>(tmp + 4), 16);
                val.append(reinterpret_cast<const char*>(tmp), 4);
              } else {
                val.assign(reinterpret_cast<const char*>(tmp), static_cast<size_t>(size));
              }
            }
          }
          if (fits) {
            e.code = code;
            e.value = std::move(val);
          }
        }
      }
      s.table.push_back(std::move(e));
    }
    // The walk also ends quietly at a head it cannot read. If the header says 10 and only 7
    // entries were made, the table is incomplete and must not be used, so the load fails.
    if (st) *status = st;
    else if (static_cast<int>(s.table.size()) != u->header.count) *status = WF_READ;
  }
  if (*status) {
    s.table.clear();
    int cst = 0;
    // A failed load gives up the file and its lock too, and the table is left empty and inactive.
    rs_unkeep(s, &cst);
    s.active = false;
    s.mode_on = 0;
    s.changed = false;
    s.recreate = false;
    return *status;
  }
  s.active = true;
  return 0;
}

int rs_mem_free(RecStore& s, int* status) {
  *status = 0;
  if (!s.active && s.mode_on == 0) {
    *status = WF_BADMODE;
    return *status;
  }
  // Drops the entries without writing them. The file stays kept and mode_on stays set, so
  // rs_mem_off is still needed.
  s.table.clear();
  s.table.shrink_to_fit();
  s.recreate = false;
  s.active = false;
  return 0;
}

int rs_mem_get(RecStore& s, int* n, int code, std::string& value) {
  value.clear();
  int from = std::max(*n, 0);
  for (size_t i = static_cast<size_t>(from); i < s.table.size(); ++i) {
    if (s.table[i].code != code) continue;
    *n = static_cast<int>(i) + 1;
    if (code == 100) return 0;
    value = s.table[i].value;
    // An empty text also returns 0, so found or not found must be judged by *n.
    return static_cast<int>(value.size());
  }
  *n = WF_EOF;
  return 0;
}

int rs_mem_read(RecStore& s, int* n, int code, void* buffer, int size, bool note_overflow) {
  std::string v;
  int len = rs_mem_get(s, n, code, v);
  if (*n < 0 || code == 100) return 0;
  bool text = rs_code_type(s, code) == RT_TEXT;
  // Nothing is copied when the value does not fit. A text of exactly size characters is copied
  // without a terminator, so the caller has to use the returned length.
  if (size < len) {
    if (text && note_overflow)
      std::printf("(MemZone : WF_TOOLONG) nbcar = %d, chaine_len = %d\n", len, size);
    *n = WF_TOOLONG;
    return 0;
  }
  std::memcpy(buffer, v.data(), static_cast<size_t>(len));
  if (text && len < size) static_cast<char*>(buffer)[len] = '\0';
  return len;
}

int rs_mem_put(RecStore& s, int* n, int code, const void* value, int length) {
  RecType type = rs_code_type(s, code);
  if (type == RT_NONE) {
    *n = WF_BADTYPE;
    return *n;
  }
  std::string v = rs_value_bytes(type, value, length);
  if (text_too_long(type, v)) {
    *n = WF_TOOLONG;
    return *n;
  }
  int needed = rs_room(type, static_cast<int>(v.size()));
  int r = *n;
  if (r < 0) {
    // A negative *n counts the deleted entries that fit: -2 takes the second one. rs_put reads a
    // negative number differently, as the record to start from.
    int k = -r, seen = 0;
    r = 0;
    for (size_t i = 0; i < s.table.size(); ++i)
      if (entry_fits(s.table[i], type, needed) && ++seen == k) {
        r = static_cast<int>(i) + 1;
        break;
      }
  }
  // A number beyond the table, like a search without result, means a new entry at the end.
  if (r > static_cast<int>(s.table.size())) r = 0;
  if (r > 0) {
    MemEntry& e = s.table[static_cast<size_t>(r - 1)];
    if (e.room < needed) {
      *n = WF_TOOSMALL;
      return *n;
    }
    e.code = code;
    e.value = std::move(v);
    e.room = needed;
    e.rtype = type;
    e.touched = true;
    // touched tells the flush to write the value again; the state is changed too, because -1 would
    // make it skip the entry.
    if (e.state != -2) e.state = code;
  } else {
    MemEntry e;
    e.code = code;
    e.room = needed;
    // Not yet in the file. The first code and value are kept apart from the current ones, since
    // write_back_entry appends the record as first put and then applies later changes to it.
    e.state = -2;
    e.rtype = type;
    e.first_code = code;
    e.first_value = v;
    e.value = std::move(v);
    s.table.push_back(std::move(e));
    r = static_cast<int>(s.table.size());
  }
  s.changed = true;
  *n = r;
  return *n;
}

int rs_mem_delete(RecStore& s, int* n, int code) {
  if (code == -1) {
    int st = 0;
    // rs_mem_free clears active and recreate, so both are set only after it. The empty table with
    // recreate makes the flush remove the old file.
    rs_mem_free(s, &st);
    s.active = true;
    s.changed = true;
    s.recreate = true;
    return *n;
  }
  // 0 deletes all entries with this code. Finding none is no error and leaves changed as it was.
  if (*n == 0) {
    bool any = false;
    for (MemEntry& e : s.table)
      if (e.code == code) {
        delete_entry(e);
        any = true;
      }
    if (any) s.changed = true;
  } else if (*n < 0 || *n > static_cast<int>(s.table.size())) {
    *n = WF_READ;
    return *n;
  } else {
    MemEntry& e = s.table[static_cast<size_t>(*n - 1)];
    if (e.code == code) {
      delete_entry(e);
      s.changed = true;
    } else if (e.code == -1) {
      *n = 0;
    } else {
      *n = WF_BADTYPE;
      return *n;
    }
  }
  // With no live entry left, none of the old records is worth keeping, so the flush starts over
  // instead of marking them one by one.
  if (s.changed && !has_live(s)) s.recreate = true;
  return *n;
}

int rs_mem_next_code(RecStore& s, int* n, int code) {
  int from = std::max(*n, 0);
  for (size_t i = static_cast<size_t>(from); i < s.table.size(); ++i)
    if (s.table[i].code == code) {
      *n = static_cast<int>(i) + 1;
      return *n;
    }
  *n = WF_EOF;
  return *n;
}

int rs_mem_length(RecStore& s, int* n, int* length) {
  // 0 or less asks for the first entry. The answer is the entry's room, not the length of its
  // text, and deleted entries have one too.
  int i = *n <= 0 ? 0 : *n - 1;
  if (i >= static_cast<int>(s.table.size())) {
    *length = WF_READ;
    *n = WF_READ;
    return *length;
  }
  *length = s.table[static_cast<size_t>(i)].room;
  return *length;
}

int rs_mem_find_free(RecStore& s, int code, int* room, int* n) {
  RecType type = code == 100 ? RT_NONE : rs_code_type(s, code);
  // As in rs_find_free, a positive need takes the first entry that fits and otherwise the largest
  // accepted one wins. Nothing is reserved, so two equal calls give the same entry.
  int needed = *room;
  int from = std::max(*n, 0);
  int found = 0, found_room = 0;
  for (size_t i = static_cast<size_t>(from); i < s.table.size(); ++i) {
    const MemEntry& e = s.table[i];
    if (!entry_fits(e, type, needed)) continue;
    if (needed > 0) {
      found = static_cast<int>(i) + 1;
      found_room = e.room;
      break;
    }
    if (found == 0 || e.room > found_room) {
      found = static_cast<int>(i) + 1;
      found_room = e.room;
    }
  }
  *n = found;
  *room = found ? found_room : 0;
  return *n;
}

namespace {

// Writes one entry back through the file operations; returns a status.
int write_back_entry(RecStore& s, int t, size_t i) {
  MemEntry& e = s.table[i];
  int first = 0;
  // The table index gives the record number. This holds because new entries are added at the end
  // and the flush appends them in table order.
  int r = static_cast<int>(i) + 1;
  if (e.state == -2) {
    // A new entry: append it as it was first put.
    int kind = code_to_kind(s, e.first_code);
    if (kind < 0) return WF_BADTYPE;
    r = 0;
    rs_put(s, t, kind, &r, e.first_value);
    if (r < 0) return r;
    // The record just appended already holds the final value.
    if (!e.touched && e.code != -1) return 0;
  }
  bool live = e.code != -1;
  // A deleted entry has code -1, so its kind comes from del_code. An entry put as "A", changed to
  // "B" and then deleted is appended, rewritten and marked deleted; the numbers of later entries
  // stay right that way.
  int wcode = live ? e.code : e.del_code;
  int kind = code_to_kind(s, wcode);
  if (kind < 0) return first;
  if (e.touched) {
    int w = r;
    rs_put(s, t, kind, &w, e.value);
    if (w < 0) first = w;
  }
  if (!live) {
    int d = r;
    // Sets the digits again, because rs_delete compares the record's code with them.
    code_to_kind(s, wcode);
    rs_delete(s, t, &d, kind);
    if (d < 0 && !first) first = d;
  }
  return first;
}

}  // namespace

int rs_mem_flush(RecStore& s, int* status) {
  *status = 0;
  bool was_active = s.active;
  int was_mode = s.mode_on;
  int t = s.table_t;
  s.active = false;
  s.mode_on = 0;
  bool was_kept = s.kept;
  // Keeping the store lets the many writes below share one opening and one lock.
  if (!was_kept) rs_keep(s, t, status);
  if (*status == 0) {
    // code_to_kind changes the digits while writing; the caller's number is put back at the end.
    int keepnum = rs_current_number(s);
    if (s.recreate) {
      // Nothing of the old file is to be kept: start a new one and write
      // the live entries into it, in order.
      int st = 0;
      rs_open(s, t, &st);  // makes sure the lock is ours
      if (st != 0 || !s.lock_ok) {
        // Neither removed nor rebuilt: appending to the old file would
        // duplicate its records.
        *status = st ? st : WF_BADMODE;
        s.active = was_active;
        s.mode_on = was_mode;
        if (!was_kept) {
          int ust = 0;
          rs_unkeep(s, &ust);
        }
        return *status;
      }
      // close_file and not rs_close, since the lock and the name are still needed. kept stays true
      // with the unit closed, so the first rs_put opens a new file and the following ones reuse
      // it. Without live entries no file is made.
      close_file(s);
      ::unlink(s.file_name.c_str());
      std::vector<MemEntry> live;
      for (MemEntry& e : s.table)
        if (e.code != -1) {
          int kind = code_to_kind(s, e.code);
          int r = 0;
          if (kind >= 0) rs_put(s, t, kind, &r, e.value);
          // The first failure is the one reported; the remaining entries are still tried.
          if (r < 0 && !*status) *status = r;
          MemEntry k;
          k.code = e.code;
          // Must be computed before the value is moved away two lines below.
          k.room = rs_room(rs_code_type(s, e.code), static_cast<int>(e.value.size()));
          k.rtype = rs_code_type(s, e.code);
          k.value = std::move(e.value);
          live.push_back(std::move(k));
        }
      // Deleted entries are gone from both file and table, so numbers close up: with 1 and 3 live
      // and 2 deleted, entry 3 becomes 2. Numbers held from before the flush are no longer valid.
      s.table = std::move(live);
      s.recreate = false;
    } else {
      for (size_t i = 0; i < s.table.size(); ++i) {
        // Unchanged since the load or the last flush.
        if (s.table[i].state == -1) continue;
        int st = write_back_entry(s, t, i);
        if (st && !*status) *status = st;
      }
    }
    // The file now holds what the table holds.
    for (MemEntry& e : s.table) {
      e.state = -1;
      e.touched = false;
      e.first_value.clear();
    }
    s.changed = false;
    rs_set_number(s, keepnum);
    if (!was_kept) {
      int st = 0;
      rs_unkeep(s, &st);
      if (st && !*status) *status = st;
    }
  }
  s.active = was_active || s.active;
  s.mode_on = was_mode;
  return *status;
}

int rs_mem_off(RecStore& s, int* status) {
  *status = 0;
  // Has to come first, while the table still exists and the file is still kept.
  if (s.changed || s.recreate) rs_mem_flush(s, status);
  int st = 0;
  rs_unkeep(s, &st);
  if (st && !*status) *status = st;
  s.table.clear();
  s.table.shrink_to_fit();
  s.mode_on = 0;
  s.active = false;
  s.changed = false;
  s.recreate = false;
  return *status;
}

void rs_mem_dump(const RecStore& s) {
  int no = 0;
  for (const MemEntry& e : s.table) {
    ++no;
    const char* v = e.value.c_str();
    std::int32_t i[2] = {0, 0};
    float r[4] = {0, 0, 0, 0};
    auto load = [&](void* dst, size_t off, size_t n) {
      // A value that is too short leaves the zeros set above, so nothing is read beyond it.
      if (e.value.size() >= off + n) std::memcpy(dst, e.value.data() + off, n);
    };
    if (e.code == -1) {
      // A deleted entry shows its room, which is what a later put can use.
      if (e.room < 1)
        std::printf("[%3d]  --  : -\n", no);
      else
        std::printf("[%3d]  --  : (%d bytes)\n", no, e.room);
      continue;
    }
    if (e.code >= 0 && e.code <= 99) {
      std::printf("[%3d] '%.2d' : %s\n", no, e.code, v);
      continue;
    }
    RecType type = rs_code_type(s, e.code);
    const char* kc = type == RT_NONE ? "??" : s.kinds[e.code - 100].code;
    switch (type) {
      case RT_INT:
        load(i, 0, 4);
        std::printf("[%3d] '%s' : %d\n", no, kc, i[0]);
        break;
      case RT_REAL:
        load(r, 0, 4);
        std::printf("[%3d] '%s' : %.4f\n", no, kc, static_cast<double>(r[0]));
        break;
      case RT_INT2:
        load(i, 0, 8);
        std::printf("[%3d] '%s' : %d %d\n", no, kc, i[0], i[1]);
        break;
      case RT_TEXT:
        std::printf("[%3d] '%s' : %s\n", no, kc, v);
        break;
      case RT_PP:
        // By-code order again: the four reals first, the integer at byte 16.
        load(r, 0, 16);
        load(i, 16, 4);
        std::printf("[%3d] '%s' : type %d, X = %.4f, Y = %.4f, Zmax = %.4f, Zmin = %.4f\n", no,
                    kc, i[0], static_cast<double>(r[0]), static_cast<double>(r[1]),
                    static_cast<double>(r[2]), static_cast<double>(r[3]));
        break;
      case RT_NONE:
        std::printf("[%3d] '%s' (%d)\n", no, "??", e.code);
        break;
    }
  }
}
