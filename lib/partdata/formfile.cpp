/*
 * Gives access by number to the records of text files whose lines share one length. Opendf
 * measures the first line, checks its field count against a scanf-like format and fills a slot of
 * a static table. Readdf_into turns a record number into a byte offset with that slot's record
 * length, reads one line and hands each field to convert, which stores it through a DfDest.
 * Closedf empties the slot again. A unit has to be opened before it can be read, and the table is
 * shared by the callers without a lock.
 */
#include "partdata/formfile.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "partdata/geometry.h"

namespace {

// One slot of the unit table. The other members count only while busy is true; release puts them
// all back to these defaults.
struct DfUnit {
  std::FILE* file = nullptr;
  bool busy = false;
  long reclen = 0;
  long last = -1;  // last record read, -1 before the first
  std::string name;
  std::string format;
};

DfUnit g_units[DF_UNITS];

bool valid(int unit) { return unit >= 0 && unit < DF_UNITS; }

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The unit a routine works on: NULL, with what was said and the status in
// *rc, when it is out of range (-4) or not open (-5). Rlendf's own text for
// a unit out of range has a colon after "unit".
DfUnit* open_unit(const char* who, int unit, int* rc, bool colon = false) {
  if (!valid(unit)) {
    say("%s: invalid logical unit%s %d", who, colon ? ":" : "", unit);
    *rc = -4;
    return nullptr;
  }
  if (!g_units[unit].busy) {
    say("%s: Unit %d is not opened", who, unit);
    *rc = -5;
    return nullptr;
  }
  return &g_units[unit];
}

bool is_sep(char c) { return c == ' ' || c == ',' || c == '\t'; }
bool is_eol(char c) { return c == '\r' || c == '\n'; }

// One conversion of a format.
struct Conversion {
  char type = 0;         // d i o u x X, e f g a (either case), s, c, '[', or 0
  bool stores = true;    // false for "%*"
  std::size_t width = 0; // 0: none given
  bool set[256] = {};    // the characters a "[...]" conversion takes
};

// The scanset of a "[...]" conversion beginning after its '['; returns the
// index of its closing ']', or npos when it has none.
std::size_t scanset(const std::string& fmt, std::size_t k, Conversion& cv) {
  bool negate = false;
  if (k < fmt.size() && fmt[k] == '^') negate = true, ++k;
  bool member[256] = {};
  const std::size_t first = k;
  for (; k < fmt.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(fmt[k]);
    if (c == ']' && k > first) break;
    // A '-' between two characters is a range; first or last it stands for itself. In "a-f" the
    // extra step skips the 'f', which the loop has already added.
    if (c == '-' && k > first && k + 1 < fmt.size() && fmt[k + 1] != ']') {
      const unsigned char lo = static_cast<unsigned char>(fmt[k - 1]);
      const unsigned char hi = static_cast<unsigned char>(fmt[k + 1]);
      for (unsigned v = lo; v <= hi; ++v) member[v] = true;
      ++k;
      continue;
    }
    member[c] = true;
  }
  if (k >= fmt.size()) return std::string::npos;
  for (int v = 0; v < 256; ++v) cv.set[v] = member[v] != negate;
  return k;
}

// Literal text between conversions is passed over and never matched against a record. An unknown
// or unfinished conversion still gets an entry, with type 0: it counts in Opendf and makes convert
// fail.
std::vector<Conversion> conversions(const std::string& fmt) {
  std::vector<Conversion> out;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      ++i;
      continue;
    }
    Conversion cv;
    std::size_t j = i + 1;
    if (j < fmt.size() && fmt[j] == '*') {
      cv.stores = false;
      ++j;
    }
    // The width stops growing at six digits so that it cannot overflow, while the loop still
    // consumes the remaining digits.
    for (; j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9'; ++j)
      if (cv.width < 100000) cv.width = cv.width * 10 + static_cast<std::size_t>(fmt[j] - '0');
    while (j < fmt.size() && std::strchr("hlLjzt", fmt[j])) ++j;
    if (j >= fmt.size()) {
      j = fmt.size() - 1;
    } else if (fmt[j] == '[') {
      const std::size_t close = scanset(fmt, j + 1, cv);
      if (close == std::string::npos) {
        j = fmt.size() - 1;
      } else {
        cv.type = '[';
        j = close;
      }
    } else if (std::strchr("diouxXeEfgGaAsc", fmt[j])) {
      cv.type = fmt[j];
    }
    out.push_back(cv);
    i = j;
  }
  return out;
}

// Stores v in an integer destination when it fits.
bool store_integer(const DfDest* d, long long v) {
  switch (d->kind()) {
    case DfDest::Short:
      if (v < SHRT_MIN || v > SHRT_MAX) return false;
      *static_cast<short*>(d->ptr()) = static_cast<short>(v);
      return true;
    case DfDest::Int:
      if (v < INT_MIN || v > INT_MAX) return false;
      *static_cast<int*>(d->ptr()) = static_cast<int>(v);
      return true;
    case DfDest::Long:
      if (v < LONG_MIN || v > LONG_MAX) return false;
      *static_cast<long*>(d->ptr()) = static_cast<long>(v);
      return true;
    default:
      return false;
  }
}

// Applies one conversion to one field (its text without separators): the
// value goes to d, or nowhere when d is NULL (a suppressed conversion).
// False when the field does not convert or d cannot take the value.
bool convert(const Conversion& cv, std::string field, const DfDest* d) {
  // The width cuts the field, and Readdf_into then moves on to the next field: "%2d" on "1234"
  // stores 12 and drops 34. A 'c' conversion uses its width as a count instead.
  if (cv.width > 0 && field.size() > cv.width && cv.type != 'c') field.resize(cv.width);
  const char* text = field.c_str();
  const char* end = text + field.size();
  switch (cv.type) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
      if (d && d->kind() != DfDest::Short && d->kind() != DfDest::Int &&
          d->kind() != DfDest::Long)
        return false;
      const int base = cv.type == 'i' ? 0 : cv.type == 'o' ? 8 : (cv.type == 'x' || cv.type == 'X') ? 16 : 10;
      char* stop = nullptr;
      // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
      // taken for this field's.
      errno = 0;
      const long long v = std::strtoll(text, &stop, base);
      if (stop == text || errno == ERANGE) return false;
      return !d || store_integer(d, v);
    }
    // The text is parsed straight into the destination's own type, so that type sets the range:
    // 1e39 fails for a Float and is stored in a Double. A suppressed field must still convert.
    case 'e': case 'E': case 'f': case 'g': case 'G': case 'a': case 'A': {
      if (!d) {
        double v;
        return geom_parse_real(text, end, &v) != nullptr;
      }
      if (d->kind() == DfDest::Float) {
        float v;
        if (!geom_parse_real(text, end, &v)) return false;
        *static_cast<float*>(d->ptr()) = v;
        return true;
      }
      if (d->kind() == DfDest::Double) {
        double v;
        if (!geom_parse_real(text, end, &v)) return false;
        *static_cast<double*>(d->ptr()) = v;
        return true;
      }
      return false;
    }
    case 's': case '[': case 'c': {
      std::size_t len = field.size();
      if (cv.type == '[') {
        len = 0;
        while (len < field.size() && cv.set[static_cast<unsigned char>(field[len])]) ++len;
        if (len == 0) return false;
      }
      const bool terminated = cv.type != 'c';
      if (cv.type == 'c') {
        len = cv.width > 0 ? cv.width : 1;
        if (field.size() < len) return false;
      }
      if (!d) return true;
      // Text is stored whole or not at all: a field of 80 characters under "%s" needs a
      // destination of 81.
      if (d->kind() != DfDest::Text || d->size() < len + (terminated ? 1 : 0)) return false;
      char* out = static_cast<char*>(d->ptr());
      std::memcpy(out, field.data(), len);
      if (terminated) out[len] = '\0';
      return true;
    }
    default:
      return false;
  }
}

// Counts the places where a field starts, so a run of separators counts once: "1,,2" has two
// fields. Readdf_into splits records by the same rule.
size_t field_count(const std::string& line) {
  size_t n = 0;
  bool in_field = false;
  for (char c : line) {
    bool sep = is_sep(c) || is_eol(c);
    if (!sep && !in_field) ++n;
    in_field = !sep;
  }
  return n;
}

// Reads one line with its line end. False when nothing could be read.
bool read_line(std::FILE* f, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line->empty() && !std::ferror(f);
}

std::string without_eol(std::string s) {
  while (!s.empty() && is_eol(s.back())) s.pop_back();
  return s;
}

void release(DfUnit& u) {
  if (u.file) std::fclose(u.file);
  u = DfUnit{};
}

}  // namespace

// Nothing is reserved: until Opendf takes the unit, a second call returns the same number.
int frelun() {
  for (int u = 0; u < DF_UNITS; ++u)
    if (!g_units[u].busy) return u;
  return -1;
}

int Opendf(int unit, const char* file, const char* format) {
  if (!valid(unit)) {
    say("Opendf: invalid logical unit %d", unit);
    return -4;
  }
  DfUnit& u = g_units[unit];
  if (u.busy) {
    say("Opendf: logical unit %d is busy", unit);
    return -1;
  }
  const char* name = file ? file : "";
  const std::string fmt = format ? format : "";
  // Binary mode keeps each '\r' and makes offsets plain byte counts, which the record length
  // relies on.
  u.file = std::fopen(name, "rb");
  if (!u.file) {
    say("Opendf: problem openning %s", name);
    return -2;
  }
  u.busy = true;
  std::string line;
  if (!read_line(u.file, &line)) {
    say("Opendf: file %s read error", name);
    release(u);
    return -7;
  }
  if (field_count(line) != conversions(fmt).size()) {
    say("Opendf: error reading file %s, can't read %s in %s", name, fmt.c_str(),
        without_eol(line).c_str());
    // The unit is given back: nobody closes a unit whose open failed.
    release(u);
    return -3;
  }
  // Further line-end characters after the first '\n' belong to the record length too: "12 34\r\n"
  // gives 7, and 8 when another '\n' follows.
  long len = static_cast<long>(line.size());
  int c;
  while ((c = std::fgetc(u.file)) == '\r' || c == '\n') ++len;
  std::rewind(u.file);
  u.reclen = len;
  u.last = -1;
  u.name = name;
  u.format = fmt;
  return 0;
}

int Closedf(int unit) {
  int rc = 0;
  DfUnit* u = open_unit("Closedf", unit, &rc);
  if (!u) return rc;
  release(*u);
  return 0;
}

int Rlendf(int unit) {
  int rc = 0;
  const DfUnit* u = open_unit("Rlendf", unit, &rc, true);
  if (!u) return rc;
  return static_cast<int>(u->reclen);
}

int Readdf_into(int unit, int n, const DfDest* dests, int count) {
  int rc = 0;
  DfUnit* found = open_unit("Readdf", unit, &rc);
  if (!found) return rc;
  DfUnit& u = *found;
  // last is -1 after opening or a failed read, which forces a seek. Otherwise the file already
  // stands at the record after last.
  if (u.last < 0 || static_cast<long>(n) != u.last + 1) {
    // With a record length of 7, record 3 starts at byte 14. Record 0 gives -7 and is refused.
    const long long offset = (static_cast<long long>(n) - 1) * u.reclen;
    bool reached = offset >= 0 && std::fseek(u.file, static_cast<long>(offset), SEEK_SET) == 0;
    // fseek accepts a position past the end of the file, so one character is read as a proof and
    // put back.
    if (reached) {
      int c = std::fgetc(u.file);
      reached = c != EOF;
      if (reached) std::ungetc(c, u.file);
    }
    if (!reached) {
      say("Readdf: Cannot acces record #%d on unit #%d", n, unit);
      std::clearerr(u.file);
      u.last = -1;
      return -6;
    }
  }
  std::string line;
  // Reading on in sequence past the last record ends here with -7, since the probe above was
  // skipped; asking again seeks and gives -6.
  if (!read_line(u.file, &line)) {
    say("Readdf: Cannot read record #%d on unit #%d", n, unit);
    std::clearerr(u.file);
    u.last = -1;
    return -7;
  }
  // Set before the fields are converted, because the file position has moved on whether or not
  // they convert.
  u.last = n;

  std::size_t pos = 0;
  int next = 0;
  for (const Conversion& cv : conversions(u.format)) {
    while (pos < line.size() && is_sep(line[pos])) ++pos;
    std::size_t end = pos;
    while (end < line.size() && !is_sep(line[end]) && !is_eol(line[end])) ++end;
    if (end == pos) break;
    const DfDest* d = nullptr;
    if (cv.stores) {
      if (!dests || next >= count) break;
      d = &dests[next++];
    }
    // Stopping early still returns 0; this destination and the later ones keep their former
    // contents.
    if (!convert(cv, line.substr(pos, end - pos), d)) break;
    pos = end;
  }
  return 0;
}
