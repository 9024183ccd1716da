// Format texts of the formatted transfers, parsed once and reused:
//   static const recio::Format f("(3F10.3,I6)");
// Edit descriptors: Iw[.m], Fw.d, Ew.d[Ee], Dw.d, Gw.d[Ee], A[w], Lw, nX,
// Tn, TLn, TRn, quoted literals ('..' or ".."), nHtext, "/", ":", "$" or
// "\" (no record end after the statement), BN, BZ, S, SP, SS, repeat counts
// and groups with a repeat count. Letters are accepted in either case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recio {

class Format {
 public:
  enum Kind : std::uint8_t {
    I, F, E, D, G, A, L,        // data edit descriptors
    LIT,                        // literal text (offset/length into text_)
    X, T, TL, TR,               // positioning
    SLASH, COLON, DOLLAR,       // record control
    BN, BZ, SP, SS,             // switches (S resets the sign switch like SS)
    OPEN, CLOSE,                // group with repeat; CLOSE refers to its OPEN
    END                         // the format's last parenthesis
  };
  struct Op {
    Kind kind;
    int repeat;   // repeat count (data descriptors, slashes, groups)
    int w;        // field width (-1: none given, for A)
    int d;        // decimals / minimum digits (-1: none)
    int e;        // exponent digits (-1: none)
    int ref;      // LIT: offset into the literal pool; CLOSE: index of its OPEN
    int len;      // LIT: length
  };

  Format() = default;
  explicit Format(const char* text);
  explicit Format(const std::string& text) : Format(text.c_str()) {}

  // False when the text could not be parsed; a statement that uses such a
  // format fails with IO_FORMAT. error() tells what was wrong.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& text() const { return source_; }

  // Parsed form, for the transfer code.
  const std::vector<Op>& ops() const { return ops_; }
  const char* literal(const Op& op) const { return pool_.data() + op.ref; }
  int reversion() const { return reversion_; }   // index where the format restarts
  bool has_data() const { return has_data_; }
  // True when the part the format restarts at holds a data descriptor (a
  // list that outlasts the format can only go on then).
  bool reverts_to_data() const { return reverts_to_data_; }

 private:
  std::vector<Op> ops_;
  std::string pool_;
  std::string source_;
  std::string error_;
  int reversion_ = 0;
  bool ok_ = false;
  bool has_data_ = false;
  bool reverts_to_data_ = false;
};

}  // namespace recio
