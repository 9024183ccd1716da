/*
 * Hands out pieces of one growing buffer as byte offsets rather than addresses, so that a
 * reference survives a move of the buffer. dyn_alloc advances the used mark and enlarges the
 * buffer in whole steps, and dyn_ptr turns an offset into an address for the moment. A single
 * piece cannot be given back; dyn_free releases the whole.
 */
#include "foundation/dynamic.h"

#include <climits>
#include <cstring>

#include "foundation/malloc.h"
#include "foundation/tvrerr.h"

Dynamic* dyn_new(long size) {
  if (size < 0) return nullptr;
  Dynamic* d = static_cast<Dynamic*>(Wmallocp(sizeof(Dynamic)));
  if (!d) return nullptr;
  d->used = 0;
  d->capacity = size;
  d->step = size;
  d->base = static_cast<char*>(Wmallocp(static_cast<std::size_t>(size)));
  if (!d->base) {
    Wfree(d);
    err_warning_slot("Dynamic storage: no more memory\n");
    return nullptr;
  }
  return d;
}

long dyn_alloc(Dynamic* d, long n) {
  if (!d || n < 0 || n > LONG_MAX - 3) return -1;
  // With n = 5 this gives 8 / 4 * 4 = 8, and 0 stays 0. The LONG_MAX - 3 bound above keeps the
  // addition from overflowing.
  n = (n + 3) / 4 * 4;
  if (n > LONG_MAX - d->used) return -1;
  while (d->used + n > d->capacity) {
    // A storage without a growth step cannot grow; asking again would
    // never end.
    void* grown = nullptr;
    if (d->step > 0 && d->capacity <= LONG_MAX - d->step)
      grown = Wreallocp(d->base, static_cast<std::size_t>(d->capacity + d->step));
    if (!grown) {
      err_warnf("Dynamic storage: no more memory, could not expand from %ld to %ld bytes\n",
                d->capacity, d->capacity + d->step);
      return -1;
    }
    d->base = static_cast<char*>(grown);
    d->capacity += d->step;
  }
  long off = d->used;
  d->used += n;
  return off;
}

void dyn_shrink(Dynamic* d) {
  if (!d) return;
  void* p = Wreallocp(d->base, static_cast<std::size_t>(d->used));
  if (!p) return;
  d->base = static_cast<char*>(p);
  d->capacity = d->used;
}

void dyn_free(Dynamic* d) {
  if (!d) return;
  Wfree(d->base);
  Wfree(d);
}

void* dyn_ptr(Dynamic* d, long off) {
  if (!d || off < 0) return nullptr;
  if (off >= d->used) {
    err_warning_slot("Dynamic storage: trying to access unallocated memory\n");
    return nullptr;
  }
  return d->base + off;
}

long dyn_strdup(Dynamic* d, const char* s) {
  if (!s) return -1;
  std::size_t len = std::strlen(s);
  if (len >= static_cast<std::size_t>(LONG_MAX)) return -1;
  long off = dyn_alloc(d, static_cast<long>(len) + 1);
  if (off < 0) return -1;
  // The base is read only after dyn_alloc, which may have moved it and has already answered -1 for
  // a null d.
  std::memcpy(d->base + off, s, len + 1);
  return off;
}
