/*
 * Edits, tests and formats text held in fixed-length, blank-padded fields, each given as a pointer
 * and a length rather than ended by a null character. lenstr decides where a text ends, and
 * upcase, isnumb, hexint and getwrd rely on that limit. Numbers and names are first built in a
 * local string or buffer, then stored into the caller's field blank-padded, with asterisks, blanks
 * or a cut when they do not fit. No routine here keeps state of its own between calls.
 */
#include "foundation/charfuns.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/crenom.h"
#include "foundation/forfile.h"
#include "foundation/openc2.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"
#include "foundation/environ.h"

namespace {

// The cast keeps bytes above 127 from turning negative where char is signed, which would make
// accented letters count as fill.
bool is_fill(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Fortran "(iw)" output of an integer: right-justified in w columns, w
// asterisks when it does not fit.
std::string int_field(long long v, int w) {
  std::string s = std::to_string(v);
  if (s.size() > static_cast<size_t>(w)) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// Fortran "(aw)" output of a text: right-justified when shorter than w,
// its first w characters otherwise.
std::string text_field(std::string_view t, int w) {
  if (t.size() >= static_cast<size_t>(w)) return std::string(t.substr(0, static_cast<size_t>(w)));
  return std::string(static_cast<size_t>(w) - t.size(), ' ') + std::string(t);
}

std::string without_blanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

// Stores a text left-justified, blank-padded; asterisks when it does not fit.
void store_or_stars(char* text, int len, const std::string& v) {
  if (!text || len <= 0) return;
  if (!textfield::store(text, len, v)) std::memset(text, '*', static_cast<size_t>(len));
}

}  // namespace

int lenstr(const char* text, int len) {
  if (!text) return 0;
  int n = len;
  while (n > 0 && text[n - 1] == ' ') --n;
  // A negative len skips the loop and must still give 0, because callers use the result as a
  // count.
  return n > 0 ? n : 0;
}

char upchar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void upcase(char* text, int len) {
  // For a null text lenstr gives 0, so the loop never touches the pointer.
  int n = lenstr(text, len);
  for (int i = 0; i < n; ++i) text[i] = upchar(text[i]);
}

void delchr(char* text, int len, const int* start, const int* count) {
  if (!text || len <= 0) return;
  int s = *start, c = *count;
  if (c <= 0 || s < 1 || s > len) return;
  // Without this limit len - from could go negative and become a huge size. With len 10, start 8
  // and count 5, c becomes 3, nothing is moved and the last 3 characters are blanked.
  if (c > len - s + 1) c = len - s + 1;
  int from = s - 1 + c;  // first character kept after the removed ones
  std::memmove(text + s - 1, text + from, static_cast<size_t>(len - from));
  std::memset(text + len - c, ' ', static_cast<size_t>(c));
}

void ljust(char* text, int len) {
  if (!text || len <= 0) return;
  int i = 0;
  while (i < len && text[i] == ' ') ++i;
  if (i == 0 || i == len) return;
  std::memmove(text, text + i, static_cast<size_t>(len - i));
  std::memset(text + len - i, ' ', static_cast<size_t>(i));
}

void squeez(char* text, int len, int* newlen) {
  int k = 0;
  for (int i = 0; text && i < len; ++i)
    if (!is_fill(text[i])) text[k++] = text[i];
  for (int i = k; i < len; ++i) text[i] = ' ';
  *newlen = k;
}

bool isdigt(char c) { return c >= '0' && c <= '9'; }

bool isnumb(const char* text, int len, const int* real) {
  if (!text || len <= 0) return false;
  // Shifting and upper-casing happen on a copy, so the caller's field stays as it was.
  std::string t(text, static_cast<size_t>(len));
  ljust(t.data(), len);
  int n = lenstr(t.data(), len);
  upcase(t.data(), n);
  if (n == 0) return false;
  if (n == 1 && (t[0] == '.' || t[0] == '-' || t[0] == '+')) return false;

  // With *real equal to 0 both flags start closed, so the first point or exponent letter rejects
  // the text.
  bool point_ok = *real != 0;
  bool exponent_ok = *real != 0;
  bool digit_seen = false;
  bool after_exponent = false;
  for (int i = 0; i < n; ++i) {
    char c = t[static_cast<size_t>(i)];
    if (c == '+' || c == '-') {
      // A sign may stand first or directly after the exponent letter: "1E+5" passes, "1+5" does
      // not.
      if (i != 0 && t[static_cast<size_t>(i - 1)] != 'D' && t[static_cast<size_t>(i - 1)] != 'E')
        return false;
    } else if (c == '.') {
      // The exponent letter closes exponent_ok, so a point after it fails as well: "1E2.5" is
      // rejected.
      if (!(point_ok && exponent_ok)) return false;
      point_ok = false;
    } else if (c == 'D' || c == 'E') {
      if (!exponent_ok) return false;
      exponent_ok = false;
      after_exponent = true;
    } else if (isdigt(c)) {
      if (!(*real != 0 && after_exponent)) digit_seen = true;
    } else {
      return false;
    }
  }
  return digit_seen;
}

char ndigc(const int* n) {
  // -123 is padded to 9 columns, shifted left and measured as 4, giving "4".
  std::string s = int_field(*n, 9);
  ljust(s.data(), 9);
  return static_cast<char>('0' + lenstr(s.data(), 9));
}

int itoch(const int* n, char* text, int len) {
  std::string s = std::to_string(*n);
  if (!textfield::store(text, len, s)) {
    if (text && len > 0) std::memset(text, ' ', static_cast<size_t>(len));
    return WF_TOOSMALL;
  }
  return static_cast<int>(s.size());
}

void rtoch(const float* x, const int* d, char* text, int len) {
  char buf[30];
  float out;
  realtxt(x, d, buf, 30, &out);
  ljust(buf, 30);
  store_or_stars(text, len, std::string(buf, static_cast<size_t>(lenstr(buf, 30))));
}

int hexint(const char* text, int len) {
  int n = lenstr(text, len);
  // Unsigned arithmetic makes overflow wrap instead of being undefined; "FFFFFFFF" gives -1.
  uint32_t value = 0, weight = 1;
  for (int i = n - 1; i >= 0; --i) {
    char c = upchar(text[i]);
    int digit = (c >= 'A' && c <= 'F') ? c - 55 : c - 48;
    value += static_cast<uint32_t>(digit) * weight;
    weight *= 16u;
  }
  return static_cast<int>(value);
}

void getwrd(const char* text, int len, const int* n, char* words, int wordlen, int* count) {
  int want = *n;
  int end = lenstr(text, len);
  int found = 0;
  int i = 0;
  while (found < want) {
    while (i < end && is_fill(text[i])) ++i;
    // Only blanks end the text for lenstr, so a trailing tab still lies before end; skipping it
    // lands here without counting an empty word.
    if (i >= end) break;
    int j = i;
    while (j < end && !is_fill(text[j])) ++j;
    if (wordlen > 0)
      textfield::store_cut(words + static_cast<size_t>(found) * static_cast<size_t>(wordlen), wordlen,
                           std::string_view(text + i, static_cast<size_t>(j - i)));
    ++found;
    i = j;
  }
  *count = found;
  if (wordlen > 0)
    for (int k = found; k < want; ++k)
      std::memset(words + static_cast<size_t>(k) * static_cast<size_t>(wordlen), ' ',
                  static_cast<size_t>(wordlen));
}

int outfil(const int* n, char* name, int namelen, const char* suffix, int suffixlen) {
  int num = *n;
  const char* dirvar = num == 0 ? "TMP" : "TVRZONE";
  // Number 30012 gives "$TVRZONE/outil12.3" before the suffix is added.
  std::string work = std::string("$") + dirvar + "/outil" + tool_number_text(num);
  if (suffix && suffixlen > 0) work.append(suffix, static_cast<size_t>(suffixlen));

  int status = WF_OK;
  resolve_name_f(work.data(), static_cast<int>(work.size()), name, namelen, &status);
  // The variable is looked up separately, so a name is refused even when the resolver reports no
  // failure for it.
  if (status == WF_UNDEF || status == WF_TOOSMALL || status == WF_TOOLONG || !getvar(dirvar)) {
    // Never hand out a name built around an undefined variable.
    if (name && namelen > 0) std::memset(name, ' ', static_cast<size_t>(namelen));
    return status == WF_TOOSMALL || status == WF_TOOLONG ? status : WF_UNDEF;
  }
  ljust(name, namelen);
  return WF_OK;
}

void numout(const int* n, const char* sep, int seplen, char* text, int len) {
  int num = *n;
  std::string s;
  if (num <= 10000) {
    s = int_field(num, 5);
  } else {
    std::string_view sp = (sep && seplen > 0) ? std::string_view(sep, static_cast<size_t>(seplen))
                                              : std::string_view();
    // With separator "/", 30012 becomes " 12", " /" and " 3", then "12/3" once the blanks are
    // gone. A remainder above 999 does not fit its 3 columns and shows as "***".
    s = int_field(num % 10000, 3) + text_field(sp, 2) + int_field(num / 10000, 2);
  }
  textfield::store_cut(text, len, without_blanks(s));
}
