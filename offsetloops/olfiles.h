// Small file and error helpers shared by the offsetloops modules.
#pragma once

#include <string>
#include <string_view>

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

// Deletes a file; a missing file is no concern.
void remove_file(std::string_view name);

// The trace step of $TMP/opt01, read on the given unit. A step that is not
// positive could not trace anything (every window would be empty or
// inverted): it is refused like an unreadable value of its file.
float read_step(int unit);

}  // namespace olfiles
