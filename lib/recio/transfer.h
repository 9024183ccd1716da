// Data transfer statements on record units and internal files.
//
// A statement is an object made by one of the factories below; items are
// put or taken with << and >> (or put/get for arrays), and the statement
// ends either with end(), which returns its status (the statement's
// end-of-file / error branch), or, when end() is never called, at the end
// of the full expression, where a failure prints "run-time error ..." and
// ends the process with exit code 1:
//
//   recio::write(u, fmt) << x << y << z << code;          // failure is fatal
//   int st = (recio::read(u) >> a >> b).end();             // caller branches
//   if (st == recio::IO_END) ...
//
// List-directed write: the record begins with one blank; an integer takes
// 11 columns, a float 15 (6 significant digits), a double 24 (15 digits),
// right-justified; text as it stands; a record is never wrapped.
// List-directed read: values separated by blanks, commas or record ends,
// "r*value" repeats, "r*" and empty comma fields leave items unchanged, "/"
// ends the list; the list continues on following records as needed.
// Unformatted: values are stored as their bytes (little-endian int32,
// float, double; text as its characters).
#pragma once

#include <span>
#include <string_view>

#include "recio/format.h"
#include "recio/unit.h"

namespace recio {

// Which failures the caller branches on when it takes the status with end().
// The others stay fatal ("run-time error ", exit code 1).
enum class Catch { All, EndOnly, ErrorOnly };

// A text field for input: len characters at text, blank-padded on input.
struct Field {
  char* text;
  int len;
};
inline Field field(char* text, int len) { return Field{text, len}; }

// An internal file: records of len characters each (records >= 1), one after
// the other in memory. Writes blank-pad each record they write.
struct Internal {
  char* text;
  int len;
  int records = 1;
  Internal(char* t, int l, int n = 1) : text(t), len(l), records(n) {}
  // For reads only: the text is never written through this form.
  Internal(const char* t, int l, int n = 1) : text(const_cast<char*>(t)), len(l), records(n) {}
};

struct Unit;

class Stmt {
 public:
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  // Output items.
  Stmt& operator<<(int v);
  Stmt& operator<<(float v);
  Stmt& operator<<(double v);
  Stmt& operator<<(char c);
  Stmt& operator<<(const char* s);
  Stmt& operator<<(std::string_view s);
  Stmt& put(std::span<const int> v);
  Stmt& put(std::span<const float> v);
  Stmt& put(std::span<const double> v);

  // Input items.
  Stmt& operator>>(int& v);
  Stmt& operator>>(float& v);
  Stmt& operator>>(double& v);
  Stmt& operator>>(Field f);
  Stmt& get(std::span<int> v);
  Stmt& get(std::span<float> v);
  Stmt& get(std::span<double> v);

  // The status so far (0 while nothing failed); the statement goes on.
  int status() const { return status_; }

  // Ends the statement (completes or skips the record) and returns its
  // status: 0, IO_END or an error. Failures not caught by c are fatal.
  int end(Catch c = Catch::All);

  // Implementation state; used by the transfer code only.
  enum class Kind : unsigned char { List, Formatted, Unformatted };
  struct FmtState {
    int pc = 0;
    int rep = 0;          // repeats left of the current data descriptor (0: fresh)
    int depth = 0;
    int stack_pc[16];     // OPEN index of each active group
    int stack_left[16];   // repeats left of each active group
    bool data_seen = false;
    bool blank_zero = false;
    bool plus = false;
    bool no_advance = false;
  };

  Stmt(Unit* u, int unit_number, Kind kind, bool reading, const Format* fmt, int rec, int status);
  Stmt(const Internal& in, Kind kind, bool reading, const Format* fmt);

 private:
  friend struct StmtAccess;
  Unit* unit_ = nullptr;       // nullptr for an internal file (or a failed start)
  int unit_number_ = 0;        // for messages
  char* itext_ = nullptr;      // internal file
  int ilen_ = 0;
  int irecords_ = 0;
  int irec_ = 0;               // internal record in use
  const Format* fmt_ = nullptr;
  FmtState fs_;
  int rec_ = 0;                // direct record number (0: sequential)
  int status_ = 0;
  int pos_ = 0;                // column cursor in the current record
  int olen_ = 0;               // internal write: extent of the record written
  const char* rdata_ = nullptr;  // read: the current record
  int rlen_ = 0;
  int items_ = 0;              // items transferred so far
  int list_repeat_ = 0;        // list read: values left of an r*value
  int null_repeat_ = 0;        // list read: null values left
  int rep_start_ = 0, rep_len_ = 0;  // list read: the repeated value's text
  Kind kind_;
  bool reading_;
  bool ended_ = false;
  bool have_record_ = false;   // a record is loaded (reads) or started (writes)
  bool list_done_ = false;     // list read: "/" seen
  bool rep_quoted_ = false;    // list read: the repeated value was quoted
  bool internal_ = false;
};

// Sequential (and console) statements. unit may be CONSOLE.
Stmt write(int unit);                                   // list-directed
Stmt read(int unit);
Stmt write(int unit, const Format& fmt);                // formatted
Stmt read(int unit, const Format& fmt);
Stmt write_unf(int unit);                               // unformatted
Stmt read_unf(int unit);

// Direct access: record rec (from 1).
Stmt write(int unit, const Format& fmt, int rec);
Stmt read(int unit, const Format& fmt, int rec);
Stmt write_unf(int unit, int rec);
Stmt read_unf(int unit, int rec);

// Internal files.
Stmt write(const Internal& in);                         // list-directed
Stmt read(const Internal& in);
Stmt write(const Internal& in, const Format& fmt);
Stmt read(const Internal& in, const Format& fmt);

// The list-directed rendering of one value, exactly as a list-directed
// record shows it (without the record's leading blank): 11, 15 or 24
// columns. Returns the number of characters written into out (>= 32 bytes).
int list_render(int v, char* out);
int list_render(float v, char* out);
int list_render(double v, char* out);

}  // namespace recio
