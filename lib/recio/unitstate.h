// The state of a record unit, shared by the unit and transfer code of the
// record I/O layer (not for use outside lib/recio).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "platform/replace.h"
#include "recio/unit.h"

namespace recio {

struct Unit {
  int number = 0;
  bool connected = false;
  bool console = false;
  bool readonly = false;
  bool created = false;      // this open created the file
  bool wrote = false;        // a write was tried since the open
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  int recl = 0;
  std::string name;
  platform::Replacement replace;  // FileStatus::Replace: the temporary that becomes the file at close
  std::FILE* fp = nullptr;
  dev_t dev = 0;
  ino_t ino = 0;

  enum class Dir { None, Read, Write };
  Dir dir = Dir::None;
  bool at_eof = false;       // the last read met the end of the file
  long long direct_next = -1;  // direct access: offset after the last transfer (no seek needed there)

  std::string out;           // record being written
  std::string in;            // unformatted or direct record read
  char* line = nullptr;      // formatted sequential record read (getdelim buffer)
  size_t line_cap = 0;
};

// The unit of a statement: nullptr with *status set when the number is bad
// or the unit not connected.
Unit* unit_for(int unit, int* status);

// Record primitives. Each returns 0, IO_END or an error status.
int read_text_record(Unit* u, const char** data, int* len);
int write_text_record(Unit* u, const char* data, int len, bool advance);
int read_unf_record(Unit* u);                       // into u->in
int write_unf_record(Unit* u, const char* data, int len);
int read_direct_record(Unit* u, int rec);           // recl bytes into u->in
int write_direct_record(Unit* u, int rec, const char* data, int len, char pad);

// Ends the process after a failed operation: "run-time error " message
// naming the unit or file and the fault, exit code 1.
[[noreturn]] void fail_stop(const Unit* u, int unit_number, int status, const char* detail);

// Console line bookkeeping: true while a console line was begun without
// its line end.
extern bool console_line_open;
void end_console_line();

}  // namespace recio
