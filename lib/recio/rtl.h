// Program-level services of the record I/O layer: stop, pause and the
// command line.
#pragma once

#include <string_view>

namespace recio {

// Prints the text (or "Stop - Program terminated." when text is null) as a
// console line and ends the process with exit code 0 through the exit
// handlers. An unfinished console line is ended first.
[[noreturn]] void stop(const char* text = nullptr);
[[noreturn]] void stop(std::string_view text);

// Prints "Pause - Please enter a blank line (to continue) or a DOS command."
// and reads a line from standard input. A blank line or the end of input
// continues. A non-blank line is run through /bin/sh only when standard
// input is a terminal, and the pause then asks again; otherwise the line
// is ignored and the run continues.
void pause();

// The command line, stored by the program's main before anything else.
void init_args(int argc, char** argv);
// Number of arguments after the program name (0 before init_args).
int arg_count();
// Argument n (0: the program name) into a blank-padded field of len
// characters. Returns the argument's full length; when that is greater
// than len the field holds its first len characters. -1 (field blank)
// when there is no argument n.
int get_arg(int n, char* field, int len);

}  // namespace recio
