// Message databases: the file format, layering with "+", conditions,
// program settings, hiding, origins and writing a database back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "foundation/tvrerr.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::str_or_null;

// The variables the "/if" lines see in these tests.
std::map<std::string, std::string> g_vars;
const char* test_lookup(const char* name) {
  auto it = g_vars.find(name);
  return it == g_vars.end() ? nullptr : it->second.c_str();
}

class Messages : public ::testing::Test {
 protected:
  Messages() : env_("messages", {}), dir_(env_.root().string()) {}
  void SetUp() override {
    g_vars = {{"DEF", "on"}, {"LANG", "fr"}};
    old_lookup_ = msg_set_lookup(test_lookup);
  }
  void TearDown() override {
    for (msgdb* db : dbs_) msgdb_free(db);
    msg_set_lookup(old_lookup_);
    msg_storable(1);
  }

  std::string file(const std::string& name, const std::string& text) {
    std::string p = dir_ + "/" + name;
    tvrtest::put_file(p, text);
    return p;
  }
  static std::string read(const std::string& p) { return tvrtest::get_file(p); }
  const std::vector<std::string>& warnings() const { return env_.warnings(); }
  // Loads the texts one on top of the other (the first into a new
  // database); the database is released after the test.
  msgdb* load(const std::vector<std::string>& texts) {
    msgdb* db = nullptr;
    for (size_t i = 0; i < texts.size(); ++i)
      db = load_messages(db, file("layer" + std::to_string(i) + ".msg", texts[i]).c_str());
    if (db) dbs_.push_back(db);
    return db;
  }
  static std::string value(msgdb* db, const char* section, const char* key) {
    return str_or_null(msg_value(db, msg_section(db, section), key));
  }

  tvrtest::ConfigEnv env_;
  std::string dir_;
  std::vector<msgdb*> dbs_;
  msg_lookup_fn old_lookup_ = nullptr;
};

TEST_F(Messages, ValuesOfLayeredFiles) {
  struct Case {
    std::vector<std::string> layers;
    const char* section;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      // Within one fresh file the first definition wins; a layer replaces.
      {{"[a]\nK = 1\nK = 2\n"}, "a", "K", "1"},
      {{"[a]\nK = 1\nK = 2\n", "[a]\nK = 2\n"}, "a", "K", "2"},
      // "+" includes the layer below, "++" is a plain "+".
      {{"[s]\nP = x\n", "[s]\nP = y;+\n"}, "s", "P", "y;x"},
      {{"[s]\nP = x\n", "[s]\nP = y;+\n", "[s]\nP = ++z+\n"}, "s", "P", "+zy;x"},
      {{"[s]\nP = x\n", "[s]\nP = +;+\n"}, "s", "P", "x;x"},
      // "+" with nothing below it.
      {{"[s]\nP = a+b\n"}, "s", "P", "a$(TVRNULL)b"},
      // Keys: surrounding blanks, case, a layer adds a key or a section.
      {{"[s]\n  K   =   v  w\n"}, "s", "K", "v  w"},
      {{"[s]\nk = lower\n"}, "s", "K", "<null>"},
      {{"[s]\nA = 1\n", "[s]\nB = 2\n"}, "s", "A", "1"},
      {{"[s]\nA = 1\n", "[t]\nB = 2\n"}, "t", "B", "2"},
      // Comments, "##", blank and control characters around lines, CR LF.
      {{"[s]\nK = a##b # note\n"}, "s", "K", "a#b "},
      {{"[s]\r\n\tK = v\t \r\n# K = no\r\n"}, "s", "K", "v"},
      {{"[s]   # the section\nK = 1#2\n"}, "s", "K", "1"},
      // Lines before the first section are ignored.
      {{"K = early\n[s]\n"}, "s", "K", "<null>"},
      // Conditions: bare, in parentheses or braces, compared, inverted.
      {{"[s]\n/if DEF\nK = yes\n/else\nK = no\n/endif\n"}, "s", "K", "yes"},
      {{"[s]\n/if (DEF)\nK = yes\n/endif\n"}, "s", "K", "yes"},
      {{"[s]\n/if {NODEF}\nK = yes\n/else\nK = no\n/endif\n"}, "s", "K", "no"},
      {{"[s]\n/if (LANG == fr)\nK = fr\n/endif\n"}, "s", "K", "fr"},
      {{"[s]\n/if LANG == FR\nK = FR\n/endif\n"}, "s", "K", "<null>"},
      {{"[s]\n/if LANG != en\nK = not en\n/endif\n"}, "s", "K", "not en"},
      // A nested "/else" or "/endif" inside a false block does not end it.
      {{"[s]\n/if NODEF\n/if DEF\nK = a\n/else\nK = b\n/endif\nK = c\n/else\nK = d\n/endif\n"},
       "s", "K", "d"},
      {{"[s]\n/if DEF\n/if NODEF\nK = a\n/endif\nK = b\n/endif\n"}, "s", "K", "b"},
      // Seven conditions deep is allowed.
      {{"[s]\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n/if DEF\nK = deep\n"
        "/endif\n/endif\n/endif\n/endif\n/endif\n/endif\n/endif\n"},
       "s", "K", "deep"},
  };
  for (const Case& c : cases) {
    msgdb* db = load(c.layers);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(value(db, c.section, c.key), c.value) << c.layers.back();
  }
}

TEST_F(Messages, EntryTextsAndSections) {
  std::string name40(40, 'n');
  msgdb* db = load({"[s]\n  indented line\n//x\nK = 1\n[" + name40 + "] rest\nM = 2\n[s]\nL = 3\n"});
  ASSERT_NE(db, nullptr);
  // A fresh file appends a section for every section line.
  EXPECT_EQ(msg_section_count(db), 3);
  int s = msg_section(db, "s");
  EXPECT_EQ(s, 0);
  EXPECT_STREQ(msg_section_name(db, 1), name40.substr(0, 31).c_str());
  EXPECT_EQ(msg_section(db, name40.substr(0, 31).c_str()), 1);
  EXPECT_STREQ(msg_section_name(db, 2), "s");
  EXPECT_EQ(str_or_null(msg_text(db, s, 0)), "  indented line");
  EXPECT_EQ(str_or_null(msg_text(db, s, 1)), "//x");
  EXPECT_EQ(str_or_null(msg_text(db, s, 2)), "K = 1");
  EXPECT_EQ(msg_text(db, s, 3), nullptr);
  EXPECT_EQ(msg_text(db, 3, 0), nullptr);
  EXPECT_EQ(msg_text(nullptr, 0, 0), nullptr);
  EXPECT_EQ(msg_section(nullptr, "s"), -1);
  EXPECT_EQ(msg_section_name(db, -1), nullptr);
  EXPECT_EQ(value(db, "s", "L"), "<null>");  // in the second section "s"

  // On top of a database the leading blanks are dropped and a section line
  // selects the first section of its name.
  db = load_messages(db, file("top.msg", "[s]\n   N = 4\n").c_str());
  EXPECT_EQ(msg_section_count(db), 3);
  EXPECT_EQ(str_or_null(msg_text(db, s, 3)), "N = 4");
}

TEST_F(Messages, LongLinesStayWhole) {
  std::string v(600, 'v');
  msgdb* db = load({"[s]\nK = " + v + "\n", "[s]\nK = +;" + v + "\n"});
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(value(db, "s", "K"), v + ";" + v);
}

TEST_F(Messages, ConditionOnUndefinedVariableWarnsAndSkips) {
  msgdb* db = load({"[s]\n/if NODEF == 1\nK = yes\n/endif\nL = after\n"});
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(value(db, "s", "K"), "<null>");
  EXPECT_EQ(value(db, "s", "L"), "after");
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "load_messages: file '" + dir_ +
                               "/layer0.msg' line 2, unknown variable : /if NODEF == 1\n");
}

TEST_F(Messages, LoaderErrorsAreFatal) {
  struct Case {
    std::string text;
    const char* message;  // a regular expression
  };
  const Case cases[] = {
      {"[s]\n/if DEF >= 1\n/endif\n", "line 2 : invalid condition: /if DEF >= 1"},
      {"[s]\n/include x\n", "line 2 : Unknown keyword : '/include x'"},
      {"[s]\n/\n", "line 2 : Unknown keyword : '/'"},
      {"[s]\n/else\n", "line 2 : '/else' without '/if'"},
      {"[s]\n/endif\n", "line 2 : '/endif' without '/if'"},
      {"[s]\n/if DEF\nK = 1\n", "line -1 : '/if' without '/endif' at end of file\\."},
      {"[s]\n/if NODEF\nK = 1\n", "line 4 : '/if' without '/endif'\n"},
      {"[s]\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n/if DEF\n",
       "line 9 : too many nested conditions: /if DEF"},
  };
  for (const Case& c : cases) {
    std::string p = file("bad.msg", c.text);
    EXPECT_EXIT(load_messages(nullptr, p.c_str()), ::testing::ExitedWithCode(255),
                std::string("load_messages: file '.*bad.msg', ") + c.message)
        << c.text;
  }
  // A layer may only replace parameters.
  std::string base = file("base.msg", "[s]\nK = 1\n");
  std::string layer = file("layer.msg", "[s]\nplain text\n");
  EXPECT_EXIT(
      {
        err_warning_slot = err_warning;
        load_messages(load_messages(nullptr, base.c_str()), layer.c_str());
      },
      ::testing::ExitedWithCode(255),
      "trying to modify a non-parameter message: \\[s\\] plain text\n.*"
      "line 0 : Error loading file\\.");
  // A file that exists but cannot be read.
  fs::create_directories(dir_ + "/adir.msg");
  std::string d = dir_ + "/adir.msg";
  EXPECT_EXIT(load_messages(nullptr, d.c_str()), ::testing::ExitedWithCode(255),
              "line 0 : Error opening file - currently used\\?");
}

TEST_F(Messages, MissingFileGivesTheDatabaseBack) {
  std::string missing = dir_ + "/missing.msg";
  EXPECT_EQ(load_messages(nullptr, missing.c_str()), nullptr);
  msgdb* db = load({"[s]\nK = 1\n"});
  EXPECT_EQ(load_messages(db, missing.c_str()), db);
  EXPECT_EQ(value(db, "s", "K"), "1");
  EXPECT_TRUE(warnings().empty());
}

TEST_F(Messages, ProgramSettings) {
  msgdb* db = load({"[s]\nK = file\nmsg zero\n"});
  int s = msg_section(db, "s");
  EXPECT_EQ(set_parameter(db, s, "K = prog(+)"), 0);
  EXPECT_EQ(value(db, "s", "K"), "prog(file)");
  EXPECT_EQ(set_parameter(db, s, "  NEW=x"), 0);
  EXPECT_EQ(value(db, "s", "NEW"), "x");
  EXPECT_EQ(set_parameter(db, s, "no equals sign"), -1);
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0],
            "set_parameter : The program is trying to modify a non-parameter message: [s] no "
            "equals sign\n");
  EXPECT_EQ(set_parameter(db, 7, "K = 1"), -1);
  EXPECT_EQ(set_parameter(nullptr, 0, "K = 1"), -1);

  // Messages by number: replace, append, append past the end.
  EXPECT_EQ(set_message(db, s, 1, "msg one"), 0);
  EXPECT_EQ(str_or_null(msg_text(db, s, 1)), "msg one");
  int count = msg_entry_count(db, s);
  EXPECT_EQ(set_message(db, s, count + 2, "far"), 0);
  EXPECT_EQ(str_or_null(msg_text(db, s, count)), "undefined message");
  EXPECT_EQ(str_or_null(msg_text(db, s, count + 1)), "undefined message");
  EXPECT_EQ(str_or_null(msg_text(db, s, count + 2)), "far");
  EXPECT_EQ(set_message(db, -1, 0, "x"), -1);

  int t = msg_add_section(db, "s");  // always appended
  EXPECT_EQ(t, 1);
  EXPECT_EQ(msg_section(db, "s"), 0);
}

TEST_F(Messages, HiddenEntries) {
  msgdb* db = load({"[s]\nK = old\nL = 1\n", "[s]\nK = new+\n"});
  int s = msg_section(db, "s");
  EXPECT_EQ(hide_parameter(db, s, "K = whatever"), 0);
  EXPECT_EQ(str_or_null(msg_text(db, s, 0)), "");
  EXPECT_EQ(msg_value(db, s, "K"), nullptr);
  // A new version is visible again; its "+" still reaches the hidden
  // versions' texts.
  EXPECT_EQ(set_parameter(db, s, "K = again;+"), 0);
  EXPECT_EQ(value(db, "s", "K"), "again;newold");
  EXPECT_EQ(hide_parameter(db, s, "L"), 0);
  EXPECT_EQ(msg_value(db, s, "L"), nullptr);
  EXPECT_EQ(hide_parameter(db, s, "NONE"), -2);
  EXPECT_EQ(hide_parameter(db, 5, "K"), -1);
}

TEST_F(Messages, Origins) {
  msgdb* db = load({"[s]\n\nK = 1\nP = a\n", "[s]\n# c\nP = b+\n"});
  int s = msg_section(db, "s");
  char out[512];
  EXPECT_EQ(msg_origin(out, sizeof out, db, msg_value(db, s, "K")), 0);
  EXPECT_EQ(std::string(out), "from '" + dir_ + "/layer0.msg' line 3");
  // A resolved value lives in the result buffer, set by the program.
  EXPECT_EQ(value(db, "s", "P"), "ba");
  EXPECT_EQ(msg_origin(out, sizeof out, db, msg_value(db, s, "P")), 0);
  EXPECT_STREQ(out, "set by program");
  // Any pointer into an entry's text finds it.
  const char* text = msg_text(db, s, 1);
  EXPECT_EQ(msg_origin(out, sizeof out, db, text + 4), 0);
  EXPECT_EQ(std::string(out), "from '" + dir_ + "/layer1.msg' line 3");
  set_parameter(db, s, "Q = 1");
  EXPECT_EQ(msg_origin(out, sizeof out, db, msg_value(db, s, "Q")), 0);
  EXPECT_STREQ(out, "set by program");
  // Cut to the buffer.
  char tiny[5];
  msg_origin(tiny, sizeof tiny, db, msg_value(db, s, "Q"));
  EXPECT_STREQ(tiny, "set ");
  const char* foreign = "not in the database";
  EXPECT_EQ(msg_origin(out, sizeof out, db, foreign), -1);
  EXPECT_STREQ(out, "");
}

TEST_F(Messages, StoreMessagesWritesEveryEntry) {
  msgdb* db = load({"[s]\n  lead\nK = 1\nE = ++\n[empty]\n", "[s]\nK = 2;+\n"});
  int s = msg_section(db, "s");
  hide_parameter(db, s, "E");
  std::string out = dir_ + "/stored.msg";
  file("stored.msg", "old contents\n");
  ASSERT_EQ(store_messages(db, out.c_str()), 0);
  EXPECT_EQ(read(out), "[s]\n  lead\nK = 2;+\nE = ++\n[empty]\n");
  EXPECT_FALSE(fs::exists(dir_ + "/messages.tmp"));
  // The written versions now come from the stored file.
  char origin[512];
  msg_origin(origin, sizeof origin, db, msg_text(db, s, 1));
  EXPECT_EQ(std::string(origin), "from '" + out + "' line 3");

  // Reading it back into a fresh database: "+" has nothing below.
  msgdb* back = load_messages(nullptr, out.c_str());
  dbs_.push_back(back);
  EXPECT_EQ(value(back, "s", "K"), "2;$(TVRNULL)");
  EXPECT_EQ(msg_section(back, "empty"), 1);

  EXPECT_EQ(store_messages(nullptr, out.c_str()), -1);
  std::string nodir = dir_ + "/no/such/dir/x.msg";
  EXPECT_EXIT(store_messages(db, nodir.c_str()), ::testing::ExitedWithCode(255),
              "Store messages : error opening file '.*/no/such/dir/messages.tmp'");
}

TEST_F(Messages, StoreChangesKeepsThisFilesAndTheProgramsEntries) {
  std::string own = file("own.cfg", "[s]\nA = own\nB = own\n[t]\nC = own\n");
  std::string other = file("other.cfg", "[s]\nA = other;+\n[u]\nD = other\n");
  msgdb* db = load_messages(nullptr, own.c_str());
  db = load_messages(db, other.c_str());
  dbs_.push_back(db);
  int s = msg_section(db, "s");
  set_parameter(db, s, "B = prog;+");
  int old = msg_storable(0);
  set_parameter(db, s, "HIDDEN_BY_SWITCH = 1");
  msg_storable(old);
  int u = msg_section(db, "u");
  set_parameter(db, u, "E = prog");

  ASSERT_EQ(store_changes(db, own.c_str()), 0);
  // A: the other file's version is passed over for this file's own one;
  // B: the program's version, written with a single "+"; the entry set
  // while the switch was off is left out; section u holds only E.
  EXPECT_EQ(read(own), "[s]\nA = own\nB = prog;+\n[t]\nC = own\n[u]\nE = prog\n");
}

TEST_F(Messages, Unescape) {
  char text[] = "a\\nb\\\\nc\\";
  msg_unescape(text);
  EXPECT_STREQ(text, "a\nb\\\nc\\");
  msg_unescape(nullptr);
  msgdb* db = load({"[s]\nK = one\\ntwo\n"});
  msgdb_unescape(db);
  EXPECT_EQ(value(db, "s", "K"), "one\ntwo");
}

TEST_F(Messages, NewDatabaseIsEmpty) {
  msgdb* db = msgdb_new();
  ASSERT_NE(db, nullptr);
  dbs_.push_back(db);
  EXPECT_EQ(msg_section_count(db), 0);
  EXPECT_EQ(msg_section(db, "s"), -1);
  int s = msg_add_section(db, "s");
  EXPECT_EQ(set_parameter(db, s, "K = 1"), 0);
  EXPECT_EQ(value(db, "s", "K"), "1");
  EXPECT_EQ(msgdb_free(nullptr), 0);
}

}  // namespace
