// Numbered language texts: line selection, the missing-line text, the shared
// table limits, and the whole-file loader.

#include "partdata/chtexg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/testenv.h"

namespace {

using tvrtest::read_file;
using tvrtest::write_file;

std::string lines_of(int count, const std::string& prefix = "line ") {
  std::string out;
  for (int i = 1; i <= count; ++i) out += prefix + std::to_string(i) + "\r\n";
  return out;
}

class Texts : public ::testing::Test {
 protected:
  // Language and units are fixed here so that results do not depend on the environment the tests
  // are started from. A test that needs another language sets it again before its first call for a
  // text.
  Texts() : env(TVR_SOURCE_DIR "/install") {
    txt = env.make_text_dir();
    env.set("TVRLANG", "en");
    env.set("TVRUNITS", "mm");
  }

  // Writes or overwrites the file and returns its full path, the form in which chtext is given
  // names. Overwriting a file that chtext has already loaded does not change the texts it returns.
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = txt + "/" + name;
    write_file(path, bytes);
    return path;
  }

  // chtext into a field of the given width; used afterwards in *used.
  std::string get(const std::string& name, int n, int width = 70, int* used = nullptr) {
    // The field carries no terminating zero. The '#' filling makes any column that chtext fails to
    // pad with a blank show up in the comparison.
    std::vector<char> field(static_cast<size_t>(width), '#');
    int u = -1;
    chtext(name.data(), static_cast<int>(name.size()), &n, field.data(), width, &u);
    if (used) *used = u;
    return std::string(field.data(), field.size());
  }
  // The same with trailing blanks cut.
  std::string text(const std::string& name, int n) {
    // Width 70 is the longest text chtext returns in these tests, so the field holds everything
    // that the used length counts.
    int used = 0;
    std::string s = get(name, n, 70, &used);
    return s.substr(0, static_cast<size_t>(used));
  }

  void to_file(const std::string& path) { tvrtest::redirect_stdout(path); }

  // Line n through chtxtg or chtxte into a field of the given width, cut to
  // the length used.
  static std::string numbered(void (*fn)(const int*, char*, int, int*), int n, int width = 70) {
    // The result takes as many characters as the reported length, and that length can exceed the
    // width of the field. The caller must therefore pass a width no smaller than the line: 30 is
    // enough for the 12 characters of "Missing file".
    std::vector<char> field(static_cast<size_t>(width), '#');
    int used = 0;
    fn(&n, field.data(), width, &used);
    return std::string(field.data(), static_cast<size_t>(used));
  }

  TestEnv env;
  std::string txt;
};

TEST_F(Texts, LinesAndTheMissingLineText) {
  // The second line has trailing blanks and the third ends in a bare line feed; neither may show
  // in the text or its length. "second line" has 11 characters, and 59 blanks fill the field to
  // 70.
  const std::string name = file("three.txt", "first\r\nsecond line   \r\nthird\n");
  int used = 0;
  EXPECT_EQ(get(name, 2, 70, &used), "second line" + std::string(59, ' '));
  EXPECT_EQ(used, 11);
  EXPECT_EQ(text(name, 1), "first");
  EXPECT_EQ(text(name, 3), "third");

  // Outside 1..3: the file name and the line number, left-justified in 10
  // columns; no "(file not found)", the file was read.
  struct Case {
    int n;
    const char* expect;
  };
  const std::string head = "No text in file \"" + name + "\" at line ";
  const Case cases[] = {{5, "5"}, {4, "4"}, {0, "0"}, {-3, "-3"}};
  // The path of the test directory varies in length, so the expected text is cut at 70 just as the
  // returned one is.
  for (const Case& c : cases) EXPECT_EQ(text(name, c.n), (head + c.expect).substr(0, 70)) << c.n;
}

TEST_F(Texts, MissingFileIsNamedOnceAsNotFound) {
  const std::string name = "?TXT/m.txt";  // shown as passed
  int used = 0;
  std::string first = get(name, 1, 70, &used);
  // The columns add up as 17 for the opening words and quote, 10 for the name, 10 for the closing
  // quote and " at line ", 10 for the number and 16 for the note: 63 used, 7 blanks.
  EXPECT_EQ(first, "No text in file \"?TXT/m.txt\" at line 1         (file not found)" + std::string(7, ' '));
  EXPECT_EQ(used, 63);
  // The note in brackets comes only with the first request for a missing file. Later requests, for
  // whatever line, give the name and number alone.
  EXPECT_EQ(text(name, 1), "No text in file \"?TXT/m.txt\" at line 1");
  EXPECT_EQ(text(name, 12345), "No text in file \"?TXT/m.txt\" at line 12345");

  // Created later in the run: a file is read at most once.
  file("m.txt", "now here\r\n");
  EXPECT_EQ(text(name, 1), "No text in file \"?TXT/m.txt\" at line 1");

  // A name of a few characters: the text is shorter than the 70-character line.
  const std::string tiny = "/q/z";
  EXPECT_EQ(get(tiny, 2, 70, &used),
            "No text in file \"/q/z\" at line 2         (file not found)" + std::string(13, ' '));
  EXPECT_EQ(used, 57);
}

TEST_F(Texts, LongFileNameIsCutAtSeventy) {
  // The file name itself has 84 characters, so the cut falls inside the path, and both the line
  // number and the note are lost.
  const std::string name = txt + "/" + std::string(80, 'n') + ".txt";
  int used = 0;
  std::string got = get(name, 7, 70, &used);
  EXPECT_EQ(got, ("No text in file \"" + name).substr(0, 70));
  EXPECT_EQ(used, 70);
}

TEST_F(Texts, FieldWidthsAndLongLines) {
  const std::string ninety(90, 'x');
  // The change from 'a' to 'b' at column 46 shows where a cut falls: 40 columns hold only 'a',
  // while the full 70 hold 45 'a' and 25 'b'.
  std::string line = std::string(45, 'a') + std::string(45, 'b');
  const std::string name = file("long.txt", line + "\r\nshort\r\n" + ninety + "\r\n");
  int used = 0;
  // 40 characters of the line, but the used length of the whole 70.
  EXPECT_EQ(get(name, 1, 40, &used), std::string(40, 'a'));
  EXPECT_EQ(used, 70);
  EXPECT_EQ(get(name, 1, 80, &used), line.substr(0, 70) + std::string(10, ' '));
  // The used length describes the text, not what fitted: three characters are delivered but 5
  // reported.
  EXPECT_EQ(get(name, 2, 3, &used), "sho");
  EXPECT_EQ(used, 5);
  EXPECT_EQ(text(name, 3), std::string(70, 'x'));
}

TEST_F(Texts, NamesCompareWithoutTrailingBlanks) {
  const std::string name = file("same.txt", "one\r\n");
  EXPECT_EQ(text(name, 1), "one");
  // The new content serves as a probe: a second load under the blank-padded name would return
  // "changed".
  file("same.txt", "changed\r\n");
  EXPECT_EQ(text(name + "    ", 1), "one");  // the same entry, not loaded again
}

TEST_F(Texts, StandardFilesOfTheInstallation) {
  env.unset("TXTPATH");  // the installation's TXT path list
  EXPECT_EQ(numbered(chtxtg, 38), "Relinking of the contours of the tool path");
  EXPECT_EQ(numbered(chtxtg, 85, 30), "Missing file");
  EXPECT_EQ(numbered(chtxte, 198).substr(0, 16), "Tool path number");
}

TEST_F(Texts, GeneralTextsFollowTheLanguage) {
  file("textg.fr", "un\r\ndeux\r\n");
  file("texte.fr", "");
  env.set("TVRLANG", "fr");
  EXPECT_EQ(numbered(chtxtg, 2), "deux");
  // The empty file was read: no "(file not found)".
  EXPECT_EQ(numbered(chtxte, 1),
            ("No text in file \"" + txt + "/texte.fr\" at line 1").substr(0, 70));
}

TEST_F(Texts, TenFilesLoadAndTheEleventhStops) {
  // In this style the child is forked and goes on from here, so it shares the names and files the
  // parent has just made.
  GTEST_FLAG_SET(death_test_style, "fast");
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) names.push_back(file("f" + std::to_string(i), "text " + std::to_string(i) + "\r\n"));
  const std::string out = env.root_file("out.txt");
  // The codes tell the outcomes apart: 7 for a wrong text among the first ten files, 8 if the
  // eleventh request returns, 0 for the program's own orderly stop. The message goes to a file
  // because EXPECT_EXIT matches only the error stream.
  EXPECT_EXIT(
      {
        to_file(out);
        for (int i = 0; i < 10; ++i)
          if (text(names[static_cast<size_t>(i)], 1) != "text " + std::to_string(i + 1)) std::_Exit(7);
        text(names[10], 1);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  // Only an opening quote before the name.
  EXPECT_EQ(read_file(out), " Fatal error in chtext (chtexg) : \n Cannot load \"" + names[10] +
                                " - maximum of 10 files only.\n Program terminated.\n"
                                "Stop - Program terminated.\n");
}

TEST_F(Texts, SharedTableHoldsAThousandLines) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string a = file("a600", lines_of(600));
  const std::string b = file("b400", lines_of(400, "b"));
  const std::string c = file("c600", lines_of(600));
  // 600 + 400 fill the table exactly.
  EXPECT_EQ(text(a, 600), "line 600");
  EXPECT_EQ(text(b, 400), "b400");
  // Loading the second file must not displace the lines of the first.
  EXPECT_EQ(text(a, 1), "line 1");

  chtext_reset_for_tests();
  const std::string out = env.root_file("out.txt");
  EXPECT_EXIT(
      {
        to_file(out);
        text(a, 1);
        text(c, 1);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(out), " Fatal error in chtext (chtexg) : \n Internal array \"texte\" too small (1000)"
                            " to load file \"" + c + "\".\n Program terminated.\n"
                            "Stop - Program terminated.\n");
}

TEST_F(Texts, ChloadStatuses) {
  // The last line has no line end and must still be counted as the fifth.
  const std::string name = file("five", "1\r\n22\r\n333\r\n4444\r\n55555");
  char lines[6][4];
  int count = -1, status = -1;
  const int six = 6;
  std::memset(lines, '#', sizeof lines);
  chload(name.data(), static_cast<int>(name.size()), &lines[0][0], 4, &six, &count, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 5);
  // Each row is exactly 4 characters without a terminator: "22" is padded with blanks and "55555"
  // is cut to "5555".
  EXPECT_EQ(std::string(lines[1], 4), "22  ");
  EXPECT_EQ(std::string(lines[4], 4), "5555");
  EXPECT_EQ(std::string(lines[5], 4), "####");  // not touched

  const int three = 3;
  // With room for three of the five lines, the status is -1 and the count gives the lines that
  // fitted, not those in the file.
  chload(name.data(), static_cast<int>(name.size()), &lines[0][0], 4, &three, &count, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(count, 3);

  const std::string missing = txt + "/none";
  // A file that cannot be found gives status 1, distinct from the -1 of a full array, and sets the
  // count back to 0.
  chload(missing.data(), static_cast<int>(missing.size()), &lines[0][0], 4, &six, &count, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(count, 0);

}

TEST_F(Texts, GeneralTextsAsLabels) {
  std::string label = "Speed . . . .";
  // Padding to 70 columns puts the number 5 behind the text area of the line.
  label.resize(70, ' ');
  file("textg.en", "Feed\r\n" + label + " 5\r\n");
  // Must come before the table is read: this call loads it from the general texts.
  lilabg();
  const LabelTable& t = tbtexg();
  ASSERT_TRUE(t.loaded);
  EXPECT_EQ(t.len[0], 4);
  // The length is 5 although the stored text runs on to 13 characters with its dots. "Feed", which
  // has no number behind it, gets its own length of 4, and the entry after the last line has
  // length 0.
  EXPECT_EQ(t.len[1], 5);
  EXPECT_EQ(std::string(t.text[1], 13), "Speed . . . .");
  EXPECT_EQ(t.len[2], 0);
}

}  // namespace
