#include "foundation/crenom.h"

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/tvrerr.h"

namespace {

// Ring of number texts: up to five results stay valid together. Each entry
// holds any "%d.%d" of two ints.
constexpr int RING = 5;
char numtext_ring[RING][32];
int numtext_next = 0;

std::string basename_area;
std::string path_area;

}  // namespace

std::string tool_number_text(int number) {
  if (number == 0) return std::string();
  std::string text = std::to_string(number % 10000);
  if (number / 10000 != 0) text += "." + std::to_string(number / 10000);
  return text;
}

const char* tool_numtext(int number) {
  char* out = numtext_ring[numtext_next];
  numtext_next = (numtext_next + 1) % RING;
  std::snprintf(out, sizeof numtext_ring[0], "%s", tool_number_text(number).c_str());
  return out;
}

const char* tool_basename(int number, const char* suffix) {
  basename_area = "outil";
  basename_area += tool_numtext(number);
  if (suffix) basename_area += suffix;
  return basename_area.c_str();
}

const char* tool_path(int number, const char* suffix, int* status) {
  const char* dirvar = number == 0 ? "TMP" : "TVRZONE";
  std::string name = number == 0 ? "$TMP" : "$TVRZONE";
  name += "/";
  name += tool_basename(number, suffix);

  // Room for any path the system accepts, and for the name itself.
  size_t size = name.size() + 2 > PATH_MAX + 2 ? name.size() + 2 : PATH_MAX + 2;
  std::string buffer(size, '\0');
  std::memcpy(buffer.data(), name.c_str(), name.size() + 1);
  int st = expfile_c(buffer.data(), static_cast<int>(size));
  if (st == WF_OK && !getvar(dirvar)) st = WF_UNDEF;
  if (status) *status = st;
  if (st != WF_OK) {
    // Never hand out a name built around an undefined variable.
    path_area.clear();
    return path_area.c_str();
  }
  path_area.assign(buffer.c_str());
  return path_area.c_str();
}

int tool_number(const char* name) {
  if (!name) return 0;
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') last = p + 1;
  const char* text = last;
  for (const char* p = last; (p = std::strstr(p, "outil")) != nullptr; p += 5) text = p + 5;
  if (text == last) text = name;  // no "outil": the whole name is parsed

  // "%d.%d": a number, then a point and a second number; a part that does
  // not parse counts as 0.
  char* end = nullptr;
  long long first = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  long long second = 0;
  if (*end == '.') {
    const char* p = end + 1;
    long long v = std::strtoll(p, &end, 10);
    if (end != p) second = v;
  }
  if (first > INT_MAX || first < INT_MIN || second > INT_MAX || second < INT_MIN) return 0;
  long long r = first + 10000LL * second;
  if (r > INT_MAX || r < INT_MIN) return 0;
  return static_cast<int>(r);
}
