// Whole typed records of sequential binary data files: one call reads or
// writes a record given its number, its field list and one address per
// value. Field lists are NUL-terminated; the users pass descriptor texts
// such as "001C 002C 001S ". The status is written only on failure (except
// where an operation first sets it to 0): callers set it to 0 first.
//
// Value addresses: L a 4-byte logical, C one char, W int16_t, I int32_t,
// R float, D double, S a NUL-terminated text to write or a buffer of at
// least 256 bytes to read into.
#pragma once

// Compiles a field list into desc (room for 64 characters). Returns 0,
// WF_SYNTAX (an item without a type letter), WF_TOOSMALL (a 13th element)
// or WF_TOOLONG (a count above 999); failures also go to the current unit.
int fb_descriptor(const char* fields, char* desc);

// Positions the unit on the head of record n.
void fb_seek(const int* unit, const int* n, int* status);
// Positions the unit after the last record.
void fb_seek_end(const int* unit, int* status);

// Reads record n into the values (variadic: one address per value).
void fb_read_typed(const int* unit, const int* n, const char* fields, int* status, ...);
// n > 0 rewrites record n in place; n <= 0 appends and returns its number.
void fb_write_typed(const int* unit, int* n, const char* fields, int* status, ...);

// The same with the value addresses in an array of naddr entries; a list
// that holds fewer addresses than the descriptor has values gives WF_SYNTAX.
void fb_read_typed_v(const int* unit, const int* n, const char* fields, int* status,
                     void* const* addr, int naddr);
void fb_write_typed_v(const int* unit, int* n, const char* fields, int* status,
                      const void* const* addr, int naddr);

// Value bytes of record n after its first three; or a negative status.
// The unit's status address is left as it was.
void fb_length(const int* unit, const int* n, int* result);
