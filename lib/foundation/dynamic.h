// Dynamic storage: a growable long-lived guarded block addressed by offsets.
// The base moves when the storage grows, so an address from dyn_ptr is valid
// only until the next growth of that storage.
#pragma once

#include <cstddef>

struct Dynamic {
  char* base;      // the data, a long-lived guarded block
  long used;       // bytes handed out so far (a multiple of 4 after dyn_alloc)
  long capacity;   // current size of base in bytes
  long step;       // growth step in bytes, the initial capacity
};

// A new storage of size bytes, also its growth step; NULL when refused.
Dynamic* dyn_new(long size);
// Reserves n bytes (rounded up to a multiple of 4): their offset, or -1.
long dyn_alloc(Dynamic* d, long n);
// Capacity becomes the used size.
void dyn_shrink(Dynamic* d);
// Releases base and record.
void dyn_free(Dynamic* d);
// Address of an offset below the used size, else NULL.
void* dyn_ptr(Dynamic* d, long off);
// Offset of a copy of s with its NUL, or -1.
long dyn_strdup(Dynamic* d, const char* s);
