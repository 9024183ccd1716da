// The question program on the scripted kit, one run per process (the
// runner yesnobox_script): options, the dialog's layout and countdown,
// the answers, the response file and translated texts. The date and time
// substitution is checked here in the test process with a fixed clock.
#include "gui/yesnobox/question.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/envguard.h"
#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/tempdir.h"

namespace {

// 14-Nov-2023 22:13:20 UTC.
constexpr std::int64_t kNow = 1700000000;

// Stands in for the clock when the substitution test calls the code in this process. The child
// runs get the same instant through TVRTEST_NOW instead.
std::int64_t fixed_now() { return kNow; }

// Each ask() starts a new process, so texts loaded by one run cannot reach the next. The directory
// is shared by the runs of one test, though: files written with put_txt or left by a run stay
// visible to the later ones.
class Runs : public ::testing::Test {
 protected:
  // The text directory is made here because put_txt writes straight into it. While it is empty,
  // titles, questions and buttons show their keys, which is why the plain dumps read "-tt", "-q"
  // and "YES".
  Runs() : dir_("yesnobox") { txt_ = dir_.file("txt"); mkdir(txt_.c_str(), 0755); }

  tvrtest::RunResult ask(const std::vector<std::string>& args, const std::string& script) {
    tvrtest::RunRequest r;
    r.program = tvrtest::program_path("yesnobox_script");
    r.args = args;
    r.input = script;
    // Relative names in the arguments, such as "missing/answer", resolve inside the temporary
    // directory and not where the tests were started.
    r.cwd = dir_.path();
    // The zone and the clock are both fixed so that %D gives 14-Nov-2023 on every machine. Without
    // TZ the date could shift by a day.
    r.set_env = {{"TZ", "UTC"}, {"TVRTEST_NOW", std::to_string(kNow)}, {"TXTPATH", txt_}};
    return tvrtest::run_program(r);
  }
  void put_txt(const std::string& name, const std::string& text) {
    tvrtest::write_file(txt_ + "/" + name, text);
  }

  tvrtest::TempDir dir_;
  std::string txt_;
};

// The first line of the dump naming the class, from its start to its end.
std::string line_of(const std::string& dump, const std::string& start) {
  // The leading newline ties the match to the start of a line, so "Dialog" inside a text does not
  // count. The very first line of the output cannot be found this way; in these dumps that is the
  // "== dump" heading.
  std::size_t at = dump.find("\n" + start);
  if (at == std::string::npos) return "";
  // When the line is the last and has no newline, end is npos and the length below becomes huge,
  // which substr cuts to what is left.
  std::size_t end = dump.find('\n', at + 1);
  return dump.substr(at + 1, end - at - 1);
}

TEST_F(Runs, TheDialogAndItsLayout) {
  // The whole output is compared, so the order of the children, their places and their values are
  // all fixed by this text. The leading "dump" in the script shows the dialog before anything has
  // acted on it.
  const char* plain = R"(== dump 1
Dialog "-tt" 15,8 50x8 frame: border system minimize maximize title
  Icon 1,1 4x2 image question
  TextBox "-q" 6,1 43x3 read-only
  Button "YES" 10,6 10x1 push value -2998 default ends
  Button "NO" 30,6 10x1 push value -2997 ends
  + GeometryManager 0,0 0x0 constraints 1
)";
  tvrtest::RunResult r = ask({}, "dump\nclick NO\n");
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");

  // With a countdown: the bar from column 10 to PAUSE, PAUSE 10 cells from the
  // right edge, the timer switched on.
  const char* counting = R"(== dump 1
Dialog "-tt" 15,8 50x8 frame: border system minimize maximize title
  Icon 1,1 4x2 image question
  TextBox "-q" 6,1 43x3 read-only
  ProgressBar 10,4 24x1 value 5 of 0..5
  Button "PAUSE" 34,4 6x1 toggle value 10001
  Button "YES" 10,6 10x1 push value -2998 default ends
  Button "NO" 30,6 10x1 push value -2997 ends
  + GeometryManager 0,0 0x0 constraints 3
log: timer 1000 ms on
)";
  // No tick comes before the dump, so the bar is still full at 5 of 5. YES ends the run with 0
  // although the count has not run out.
  r = ask({"-to", "5"}, "dump\nclick YES\n");
  EXPECT_EQ(r.out, counting);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(Runs, OptionsAsTheyAreRead) {
  // The file and its section carry the names "-tf" and "-ts", so the row that ends in a bare -tf
  // finds its title there. The other rows ask for no key named T and are not touched by it.
  put_txt("-tf", "[-ts]\nT = Loaded title\n");
  struct Case {
    std::vector<std::string> args;
    const char* title;
    const char* question;
    const char* default_button;
    int countdown;  // 0: no bar, no PAUSE, no timer
    int exit_code;  // closed: the default answer
  };
  // A repeated option takes its last value, and a trailing option without a value leaves the
  // earlier one standing: "-q one -q" asks "one". Unknown words and "-Q" are passed over. An empty
  // -def chooses NO while "maybe" falls back to YES. Zero, negative and unreadable counts give no
  // countdown, " +7s" counts from 7, and 99999999999 is held at INT_MAX.
  const Case cases[] = {
      {{}, "-tt", "-q", "YES", 0, 0},
      {{"-def", "n"}, "-tt", "-q", "NO", 0, 1},
      {{"-def", "maybe"}, "-tt", "-q", "YES", 0, 0},
      {{"-def", "Yes"}, "-tt", "-q", "YES", 0, 0},
      {{"-def", ""}, "-tt", "-q", "NO", 0, 1},
      {{"-to", "5"}, "-tt", "-q", "YES", 5, 0},
      {{"-to", "0"}, "-tt", "-q", "YES", 0, 0},
      {{"-to", "-3"}, "-tt", "-q", "YES", 0, 0},
      {{"-to", "abc"}, "-tt", "-q", "YES", 0, 0},
      {{"-to", " +7s"}, "-tt", "-q", "YES", 7, 0},
      {{"-to", "99999999999"}, "-tt", "-q", "YES", INT_MAX, 0},
      {{"-q", "one", "-q"}, "-tt", "one", "YES", 0, 0},
      {{"-q", "a", "-tt", "b", "-q", "c"}, "b", "c", "YES", 0, 0},
      {{"stray", "-Q", "x", "-q", "two words"}, "-tt", "two words", "YES", 0, 0},
      {{"-def", "n", "-def"}, "-tt", "-q", "NO", 0, 1},
      {{"-tt", "T", "-tf"}, "Loaded title", "-q", "YES", 0, 0},
  };
  for (const Case& c : cases) {
    std::string name;
    // The brackets keep an empty argument visible in a failure message, as in "[-def][]".
    for (const std::string& a : c.args) name += "[" + a + "]";
    // Closing gives the default answer, so the exit code checks -def a second time, independently
    // of the button marked in the dump.
    tvrtest::RunResult r = ask(c.args, "dump\nclose\n");
    EXPECT_EQ(r.exit_code, c.exit_code) << name;
    // rfind with position 0 tests only the start of the line. The closing quote and the blank
    // belong to the prefix, so a longer title that merely begins the same way fails.
    EXPECT_EQ(line_of(r.out, "Dialog").rfind("Dialog \"" + std::string(c.title) + "\" ", 0), 0u)
        << name << "\n" << r.out;
    EXPECT_EQ(line_of(r.out, "  TextBox"),
              "  TextBox \"" + std::string(c.question) + "\" 6,1 43x3 read-only")
        << name;
    // If the button is missing, line_of returns an empty string, the search finds nothing and the
    // check fails as well.
    EXPECT_NE(line_of(r.out, "  Button \"" + std::string(c.default_button) + "\"").find(" default"),
              std::string::npos)
        << name;
    if (c.countdown == 0) {
      EXPECT_EQ(r.out.find("ProgressBar"), std::string::npos) << name;
      EXPECT_EQ(r.out.find("PAUSE"), std::string::npos) << name;
      EXPECT_EQ(r.out.find("timer"), std::string::npos) << name;
    } else {
      std::string n = std::to_string(c.countdown);
      // The count is both the starting value and the upper end of the range, so 7 must read "value
      // 7 of 0..7".
      EXPECT_EQ(line_of(r.out, "  ProgressBar"),
                "  ProgressBar 10,4 24x1 value " + n + " of 0.." + n)
          << name;
    }
  }
}

TEST_F(Runs, AnswersCountdownAndPause) {
  struct Case {
    std::vector<std::string> args;
    const char* script;
    int exit_code;
    const char* bar;  // the ProgressBar line of the dump, "" for no dump
  };
  // With -to 5, four ticks leave 1 on the bar and the fifth ends the dialog with the default. In
  // the PAUSE rows two ticks leave 3, the ten ticks while held change nothing, and after the
  // release three more are needed. The buttons still answer while the count is held: the last row
  // exits with 0 through YES despite -def n.
  const Case cases[] = {
      {{}, "click YES\n", 0, ""},
      {{}, "click NO\n", 1, ""},
      {{}, "close\n", 0, ""},
      {{"-def", "n"}, "close\n", 1, ""},
      {{"-def", "n"}, "key Escape\n", 1, ""},
      {{}, "key Enter\n", 0, ""},
      {{"-def", "n"}, "key Enter\n", 1, ""},
      {{"-to", "5", "-def", "n"}, "tick 4\ndump\ntick 1\n", 1, "value 1 of 0..5"},
      {{"-to", "5"}, "tick 5\n", 0, ""},
      {{"-to", "150", "-def", "no"}, "tick 149\ndump\ntick\n", 1, "value 1 of 0..150"},
      // PAUSE holds the count; released, it goes on from where it stood.
      {{"-to", "5", "-def", "n"}, "tick 2\nclick PAUSE\ntick 10\ndump\nclick PAUSE\ntick 3\n", 1,
       "value 3 of 0..5"},
      {{"-to", "5", "-def", "n"}, "tick 2\nclick PAUSE\ntick 10\nclick PAUSE\ntick 2\ndump\ntick\n",
       1, "value 1 of 0..5"},
      {{"-to", "5", "-def", "n"}, "tick 2\nclick PAUSE\ntick 10\nclick YES\n", 0, ""},
  };
  for (const Case& c : cases) {
    tvrtest::RunResult r = ask(c.args, c.script);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.script;
    // The dialog ended by the script's steps, not by the script running out.
    EXPECT_EQ(r.out.find("script ended"), std::string::npos) << c.script << r.out;
    // The runner prints the script's mistakes to standard error, so a misspelt step fails here
    // instead of passing unnoticed.
    EXPECT_EQ(r.err, "") << c.script;
    // The steps after the dump matter too: they bring the count to its end, which the exit code
    // then confirms.
    if (*c.bar != 0) {
      EXPECT_EQ(line_of(r.out, "  ProgressBar"), "  ProgressBar 10,4 24x1 " + std::string(c.bar))
          << c.script;
      // line_of takes the first match, so a single dump makes sure that the line checked is the
      // one meant.
      EXPECT_EQ(r.out.find("== dump 2"), std::string::npos) << c.script;
    }
  }
}

TEST_F(Runs, TheResponseFile) {
  const std::string file = dir_.file("answer");
  struct Case {
    std::vector<std::string> args;
    const char* script;
    bool exists_before;
    bool exists_after;
  };
  // With -rf the answer is told by the file and no longer by the exit code: YES leaves an empty
  // file, NO leaves none. A countdown that runs out and a close count as the default answer and
  // treat the file the same way.
  const Case cases[] = {
      {{"-rf", file}, "click YES\n", false, true},
      {{"-rf", file}, "click YES\n", true, true},
      {{"-rf", file}, "click NO\n", true, false},
      {{"-rf", file}, "click NO\n", false, false},
      {{"-rf", file, "-to", "2", "-def", "n"}, "tick 2\n", true, false},
      {{"-rf", file, "-to", "2"}, "tick 2\n", false, true},
      {{"-rf", file}, "close\n", false, true},
  };
  for (const Case& c : cases) {
    // The file is written in every row and then removed where it should be absent, which also
    // clears what the row before left. The old text lets the check below tell an emptied file from
    // one that was merely left alone.
    tvrtest::write_file(file, "old text");
    if (!c.exists_before) unlink(file.c_str());
    tvrtest::RunResult r = ask(c.args, c.script);
    // Zero is expected for NO as well, unlike the runs without a response file.
    EXPECT_EQ(r.exit_code, 0) << c.script;
    EXPECT_EQ(tvrtest::path_exists(file), c.exists_after) << c.script;
    if (c.exists_after) {
      EXPECT_EQ(tvrtest::read_file(file), "") << c.script;
    }
  }

  // An empty name is no response file.
  EXPECT_EQ(ask({"-rf", ""}, "click NO\n").exit_code, 1);

  // A directory named as the response file is never removed.
  const std::string directory = dir_.file("adir");
  mkdir(directory.c_str(), 0755);
  tvrtest::RunResult r = ask({"-rf", directory}, "click NO\n");
  // The answer still counts as delivered: the exit code is 0 as for any NO with -rf, and only the
  // removal is left out.
  EXPECT_EQ(r.exit_code, 0);
  struct stat st;
  EXPECT_EQ(stat(directory.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  // A file that cannot be created: the box, then -1.
  // (a name relative to the run's directory, whose "missing" does not exist)
  r = ask({"-rf", "missing/answer"}, "click YES\ndump\nack\n");
  // The exit status keeps the low eight bits, so -1 arrives as 255.
  EXPECT_EQ(r.exit_code, 255);
  // The dump is taken after YES and before "ack", so it shows which windows exist while the
  // message is up.
  EXPECT_EQ(r.out, R"(== dump 1
MessageWindow "Internal Error" 14,10 51x5 frame: border system title focus Button "OK"
  TextBox "Could not create response file 'missing/answer'" 2,1 47x1 read-only
  Button "OK" 20,3 10x1 push value -2996 default ends
log: box "Internal Error": Could not create response file 'missing/answer'
)");
  EXPECT_EQ(r.out.find("Dialog"), std::string::npos);  // the question has gone
}

TEST_F(Runs, TranslatedTexts) {
  // The key "ask" holds a %D to show that the date is put in after the translation has been looked
  // up.
  put_txt("q.fr",
          "[fr]\n"
          "title = Question du jour\n"
          "ask = Continuer le %D ?\n"
          "YES = Oui\n"
          "NO = Non\n"
          "PAUSE = Arret\n");
  // This section has no NO and no title, so the runs that use it ask only for YES and the
  // question.
  put_txt("more.fr", "[de]\nYES = Ja\nask = Weiter?\n");
  const char* golden = R"(== dump 1
Dialog "Question du jour" 15,8 50x8 frame: border system minimize maximize title
  Icon 1,1 4x2 image question
  TextBox "Continuer le 14-Nov-2023 ?" 6,1 43x3 read-only
  ProgressBar 10,4 24x1 value 3 of 0..3
  Button "Arret" 34,4 6x1 toggle value 10001
  Button "Oui" 10,6 10x1 push value -2998 default ends
  Button "Non" 30,6 10x1 push value -2997 ends
  + GeometryManager 0,0 0x0 constraints 3
log: timer 1000 ms on
)";
  // The buttons are clicked by the label they show, hence "Non" here and "YES" again where the
  // section or the file is missing.
  tvrtest::RunResult r =
      ask({"-tf", "q.fr", "-ts", "fr", "-tt", "title", "-q", "ask", "-to", "3"}, "dump\nclick Non\n");
  EXPECT_EQ(r.out, golden);
  EXPECT_EQ(r.exit_code, 1);

  // A key missing from the section, a missing section and a missing file show the key.
  r = ask({"-tf", "q.fr", "-ts", "fr", "-tt", "nokey"}, "dump\nclick Oui\n");
  EXPECT_EQ(line_of(r.out, "Dialog").rfind("Dialog \"nokey\" ", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_code, 0);
  // The section named by -ts counts for every text, so with "es" the buttons fall back to their
  // keys along with the question.
  r = ask({"-tf", "q.fr", "-ts", "es", "-q", "ask"}, "dump\nclick YES\n");
  EXPECT_EQ(line_of(r.out, "  TextBox"), "  TextBox \"ask\" 6,1 43x3 read-only");
  r = ask({"-tf", "absent.fr", "-ts", "fr", "-q", "ask"}, "dump\nclick YES\n");
  EXPECT_EQ(line_of(r.out, "  TextBox"), "  TextBox \"ask\" 6,1 43x3 read-only");
  EXPECT_EQ(r.exit_code, 0);

  // Two files layered: the second's section is found, the first's too.
  r = ask({"-tf", "q.fr", "-tf", "more.fr", "-ts", "de", "-q", "ask"}, "dump\nclick Ja\n");
  EXPECT_EQ(line_of(r.out, "  TextBox"), "  TextBox \"Weiter?\" 6,1 43x3 read-only");
  EXPECT_NE(line_of(r.out, "  Button \"Ja\"").find("default"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_code, 0);
  r = ask({"-tf", "q.fr", "-tf", "more.fr", "-ts", "fr", "-q", "ask"}, "dump\nclick Oui\n");
  EXPECT_EQ(line_of(r.out, "  TextBox"), "  TextBox \"Continuer le 14-Nov-2023 ?\" 6,1 43x3 read-only");
}

TEST(SubstituteDateTime, WithAFixedClock) {
  tvrtest::EnvGuard vars;
  vars.set("TZ", "UTC");
  // The C library takes up a changed TZ at tzset, so the call follows each change of the variable
  // in this test.
  tzset();
  // The seam belongs to the whole process. It is saved and put back so that other tests in this
  // program see the real clock again.
  platform::Seam saved = platform::seam();
  platform::seam().now_seconds = fixed_now;
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"On %D and %D", "On 14-Nov-2023 and 14-Nov-2023"},
      {"at %T", "at 22:13:20"},
      {"%D %T", "14-Nov-2023 22:13:20"},
      {"%d left alone, %t too", "%d left alone, %t too"},
      {"no marks", "no marks"},
      {"", ""},
      {"%%D", "%14-Nov-2023"},
  };
  // The marks are case-sensitive and "%%" is no escape: in "%%D" the first percent sign stays as
  // text and the remaining "%D" becomes the date.
  for (const Case& c : cases) EXPECT_EQ(SubstituteDateTime(c.text), c.want) << c.text;
  EXPECT_EQ(SubstituteDateTime(nullptr), "");

  // A question past the old 199-character buffer, lengthened by the date,
  // comes back whole.
  std::string long_text(190, 'x');
  // 190 letters and two dates of 11 characters make 212.
  long_text += "%D%D";
  EXPECT_EQ(SubstituteDateTime(long_text.c_str()),
            std::string(190, 'x') + "14-Nov-2023" + "14-Nov-2023");

  // Local time: the date follows the time zone.
  vars.set("TZ", "Asia/Tokyo");
  tzset();
  // Tokyo is nine hours ahead of UTC, so 22:13:20 becomes 07:13:20 on the next day.
  EXPECT_EQ(SubstituteDateTime("%D %T"), "15-Nov-2023 07:13:20");
  platform::seam() = saved;
  // The zone is restored before the last tzset; the other way round the C library would stay on
  // Tokyo time.
  vars.restore();
  tzset();
}

TEST(ReadSeconds, AsPercentDReadsIt) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {
      {"5", 5},          {"  12", 12},    {"+3", 3},      {"-3", -3},
      {"7abc", 7},       {"abc", -1},     {"", -1},       {"-", -1},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN}, {"0", 0},
  };
  // Reading stops at the first character that is no digit, so "7abc" is 7, and text without a
  // number gives -1. Numbers too large are held at the ends of int: 2147483648, one past INT_MAX,
  // gives INT_MAX and does not wrap round.
  for (const Case& c : cases) EXPECT_EQ(ReadSeconds(c.text), c.want) << c.text;
  EXPECT_EQ(ReadSeconds(nullptr), -1);
}

}  // namespace
