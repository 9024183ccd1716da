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
