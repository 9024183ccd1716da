// Name expansion: references, plain characters, undefined names, brackets,
// field fits, re-expansion and separator normalisation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/tvrerr.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory of this test under the system's temporary directory.
fs::path fresh_dir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp " << pattern;
  return fs::path(buf.data());
}

std::vector<std::string> g_warnings;
std::vector<std::string> g_traces;
void keep_warning(const char* t) { g_warnings.push_back(t); }
void keep_trace(const char* t) { g_traces.push_back(t); }

// Every variable the tests set, so that each test starts without them.
const char* const kVars[] = {"HOME_T", "TVRNULL", "A", "B", "C", "V", "X", "A?B", "P$QPATH",
                             "SELF", "QPATH", "LOOP1", "LOOP2", "DD", "TVRTMPDIR", "NESTP", "LONGV",
                             "TMP"};

class Expand : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fresh_dir("tvr-expand");
    fs::create_directories(home_ / "config");
    std::ofstream(home_ / "config" / "environ.cfg") << "[var]\n"
                                                       "DBVAR = from db   \n"
                                                       "[path]\n"
                                                       "DBP = /d1 /d2\n";
    setenv("TVRHOME", home_.c_str(), 1);
    setenv("ENVPATH", (home_ / "config").c_str(), 1);
    for (const char* v : kVars) unsetenv(v);
    environ_reset_for_tests();
    g_warnings.clear();
    g_traces.clear();
    old_warning_ = err_warning_slot;
    old_trace_ = err_trace_slot;
    err_warning_slot = keep_warning;
    err_trace_slot = keep_trace;
  }
  void TearDown() override {
    err_warning_slot = old_warning_;
    err_trace_slot = old_trace_;
    environ_reset_for_tests();
    fs::remove_all(home_);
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

  fs::path home_;
  err_sink old_warning_ = nullptr;
  err_sink old_trace_ = nullptr;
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
  EXPECT_TRUE(g_warnings.empty());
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
    g_warnings.clear();
    int st = 0;
    EXPECT_EQ(run_field(expchaine, c.in, 64, &st), c.out) << c.in;
    EXPECT_EQ(st, WF_UNDEF) << c.in;
  }
  ASSERT_FALSE(g_warnings.empty());
  EXPECT_EQ(g_warnings.back(), "Undefined path : '?NOLIST'");

  unsetenv("TVRNULL");
  g_warnings.clear();
  int st = 0;
  run_field(expchaine, "$X", 64, &st);
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_EQ(g_warnings[0], "Undefined variable : '$X'");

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
  setenv("HOME_T", "C:/u", 1);
  int st = 0;
  run_field(expchaine, "$HOME_T/x", 64, &st);
  ASSERT_FALSE(g_traces.empty());
  EXPECT_EQ(g_traces[0], "  - HOME_T = 'C:/u' from environment");

  g_traces.clear();
  run_field(expchaine, "$DBVAR", 64, &st);
  ASSERT_FALSE(g_traces.empty());
  std::string expect = "  - DBVAR = 'from db' from '" + (home_ / "config" / "environ.cfg").string() +
                       "' line 2";
  EXPECT_EQ(g_traces.back(), expect);

  g_traces.clear();
  run_field(expchaine, "$(X", 64, &st);
  ASSERT_EQ(g_traces.size(), 1u);
  EXPECT_EQ(g_traces[0], " expchaine($(X) : syntax error !");

  // "$$" and "??" with no room left behind an insertion that filled it.
  setenv("V", "123456789", 1);
  g_warnings.clear();
  run_field(expchaine, "$V$$", 10, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_EQ(g_warnings[0], " expchaine($V$$...) : buffer too small !");

  setenv("QPATH", "123456789", 1);
  g_warnings.clear();
  run_field(expchaine, "?Q?\?", 10, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_EQ(g_warnings[0], " expchaine(?Q?\?) : buffer too small !");

  g_traces.clear();
  setenv("V", "1234567890", 1);
  run_field(expchaine, "$V", 10, &st);
  ASSERT_FALSE(g_traces.empty());
  EXPECT_EQ(g_traces.back(), " expchaine($V) : buffer is too small !");

  // Long sources are printed whole, followed by "...".
  std::string longsrc(90, 'z');
  longsrc += "$(X";
  g_traces.clear();
  run_field(expchaine, longsrc, 128, &st);
  ASSERT_EQ(g_traces.size(), 1u);
  EXPECT_EQ(g_traces[0], " expchaine(" + longsrc + "...) : syntax error !");
}

TEST_F(Expand, SelfReferenceStopsWithSyntaxStatus) {
  setenv("SELF", "x$SELF", 1);
  setenv("LOOP1", "$LOOP2", 1);
  setenv("LOOP2", "a/$LOOP1", 1);
  for (const char* in : {"$SELF", "$LOOP1/z"}) {
    g_warnings.clear();
    std::string field(4096, ' ');
    field.replace(0, std::strlen(in), in);
    std::string before = field;
    int st = 0;
    expchaine(field.data(), &st, 4096);
    EXPECT_EQ(st, WF_SYNTAX) << in;
    EXPECT_EQ(field, before) << in;
    ASSERT_EQ(g_warnings.size(), 1u) << in;
    EXPECT_NE(g_warnings[0].find("nested too deep"), std::string::npos) << g_warnings[0];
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
  char buf[32];
  std::strcpy(buf, "$HOME_T/x");
  EXPECT_EQ(expfile_c(buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "/h/u/x");

  std::strcpy(buf, "$HOME_T/x");
  EXPECT_EQ(expchaine_c(buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "/h//u/x");

  // expfile_c wants two places to spare; the text is left untouched.
  char small[8];
  std::strcpy(small, "abcdefg");
  EXPECT_EQ(expfile_c(small, sizeof small), WF_TOOLONG);
  EXPECT_STREQ(small, "abcdefg");
  std::strcpy(small, "abcdef");
  EXPECT_EQ(expfile_c(small, sizeof small), WF_OK);
  EXPECT_STREQ(small, "abcdef");

  // A failed expansion gives the original text back, terminated.
  std::strcpy(buf, "$(X");
  EXPECT_EQ(expchaine_c(buf, sizeof buf), WF_SYNTAX);
  EXPECT_STREQ(buf, "$(X");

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
