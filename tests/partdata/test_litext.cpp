// The parameter-label table: "(A70,I2)" lines of texte.<lang>, loaded once.

#include "partdata/litext.h"

#include <gtest/gtest.h>

#include <string>

#include "partdata/outildat.h"
#include "tests/support/testenv.h"

namespace {

// The text is filled with blanks or cut to exactly 70 columns, so len begins in column 71, where
// the loader looks for the stored length.
std::string padded(const std::string& text, const std::string& len = "") {
  std::string s = text;
  s.resize(70, ' ');
  return s + len;
}

class Labels : public ::testing::Test {
 protected:
  Labels() : env(TVR_SOURCE_DIR "/install") {
    txt = env.make_text_dir();
    env.set("TVRLANG", "xx");
    env.set("TVRUNITS", "mm");
  }
  // k counts file lines from 1 while the table's arrays count from 0, so k must be at least 1; the
  // stored length alone decides where the text ends.
  std::string line(int k) const {
    const LabelTable& t = tbtext();
    return std::string(t.text[k - 1], static_cast<size_t>(t.len[k - 1]));
  }

  TestEnv env;
  std::string txt;
};

TEST_F(Labels, StoredLengthOrTrimmedText) {
  // The stored 12 cuts "Radius of the corner" to "Radius of th", while a stored 0 acts like no
  // length and leaves "Zero" trimmed.
  tvrtest::write_file(txt + "/texte.xx", padded("Radius of the corner", "12") + "\r\n" +  // stored length
                                             padded("Feed rate   ") + "\r\n" +            // none: trimmed
                                             padded("Wide", "99") + "\r\n" +              // held to 70
                                             padded("Zero", " 0") + "\n" +
                                             "Short line\r\n" + "\r\n" + "after blank\r\n");
  lilabel();
  const LabelTable& t = tbtext();
  ASSERT_TRUE(t.loaded);
  EXPECT_EQ(line(1), "Radius of th");
  EXPECT_EQ(line(2), "Feed rate");
  EXPECT_EQ(t.len[2], 70);
  EXPECT_EQ(line(4), "Zero");
  EXPECT_EQ(line(5), "Short line");
  EXPECT_EQ(t.len[5], 0);
  EXPECT_EQ(line(7), "after blank");
  EXPECT_EQ(t.len[7], 0);  // not in the file
}

TEST_F(Labels, UnreadableLengthEndsTheLoading) {
  tvrtest::write_file(txt + "/texte.xx", "one\r\n" + padded("two", "ab") + "\r\nthree\r\n");
  lilabel();
  EXPECT_EQ(line(1), "one");
  EXPECT_EQ(tbtext().len[1], 0);
  EXPECT_EQ(tbtext().len[2], 0);
}

TEST_F(Labels, FourHundredLinesAtMost) {
  std::string bytes;
  for (int i = 1; i <= 410; ++i) bytes += "L" + std::to_string(i) + "\r\n";
  tvrtest::write_file(txt + "/texte.xx", bytes);
  lilabel();
  EXPECT_EQ(line(400), "L400");
}

TEST_F(Labels, MissingFileIsNotRetried) {
  lilabel();
  EXPECT_TRUE(tbtext().loaded);
  EXPECT_EQ(tbtext().len[0], 0);
  tvrtest::write_file(txt + "/texte.xx", "late\r\n");
  // The first call set loaded even without a file, so this one leaves the table empty although the
  // file now exists.
  lilabel();
  EXPECT_EQ(tbtext().len[0], 0);
}

TEST_F(Labels, InstalledFileLabelsEveryNumberItem) {
  env.unset("TXTPATH");
  env.set("TVRLANG", "en");
  lilabel();
  for (int item = 1; item <= TB_NITEMS; ++item) {
    const int l = tblabel_line(item);
    // An item without a label line is skipped; line(0) would read before the start of the table.
    if (l <= 0) continue;
    const std::string text = line(l);
    EXPECT_FALSE(text.empty()) << "item " << item << ", line " << l;
    // The writer cuts a label at its first ". ."; the words must come first.
    EXPECT_NE(text.substr(0, 1), ".") << "item " << item;
  }
}

}  // namespace
