#include "foundation/openc2.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "foundation/textfield.h"
#include "foundation/tvrerr.h"
#include "platform/replace.h"

namespace {

// The slot table; static storage starts with every slot empty.
FILE* cftable[CF_SLOTS];
// Files opened in mode 2 are written to a temporary that replaces the named
// file at a close without failure (empty temp: the slot writes in place).
platform::Replacement cfreplace[CF_SLOTS];

const char* const open_modes[4] = {"r+b", "rb", "w+b", "a+b"};

// The slot's file, or a status explaining why there is none.
FILE* slot_file(int slot, int* status) {
  if (slot < 0 || slot >= CF_SLOTS) {
    *status = WF_BADUNIT;
    return nullptr;
  }
  if (!cftable[slot]) {
    *status = WF_NOTOPEN;
    return nullptr;
  }
  *status = WF_OK;
  return cftable[slot];
}

// A field's text without trailing blanks, keeping at least its first
// character.
std::string field_text(const char* text, int len) {
  if (!text || len <= 0) return std::string();
  int n = len;
  while (n > 1 && text[n - 1] == ' ') --n;
  return std::string(text, static_cast<size_t>(n));
}

}  // namespace

int cfslot(FILE* file) {
  for (int i = 0; i < CF_SLOTS; ++i) {
    if (!cftable[i]) {
      cftable[i] = file;
      return i;
    }
  }
  return -1;
}

int cfopen_c(int* slot, const char* name, int mode) {
  *slot = -1;
  if (mode <= -4 || mode >= 4) return WF_BADMODE;
  int m = mode < 0 ? -mode : mode;
  platform::Replacement rep;
  FILE* f = nullptr;
  if (name && m == 2) {
    int fd = platform::create_replacement(name, &rep);
    if (fd >= 0) {
      f = fdopen(fd, open_modes[m]);
      if (!f) {
        ::close(fd);
        platform::discard_replacement(rep);
      }
    }
  } else if (name) {
    f = std::fopen(name, open_modes[m]);
  }
  if (!f) return m == 2 ? WF_NOCREATE : WF_NOTOPEN;
  int s = cfslot(f);
  if (s < 0) {
    // Every slot is taken: the file would be unreachable.
    std::fclose(f);
    platform::discard_replacement(rep);
    return WF_FAIL;
  }
  cfreplace[s] = std::move(rep);
  *slot = s;
  return WF_OK;
}

void cfopen(int* slot, const char* name, int namelen, const int* mode, int* status) {
  std::string n = field_text(name, namelen);
  *status = cfopen_c(slot, n.c_str(), *mode);
}

int cfclose_c(int slot) {
  int st;
  FILE* f = slot_file(slot, &st);
  if (!f) return st;
  // A write that failed earlier (its line had its status) also fails the
  // close: the file is not complete.
  bool failed = std::ferror(f) != 0;
  // fclose releases the stream even when it fails; the slot must not keep
  // a dangling handle.
  if (std::fclose(f) != 0) failed = true;
  cftable[slot] = nullptr;
  platform::Replacement rep = std::move(cfreplace[slot]);
  cfreplace[slot] = platform::Replacement();
  if (!rep.temp.empty()) {
    if (failed) platform::discard_replacement(rep);
    else if (platform::commit_replacement(rep) != 0) failed = true;
  }
  return failed ? WF_NOTOPEN : WF_OK;
}

void cfclose(const int* slot, int* status) { *status = cfclose_c(*slot); }

int cfputs_c(int slot, const char* text) {
  int st;
  FILE* f = slot_file(slot, &st);
  if (!f) return st;
  size_t n = text ? std::strlen(text) : 0;
  if (n > 0 && std::fwrite(text, 1, n, f) != n) return WF_WRITE;
  if (std::fwrite("\r\n", 1, 2, f) != 2) return WF_WRITE;
  return WF_OK;
}

void cfputs(const int* slot, const char* text, int len, int* status) {
  std::string t = field_text(text, len);
  *status = cfputs_c(*slot, t.c_str());
}

int cfgets_c(int slot, char* buffer, int size) {
  int st;
  FILE* f = slot_file(slot, &st);
  if (!f) {
    if (buffer && size > 0) buffer[0] = '\0';
    return st;
  }
  if (!buffer || size <= 0) return WF_TOOSMALL;

  int status = WF_OK;
  int stored = 0;
  bool failed = false;
  while (stored < size - 1) {
    int c = std::fgetc(f);
    if (c == EOF) {
      failed = true;
      status = WF_READ;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }

  if (!failed && stored == size - 1 && (stored == 0 || buffer[stored - 1] != '\n')) {
    // The line does not fit; its rest stays for the next call.
    while (stored > 0 && buffer[stored - 1] == '\r') --stored;
    buffer[stored] = '\0';
    return WF_TOOLONG;
  }
  if (stored == 0 && failed) {
    buffer[0] = '\0';
    return WF_EOF;
  }
  if (stored > 0 && buffer[stored - 1] == '\n') --stored;
  while (stored > 0 && buffer[stored - 1] == '\r') --stored;
  buffer[stored] = '\0';
  return status;
}

void cfgets(const int* slot, char* text, int len, int* status) {
  char buffer[1024];
  *status = cfgets_c(*slot, buffer, sizeof buffer);
  textfield::store_cut(text, len, buffer);
}

void realtxt(const float* x, const int* d, char* text, int w, float* out) {
  int decimals = *d < 0 ? 0 : *d;
  char format[32];
  std::snprintf(format, sizeof format, "%%#%d.%df", w > 1 ? w - 1 : 1, decimals);
  int need = std::snprintf(nullptr, 0, format, static_cast<double>(*x));
  std::string printed(static_cast<size_t>(need > 0 ? need : 0) + 1, '\0');
  std::snprintf(printed.data(), printed.size(), format, static_cast<double>(*x));
  printed.resize(static_cast<size_t>(need > 0 ? need : 0));
  *out = std::strtof(printed.c_str(), nullptr);
  if (!text || w <= 0) return;
  size_t cols = static_cast<size_t>(w - 1);
  if (printed.size() > cols) std::memset(text, '*', cols);
  else std::memcpy(text, printed.data(), cols);  // right-justified: exactly cols characters
  text[w - 1] = ' ';
}
