// Record units: the unit table, open/close/inquiry/positioning and the
// record primitives the transfer statements are built on.
//
// Files are C streams with a large buffer; positions are kept by the stream,
// so that a record costs no system call. A sequential file is cut after the
// first record written following a read or a positioning (a sequential
// write ends the file there). Unformatted sequential files carry the byte
// 4B hex at offset 0 and 82 hex after the last record.
#include "recio/unitstate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/replace.h"

namespace recio {

namespace {

// Keeps a fixed table of numbered units and a console unit, and moves records between them and C
// streams. An open fills a table entry; callers then get the entry from unit_for and hand it to
// the record primitives. The sequential primitives go through prepare_read or prepare_write, which
// switch the stream's direction and handle the marks at the start of a file, while the direct ones
// go through seek_direct. The field dir ties these together: it tells whether the stream must be
// repositioned, the file cut or an end byte written. Rewind, backspace and close finish a series
// of writes with write_end_mark before they move or close the stream.
constexpr unsigned char UNF_HEAD = 0x4B;
constexpr unsigned char UNF_END = 0x82;
// An unformatted record is a chain of segments, each framed by the same byte before and after its
// data. A byte of 0 to 128 is the data length of a last segment; 129 means 128 data bytes with
// another segment to follow. A record of 300 bytes is thus 128 + 128 + 44 bytes framed by 129, 129
// and 44, which takes 306 bytes in the file.
constexpr int SEG_MAX = 128;
constexpr int SEG_MORE = 129;

Unit units[MAX_UNIT + 1];
Unit console_unit;

// Only the end is cut, blanks and NUL bytes alike. A name of nothing but blanks becomes empty,
// which open refuses and exists and unit_of take as no file.
std::string_view trim_name(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

// Common exit of the public operations: with OnFail::Stop a status other than IO_OK does not come
// back, since fail_stop ends the process.
int finish(Unit* u, int number, int status, OnFail on_fail, const char* detail) {
  if (status != IO_OK && on_fail == OnFail::Stop) fail_stop(u, number, status, detail);
  return status;
}

// Before a write on a sequential unit: cut the file at the current position
// when the previous operation was not a write, so that the written record
// becomes the last one.
int prepare_write(Unit* u) {
  if (u->readonly) return IO_MODE;
  // Set before anything can fail, so that close_unit looks at the stream's error flag even when
  // this write did not get through.
  u->wrote = true;
  // Later writes of a series stop here, so the cut and its system calls happen once per series.
  if (u->dir == Unit::Dir::Write) return IO_OK;
  off_t pos = ftello(u->fp);
  // A C stream needs a positioning call between reading and writing, even to the place where it
  // already is.
  if (pos < 0 || fseeko(u->fp, pos, SEEK_SET) != 0) return IO_WRITE;
  if (fflush(u->fp) != 0) return IO_WRITE;
  struct stat st;
  // Reading two of five records and then writing drops records 3 to 5. On an unformatted file this
  // also removes the old end byte, before which write_end_mark and the end-of-file read leave the
  // position.
  if (fstat(fileno(u->fp), &st) == 0 && st.st_size > pos) {
    if (ftruncate(fileno(u->fp), pos) != 0) return IO_WRITE;
  }
  u->dir = Unit::Dir::Write;
  u->at_eof = false;
  // At position 0 the file is empty after the cut, so the head byte has to be written anew; the
  // first record then starts at offset 1.
  if (u->form == Form::Unformatted && pos == 0) {
    if (fputc(UNF_HEAD, u->fp) == EOF) return IO_WRITE;
  }
  if (u->form == Form::Formatted && u->access == Access::Sequential && pos > 0) {
    // A last record without its line end (a file written elsewhere) gets
    // one, so that the new record does not run on into it.
    unsigned char c;
    // pread goes to the descriptor and leaves the stream's position alone; the flush above makes
    // the two agree.
    if (pread(fileno(u->fp), &c, 1, pos - 1) == 1 && c != '\n') {
      if (std::fwrite("\r\n", 1, 2, u->fp) != 2) return IO_WRITE;
    }
  }
  return IO_OK;
}

int prepare_read(Unit* u) {
  if (u->dir != Unit::Dir::Read) {
    // Only a change from writing needs the positioning call. Dir::None follows an open or a seek,
    // after which a read may start at once.
    if (u->dir == Unit::Dir::Write) {
      off_t pos = ftello(u->fp);
      if (pos < 0 || fseeko(u->fp, pos, SEEK_SET) != 0) return IO_READ;
    }
    u->dir = Unit::Dir::Read;
  }
  // The end stays in force for further reads until a rewind, a backspace or a write clears the
  // flag.
  if (u->at_eof) return IO_END;
  // The head byte is consumed here, so the record readers start at offset 1. A wrong byte puts the
  // position back to 0, and the next read makes the same check again.
  if (u->form == Form::Unformatted && ftello(u->fp) == 0) {
    int c = getc(u->fp);
    if (c == EOF) {
      u->at_eof = true;
      return ferror(u->fp) ? IO_READ : IO_END;
    }
    if (c != UNF_HEAD) {
      fseeko(u->fp, 0, SEEK_SET);
      return IO_READ;
    }
  }
  return IO_OK;
}

// After records were written to an unformatted sequential file: the end
// byte goes after the last one (the file was cut there by prepare_write).
int write_end_mark(Unit* u) {
  if (u->form != Form::Unformatted || u->access != Access::Sequential) return IO_OK;
  // Makes a second call harmless: the first one leaves dir at None, so no second end byte is
  // added.
  if (u->dir != Unit::Dir::Write) return IO_OK;
  if (fputc(UNF_END, u->fp) == EOF) return IO_WRITE;
  if (fflush(u->fp) != 0) return IO_WRITE;
  // The position stays before the end byte, where a further write goes.
  if (fseeko(u->fp, -1, SEEK_CUR) != 0) return IO_WRITE;
  // With None the next write passes through the whole of prepare_write again, which cuts off this
  // end byte before the new record is added.
  u->dir = Unit::Dir::None;
  return IO_OK;
}

// Resets the entry after its stream has been closed. The getdelim buffer is freed by hand, as Unit
// has no destructor for it; the number survives because unit_of and close_all report it.
void release(Unit* u) {
  std::free(u->line);
  int number = u->number;
  *u = Unit();
  u->number = number;
}

// The order matters: end byte, error check, fclose, and only then the fate of the file, so that a
// failed last flush can still keep a replacement from being put in place. The first failure is the
// one returned, and the entry is released in either case.
int close_unit(Unit* u, Disposition disp) {
  int st = IO_OK;
  if (u->form == Form::Unformatted && u->access == Access::Sequential && !u->readonly) {
    if (u->dir == Unit::Dir::Write) {
      st = write_end_mark(u);
    } else if (u->created) {
      // A new file that got no record is an empty record file.
      off_t pos = ftello(u->fp);
      struct stat sb;
      // The size test keeps the two marks from being written over a file that did get records and
      // was then rewound or backspaced.
      if (pos >= 0 && fstat(fileno(u->fp), &sb) == 0 && sb.st_size == 0) {
        if (fseeko(u->fp, 0, SEEK_SET) != 0 || fputc(UNF_HEAD, u->fp) == EOF ||
            fputc(UNF_END, u->fp) == EOF)
          st = IO_WRITE;
      }
    }
  }
  // A write that failed earlier leaves the file incomplete: the close says so.
  if (u->wrote && ferror(u->fp) && st == IO_OK) st = IO_WRITE;
  // fclose writes out what is still buffered, so a full disk may show only here.
  if (fclose(u->fp) != 0 && st == IO_OK) st = IO_CLOSE;
  // A non-empty temp marks a unit opened with FileStatus::Replace. After any failure the temporary
  // is dropped and the old file is left as it was.
  if (!u->replace.temp.empty()) {
    const platform::Replacement& rep = u->replace;
    if (disp == Disposition::Delete || st != IO_OK) {
      platform::discard_replacement(rep);
      // Deleting a replacement deletes the file, as when it was written in place.
      if (disp == Disposition::Delete && unlink(u->name.c_str()) != 0 && errno != ENOENT &&
          st == IO_OK)
        st = IO_CLOSE;
    } else if (platform::commit_replacement(rep) != 0) {
      st = IO_CLOSE;
    }
  } else if (disp == Disposition::Delete) {
    if (unlink(u->name.c_str()) != 0 && st == IO_OK) st = IO_CLOSE;
  }
  release(u);
  return st;
}

void close_all_at_exit() {
  if (close_all() != IO_OK) {
    // The run's files are not what it wrote: no success exit code. exit()
    // cannot be called again from its own handler; this handler is the last
    // one to run, so only the streams remain to be flushed.
    std::fflush(nullptr);
    _exit(1);
  }
}

// Must stay below units and console_unit: objects of one source file are constructed in the order
// of their definition. As the exit handler is registered after the table is constructed, it runs
// before the table is destroyed.
struct Registration {
  Registration() {
    for (int i = 0; i <= MAX_UNIT; ++i) units[i].number = i;
    console_unit.number = CONSOLE;
    console_unit.connected = true;
    console_unit.console = true;
    console_unit.name = "console";
    std::atexit(close_all_at_exit);
  }
} registration;

}  // namespace

bool console_line_open = false;

void end_console_line() {
  if (console_line_open) {
    std::fputc('\n', stdout);
    console_line_open = false;
  }
}

// The console is tested first because its number, -1, would fail the range test. *status is not
// touched on success, so callers set it to IO_OK beforehand.
Unit* unit_for(int unit, int* status) {
  if (unit == CONSOLE) return &console_unit;
  if (unit < 0 || unit > MAX_UNIT) {
    *status = IO_BADUNIT;
    return nullptr;
  }
  if (!units[unit].connected) {
    *status = IO_NOTCONN;
    return nullptr;
  }
  return &units[unit];
}

// Checks the arguments, frees the unit, gets a descriptor according to status, and fills the table
// entry last. Bad arguments therefore leave an earlier connection alone, while a later failure
// leaves the unit unconnected.
int open(int unit, std::string_view name_in, FileStatus status, Access access, Form form, int recl,
         OnFail on_fail) {
  if (unit == CONSOLE || unit < 0 || unit > MAX_UNIT)
    return finish(nullptr, unit, IO_BADUNIT, on_fail, "open");
  std::string_view name = trim_name(name_in);
  if (name.empty()) return finish(nullptr, unit, IO_BADSPEC, on_fail, "open without a file name");
  if (access == Access::Direct && recl <= 0)
    return finish(nullptr, unit, IO_BADSPEC, on_fail, "direct access needs a record length");
  Unit* u = &units[unit];
  // Closing first also lets a unit reopen its own file without meeting the IO_INUSE test below.
  if (u->connected) close_unit(u, Disposition::Keep);

  std::string path(name);
  // The table entry is not filled yet, so a temporary unit carries the number and the name into
  // the error message.
  auto fail = [&](int st) {
    Unit tmp;
    tmp.number = unit;
    tmp.name = path;
    return finish(&tmp, unit, st, on_fail, "open");
  };

  struct stat before;
  // Taken before the open, which may create the file. The answer decides between IO_NOTFOUND and
  // IO_EXISTS, and later sets created.
  bool existed = ::stat(path.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) return fail(IO_OPEN);
  int fd = -1;
  bool readonly = false;
  platform::Replacement rep;
  switch (status) {
    case FileStatus::Old:
      if (!existed) return fail(IO_NOTFOUND);
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      break;
    case FileStatus::New:
      if (existed) return fail(IO_EXISTS);
      // O_EXCL covers a file that appears between the stat and this call; it gives IO_EXISTS as
      // well.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) return fail(IO_EXISTS);
      break;
    case FileStatus::Unknown:
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      break;
    case FileStatus::Replace:
      fd = platform::create_replacement(path.c_str(), &rep);
      // The unit starts with a new, empty file whatever stood under the name, so created becomes
      // true and the read-only attempt below is ruled out.
      existed = false;
      break;
  }
  // Only a file that was there before, and whose opening was refused for lack of write permission,
  // gets the second attempt.
  if (fd < 0 && existed && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    readonly = true;
  }
  if (fd < 0) return fail(IO_OPEN);
  // From here on a failure must also close the descriptor and discard the temporary of a
  // replacement.
  auto drop = [&](int st) {
    ::close(fd);
    platform::discard_replacement(rep);
    return fail(st);
  };
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return drop(IO_OPEN);
  // Device and inode identify the file, so a second name or a link to it is recognised too.
  for (const Unit& other : units) {
    if (other.connected && other.dev == st.st_dev && other.ino == st.st_ino) return drop(IO_INUSE);
  }
  std::FILE* fp = fdopen(fd, readonly ? "rb" : "r+b");
  if (!fp) return drop(IO_OPEN);
  // The buffer of 65536 bytes has to be set before any other operation on the stream.
  std::setvbuf(fp, nullptr, _IOFBF, 1 << 16);
  u->connected = true;
  u->readonly = readonly;
  u->created = !existed;
  u->form = form;
  u->access = access;
  u->recl = access == Access::Direct ? recl : 0;
  u->name = std::move(path);
  u->replace = std::move(rep);
  u->fp = fp;
  u->dev = st.st_dev;
  u->ino = st.st_ino;
  u->dir = Unit::Dir::None;
  u->at_eof = false;
  // No record starts at offset -1, so the first direct transfer is bound to seek.
  u->direct_next = -1;
  return IO_OK;
}

int close(int unit, Disposition disp, OnFail on_fail) {
  if (unit == CONSOLE) return IO_OK;
  if (unit < 0 || unit > MAX_UNIT) return finish(nullptr, unit, IO_BADUNIT, on_fail, "close");
  Unit* u = &units[unit];
  if (!u->connected) return IO_OK;
  // close_unit clears the entry, so the name for the message is copied first.
  std::string name = u->name;
  int st = close_unit(u, disp);
  if (st != IO_OK && on_fail == OnFail::Stop) {
    Unit tmp;
    tmp.number = unit;
    tmp.name = name;
    fail_stop(&tmp, unit, st, "close");
  }
  return st;
}

int rewind(int unit, OnFail on_fail) {
  int st = IO_OK;
  Unit* u = unit_for(unit, &st);
  if (!u) return finish(nullptr, unit, st, on_fail, "rewind");
  if (u->console || u->access == Access::Direct)
    return finish(u, unit, IO_POSITION, on_fail, "rewind");
  // The end byte belongs at the current write position, so it has to be written before the seek to
  // 0.
  st = write_end_mark(u);
  if (st == IO_OK && (fflush(u->fp) != 0 || fseeko(u->fp, 0, SEEK_SET) != 0)) st = IO_POSITION;
  u->dir = Unit::Dir::None;
  u->at_eof = false;
  return finish(u, unit, st, on_fail, "rewind");
}

namespace {

// Byte at an offset of the file, -1 when it cannot be read.
int byte_at(Unit* u, off_t at) {
  // Reads through the descriptor and not the stream, so the caller must have flushed; backspace
  // does this before it looks for a record start.
  unsigned char c;
  if (pread(fileno(u->fp), &c, 1, at) != 1) return -1;
  return c;
}

// Start of the formatted record that ends just before pos.
off_t text_record_start(Unit* u, off_t pos) {
  // Walks back to the line end of the record before. In "AB\r\nCD\r\n" with pos 8 the line end at
  // offset 7 belongs to the record itself and is passed over; the one at 3 gives the start 4. With
  // none left the record starts at 0.
  if (pos <= 0) return 0;
  off_t q = pos - 1;
  char buf[512];
  bool first = true;
  while (q >= 0) {
    // Blocks of up to 512 bytes are read from the back: for pos 1000 first offsets 488 to 999,
    // then 0 to 487.
    off_t from = q + 1 >= (off_t)sizeof buf ? q + 1 - (off_t)sizeof buf : 0;
    ssize_t n = pread(fileno(u->fp), buf, q + 1 - from, from);
    if (n != q + 1 - from) return -1;
    for (off_t i = q; i >= from; --i) {
      if (buf[i - from] == '\n') {
        // Only a line end directly before pos is passed over. If the last record has none, the
        // first one found already belongs to the record before.
        if (first && i == pos - 1) {
          first = false;
          continue;  // the line end of the record itself
        }
        return i + 1;
      }
      first = false;
    }
    q = from - 1;
  }
  return 0;
}

// Start of the unformatted record that ends just before pos.
off_t unf_record_start(Unit* u, off_t pos) {
  // Offset 1 is the first record's start, so there is nothing to step over.
  if (pos <= 1) return pos;
  int l = byte_at(u, pos - 1);
  if (l < 0 || l > SEG_MAX) return -1;
  // The last segment takes its data and two length bytes. With the 300-byte record at offsets 1 to
  // 306 and pos 307, the byte at 306 is 44 and p becomes 261.
  off_t p = pos - (l + 2);
  while (p > 1) {
    // A complete record ends in 0 to 128, so 129 here means that the segment before belongs to the
    // same record. In the example the bytes at 260 and 130 are both 129, which takes p to 131 and
    // then to 1.
    int t = byte_at(u, p - 1);
    if (t != SEG_MORE) break;
    p -= SEG_MAX + 2;
  }
  // Offset 0 holds the head byte, so a start below 1 means that the lengths do not fit the file.
  return p < 1 ? -1 : p;
}

}  // namespace

int backspace(int unit, OnFail on_fail) {
  int st = IO_OK;
  Unit* u = unit_for(unit, &st);
  if (!u) return finish(nullptr, unit, st, on_fail, "backspace");
  if (u->console || u->access == Access::Direct)
    return finish(u, unit, IO_POSITION, on_fail, "backspace");
  // No seek is needed: the position already is at the end, for an unformatted file before its end
  // byte. The flag is cleared so that the last record can be reached by another backspace.
  if (u->at_eof) {
    // Before the end of the file: the next write appends.
    u->at_eof = false;
    u->dir = Unit::Dir::None;
    return IO_OK;
  }
  st = write_end_mark(u);
  if (st == IO_OK && fflush(u->fp) != 0) st = IO_POSITION;
  if (st == IO_OK) {
    off_t pos = ftello(u->fp);
    off_t start = pos < 0 ? -1
                  : u->form == Form::Formatted ? text_record_start(u, pos)
                                               : unf_record_start(u, pos);
    if (start < 0 || fseeko(u->fp, start, SEEK_SET) != 0) st = IO_POSITION;
  }
  u->dir = Unit::Dir::None;
  return finish(u, unit, st, on_fail, "backspace");
}

int inquire_unit(int unit, bool* is_connected) {
  if (unit == CONSOLE) {
    *is_connected = true;
    return IO_OK;
  }
  if (unit < 0 || unit > MAX_UNIT) {
    *is_connected = false;
    return IO_BADUNIT;
  }
  *is_connected = units[unit].connected;
  return IO_OK;
}

bool connected(int unit) {
  bool c = false;
  inquire_unit(unit, &c);
  return c;
}

bool exists(std::string_view name) {
  std::string path(trim_name(name));
  return !path.empty() && platform::exists(path.c_str());
}

int unit_of(std::string_view name) {
  std::string path(trim_name(name));
  // A file being replaced is known by its name until the close puts it in place.
  for (const Unit& u : units)
    if (u.connected && !u.replace.temp.empty() && u.name == path) return u.number;
  struct stat st;
  // A name without a file matches no unit. Otherwise device and inode are compared, so the
  // spelling of the name need not agree.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  for (const Unit& u : units)
    if (u.connected && u.dev == st.st_dev && u.ino == st.st_ino) return u.number;
  return -1;
}

// The pointer leads into the unit's own string, so it holds only until the unit is closed or
// opened again.
const char* unit_name(int unit) {
  if (unit == CONSOLE) return console_unit.name.c_str();
  if (unit < 0 || unit > MAX_UNIT || !units[unit].connected) return "";
  return units[unit].name.c_str();
}

// A null pointer skips that value. For an unconnected unit nothing is written through the
// pointers.
bool unit_form(int unit, Form* form, Access* access, int* recl) {
  int st = 0;
  Unit* u = unit_for(unit, &st);
  if (!u) return false;
  if (form) *form = u->form;
  if (access) *access = u->access;
  if (recl) *recl = u->recl;
  return true;
}

int close_all() {
  int first = IO_OK;
  for (Unit& u : units) {
    if (!u.connected) continue;
    // Number and name are copied for the message because close_unit clears the entry. A failure
    // does not end the loop, so the remaining units still get closed.
    const int number = u.number;
    const std::string name = u.name;
    int st = close_unit(&u, Disposition::Keep);
    if (st != IO_OK) {
      if (first == IO_OK) first = st;
      std::fflush(stdout);
      std::fprintf(stderr, "run-time error %d: %s on unit %d, file %s (close)\n", st,
                   io_message(st), number, name.c_str());
      std::fflush(stderr);
    }
  }
  end_console_line();
  std::fflush(stdout);
  return first;
}

const char* io_message(int status) {
  switch (status) {
    case IO_OK: return "no error";
    case IO_END: return "end of file";
    case IO_BADUNIT: return "bad unit number";
    case IO_NOTCONN: return "unit not connected";
    case IO_NOTFOUND: return "file not found";
    case IO_EXISTS: return "file already exists";
    case IO_OPEN: return "file cannot be opened";
    case IO_INUSE: return "file already connected to another unit";
    case IO_BADSPEC: return "bad open specification";
    case IO_MODE: return "transfer does not suit the unit";
    case IO_FORMAT: return "format error";
    case IO_READ: return "read error";
    case IO_WRITE: return "write error";
    case IO_RECNUM: return "bad record number";
    case IO_POSITION: return "cannot position the file";
    case IO_CLOSE: return "file cannot be closed or deleted";
    default: return "unknown error";
  }
}

void fail_stop(const Unit* u, int unit_number, int status, const char* detail) {
  std::fflush(stdout);
  const char* name = u && !u->name.empty() ? u->name.c_str() : nullptr;
  if (unit_number == CONSOLE)
    std::fprintf(stderr, "run-time error %d: %s on the console (%s)\n", status, io_message(status),
                 detail ? detail : "");
  else if (name)
    std::fprintf(stderr, "run-time error %d: %s on unit %d, file %s (%s)\n", status,
                 io_message(status), unit_number, name, detail ? detail : "");
  else
    std::fprintf(stderr, "run-time error %d: %s on unit %d (%s)\n", status, io_message(status),
                 unit_number, detail ? detail : "");
  std::fflush(stderr);
  // exit runs the registered handler, so the other connected units are still closed properly.
  std::exit(1);
}

// ---- record primitives ----------------------------------------------------

int read_text_record(Unit* u, const char** data, int* len) {
  std::FILE* fp = stdin;
  if (!u->console) {
    int st = prepare_read(u);
    if (st != IO_OK) return st;
    fp = u->fp;
  }
  // getdelim enlarges the buffer as needed. A last line without a line end still counts as a
  // record.
  ssize_t n = getdelim(&u->line, &u->line_cap, '\n', fp);
  if (n < 0) {
    if (ferror(fp)) {
      clearerr(fp);
      return IO_READ;
    }
    // The console's end condition is cleared, so a later read may find new input. A file remembers
    // its end in at_eof instead.
    if (u->console) clearerr(fp);
    u->at_eof = !u->console;
    return IO_END;
  }
  // One line feed and then any carriage returns before it are cut, so "AB\r\n" gives length 2, as
  // does "AB\n".
  if (n > 0 && u->line[n - 1] == '\n') --n;
  while (n > 0 && u->line[n - 1] == '\r') --n;
  if (n > 0x7fffffff) return IO_READ;
  *data = u->line;
  *len = (int)n;
  return IO_OK;
}

int write_text_record(Unit* u, const char* data, int len, bool advance) {
  if (u->console) {
    if (len > 0 && std::fwrite(data, 1, len, stdout) != (size_t)len) return IO_WRITE;
    if (advance) {
      if (std::fputc('\n', stdout) == EOF) return IO_WRITE;
      console_line_open = false;
    } else if (len > 0) {
      // An empty write without advance leaves the flag as it was, since it neither begins nor ends
      // a line.
      console_line_open = true;
    }
    return IO_OK;
  }
  int st = prepare_write(u);
  if (st != IO_OK) return st;
  if (len > 0 && std::fwrite(data, 1, len, u->fp) != (size_t)len) return IO_WRITE;
  if (advance && std::fwrite("\r\n", 1, 2, u->fp) != 2) return IO_WRITE;
  return IO_OK;
}

int read_unf_record(Unit* u) {
  int st = prepare_read(u);
  if (st != IO_OK) return st;
  u->in.clear();
  bool first = true;
  for (;;) {
    int l = getc(u->fp);
    // The end byte counts only where a record would start; inside a record it is a read error. A
    // file that just stops after a complete record also gives IO_END.
    if (l == EOF || (first && l == UNF_END)) {
      // Stepping back keeps the position before the end byte, so a write after a backspace
      // replaces it.
      if (l == UNF_END) fseeko(u->fp, -1, SEEK_CUR);
      if (!first || ferror(u->fp)) return IO_READ;
      u->at_eof = true;
      return IO_END;
    }
    if (l > SEG_MORE) return IO_READ;
    int n = l == SEG_MORE ? SEG_MAX : l;
    size_t at = u->in.size();
    u->in.resize(at + n);
    if (n > 0 && std::fread(&u->in[at], 1, n, u->fp) != (size_t)n) return IO_READ;
    // The closing length must repeat the opening one; a difference shows a damaged file or a wrong
    // position.
    if (getc(u->fp) != l) return IO_READ;
    first = false;
    if (l != SEG_MORE) return IO_OK;
  }
}

int write_unf_record(Unit* u, const char* data, int len) {
  int st = prepare_write(u);
  if (st != IO_OK) return st;
  std::FILE* fp = u->fp;
  int left = len;
  for (;;) {
    // A record of 128 bytes is a single segment, one of 129 bytes is 128 + 1, and an empty record
    // is two zero bytes.
    int n = left > SEG_MAX ? SEG_MAX : left;
    int l = left > SEG_MAX ? SEG_MORE : left;
    if (std::fputc(l, fp) == EOF) return IO_WRITE;
    if (n > 0 && std::fwrite(data, 1, n, fp) != (size_t)n) return IO_WRITE;
    if (std::fputc(l, fp) == EOF) return IO_WRITE;
    data += n;
    left -= n;
    if (l != SEG_MORE) return IO_OK;
  }
}

namespace {

int seek_direct(Unit* u, int rec, Unit::Dir dir) {
  if (rec < 1) return IO_RECNUM;
  // Record 3 of length 16 starts at offset 32. The product is formed in long long because it may
  // exceed an int.
  long long at = (long long)(rec - 1) * u->recl;
  // Consecutive records in the same direction need no seek. A change of direction does, by the
  // rules of C streams, even at the right offset.
  if (u->dir != dir || u->direct_next != at) {
    if (fseeko(u->fp, (off_t)at, SEEK_SET) != 0) return dir == Unit::Dir::Read ? IO_READ : IO_WRITE;
    u->dir = dir;
  }
  u->direct_next = at + u->recl;
  return IO_OK;
}

}  // namespace

int read_direct_record(Unit* u, int rec) {
  int st = seek_direct(u, rec, Unit::Dir::Read);
  if (st != IO_OK) return st;
  u->in.resize(u->recl);
  size_t n = std::fread(u->in.data(), 1, u->recl, u->fp);
  if (n != (size_t)u->recl) {
    // After a short read the stream is not where direct_next says, so the next transfer is forced
    // to seek. An incomplete last record counts as the end of the file.
    u->direct_next = -1;
    if (ferror(u->fp)) {
      clearerr(u->fp);
      return IO_READ;
    }
    clearerr(u->fp);
    return IO_END;
  }
  return IO_OK;
}

int write_direct_record(Unit* u, int rec, const char* data, int len, char pad) {
  if (u->readonly) return IO_MODE;
  // Refused before any byte goes out, so a record that is too long leaves the file unchanged.
  if (len > u->recl) return IO_WRITE;
  u->wrote = true;
  int st = seek_direct(u, rec, Unit::Dir::Write);
  if (st != IO_OK) return st;
  if (len > 0 && std::fwrite(data, 1, len, u->fp) != (size_t)len) return IO_WRITE;
  // Padding to the full length puts the stream at the offset that seek_direct has already noted as
  // the next one.
  for (int i = len; i < u->recl; ++i)
    if (std::fputc(pad, u->fp) == EOF) return IO_WRITE;
  return IO_OK;
}

}  // namespace recio
