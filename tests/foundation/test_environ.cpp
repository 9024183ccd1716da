// Variables, path lists, the layered environment database and the numbered
// temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "foundation/messages.h"
#include "foundation/tvrerr.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::get_file;
using tvrtest::put_file;
using tvrtest::str_or_null;

class Environ : public ::testing::Test {
 protected:
  // TVRHOME leads to inst_, the installation file. The database is read at the first lookup that
  // needs it, so a test writes its files and sets its variables before calling getvar or getpath,
  // or calls environ_reset_for_tests to have them read anew.
  Environ()
      : env_("environ", {"TVRHOME", "ENVPATH", "TVRZONE", "TVRTMP", "TVRCONF", "TVRTMPDIR", "TMP",
                         "LAYER", "ONLY_C", "ONLY_INST", "SPACED", "TXTPATH", "TVRNULL", "WINDOWS",
                         "PC", "COND_INST", "COND_C"}),
        root_(env_.root()),
        home_(root_ / "home"),
        inst_((home_ / "config" / "environ.cfg").string()) {
    setenv("TVRHOME", home_.c_str(), 1);
  }

  // A workzone, a temporary root and a counter directory holding counter.
  void make_zone(const std::string& counter) {
    // The zone gets no workzone.num, so the first request for TMP has to draw a number from the
    // counter. ENV names only the installation directory, which keeps other layers out.
    zone_ = root_ / "zone";
    tmproot_ = root_ / "tmp";
    conf_ = root_ / "conf";
    fs::create_directories(zone_);
    fs::create_directories(tmproot_);
    put_file(conf_ / "workzone.num", counter);
    put_file(inst_, "[var]\nX = 1\n[path]\nENV = " + (home_ / "config").string() + "\n");
    setenv("TVRZONE", zone_.c_str(), 1);
    setenv("TVRTMP", tmproot_.c_str(), 1);
    setenv("TVRCONF", conf_.c_str(), 1);
  }

  // Declaration order matters: root_ is taken from env_, home_ from root_ and inst_ from home_,
  // and members are initialised in this order.
  tvrtest::ConfigEnv env_;
  fs::path root_, home_, zone_, tmproot_, conf_;
  std::string inst_;
};

TEST_F(Environ, LayersLoadInstallationThenEnvFromLastToFirst) {
  const fs::path a = root_ / "A", b = root_ / "B", c = root_ / "C", d = root_ / "D";
  // The list mixes blanks, a comma, a semicolon and a trailing slash to show that they all
  // separate or end directory names correctly.
  put_file(inst_,
             "[var]\nLAYER = inst\nONLY_INST = i\n/if ONLY_INST\nCOND_INST = seen\n/endif\n"
             "[path]\nENV = " + a.string() + " " + b.string() + ", " + c.string() + "/;\n");
  // A "+" in a value stands for the value of the layers below. Loading runs inst, C, B, A, so
  // LAYER grows from "inst" to "C;inst", "B;C;inst" and finally "A;B;C;inst".
  put_file(a / "environ.cfg", "[var]\nLAYER = A;+\n");
  put_file(b / "environ.cfg", "[var]\nLAYER = B;+\n");
  put_file(c / "environ.cfg",
             "[var]\nLAYER = C;+\nONLY_C = c\n/if ONLY_INST == i\nCOND_C = yes\n/endif\n");
  put_file(d / "environ.cfg", "[var]\nLAYER = D;+\n");

  EXPECT_EQ(str_or_null(getvar("LAYER")), "A;B;C;inst");
  EXPECT_EQ(str_or_null(getvar("ONLY_C")), "c");
  EXPECT_EQ(str_or_null(getvar("ONLY_INST")), "i");
  EXPECT_EQ(str_or_null(getvar("WINDOWS")), "1");
  EXPECT_EQ(str_or_null(getvar("PC")), "1");
  // Conditions of a later layer see the layers below; while the installation
  // file itself is read, the database does not exist yet.
  EXPECT_EQ(str_or_null(getvar("COND_C")), "yes");
  EXPECT_EQ(getvar("COND_INST"), nullptr);
  EXPECT_EQ(getvar("NOWHERE"), nullptr);

  // The last layer may change ENV: the remaining layers follow the new list.
  environ_reset_for_tests();
  // C is still loaded first, then its own ENV replaces the list with A D C. D and A remain to be
  // loaded, B drops out and C is not read twice, which gives "A;D;C;inst".
  put_file(c / "environ.cfg",
             "[var]\nLAYER = C;+\n[path]\nENV = " + a.string() + " " + d.string() + " " +
                 c.string() + "\n");
  EXPECT_EQ(str_or_null(getvar("LAYER")), "A;D;C;inst");
}

TEST_F(Environ, EnvNamingOnlyTheInstallationLoadsItOnce) {
  put_file(inst_, "[var]\nLAYER = inst;+\n");
  // The second list names the installation directory twice, once with a trailing slash. Both
  // spellings must be recognised as the layer already loaded, or the "+" would repeat "inst;".
  for (std::string list : {(home_ / "config").string(), (home_ / "config").string() + "/ ;" +
                                                           (home_ / "config").string()}) {
    environ_reset_for_tests();
    setenv("ENVPATH", list.c_str(), 1);
    // Loaded once: the "+" of a single fresh load has nothing below it.
    std::string v = str_or_null(getvar("LAYER"));
    EXPECT_EQ(v.rfind("inst;", 0), 0u) << list;
    EXPECT_EQ(v.find("inst;inst"), std::string::npos) << list;
  }
}

TEST_F(Environ, ProcessEnvironmentComesFirst) {
  put_file(inst_,
             "[var]\nLAYER = db\nSPACED = db value   \nTMP = /not/this\n"
             "[path]\nENV = " + (home_ / "config").string() + "\nTXT = /db/txt\n");
  // Trailing blanks are cut from a database value but kept in one from the process environment, as
  // the check on "env value  " shows.
  EXPECT_EQ(str_or_null(getvar("SPACED")), "db value");
  setenv("LAYER", "env", 1);
  setenv("SPACED", "env value  ", 1);
  EXPECT_EQ(str_or_null(getvar("LAYER")), "env");
  EXPECT_EQ(str_or_null(getvar("SPACED")), "env value  ");

  EXPECT_EQ(str_or_null(getpath("TXT")), "/db/txt");
  // A path list NAME is looked up in the process environment as NAMEPATH, and only then under
  // [path] in the database.
  setenv("TXTPATH", "/env/txt", 1);
  EXPECT_EQ(str_or_null(getpath("TXT")), "/env/txt");

  char origin[128];
  EXPECT_EQ(var_origin(origin, sizeof origin, "LAYER", getvar("LAYER")), 0);
  EXPECT_STREQ(origin, "from environment");
  EXPECT_EQ(path_origin(origin, sizeof origin, "TXT", getpath("TXT")), 0);
  EXPECT_STREQ(origin, "from environment 'TXTPATH'");
  unsetenv("TXTPATH");
  path_origin(origin, sizeof origin, "TXT", getpath("TXT"));
  // TXT stands on the seventh line of the file written above, counting both section headings.
  EXPECT_EQ(std::string(origin), "from '" + inst_ + "' line 7");
  var_origin(origin, sizeof origin, "WINDOWS", getvar("WINDOWS"));
  EXPECT_STREQ(origin, "set by program");
  // A short buffer gets a cut, terminated text.
  char tiny[6];
  // Six bytes hold the five characters "from " and the terminator.
  var_origin(tiny, sizeof tiny, "LAYER", getvar("LAYER"));
  EXPECT_STREQ(tiny, "from ");

  // TMP never comes from the process environment or the database.
  setenv("TMP", "/env/tmp", 1);
  // All three sources now offer a value: TMP in the environment, TMP in the database and
  // TVRTMPDIR. Only the last one may win.
  setenv("TVRTMPDIR", (root_ / "given").c_str(), 1);
  EXPECT_EQ(str_or_null(getvar("TMP")), (root_ / "given").string());
  var_origin(origin, sizeof origin, "TMP", getvar("TMP"));
  EXPECT_STREQ(origin, "from environment variable TVRTMPDIR");
}

TEST_F(Environ, TemporaryDirectoryFromTvrtmpdirReadsNoCounter) {
  // make_zone is not called, so there is neither a workzone nor a counter to draw from; TVRTMPDIR
  // alone settles the answer.
  setenv("TVRTMPDIR", (root_ / "nowhere").c_str(), 1);  // neither tested nor created
  EXPECT_EQ(str_or_null(getvar("TMP")), (root_ / "nowhere").string());
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
}

TEST_F(Environ, NewWorkzoneTakesTheNextNumber) {
  struct N {
    const char* counter;
    const char* number;
  };
  // The first line is read as hexadecimal in either case, raised by one and written as eight
  // lower-case digits: 1a gives 1b. Text that is not hexadecimal counts as 0 and gives 1, and
  // ffffffff wraps round to 0.
  const N cases[] = {
      {"0000001a\n", "0000001b"},
      {"0000001A\r\nrest\n", "0000001b"},
      {"not hex\n", "00000001"},
      {"ffffffff\n", "00000000"},
  };
  for (const N& c : cases) {
    // Both steps are needed between cases: the number is remembered within the process, and a
    // workzone.num left in the zone would be used again instead of a new draw.
    environ_reset_for_tests();
    fs::remove_all(root_);
    make_zone(c.counter);
    std::string expect = (tmproot_ / c.number).string();
    EXPECT_EQ(str_or_null(getvar("TMP")), expect) << c.counter;
    EXPECT_TRUE(fs::is_directory(expect));
    // The zone's file ends its line with CR LF, the counter with LF alone.
    EXPECT_EQ(get_file(zone_ / "workzone.num"), std::string(c.number) + "\r\n");
    std::string counter = get_file(conf_ / "workzone.num");
    // Only the eight digits and the line end are compared, so whatever follows the first line of
    // the counter is left open.
    EXPECT_EQ(counter.substr(0, 9), std::string(c.number) + "\n") << c.counter;
  }
  // The number is kept for the run; a removed directory is made again.
  std::string dir = str_or_null(getvar("TMP"));
  fs::remove_all(dir);
  EXPECT_EQ(str_or_null(getvar("TMP")), dir);
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(Environ, NumberedWorkzoneKeepsItsNumber) {
  make_zone("00000005\n");
  put_file(zone_ / "workzone.num", "0000002c\r\n");
  EXPECT_EQ(str_or_null(getvar("TMP")), (tmproot_ / "0000002c").string());
  // An unchanged counter proves that no number was drawn for a zone that already had one.
  EXPECT_EQ(get_file(conf_ / "workzone.num"), "00000005\n");
}

TEST_F(Environ, WorkzoneNumberTextIsTakenLiterally) {
  make_zone("00000005\n");
  put_file(zone_ / "workzone.num", "$TVRZONE?x\r\n");
  // The text is neither expanded nor checked for hexadecimal digits; it becomes the directory name
  // as it stands.
  EXPECT_EQ(str_or_null(getvar("TMP")), (tmproot_ / "$TVRZONE?x").string());
}

TEST_F(Environ, SampleInstallationLoads) {
  setenv("TVRHOME", TVR_SOURCE_DIR "/install", 1);
  EXPECT_EQ(str_or_null(getvar("TVRLANG")), "en");
  EXPECT_EQ(str_or_null(getvar("WINDOWS")), "1");
  // getpath returns the stored text with its references unexpanded.
  EXPECT_EQ(str_or_null(getpath("ENV")), "$TVRHOME/client/instsite");
  EXPECT_EQ(str_or_null(getpath("TXT")), "$TVRHOME/txt");
  EXPECT_TRUE(fs::exists(TVR_SOURCE_DIR "/install/client/tvrconf/workzone.num"));
}

TEST_F(Environ, CounterFallsBackToTheInstallation) {
  make_zone("00000009\n");
  unsetenv("TVRCONF");
  put_file(home_ / "client" / "tvrconf" / "workzone.num", "00000030\n");
  // 30 is raised to 31 in the installation's counter, and the one in conf_ must stay untouched
  // because nothing refers to it any more.
  EXPECT_EQ(str_or_null(getvar("TMP")), (tmproot_ / "00000031").string());
  EXPECT_EQ(get_file(conf_ / "workzone.num"), "00000009\n");
  EXPECT_TRUE(env_.traced("$TVRCONF/workzone.num expansion error : -43"));
}

TEST_F(Environ, UndefinedTvrtmpGivesNullAndTriesAgain) {
  make_zone("00000001\n");
  unsetenv("TVRTMP");
  // A failure is not remembered and uses up no number: once TVRTMP is valid, the first draw from 1
  // still gives 2.
  EXPECT_EQ(getvar("TMP"), nullptr);
  // A root that refers to TMP itself cannot be resolved either.
  setenv("TVRTMP", "$TMP/x", 1);
  EXPECT_EQ(getvar("TMP"), nullptr);
  setenv("TVRTMP", tmproot_.c_str(), 1);
  EXPECT_EQ(str_or_null(getvar("TMP")), (tmproot_ / "00000002").string());
}

TEST_F(Environ, ConfigurationFailuresAreFatal) {
  make_zone("00000001\n");
  // Each statement runs in a child process. Its changes to the environment end with it, but files
  // it removes stay removed, so the next case also runs without a counter and shows that TVRZONE
  // is checked first.
  EXPECT_EXIT(
      {
        fs::remove(conf_ / "workzone.num");
        getvar("TMP");
      },
      ::testing::ExitedWithCode(255), "Error reading '.*workzone.num' file");
  EXPECT_EXIT(
      {
        unsetenv("TVRZONE");
        getvar("TMP");
      },
      ::testing::ExitedWithCode(255), "TVRZONE is not defined");
  EXPECT_EXIT(
      {
        unsetenv("TVRHOME");
        getvar("ANYTHING");
      },
      ::testing::ExitedWithCode(255), "The environment variable 'TVRHOME' is not defined");
  EXPECT_EXIT(
      {
        fs::remove(inst_);
        getvar("ANYTHING");
      },
      ::testing::ExitedWithCode(255), "Error loading '.*environ.cfg'");
  EXPECT_EXIT(
      {
        put_file(inst_, "[var]\nX = 1\n");  // no ENV anywhere
        getvar("ANYTHING");
      },
      ::testing::ExitedWithCode(255), "Error loading 'environ.cfg' files");
}

// Children started together each take the temporary directory; returns the
// exit codes.
std::vector<int> run_children(int count, const std::vector<fs::path>& zones) {
  // The pipe is a starting gate: nothing is written to it, and the children wait in read until end
  // of file.
  int gate[2];
  EXPECT_EQ(pipe(gate), 0);
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      // End of file comes only when every copy of the write end is closed, so a child that kept
      // its own would wait for ever.
      close(gate[1]);
      char c;
      // A negative result, such as an interrupted call, is retried; the 0 of end of file opens the
      // gate.
      while (read(gate[0], &c, 1) < 0) {
      }
      // The remainder lets one list serve both uses: a zone for each child, or a single zone
      // shared by all.
      setenv("TVRZONE", zones[static_cast<size_t>(i) % zones.size()].c_str(), 1);
      // Drops what was inherited from the parent at the fork, so that each child does its own
      // loading and numbering.
      environ_reset_for_tests();
      const char* t = getvar("TMP");
      // _exit leaves out the exit handlers and buffered output copied from the test process. Code
      // 3 marks a null result.
      _exit(t ? 0 : 3);
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // releases every child at once
  std::vector<int> codes;
  for (pid_t p : pids) {
    int st = 0;
    waitpid(p, &st, 0);
    // A child ended by a signal has no exit code and is reported as -1.
    codes.push_back(WIFEXITED(st) ? WEXITSTATUS(st) : -1);
  }
  return codes;
}

TEST_F(Environ, ConcurrentNumberingsDrawDifferentNumbers) {
  make_zone("00000100\n");
  const int kChildren = 12;
  std::vector<fs::path> zones;
  for (int i = 0; i < kChildren; ++i) {
    zones.push_back(root_ / ("zone" + std::to_string(i)));
    fs::create_directories(zones.back());
  }
  for (int code : run_children(kChildren, zones)) EXPECT_EQ(code, 0);
  std::set<std::string> numbers;
  for (const fs::path& z : zones) numbers.insert(get_file(z / "workzone.num"));
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kChildren));
  char last[16];
  // Twelve draws from 100 must end at exactly 10c: a lower value would mean a lost update, a
  // higher one a skipped number.
  std::snprintf(last, sizeof last, "%08x\n", 0x100 + kChildren);
  EXPECT_EQ(get_file(conf_ / "workzone.num"), last);
}

TEST_F(Environ, ConcurrentFirstUsesOfOneWorkzoneShareItsNumber) {
  make_zone("00000100\n");
  for (int code : run_children(8, {zone_})) EXPECT_EQ(code, 0);
  // Eight children advance the counter once, from 100 to 101, so those that come later must take
  // the number already stored in the zone.
  EXPECT_EQ(get_file(zone_ / "workzone.num"), "00000101\r\n");
  EXPECT_EQ(get_file(conf_ / "workzone.num"), "00000101\n");
  // No temporary files left beside it.
  int entries = 0;
  for (auto& e : fs::directory_iterator(zone_)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(Environ, LoadAlongListGoesFromLastToFirst) {
  put_file(root_ / "A" / "m.cfg", "[s]\nK = A;+\n");
  put_file(root_ / "B" / "m.cfg", "[s]\nK = B\n");
  setenv("LAYER", (root_ / "B").c_str(), 1);
  // The list also holds a $ reference to expand, a directory that does not exist and a trailing
  // separator; none of them may stop the load.
  std::string list = (root_ / "A").string() + ";$LAYER;" + (root_ / "missing").string() + ";";
  msgdb* db = load_along_list(nullptr, list.c_str(), "m.cfg");
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(str_or_null(msg_value(db, msg_section(db, "s"), "K")), "A;B");
  msgdb_free(db);

  // Finding no file still yields a database, without sections, which the caller has to free.
  msgdb* empty = load_along_list(nullptr, (root_ / "missing").c_str(), "m.cfg");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(msg_section(empty, "s"), -1);
  msgdb_free(empty);
}

TEST_F(Environ, ConfigurationAndTextDatabases) {
  EXPECT_EQ(cfg_value("s", "K"), nullptr);
  EXPECT_EQ(load_cfgdb("", "whatever"), 0);
  put_file(root_ / "A" / "c.cfg", "[s]\nK = a\n");
  put_file(root_ / "B" / "c.cfg", "[s]\nK = b\nL = b\n");
  std::string list = (root_ / "A").string() + " " + (root_ / "B").string();
  EXPECT_EQ(load_cfgdb("c.cfg", list.c_str()), 0);
  // A is loaded after B and overrides K, while L, found only in B, stays visible.
  EXPECT_EQ(str_or_null(cfg_value("s", "K")), "a");
  EXPECT_EQ(str_or_null(cfg_value("s", "L")), "b");
  EXPECT_EQ(cfgdb_free(), 0);
  EXPECT_EQ(cfg_value("s", "K"), nullptr);

  put_file(root_ / "T1" / "texts.msg", "[dlg]\nfirst line\nTITLE = one\n");
  put_file(root_ / "T2" / "texts.msg", "[dlg]\nTITLE = two\n");
  setenv("TXTPATH", ((root_ / "T0").string() + " " + (root_ / "T1").string()).c_str(), 1);
  EXPECT_EQ(txt_value("dlg", "TITLE"), nullptr);
  // "?TXT" resolves through TXTPATH to T0 and T1; T0 does not exist and is passed over.
  EXPECT_EQ(load_txtdb("texts.msg", "?TXT"), 0);
  EXPECT_EQ(str_or_null(txt_message("dlg", 0)), "first line");
  EXPECT_EQ(str_or_null(txt_value("dlg", "TITLE")), "one");
  EXPECT_EQ(load_txtdb("texts.msg", (root_ / "T2").c_str()), 0);
  EXPECT_EQ(str_or_null(txt_value("dlg", "TITLE")), "two");
  // Unlike load_along_list, which returns an empty database, this call reports -1 when no
  // directory has the file.
  EXPECT_EQ(load_txtdb("absent.msg", (root_ / "T2").c_str()), -1);
  EXPECT_EQ(txtdb_free(), 0);
  EXPECT_EQ(txt_value("dlg", "TITLE"), nullptr);
}

}  // namespace
