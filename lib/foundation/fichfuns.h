// Record units of the numerical modules: opening named files (after name
// resolution) on units of the record I/O layer, and free unit numbers.
#pragma once

// Connects unit to the resolved name as a sequential formatted file.
// |mode| 1: existing file for reading; 2: for writing from the start (the
// new file replaces an existing one whole when the unit is closed without
// failure; until then, and after a failure, the old file stays); 3: for
// appending after its last record.
// Files are rewound in modes 1 and 2. Status:
//   0 connected and positioned
//   1 blank name (modes 2, 3), or the file cannot be connected or created
//   2 an existing file cannot be deleted (mode 2; no longer arises: the
//     replacement happens at the close, whose status tells)
//   3 the file does not exist or the name is blank (mode 1)
//   4 the end of the file cannot be reached for appending (mode 3)
//   5 the rewind failed (modes 1, 2)
// After a failure the unit is left unconnected. A negative mode makes every
// failure fatal (errfat); |mode| outside 1 to 3 is always fatal.
void opensq(const int* unit, const char* name, int namelen, const int* mode, int* status);

// Second entry of opensq: the same operation.
void opensf(const int* unit, const char* name, int namelen, const int* mode, int* status);

// The first unit number from 3 upward that is not connected; -1 when an
// inquiry fails or every unit is connected.
int lunfre();

// True when the name resolves to an existing file.
bool fexist(const char* name, int namelen);

// Connects unit to the resolved name as a sequential unformatted file.
// Mode 2: a new file that replaces the old one whole at a close without
// failure (recio::FileStatus::Replace); other modes: the existing
// file is opened and rewound (the unit stays unconnected when the name does
// not resolve). Status: the resolution status (0, or WF_NOFILE for a file
// that does not exist). A connection that fails is a run-time error of the
// record I/O layer ("run-time error ...", exit code 1).
void openuf(const int* unit, const char* name, int namelen, const int* mode, int* status);
