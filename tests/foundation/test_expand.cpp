// Name expansion: references, plain characters, undefined names, brackets,
// field fits, re-expansion and separator normalisation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/tvrerr.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

class Expand : public ::testing::Test {
 protected:
  Expand()
      : env_("expand", {"TVRHOME", "ENVPATH", "HOME_T", "TVRNULL", "A", "B", "C", "V", "X", "A?B",
                        "P$QPATH", "SELF", "QPATH", "LOOP1", "LOOP2", "DD", "TVRTMPDIR", "NESTP",
                        "LONGV", "TMP"}),
        home_(env_.root()) {
    tvrtest::put_file(home_ / "config" / "environ.cfg",
                      "[var]\n"
                      "DBVAR = from db   \n"
                      "[path]\n"
                      "DBP = /d1 /d2\n");
    setenv("TVRHOME", home_.c_str(), 1);
    setenv("ENVPATH", (home_ / "config").c_str(), 1);
  }

  // expchaine on a blank-padded field of len characters; returns the text
  // without trailing blanks and checks the last position stays blank.
  static std::string run_field(void (*fn)(char*, int*, int), const std::string& in, int len,
                               int* status) {
    std::string field(static_cast<size_t>(len), ' ');
    field.replace(0, in.size(), in);
    fn(field.data(), status, len);
    EXPECT_EQ(field.size(), static_cast<size_t>(len));
    if (*status == WF_OK || *status == WF_UNDEF) {
      EXPECT_EQ(field.back(), ' ');
    }
    size_t n = field.find_last_not_of(' ');
    return n == std::string::npos ? std::string() : field.substr(0, n + 1);
  }

  tvrtest::ConfigEnv env_;
  fs::path home_;
};

struct Case {
  const char* in;
  const char* chaine;  // expchaine result
  const char* file;    // expfile result
  int status;
};

TEST_F(Expand, ReferenceForms) {
  setenv("HOME_T", "C:\\u", 1);
  setenv("A", "$B/y", 1);
  setenv("B", "b", 1);
  setenv("DD", "x$$y", 1);
  setenv("A?B", "q", 1);
  setenv("P$QPATH", "pp", 1);
  const Case cases[] = {
      {"$HOME_T/x", "C:\\u/x", "C:/u/x", WF_OK},
      {"$(HOME_T)/x", "C:\\u/x", "C:/u/x", WF_OK},
      {"${HOME_T}/x", "C:\\u/x", "C:/u/x", WF_OK},
      {"$$HOME_T", "$HOME_T", "$HOME_T", WF_OK},
      {"?\?TXT", "?TXT", "?TXT", WF_OK},
      {"$A", "b/y", "b/y", WF_OK},         // inserted text expanded again
      {"$DD", "x$y", "x$y", WF_OK},        // "$$" inside a value
      {"$A?B", "q", "q", WF_OK},           // "?" belongs to a "$" name
      {"?P$Q", "pp", "pp", WF_OK},         // "$" belongs to a "?" name
      {"?DBP/f", "/d1 /d2/f", "/d1 /d2/f", WF_OK},
      {"?{DBP}", "/d1 /d2", "/d1 /d2", WF_OK},
      {"?(DBP)", "/d1 /d2", "/d1 /d2", WF_OK},
      {"$DBVAR.", "from db.", "from db.", WF_OK},  // database value, trailing blanks cut
      {"$B.c,$B;$B)", "b.c,b;b)", "b.c,b;b)", WF_OK},
      {"no refs  ", "no refs", "no refs", WF_OK},
      {"\\\\srv//a", "\\\\srv//a", "/srv/a", WF_OK},
      {"a/./b", "a/./b", "a/b", WF_OK},
      {"a//.//b", "a//.//b", "a/b", WF_OK},
      {"a/././b", "a/././b", "a/./b", WF_OK},
      {"a/../b/.", "a/../b/.", "a/../b/.", WF_OK},
  };
  for (const Case& c : cases) {
    int st = 1;
    EXPECT_EQ(run_field(expchaine, c.in, 64, &st), c.chaine) << c.in;
    EXPECT_EQ(st, c.status) << c.in;
    st = 1;
    EXPECT_EQ(run_field(expfile, c.in, 64, &st), c.file) << c.in;
    EXPECT_EQ(st, c.status) << c.in;
  }
  EXPECT_TRUE(env_.warnings().empty());
}

TEST_F(Expand, UndefinedReferencesAreReplacedAndReported) {
  struct U {
    const char* tvrnull;  // nullptr: unset
    const char* in;
    const char* out;
  };
  const U cases[] = {
      {nullptr, "$X/a", "Undefined_X/a"},
      {"<$>", "$X/a", "<X>/a"},
      {"none", "$X/a", "none/a"},
      {nullptr, "ab$", "abUndefined_"},  // a trailing "$" names the empty variable
      {nullptr, "?NOLIST/f", "Undefined_NOLIST/f"},
  };
  for (const U& c : cases) {
    if (c.tvrnull) setenv("TVRNULL", c.tvrnull, 1);
    else unsetenv("TVRNULL");
    env_.clear_messages();
    int st = 0;
    EXPECT_EQ(run_field(expchaine, c.in, 64, &st), c.out) << c.in;
    EXPECT_EQ(st, WF_UNDEF) << c.in;
  }
  ASSERT_FALSE(env_.warnings().empty());
  EXPECT_EQ(env_.warnings().back(), "Undefined path : '?NOLIST'");

  unsetenv("TVRNULL");
  env_.clear_messages();
  int st = 0;
  run_field(expchaine, "$X", 64, &st);
  ASSERT_EQ(env_.warnings().size(), 1u);
  EXPECT_EQ(env_.warnings()[0], "Undefined variable : '$X'");

  // An undefined reference early on stays reported after later ones resolve.
  setenv("A", "$B", 1);
  setenv("B", "b", 1);
  EXPECT_EQ(run_field(expchaine, "$X/$A", 64, &st), "Undefined_X/b");
  EXPECT_EQ(st, WF_UNDEF);
}

TEST_F(Expand, FailuresLeaveTheFieldUnchanged) {
  setenv("V", "123456789", 1);
  struct F {
    const char* in;
    int len;
    int status;
  };
  const F cases[] = {
      {"$(X", 64, WF_SYNTAX},
      {"${X)", 64, WF_SYNTAX},
      {"?(DBP", 64, WF_SYNTAX},
      {"a$V", 10, WF_TOOSMALL},     // value does not fit behind "a"
      {"abcdefghij", 10, WF_TOOSMALL},  // plain text fills the last position
      {"abcdefghi$$", 10, WF_TOOSMALL},
  };
  for (const F& c : cases) {
    std::string field(static_cast<size_t>(c.len), ' ');
    field.replace(0, std::strlen(c.in), c.in);
    std::string before = field;
    int st = 0;
    expchaine(field.data(), &st, c.len);
    EXPECT_EQ(st, c.status) << c.in;
    EXPECT_EQ(field, before) << c.in;
  }
}

TEST_F(Expand, FitAtTheFieldEnd) {
  int st = 1;
  setenv("V", "123456789", 1);  // 9 = L - 1 characters: fits exactly
  EXPECT_EQ(run_field(expchaine, "$V", 10, &st), "123456789");
  EXPECT_EQ(st, WF_OK);
  setenv("V", "1234567890", 1);
  run_field(expchaine, "$V", 10, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
  // Plain text: 9 characters fit a 10-character field, "$$" counts as one.
  EXPECT_EQ(run_field(expchaine, "abcdefg$$h", 10, &st), "abcdefg$h");
  EXPECT_EQ(st, WF_OK);
}

TEST_F(Expand, MessagesNameTheSource) {
  getvar("DBVAR");  // the environment database is loaded before the cases
  const std::string inst = (home_ / "config" / "environ.cfg").string();
  const std::string longsrc = std::string(90, 'z') + "$(X";
  struct M {
    const char* var;  // set to value first (nullptr: nothing)
    const char* value;
    std::string in;
    int len;
    int status;
    bool warning;                   // the sink checked: warnings, else traces
    std::vector<std::string> sent;  // everything that sink received
  };
  const M cases[] = {
      {"HOME_T", "C:/u", "$HOME_T/x", 64, WF_OK, false, {"  - HOME_T = 'C:/u' from environment"}},
      {nullptr, nullptr, "$DBVAR", 64, WF_OK, false,
       {"  - DBVAR = 'from db' from '" + inst + "' line 2"}},
      {nullptr, nullptr, "$(X", 64, WF_SYNTAX, false, {" expchaine($(X) : syntax error !"}},
      // Long sources are printed whole, followed by "...".
      {nullptr, nullptr, longsrc, 128, WF_SYNTAX, false,
       {" expchaine(" + longsrc + "...) : syntax error !"}},
      // "$$" and "??" with no room left behind an insertion that filled it.
      {"V", "123456789", "$V$$", 10, WF_TOOSMALL, true, {" expchaine($V$$...) : buffer too small !"}},
      {"QPATH", "123456789", "?Q?\?", 10, WF_TOOSMALL, true,
       {" expchaine(?Q?\?) : buffer too small !"}},
      // An insertion that does not fit: traced after "$", a warning after "?".
      {"V", "1234567890", "$V", 10, WF_TOOSMALL, false,
       {"  - V = '1234567890' from environment", " expchaine($V) : buffer is too small !"}},
      {"QPATH", "1234567890", "?Q", 10, WF_TOOSMALL, true, {" expchaine(?Q) : buffer too small !"}},
  };
  for (const M& c : cases) {
    if (c.var) setenv(c.var, c.value, 1);
    env_.clear_messages();
    int st = 1;
    run_field(expchaine, c.in, c.len, &st);
    EXPECT_EQ(st, c.status) << c.in;
    EXPECT_EQ(c.warning ? env_.warnings() : env_.traces(), c.sent) << c.in;
  }
}

TEST_F(Expand, SelfReferenceStopsWithSyntaxStatus) {
  setenv("SELF", "x$SELF", 1);
  setenv("LOOP1", "$LOOP2", 1);
  setenv("LOOP2", "a/$LOOP1", 1);
  for (const char* in : {"$SELF", "$LOOP1/z"}) {
    env_.clear_messages();
    std::string field(4096, ' ');
    field.replace(0, std::strlen(in), in);
    std::string before = field;
    int st = 0;
    expchaine(field.data(), &st, 4096);
    EXPECT_EQ(st, WF_SYNTAX) << in;
    EXPECT_EQ(field, before) << in;
    ASSERT_EQ(env_.warnings().size(), 1u) << in;
    EXPECT_NE(env_.warnings()[0].find("nested too deep"), std::string::npos) << env_.warnings()[0];
  }
  // A legitimate chain a few levels deep still resolves.
  setenv("A", "$B", 1);
  setenv("B", "$C", 1);
  setenv("C", "end", 1);
  int st = 1;
  EXPECT_EQ(run_field(expchaine, "$A", 64, &st), "end");
  EXPECT_EQ(st, WF_OK);
}

TEST_F(Expand, DirectAndByReferenceForms) {
  setenv("HOME_T", "/h//u", 1);
  struct C {
    int (*fn)(char*, int);
    int size;
    const char* in;
    int status;
    const char* out;
  };
  const C cases[] = {
      {expfile_c, 32, "$HOME_T/x", WF_OK, "/h/u/x"},
      {expchaine_c, 32, "$HOME_T/x", WF_OK, "/h//u/x"},
      // expfile_c wants two places to spare; the text is left untouched.
      {expfile_c, 8, "abcdefg", WF_TOOLONG, "abcdefg"},
      {expfile_c, 8, "abcdef", WF_OK, "abcdef"},
      // A failed expansion gives the original text back, terminated.
      {expchaine_c, 32, "$(X", WF_SYNTAX, "$(X"},
  };
  for (const C& c : cases) {
    std::vector<char> buf(static_cast<size_t>(c.size), 'z');
    std::strcpy(buf.data(), c.in);
    EXPECT_EQ(c.fn(buf.data(), c.size), c.status) << c.in;
    EXPECT_STREQ(buf.data(), c.out) << c.in;
  }

  // By reference: trailing blanks of the input do not count.
  const char text[] = "$HOME_T/x      ";
  char field[12];
  int st = 1;
  expfile_f(text, static_cast<int>(sizeof text - 1), field, sizeof field, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(std::string(field, sizeof field), "/h/u/x      ");
  expchaine_f(text, static_cast<int>(sizeof text - 1), field, sizeof field, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(std::string(field, sizeof field), "/h//u/x     ");

  const char longtext[] = "0123456789abc";
  expchaine_f(longtext, 13, field, sizeof field, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
}

}  // namespace
