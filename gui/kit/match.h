// Name comparisons of the kit: wildcard matching of file names and the
// order of texts in sorted lists.
#pragma once

namespace kit {

// 1 when the name matches the wildcard pattern, case ignored: "*" matches any
// run, "?" one character. A pattern ending in ".*" also matches a name
// without a dot by the rest of the pattern, so "*.*" matches every name
// ("README" too) and "a?c.*" matches "abc". A missing pattern or name
// matches.
int wildcard_match(const char* pattern, const char* name);

// Order of two texts in sorted lists: letters compared without case; texts
// equal so are ordered by their bytes. Negative, 0 or positive.
int compare_text(const char* a, const char* b);

}  // namespace kit
