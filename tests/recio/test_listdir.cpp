// List-directed records: the exact rendering of values and the reading of
// value lists from internal fields and files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recio/recio.h"
#include "tests/recio/scratch.h"

namespace {

// list_render returns the length it wrote, and the string is built from that length. The overloads
// keep the argument's type, so 1.0f and 1.0 test different layouts.
std::string render(float v) {
  char b[64];
  return std::string(b, recio::list_render(v, b));
}
std::string render(double v) {
  char b[64];
  return std::string(b, recio::list_render(v, b));
}
std::string render(int v) {
  char b[64];
  return std::string(b, recio::list_render(v, b));
}

TEST(ListRender, SingleRealsTakeFifteenColumnsWithSixDigits) {
  // Six significant digits, in fixed form when the rounded value is from 0.1 up to 10^6: 12.5
  // gives 12.5000 and 123456 keeps just its point. Outside that range the exponent form is used:
  // 0.05 gives 0.500000E-01. Zero is fixed, with six decimals, and a negative zero shows no sign.
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {1.0f, "        1.00000"},
      {0.0f, "       0.000000"},
      {-0.0f, "       0.000000"},
      {1234567.0f, "   0.123457E+07"},
      {-1234567.0f, "  -0.123457E+07"},
      {0.5f, "       0.500000"},
      {-0.5f, "      -0.500000"},
      {0.1f, "       0.100000"},
      {0.05f, "   0.500000E-01"},
      {-0.05f, "  -0.500000E-01"},
      {123456.0f, "        123456."},
      {999999.0f, "        999999."},
      {999999.6f, "   0.100000E+07"},  // rounds up to 10^6: exponent form
      {0.09999999f, "       0.100000"},  // rounds up to 0.1: fixed form
      {12.5f, "        12.5000"},
      {-3.125f, "       -3.12500"},
      {40.0f, "        40.0000"},
      {1.0e-10f, "   0.100000E-09"},
      {3.0e38f, "   0.300000E+39"},
      {2.0f / 3.0f, "       0.666667"},
      {1.0000005f, "        1.00000"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.v), c.text) << c.v;
}

TEST(ListRender, DoublesTakeTwentyFourColumnsWithFifteenDigits) {
  EXPECT_EQ(render(1.0), "        1.00000000000000");
  EXPECT_EQ(render(0.0), "       0.000000000000000");
  EXPECT_EQ(render(-2.5), "       -2.50000000000000");
  // 10^15 is the first power of ten beyond fifteen digits, so the exponent form begins here.
  EXPECT_EQ(render(1.0e15), "   0.100000000000000E+16");
  EXPECT_EQ(render(1.0 / 3.0), "       0.333333333333333");
  // A third exponent digit takes one of the leading blanks; the width stays 24.
  EXPECT_EQ(render(1.0e-300), "  0.100000000000000E-299");
}

TEST(ListRender, IntegersAreRightJustifiedInElevenColumns) {
  EXPECT_EQ(render(0), "          0");
  EXPECT_EQ(render(-1004), "      -1004");
  EXPECT_EQ(render(2147483647), " 2147483647");
  // The longest int fills the eleven columns and leaves no blank in front.
  EXPECT_EQ(render(-2147483647 - 1), "-2147483648");
}

TEST(ListWrite, RecordBeginsWithABlankAndTextStandsAsGiven) {
  char buf[60];
  recio::Internal in(buf, (int)sizeof buf);
  ASSERT_EQ((recio::write(in) << "x=" << 5 << 1.5f << " end").end(), 0);
  // One blank, 2 for the text, 11 for the integer, 15 for the real and 4 for " end" make 33; the
  // other 27 characters are filled with blanks.
  EXPECT_EQ(std::string(buf, sizeof buf),
            std::string(" x=          5        1.50000 end") + std::string(27, ' '));
  // A write without items still makes a record, so what the field held before is blanked.
  ASSERT_EQ(recio::write(in).end(), 0);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string(60, ' '));
}

TEST(ListWrite, RecordLongerThanTheFieldIsAnErrorNotAWrap) {
  char buf[20];
  recio::Internal in(buf, (int)sizeof buf);
  // The blank and two integers need 1 + 11 + 11 = 23 columns, three more than there are.
  EXPECT_EQ((recio::write(in) << 1 << 2).end(), recio::IO_WRITE);
}

TEST(ListWrite, FieldWithRealAndTextAsTheJournalRecordTakesIt) {
  char buf[40];
  recio::Internal in(buf, 40);
  ASSERT_EQ((recio::write(in) << 40.0f << "   outil.zma").end(), 0);
  // 1 + 15 + 12 characters, then 12 blanks up to the 40 of the field.
  EXPECT_EQ(std::string(buf, 40), "         40.0000   outil.zma            ");
}

struct ReadCase {
  const char* text;
  int n;                 // items asked for
  // -1 stands for an item that the read must leave as it was.
  float expect[6];
  int status;
};

TEST(ListRead, ValueListsFromOneRecord) {
  const ReadCase cases[] = {
      {"1 2 3", 3, {1, 2, 3}, 0},
      {"  1.5,-2.25 , 3e2", 3, {1.5f, -2.25f, 300}, 0},
      {"1.5D1 .5 -2.E+3", 3, {15, 0.5f, -2000}, 0},
      {"3*7.5", 3, {7.5f, 7.5f, 7.5f}, 0},
      {"2*1 9", 3, {1, 1, 9}, 0},
      {"1 / 5 6", 3, {1, -1, -1}, 0},      // "/" ends the list, rest unchanged
      {"1,,3", 3, {1, -1, 3}, 0},          // empty comma field: unchanged
      {"2* 4", 3, {-1, -1, 4}, 0},         // r*: r null values
      {"2147483647*1", 1, {1}, 0},          // the largest repeat count
      {"2147483648*1", 1, {-1}, recio::IO_READ},  // one more does not fit
      {"99999999999*1", 1, {-1}, recio::IO_READ},
      {"99999999999999999999999*", 1, {-1}, recio::IO_READ},
      {"0*5", 1, {-1}, recio::IO_READ},
      {"+7 1.0+2", 2, {7, 100}, 0},        // exponent with a sign alone
      {"1 abc", 2, {1, -1}, recio::IO_READ},
      {"1 2", 3, {1, 2, -1}, recio::IO_END},  // the field holds one record only
      {"1\r", 1, {1}, 0},
      {"", 1, {-1}, recio::IO_END},
  };
  for (const ReadCase& c : cases) {
    // Set to -1 beforehand, a value that no row reads, so that skipped items can be told from
    // stored ones.
    float v[6] = {-1, -1, -1, -1, -1, -1};
    std::string text = c.text;
    recio::Internal in(text.c_str(), (int)text.size());
    int st = recio::read(in).get(std::span<float>(v, c.n)).end();
    EXPECT_EQ(st, c.status) << c.text;
    // Checked after failures too: items read before the error keep their new values, as the 1 in
    // "1 abc", and the failing item is unchanged.
    for (int i = 0; i < c.n; ++i) EXPECT_FLOAT_EQ(v[i], c.expect[i]) << c.text << " item " << i;
  }
}

TEST(ListRead, IntegersTextAndMixedItems) {
  // Quoted text may hold a doubled apostrophe, which is read as one; unquoted text ends at a
  // blank. Short text is filled with blanks ("it's  ") and long text is cut ("wor").
  std::string text = "  12  'it''s'  -3 word 1.5";
  recio::Internal in(text.c_str(), (int)text.size());
  int a = 0, b = 0;
  char t1[6], t2[3];
  float f = 0;
  ASSERT_EQ((recio::read(in) >> a >> recio::field(t1, 6) >> b >> recio::field(t2, 3) >> f).end(), 0);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(std::string(t1, 6), "it's  ");
  EXPECT_EQ(b, -3);
  EXPECT_EQ(std::string(t2, 3), "wor");
  EXPECT_FLOAT_EQ(f, 1.5f);

  int i = 0;
  // An integer item does not take the whole part of a real; the text must be an integer. One more
  // than the largest int is refused as well.
  std::string bad = "1.5";
  recio::Internal bin(bad.c_str(), 3);
  EXPECT_EQ((recio::read(bin) >> i).end(), recio::IO_READ);
  std::string big = "2147483648";
  recio::Internal gin(big.c_str(), (int)big.size());
  EXPECT_EQ((recio::read(gin) >> i).end(), recio::IO_READ);
}

TEST(ListRead, FirstNumberOfAFieldWithATrailingWord) {
  char field[40];
  std::memset(field, ' ', 40);
  // Copies the 12 characters without the null, so that the rest of the field stays blank.
  std::memcpy(field, "    0.25 gap", 12);
  float gap = 0;
  // The list ends with its one item, so "gap" is never converted. A second number asked for here
  // would fail, as in "1 abc" above.
  EXPECT_EQ((recio::read(recio::Internal(field, 40)) >> gap).end(), 0);
  EXPECT_FLOAT_EQ(gap, 0.25f);
}

// A suite of its own, because googletest does not allow TEST and TEST_F under one suite name.
class ListFile : public Scratch {};

TEST_F(ListFile, ListContinuesOnFollowingRecordsAndNextReadStartsANewRecord) {
  std::string p = put("a.txt", " 1.0 2.0\r\n 3.0 4.0 5.0\r\n 6.0\n7.0");
  ASSERT_EQ(recio::open(11, p, recio::FileStatus::Old), 0);
  float v[3];
  // Three items from a first record of two: the list goes on to the second record for 3.0.
  ASSERT_EQ(recio::read(11).get(v).end(), 0);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[2], 3.0f);
  float w = 0;
  // 4.0 and 5.0 were in the record already begun: skipped.
  ASSERT_EQ((recio::read(11) >> w).end(), 0);
  EXPECT_FLOAT_EQ(w, 6.0f);
  ASSERT_EQ((recio::read(11) >> w).end(), 0);  // last line without line end
  EXPECT_FLOAT_EQ(w, 7.0f);
  EXPECT_EQ((recio::read(11) >> w).end(), recio::IO_END);
}

TEST_F(ListFile, EmptyReadSkipsOneRecord) {
  std::string p = put("b.txt", "1\r\n2\r\n3\r\n");
  ASSERT_EQ(recio::open(11, p, recio::FileStatus::Old), 0);
  int k = 0;
  // With no items, the statement still takes one record: the first here, the second below.
  ASSERT_EQ(recio::read(11).end(), 0);
  ASSERT_EQ(recio::read(11).end(), 0);
  ASSERT_EQ((recio::read(11) >> k).end(), 0);
  EXPECT_EQ(k, 3);
}

TEST_F(ListFile, WrittenRecordsEndWithCrLf) {
  std::string p = path("c.txt");
  ASSERT_EQ(recio::open(11, p, recio::FileStatus::New), 0);
  // The statement ends, and its record is completed, when the temporary is destroyed at the
  // semicolon.
  recio::write(11) << 1 << 2.0f;
  recio::write(11) << "text";
  ASSERT_EQ(recio::close(11), 0);
  // The record's leading blank comes before the eleven columns of the integer, and before text
  // too.
  EXPECT_EQ(bytes("c.txt"), "           1        2.00000\r\n text\r\n");
}

}  // namespace
