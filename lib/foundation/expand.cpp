// Name expansion of variable and path list references, and the separator
// normalisation of file names.
#include "foundation/expand.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "foundation/environ.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"

static const char sccs_id[] = "@(#) expand 1.1 TALVOR";

namespace {

bool is_sep_char(char c) { return c == '/' || c == '\\'; }

// Affects only the wording of the report for a "$$" that does not fit, not the result or the
// status.
bool g_windowed_reports = false;  // expand_windowed_reports

// Characters that end a bare name after "$" (kind '$') or "?" (kind '?').
bool ends_name(char kind, char c) {
  // Its own mark ends a bare name, so "$A$B" is two references. The other kind's mark does not: in
  // "$A?B" the name is "A?B".
  if (c == kind) return true;
  switch (c) {
    case '/': case '\\': case ' ': case '.': case ',': case ';':
    case '{': case '(': case ')': case '}':
      return true;
    default:
      return false;
  }
}

// Messages name the source text; sources longer than 80 characters use the
// "%80s..." form (which prints them whole, followed by "...").
void report(bool warning, std::string_view src, const char* what) {
  // A view need not end in a NUL, which "%s" requires, hence the copy.
  std::string s(src);
  if (src.size() > 80) {
    if (warning) err_warnf(" expchaine(%80s...) : %s", s.c_str(), what);
    else err_tracef(" expchaine(%80s...) : %s", s.c_str(), what);
  } else {
    if (warning) err_warnf(" expchaine(%s) : %s", s.c_str(), what);
    else err_tracef(" expchaine(%s) : %s", s.c_str(), what);
  }
}

// run copies plain characters and passes each reference to insert, which calls run again when the
// value found holds references itself. One object serves all levels, so an undefined name met at
// any depth shows in the final status.
struct Expander {
  bool undefined = false;  // an undefined reference was replaced somewhere

  // Expands src for a field of len characters: the result holds at most
  // len - 1 characters. Returns 0, WF_SYNTAX, WF_TOOSMALL or WF_NOMEM.
  int run(std::string_view src, int len, int depth, std::string& out) {
    out.clear();
    if (len <= 0) return src.empty() ? WF_OK : WF_TOOSMALL;
    // Counts the characters that may still be added; each append, here or in insert, must lower it
    // by the same amount.
    size_t space = static_cast<size_t>(len) - 1;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
      char c = src[i];
      if (c != '$' && c != '?') {
        if (space == 0) return WF_TOOSMALL;
        out.push_back(c);
        --space;
        ++i;
        continue;
      }
      const char kind = c;
      // "$$" and "??": the plain character.
      if (i + 1 < n && src[i + 1] == kind) {
        if (space == 0) {
          std::string s(src);
          if (kind == '$' && !g_windowed_reports) {
            // The width only pads, it never cuts: a longer source is still printed whole.
            int w = static_cast<int>(src.size() < 80 ? src.size() : 80);
            err_warnf(" expchaine(%*s...) : buffer too small !", w, s.c_str());
          } else {
            report(true, src, "buffer too small !");
          }
          return WF_TOOSMALL;
        }
        out.push_back(kind);
        --space;
        i += 2;
        continue;
      }
      // The name: bracketed or bare.
      std::string name;
      size_t j = i + 1;
      char close = 0;
      if (j < n && src[j] == '(') close = ')';
      else if (j < n && src[j] == '{') close = '}';
      // Brackets admit characters that would end a bare name: "${A.B}" looks up "A.B", while
      // "$A.B" looks up "A" and leaves ".B" as text. The first closing bracket ends the name,
      // without regard to nesting.
      if (close) {
        size_t k = src.find(close, j + 1);
        if (k == std::string_view::npos) {
          report(false, src, "syntax error !");
          return WF_SYNTAX;
        }
        name.assign(src.substr(j + 1, k - j - 1));
        i = k + 1;
      } else {
        size_t k = j;
        while (k < n && !ends_name(kind, src[k])) ++k;
        name.assign(src.substr(j, k - j));
        i = k;
      }

      int st = insert(kind, name, src, space, depth, out);
      if (st != WF_OK) return st;
    }
    return WF_OK;
  }

  // Looks the name up and appends its (expanded) value to out.
  int insert(char kind, const std::string& name, std::string_view src, size_t& space, int depth,
             std::string& out) {
    // The first lookup may build the environment database, and load_environ expands "?ENV" through
    // this same code. The state of an expansion lives in its own Expander, so the two do not mix.
    const char* v = kind == '$' ? getvar(name.c_str()) : getpath(name.c_str());
    std::string value;
    if (v) {
      value = v;
      char origin[512];
      if (kind == '$') var_origin(origin, sizeof origin, name.c_str(), v);
      else path_origin(origin, sizeof origin, name.c_str(), v);
      if (value.size() > 80)
        err_tracef("  - %s = '%80s...' %s", name.c_str(), value.c_str(), origin);
      else
        err_tracef("  - %s = '%s' %s", name.c_str(), value.c_str(), origin);
    } else {
      if (kind == '$') err_warnf("Undefined variable : '$%s'", name.c_str());
      else err_warnf("Undefined path : '?%s'", name.c_str());
      // An undefined name does not stop the expansion: a substitute text goes in and the caller
      // gets WF_UNDEF at the end.
      undefined = true;
      const char* null_pattern = getvar("TVRNULL");
      if (null_pattern) {
        value = null_pattern;
        size_t d = value.find('$');
        // The first "$" of the pattern stands for the name: with TVRNULL set to "<$>", an
        // undefined FOO gives "<FOO>". A further "$" would be expanded below as a reference.
        if (d != std::string::npos) value.replace(d, 1, name);
      } else {
        value = "Undefined_" + name;
      }
    }

    // The unexpanded length is tested, so a value too long as written is refused even if its
    // expansion would fit.
    if (value.size() > space) {
      if (kind == '$') report(false, src, "buffer is too small !");
      else report(true, src, "buffer too small !");
      return WF_TOOSMALL;
    }
    if (value.find_first_of("$?") == std::string::npos) {
      out += value;
      space -= value.size();
      return WF_OK;
    }
    // A variable that refers to itself, such as A = "$A", would otherwise recurse without end.
    if (depth + 1 > EXPAND_MAX_DEPTH) {
      report(true, src, "references nested too deep !");
      return WF_SYNTAX;
    }
    // Inserted text that holds references is expanded again within the
    // space left.
    std::string inner;
    // run keeps one place free of the length it is given, so with 10 places left the nested result
    // may have at most 9 characters, while a plain value may have 10.
    int st = run(value, static_cast<int>(space), depth + 1, inner);
    if (st != WF_OK) {
      if (st == WF_TOOSMALL && kind == '?') report(true, src, "buffer too small !");
      return st;
    }
    out += inner;
    space -= inner.size();
    return WF_OK;
  }
};

// Separator normalisation: every run of "/" and "\" becomes one "/"; a
// "/./" met inside such a run is folded into it.
std::string normalise(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    if (!is_sep_char(s[i])) {
      out.push_back(s[i++]);
      continue;
    }
    out.push_back('/');
    while (i < n && is_sep_char(s[i])) {
      // "a//./b" becomes "a/b". A "/../" is kept, since the character after its first dot is no
      // separator.
      if (i + 2 < n && s[i + 1] == '.' && is_sep_char(s[i + 2])) {
        i += 3;
        continue;
      }
      ++i;
    }
  }
  return out;
}

}  // namespace

int expand_windowed_reports(int flag) {
  int old = g_windowed_reports ? 1 : 0;
  g_windowed_reports = flag != 0;
  return old;
}

void expchaine(char* buffer, int* status, int len) {
  (void)sccs_id;
  *status = WF_OK;
  if (!buffer || len <= 0) return;
  // src points into buffer, so the result is built in out and stored only once run has succeeded.
  // On an error the field keeps its text, which expand_c relies on.
  std::string_view src = textfield::trim_controls(std::string_view(buffer, static_cast<size_t>(len)));
  try {
    Expander ex;
    std::string out;
    int st = ex.run(src, len, 0, out);
    if (st != WF_OK) {
      *status = st;
      return;
    }
    textfield::store(buffer, len, out);  // out holds at most len - 1 characters
    *status = ex.undefined ? WF_UNDEF : WF_OK;
  } catch (const std::bad_alloc&) {
    *status = WF_NOMEM;
  }
}

void expfile(char* buffer, int* status, int len) {
  expchaine(buffer, status, len);
  // WF_UNDEF still leaves an expanded text, so it is normalised too and the status passes through.
  // Normalising must follow expansion: with DIR = "/a/", "$DIR/b" first becomes "/a//b" and then
  // "/a/b".
  if (*status != WF_OK && *status != WF_UNDEF) return;
  try {
    std::string norm =
        normalise(textfield::trim_controls(std::string_view(buffer, static_cast<size_t>(len))));
    if (norm.size() > static_cast<size_t>(len)) {
      *status = WF_TOOSMALL;
      return;
    }
    textfield::store(buffer, len, norm);
  } catch (const std::bad_alloc&) {
    *status = WF_NOMEM;
  }
}

namespace {

// Lets the blank-padded field routines work on a NUL-terminated string: pads it with blanks, runs
// core in place and ends the text again. Trailing blanks of the result are lost.
int expand_c(char* text, int size, void (*core)(char*, int*, int)) {
  if (!text || size <= 0) return WF_TOOSMALL;
  size_t n = strnlen(text, static_cast<size_t>(size));
  std::memset(text + n, ' ', static_cast<size_t>(size) - n);
  int status = WF_OK;
  core(text, &status, size);
  if (status != WF_OK && status != WF_UNDEF) {
    // The field is unchanged: end the original text again.
    if (n < static_cast<size_t>(size)) text[n] = '\0';
    else text[size - 1] = '\0';
    return status;
  }
  size_t m = static_cast<size_t>(size);
  while (m > 0 && text[m - 1] == ' ') --m;
  // Keeps the NUL inside the field.
  if (m >= static_cast<size_t>(size)) m = static_cast<size_t>(size) - 1;
  text[m] = '\0';
  return status;
}

void expand_f(const char* text, int textlen, char* buffer, int buflen, int* status,
              void (*core)(char*, int*, int)) {
  std::string_view src = textfield::view(text, textlen);
  // A source longer than the buffer is refused before anything is written.
  if (!buffer || buflen < 0 || src.size() > static_cast<size_t>(buflen)) {
    *status = WF_TOOSMALL;
    return;
  }
  // memmove allows text and buffer to overlap or to be the same field.
  if (!src.empty()) std::memmove(buffer, src.data(), src.size());
  std::memset(buffer + src.size(), ' ', static_cast<size_t>(buflen) - src.size());
  core(buffer, status, buflen);
}

}  // namespace

int expchaine_c(char* text, int size) { return expand_c(text, size, expchaine); }

int expfile_c(char* text, int size) {
  if (!text || size < 2) return WF_TOOLONG;
  size_t n = strnlen(text, static_cast<size_t>(size));
  // Stricter than expchaine_c: with size 10, a text of 8 characters is accepted and one of 9 gives
  // WF_TOOLONG, unchanged. expand_file in environ.cpp picks its work area by the same margin of
  // two.
  if (n > static_cast<size_t>(size) - 2) return WF_TOOLONG;
  return expand_c(text, size, expfile);
}

void expchaine_f(const char* text, int textlen, char* buffer, int buflen, int* status) {
  expand_f(text, textlen, buffer, buflen, status, expchaine);
}

void expfile_f(const char* text, int textlen, char* buffer, int buflen, int* status) {
  expand_f(text, textlen, buffer, buflen, status, expfile);
}
