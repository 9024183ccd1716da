// Beginning records for writing and writing the pending record.
#pragma once

#include "foundation/fbfile.h"

// Begins the next record (sequential: after the last one).
void fbnew(const int* unit, int* status);
// Direct files: begins record n (0 = the block); records missing before n
// are written as default records.
void fbrec(const int* unit, const int* n, int* status);
// Writes the unit's pending record: 0 or a status (library use).
int fbwrite(fbunit* u);
// Writes the unit's pending record if it has one: 0 or fbwrite's status.
int fb_write_pending(fbunit* u);
// First step of the record operations that move on the file: the unit (see
// fb_record_unit), refused with WF_BADMODE when refused(u) holds, then its
// pending record written. Null when any step fails; the failure is reported.
fbunit* fb_ready_unit(const int* unit, int* status, bool (*refused)(const fbunit* u));
