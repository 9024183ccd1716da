// Unit table, stream helpers, headers, closing and the exit handler of the
// binary data files.
#include "foundation/fbcommon.h"

#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

#include "foundation/exitlist.h"
#include "foundation/fbwrite.h"
#include "foundation/tvrerr.h"

namespace {

constexpr int BLOCK_UNITS = 16;
// The four bytes differ from their own reversal, so one comparison with the stored magic also
// tells the file's byte order.
const unsigned char MAGIC[4] = {'T', 'L', 'V', 'R'};

// Blocks are linked and never moved, so a pointer to a unit stays valid while other blocks are
// added, until fb_close_all frees the table. base is a multiple of 16.
struct fbblock {
  int base = 0;  // holds units base + 1 .. base + 16
  fbunit units[BLOCK_UNITS];
  fbblock* next = nullptr;
};

fbblock* blocks = nullptr;  // newest first
// Points into a block, so it must be cleared when the blocks are freed. It may refer to a closed
// unit, which is why users also test open.
fbunit* current_state = nullptr;
int current_no = 0;

fbblock* find_block(int base) {
  for (fbblock* b = blocks; b; b = b->next)
    if (b->base == base) return b;
  return nullptr;
}

fbblock* add_block(int base) {
  // The exit handler is registered with the first block, and again if the table is refilled after
  // fb_close_all has emptied it.
  if (!blocks) exit_register(EXIT_BINFILES, fb_close_all);
  fbblock* b = new (std::nothrow) fbblock;
  if (!b) return nullptr;
  b->base = base;
  b->next = blocks;
  blocks = b;
  return b;
}

// Swaps from both ends towards the middle; a middle byte of an odd length stays where it is.
void reverse_bytes(unsigned char* p, int n) {
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

void put_int(unsigned char* p, std::int32_t v, bool swapped) {
  std::memcpy(p, &v, 4);
  if (swapped) reverse_bytes(p, 4);
}

std::int32_t get_int(const unsigned char* p, bool swapped) {
  unsigned char b[4];
  std::memcpy(b, p, 4);
  if (swapped) reverse_bytes(b, 4);
  std::int32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

}  // namespace

// S has no fixed width because its values carry their own length byte (see fbgets), so callers
// must handle it apart from the numeric types.
int fb_type_width(char type) {
  switch (type) {
    case 'L':
    case 'C':
      return 1;
    case 'W':
      return 2;
    case 'I':
    case 'R':
      return 4;
    case 'D':
      return 8;
    default:
      return 0;
  }
}

fbunit* fb_current() { return current_state; }
int fb_current_number() { return current_no; }
void fb_set_current(int unit, fbunit* state) {
  current_no = unit;
  current_state = state;
}

// Returns the code so that a caller can report and return in one statement. The status address
// belongs to the caller and must still be valid when a later put or get fails.
int fb_fail(fbunit* u, int code) {
  if (u) {
    u->last_status = code;
    if (u->status_addr) *u->status_addr = code;
  }
  return code;
}

void fb_store_value(const fbunit* u, unsigned char* dst, const void* src, int width) {
  std::memcpy(dst, src, static_cast<size_t>(width));
  if (u->swapped && width > 1) reverse_bytes(dst, width);
}

// The bytes are reversed in a local copy, leaving the record image unchanged. That copy limits a
// swapped value to 8 bytes, the width of D.
void fb_load_value(const fbunit* u, void* dst, const unsigned char* src, int width) {
  if (u->swapped && width > 1) {
    unsigned char b[8];
    std::memcpy(b, src, static_cast<size_t>(width));
    reverse_bytes(b, width);
    std::memcpy(dst, b, static_cast<size_t>(width));
  } else {
    std::memcpy(dst, src, static_cast<size_t>(width));
  }
}

namespace {

// Places the stream at offset for a read (op 0) or a write (op 1), unless it
// already stands there after the same kind of transfer. False when the seek
// fails.
bool place_stream(fbunit* u, std::int64_t offset, int op) {
  // The kind of transfer counts as well as the offset: C streams need a reposition between a read
  // and a write, even at the same place.
  if (u->filepos == offset && u->lastop == op) return true;
  if (fseeko(u->fp, static_cast<off_t>(offset), SEEK_SET) == 0) return true;
  // No valid offset equals -1, so the next transfer is forced to seek again.
  u->filepos = -1;
  u->lastop = 2;
  return false;
}

// Records a transfer of done of n bytes at offset; true when it was whole.
bool book_transfer(fbunit* u, std::int64_t offset, std::size_t done, std::size_t n, int op) {
  u->lastop = op;
  u->direction = op;
  if (done != n) {
    // Clears the end-of-file or error mark so that it does not outlast this transfer. The position
    // after a short transfer is not relied on, hence the -1 below.
    std::clearerr(u->fp);
    u->filepos = -1;
    return false;
  }
  u->filepos = offset + static_cast<std::int64_t>(n);
  return true;
}

}  // namespace

// A transfer of 0 bytes succeeds without touching data, but it still positions the stream and
// records the direction.
int fb_io_read(fbunit* u, std::int64_t offset, void* data, std::size_t n) {
  if (!u->fp || offset < 0 || !place_stream(u, offset, 0)) return WF_READ;
  size_t got = n ? std::fread(data, 1, n, u->fp) : 0;
  return book_transfer(u, offset, got, n, 0) ? 0 : WF_READ;
}

int fb_io_write(fbunit* u, std::int64_t offset, const void* data, std::size_t n) {
  if (!u->fp || offset < 0 || !place_stream(u, offset, 1)) return WF_WRITE;
  size_t put = n ? std::fwrite(data, 1, n, u->fp) : 0;
  return book_transfer(u, offset, put, n, 1) ? 0 : WF_WRITE;
}

int fb_read_head(fbunit* u, std::int64_t offset, std::int16_t* body, std::int16_t* prev) {
  unsigned char h[FB_HEAD_SIZE];
  int st = fb_io_read(u, offset, h, sizeof h);
  if (st) return st;
  fb_load_value(u, body, h, 2);
  fb_load_value(u, prev, h + 2, 2);
  return 0;
}

int fb_write_head(fbunit* u, std::int64_t offset, std::int16_t body, std::int16_t prev) {
  unsigned char h[FB_HEAD_SIZE];
  fb_store_value(u, h, &body, 2);
  fb_store_value(u, h + 2, &prev, 2);
  return fb_io_write(u, offset, h, sizeof h);
}

// Offsets 4 to 23 hold five 32-bit integers, 24 to 151 the text, 152 to 156 single bytes and 157
// to 159 the reserved bytes, 160 in all. Only the magic and the integers depend on byte order.
void fb_encode_header(const fbheader& h, bool swapped, unsigned char out[FB_HEADER_SIZE]) {
  std::memset(out, 0, FB_HEADER_SIZE);
  std::memcpy(out, MAGIC, 4);
  // The magic is reversed along with the integers, so a file updated on a machine of the other
  // order keeps its own order throughout.
  if (swapped) reverse_bytes(out, 4);
  put_int(out + 4, h.minus_one, swapped);
  put_int(out + 8, h.end, swapped);
  put_int(out + 12, h.start, swapped);
  put_int(out + 16, h.count, swapped);
  put_int(out + 20, h.zero, swapped);
  std::memcpy(out + 24, h.text, 128);
  out[152] = h.b152;
  out[153] = h.b153;
  out[154] = h.kind;
  out[155] = h.desc_stored;
  out[156] = h.exit_closed;
  std::memcpy(out + 157, h.reserved, 3);
}

// On a wrong magic neither h nor *swapped is changed.
bool fb_decode_header(const unsigned char in[FB_HEADER_SIZE], fbheader& h, bool* swapped) {
  unsigned char rev[4] = {MAGIC[3], MAGIC[2], MAGIC[1], MAGIC[0]};
  bool sw;
  if (std::memcmp(in, MAGIC, 4) == 0)
    sw = false;
  else if (std::memcmp(in, rev, 4) == 0)
    sw = true;
  else
    return false;
  h.minus_one = get_int(in + 4, sw);
  h.end = get_int(in + 8, sw);
  h.start = get_int(in + 12, sw);
  h.count = get_int(in + 16, sw);
  h.zero = get_int(in + 20, sw);
  std::memcpy(h.text, in + 24, 128);
  h.b152 = in[152];
  h.b153 = in[153];
  h.kind = in[154];
  h.desc_stored = in[155];
  h.exit_closed = in[156];
  std::memcpy(h.reserved, in + 157, 3);
  *swapped = sw;
  return true;
}

bool fb_parse_descriptor(const char* text, int len, fbelem* elems, int* nelems) {
  if (len < 0 || len % FB_ELEMENT_SIZE != 0 || len / FB_ELEMENT_SIZE > FB_MAX_ELEMENTS)
    return false;
  int n = len / FB_ELEMENT_SIZE;
  for (int i = 0; i < n; ++i) {
    const char* e = text + i * FB_ELEMENT_SIZE;
    int count = 0;
    for (int k = 0; k < 3; ++k) {
      if (e[k] < '0' || e[k] > '9') return false;
      count = count * 10 + (e[k] - '0');
    }
    char t = e[3];
    // strchr also finds the terminating NUL of its list, so a NUL type letter has to be refused
    // separately.
    if (count < 1 || e[4] != ' ' || !std::strchr("LCWIRDS", t) || t == '\0') return false;
    elems[i].type = t;
    elems[i].count = count;
  }
  *nelems = n;
  return true;
}

// The buffer only grows here. Growing may move it, so pointers into the buffer must be taken again
// after this call.
int fb_reserve(fbunit* u, std::size_t n) {
  if (u->buffer.size() >= n) return 0;
  try {
    u->buffer.resize(n);
  } catch (const std::bad_alloc&) {
    return WF_NOMEM;
  } catch (const std::length_error&) {
    return WF_NOMEM;
  }
  return 0;
}

fbunit* fb_state(int unit) {
  if (unit <= 0) return nullptr;
  // Units 1 to 16 share base 0 and units 17 to 32 base 16: unit 17 gives (16 / 16) * 16 = 16 and
  // lands in slot 0.
  int base = ((unit - 1) / BLOCK_UNITS) * BLOCK_UNITS;
  fbblock* b = find_block(base);
  if (!b) b = add_block(base);
  if (!b) return nullptr;
  return &b->units[unit - 1 - base];
}

// Free means not open. The number is not reserved, so a second call before the unit is opened
// returns the same one.
int fb_free_unit() {
  if (!blocks && !add_block(0)) return WF_NOMEM;
  for (fbblock* b = blocks; b; b = b->next)
    for (int i = 0; i < BLOCK_UNITS; ++i)
      if (!b->units[i].open) return b->base + i + 1;
  // Reached when the existing blocks are full. With bases 0 and 16 taken, the search stops at 32
  // and the result is unit 33.
  int base = BLOCK_UNITS;
  while (find_block(base)) {
    // Tested before the addition, so that neither base nor the unit numbers of its block can
    // overflow an int.
    if (base > INT_MAX - 2 * BLOCK_UNITS) return WF_NOMEM;
    base += BLOCK_UNITS;
  }
  if (!add_block(base)) return WF_NOMEM;
  return base + 1;
}

void fb_free_unit_f(int* unit, int* status) {
  int u = fb_free_unit();
  if (u < 0) {
    *unit = 0;
    *status = u;
  } else {
    *unit = u;
    *status = 0;
  }
}

// The assignment also clears the status address and last status; a caller that still has a failure
// to report must set the address again, as fb_open_finish does.
void fb_release(fbunit* u) {
  if (u->fp) std::fclose(u->fp);
  *u = fbunit();
}

int fb_read_header(fbunit* u) {
  unsigned char raw[FB_HEADER_SIZE];
  int st = fb_io_read(u, 0, raw, sizeof raw);
  if (st) return WF_READ;
  bool sw = false;
  if (!fb_decode_header(raw, u->header, &sw)) return WF_BADMAGIC;
  u->swapped = sw;
  return 0;
}

namespace {

// Gives the size known to the system, which does not include output still held in the stream's
// buffer.
std::int64_t file_size(std::FILE* fp) {
  struct stat sb;
  if (!fp || fstat(fileno(fp), &sb) != 0) return -1;
  return static_cast<std::int64_t>(sb.st_size);
}

}  // namespace

int fb_check_header(fbunit* u) {
  const fbheader& h = u->header;
  const std::int64_t size = file_size(u->fp);
  // Widened to 64 bits so that the sums and products below cannot overflow on extreme header
  // values.
  const std::int64_t start = h.start, end = h.end, count = h.count;
  if (size < FB_HEADER_SIZE || count < 0 || start < FB_HEADER_SIZE || end < start) return WF_READ;
  if (h.kind != 0) {
    // Sequential: the end is the head of the last record (the start while
    // there is none); every record takes at least its head.
    if (count == 0) return end == start && start <= size ? 0 : WF_READ;
    // The last head must lie inside the file, and the count - 1 records before it need 4 bytes
    // each. With count 3 and start 160, end must be at least 168.
    if (end + FB_HEAD_SIZE > size || (count - 1) * FB_HEAD_SIZE > end - start) return WF_READ;
    return 0;
  }
  // Direct: descriptor, block, then count records ending at the end offset.
  if (h.desc_stored == 1 && start < FB_HEADER_SIZE + static_cast<std::int64_t>(u->desclen) + 1)
    return WF_READ;
  if (u->reclen <= 0) return WF_READ;
  // With start 171, record length 20 and count 2, the data ends at 171 + 128 + 40 = 339.
  const std::int64_t data_end = start + FB_BLOCK_SIZE + count * u->reclen;
  if (end > size || data_end > end) return WF_READ;
  // With a stored descriptor the record length is the file's own, so the
  // end is known exactly.
  if (h.desc_stored == 1 && data_end != end) return WF_READ;
  return 0;
}

// The unit's header is only read, so the test can be made before anything is written. The sums are
// done in 64 bits, as a 32-bit sum could itself overflow.
bool fb_grows_past(const fbunit* u, std::int64_t records, std::int64_t reclen) {
  return static_cast<std::int64_t>(u->header.count) + records > INT32_MAX ||
         static_cast<std::int64_t>(u->header.end) + records * reclen > INT32_MAX;
}

// The header defaults already describe an empty file: start and end are both 160 and the count is
// 0. New files use the machine's own byte order.
int fb_new_seq_header(fbunit* u) {
  u->header = fbheader();
  u->header.kind = 1;
  u->swapped = false;
  unsigned char raw[FB_HEADER_SIZE];
  fb_encode_header(u->header, false, raw);
  return fb_io_write(u, 0, raw, sizeof raw) ? WF_WRITE : 0;
}

// The unit's desc and desclen must be set beforehand, as they decide where the block starts. A
// descriptor of 10 characters gives start 160 + 10 + 1 = 171 and end 299.
int fb_new_direct_header(fbunit* u) {
  u->header = fbheader();
  u->header.kind = 0;
  u->swapped = false;
  if (u->header.desc_stored) u->header.start = FB_HEADER_SIZE + u->desclen + 1;
  u->header.end = u->header.start + FB_BLOCK_SIZE;
  unsigned char raw[FB_HEADER_SIZE];
  fb_encode_header(u->header, false, raw);
  if (fb_io_write(u, 0, raw, sizeof raw)) return WF_WRITE;
  if (u->header.desc_stored &&
      fb_io_write(u, FB_HEADER_SIZE, u->desc, static_cast<size_t>(u->desclen) + 1))
    return WF_WRITE;
  // The zeroed block fills the file exactly up to the header's end offset, where record 1 will
  // begin.
  unsigned char block[FB_BLOCK_SIZE] = {};
  if (fb_io_write(u, u->header.start, block, sizeof block)) return WF_WRITE;
  return 0;
}

namespace {

// Rewrites the header (and a direct file's descriptor) and closes the
// stream. The pending record has been dealt with.
int finish_close(fbunit* u) {
  int st = 0;
  // Mode 1 is reading: the file on disk is left as it was and a failure of fclose is not reported.
  if (u->mode != 1) {
    u->header.b152 = 1;
    u->header.b153 = 1;
    unsigned char raw[FB_HEADER_SIZE];
    fb_encode_header(u->header, u->swapped, raw);
    if (fb_io_write(u, 0, raw, sizeof raw)) st = WF_WRITE;
    if (!st && u->header.kind == 0 && u->header.desc_stored &&
        fb_io_write(u, FB_HEADER_SIZE, u->desc, static_cast<size_t>(u->desclen)))
      st = WF_WRITE;
  }
  if (u->fp) {
    // fclose writes out buffered data, so a write error may show only here. An earlier failure
    // keeps its place in st.
    if (std::fclose(u->fp) != 0 && u->mode != 1 && !st) st = WF_WRITE;
    // Cleared so that fb_release does not close the same stream twice.
    u->fp = nullptr;
  }
  fb_release(u);
  return st;
}

}  // namespace

int fbclose(int unit) {
  fbunit* u = fb_state(unit);
  if (!u) return WF_BADUNIT;
  if (!u->open) return WF_NOTOPEN;
  // The pending record goes first because finish_close discards the unit's buffer and state. If it
  // fails, the header is not rewritten and the unit stays open.
  if (u->pending) {
    int st = fbwrite(u);
    if (st) {
      u->last_status = st;
      return st;
    }
  }
  return finish_close(u);
}

void fbclose_f(const int* unit, int* status) { *status = fbclose(*unit); }

void fb_close_all() {
  for (fbblock* b = blocks; b; b = b->next) {
    for (int i = 0; i < BLOCK_UNITS; ++i) {
      fbunit* u = &b->units[i];
      if (!u->open) continue;
      // Set before fbclose, which writes the header. For a unit opened for reading the mark never
      // reaches the disk.
      u->header.exit_closed = 1;
      // fbclose can also fail after it has released the unit, hence the second test on open.
      if (fbclose(b->base + i + 1) != 0 && u->open) {
        // The pending record could not be written: the header is left as
        // it was on disk; only the stream is released.
        fb_release(u);
      }
    }
  }
  while (blocks) {
    fbblock* next = blocks->next;
    delete blocks;
    blocks = next;
  }
  // The unit it pointed to has just been freed; null makes later gets return without effect.
  current_state = nullptr;
  current_no = 0;
}

// A null pointer or a length of 0 or less gives an empty string. The comparison is unsigned, so
// that characters above 127 are not cut as control characters.
std::string fb_field_text(const char* s, int len) {
  if (!s || len <= 0) return {};
  const void* nul = std::memchr(s, '\0', static_cast<size_t>(len));
  int n = nul ? static_cast<int>(static_cast<const char*>(nul) - s) : len;
  while (n > 0 && (s[n - 1] == ' ' || static_cast<unsigned char>(s[n - 1]) < 32)) --n;
  return std::string(s, static_cast<size_t>(n));
}

// body must not exceed the buffer's size, since the search for the NUL runs over that many bytes.
// The old descriptor is dropped first, so a failure cannot leave it in use.
int fb_take_descriptor(fbunit* u, int body) {
  u->desclen = 0;
  u->desc[0] = '\0';
  u->nelems = 0;
  const void* nul = std::memchr(u->buffer.data(), '\0', static_cast<size_t>(body));
  if (!nul) return WF_SYNTAX;
  int len = static_cast<int>(static_cast<const unsigned char*>(nul) - u->buffer.data());
  if (len > FB_DESC_MAX) return WF_SYNTAX;
  // Parsed into a local array because a malformed text can fail after some elements have been
  // filled in.
  fbelem elems[FB_MAX_ELEMENTS];
  int n = 0;
  if (!fb_parse_descriptor(reinterpret_cast<const char*>(u->buffer.data()), len, elems, &n))
    return WF_SYNTAX;
  std::memcpy(u->desc, u->buffer.data(), static_cast<size_t>(len));
  u->desc[len] = '\0';
  u->desclen = len;
  std::memcpy(u->elems, elems, sizeof elems);
  u->nelems = n;
  // The values begin just behind the NUL: a descriptor of 5 characters puts both cursors at 6.
  u->cursor = len + 1;
  u->value_start = len + 1;
  return 0;
}

int fb_open_unit(int* unit, int* status, fbunit** out) {
  *out = nullptr;
  if (*unit == 0) *unit = fb_free_unit();
  if (*unit <= 0) return WF_BADUNIT;
  fbunit* u = fb_state(*unit);
  // Made current before the checks, so a refused open still changes the current unit.
  fb_set_current(*unit, u);
  if (!u) return WF_BADUNIT;
  u->status_addr = status;
  if (u->open) return WF_ISOPEN;
  *out = u;
  return 0;
}

// The release wipes the status address, so it is put back before fb_fail; the caller's status and
// the unit's last status then both receive the code.
int fb_open_finish(fbunit* u, int st, int mode, int* status) {
  if (st) {
    fb_release(u);
    u->status_addr = status;
    return fb_fail(u, st);
  }
  fb_open_done(u, mode);
  return 0;
}

bool fb_next_element(fbunit* u) {
  if (u->cur_count != 0) return true;
  if (u->elem_cursor >= u->nelems) {
    fb_fail(u, WF_ENDREC);
    return false;
  }
  u->cur_type = u->elems[u->elem_cursor].type;
  u->cur_count = u->elems[u->elem_cursor].count;
  ++u->elem_cursor;
  return true;
}

// Success does not write to *status. The unit becomes current even when it is closed.
fbunit* fb_record_unit(const int* unit, int* status) {
  fbunit* u = fb_state(*unit);
  fb_set_current(*unit, u);
  if (!u) {
    *status = WF_BADUNIT;
    return nullptr;
  }
  u->status_addr = status;
  if (!u->open) {
    fb_fail(u, WF_NOTOPEN);
    return nullptr;
  }
  return u;
}

// n counts from 1: with start 171 and record length 20, record 3 is at 171 + 128 + 40 = 339. The
// block itself lies at start, so n = 0 does not give its offset.
std::int64_t fb_direct_offset(const fbunit* u, std::int64_t n) {
  return static_cast<std::int64_t>(u->header.start) + FB_BLOCK_SIZE + (n - 1) * u->reclen;
}

// The zero count and zero element cursor make the first fb_next_element load the first element.
// Header, descriptor and file position are left as the open set them.
void fb_open_done(fbunit* u, int mode) {
  u->mode = static_cast<unsigned char>(mode);
  u->open = true;
  u->last_status = 0;
  u->pending = false;
  u->on_block = false;
  u->cur_type = 'X';
  u->cur_count = 0;
  u->cursor = 0;
  u->value_start = 0;
  u->elem_cursor = 0;
}
