// Transfer statements: list-directed, formatted and unformatted records on
// units and internal files.
#include "recio/transfer.h"

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>
#include <type_traits>

#include "recio/numedit.h"
#include "recio/unitstate.h"

namespace recio {

namespace ne = numedit;

// Carries out the transfer statements: a factory builds a Stmt, its operators pass each item to
// one of the out_ or in_ routines here, and finish completes the record. Records are built in the
// unit's out buffer, or straight in the caller's memory for an internal file, and written whole by
// emit_record. Input runs the other way: load_record points rdata_ at a record and the in_
// routines move pos_ across it. The first failure stays in status_ and turns the later items into
// no-ops. Statements on one unit share its buffers, so one must end before the next begins.
struct StmtAccess {
  using K = Stmt::Kind;

  // ---- failure ------------------------------------------------------------

  static void fail(Stmt& s, int status) {
    // Only the first failure is kept, so the status reported at the end names the original cause
    // and not a consequence of it.
    if (s.status_ == IO_OK) s.status_ = status;
  }

  // Reached from end() and from the destructor, after finish has set the final status. It never
  // returns, so neither caller has to deal with a failed statement afterwards.
  [[noreturn]] static void stop(Stmt& s) {
    const char* what = s.reading_ ? "read" : "write";
    if (s.internal_) {
      // Pending standard output goes out first, so the message follows whatever the program had
      // already printed.
      std::fflush(stdout);
      std::fprintf(stderr, "run-time error %d: %s on an internal text field (%s)\n", s.status_,
                   io_message(s.status_), what);
      std::fflush(stderr);
      std::exit(1);
    }
    fail_stop(s.unit_, s.unit_number_, s.status_, what);
  }

  // ---- records ------------------------------------------------------------

  // Begins an output record.
  static void start_record(Stmt& s) {
    s.have_record_ = true;
    s.pos_ = 0;
    s.olen_ = 0;
    // An internal record is blanked in full before anything is placed in it. Columns skipped by X
    // or T and the tail after the last item therefore read as blanks without further padding.
    // Starting a record past the last one fails, for instance when a slash follows the final
    // record.
    if (s.internal_) {
      if (s.irec_ >= s.irecords_) {
        fail(s, IO_WRITE);
        return;
      }
      std::memset(s.itext_ + (size_t)s.irec_ * s.ilen_, ' ', s.ilen_);
    } else {
      s.unit_->out.clear();
    }
    // Only the cursor moves here; the blank itself appears when put_chars fills the gap, or in
    // emit_record when the list is empty.
    if (s.kind_ == K::List) s.pos_ = 1;  // the record's leading blank
  }

  // Writes the record begun.
  static void emit_record(Stmt& s, bool advance) {
    // A failed statement does not write its unfinished unit record. Records emitted earlier in the
    // same statement stay written.
    if (s.status_ != IO_OK) return;
    s.have_record_ = false;
    // The characters are already in the caller's memory, so finishing an internal record only
    // steps to the next one.
    if (s.internal_) {
      ++s.irec_;
      return;
    }
    Unit* u = s.unit_;
    // With no items the cursor stood at 1 but nothing was put, so the leading blank is added here
    // and an empty list-directed write yields a record of one blank.
    if (s.kind_ == K::List && u->out.empty()) u->out.push_back(' ');
    int st;
    if (s.kind_ == K::Unformatted) {
      st = s.rec_ ? write_direct_record(u, s.rec_, u->out.data(), (int)u->out.size(), '\0')
                  : write_unf_record(u, u->out.data(), (int)u->out.size());
    } else if (s.rec_) {
      st = write_direct_record(u, s.rec_, u->out.data(), (int)u->out.size(), ' ');
      // A slash or a format restart inside a direct formatted statement continues with the
      // following record number: starting at record 5, the text after one slash goes to record 6.
      ++s.rec_;
    } else {
      st = write_text_record(u, u->out.data(), (int)u->out.size(), advance);
    }
    fail(s, st);
  }

  // Reads the next input record.
  static bool load_record(Stmt& s) {
    // Replaces the current record; what was left unread of it is dropped. On failure the status is
    // set and the callers take nothing further from the input.
    if (s.status_ != IO_OK) return false;
    s.pos_ = 0;
    if (s.internal_) {
      if (s.irec_ >= s.irecords_) {
        fail(s, IO_END);
        return false;
      }
      s.rdata_ = s.itext_ + (size_t)s.irec_ * s.ilen_;
      s.rlen_ = s.ilen_;
      // In reads irec_ already names the next record once one is loaded, whereas in writes it
      // names the record being filled until emit_record steps it.
      ++s.irec_;
      s.have_record_ = true;
      return true;
    }
    Unit* u = s.unit_;
    int st;
    if (s.kind_ == K::Unformatted || s.rec_) {
      st = s.rec_ ? read_direct_record(u, s.rec_) : read_unf_record(u);
      if (s.rec_) ++s.rec_;
      s.rdata_ = u->in.data();
      s.rlen_ = (int)u->in.size();
    } else {
      // Console output still in the buffer, such as a prompt, must be visible before the program
      // waits for the reply.
      if (u->console) std::fflush(stdout);
      st = read_text_record(u, &s.rdata_, &s.rlen_);
    }
    if (st != IO_OK) {
      fail(s, st);
      return false;
    }
    s.have_record_ = true;
    return true;
  }

  // Output characters at the cursor.
  static void put_chars(Stmt& s, const char* p, int n) {
    // Places characters at the cursor and moves it past them. Text that would overrun an internal
    // record fails as a whole, with none of it copied.
    if (n <= 0 || s.status_ != IO_OK) return;
    if (s.internal_) {
      if (s.pos_ + n > s.ilen_) {
        fail(s, IO_WRITE);
        return;
      }
      std::memcpy(s.itext_ + (size_t)s.irec_ * s.ilen_ + s.pos_, p, n);
    } else {
      std::string& out = s.unit_->out;
      size_t at = (size_t)s.pos_;
      // Gaps become blanks only when something is put after them. Trailing X or T descriptors
      // therefore do not lengthen a unit's record.
      if (out.size() < at) out.append(at - out.size(), ' ');
      // After T or TL the cursor may stand inside text already placed, which is then overwritten
      // and, if needed, extended. With ABCDE in the buffer and the cursor at 4, putting XYZ
      // replaces the E and gives ABCDXYZ.
      if (out.size() == at) out.append(p, n);
      else out.replace(at, std::min<size_t>(n, out.size() - at), p, n);
    }
    s.pos_ += n;
  }

  // Works in blocks of 64, so a width of 150 goes out as 64, 64 and 22. The loop also ends once a
  // block fails, since put_chars would then do nothing.
  static void put_fill(Stmt& s, char c, int n) {
    char block[64];
    std::memset(block, c, sizeof block);
    while (n > 0 && s.status_ == IO_OK) {
      int k = n > 64 ? 64 : n;
      put_chars(s, block, k);
      n -= k;
    }
  }

  // A text of len characters right-justified in w columns, asterisks when
  // len is -1.
  static void put_field(Stmt& s, const char* text, int len, int w) {
    // A number that cannot be shown in its width fills the field with asterisks; this is not a
    // failure and the statement goes on.
    if (len < 0) {
      put_fill(s, '*', w);
      return;
    }
    if (w > len) put_fill(s, ' ', w - len);
    put_chars(s, text, len);
  }

  // ---- starting an item ---------------------------------------------------

  // False when the statement has already failed (items are then ignored).
  static bool begin_item(Stmt& s) {
    if (s.status_ != IO_OK || s.ended_) return false;
    ++s.items_;
    if (s.reading_) {
      // A list-directed read does not load here. list_next does it only when needed, because a
      // pending repeat, a pending null or an earlier slash can settle an item without more input.
      if (!s.have_record_ && s.kind_ != K::List) return load_record(s);
      return true;
    }
    if (!s.have_record_) start_record(s);
    return s.status_ == IO_OK;
  }

  // ---- format control ------------------------------------------------------

  // The next data edit descriptor, after the control descriptors met on the
  // way. trailing: the item list is done; stop before a data descriptor, at
  // a colon or at the format's end. nullptr when stopped or failed.
  static const Format::Op* next_data(Stmt& s, bool trailing) {
    // Interprets the format as a small program: pc is the current descriptor, and the two stacks
    // hold the start and remaining passes of each open group. This state lives in the statement,
    // so each call resumes where the last item left off.
    const auto& ops = s.fmt_->ops();
    Stmt::FmtState& f = s.fs_;
    for (;;) {
      if (s.status_ != IO_OK) return nullptr;
      const Format::Op& op = ops[f.pc];
      switch (op.kind) {
        case Format::I:
        case Format::F:
        case Format::E:
        case Format::D:
        case Format::G:
        case Format::A:
        case Format::L:
          if (trailing) return nullptr;
          // For 3I5 the first item sets rep to 3 and leaves 2, the second leaves 1, and the third
          // reaches 0 and moves pc on. The zero also marks the next descriptor as fresh.
          if (f.rep == 0) f.rep = op.repeat;
          if (--f.rep == 0) ++f.pc;
          f.data_seen = true;
          return &op;
        case Format::CLOSE:
          // A group with repeat 2 enters with 2 passes left. The first close leaves 1 and jumps to
          // just after the opening descriptor, so the count is not reloaded; the second reaches 0,
          // drops the level and goes on.
          if (--f.stack_left[f.depth - 1] > 0) {
            f.pc = f.stack_pc[f.depth - 1] + 1;
          } else {
            --f.depth;
            ++f.pc;
          }
          continue;
        case Format::END:
          if (trailing) return nullptr;
          if (!s.fmt_->reverts_to_data()) {
            // Restarting would produce records without end.
            fail(s, IO_FORMAT);
            return nullptr;
          }
          // The list outlasts the format: a new record, and the format
          // again from its last top-level group (or its start).
          new_record(s);
          // Only the position, nesting and repeat count start over. The sign, blank and no-advance
          // settings made earlier in the statement stay in force.
          f.pc = s.fmt_->reversion();
          f.depth = 0;
          f.rep = 0;
          continue;
        // The descriptors below act once and the format goes on with the
        // next one.
        case Format::COLON:
          if (trailing) return nullptr;
          break;
        case Format::LIT:
          // On input a literal only skips as many columns as it has characters; the record's text
          // there is not compared with it.
          if (s.reading_) s.pos_ += op.len;
          else put_chars(s, s.fmt_->literal(op), op.len);
          break;
        case Format::X:
        case Format::TR:
          s.pos_ += op.w;
          break;
        case Format::T:
          // T counts columns from 1 and pos_ from 0, so T5 sets the cursor to 4. TL stops at the
          // record's start and cannot make the cursor negative.
          s.pos_ = op.w - 1;
          break;
        case Format::TL:
          s.pos_ = s.pos_ > op.w ? s.pos_ - op.w : 0;
          break;
        case Format::SLASH:
          new_record(s);
          break;
        case Format::DOLLAR:
          f.no_advance = true;
          break;
        case Format::BN:
        case Format::BZ:
          f.blank_zero = op.kind == Format::BZ;
          break;
        case Format::SP:
        case Format::SS:
          f.plus = op.kind == Format::SP;
          break;
        case Format::OPEN:
          f.stack_pc[f.depth] = f.pc;
          f.stack_left[f.depth] = op.repeat;
          ++f.depth;
          break;
      }
      ++f.pc;
    }
  }

  static void new_record(Stmt& s) {
    if (s.reading_) {
      load_record(s);
    } else {
      // A slash may come before anything has been put, so the current record is made to exist
      // first and can be written even when empty.
      if (!s.have_record_) start_record(s);
      emit_record(s, true);
      start_record(s);
    }
  }

  // The next data descriptor for a text item: A or G (else IO_FORMAT).
  static const Format::Op* text_op(Stmt& s) {
    const Format::Op* op = next_data(s, false);
    if (op && op->kind != Format::A && op->kind != Format::G) {
      fail(s, IO_FORMAT);
      return nullptr;
    }
    return op;
  }

  // ---- output items -------------------------------------------------------

  static void out_int(Stmt& s, int v) {
    if (!begin_item(s)) return;
    char buf[ne::BUF];
    switch (s.kind_) {
      case K::List:
        put_chars(s, buf, ne::list_int(v, buf));
        return;
      case K::Unformatted:
        s.unit_->out.append(reinterpret_cast<const char*>(&v), 4);
        return;
      case K::Formatted: {
        const Format::Op* op = next_data(s, false);
        if (!op) return;
        if (op->kind == Format::I || op->kind == Format::G) {
          int m = op->kind == Format::I ? op->d : -1;
          put_field(s, buf, ne::edit_int(v, op->w, m, s.fs_.plus, buf), op->w);
        } else if (op->kind == Format::L) {
          put_field(s, v ? "T" : "F", 1, op->w);
        } else {
          fail(s, IO_FORMAT);
        }
        return;
      }
    }
  }

  static void out_real(Stmt& s, double v, bool dbl) {
    if (!begin_item(s)) return;
    char buf[ne::BUF];
    switch (s.kind_) {
      case K::List:
        put_chars(s, buf, dbl ? ne::list_real(v, 15, 24, buf) : ne::list_real(v, 6, 15, buf));
        return;
      case K::Unformatted:
        if (dbl) {
          s.unit_->out.append(reinterpret_cast<const char*>(&v), 8);
        } else {
          // The value was widened from a float by the caller, so narrowing it again restores the
          // same value and stores 4 bytes instead of 8.
          float f = (float)v;
          s.unit_->out.append(reinterpret_cast<const char*>(&f), 4);
        }
        return;
      case K::Formatted: {
        const Format::Op* op = next_data(s, false);
        if (!op) return;
        bool plus = s.fs_.plus;
        int n;
        switch (op->kind) {
          case Format::F: n = ne::edit_f(v, op->w, op->d, plus, buf); break;
          case Format::E: n = ne::edit_e(v, op->w, op->d, op->e, 'E', plus, buf); break;
          case Format::D: n = ne::edit_e(v, op->w, op->d, -1, 'D', plus, buf); break;
          case Format::G: n = ne::edit_g(v, op->w, op->d, op->e, plus, buf); break;
          default:
            fail(s, IO_FORMAT);
            return;
        }
        put_field(s, buf, n, op->w);
        return;
      }
    }
  }

  static void out_text(Stmt& s, const char* p, int n) {
    if (!begin_item(s)) return;
    switch (s.kind_) {
      case K::List:
        put_chars(s, p, n);
        return;
      case K::Unformatted:
        s.unit_->out.append(p, n);
        return;
      case K::Formatted: {
        const Format::Op* op = text_op(s);
        if (!op) return;
        // Without a width the field is as long as the text. With one, AB under A5 becomes three
        // blanks and AB, while HELLO under A3 keeps its first three characters, HEL.
        int w = op->w < 0 ? n : op->w;
        if (w > n) {
          put_fill(s, ' ', w - n);
          put_chars(s, p, n);
        } else {
          put_chars(s, p, w);
        }
        return;
      }
    }
  }

  // ---- input items --------------------------------------------------------

  // Unformatted: the next n bytes of the record.
  static const char* take_bytes(Stmt& s, int n) {
    // The cursor stays put on failure. Reading fewer bytes than the record holds is allowed, and
    // the rest is dropped when the statement ends.
    if (s.pos_ + n > s.rlen_) {
      fail(s, IO_READ);  // the record holds fewer values than the list asks for
      return nullptr;
    }
    const char* p = s.rdata_ + s.pos_;
    s.pos_ += n;
    return p;
  }

  // Formatted: the characters of a field of w columns at the cursor (those
  // past the record's end count as blanks and are not returned).
  static const char* take_field(Stmt& s, int w, int* n) {
    // The cursor moves by the full width even beyond the record. With 10 characters, the cursor at
    // 8 and a width of 5, two characters are returned and the cursor goes to 13; the next field
    // then gets none. The returned pointer is held at the record's end in that case.
    int avail = s.rlen_ - s.pos_;
    if (avail < 0) avail = 0;
    *n = w < avail ? w : avail;
    const char* p = s.rdata_ + (s.pos_ < s.rlen_ ? s.pos_ : s.rlen_);
    s.pos_ += w;
    return p;
  }

  // The carriage return counts as a blank so that one left at the end of a record does not become
  // part of the last value.
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  // Takes at most one comma after a value. In 1,,2 the first comma goes with the 1, and the second
  // is left for list_next to report as a null value.
  static void skip_separator(Stmt& s) {
    while (s.pos_ < s.rlen_ && is_blank(s.rdata_[s.pos_])) ++s.pos_;
    if (s.pos_ < s.rlen_ && s.rdata_[s.pos_] == ',') ++s.pos_;
  }

  // List-directed: the next value of the input for an item. False when the
  // item gets none and stays unchanged: a null value, the list ended by a
  // slash, or a failure (the status is then set).
  static bool list_next(Stmt& s, const char** tok, int* len, bool* quoted) {
    *quoted = false;
    // The order matters: a slash ends the list for good, then pending nulls and repeats are used
    // up, and only then is the record read further. A repeated value is kept as an offset into the
    // record, which stays valid because no new record is loaded while repeats are left.
    if (s.list_done_) return false;
    if (s.null_repeat_ > 0) {
      --s.null_repeat_;
      return false;
    }
    if (s.list_repeat_ > 0) {
      --s.list_repeat_;
      *tok = s.rdata_ + s.rep_start_;
      *len = s.rep_len_;
      *quoted = s.rep_quoted_;
      return true;
    }
    for (;;) {
      if (!s.have_record_ && !load_record(s)) return false;
      while (s.pos_ < s.rlen_ && is_blank(s.rdata_[s.pos_])) ++s.pos_;
      if (s.pos_ >= s.rlen_) {
        // Blank records are passed over in this way until a value is found or load_record fails,
        // for example with IO_END.
        s.have_record_ = false;  // a record end separates values
        continue;
      }
      char c = s.rdata_[s.pos_];
      if (c == ',') {
        ++s.pos_;
        return false;
      }
      if (c == '/') {
        // The slash is not stepped over; the flag alone makes each later item of the statement
        // keep its value.
        s.list_done_ = true;
        return false;
      }
      if (c == '\'' || c == '"') {
        quoted_token(s, c, tok, len);
        *quoted = true;
        skip_separator(s);
        return true;
      }
      int start = s.pos_;
      while (s.pos_ < s.rlen_) {
        char d = s.rdata_[s.pos_];
        if (is_blank(d) || d == ',' || d == '/') break;
        ++s.pos_;
      }
      int n = s.pos_ - start;
      // r*value and r*
      int star = -1;
      // Only an asterisk preceded by nothing but digits marks a repeat. The scan stops at the
      // first other character, so -3*5 is handed on whole as an ordinary value.
      for (int i = 0; i < n; ++i) {
        char d = s.rdata_[start + i];
        if (d == '*') {
          star = i;
          break;
        }
        if (d < '0' || d > '9') break;
      }
      if (star > 0) {
        // A count that does not fit an int is an input error, not a cue
        // to read something else.
        long r = 0;
        for (int i = 0; i < star && r <= INT_MAX; ++i) r = r * 10 + (s.rdata_[start + i] - '0');
        // A count of zero is refused too, so 0*5 is an input error.
        if (r < 1 || r > INT_MAX) {
          fail(s, IO_READ);
          return false;
        }
        if (star + 1 == n) {
          // The current item takes the first null, so 3* leaves this item and the next two
          // unchanged.
          s.null_repeat_ = (int)r - 1;
          skip_separator(s);
          return false;
        }
        // For 2*7 at the start of a record, this item gets the 7 now and one repeat remains, with
        // rep_start_ at 2 and rep_len_ at 1.
        s.list_repeat_ = (int)r - 1;
        s.rep_start_ = start + star + 1;
        s.rep_len_ = n - star - 1;
        s.rep_quoted_ = false;
        char q = s.rdata_[s.rep_start_];
        if (q == '\'' || q == '"') {
          // The scan above stopped at the first blank, comma or slash, which may lie inside the
          // quotes, as in 2*'A B'. The cursor goes back to the quote so that the whole text is
          // taken again as one token.
          s.pos_ = s.rep_start_;
          quoted_token(s, q, tok, len);
          s.rep_start_ = (int)(*tok - s.rdata_);
          s.rep_len_ = *len;
          s.rep_quoted_ = true;
          *quoted = true;
          skip_separator(s);
          return true;
        }
        *tok = s.rdata_ + s.rep_start_;
        *len = s.rep_len_;
        skip_separator(s);
        return true;
      }
      *tok = s.rdata_ + start;
      *len = n;
      skip_separator(s);
      return true;
    }
  }

  // A quoted text starting at the cursor; the token keeps doubled quotes.
  static void quoted_token(Stmt& s, char q, const char** tok, int* len) {
    // The token excludes the enclosing quotes, so two quotes with nothing between them give an
    // empty text. A text without a closing quote ends with the record and is not continued on the
    // next one.
    int start = ++s.pos_;
    while (s.pos_ < s.rlen_) {
      if (s.rdata_[s.pos_] == q) {
        if (s.pos_ + 1 < s.rlen_ && s.rdata_[s.pos_ + 1] == q) {
          s.pos_ += 2;
          continue;
        }
        break;
      }
      ++s.pos_;
    }
    *tok = s.rdata_ + start;
    *len = s.pos_ - start;
    if (s.pos_ < s.rlen_) ++s.pos_;  // the closing quote
  }

  // Fills the field exactly: a longer text is cut at its length and a shorter one padded, so an
  // empty token gives all blanks. For a quoted token a doubled quote is stored once, it''s
  // becoming it's.
  static void copy_text(Field f, const char* p, int n, bool quoted) {
    int k = 0;
    for (int i = 0; i < n && k < f.len; ++i) {
      char c = p[i];
      if (quoted && (c == '\'' || c == '"') && i + 1 < n && p[i + 1] == c) ++i;
      f.text[k++] = c;
    }
    if (k < f.len) std::memset(f.text + k, ' ', f.len - k);
  }

  template <class T>
  static void in_number(Stmt& s, T& v) {
    if (!begin_item(s)) return;
    constexpr bool is_int = std::is_same_v<T, int>;
    switch (s.kind_) {
      case K::List: {
        const char* tok;
        int len;
        bool quoted;
        if (!list_next(s, &tok, &len, &quoted)) return;
        bool ok;
        // A quoted value is not accepted for a number, even when it contains digits.
        if (quoted) ok = false;
        else if constexpr (is_int) ok = ne::read_int(tok, len, false, &v);
        else ok = ne::read_real(tok, len, 0, false, &v);
        if (!ok) fail(s, IO_READ);
        return;
      }
      case K::Unformatted: {
        const char* p = take_bytes(s, sizeof(T));
        if (p) std::memcpy(&v, p, sizeof(T));
        return;
      }
      case K::Formatted: {
        const Format::Op* op = next_data(s, false);
        if (!op) return;
        int n;
        bool ok;
        if constexpr (is_int) {
          // An integer may be read as a logical value. After blanks and an optional period only
          // the first letter counts, so .TRUE. and T both store 1; a field with neither T nor F,
          // including an empty one, fails.
          if (op->kind == Format::L) {
            const char* p = take_field(s, op->w, &n);
            int i = 0;
            while (i < n && p[i] == ' ') ++i;
            if (i < n && p[i] == '.') ++i;
            if (i < n && (p[i] == 'T' || p[i] == 't')) v = 1;
            else if (i < n && (p[i] == 'F' || p[i] == 'f')) v = 0;
            else fail(s, IO_READ);
            return;
          }
          if (op->kind != Format::I && op->kind != Format::G) {
            fail(s, IO_FORMAT);
            return;
          }
          const char* p = take_field(s, op->w, &n);
          ok = ne::read_int(p, n, s.fs_.blank_zero, &v);
        } else {
          if (op->kind != Format::F && op->kind != Format::E && op->kind != Format::D &&
              op->kind != Format::G) {
            fail(s, IO_FORMAT);
            return;
          }
          const char* p = take_field(s, op->w, &n);
          ok = ne::read_real(p, n, op->d, s.fs_.blank_zero, &v);
        }
        if (!ok) fail(s, IO_READ);
        return;
      }
    }
  }

  static void in_text(Stmt& s, Field f) {
    if (!begin_item(s)) return;
    // Checked before any input is taken for the item, as the copies below rely on a real
    // destination and a length that is not negative.
    if (!f.text || f.len < 0) {
      fail(s, IO_BADSPEC);
      return;
    }
    switch (s.kind_) {
      case K::List: {
        const char* tok;
        int len;
        bool quoted;
        if (!list_next(s, &tok, &len, &quoted)) return;
        copy_text(f, tok, len, quoted);
        return;
      }
      case K::Unformatted: {
        const char* p = take_bytes(s, f.len);
        if (p) std::memcpy(f.text, p, f.len);
        return;
      }
      case K::Formatted: {
        const Format::Op* op = text_op(s);
        if (!op) return;
        int w = op->w < 0 ? f.len : op->w;
        int n;
        const char* p = take_field(s, w, &n);
        // A field wider than the text gives its rightmost characters;
        // a narrower one is padded with blanks.
        if (w > f.len) {
          // For A5 into a text of 3, skip is 2 and ABCDE gives CDE. If the record ends after ABCD,
          // two characters remain and the text becomes CD and a blank; if it ends within the
          // skipped part, the text is all blanks.
          int skip = w - f.len;
          int have = n - skip;
          if (have < 0) have = 0;
          copy_text(f, have > 0 ? p + skip : p, have, false);
        } else {
          copy_text(f, p, n, false);
        }
        return;
      }
    }
  }

  // ---- ending ---------------------------------------------------------------

  static int finish(Stmt& s) {
    // Makes finishing repeatable: after end() the destructor finds the statement ended and neither
    // transfers nor reports anything again.
    if (s.ended_) return s.status_;
    if (s.status_ == IO_OK) {
      if (s.reading_) {
        // A read without items still consumes one record. The trailing format pass that follows
        // can load more, one for each slash it meets.
        if (!s.have_record_ && (s.kind_ != K::List || s.items_ == 0)) load_record(s);
        if (s.kind_ == K::Formatted) next_data(s, true);
      } else {
        if (!s.have_record_) start_record(s);
        bool advance = true;
        if (s.kind_ == K::Formatted) {
          // Puts the literals and control descriptors that follow the last item, up to the next
          // data descriptor, colon or format end. It must run before no_advance is read, because a
          // trailing dollar descriptor is only met here.
          next_data(s, true);
          advance = !s.fs_.no_advance;
        }
        // A direct unformatted record longer than the unit's record length is turned into a
        // failure first, so emit_record writes none of it.
        if (s.kind_ == K::Unformatted && s.rec_ && s.unit_ && (int)s.unit_->out.size() > s.unit_->recl)
          fail(s, IO_WRITE);
        emit_record(s, advance);
      }
    }
    s.ended_ = true;
    return s.status_;
  }

  static Stmt make(int unit, K kind, bool reading, const Format* fmt, bool direct, int rec) {
    // Problems with the unit, its mode or the format do not stop the program here. They become the
    // statement's starting status, so the items are skipped and the caller can still branch on the
    // failure through end().
    int st = IO_OK;
    Unit* u = unit_for(unit, &st);
    if (u) {
      if ((u->form == Form::Unformatted) != (kind == K::Unformatted)) st = IO_MODE;
      else if ((u->access == Access::Direct) != direct) st = IO_MODE;
      else if (!reading && u->readonly) st = IO_MODE;
      else if (direct && rec < 1) st = IO_RECNUM;
    }
    if (st == IO_OK && fmt && !fmt->ok()) st = IO_FORMAT;
    // A Stmt cannot be copied, so it is built directly in the caller's place. This matters because
    // its destructor ends the statement. Sequential statements carry record number 0, which is why
    // a direct one needs at least 1.
    return Stmt(u, unit, kind, reading, fmt, direct ? rec : 0, st);
  }
};

// ---- Stmt -------------------------------------------------------------------

Stmt::Stmt(Unit* u, int unit_number, Kind kind, bool reading, const Format* fmt, int rec, int status)
    : unit_(u), unit_number_(unit_number), fmt_(fmt), rec_(rec), status_(status), kind_(kind),
      reading_(reading) {}

Stmt::Stmt(const Internal& in, Kind kind, bool reading, const Format* fmt)
    : itext_(in.text), ilen_(in.len), irecords_(in.records), fmt_(fmt), kind_(kind),
      reading_(reading), internal_(true) {
  // A length of 0 is accepted, but such a record has no room and fails with IO_WRITE at the first
  // character put.
  if (!in.text || in.len < 0 || in.records < 1) status_ = IO_BADSPEC;
  else if (fmt && !fmt->ok()) status_ = IO_FORMAT;
}

// Completes a statement whose end() was not called. For an unnamed statement this happens at the
// end of the full expression, after its last item.
Stmt::~Stmt() {
  if (!ended_) {
    StmtAccess::finish(*this);
    if (status_ != IO_OK) StmtAccess::stop(*this);
  }
}

int Stmt::end(Catch c) {
  int st = StmtAccess::finish(*this);
  // EndOnly lets the caller see IO_END and ErrorOnly the positive statuses. Anything else that is
  // not IO_OK ends the process, so a status returned from here is one the caller asked to handle.
  bool caught = st == IO_OK || c == Catch::All || (c == Catch::EndOnly && st == IO_END) ||
                (c == Catch::ErrorOnly && st > 0);
  if (!caught) StmtAccess::stop(*this);
  return st;
}

Stmt& Stmt::operator<<(int v) {
  StmtAccess::out_int(*this, v);
  return *this;
}
Stmt& Stmt::operator<<(float v) {
  StmtAccess::out_real(*this, v, false);
  return *this;
}
Stmt& Stmt::operator<<(double v) {
  StmtAccess::out_real(*this, v, true);
  return *this;
}
Stmt& Stmt::operator<<(char c) {
  StmtAccess::out_text(*this, &c, 1);
  return *this;
}
Stmt& Stmt::operator<<(const char* s) {
  // A null pointer counts as an empty text. It is still an item and uses up a descriptor, so under
  // A5 it gives five blanks.
  StmtAccess::out_text(*this, s ? s : "", s ? (int)std::strlen(s) : 0);
  return *this;
}
Stmt& Stmt::operator<<(std::string_view s) {
  StmtAccess::out_text(*this, s.data(), (int)s.size());
  return *this;
}
// Each element is an item of its own with its own descriptor, so an array may run through several
// records of a format. An empty span transfers nothing.
Stmt& Stmt::put(std::span<const int> v) {
  for (int x : v) StmtAccess::out_int(*this, x);
  return *this;
}
Stmt& Stmt::put(std::span<const float> v) {
  for (float x : v) StmtAccess::out_real(*this, x, false);
  return *this;
}
Stmt& Stmt::put(std::span<const double> v) {
  for (double x : v) StmtAccess::out_real(*this, x, true);
  return *this;
}

Stmt& Stmt::operator>>(int& v) {
  StmtAccess::in_number(*this, v);
  return *this;
}
Stmt& Stmt::operator>>(float& v) {
  StmtAccess::in_number(*this, v);
  return *this;
}
Stmt& Stmt::operator>>(double& v) {
  StmtAccess::in_number(*this, v);
  return *this;
}
Stmt& Stmt::operator>>(Field f) {
  StmtAccess::in_text(*this, f);
  return *this;
}
// Elements are filled in order; once one fails, those after it are left untouched.
Stmt& Stmt::get(std::span<int> v) {
  for (int& x : v) StmtAccess::in_number(*this, x);
  return *this;
}
Stmt& Stmt::get(std::span<float> v) {
  for (float& x : v) StmtAccess::in_number(*this, x);
  return *this;
}
Stmt& Stmt::get(std::span<double> v) {
  for (double& x : v) StmtAccess::in_number(*this, x);
  return *this;
}

// ---- factories ----------------------------------------------------------------

using K = Stmt::Kind;

Stmt write(int unit) { return StmtAccess::make(unit, K::List, false, nullptr, false, 0); }
Stmt read(int unit) { return StmtAccess::make(unit, K::List, true, nullptr, false, 0); }
// The statement keeps a pointer to the format, which must outlive it. A temporary format in the
// same full expression does, but a statement stored in a variable needs a format that lasts as
// long.
Stmt write(int unit, const Format& fmt) {
  return StmtAccess::make(unit, K::Formatted, false, &fmt, false, 0);
}
Stmt read(int unit, const Format& fmt) {
  return StmtAccess::make(unit, K::Formatted, true, &fmt, false, 0);
}
Stmt write_unf(int unit) { return StmtAccess::make(unit, K::Unformatted, false, nullptr, false, 0); }
Stmt read_unf(int unit) { return StmtAccess::make(unit, K::Unformatted, true, nullptr, false, 0); }
Stmt write(int unit, const Format& fmt, int rec) {
  return StmtAccess::make(unit, K::Formatted, false, &fmt, true, rec);
}
Stmt read(int unit, const Format& fmt, int rec) {
  return StmtAccess::make(unit, K::Formatted, true, &fmt, true, rec);
}
Stmt write_unf(int unit, int rec) {
  return StmtAccess::make(unit, K::Unformatted, false, nullptr, true, rec);
}
Stmt read_unf(int unit, int rec) {
  return StmtAccess::make(unit, K::Unformatted, true, nullptr, true, rec);
}

// Only the address and sizes are taken from the Internal object, so it may be a temporary, but the
// text it points to must stay in place until the statement ends.
Stmt write(const Internal& in) { return Stmt(in, K::List, false, nullptr); }
Stmt read(const Internal& in) { return Stmt(in, K::List, true, nullptr); }
Stmt write(const Internal& in, const Format& fmt) { return Stmt(in, K::Formatted, false, &fmt); }
Stmt read(const Internal& in, const Format& fmt) { return Stmt(in, K::Formatted, true, &fmt); }

// These use the same conversions and widths as out_int and out_real, and have to change together
// with them to keep matching list-directed records.
int list_render(int v, char* out) { return numedit::list_int(v, out); }
int list_render(float v, char* out) { return numedit::list_real(v, 6, 15, out); }
int list_render(double v, char* out) { return numedit::list_real(v, 15, 24, out); }

}  // namespace recio
