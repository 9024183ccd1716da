// Small file and error helpers shared by the offsetloops modules.
#pragma once

#include <string>
#include <string_view>

struct Seg;

namespace olfiles {

// The length of a name or text as the foundation routines take it.
int len_of(std::string_view s);

// True when the named file exists (the name may hold $TMP and the like).
bool exists(std::string_view name);

// Stops on an overflowed table: error 100 with the given text.
[[noreturn]] void report(std::string_view text);

// The resolved form of a name, trailing blanks cut (the expanded name also
// when the file does not exist).
std::string resolved(std::string_view name);

// Opens a list-directed file on a unit (mode 1 reads); the status is not
// looked at: a missing file makes the read that follows fail as an
// unchecked read.
void open_text(int unit, std::string_view name);

// Opens an unformatted sequential file on a unit in the given mode (1 read,
// 2 write); the status is not looked at either.
void open_unf(int unit, std::string_view name, int mode);

// Deletes a file; a missing file is no concern.
void remove_file(std::string_view name);

// A record of three separators (99999, 99999, 99999) on an unformatted unit.
void write_sep3(int unit);

// The residue of a tracing: every point still free in the four lists,
// written twice and closed by a separator record; with dbug the count of
// the free points and of all points on the console.
void write_free_points(const Seg& s, int unit, bool dbug);

// The trace step of $TMP/opt01, read on the given unit. A step that is not
// positive could not trace anything (every window would be empty or
// inverted): it is refused like an unreadable value of its file.
float read_step(int unit);

}  // namespace olfiles
