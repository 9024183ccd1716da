// Putting single values into the pending record of the current unit.
#include "foundation/fbput.h"

#include <cstdio>
#include <cstring>

#include "foundation/fbcommon.h"
#include "foundation/tvrerr.h"

namespace {

// Finds room for n values of type t taking nbytes in the pending record of
// the current unit, updating the descriptor bookkeeping. Null on failure
// (reported) or when there is nothing to put; nothing is stored then.
unsigned char* room(char t, int n, int nbytes) {
  fbunit* u = fb_current();
  if (!u || !u->open || n <= 0) return nullptr;
  if (!u->pending) {
    fb_fail(u, WF_BADMODE);
    return nullptr;
  }
  if (u->header.kind != 0) {
    // Sequential: runs of one type are collected into elements.
    int committed = u->desclen / FB_ELEMENT_SIZE;
    int elements = committed;
    if (u->header.desc_stored) {
      if (u->cur_type == t) {
        if (u->cur_count + n > FB_MAX_COUNT) {
          fb_fail(u, WF_TOOLONG);
          return nullptr;
        }
        elements = committed + 1;
      } else {
        elements = committed + (u->cur_type != 'X' ? 1 : 0) + 1;
        if (elements > FB_MAX_ELEMENTS) {
          fb_fail(u, WF_SYNTAX);
          return nullptr;
        }
        if (n > FB_MAX_COUNT) {
          fb_fail(u, WF_TOOLONG);
          return nullptr;
        }
      }
    }
    long body = static_cast<long>(u->cursor) + nbytes +
                (u->header.desc_stored ? elements * FB_ELEMENT_SIZE + 1 : 0);
    if (body > FB_MAX_BODY) {
      fb_fail(u, WF_TOOLONG);
      return nullptr;
    }
    if (fb_reserve(u, static_cast<size_t>(u->cursor) + static_cast<size_t>(nbytes))) {
      fb_fail(u, WF_NOMEM);
      return nullptr;
    }
    if (u->header.desc_stored) {
      if (u->cur_type == t) {
        u->cur_count += n;
      } else {
        if (u->cur_type != 'X') {
          std::snprintf(u->desc + u->desclen, 6, "%03d%c ", u->cur_count, u->cur_type);
          u->desclen += FB_ELEMENT_SIZE;
        }
        u->cur_type = t;
        u->cur_count = n;
      }
    }
  } else if (u->on_block) {
    // The block: no type check; only its first 128 bytes are written.
    if (fb_reserve(u, static_cast<size_t>(u->cursor) + static_cast<size_t>(nbytes))) {
      fb_fail(u, WF_NOMEM);
      return nullptr;
    }
  } else {
    if (u->header.desc_stored) {
      if (!fb_next_element(u)) return nullptr;
      if (u->cur_type != t) {
        fb_fail(u, WF_BADTYPE);
        return nullptr;
      }
      if (u->cur_count < n) {
        fb_fail(u, WF_TOOSMALL);
        return nullptr;
      }
    }
    if (static_cast<long>(u->cursor) + nbytes > u->reclen) {
      fb_fail(u, WF_ENDREC);
      return nullptr;
    }
    if (u->header.desc_stored) u->cur_count -= n;
  }
  unsigned char* p = u->buffer.data() + u->cursor;
  u->cursor += nbytes;
  return p;
}

// False for a count of values that puts nothing: none (nothing reported)
// or more than a record could hold (WF_TOOLONG on an open current unit).
bool count_ok(int n) {
  if (n > 0 && n <= (1 << 24)) return true;
  if (n > 0 && fb_current() && fb_current()->open) fb_fail(fb_current(), WF_TOOLONG);
  return false;
}

template <typename T>
void put_numbers(char t, int n, const T* values) {
  constexpr int w = static_cast<int>(sizeof(T));
  if (!count_ok(n)) return;
  unsigned char* p = room(t, n, n * w);
  if (!p) return;
  const fbunit* u = fb_current();
  for (int i = 0; i < n; ++i) fb_store_value(u, p + i * w, values + i, w);
}

void put_logicals(int n, const std::int32_t* values) {
  if (!count_ok(n)) return;
  unsigned char* p = room('L', n, n);
  if (!p) return;
  for (int i = 0; i < n; ++i) p[i] = (values[i] & 1) ? 1 : 0;
}

}  // namespace

void fbputl(const std::int32_t* value) { put_logicals(1, value); }

void fbputc(const char* text, int len) {
  unsigned char* p = room('C', 1, 1);
  if (p) *p = static_cast<unsigned char>(len > 0 ? text[0] : ' ');
}

void fbputw(const std::int16_t* value) { put_numbers('W', 1, value); }
void fbputi(const std::int32_t* value) { put_numbers('I', 1, value); }
void fbputr(const float* value) { put_numbers('R', 1, value); }
void fbputd(const double* value) { put_numbers('D', 1, value); }
void fbputln(const int* n, const std::int32_t* values) { put_logicals(*n, values); }
void fbputwn(const int* n, const std::int16_t* values) { put_numbers('W', *n, values); }
void fbputin(const int* n, const std::int32_t* values) { put_numbers('I', *n, values); }
void fbputrn(const int* n, const float* values) { put_numbers('R', *n, values); }
void fbputdn(const int* n, const double* values) { put_numbers('D', *n, values); }

void fbputcn(const char* text, int len) {
  if (!count_ok(len)) return;
  unsigned char* p = room('C', len, len);
  if (p) std::memcpy(p, text, static_cast<size_t>(len));
}

void fbputs(const char* text, int len) {
  fbunit* u = fb_current();
  if (!u || !u->open) return;
  if (len > 255) {
    fb_fail(u, WF_TOOSMALL);
    return;
  }
  std::string v = fb_field_text(text, len);
  unsigned char* p = room('S', 1, 1 + static_cast<int>(v.size()));
  if (!p) return;
  p[0] = static_cast<unsigned char>(v.size());
  std::memcpy(p + 1, v.data(), v.size());
}
