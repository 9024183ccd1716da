// Getting single values from the record last read on the current unit.
// Every get is bounded by the record (or the block): values of a file
// written elsewhere never lead to a read outside the record image.
#include "foundation/fbget.h"

#include <cstring>

#include "foundation/fbcommon.h"
#include "foundation/tvrerr.h"

namespace {

// End of the record image the gets may read.
long record_end(const fbunit* u) {
  long end = u->on_block ? FB_BLOCK_SIZE : u->reclen;
  long size = static_cast<long>(u->buffer.size());
  return end < size ? end : size;
}

// Checks the element for n values of type t. On success the values left in
// the element are not yet decreased (see commit).
bool element_ok(fbunit* u, char t, int n) {
  if (u->on_block || !u->header.desc_stored) return true;
  if (!fb_next_element(u)) return false;
  if (u->cur_type != t || u->cur_count < n) {
    fb_fail(u, WF_BADTYPE);
    return false;
  }
  return true;
}

void commit(fbunit* u, int n, int nbytes) {
  if (!u->on_block && u->header.desc_stored) u->cur_count -= n;
  u->cursor += nbytes;
}

// The bytes of n values of type t, or null (reported) when they cannot be
// taken; the cursor is advanced on success.
const unsigned char* take(char t, int n, int width) {
  fbunit* u = fb_current();
  if (!u || !u->open || n <= 0) return nullptr;
  if (n > (1 << 24)) {
    fb_fail(u, WF_BADTYPE);
    return nullptr;
  }
  if (!element_ok(u, t, n)) return nullptr;
  long nbytes = static_cast<long>(n) * width;
  if (u->cursor < 0 || u->cursor + nbytes > record_end(u)) {
    fb_fail(u, WF_ENDREC);
    return nullptr;
  }
  const unsigned char* p = u->buffer.data() + u->cursor;
  commit(u, n, static_cast<int>(nbytes));
  return p;
}

template <typename T>
void get_numbers(char t, int n, T* values) {
  constexpr int w = static_cast<int>(sizeof(T));
  const unsigned char* p = take(t, n, w);
  if (!p) return;
  const fbunit* u = fb_current();
  for (int i = 0; i < n; ++i) fb_load_value(u, values + i, p + i * w, w);
}

void get_logicals(int n, std::int32_t* values) {
  const unsigned char* p = take('L', n, 1);
  if (!p) return;
  for (int i = 0; i < n; ++i) values[i] = (p[i] & 1) ? 1 : 0;
}

}  // namespace

void fbgetl(std::int32_t* value) { get_logicals(1, value); }

void fbgetc(char* text, int len) {
  const unsigned char* p = take('C', 1, 1);
  if (p && len > 0) text[0] = static_cast<char>(*p);
}

void fbgetw(std::int16_t* value) { get_numbers('W', 1, value); }
void fbgeti(std::int32_t* value) { get_numbers('I', 1, value); }
void fbgetr(float* value) { get_numbers('R', 1, value); }
void fbgetd(double* value) { get_numbers('D', 1, value); }
void fbgetln(const int* n, std::int32_t* values) { get_logicals(*n, values); }
void fbgetwn(const int* n, std::int16_t* values) { get_numbers('W', *n, values); }
void fbgetin(const int* n, std::int32_t* values) { get_numbers('I', *n, values); }
void fbgetrn(const int* n, float* values) { get_numbers('R', *n, values); }
void fbgetdn(const int* n, double* values) { get_numbers('D', *n, values); }

void fbgetcn(char* text, int len) {
  const unsigned char* p = take('C', len, 1);
  if (p) std::memcpy(text, p, static_cast<size_t>(len));
}

void fbgets(char* text, int len) {
  fbunit* u = fb_current();
  if (!u || !u->open) return;
  if (!element_ok(u, 'S', 1)) return;
  long end = record_end(u);
  if (u->cursor < 0 || u->cursor + 1 > end) {
    fb_fail(u, WF_ENDREC);
    return;
  }
  int n = u->buffer[static_cast<size_t>(u->cursor)];
  if (u->cursor + 1 + n > end) {
    fb_fail(u, WF_ENDREC);
    return;
  }
  const unsigned char* p = u->buffer.data() + u->cursor + 1;
  int room = len > 0 ? len : 0;
  int copy = n < room ? n : room;
  if (copy > 0) std::memcpy(text, p, static_cast<size_t>(copy));
  if (room > copy) std::memset(text + copy, ' ', static_cast<size_t>(room - copy));
  commit(u, 1, 1 + n);
  if (n > room) fb_fail(u, WF_TOOSMALL);
}
