// Opening a sequential binary data file.
#include "foundation/fbopens.h"

#include <cstdint>
#include <cstring>

#include "foundation/fbcommon.h"
#include "foundation/tvrerr.h"

namespace {

// Opens a sequential file and sets the position, record number and neighbouring body lengths that
// later reads and writes continue from. Reading starts at the first record, creation behind a new
// header, and update behind the last record. open_core obtains the unit and stores the name first,
// passes the outcome to fb_open_finish, and clears the descriptor only after success.
int open_seq(fbunit* u, int mode) {
  // "r+b" does not create a file, so update mode on a missing one ends in WF_NOFILE.
  const char* how = mode == 1 ? "rb" : mode == 2 ? "w+b" : "r+b";
  u->fp = std::fopen(u->name.c_str(), how);
  if (!u->fp) return WF_NOFILE;
  u->filepos = 0;
  u->lastop = 2;
  int st;
  if (mode == 2) {
    st = fb_new_seq_header(u);
    if (st) return st;
    u->position = FB_HEADER_SIZE;
    u->recno = 0;
    u->before_body = u->before_prev = u->at_body = u->at_prev = 0;
    if (fb_reserve(u, FB_BLOCK_SIZE)) return WF_NOMEM;
    u->direction = 1;
    return 0;
  }
  st = fb_read_header(u);
  if (st) return st;
  if (u->header.kind == 0) return WF_BADMODE;
  st = fb_check_header(u);
  if (st) return st;
  if (fb_reserve(u, FB_BLOCK_SIZE)) return WF_NOMEM;
  if (mode == 1) {
    u->position = u->header.start;
    u->recno = 0;
    // A file without records cannot be opened for reading.
    st = fb_read_head(u, u->position, &u->at_body, &u->at_prev);
    if (st) return WF_READ;
    u->direction = 0;
    return 0;
  }
  // Update: new records go after the last one.
  u->position = u->header.end;
  u->recno = u->header.count;
  u->before_body = u->before_prev = u->at_body = u->at_prev = 0;
  if (u->header.count > 0) {
    // header.end is the offset of the last record's head, not of the byte behind the record. With
    // a body of 40 bytes, the position moves on by FB_HEAD_SIZE + 40, and at_prev keeps 40 for the
    // head of the next record.
    st = fb_read_head(u, u->position, &u->before_body, &u->before_prev);
    if (st || u->before_body < 0) return WF_READ;
    u->at_prev = u->before_body;
    u->position += FB_HEAD_SIZE + u->before_body;
  }
  u->direction = 0;
  return 0;
}

int open_core(int* unit, const char* name, int namelen, int mode, int* status) {
  std::string text = fb_field_text(name, namelen);
  fbunit* u = nullptr;
  int st = fb_open_unit(unit, status, &u);
  if (st) return st;
  if (mode < 1 || mode > 3) return fb_fail(u, WF_BADMODE);
  u->name = text;
  st = fb_open_finish(u, open_seq(u, mode), mode, status);
  if (st) return st;
  u->desclen = 0;
  u->desc[0] = '\0';
  u->nelems = 0;
  return 0;
}

}  // namespace

void fbopens(int* unit, const char* name, int namelen, const int* mode, int* status) {
  *status = open_core(unit, name, namelen, *mode, status);
}

int fbopens_c(int* unit, const char* name, int mode) {
  return open_core(unit, name, name ? static_cast<int>(std::strlen(name)) : 0, mode, nullptr);
}
