// Record units of the numerical modules: numbered connections to record
// files (units 0 to 99) plus the console as the default unit, with open,
// close, inquiry, rewind and backspace. Transfers are in transfer.h.
#pragma once

#include <string_view>

namespace recio {

// Status of an operation or a transfer statement: 0 success, IO_END the
// end-of-file branch, a positive value the error branch.
constexpr int IO_OK = 0;
constexpr int IO_END = -1;        // end of file, or a direct record past the end
constexpr int IO_BADUNIT = 1;     // unit number outside 0..99
constexpr int IO_NOTCONN = 2;     // the unit is not connected
constexpr int IO_NOTFOUND = 3;    // status Old and the file does not exist
constexpr int IO_EXISTS = 4;      // status New and the file exists
constexpr int IO_OPEN = 5;        // the file cannot be opened or created
constexpr int IO_INUSE = 6;       // the file is connected to another unit
constexpr int IO_BADSPEC = 7;     // bad open arguments (direct access without record length, blank name)
constexpr int IO_MODE = 8;        // the transfer does not suit the unit (form, access, read-only)
constexpr int IO_FORMAT = 9;      // bad format text, or an item that does not suit its edit descriptor
constexpr int IO_READ = 10;       // unreadable value, record shorter than the item list, read failure
constexpr int IO_WRITE = 11;      // write failure, record longer than the record length or the text field
constexpr int IO_RECNUM = 12;     // direct record number below 1
constexpr int IO_POSITION = 13;   // rewind or backspace failed, or not possible on this unit
constexpr int IO_CLOSE = 14;      // the file cannot be closed or deleted

// The console: the default unit (reads standard input, writes standard
// output through the same C stream as printf). It is always connected.
constexpr int CONSOLE = -1;
constexpr int MAX_UNIT = 99;

// Replace writes a new file that takes the place of the old one only at a
// close (keeping) without failure: until then, and after any failed write or
// close, the old file stays whole. A close deleting removes both.
enum class FileStatus { Old, New, Unknown, Replace };  // existing, new, either, new replacing an old one
enum class Access { Sequential, Direct };
enum class Form { Formatted, Unformatted };
enum class Disposition { Keep, Delete };

// What a failing operation does: Return gives the status to the caller (the
// statement's branch); Stop prints a "run-time error " message naming the
// unit or file and the fault and ends the process with exit code 1.
enum class OnFail { Return, Stop };

// Connects the unit to the named file. Trailing blanks of the name are cut;
// the name is used as given otherwise (no expansion). recl is the record
// length in bytes of a direct-access file (ignored for sequential access).
// A unit already connected is disconnected (keeping its file) first.
// A file that cannot be opened for writing is connected read-only.
int open(int unit, std::string_view name, FileStatus status = FileStatus::Unknown,
         Access access = Access::Sequential, Form form = Form::Formatted, int recl = 0,
         OnFail on_fail = OnFail::Return);

// Disconnects the unit, keeping or deleting its file. An unconnected unit
// is not an error. The console cannot be closed (nothing happens). A write
// to the file that failed earlier, or a failed last flush, gives IO_WRITE.
int close(int unit, Disposition disp = Disposition::Keep, OnFail on_fail = OnFail::Return);

// Positions a sequential unit at its first record.
int rewind(int unit, OnFail on_fail = OnFail::Return);

// Positions a sequential unit before the record read or written last (after
// an end-of-file read: before that end, so that a write appends).
int backspace(int unit, OnFail on_fail = OnFail::Return);

// Inquiry. connected() is false for numbers outside 0..99 (inquire_unit
// reports those as IO_BADUNIT); the console is always connected.
int inquire_unit(int unit, bool* connected);
bool connected(int unit);
bool exists(std::string_view name);   // a plain file or directory of that name exists
int unit_of(std::string_view name);   // the unit connected to that file, -1 when none

// Properties of a connected unit (empty name / defaults when not connected).
const char* unit_name(int unit);
bool unit_form(int unit, Form* form, Access* access, int* recl);

// Closes every connected unit keeping its file and ends an unfinished
// console line. Returns IO_OK, or the first failure (each failure is
// reported on standard error as a "run-time error " line). Runs at process
// exit by itself (registered at static initialisation, so after the
// handlers that the library registers later); there a failed close ends the
// process with exit code 1, as a failed transfer without an error branch.
int close_all();

// The text for a status value ("end of file", "read error", ...).
const char* io_message(int status);

}  // namespace recio
