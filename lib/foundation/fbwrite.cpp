// Beginning records for writing (fbnew, fbrec) and writing the pending
// record (fbwrite).
#include "foundation/fbwrite.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/fbcommon.h"
#include "foundation/tvrerr.h"

namespace {

// The header holds offsets as 32-bit integers: a record may not end beyond
// what they can state.
bool beyond_offsets(std::int64_t end) { return end > INT32_MAX; }

// Appends the run being collected to the descriptor of a sequential record.
int close_element(fbunit* u) {
  // No run is open, so there is nothing to append; this is a success.
  if (u->cur_type == 'X' || u->cur_count <= 0) return 0;
  // Tested before the text is formatted, so the descriptor never grows past FB_MAX_ELEMENTS
  // elements.
  if (u->desclen + FB_ELEMENT_SIZE > FB_MAX_ELEMENTS * FB_ELEMENT_SIZE) return WF_SYNTAX;
  if (u->cur_count > FB_MAX_COUNT) return WF_TOOLONG;
  std::snprintf(u->desc + u->desclen, 6, "%03d%c ", u->cur_count, u->cur_type);
  u->desclen += FB_ELEMENT_SIZE;
  u->cur_type = 'X';
  u->cur_count = 0;
  return 0;
}

int write_sequential(fbunit* u) {
  if (u->header.desc_stored) {
    int st = close_element(u);
    if (st) return st;
  }
  int values = u->cursor - u->value_start;
  int body = (u->header.desc_stored ? u->desclen + 1 : 0) + values;
  if (body > FB_MAX_BODY) return WF_TOOLONG;
  if (beyond_offsets(u->position + FB_HEAD_SIZE + body)) return WF_TOOLONG;
  // header.end is where the last record's head starts, so a record written exactly there replaces
  // the last one and only a later position adds one.
  const bool appends = u->header.count == 0 || u->position > u->header.end;
  if (appends && u->header.count == INT32_MAX) return WF_TOOLONG;
  std::int16_t b16 = static_cast<std::int16_t>(body);
  // Each head carries its own body length and that of the record before it. After a failure here
  // the later writes are skipped.
  int st = fb_write_head(u, u->position, b16, u->at_prev);
  std::int64_t at = u->position + FB_HEAD_SIZE;
  if (!st && u->header.desc_stored) {
    st = fb_io_write(u, at, u->desc, static_cast<size_t>(u->desclen) + 1);
    at += u->desclen + 1;
  }
  if (!st && values > 0)
    st = fb_io_write(u, at, u->buffer.data() + u->value_start, static_cast<size_t>(values));
  if (st) return WF_WRITE;
  // Count and end change only once all parts are written. The position has not moved yet, so end
  // receives the offset of this record's head.
  if (appends) {
    u->header.count += 1;
    u->header.end = static_cast<std::int32_t>(u->position);
  }
  u->before_body = b16;
  // Must come before at_prev is overwritten below, as it still holds the length of the preceding
  // record.
  u->before_prev = u->at_prev;
  u->position += FB_HEAD_SIZE + body;
  u->at_prev = b16;
  u->at_body = 0;
  u->recno += 1;
  u->reclen = body;
  return 0;
}

int write_direct(fbunit* u) {
  // The block is not a record: count and end stay as they are, and record 1 is next.
  if (u->on_block) {
    if (fb_io_write(u, u->position, u->buffer.data(), FB_BLOCK_SIZE)) return WF_WRITE;
    u->position += FB_BLOCK_SIZE;
    u->recno = 0;
    u->on_block = false;
    return 0;
  }
  if (beyond_offsets(u->position + u->reclen)) return WF_TOOLONG;
  // Only the number just after the last record extends the file; lower ones are rewritten in
  // place. The 64-bit sum cannot overflow at the largest count.
  const bool appends = u->pending_no == static_cast<std::int64_t>(u->header.count) + 1;
  if (appends && fb_grows_past(u, 1, u->reclen)) return WF_TOOLONG;
  if (fb_io_write(u, u->position, u->buffer.data(), static_cast<size_t>(u->reclen)))
    return WF_WRITE;
  u->position += u->reclen;
  if (appends) {
    u->header.count += 1;
    // Here end advances by whole records, unlike the sequential form, where it points to the last
    // head.
    u->header.end += u->reclen;
  }
  u->recno = u->pending_no;
  return 0;
}

bool not_writable(const fbunit* u) { return u->mode != 2 && u->mode != 3; }
bool not_writable_direct(const fbunit* u) { return not_writable(u) || u->header.kind != 0; }

// Called last when a record is begun, so a begin that fails on the way leaves no new record
// pending.
void mark_pending(fbunit* u) {
  u->pending = true;
  u->cursor = 0;
  u->value_start = 0;
  u->elem_cursor = 0;
  u->cur_type = 'X';
  u->cur_count = 0;
}

// Values that are never put keep their defaults in the written record.
void load_default(fbunit* u) {
  if (!u->defrec.empty()) std::memcpy(u->buffer.data(), u->defrec.data(), u->defrec.size());
}

}  // namespace

int fbwrite(fbunit* u) {
  if (!u || !u->open) return WF_NOTOPEN;
  // Cleared before the write, so a record whose write fails is not tried again by the next
  // operation.
  u->pending = false;
  int st = u->header.kind == 0 ? write_direct(u) : write_sequential(u);
  u->direction = 1;
  if (st) u->last_status = st;
  return st;
}

int fb_write_pending(fbunit* u) { return u->pending ? fbwrite(u) : 0; }

fbunit* fb_ready_unit(const int* unit, int* status, bool (*refused)(const fbunit* u)) {
  fbunit* u = fb_record_unit(unit, status);
  if (!u) return nullptr;
  // Refusal comes before the pending write, so a refused operation writes nothing to the file.
  if (refused(u)) {
    fb_fail(u, WF_BADMODE);
    return nullptr;
  }
  int st = fb_write_pending(u);
  if (st) {
    fb_fail(u, st);
    return nullptr;
  }
  return u;
}

void fbnew(const int* unit, int* status) {
  fbunit* u = fb_ready_unit(unit, status, &not_writable);
  if (!u) return;
  if (u->header.kind != 0) {
    // After reading record 2 of 5, the unit must jump behind record 5. The last head is read again
    // because its body length gives both the new position and the at_prev of the new record.
    if (u->recno < u->header.count) {
      u->position = u->header.end;
      int st = fb_read_head(u, u->position, &u->before_body, &u->before_prev);
      if (st || u->before_body < 0) {
        fb_fail(u, WF_READ);
        return;
      }
      u->at_prev = u->before_body;
      u->at_body = 0;
      u->position += FB_HEAD_SIZE + u->before_body;
      u->recno = u->header.count;
    }
    // Puts append to the descriptor, so text left from the previous record would end up in this
    // one.
    u->desclen = 0;
    u->desc[0] = '\0';
    u->nelems = 0;
    u->pending_no = u->header.count + 1;
  } else {
    // Safe only after fb_ready_unit has written the pending record, which lies in the same buffer.
    load_default(u);
    u->on_block = false;
    if (u->recno < 0) u->recno = 0;
    // Direct files go on from the current record, not from the end: after record 3 this begins
    // record 4, even if it exists.
    u->pending_no = u->recno + 1;
    u->position = fb_direct_offset(u, u->pending_no);
  }
  mark_pending(u);
  *status = u->last_status;
}

void fbrec(const int* unit, const int* n, int* status) {
  fbunit* u = fb_ready_unit(unit, status, &not_writable_direct);
  if (!u) return;
  load_default(u);
  int rec = *n;
  if (rec < 0) {
    fb_fail(u, WF_EOF);
    return;
  }
  if (rec == 0) {
    // The block starts as the default record cut or zero-filled to 128.
    if (u->reclen < FB_BLOCK_SIZE)
      std::memset(u->buffer.data() + u->reclen, 0, static_cast<size_t>(FB_BLOCK_SIZE - u->reclen));
    u->position = u->header.start;
    u->recno = 0;
    u->on_block = true;
    u->pending_no = 0;
    mark_pending(u);
    *status = u->last_status;
    return;
  }
  u->on_block = false;
  std::int64_t count = u->header.count;
  // With 4 records and rec 7, records 5 and 6 are written as defaults and 7 becomes pending.
  if (rec > count + 1) {
    // Records missing before rec are written as default records.
    u->position = fb_direct_offset(u, count + 1);
    // The offset of rec + 1 is the end of rec, so the gap and the new record are both checked
    // before anything is written.
    if (beyond_offsets(fb_direct_offset(u, static_cast<std::int64_t>(rec) + 1)) ||
        fb_grows_past(u, rec - count, u->reclen)) {
      fb_fail(u, WF_TOOLONG);
      return;
    }
    for (std::int64_t k = count + 1; k < rec; ++k) {
      if (fb_io_write(u, u->position, u->defrec.data(), static_cast<size_t>(u->reclen))) {
        fb_fail(u, WF_WRITE);
        return;
      }
      u->position += u->reclen;
      // Counted one by one, so after a failed write the header still matches the records already
      // written.
      u->header.count += 1;
      u->header.end += u->reclen;
      u->recno = static_cast<int>(k);
    }
  } else {
    u->position = fb_direct_offset(u, rec);
  }
  u->recno = rec - 1;
  u->pending_no = rec;
  mark_pending(u);
  *status = u->last_status;
}
