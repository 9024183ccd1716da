// Parsing of format texts into a flat list of edit operations.
#include "recio/format.h"

#include <cctype>

namespace recio {

namespace {

// Recursive descent over a null-terminated text that starts just after the format's first
// parenthesis. ops and pool belong to the Format being built and are appended to directly, so a
// failed parse leaves partial results there.
struct Parser {
  const char* s;
  size_t i = 0;
  std::vector<Format::Op>& ops;
  std::string& pool;
  std::string err;
  // Index in ops of the latest OPEN at depth 0, or -1; the constructor turns it into the reversion
  // point.
  int last_top_group = -1;
  bool has_data = false;

  Parser(const char* text, std::vector<Format::Op>& o, std::string& p) : s(text), ops(o), pool(p) {}

  void skip_blanks() {
    while (s[i] == ' ' || s[i] == '\t') ++i;
  }
  bool digit() const { return s[i] >= '0' && s[i] <= '9'; }
  // A number, or -1 when there is none. Limits to keep the transfers sane.
  int number() {
    // Blanks between digits are skipped too, so "1 2" reads as 12.
    skip_blanks();
    if (!digit()) return -1;
    long v = 0;
    while (digit()) {
      v = v * 10 + (s[i] - '0');
      // Clamping inside the loop keeps v small enough for the next multiplication and for the cast
      // to int.
      if (v > 100000) v = 100000;
      ++i;
      skip_blanks();
    }
    return (int)v;
  }
  char up() const { return (char)std::toupper((unsigned char)s[i]); }

  bool fail(const char* what) {
    // The first message is kept. Position 1 is the character after the format's first parenthesis.
    if (err.empty()) err = std::string(what) + " at position " + std::to_string(i + 1);
    return false;
  }

  void push(Format::Kind k, int repeat = 1, int w = -1, int d = -1, int e = -1, int ref = 0,
            int len = 0) {
    ops.push_back(Format::Op{k, repeat, w, d, e, ref, len});
  }

  // Expects s[i] at the opening quote q. A doubled quote inside the text stands for one quote
  // character.
  bool literal(char q, int repeat) {
    ++i;
    int start = (int)pool.size();
    for (;;) {
      if (s[i] == '\0') return fail("unterminated literal");
      if (s[i] == q) {
        if (s[i + 1] == q) {
          pool.push_back(q);
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      pool.push_back(s[i++]);
    }
    int len = (int)pool.size() - start;
    // The text is stored once and shared: 3'ab' gives three LIT operations with the same offset
    // and length 2. A missing or zero count gives one.
    for (int r = 0; r < (repeat < 1 ? 1 : repeat); ++r) push(Format::LIT, 1, -1, -1, -1, start, len);
    return true;
  }

  // The list inside one pair of parentheses; s[i] is just after "(".
  bool list(int depth) {
    // The outermost list has depth 0, so 15 levels of groups inside it pass; the limit also bounds
    // the recursion.
    if (depth > 15) return fail("groups nested too deeply");
    bool need_sep = false;
    for (;;) {
      skip_blanks();
      char c = s[i];
      if (c == '\0') return fail("missing closing parenthesis");
      if (c == ')') {
        ++i;
        return true;
      }
      if (c == ',') {
        ++i;
        need_sep = false;
        continue;
      }
      if (c == '/') {
        ++i;
        push(Format::SLASH);
        need_sep = false;
        continue;
      }
      if (c == ':') {
        ++i;
        push(Format::COLON);
        need_sep = false;
        continue;
      }
      if (c == '$' || c == '\\') {
        ++i;
        push(Format::DOLLAR);
        need_sep = false;
        continue;
      }
      (void)need_sep;
      // Remembered so that an unknown descriptor is reported at its repeat count: in "3Z5" the
      // error points at the 3.
      size_t at = i;
      int rep = number();
      // A signed number can only be a scale factor, which is not supported.
      c = s[i];
      if (c == '-' || c == '+') return fail("scale factors are not supported");
      if (c == '/') {
        ++i;
        for (int r = 0; r < (rep < 1 ? 1 : rep); ++r) push(Format::SLASH);
        continue;
      }
      if (c == '(') {
        ++i;
        int open = (int)ops.size();
        push(Format::OPEN, rep < 0 ? 1 : rep);
        if (rep == 0) return fail("zero repeat count");
        if (depth == 0) last_top_group = open;
        if (!list(depth + 1)) return false;
        push(Format::CLOSE, 1, -1, -1, -1, open);
        continue;
      }
      if (c == '\'' || c == '"') {
        if (!literal(c, rep)) return false;
        continue;
      }
      char u = up();
      if (u == 'H') {
        if (rep < 1) return fail("H without a count");
        ++i;
        int start = (int)pool.size();
        // The counted characters are copied raw, so separators, quotes and parentheses lose their
        // meaning: 3Ha,b yields the text "a,b".
        for (int k = 0; k < rep; ++k) {
          if (s[i] == '\0') return fail("H text too short");
          pool.push_back(s[i++]);
        }
        push(Format::LIT, 1, -1, -1, -1, start, rep);
        continue;
      }
      if (u == 'X') {
        ++i;
        // The count goes into w rather than repeat: 5X is one operation with w 5.
        push(Format::X, 1, rep < 0 ? 1 : rep);
        continue;
      }
      if (u == 'P') return fail("scale factors are not supported");
      if (u == 'T') {
        ++i;
        Format::Kind k = Format::T;
        if (up() == 'L') {
          k = Format::TL;
          ++i;
        } else if (up() == 'R') {
          k = Format::TR;
          ++i;
        }
        int n = number();
        // TL and TR accept a distance of 0, while T needs a column of at least 1.
        if (n < 0 || (k == Format::T && n < 1)) return fail("T without a position");
        push(k, 1, n);
        continue;
      }
      if (u == 'B') {
        ++i;
        char v = up();
        if (v == 'N') push(Format::BN);
        else if (v == 'Z') push(Format::BZ);
        else return fail("unknown edit descriptor");
        ++i;
        continue;
      }
      if (u == 'S') {
        ++i;
        if (up() == 'P') {
          ++i;
          push(Format::SP);
        } else {
          if (up() == 'S') ++i;
          push(Format::SS);
        }
        continue;
      }
      Format::Kind k;
      switch (u) {
        case 'I': k = Format::I; break;
        case 'F': k = Format::F; break;
        case 'E': k = Format::E; break;
        case 'D': k = Format::D; break;
        case 'G': k = Format::G; break;
        case 'A': k = Format::A; break;
        case 'L': k = Format::L; break;
        default:
          i = at;
          return fail("unknown edit descriptor");
      }
      ++i;
      if (rep == 0) return fail("zero repeat count");
      // The width and the parts after it fill w, d and e in turn: E12.4E3 gives 12, 4 and 3. For
      // I, d holds the minimum digits, as in I6.3.
      int w = number();
      int d = -1, e = -1;
      skip_blanks();
      if (s[i] == '.') {
        ++i;
        d = number();
        if (d < 0) return fail("missing digits after the point");
      }
      skip_blanks();
      if ((k == Format::E || k == Format::G) && up() == 'E') {
        ++i;
        e = number();
        if (e < 1) return fail("missing exponent width");
      }
      // Only A may leave out its width; w then stays -1.
      if (k != Format::A && w < 1) return fail("missing field width");
      if (k == Format::A && w == 0) return fail("zero field width");
      if ((k == Format::F || k == Format::E || k == Format::D || k == Format::G) && d < 0)
        return fail("missing decimals");
      if ((k == Format::A || k == Format::L) && d >= 0) return fail("decimals on A or L");
      if (d > 200) return fail("too many decimals");
      push(k, rep < 0 ? 1 : rep, w, d, e);
      has_data = true;
    }
  }
};

}  // namespace

// ok_ is set at the very end, so each early return leaves the format unusable with error_ filled.
// A null text is treated as an empty one and fails at the parenthesis check.
Format::Format(const char* text) {
  source_ = text ? text : "";
  const char* s = source_.c_str();
  size_t i = 0;
  while (s[i] == ' ' || s[i] == '\t') ++i;
  if (s[i] != '(') {
    error_ = "format does not begin with a parenthesis";
    return;
  }
  // p.i counts from this pointer, which is why the search for trailing text below adds i + 1
  // again.
  Parser p(s + i + 1, ops_, pool_);
  if (!p.list(0)) {
    error_ = p.err;
    ops_.clear();
    return;
  }
  const char* rest = s + i + 1 + p.i;
  while (*rest == ' ' || *rest == '\t') ++rest;
  if (*rest != '\0') {
    error_ = "text after the format's last parenthesis";
    ops_.clear();
    return;
  }
  ops_.push_back(Op{END, 1, -1, -1, -1, 0, 0});
  // Points at the OPEN, so the group's repeat count applies again on reversion. In (I3,2(F5.1))
  // that is index 1; without a group the format restarts at 0.
  reversion_ = p.last_top_group < 0 ? 0 : p.last_top_group;
  has_data_ = p.has_data;
  // Relies on the order of Kind: the data descriptors come first and L is the last of them.
  for (size_t k = (size_t)reversion_; k < ops_.size(); ++k)
    if (ops_[k].kind <= L) reverts_to_data_ = true;
  ok_ = true;
}

}  // namespace recio
