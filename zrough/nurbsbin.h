// Level streams and the engine's text files.
//
// A level stream is a binary file: a 4-byte byte-order mark (the integer
// 256 in the writer's order, 00 01 00 00 little-endian), then records of one
// code byte followed by one or two 4-byte values, no padding:
//   b real real    c int int     d int        e real int    f real
//   m int          n real int    p real real  r int int
// Reals are IEEE single precision, integers 32-bit two's complement, both in
// the writer's order. The reader hands every value over as a real.
//
// One process-wide byte-order flag, set at each opening for reading: 0 when
// the mark read is 256 (or the file is empty), 1 otherwise; while it is 1
// every value read is byte-swapped. The streams read together share it.
//
// The same module opens the engine's text files (the tool path result file,
// mode "w+", and the diagnostic files): their lines end with CR LF, written
// through stream_printf; numbers are formatted in the C locale.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class NbStream {
 public:
  ~NbStream();
  NbStream(const NbStream&) = delete;
  NbStream& operator=(const NbStream&) = delete;

  bool is_open() const { return fp_ != nullptr; }
  bool is_text() const { return text_; }
  const std::string& name() const { return name_; }
  // The open file (null once closed), for writers that need it directly.
  std::FILE* file() const { return fp_; }

 private:
  NbStream() = default;
  friend std::unique_ptr<NbStream> open_stream(const char* name, const char* mode);
  friend int read_record(NbStream* s, char& code, float& v1, float& v2);
  friend void nbclose(NbStream* s);

  std::FILE* fp_ = nullptr;
  std::string name_;
  bool text_ = false;
  bool cut_mark_ = false;  // opened for reading with a mark of 1 to 3 bytes
};

// Opens the file in the given fopen mode. "w+b" writes the mark 256 in host
// order; "r+b" reads the mark and sets the byte-order flag (the stream is
// only read: a file that cannot be opened for writing is opened read-only).
// Modes without "b" are text files (lines written end with CR LF). A file
// that cannot be opened: "*** Cannot open file %s in mode %s.\n" on standard
// output, then exit code -1 (255).
std::unique_ptr<NbStream> open_stream(const char* name, const char* mode);

// Reads one record: 1 with the code and the values the code carries (a value
// it does not carry is left as it was); 0 at the end of the file at a
// record boundary, on a closed stream, or for a code that is not one of the
// nine (the code is given back, only its byte was read); -1 when the stream
// is damaged: a payload cut short or a mark of 1 to 3 bytes.
int read_record(NbStream* s, char& code, float& v1, float& v2);

// Writes the code byte and its payload, in host order; integer values are
// the reals truncated toward zero (saturated to the 32-bit range, NaN as 0).
// 1, or 0 without writing anything for an unknown code or a failed write.
int write_record(NbStream* s, char code, float v1, float v2);

// Formats a text line (or part of one) in the C locale and writes it; in a
// text stream every "\n" is written as CR LF. Returns the bytes of the
// formatted text, or -1 when the stream is closed or the write fails.
int stream_printf(NbStream* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// By-reference forms. nbopen cuts trailing blanks and control characters of
// the name field (len characters) and opens it with "w+b" when mode is 1,
// else "r+b".
void nbopen(const char* name, const int* len, const int* mode, std::unique_ptr<NbStream>* stream);
// code: one character.
void nbwrite(NbStream* s, const char* code, const float* v1, const float* v2);
void nbread(NbStream* s, char* code, float* v1, float* v2, int* status);
// Closes the stream; closing a closed stream does nothing.
void nbclose(NbStream* s);

// The byte-order flag (0 or 1).
int nb_byte_swap();
// Puts the flag back to 0 (for tests).
void nb_reset_byte_swap();
