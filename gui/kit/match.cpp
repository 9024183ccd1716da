/*
 * Adds a second try for names without a dot to wildmatch, and gives texts an order that ignores
 * case first.
 */
#include "gui/kit/match.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "foundation/dirfuns.h"

namespace kit {

int wildcard_match(const char* pattern, const char* name) {
  if (!pattern || !name) return 1;
  if (wildmatch(pattern, name, 0)) return 1;
  const std::size_t n = std::strlen(pattern);
  if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*' && !std::strchr(name, '.')) {
    // For "README" and "*.*" the stem is "*", which matches.
    const std::string stem(pattern, n - 2);
    return wildmatch(stem.c_str(), name, 0);
  }
  return 0;
}

int compare_text(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  if (int c = strcasecmp(a, b)) return c;
  // "a" and "A" tie without case; the bytes put "A" first.
  return std::strcmp(a, b);
}

}  // namespace kit
