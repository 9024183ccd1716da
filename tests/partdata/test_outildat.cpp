// Tool parameter files: the line format written and read byte for byte, the
// read failures, the unit conversion and the per-tool-path files.

#include "partdata/outildat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/zone.h"
#include "partdata/fort2c.h"
#include "partdata/liunite.h"
#include "tests/support/fulldisk.h"
#include "tests/support/killtrials.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// A label file with a few known lines (the rest empty). Line 70 carries the
// stored length 12 in columns 71-72.
std::string label_file() {
  // Index k - 1 holds line k, so 383 entries reach just to the label line of item 113, the highest
  // one that ParItems looks up.
  std::vector<std::string> lines(383);
  lines[197 - 1] = "Kind . . . . . . . . .";                                  // item 1
  // The first 20 characters are text, the 50 blanks fill up to column 70, and the "12" lands in
  // columns 71-72. With no ". ." in the text, that stored length does the cutting: 12 characters
  // give "Radius of th".
  lines[70 - 1] = std::string("Radius of the corner") + std::string(50, ' ') + "12";  // item 3
  lines[84 - 1] = "Allowance . . . . . . . .";                               // item 10
  lines[258 - 1] = "Version";                                                // item 44
  // The first dot is followed by a word, so it does not count as the ". ." that ends a label. The
  // cut comes at the later pair and keeps its first dot, giving "Step . over .".
  lines[85 - 1] = "Step . over . . ";                                        // item 7
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A parameter set as a caller holds it: item i has its number in v[i - 1] and its text in row i -
// 1 of lab. The rows are blank padded to a fixed width and have no terminating zero, so they
// cannot be used as C strings. Plain assignment copies a whole set, which the tests use for
// snapshots and for starting afresh.
struct ParSet {
  float v[TB_NITEMS];
  char lab[TB_NITEMS][TB_LABLEN];
  ParSet() {
    for (float& x : v) x = 0.0f;
    std::memset(lab, ' ', sizeof lab);
  }
  // The field is blanked first so that a shorter text leaves no tail of an older one. The text
  // must not be longer than TB_LABLEN, as the copy goes by its own length.
  void text(int item, const std::string& s) {
    std::memset(lab[item - 1], ' ', TB_LABLEN);
    std::memcpy(lab[item - 1], s.data(), s.size());
  }
  // Trailing blanks are padding and are dropped, while leading ones belong to the text and stay.
  // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // the empty string.
  std::string label(int item) const {
    std::string s(lab[item - 1], TB_LABLEN);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // The rows lie back to back, so the address of the first character plus the row width is enough
  // for the file functions to find any label.
  char* labels() { return &lab[0][0]; }
};

// Bytes that end in CR LF give no empty last element, so a complete parameter file yields exactly
// 140 entries. A lone line feed does not split and stays visible inside its line.
std::vector<std::string> split_crlf(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      // The marker makes a last line without its line end differ from the expected text instead of
      // passing as a good one.
      out.push_back(bytes.substr(start) + "<no line end>");
      break;
    }
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// A parameter file of 140 lines "0" with some lines replaced.
std::string par_file(const std::vector<std::pair<int, std::string>>& lines, int count = TB_NITEMS,
                     const char* eol = "\r\n") {
  // Item numbers in the replacements must lie between 1 and count, since they are used as indexes
  // without a check. The last line gets its line end like the others.
  std::vector<std::string> all(static_cast<size_t>(count), "0");
  for (const auto& [item, text] : lines) all[static_cast<size_t>(item - 1)] = text;
  std::string out;
  for (const std::string& l : all) out += l + eol;
  return out;
}

// Sets up the label file and points TXTPATH and TVRLANG at it, so the labels expected in written
// lines, such as "Kind .", come from label_file above and not from an installed text file.
class ParFile : public ::testing::Test {
 protected:
  ParFile() : env(TVR_SOURCE_DIR "/install") {
    std::string txt = env.root_file("txt");
    std::filesystem::create_directories(txt);
    write_file(txt + "/texte.en", label_file());
    env.set("TXTPATH", txt);
    env.set("TVRLANG", "en");
    env.set("TVRUNITS", "mm");
  }
  TestEnv env;
};

TEST(ParSizes, DimparGivesTheTableSizes) {
  int n = 0, len = 0;
  dimpar(&n, &len);
  // The sizes are written out as numbers so that a change of TB_NITEMS or TB_LABLEN, which would
  // change the file format too, fails here.
  EXPECT_EQ(n, 140);
  EXPECT_EQ(len, 80);
}

TEST(ParItems, KindsAndLabelLines) {
  int lengths = 0, texts = 0;
  for (int i = 1; i <= TB_NITEMS; ++i) {
    // Each comparison adds 0 or 1. The two totals catch an item that changes kind without being in
    // the table below.
    lengths += tbkind(i) == TB_LENGTH;
    texts += tbkind(i) == TB_TEXT;
  }
  EXPECT_EQ(lengths, 44);
  EXPECT_EQ(texts, 29);
  struct Case { int item, kind, line; };
  // Many cases sit where text and number items meet: 60 and 61, 90 and 91, 130 and 131. In the
  // label line column, -1 goes with text items and 0 with number items that have no label, such as
  // 80.
  const Case cases[] = {{1, TB_PLAIN, 197}, {2, TB_PLAIN, 198},  {3, TB_LENGTH, 70},
                        {8, TB_PLAIN, 339}, {10, TB_LENGTH, 84}, {38, TB_LENGTH, 231},
                        {44, TB_PLAIN, 258}, {60, TB_PLAIN, 358}, {61, TB_TEXT, -1},
                        {70, TB_PLAIN, 350}, {78, TB_PLAIN, 359}, {79, TB_LENGTH, 360},
                        {80, TB_PLAIN, 0},  {90, TB_TEXT, -1},   {91, TB_LENGTH, 361},
                        {113, TB_PLAIN, 383}, {114, TB_PLAIN, 0}, {130, TB_PLAIN, 0},
                        {131, TB_TEXT, -1}, {140, TB_TEXT, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(tbkind(c.item), c.kind) << "item " << c.item;
    EXPECT_EQ(tblabel_line(c.item), c.line) << "item " << c.item;
  }
}

TEST_F(ParFile, WrittenLinesAreByteExact) {
  ParSet s;
  s.v[0] = 7.0f;
  s.v[2] = -0.125f;
  // With five decimals this is 10000000000.00000, 17 characters, which is too wide for the number
  // field and comes out as asterisks.
  s.v[4] = 1.0e10f;
  s.v[6] = 0.5f;
  s.v[9] = 2.5f;
  s.v[43] = 7.0f;
  s.v[79] = 1.0f;
  s.v[99] = 12345.5f;
  s.text(62, "ABC");
  s.text(140, "Last text");
  // Number items keep no label in memory; a stray one is not written.
  s.text(2, "ignored");

  std::string path = env.root_file("set.par");
  ASSERT_EQ(ecrparf(path.c_str(), static_cast<int>(path.size()), s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(s.v[43], 3.0f);  // item 44 of the set given becomes 3.0

  std::string bytes = read_file(path);
  // Without this guard, size() - 2 would wrap round for a file shorter than two bytes and substr
  // would throw.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::vector<std::string> lines = split_crlf(bytes);
  ASSERT_EQ(lines.size(), 140u);

  struct Case { int item; const char* line; };
  // A number item is the value in 14 columns with five decimals, then the colon, the item number
  // right aligned in four columns, and the label after a blank. A text item starts with its number
  // in three columns, and the text follows the colon directly.
  const Case cases[] = {
      {1, "       7.00000   :   1 Kind ."},                 // label cut at its first ". ."
      {2, "       0.00000   :   2"},                        // empty label line: nothing after the number
      {3, "      -0.12500   :   3 Radius of th"},         // stored length 12, no ". ."
      {5, "**************   :   5"},                        // does not fit 14 columns
      {7, "       0.50000   :   7 Step . over ."},         // ". ." found after an inner dot
      {10, "       2.50000   :  10 Allowance ."},
      {44, "       3.00000   :  44 Version"},               // always written as 3.0
      {61, " 61 :"},                                        // blank text item
      {62, " 62 :ABC"},
      {80, "       1.00000   :  80"},                       // item without label
      {100, "   12345.50000   : 100"},
      {140, "140 :Last text"},
  };
  for (const Case& c : cases) EXPECT_EQ(lines[static_cast<size_t>(c.item - 1)], c.line) << "item " << c.item;
}

TEST_F(ParFile, ReadLinesByItemKind) {
  std::string path = env.root_file("in.par");
  // The number is taken from the first 14 columns: in item 7 they end just before "xyz", so the
  // value is 2.0. A text starts right after the first colon, which is why item 66 keeps its
  // leading blank and item 140 its second colon.
  write_file(path, par_file({
                       {1, "       7.00000   :   1 Kind ."},
                       {3, "  -0.125"},
                       {4, "      12345   :   4"},  // no point: a whole number
                       {5, "   1.5E2"},
                       {6, ""},
                       {7, "       2.00000xyz rest of line not looked at"},
                       {62, " 62 :ABC  DEF"},
                       {63, "       0.00000   :  63"},  // a number line: blank label
                       {64, "XYZ"},                     // no colon: the whole line
                       {65, " 65 :"},
                       {66, " 66 : lead"},
                       {140, "140 :a:b"},
                   }));
  ParSet s;
  // The old text shows that a blank line really clears the field; on a blank field an untouched
  // label would pass as well.
  s.text(65, "stale");
  ASSERT_EQ(liparf(path.c_str(), static_cast<int>(path.size()), s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(s.v[0], 7.0f);
  EXPECT_EQ(s.v[2], -0.125f);
  EXPECT_EQ(s.v[3], 12345.0f);
  EXPECT_EQ(s.v[4], 150.0f);
  EXPECT_EQ(s.v[5], 0.0f);
  EXPECT_EQ(s.v[6], 2.0f);
  EXPECT_EQ(s.label(62), "ABC  DEF");
  EXPECT_EQ(s.label(63), "");
  EXPECT_EQ(s.label(64), "XYZ");
  EXPECT_EQ(s.label(65), "");
  EXPECT_EQ(s.label(66), " lead");
  EXPECT_EQ(s.label(140), "a:b");
  EXPECT_EQ(s.label(1), "");  // number items have no label in memory
}

TEST_F(ParFile, WriteThenReadGivesTheSetBack) {
  ParSet s;
  // The values run from -9.75 to 25.0 in steps of 0.25. These are exact in a float and in five
  // decimals, so the numbers read back can be compared for equality. Item 44 would be 1.0 but is
  // stored as 3.0.
  for (int i = 1; i <= TB_NITEMS; ++i) s.v[i - 1] = static_cast<float>(i) * 0.25f - 10.0f;
  for (int i : {61, 69, 81, 90, 131, 140}) s.text(i, "text of item " + std::to_string(i));
  // A text that fills its field to the last column, with no padding blank to mark its end.
  s.text(135, std::string(TB_LABLEN, 'x'));
  std::string path = env.root_file("rt.par");
  ASSERT_EQ(ecrparf(path.c_str(), static_cast<int>(path.size()), s.v, s.labels(), TB_LABLEN), 0);

  ParSet r;
  ASSERT_EQ(liparf(path.c_str(), static_cast<int>(path.size()), r.v, r.labels(), TB_LABLEN), 0);
  for (int i = 1; i <= TB_NITEMS; ++i) {
    if (tbkind(i) == TB_TEXT) {
      EXPECT_EQ(r.label(i), s.label(i)) << "item " << i;
    } else {
      EXPECT_EQ(r.v[i - 1], i == 44 ? 3.0f : s.v[i - 1]) << "item " << i;
    }
  }
}

TEST_F(ParFile, LfLineEndsAreReadToo) {
  std::string path = env.root_file("lf.par");
  write_file(path, par_file({{1, "   1.0"}, {2, "   7.0"}, {62, " 62 :ABC"}}, TB_NITEMS, "\n"));
  ParSet s;
  ASSERT_EQ(liparf(path.c_str(), static_cast<int>(path.size()), s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(s.v[1], 7.0f);
  // The bare line feed ended the line and did not become part of the text.
  EXPECT_EQ(s.label(62), "ABC");
}

TEST_F(ParFile, ShortAndBrokenFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    float item1;      // expected item 1 afterwards
    int last_read;    // items 2..last_read hold 2.0, the rest 0
  };
  std::string unended = par_file({{1, "1.0"}});
  // Takes off the final CR LF, so the last line is there but unfinished. That counts as a failed
  // read, whereas 50 complete lines are accepted as a short set.
  unended = unended.substr(0, unended.size() - 2);  // the 140th line loses its end
  std::string letters = par_file({{1, "1.0"}, {20, "  abc"}});
  const Case cases[] = {
      {"empty file", "", 0.0f, 0},
      {"50 lines", par_file({{1, "1.0"}}, 50), 1.0f, 50},
      {"last line without line end", unended, 0.0f, 139},
      {"letters in a number field", letters, 0.0f, 19},
      {"value written as asterisks", par_file({{1, "1.0"}, {5, "**************   :   5"}}), 0.0f, 4},
      {"line longer than 1023 characters", par_file({{1, "1.0"}, {30, "2.0" + std::string(1100, ' ') + "x"}}),
       0.0f, 29},
  };
  for (const Case& c : cases) {
    // Every readable number line holds 2.0 except item 1.
    std::string bytes = c.bytes;
    // Turns each line that starts with 0 into 2.0, apart from the first, which has no line end
    // before it. The search may resume at the same position because the text there now reads 2.0
    // and no longer matches.
    for (size_t p = 0; (p = bytes.find("\r\n0", p)) != std::string::npos;) bytes.replace(p, 3, "\r\n2.0");
    std::string path = env.root_file("broken.par");
    write_file(path, bytes);
    ParSet s;
    // A start value that no case expects: a 0 afterwards shows that the read cleared the item, and
    // a 9 that it was left alone.
    for (float& x : s.v) x = 9.0f;
    liparf(path.c_str(), static_cast<int>(path.size()), s.v, s.labels(), TB_LABLEN);
    // Item 1 carries the outcome. When the read stops at a bad line it is set to 0, although the
    // file gave 1.0 and the items before the bad line keep what was read.
    EXPECT_EQ(s.v[0], c.item1) << c.what;
    for (int i = 2; i <= TB_NITEMS; ++i) {
      // Only number items have an expected value here; the text lines are in the file just to keep
      // the line count right.
      if (tbkind(i) == TB_TEXT) continue;
      float expect = i <= c.last_read ? 2.0f : 0.0f;
      EXPECT_EQ(s.v[i - 1], expect) << c.what << ", item " << i;
    }
  }
}

TEST_F(ParFile, MissingNamedFileOnlyClearsItemOne) {
  ParSet s;
  s.v[0] = 5.0f;
  s.v[1] = 6.0f;
  s.text(62, "kept");
  std::string path = env.root_file("none.par");
  EXPECT_NE(liparf(path.c_str(), static_cast<int>(path.size()), s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(s.v[0], 0.0f);
  // Unlike a broken file, which zeroes the items after the fault, a file that cannot be opened
  // leaves the rest of the caller's set as it was.
  EXPECT_EQ(s.v[1], 6.0f);
  EXPECT_EQ(s.label(62), "kept");

  // A file that cannot be created.
  s.v[0] = 5.0f;
  // The folders on the way do not exist, so creating the file fails.
  std::string bad = env.root_file("no/such/dir/x.par");
  EXPECT_NE(ecrparf(bad.c_str(), static_cast<int>(bad.size()), s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(s.v[0], 0.0f);
  EXPECT_EQ(s.v[1], 6.0f);
}

TEST_F(ParFile, NamedFilesAreResolvedLikeEveryFileName) {
  ParSet s;
  s.v[0] = 1.0f;
  s.v[8] = 0.5f;
  s.text(62, "ABC");
  const std::string name = "$TMP/outil.tmp";
  ASSERT_EQ(ecrparf(name.c_str(), static_cast<int>(name.size()), s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(s.v[0], 1.0f);
  std::vector<std::string> lines = split_crlf(read_file(env.tmp_file("outil.tmp")));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[8], "       0.50000   :   9");

  ParSet r;
  ASSERT_EQ(liparf(name.c_str(), static_cast<int>(name.size()), r.v, r.labels(), TB_LABLEN), 0);
  EXPECT_EQ(r.v[0], 1.0f);
  EXPECT_EQ(r.v[8], 0.5f);
  EXPECT_EQ(r.label(62), "ABC");
}

// Length factor 2 and gap 0.5 in the workzone.
void set_units(float factor, float gap) {
  int n = 0;
  zone_put_ec(&n, &factor);
  // ASSERT_GT leaves this helper only; the test that called it carries on.
  ASSERT_GT(n, 0);
  ecrgap(&gap);
  liunit_reset_for_tests();
}

TEST_F(ParFile, CurrentSetIsConvertedBothWays) {
  set_units(2.0f, 0.5f);
  write_file(env.tmp_file("outil.par"),
             par_file({{1, "   7.0"}, {5, "   4.0"}, {10, "   1.0"}, {8, "   3.0"}, {62, " 62 :ABC"}}));

  ParSet s;
  // With factor 2 and gap 0.5, item 5 becomes 4.0 * 2 = 8.0 and item 10 becomes (1.0 + 0.5) * 2 =
  // 3.0.
  lipar(s.v, s.labels(), TB_LABLEN);
  EXPECT_EQ(s.v[0], 7.0f);   // plain item unchanged
  EXPECT_EQ(s.v[7], 3.0f);   // plain item unchanged
  EXPECT_EQ(s.v[4], 8.0f);   // length item times the factor
  EXPECT_EQ(s.v[9], 3.0f);   // (1.0 + gap) times the factor
  EXPECT_EQ(s.label(62), "ABC");

  ParSet before = s;
  // Writing undoes the conversion in reverse order: item 5 gives 8.0 / 2 = 4.0 and item 10 gives
  // 3.0 / 2 - 0.5 = 1.0, the numbers the file started with. If this were done in the caller's
  // array, a second write would convert twice.
  ASSERT_EQ(ecrpar(s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(std::memcmp(s.v, before.v, sizeof s.v), 0);  // the caller's set is not changed

  std::vector<std::string> lines = split_crlf(read_file(env.tmp_file("outil.par")));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[0], "       7.00000   :   1 Kind .");
  EXPECT_EQ(lines[4], "       4.00000   :   5");
  EXPECT_EQ(lines[9], "       1.00000   :  10 Allowance .");
  EXPECT_EQ(lines[43], "       3.00000   :  44 Version");
  EXPECT_EQ(lines[61], " 62 :ABC");
}

TEST_F(ParFile, FactorOneOnlyAddsTheGap) {
  set_units(1.0f, 0.5f);
  ParSet s;
  s.v[4] = 4.0f;
  s.v[9] = 1.0f;
  // A factor of 1 must not be taken as nothing to do, because item 10 still needs the gap: 1.0 +
  // 0.5 = 1.5. tbscal and tbunsc work in place and undo each other.
  tbscal(s.v);
  EXPECT_EQ(s.v[4], 4.0f);
  EXPECT_EQ(s.v[9], 1.5f);
  tbunsc(s.v);
  EXPECT_EQ(s.v[9], 1.0f);
}

TEST_F(ParFile, FailedOpenLeavesTheCallersSet) {
  set_units(2.0f, 0.5f);
  ParSet s;
  s.v[0] = 9.0f;
  s.v[4] = 4.0f;
  s.v[9] = 1.0f;
  s.text(62, "mine");
  // The caller's set is already in converted units. Scaling it after the failed open would turn
  // item 5 into 8.0 and item 10 into 3.0.
  lipar(s.v, s.labels(), TB_LABLEN);  // no $TMP/outil.par
  EXPECT_EQ(s.v[0], 0.0f);
  EXPECT_EQ(s.v[4], 4.0f);  // not converted again
  EXPECT_EQ(s.v[9], 1.0f);
  EXPECT_EQ(s.label(62), "mine");
}

TEST_F(ParFile, FailedWriteOfTheCurrentSetIsReported) {
  // Points the temporary folder at a path that does not exist, so the write cannot create its file
  // there.
  env.set("TVRTMPDIR", env.root_file("missing/tmp"));
  ParSet s;
  s.v[0] = 9.0f;
  s.v[1] = 4.0f;
  EXPECT_NE(ecrpar(s.v, s.labels(), TB_LABLEN), 0);
  EXPECT_EQ(s.v[0], 0.0f);
  EXPECT_EQ(s.v[1], 4.0f);
  EXPECT_FALSE(path_exists(env.root_file("missing/tmp/outil.par")));
}

TEST_F(ParFile, ToolPathFilesInTheWorkzone) {
  ParSet s;
  s.v[0] = 1.0f;
  s.v[1] = 3.0f;
  s.v[9] = 2.5f;
  const int n3 = 3;
  ASSERT_EQ(ecrparn(&n3, s.v, s.labels(), TB_LABLEN), 0);
  std::vector<std::string> lines = split_crlf(read_file(env.zone_file("outil3.par")));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[9], "       2.50000   :  10 Allowance .");

  // Number 20003 selects outil3.2.par: 3 stands before the dot, and the 2 comes from 20003 = 2 *
  // 10000 + 3. Reading path 3 again afterwards shows that the two files are kept apart.
  write_file(env.zone_file("outil3.2.par"), par_file({{1, "1.0"}, {2, "20003.0"}}));
  const int n32 = 20003;
  ParSet r;
  ASSERT_EQ(liparn(&n32, r.v, r.labels(), TB_LABLEN), 0);
  EXPECT_EQ(r.v[1], 20003.0f);
  ASSERT_EQ(liparn(&n3, r.v, r.labels(), TB_LABLEN), 0);
  EXPECT_EQ(r.v[9], 2.5f);

  // ecrparu and liparu convert; the plain forms do not.
  set_units(2.0f, 0.0f);
  r.v[9] = 6.0f;
  ASSERT_EQ(ecrparu(&n3, r.v, r.labels(), TB_LABLEN), 0);
  ParSet plain;
  ASSERT_EQ(liparn(&n3, plain.v, plain.labels(), TB_LABLEN), 0);
  EXPECT_EQ(plain.v[9], 3.0f);
  ParSet scaled;
  ASSERT_EQ(liparu(&n3, scaled.v, scaled.labels(), TB_LABLEN), 0);
  EXPECT_EQ(scaled.v[9], 6.0f);
}

TEST_F(ParFile, ShorterLabelFieldsAreCutAndPadded) {
  // A caller with 10-character labels.
  float v[TB_NITEMS] = {};
  // The width handed over is also the distance from one label to the next, so item 62 is row 61
  // here just as with 80-character labels.
  char lab[TB_NITEMS][10];
  std::memset(lab, ' ', sizeof lab);
  std::memcpy(lab[61], "0123456789", 10);
  std::string path = env.root_file("short.par");
  ASSERT_EQ(ecrparf(path.c_str(), static_cast<int>(path.size()), v, &lab[0][0], 10), 0);
  EXPECT_EQ(split_crlf(read_file(path))[61], " 62 :0123456789");
  // The 16 characters for item 62 are cut to 10 and must not run on into the row of item 63, whose
  // two letters are padded with eight blanks.
  write_file(path, par_file({{62, " 62 :0123456789ABCDEF"}, {63, " 63 :ab"}}));
  ASSERT_EQ(liparf(path.c_str(), static_cast<int>(path.size()), v, &lab[0][0], 10), 0);
  EXPECT_EQ(std::string(lab[61], 10), "0123456789");
  EXPECT_EQ(std::string(lab[62], 10), "ab        ");
}

// A set that tells which round wrote it: item 2 and text item 62 both carry
// the round.
ParSet round_set(int round) {
  ParSet s;
  // Item 1 must not be 0, since that is the mark of a failed read or write.
  s.v[0] = 1.0f;
  s.v[1] = static_cast<float>(round);
  // Fixed values fill the lines between the two places that carry the round. Item 60 becomes
  // 60.25, which round_in_file looks for.
  for (int i = 3; i <= 60; ++i) s.v[i - 1] = static_cast<float>(i) + 0.25f;
  s.text(62, "round " + std::to_string(round));
  return s;
}

// The round of the file of tool path n, -1 (with why) when it is not a
// whole set of one round.
int round_in_file(const int* n, std::string* why) {
  ParSet r;
  // A set starts out as zeros, so item 2 can be turned into a round before the status is known.
  int st = liparn(n, r.v, r.labels(), TB_LABLEN);
  const int round = static_cast<int>(r.v[1]);
  if (st != 0 || r.v[0] != 1.0f) {
    *why = "status " + std::to_string(st) + ", item 1 = " + std::to_string(r.v[0]);
    return -1;
  }
  // Status and item 1 are not enough, because a file that stops after a complete line can still
  // keep its item 1. Item 60 and the text of item 62 show that the reading got that far and that
  // both ends come from the same round.
  if (r.label(62) != "round " + std::to_string(round) || r.v[59] != 60.25f) {
    *why = "items of two rounds, or items missing";
    return -1;
  }
  return round;
}

// On a full disk every writer of a set says it failed (item 1 = 0 and a
// status) and leaves the old file whole; the workzone access of ecrpar ends
// without its lock instead of waiting for ever.
TEST_F(ParFile, FullDiskKeepsTheOldFilesAndReportsTheFailure) {
  tvrtest::FullDisk disk;
  ASSERT_FALSE(disk.path().empty());
  std::filesystem::create_directories(disk.file("zone"));
  std::filesystem::create_directories(disk.file("tmp"));
  env.set("TVRZONE", disk.file("zone"));
  env.set("TVRTMPDIR", disk.file("tmp"));
  set_units(2.0f, 0.5f);
  const int n3 = 3;
  const std::string named = disk.file("named.par");
  const int named_len = static_cast<int>(named.size());
  ParSet old = round_set(1);
  // The three files are written while there is still room, so that the failing writes below have
  // an old version to preserve.
  ASSERT_EQ(ecrpar(old.v, old.labels(), TB_LABLEN), 0);
  old = round_set(1);
  ASSERT_EQ(ecrparn(&n3, old.v, old.labels(), TB_LABLEN), 0);
  ASSERT_EQ(ecrparf(named.c_str(), named_len, old.v, old.labels(), TB_LABLEN), 0);
  const std::vector<std::string> files = {disk.file("tmp/outil.par"), disk.file("zone/outil3.par"),
                                          named};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(read_file(f));

  // The writers run in a child process, so their results come back as bits in its return value: 5,
  // for example, means that ecrpar and ecrparf did not report the failure.
  const int rc = disk.run_full(
      [&] {
        int wrong = 0;
        ParSet s = round_set(2);
        if (ecrpar(s.v, s.labels(), TB_LABLEN) == 0 || s.v[0] != 0.0f) wrong |= 1;
        // A fresh set for each writer: the failure before has put 0 into item 1, and with the old
        // set the next check of item 1 would pass whatever the writer did.
        s = round_set(2);
        if (ecrparn(&n3, s.v, s.labels(), TB_LABLEN) == 0 || s.v[0] != 0.0f) wrong |= 2;
        s = round_set(2);
        if (ecrparf(named.c_str(), named_len, s.v, s.labels(), TB_LABLEN) == 0 || s.v[0] != 0.0f)
          wrong |= 4;
        return wrong;
      },
      20);
  EXPECT_EQ(rc, 0) << "bits: 1 ecrpar, 2 ecrparn, 4 ecrparf; -1: the child hung (" << disk.how()
                   << ")";
  // Compared byte for byte, so a file that was cut, emptied or partly rewritten is noticed even if
  // it could still be read.
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read_file(files[i]), before[i]) << files[i];
  std::string why;
  EXPECT_EQ(round_in_file(&n3, &why), 1) << why;
  // No lock and no temporary left behind.
  for (const char* dir : {"zone", "tmp"})
    for (const auto& e : std::filesystem::directory_iterator(disk.file(dir))) {
      const std::string n = e.path().filename();
      // Any other name in either folder is something a failed write left behind.
      EXPECT_TRUE(n == "zone.inf" || n == "outil3.par" || n == "outil.par") << n;
    }
}

// ecrparn killed at random moments: the tool parameter file is always the
// old set or the new one, whole.
TEST_F(ParFile, KilledWriterLeavesAWholeSet) {
  const int n3 = 3;
  // Round 0 gives a complete file to begin with, so a kill before the first new set is in place
  // still finds a whole one.
  ParSet first = round_set(0);
  ASSERT_EQ(ecrparn(&n3, first.v, first.labels(), TB_LABLEN), 0);
  tvrtest::KillReport r = tvrtest::kill_trials(
      50, env.zone_file("outil3.par"),
      [&](int round) {
        ParSet s = round_set(round);
        // The status is not used, as the process may be killed during the call; the file alone is
        // judged afterwards.
        ecrparn(&n3, s.v, s.labels(), TB_LABLEN);
      },
      [&](std::string* why) { return round_in_file(&n3, why) >= 0; }, 2000);
  EXPECT_EQ(r.trials, 50);
  EXPECT_EQ(r.broken, 0) << r.first_failure;
  // How many kills hit a write depends on timing, so that number is printed and not tested.
  std::printf("ecrparn: %d kills, %d during a write, %d sets broken\n", r.trials, r.mid_write,
              r.broken);
}

}  // namespace
