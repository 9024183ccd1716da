#include "partdata/formfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

// One conversion of a format: its scanf text and whether it stores.
struct Conversion {
  std::string spec;
  bool stores;
  bool usable;  // a conversion this reader knows how to apply
};

std::vector<Conversion> conversions(const std::string& fmt) {
  std::vector<Conversion> out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool stores = true;
    if (j < fmt.size() && fmt[j] == '*') {
      stores = false;
      ++j;
    }
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') ++j;
    while (j < fmt.size() && std::strchr("hlLjzt", fmt[j])) ++j;
    bool usable = false;
    if (j < fmt.size()) {
      if (fmt[j] == '[') {
        size_t k = j + 1;
        if (k < fmt.size() && fmt[k] == '^') ++k;
        if (k < fmt.size() && fmt[k] == ']') ++k;
        while (k < fmt.size() && fmt[k] != ']') ++k;
        usable = k < fmt.size();
        j = usable ? k : fmt.size() - 1;
      } else {
        usable = std::strchr("diouxXeEfgGaAsc", fmt[j]) != nullptr;
      }
    } else {
      j = fmt.size() - 1;
    }
    out.push_back(Conversion{fmt.substr(i, j - i + 1), stores, usable});
    i = j;
  }
  return out;
}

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

int Readdf(int unit, int n, ...) {
  int rc = 0;
  DfUnit* found = open_unit("Readdf", unit, &rc);
  if (!found) return rc;
  DfUnit& u = *found;
  if (u.last < 0 || static_cast<long>(n) != u.last + 1) {
    const long long offset = (static_cast<long long>(n) - 1) * u.reclen;
    bool reached = offset >= 0 && std::fseek(u.file, static_cast<long>(offset), SEEK_SET) == 0;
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
  if (!read_line(u.file, &line)) {
    say("Readdf: Cannot read record #%d on unit #%d", n, unit);
    std::clearerr(u.file);
    u.last = -1;
    return -7;
  }
  u.last = n;

  va_list ap;
  va_start(ap, n);
  size_t pos = 0;
  for (const Conversion& cv : conversions(u.format)) {
    while (pos < line.size() && is_sep(line[pos])) ++pos;
    size_t end = pos;
    while (end < line.size() && !is_sep(line[end]) && !is_eol(line[end])) ++end;
    if (!cv.usable || end == pos) break;
    const std::string field = line.substr(pos, end - pos);
    const std::string spec = cv.spec + "%n";
    int used = -1;
    if (cv.stores) {
      void* target = va_arg(ap, void*);
      std::sscanf(field.c_str(), spec.c_str(), target, &used);
    } else {
      std::sscanf(field.c_str(), spec.c_str(), &used);
    }
    if (used <= 0) break;
    pos = end;
  }
  va_end(ap);
  return 0;
}
