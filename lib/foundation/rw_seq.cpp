// Whole typed records of sequential binary data files.
#include "foundation/rw_seq.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/fbcommon.h"
#include "foundation/fbget.h"
#include "foundation/fbwrite.h"
#include "foundation/tvrerr.h"

namespace {

// Where the value addresses come from: the variadic list or an array.
struct addr_source {
  // Holds a pointer to the caller's va_list, not a copy, so each fetch advances the caller's own
  // list. The list must stay alive while this object is used, and va_end remains the caller's job.
  explicit addr_source(va_list* list) : ap(list) {}
  addr_source(void* const* array, int count) : arr(array), n(count) {}
  va_list* ap = nullptr;
  void* const* arr = nullptr;
  int n = 0;
  int i = 0;
  // A variadic list carries no length, so the caller must have passed one pointer for each value.
  // The array form gives null past its end, but both cores compare the counts before they take the
  // first address.
  void* next() {
    if (ap) return va_arg(*ap, void*);
    return i < n ? arr[i++] : nullptr;
  }
};

// Splits the list at blanks and commas and appends one five-character element per item. "2C,S"
// gives the descriptor "002C 001S " with *nelems 2. On failure desc and elems keep the items that
// came before the bad one.
int compile(const char* fields, char* desc, fbelem* elems, int* nelems) {
  int len = 0, n = 0;
  desc[0] = '\0';
  *nelems = 0;
  // Null is an error, whereas an empty list or one of separators alone compiles to zero elements
  // and returns 0.
  if (!fields) return WF_SYNTAX;
  const char* p = fields;
  while (*p) {
    if (*p == ' ' || *p == ',') {
      ++p;
      continue;
    }
    const char* item = p;
    while (*p && *p != ' ' && *p != ',') ++p;
    size_t itemlen = static_cast<size_t>(p - item);
    long count = 0;
    size_t k = 0;
    while (k < itemlen && item[k] >= '0' && item[k] <= '9') {
      // The count stops growing once it passes the limit, so a long run of digits cannot overflow.
      // 12345 stops at 1234, which is still above 999 and is refused below.
      if (count <= FB_MAX_COUNT) count = count * 10 + (item[k] - '0');
      ++k;
    }
    // A missing count and a count of zero both mean one: "C" and "000C" become "001C ".
    if (count == 0) count = 1;
    char type = 0;
    // The first type letter wins wherever it stands in the item, and other characters are passed
    // over: "2xC" compiles as "002C ".
    for (size_t j = 0; j < itemlen; ++j)
      if (std::strchr("LCIWRDS", item[j])) {
        type = item[j];
        break;
      }
    if (!type) return WF_SYNTAX;
    if (n == FB_MAX_ELEMENTS) return WF_TOOSMALL;
    if (count > FB_MAX_COUNT) return WF_TOOLONG;
    // Six bytes hold three digits, the letter, the blank and the NUL, which the next element
    // overwrites. The count test above keeps the number to three digits.
    std::snprintf(desc + len, 6, "%03d%c ", static_cast<int>(count), type);
    len += FB_ELEMENT_SIZE;
    elems[n].type = type;
    elems[n].count = static_cast<int>(count);
    *nelems = ++n;
  }
  return 0;
}

int value_count(const fbelem* elems, int n) {
  int total = 0;
  for (int i = 0; i < n; ++i) total += elems[i].count;
  return total;
}

// Whole records and record numbers belong to sequential files.
bool is_direct(const fbunit* u) { return u->header.kind == 0; }

fbunit* begin_sequential(const int* unit, int* status) {
  return fb_ready_unit(unit, status, &is_direct);
}

// Positions on the head of record n; the unit is open. Reports failures.
int seek_record(fbunit* u, int n) {
  // There is no index, so the walk starts at the first record and adds each head and body in turn.
  // With bodies of 20 and 30 bytes, record 3 lies two heads and 50 bytes after the start.
  std::int64_t pos = u->header.start;
  std::int16_t body = 0, prev = 0;
  if (fb_read_head(u, pos, &body, &prev)) return fb_fail(u, WF_READ);
  int k = 1;
  while (k != n) {
    // A length of 0 or less ends the file only when it has to be passed over; record n itself may
    // have length 0.
    if (body <= 0) return fb_fail(u, WF_EOF);
    ++k;
    pos += FB_HEAD_SIZE + body;
    if (fb_read_head(u, pos, &body, &prev)) return fb_fail(u, WF_READ);
  }
  if (body < 0) return fb_fail(u, WF_READ);
  if (fb_reserve(u, static_cast<size_t>(body) + FB_HEAD_SIZE)) return fb_fail(u, WF_NOMEM);
  // The unit is assigned only after the head has been read and the buffer is large enough, so the
  // steps above can fail without a half-changed position.
  u->position = pos;
  u->reclen = body;
  u->cursor = 0;
  u->value_start = 0;
  u->at_body = body;
  u->at_prev = prev;
  // recno is the number of the record behind the position, hence one less than the target until
  // that record is read.
  u->recno = n - 1;
  u->direction = 2;
  return 0;
}

// Reads the head and body of the record at the position into the buffer;
// *body gets its length and *dlen the length of its descriptor.
int read_body(fbunit* u, int* body, int* dlen) {
  std::int16_t b = 0, prev = 0;
  if (fb_read_head(u, u->position, &b, &prev) || b < 0) return WF_READ;
  if (fb_reserve(u, static_cast<size_t>(b) + FB_HEAD_SIZE)) return WF_NOMEM;
  if (fb_io_read(u, u->position + FB_HEAD_SIZE, u->buffer.data(), static_cast<size_t>(b)))
    return WF_READ;
  // The body is the descriptor, a NUL and then the values. Limiting the search to the body turns a
  // missing NUL, or an empty body, into WF_SYNTAX instead of running past the record. A body that
  // starts with "001I " gives *dlen 5.
  const void* nul = std::memchr(u->buffer.data(), '\0', static_cast<size_t>(b));
  if (!nul) return WF_SYNTAX;
  *dlen = static_cast<int>(static_cast<const unsigned char*>(nul) - u->buffer.data());
  *body = b;
  return 0;
}

// Length byte of a text: its characters without a final run of code-1
// bytes; the first character always counts.
size_t counted_length(const char* s, size_t len) {
  // "ab" followed by two code-1 bytes counts 2, two code-1 bytes alone count 1, and an empty text
  // counts 0.
  size_t k = len;
  while (k > 1 && s[k - 1] == '\x01') --k;
  return k;
}

// Seeks the record, loads its body, moves the unit past it and only then checks the field list
// against the stored descriptor. A mismatch therefore leaves the unit behind record n, with no
// value stored.
void read_core(const int* unit, const int* n, const char* fields, int* status,
               addr_source& src) {
  fbunit* u = begin_sequential(unit, status);
  if (!u) return;
  *status = 0;
  if (seek_record(u, *n)) return;
  std::int64_t head = u->position;
  std::int16_t prev = u->at_prev;
  int body = 0, dlen = 0;
  int st = read_body(u, &body, &dlen);
  if (st) {
    fb_fail(u, st);
    return;
  }
  // The record just read becomes the one before the position. If it has 40 bytes and follows one
  // of 25, before_body is 40, before_prev 25 and at_prev 40; at_body is 0 because the next head
  // has not been read.
  u->position = head + FB_HEAD_SIZE + body;
  u->before_body = static_cast<std::int16_t>(body);
  u->before_prev = prev;
  u->at_body = 0;
  u->at_prev = static_cast<std::int16_t>(body);
  u->reclen = body;
  u->recno = *n;
  u->direction = 0;
  // The record's descriptor becomes the unit's.
  st = fb_take_descriptor(u, body);
  if (st) {
    fb_fail(u, st);
    return;
  }
  // No element is in progress: X is not a type letter, and the zero count makes the first value
  // start at the first element.
  u->elem_cursor = 0;
  u->cur_type = 'X';
  u->cur_count = 0;

  char desc[FB_DESC_MAX + 1];
  fbelem elems[FB_MAX_ELEMENTS];
  int nelems = 0;
  st = compile(fields, desc, elems, &nelems);
  if (st) {
    fb_fail(u, st);
    return;
  }
  // The caller's own text is compared, not the compiled one, so it must be spelled as a
  // descriptor: "1C" does not match a record of "001C ". A null list was already refused by
  // compile.
  if (std::strcmp(fields, u->desc) != 0) {
    fb_fail(u, WF_SYNTAX);
    return;
  }
  // Checked before the first value is stored, so a short array leaves the caller's variables
  // untouched.
  if (!src.ap && src.n < value_count(elems, nelems)) {
    fb_fail(u, WF_SYNTAX);
    return;
  }
  for (int e = 0; e < nelems; ++e) {
    for (int k = 0; k < elems[e].count; ++k) {
      void* a = src.next();
      switch (elems[e].type) {
        case 'L':
          fbgetl(static_cast<std::int32_t*>(a));
          break;
        case 'C':
          fbgetc(static_cast<char*>(a), 1);
          break;
        case 'W':
          fbgetw(static_cast<std::int16_t*>(a));
          break;
        case 'I':
          fbgeti(static_cast<std::int32_t*>(a));
          break;
        case 'R':
          fbgetr(static_cast<float*>(a));
          break;
        case 'D':
          fbgetd(static_cast<double*>(a));
          break;
        case 'S': {
          // The counted characters, NUL-terminated (the buffer holds 256).
          if (!fb_next_element(u)) break;
          if (u->cur_type != 'S') {
            fb_fail(u, WF_BADTYPE);
            break;
          }
          // The length byte must lie inside the record before it is read, and then the text it
          // announces. At cursor 10 a length of 5 needs a record of at least 16 bytes.
          if (u->cursor + 1 > u->reclen) {
            fb_fail(u, WF_ENDREC);
            break;
          }
          int len = u->buffer[static_cast<size_t>(u->cursor)];
          if (u->cursor + 1 + len > u->reclen) {
            fb_fail(u, WF_ENDREC);
            break;
          }
          char* out = static_cast<char*>(a);
          std::memcpy(out, u->buffer.data() + u->cursor + 1, static_cast<size_t>(len));
          out[len] = '\0';
          u->cursor += 1 + len;
          u->cur_count -= 1;
          break;
        }
        default:
          break;
      }
    }
  }
  // Rewinds to the first value and the first element, so that later single-value reads can go
  // through the same record again.
  u->cursor = u->value_start;
  u->elem_cursor = 0;
  u->cur_type = 'X';
  u->cur_count = 0;
  u->recno = *n;
}

// Checks the request, flushes a pending record, finds the place, fills the buffer with the values
// and hands the result to fbwrite. The unit's descriptor is replaced only after the last value has
// been placed.
void write_core(const int* unit, int* n, const char* fields, int* status, addr_source& src) {
  *status = 0;
  fbunit* u = fb_record_unit(unit, status);
  if (!u) return;
  if (u->mode == 1 || u->header.kind == 0) {
    fb_fail(u, WF_BADMODE);
    return;
  }
  char desc[FB_DESC_MAX + 1];
  fbelem elems[FB_MAX_ELEMENTS];
  int nelems = 0;
  int st = compile(fields, desc, elems, &nelems);
  if (st) {
    fb_fail(u, st);
    return;
  }
  if (!src.ap && src.n < value_count(elems, nelems)) {
    fb_fail(u, WF_SYNTAX);
    return;
  }
  int desclen = nelems * FB_ELEMENT_SIZE;
  // A record still waiting in the buffer must go out first, because the steps below move the
  // position and reuse the buffer.
  st = fb_write_pending(u);
  if (st) {
    fb_fail(u, st);
    return;
  }
  bool rewrite = *n > 0;
  long room = FB_MAX_BODY - desclen - 1;
  if (rewrite) {
    if (seek_record(u, *n)) return;
    int body = 0, olddesc = 0;
    st = read_body(u, &body, &olddesc);
    if (st) {
      fb_fail(u, st);
      return;
    }
    // Only the lengths are compared, so the number of elements must stay the same while their
    // types may change: "001I " can replace "001R ".
    if (olddesc != desclen) {
      fb_fail(u, WF_BADTYPE);
      return;
    }
    // The values may fill what the old body leaves after its descriptor and NUL. A 23-byte body
    // with the descriptor "001I 001D " leaves 23 - 10 - 1 = 12 bytes.
    room = body - olddesc - 1;
    // The old values stay behind the new ones.
    std::memmove(u->buffer.data(), u->buffer.data() + olddesc + 1, static_cast<size_t>(room));
  } else {
    int endst = 0;
    int* saved = u->status_addr;
    // The seek reports into a local, so the unit's status address is saved and put back; otherwise
    // the unit would keep a pointer to a variable that is gone. A failure is then reported once,
    // to the caller.
    u->status_addr = &endst;
    fb_seek_end(unit, &endst);
    u->status_addr = saved;
    if (endst) {
      fb_fail(u, endst);
      return;
    }
  }
  // Place the values from the start of the buffer.
  long at = 0;
  // Reports its own failures, so callers just return. With room 12 and 8 bytes placed, a double
  // needs 16 and is refused.
  auto need = [&](long bytes) -> bool {
    if (at + bytes > room) {
      fb_fail(u, rewrite ? WF_TOOSMALL : WF_TOOLONG);
      return false;
    }
    if (fb_reserve(u, static_cast<size_t>(at + bytes))) {
      fb_fail(u, WF_NOMEM);
      return false;
    }
    return true;
  };
  for (int e = 0; e < nelems; ++e) {
    char t = elems[e].type;
    for (int k = 0; k < elems[e].count; ++k) {
      const void* a = src.next();
      unsigned char* p;
      if (t == 'S') {
        const char* s = static_cast<const char*>(a);
        size_t len = std::strlen(s);
        size_t counted = counted_length(s, len);
        // The length is stored in one unsigned byte, and a final run of code-1 bytes does not
        // count towards it.
        if (counted > 255) {
          fb_fail(u, WF_TOOLONG);
          return;
        }
        if (!need(1 + static_cast<long>(len))) return;
        p = u->buffer.data() + at;
        p[0] = static_cast<unsigned char>(counted);
        std::memcpy(p + 1, s, len);
        at += 1 + static_cast<long>(len);
        continue;
      }
      int w = fb_type_width(t);
      if (!need(w)) return;
      // The address is taken only after need, since enlarging the buffer can move it.
      p = u->buffer.data() + at;
      if (t == 'L')
        *p = (*static_cast<const std::int32_t*>(a) & 1) ? 1 : 0;
      else
        fb_store_value(u, p, a, w);
      at += w;
    }
  }
  std::memcpy(u->desc, desc, static_cast<size_t>(desclen) + 1);
  u->desclen = desclen;
  std::memcpy(u->elems, elems, sizeof elems);
  u->nelems = nelems;
  u->cur_type = 'X';
  u->cur_count = 0;
  u->value_start = 0;
  // A rewrite keeps the old body length even if the new values are shorter, so the records behind
  // it stay where they are. An append ends at its last value.
  u->cursor = static_cast<int>(rewrite ? room : at);
  u->pending = true;
  st = fbwrite(u);
  if (st) {
    fb_fail(u, st);
    return;
  }
  u->cursor = 0;
  // The caller's number changes only after a successful append.
  if (!rewrite) *n = u->header.count;
}

}  // namespace

int fb_descriptor(const char* fields, char* desc) {
  fbelem elems[FB_MAX_ELEMENTS];
  int n = 0;
  int st = compile(fields, desc, elems, &n);
  if (st) {
    // The current unit is told only if it is open; the return value carries the failure in either
    // case.
    fbunit* u = fb_current();
    if (u && u->open) fb_fail(u, st);
  }
  return st;
}

void fb_seek(const int* unit, const int* n, int* status) {
  fbunit* u = begin_sequential(unit, status);
  if (!u) return;
  seek_record(u, *n);
}

void fb_seek_end(const int* unit, int* status) {
  fbunit* u = begin_sequential(unit, status);
  if (!u) return;
  std::int64_t pos = u->header.start;
  std::int16_t body = 0, prev = 0;
  int count = u->header.count;
  if (count <= 0) {
    u->position = pos;
    u->before_body = u->before_prev = u->at_body = u->at_prev = 0;
    u->recno = 0;
    u->direction = 2;
    return;
  }
  // The walk follows the header's record count and stops on the head of the last record, so its
  // lengths can be kept below. A zero length is accepted for the first record only.
  for (int k = 1; k <= count; ++k) {
    if (fb_read_head(u, pos, &body, &prev)) {
      fb_fail(u, WF_READ);
      return;
    }
    if ((k > 1 && body <= 0) || body < 0) {
      fb_fail(u, WF_EOF);
      return;
    }
    if (k < count) pos += FB_HEAD_SIZE + body;
  }
  // Leaves the same picture as reading the last record would, with its lengths behind the position
  // and nothing ahead.
  u->before_body = body;
  u->before_prev = prev;
  u->at_body = 0;
  u->at_prev = body;
  u->position = pos + FB_HEAD_SIZE + body;
  u->recno = count;
  u->direction = 2;
}

void fb_read_typed(const int* unit, const int* n, const char* fields, int* status, ...) {
  va_list ap;
  va_start(ap, status);
  addr_source src(&ap);
  // The core uses ap through src, so va_end must wait until it has returned.
  read_core(unit, n, fields, status, src);
  va_end(ap);
}

void fb_write_typed(const int* unit, int* n, const char* fields, int* status, ...) {
  va_list ap;
  va_start(ap, status);
  addr_source src(&ap);
  write_core(unit, n, fields, status, src);
  va_end(ap);
}

void fb_read_typed_v(const int* unit, const int* n, const char* fields, int* status,
                     void* const* addr, int naddr) {
  addr_source src(addr, naddr);
  read_core(unit, n, fields, status, src);
}

void fb_write_typed_v(const int* unit, int* n, const char* fields, int* status,
                      const void* const* addr, int naddr) {
  // The cast only lets both directions share addr_source; write_core takes each address back as
  // pointing to const.
  addr_source src(const_cast<void* const*>(addr), naddr);
  write_core(unit, n, fields, status, src);
}

void fb_length(const int* unit, const int* n, int* result) {
  *result = WF_READ;
  fbunit* u = fb_state(*unit);
  int own = 0;
  // The seek below reports into a local variable, so the unit's own status address is saved here
  // and restored straight after it.
  int* saved = u ? u->status_addr : nullptr;
  fb_seek(unit, n, &own);
  if (u) u->status_addr = saved;
  if (own) {
    *result = own;
    return;
  }
  std::int64_t head = u->position;
  int body = 0, dlen = 0;
  int st = read_body(u, &body, &dlen);
  if (st == WF_SYNTAX) *result = WF_SYNTAX;
  // The descriptor, its NUL and three value bytes are taken off: a 23-byte body with a 10-byte
  // descriptor gives 9.
  if (!st) *result = body - dlen - 4;
  u->position = head;
}
