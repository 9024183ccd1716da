// Unit table of the binary data files, free-unit search, header reading and
// writing, closing and the exit handler.
#pragma once

#include "foundation/fbfile.h"

// The unit's state, creating its block of 16 units when needed; null for a
// number of 0 or less or when the block cannot be allocated.
fbunit* fb_state(int unit);

// The lowest free unit number (newest block first), or WF_NOMEM.
int fb_free_unit();
void fb_free_unit_f(int* unit, int* status);

// Writes a pending record, rewrites the header of a unit not opened for
// reading and closes the file. 0, WF_BADUNIT, WF_NOTOPEN, the pending
// record's status (the unit then stays open) or WF_WRITE.
int fbclose(int unit);
void fbclose_f(const int* unit, int* status);

// Closes every open unit, marking files open for writing as closed by the
// exit handler; then frees the unit table. Registered as an exit handler.
void fb_close_all();

// Reads and checks the header of the unit's file: 0, WF_READ, WF_BADMAGIC.
int fb_read_header(fbunit* u);
// Checks the offsets and the count of a header just read against each other
// and against the size of the open file (for a direct file with the unit's
// record length): 0, or WF_READ for a header no writer of the format leaves.
int fb_check_header(fbunit* u);
// Whether appending records of reclen bytes would take the header's end
// offset or count past what its 32-bit fields hold.
bool fb_grows_past(const fbunit* u, std::int64_t records, std::int64_t reclen);
// Writes the header of a new file: 0 or WF_WRITE.
int fb_new_seq_header(fbunit* u);
int fb_new_direct_header(fbunit* u);

// Resets a unit to closed, releasing its stream and buffers.
void fb_release(fbunit* u);
