// Reading records.
#pragma once

// Reads the next record.
void fbread(const int* unit, int* status);
// Direct files: reads record n (0 = the block).
void fbreadr(const int* unit, const int* n, int* status);
