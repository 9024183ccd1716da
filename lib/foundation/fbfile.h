// Shared types of the typed binary data files: the 160-byte header, the unit
// state and the low-level stream helpers that the record modules (and the
// workzone record modules built on them) use.
//
// A file begins with the header; a sequential file then holds records
// (int16 body length, int16 previous body length, body), a direct file its
// descriptor, a 128-byte block and fixed-length records. Integers are in the
// byte order of the writing machine; a file whose magic reads reversed is in
// the opposite order and every multi-byte value is swapped on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int FB_HEADER_SIZE = 160;
constexpr int FB_BLOCK_SIZE = 128;     // the free block of a direct file
constexpr int FB_MAX_ELEMENTS = 12;    // elements of one descriptor
constexpr int FB_ELEMENT_SIZE = 5;     // "%03d%c "
constexpr int FB_DESC_MAX = 63;        // descriptor characters held by a unit
constexpr int FB_MAX_COUNT = 999;      // values of one element
constexpr int FB_MAX_BODY = 32767;     // bytes of a sequential record body
constexpr int FB_HEAD_SIZE = 4;        // body length + previous length

// Header, decoded into the machine's order while a unit holds it.
struct fbheader {
  std::int32_t minus_one = -1;   // offset 4
  std::int32_t end = 160;        // offset 8
  std::int32_t start = 160;      // offset 12
  std::int32_t count = 0;        // offset 16
  std::int32_t zero = 0;         // offset 20
  unsigned char text[128] = {};  // offset 24
  unsigned char b152 = 1;
  unsigned char b153 = 1;
  unsigned char kind = 1;         // 1 sequential, 0 direct
  unsigned char desc_stored = 1;  // records / file carry a descriptor
  unsigned char exit_closed = 0;  // closed by the exit handler
  unsigned char reserved[3] = {};
};

// One element of a compiled descriptor.
struct fbelem {
  char type = 'X';
  int count = 0;
};

// Unit state: one open file.
struct fbunit {
  unsigned char mode = 0;       // 1 read, 2 create, 3 update
  int last_status = 0;          // last failure on the unit, 0 after open
  int* status_addr = nullptr;   // where puts and gets report failures
  std::FILE* fp = nullptr;
  std::string name;
  fbheader header;

  std::int64_t position = 0;  // next record head (sequential) or record
  // Records before the position (for a direct file -1 while the block is
  // about to be read).
  int recno = 0;
  int direction = 0;  // 0 read, 1 write, 2 seek

  std::int16_t before_body = 0, before_prev = 0;  // head before the position
  std::int16_t at_body = 0, at_prev = 0;          // head at the position

  std::vector<unsigned char> buffer;  // record image
  int cursor = 0;                     // value cursor into buffer
  int value_start = 0;                // where the values of the record begin
  std::vector<unsigned char> defrec;  // default record (direct files)

  char desc[FB_DESC_MAX + 1] = {};  // descriptor text, NUL-terminated
  int desclen = 0;
  fbelem elems[FB_MAX_ELEMENTS];  // the descriptor, parsed
  int nelems = 0;
  int elem_cursor = 0;  // next element to take

  char cur_type = 'X';  // current element: the run being collected (write)
  int cur_count = 0;    //   or the values left in it (read)

  int reclen = 0;  // direct: record length; sequential: body read last

  bool open = false;
  bool swapped = false;  // file in the opposite byte order
  bool pending = false;  // a record begun by fbnew/fbrec is not yet written
  int pending_no = 0;    // its number (direct: 0 is the block)
  bool on_block = false; // the current record is the block of a direct file

  // Where the stream stands and what it did last, so that reads and writes
  // seek only when they must.
  std::int64_t filepos = -1;
  int lastop = 2;  // 0 read, 1 write, 2 seek
};

// Width in bytes of a value type; 0 for S and unknown letters.
int fb_type_width(char type);

// The unit of the last open, record or whole-record operation (none: null).
fbunit* fb_current();
int fb_current_number();
void fb_set_current(int unit, fbunit* state);

// Records a failure on a unit: its last status and, when one is recorded,
// the status address. Returns the code.
int fb_fail(fbunit* u, int code);

// Byte-order helpers: copies n bytes of a w-byte value, reversed when the
// unit's file is in the opposite order.
void fb_store_value(const fbunit* u, unsigned char* dst, const void* src, int width);
void fb_load_value(const fbunit* u, void* dst, const unsigned char* src, int width);

// Stream access at an absolute offset; the stream is repositioned only when
// it does not already stand there or the direction changes. Return 0, or
// WF_READ / WF_WRITE on a short transfer or a failed seek.
int fb_io_read(fbunit* u, std::int64_t offset, void* data, std::size_t n);
int fb_io_write(fbunit* u, std::int64_t offset, const void* data, std::size_t n);

// Reads / writes a sequential record head (both fields in the file's order).
int fb_read_head(fbunit* u, std::int64_t offset, std::int16_t* body, std::int16_t* prev);
int fb_write_head(fbunit* u, std::int64_t offset, std::int16_t body, std::int16_t prev);

// Header image in the unit's file order (160 bytes), and back.
void fb_encode_header(const fbheader& h, bool swapped, unsigned char out[FB_HEADER_SIZE]);
// Decodes; false when the magic is neither straight nor reversed.
bool fb_decode_header(const unsigned char in[FB_HEADER_SIZE], fbheader& h, bool* swapped);

// Parses a stored descriptor text of len characters into elements
// ("%03d%c " each, counts 1 to 999, types LCWIRDS). False when malformed.
bool fb_parse_descriptor(const char* text, int len, fbelem* elems, int* nelems);

// Takes the descriptor at the start of a sequential record body of body
// bytes (in the unit's buffer) into the unit, with the value cursor behind
// it. The descriptor must end with its NUL inside the body and be well
// formed, else WF_SYNTAX (the unit then holds no descriptor).
int fb_take_descriptor(fbunit* u, int body);

// Makes sure the unit's buffer holds at least n bytes (keeping its content).
// 0 or WF_NOMEM.
int fb_reserve(fbunit* u, std::size_t n);

// The text of a blank-padded field: up to its first NUL, without trailing
// blanks and control characters.
std::string fb_field_text(const char* s, int len);

// Steps shared by the opens: a free unit for unit 0 (stored back), the unit
// made current with the caller's status address, refused when open.
// 0 with *out set, or WF_BADUNIT / WF_ISOPEN.
int fb_open_unit(int* unit, int* status, fbunit** out);

// Marks a successfully opened unit open, with a clean record state.
void fb_open_done(fbunit* u, int mode);
// Ends an open: after a failure st the unit is released and the failure
// reported on it (returns st); else the unit is marked open (returns 0).
int fb_open_finish(fbunit* u, int st, int mode, int* status);

// Steps to the next element of the record's descriptor when the values of
// the current one are used up. False (WF_ENDREC reported) when none is left.
bool fb_next_element(fbunit* u);

// First step of the record operations: the unit made current with the
// caller's status address. Null for an unknown unit (WF_BADUNIT in *status)
// or a closed one (WF_NOTOPEN reported on it).
fbunit* fb_record_unit(const int* unit, int* status);

// Offset of record n of a direct file (1 is the first after the block).
std::int64_t fb_direct_offset(const fbunit* u, std::int64_t n);
