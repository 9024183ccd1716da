// Opening a direct binary data file; compiling its field list.
#include "foundation/fbopend.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/fbcommon.h"
#include "foundation/tvrerr.h"

// Compiles a field list into a fixed-width descriptor and opens or creates a direct file whose
// records follow it. open_core compiles the list before calling fb_open_unit, so a bad list
// returns without that call. It then stores name, descriptor, element table and record length in
// the unit, which open_direct needs to check an existing file, compute record offsets and build
// the default record. The result of open_direct passes through fb_open_finish on success and on
// failure.
int fb_compile_fields(const char* fields, int len, char* desc, int* desclen, int* reclen) {
  std::string text = fb_field_text(fields, len);
  fbelem elems[FB_MAX_ELEMENTS];
  int n = 0;
  long total = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == ',') {
      ++i;
      continue;
    }
    // One item: up to three digits, then a type letter, then a separator.
    int digits = 0, count = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // A fourth digit is refused even when it is a leading zero: "12R" gives 1*10+2 = 12, "0012R"
      // is a syntax error.
      if (++digits > 3) return WF_SYNTAX;
      count = count * 10 + (text[i] - '0');
      ++i;
    }
    // Without digits the count is 1; digits that spell zero, as in "000I", keep 0 and are refused
    // below.
    if (digits == 0) count = 1;
    if (i >= text.size()) return WF_SYNTAX;
    char t = text[i++];
    // strchr also finds the terminating NUL, so a NUL character in the list needs its own test.
    if (!std::strchr("LCWIRD", t) || t == '\0') return WF_SYNTAX;
    if (i < text.size() && text[i] != ' ' && text[i] != ',') return WF_SYNTAX;
    if (count < 1) return WF_SYNTAX;
    // "3I,2I" becomes one element of 5. The merged count is checked again because the descriptor
    // has just three digits for it.
    if (n > 0 && elems[n - 1].type == t) {
      elems[n - 1].count += count;
      if (elems[n - 1].count > FB_MAX_COUNT) return WF_TOOLONG;
    } else {
      if (n == FB_MAX_ELEMENTS) return WF_SYNTAX;
      elems[n].type = t;
      elems[n].count = count;
      ++n;
    }
    // The record is packed without gaps: "3I,2R,10C" takes 12 + 8 + 10 = 30 bytes.
    total += static_cast<long>(count) * fb_type_width(t);
  }
  if (n == 0) return WF_SYNTAX;
  int pos = 0;
  for (int k = 0; k < n; ++k) {
    // Size 6 holds five characters and a NUL, which the next element overwrites. "3I,2R" becomes
    // "003I 002R ".
    std::snprintf(desc + pos, 6, "%03d%c ", elems[k].count, elems[k].type);
    pos += FB_ELEMENT_SIZE;
  }
  desc[pos] = '\0';
  *desclen = pos;
  *reclen = static_cast<int>(total);
  return 0;
}

namespace {

// Default record: every value the default of its type.
void build_default(fbunit* u) {
  u->defrec.assign(static_cast<size_t>(u->reclen), 0);
  unsigned char* p = u->defrec.data();
  for (int e = 0; e < u->nelems; ++e) {
    char t = u->elems[e].type;
    for (int k = 0; k < u->elems[e].count; ++k) {
      switch (t) {
        case 'L':
          *p++ = 1;
          break;
        case 'C':
          *p++ = '*';
          break;
        case 'W': {
          std::int16_t v = 32767;
          fb_store_value(u, p, &v, 2);
          p += 2;
          break;
        }
        case 'I': {
          std::int32_t v = 2147483647;
          fb_store_value(u, p, &v, 4);
          p += 4;
          break;
        }
        case 'R': {
          // Bit pattern of the largest finite single-precision value, stored through an integer so
          // that it stays exact.
          std::uint32_t bits = 0x7F7FFFFFu;
          fb_store_value(u, p, &bits, 4);
          p += 4;
          break;
        }
        case 'D': {
          std::uint64_t bits = 0x7FEFFFFFFFFFFFFFull;
          fb_store_value(u, p, &bits, 8);
          p += 8;
          break;
        }
        default:
          break;
      }
    }
  }
}

// Checks kind and stored descriptor of an existing file. The stored
// descriptor must be exactly the compiled one: a field list that is only a
// prefix of it would address the records with the wrong length.
int check_existing(fbunit* u) {
  int st = fb_read_header(u);
  if (st) return st;
  if (u->header.kind == 1) return WF_BADMODE;
  if (u->header.desc_stored == 1) {
    char stored[64];
    if (fb_io_read(u, FB_HEADER_SIZE, stored, sizeof stored)) return WF_READ;
    // The NUL test catches the prefix case: compiled "003I " equals the first five characters of
    // stored "003I 002R ", but a '0' follows there instead of the NUL.
    if (std::memcmp(stored, u->desc, static_cast<size_t>(u->desclen)) != 0 ||
        stored[u->desclen] != '\0')
      return WF_BADTYPE;
  }
  // Offsets and count are checked with the record length now known.
  return fb_check_header(u);
}

int open_direct(fbunit* u, int mode) {
  int st;
  // With the old file gone, the "r+b" open below finds nothing and control goes to the branch that
  // creates the file.
  if (mode == 2) std::remove(u->name.c_str());
  u->fp = std::fopen(u->name.c_str(), mode == 1 ? "rb" : "r+b");
  if (u->fp) {
    u->filepos = 0;
    st = check_existing(u);
    if (st) return st;
    // Update mode goes on after the last record; the others start at the first.
    int before = mode == 3 ? u->header.count : 0;
    // With 7 records, update mode stands at record 8 with recno 7; the other modes stand at record
    // 1 with recno 0.
    u->position = fb_direct_offset(u, static_cast<std::int64_t>(before) + 1);
    u->recno = before;
    u->direction = 2;
  } else {
    if (mode == 1) return WF_NOFILE;
    u->fp = std::fopen(u->name.c_str(), "w+b");
    if (!u->fp) return WF_NOFILE;
    u->filepos = 0;
    st = fb_new_direct_header(u);
    if (st) return st;
    u->position = fb_direct_offset(u, 1);
    u->recno = 0;
    u->direction = 1;
  }
  // The buffer must hold a whole block even when records are shorter, since block reads and writes
  // use it without reserving again.
  if (fb_reserve(u, static_cast<size_t>(u->reclen > FB_BLOCK_SIZE ? u->reclen : FB_BLOCK_SIZE)))
    return WF_NOMEM;
  try {
    build_default(u);
  } catch (const std::bad_alloc&) {
    return WF_NOMEM;
  }
  return 0;
}

int open_core(int* unit, const char* name, int namelen, int mode, const char* fields,
              int fieldslen, int* status) {
  std::string text = fb_field_text(name, namelen);
  char desc[FB_DESC_MAX + 1];
  int desclen = 0, reclen = 0;
  int st = fb_compile_fields(fields, fieldslen, desc, &desclen, &reclen);
  if (st) return st;
  fbunit* u = nullptr;
  st = fb_open_unit(unit, status, &u);
  if (st) return st;
  // The mode is tested once there is a unit, so that fb_fail can report on it.
  if (mode < 1 || mode > 3) return fb_fail(u, WF_BADMODE);
  u->name = text;
  // The extra byte copies the NUL, which fbopend's descriptor check expects at desclen.
  std::memcpy(u->desc, desc, static_cast<size_t>(desclen) + 1);
  u->desclen = desclen;
  fb_parse_descriptor(u->desc, desclen, u->elems, &u->nelems);
  u->reclen = reclen;
  return fb_open_finish(u, open_direct(u, mode), mode, status);
}

}  // namespace

void fbopend(int* unit, const char* name, int namelen, const int* mode, const char* fields,
             int fieldslen, int* status) {
  *status = open_core(unit, name, namelen, *mode, fields, fieldslen, status);
}

int fbopend_c(int* unit, const char* name, int mode, const char* fields) {
  return open_core(unit, name, name ? static_cast<int>(std::strlen(name)) : 0, mode, fields,
                   fields ? static_cast<int>(std::strlen(fields)) : 0, nullptr);
}
