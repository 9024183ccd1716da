// Opening a sequential binary data file on a unit.
#pragma once

// unit 0 asks for a free unit, returned in the argument. mode 1 read,
// 2 create (truncate), 3 update (append after the last record). The name is
// a blank-padded field of namelen characters.
void fbopens(int* unit, const char* name, int namelen, const int* mode, int* status);
// Direct form: NUL-terminated name; returns the status. The unit keeps no
// status address (puts and gets report through the next record operation).
int fbopens_c(int* unit, const char* name, int mode);
