// Level streams and the engine's text files.

#include "zrough/nurbsbin.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// get_value looks at this flag for every value, not once per stream, so the latest "r+b" opening
// decides how all open streams are decoded.
int g_swap = 0;

// Payload bytes of a code, and whether each value is an integer; 0 bytes for
// a code that is not a record code.
struct Layout {
  int bytes;
  bool int1;
  bool int2;
};

// Reader and writer both take the payload from here, so a change alters both. An 'e' record is 9
// bytes with its code, a real then an integer; a 'd' record is 5.
Layout layout_of(char code) {
  switch (code) {
    case 'b': return {8, false, false};
    case 'c': return {8, true, true};
    case 'd': return {4, true, false};
    case 'e': return {8, false, true};
    case 'f': return {4, false, false};
    case 'm': return {4, true, false};
    case 'n': return {8, false, true};
    case 'p': return {8, false, false};
    case 'r': return {8, true, true};
    default: return {0, false, false};
  }
}

// Saturates before the cast, which is undefined out of range: 3e9 gives INT32_MAX, -2.7 gives -2.
std::int32_t truncate_saturated(float v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  if (t >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (t <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(t);
}

void put_value(unsigned char* out, float v, bool integer) {
  if (integer) {
    const std::int32_t i = truncate_saturated(v);
    std::memcpy(out, &i, 4);
  } else {
    std::memcpy(out, &v, 4);
  }
}

// The bytes are swapped before they are interpreted, so one swap serves reals and integers. On a
// little-endian host, 00 00 00 03 from a big-endian writer becomes 03 00 00 00, the integer 3.
// Integers beyond 2^24 may be rounded by the float: 16777217 comes back as 16777216.
float get_value(const unsigned char* in, bool integer) {
  unsigned char b[4];
  std::memcpy(b, in, 4);
  if (g_swap) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
  }
  if (integer) {
    std::int32_t i = 0;
    std::memcpy(&i, b, 4);
    return static_cast<float>(i);
  }
  float f = 0.0f;
  std::memcpy(&f, b, 4);
  return f;
}

// Exits instead of returning, so open_stream never hands back a null stream. std::exit still runs
// the atexit handlers, which lets main remove its temporary result.
[[noreturn]] void cannot_open(const char* name, const char* mode) {
  std::printf("*** Cannot open file %s in mode %s.\n", name, mode);
  std::fflush(stdout);
  std::exit(-1);
}

// The C locale for formatting, made once.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

NbStream::~NbStream() {
  if (fp_ != nullptr) std::fclose(fp_);
}

std::unique_ptr<NbStream> open_stream(const char* name, const char* mode) {
  std::FILE* fp = std::fopen(name, mode);
  const bool read_mark = std::strcmp(mode, "r+b") == 0;
  // Only a refused permission or a read-only file system leads to the second try; a file that does
  // not exist goes straight to cannot_open.
  if (fp == nullptr && read_mark && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fp = std::fopen(name, "rb");  // the stream is only read
  }
  if (fp == nullptr) cannot_open(name, mode);

  std::unique_ptr<NbStream> s(new NbStream());
  s->fp_ = fp;
  s->name_ = name;
  s->text_ = std::strchr(mode, 'b') == nullptr;
  if (std::strcmp(mode, "w+b") == 0) {
    const std::int32_t mark = 256;
    std::fwrite(&mark, 4, 1, fp);
  } else if (read_mark) {
    unsigned char b[4];
    const size_t got = std::fread(b, 1, 4, fp);
    if (got == 4) {
      std::int32_t mark = 0;
      std::memcpy(&mark, b, 4);
      // A mark from the opposite byte order reads as 65536, not 256. Any value other than 256
      // turns swapping on.
      g_swap = mark == 256 ? 0 : 1;
    } else {
      g_swap = 0;
      // An empty file is not damaged: its first read_record meets the end and gives 0. One to
      // three bytes make every read give -1 until the stream is closed.
      s->cut_mark_ = got != 0;
    }
  }
  return s;
}

int read_record(NbStream* s, char& code, float& v1, float& v2) {
  if (s == nullptr || s->fp_ == nullptr) return 0;
  if (s->cut_mark_) return -1;
  const int c = std::fgetc(s->fp_);
  if (c == EOF) return 0;
  // Stored before the layout check, so the caller also gets a code that is not known.
  code = static_cast<char>(c);
  const Layout l = layout_of(code);
  if (l.bytes == 0) return 0;
  unsigned char b[8];
  // The end of the file right after the code byte counts as damage too, since each known code has
  // a payload.
  if (std::fread(b, 1, static_cast<size_t>(l.bytes), s->fp_) != static_cast<size_t>(l.bytes))
    return -1;
  v1 = get_value(b, l.int1);
  if (l.bytes == 8) v2 = get_value(b + 4, l.int2);
  return 1;
}

int write_record(NbStream* s, char code, float v1, float v2) {
  if (s == nullptr || s->file() == nullptr) return 0;
  const Layout l = layout_of(code);
  if (l.bytes == 0) return 0;
  unsigned char b[9];
  b[0] = static_cast<unsigned char>(code);
  put_value(b + 1, v1, l.int1);
  if (l.bytes == 8) put_value(b + 5, v2, l.int2);
  const size_t n = 1 + static_cast<size_t>(l.bytes);
  return std::fwrite(b, 1, n, s->file()) == n ? 1 : 0;
}

int stream_printf(NbStream* s, const char* fmt, ...) {
  if (s == nullptr || s->file() == nullptr) return -1;
  std::va_list ap;
  va_start(ap, fmt);
  std::va_list ap2;
  // The first vsnprintf uses up ap, so a second formatting pass needs its own copy.
  va_copy(ap2, ap);
  const locale_t loc = c_locale();
  // uselocale changes the calling thread only. If the C locale could not be made, the text is
  // formatted in the current one.
  const locale_t old = loc != static_cast<locale_t>(nullptr) ? uselocale(loc) : nullptr;
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  std::vector<char> big;
  const char* text = small;
  // vsnprintf returns the full length without the terminator: 255 characters still fit in small,
  // while 256 were cut and are formatted again.
  if (n >= static_cast<int>(sizeof small)) {
    big.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    text = big.data();
  }
  if (old != static_cast<locale_t>(nullptr)) uselocale(old);
  va_end(ap2);
  va_end(ap);
  if (n < 0) return -1;
  std::FILE* fp = s->file();
  bool ok = true;
  if (s->is_text()) {
    for (int i = 0; i < n && ok; ++i) {
      // The added CR is not counted in the result: "ab\n" writes 4 bytes and returns 3.
      if (text[i] == '\n') ok = std::fputc('\r', fp) != EOF;
      if (ok) ok = std::fputc(text[i], fp) != EOF;
    }
  } else {
    ok = std::fwrite(text, 1, static_cast<size_t>(n), fp) == static_cast<size_t>(n);
  }
  return ok ? n : -1;
}

void nbopen(const char* name, const int* len, const int* mode, std::unique_ptr<NbStream>* stream) {
  int n = *len;
  if (n < 0) n = 0;
  std::string field(name, static_cast<size_t>(n));
  const size_t nul = field.find('\0');
  if (nul != std::string::npos) field.resize(nul);
  while (!field.empty() && static_cast<unsigned char>(field.back()) <= ' ') field.pop_back();
  *stream = open_stream(field.c_str(), *mode == 1 ? "w+b" : "r+b");
}

void nbwrite(NbStream* s, const char* code, const float* v1, const float* v2) {
  write_record(s, code[0], *v1, *v2);
}

void nbread(NbStream* s, char* code, float* v1, float* v2, int* status) {
  *status = read_record(s, *code, *v1, *v2);
}

// Clearing fp_ keeps the destructor from closing the file again and makes later reads give 0. The
// result of fclose is not reported, so main flushes and checks for errors beforehand.
void nbclose(NbStream* s) {
  if (s == nullptr || s->fp_ == nullptr) return;
  std::fclose(s->fp_);
  s->fp_ = nullptr;
}

int nb_byte_swap() { return g_swap; }

// Opening a stream for writing leaves the flag alone, so without this it lasts until the next
// "r+b" opening.
void nb_reset_byte_swap() { g_swap = 0; }
