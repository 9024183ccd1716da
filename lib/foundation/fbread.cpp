// Reading records: the next one (fbread) or record n of a direct file
// (fbreadr).
#include "foundation/fbread.h"

#include "foundation/fbcommon.h"
#include "foundation/fbwrite.h"
#include "foundation/tvrerr.h"

namespace {

// Brings one record from the file into the unit's buffer and resets the cursors for the gets that
// follow. fbread goes on from the current position, while fbreadr first sets position and record
// number; both end in read_next, which writes a pending record before the buffer is reused and
// then chooses the reader by header kind.
int read_sequential(fbunit* u) {
  std::int16_t body = 0, prev = 0;
  if (fb_read_head(u, u->position, &body, &prev)) return WF_READ;
  // A negative length would become a huge size_t in the reserve and read below.
  if (body < 0) return WF_READ;
  if (fb_reserve(u, static_cast<size_t>(body) + FB_HEAD_SIZE)) return WF_NOMEM;
  if (fb_io_read(u, u->position + FB_HEAD_SIZE, u->buffer.data(), static_cast<size_t>(body)))
    return WF_READ;
  u->position += FB_HEAD_SIZE + body;
  u->before_body = body;
  u->before_prev = prev;
  u->at_body = 0;
  u->at_prev = body;
  u->reclen = body;
  u->recno += 1;
  u->cursor = 0;
  u->value_start = 0;
  u->elem_cursor = 0;
  // With stored descriptors the body begins with the descriptor text, so it must be taken off
  // before the values.
  if (u->header.desc_stored) return fb_take_descriptor(u, body);
  u->nelems = 0;
  return 0;
}

int read_direct(fbunit* u) {
  // fbreadr sets recno to -1 to ask for the block; the increment below then leaves 0.
  bool block = u->recno == -1;
  int n = block ? FB_BLOCK_SIZE : u->reclen;
  if (fb_io_read(u, u->position, u->buffer.data(), static_cast<size_t>(n))) return WF_READ;
  u->position += n;
  u->recno += 1;
  u->on_block = block;
  u->cursor = 0;
  u->value_start = 0;
  u->elem_cursor = 0;
  return 0;
}

// Reads the record at the unit's position; the checks are done.
void read_next(fbunit* u, int* status) {
  int st = fb_write_pending(u);
  if (st) {
    fb_fail(u, st);
    return;
  }
  u->on_block = false;
  st = u->header.kind == 0 ? read_direct(u) : read_sequential(u);
  // 'X' with count 0 means that no element has been started.
  u->cur_type = 'X';
  u->cur_count = 0;
  u->direction = 0;
  if (st) {
    fb_fail(u, st);
    return;
  }
  *status = u->last_status;
}

// Reading by number belongs to direct files.
bool is_sequential(const fbunit* u) { return u->header.kind != 0; }

}  // namespace

void fbread(const int* unit, int* status) {
  fbunit* u = fb_record_unit(unit, status);
  if (!u) return;
  if (u->recno >= u->header.count) {
    fb_fail(u, WF_EOF);
    return;
  }
  read_next(u, status);
}

void fbreadr(const int* unit, const int* n, int* status) {
  fbunit* u = fb_ready_unit(unit, status, &is_sequential);
  if (!u) return;
  int rec = *n;
  if (rec >= 1 && rec <= u->header.count) {
    // The reader adds one: for record 5, recno is 4 here and 5 after a successful read.
    u->recno = rec - 1;
    u->position = fb_direct_offset(u, rec);  // no seek when it is the next one
  } else if (rec == 0) {
    u->recno = -1;
    u->position = u->header.start;
  } else {
    fb_fail(u, WF_EOF);
    return;
  }
  read_next(u, status);
  // A failed block read leaves the -1 marker, which must not reach later operations.
  if (u->recno < 0) u->recno = 0;
}
