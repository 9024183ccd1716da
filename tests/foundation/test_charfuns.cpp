/*
 * Exercises routines that work on text fields given by address and length, padded with blanks
 * instead of ended by a null. Tables of cases drive most tests, and results are compared over the
 * whole field, so the padding is part of what is checked. Numbers and counts are mostly passed by
 * address, and refusals show up as status codes or as filled fields. The last group builds side
 * file names inside the directories of the Workzone fixture; a test there that changes the
 * environment must reset the settings before asking for a name.
 */
#include "foundation/charfuns.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "foundation/tvrerr.h"
#include "tests/recio/scratch.h"

namespace {

// A blank-padded field of len characters holding v.
std::string field(const std::string& v, size_t len) {
  std::string f = v;
  // Also cuts a value longer than len, so len must be at least the length of v if nothing is to be
  // lost.
  f.resize(len, ' ');
  return f;
}

// Only blanks count as padding. A tab is text, so "a\t   " has length 2.
TEST(TextLength, LastNonBlank) {
  struct Case {
    std::string text;
    int len;
  } cases[] = {{"abc   ", 3}, {"      ", 0}, {"", 0}, {"a\t   ", 2}, {" a b ", 4}, {"\t", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(lenstr(c.text.data(), static_cast<int>(c.text.size())), c.len) << '"' << c.text << '"';
}

// The characters '`' and '{' stand right before 'a' and right after 'z' in ASCII, so a range that
// is one too wide shows up here. The byte \xe9 below must pass through unchanged.
TEST(UpperCase, LettersOnly) {
  EXPECT_EQ(upchar('a'), 'A');
  EXPECT_EQ(upchar('z'), 'Z');
  EXPECT_EQ(upchar('{'), '{');
  EXPECT_EQ(upchar('`'), '`');
  EXPECT_EQ(upchar('5'), '5');
  std::string t = "abZ x{y}9 \xe9  ";
  upcase(t.data(), static_cast<int>(t.size()));
  EXPECT_EQ(t, "ABZ X{Y}9 \xe9  ");
}

// Positions count from 1: start 2, count 2 takes "bc" out of "abcdef" and leaves "adef" with two
// blanks. A count past the end is cut to what is there, while a start outside 1..6 or a count of 0
// or less changes nothing.
TEST(DeleteCharacters, ShiftsLeftAndPads) {
  struct Case {
    int start, count;
    const char* result;
  } cases[] = {
      {2, 2, "adef  "},  {1, 1, "bcdef "}, {6, 1, "abcde "}, {4, 10, "abc   "},
      {3, 0, "abcdef"},  {3, -2, "abcdef"}, {0, 2, "abcdef"}, {7, 1, "abcdef"},
  };
  for (const Case& c : cases) {
    std::string t = "abcdef";
    delchr(t.data(), 6, &c.start, &c.count);
    EXPECT_EQ(t, c.result) << c.start << "," << c.count;
  }
}

TEST(LeftJustify, RemovesLeadingBlanksOnly) {
  std::string t = "   a b ";
  ljust(t.data(), 7);
  EXPECT_EQ(t, "a b    ");
  std::string blank = "    ";
  ljust(blank.data(), 4);
  EXPECT_EQ(blank, "    ");
  // A leading tab is not a blank and stops the shift.
  std::string tab = "\tx ";
  ljust(tab.data(), 3);
  EXPECT_EQ(tab, "\tx ");
}

TEST(Squeeze, RemovesBlanksAndControlCharacters) {
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // 'd' is one.
  std::string t = " a\tb c\r\n\x01" "d  ";
  int n = -1;
  squeez(t.data(), static_cast<int>(t.size()), &n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(t, field("abcd", t.size()));
}

TEST(Squeeze, LongTextIsKeptWhole) {
  std::string t;
  for (int i = 0; i < 250; ++i) t += static_cast<char>('a' + i % 26);
  std::string expected = t;
  // Two blanks in the middle make 252 characters. Squeezing leaves 250, and the field ends in two
  // blanks.
  t.insert(100, "  ");
  int n = 0;
  squeez(t.data(), static_cast<int>(t.size()), &n);
  EXPECT_EQ(n, 250);
  EXPECT_EQ(t, field(expected, 252));
}

TEST(Digits, OnlyZeroToNine) {
  EXPECT_TRUE(isdigt('0'));
  EXPECT_TRUE(isdigt('9'));
  // '/' and ':' are the ASCII neighbours of '0' and '9'.
  EXPECT_FALSE(isdigt('/'));
  EXPECT_FALSE(isdigt(':'));
  EXPECT_FALSE(isdigt(' '));
}

// A nonzero real admits a decimal point and an exponent; with 0 only a signed integer passes.
struct NumberCase {
  const char* text;
  int real;
  bool ok;
};
// googletest finds this by its name and signature and uses it to print a parameter in place of its
// raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << "text [" << c.text << "] real " << c.real; }

class NumberSyntax : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberSyntax, Accepts) {
  const NumberCase c = GetParam();
  // Each text is followed by blanks up to 12 columns, so trailing blanks are accepted throughout,
  // whereas the blank inside "1 2" is not.
  std::string f = field(c.text, 12);
  EXPECT_EQ(isnumb(f.data(), 12, &c.real), c.ok) << '"' << c.text << "\" real=" << c.real;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberSyntax,
    ::testing::Values(NumberCase{"12", 0, true}, NumberCase{"  -12", 0, true}, NumberCase{"+7", 0, true},
                      NumberCase{"1.5", 0, false}, NumberCase{"1.5", 1, true}, NumberCase{".5", 1, true},
                      NumberCase{"-2.E+3", 1, true}, NumberCase{"1D5", 1, true}, NumberCase{"1e5", 1, true},
                      NumberCase{"1E5", 0, false}, NumberCase{"E5", 1, false}, NumberCase{"1.2.3", 1, false},
                      NumberCase{"1E5.2", 1, false}, NumberCase{"-", 0, false}, NumberCase{"+", 1, false},
                      NumberCase{".", 1, false}, NumberCase{"", 1, false}, NumberCase{"1-2", 0, false},
                      NumberCase{"1 2", 0, false}, NumberCase{"12a", 0, false}, NumberCase{"1E-3", 1, true},
                      NumberCase{"--1", 0, false}));

// The width comes back as a digit character and includes the minus sign, so -123 gives '4'. The
// ten digits of 1234567890 are held at '9'.
TEST(DigitCount, WidthInNineColumns) {
  struct Case {
    int n;
    char c;
  } cases[] = {{0, '1'}, {7, '1'}, {-123, '4'}, {123456789, '9'}, {-12345678, '9'}, {1234567890, '9'}};
  for (const Case& c : cases) EXPECT_EQ(ndigc(&c.n), c.c) << c.n;
}

// 16777217 is 2^24 + 1, the first whole number a float cannot hold, so a conversion through single
// precision would fail here.
TEST(IntegerText, ExactAndLeftJustified) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {{42, "42        "},        {0, "0         "},        {-7, "-7        "},
               {16777217, "16777217  "}, {123456789, "123456789 "}, {2147483647, "2147483647"},
               {-999999999, "-999999999"}};
  for (const Case& c : cases) {
    char t[10];
    EXPECT_EQ(itoch(&c.n, t, 10), lenstr(c.text, 10)) << c.n;
    EXPECT_EQ(std::string(t, 10), c.text);
  }
}

TEST(IntegerText, TooNarrowFieldIsRefused) {
  // INT_MIN needs 11 characters. A field of 10 is refused and left blank, not filled with part of
  // the number.
  int n = INT_MIN;
  char t[11];
  EXPECT_EQ(itoch(&n, t, 10), WF_TOOSMALL);
  EXPECT_EQ(std::string(t, 10), std::string(10, ' '));
  EXPECT_EQ(itoch(&n, t, 11), 11);
  EXPECT_EQ(std::string(t, 11), "-2147483648");
}

// The point stays even with no decimals, so -12.7 becomes "-13.". A number that doesn't fit fills
// the field with stars: 1234.5 needs six columns and has four.
TEST(RealText, LeftJustifiedWithDecimals) {
  float x = 3.14159f;
  int d = 2;
  char t[30];
  rtoch(&x, &d, t, 30);
  EXPECT_EQ(std::string(t, 30), field("3.14", 30));
  x = -12.7f;
  d = 0;
  rtoch(&x, &d, t, 30);
  EXPECT_EQ(std::string(t, 30), field("-13.", 30));
  x = 1234.5f;
  d = 1;
  char narrow[4];
  rtoch(&x, &d, narrow, 4);
  EXPECT_EQ(std::string(narrow, 4), "****");
}

// Eight digits fill all 32 bits, so FFFFFFFF comes out as -1. A blank field counts as 0.
TEST(HexText, ValueOfDigits) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"1f", 31}, {"FF  ", 255}, {"    ", 0}, {"10", 16}, {"7FFFFFFF", INT_MAX}, {"FFFFFFFF", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(hexint(c.text, static_cast<int>(std::strlen(c.text))), c.value) << c.text;
}

TEST(Words, SplitAtBlanksAndControls) {
  std::string text = "  one\ttwo  three\r\n  ";
  char words[2 * 5];
  // There is room for two words, so "three" is neither stored nor counted.
  int n = 2, count = -1;
  getwrd(text.data(), static_cast<int>(text.size()), &n, words, 5, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(words, 10), "one  two  ");
}

TEST(Words, CutsLongWordsAndBlanksUnusedFields) {
  std::string text = "alpha be  gamma";
  char words[5 * 3];
  // The filler makes any column that getwrd leaves alone visible; the unused fourth and fifth
  // fields must come back blank.
  std::memset(words, '#', sizeof words);
  int n = 5, count = -1;
  getwrd(text.data(), static_cast<int>(text.size()), &n, words, 3, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(words, 15), "alpbe gam      ");
  std::string blank = "    ";
  getwrd(blank.data(), 4, &n, words, 3, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::string(words, 15), std::string(15, ' '));
}

// From 10000 on, the last four digits come first and the rest follows the separator: 30012 gives
// 12.3. A part too wide for its columns turns into stars, as 1234 in 21234 and 100 in 1000012.
// With nothing in the last four digits the number is written plainly, and a blank separator takes
// no column.
TEST(NumberDisplay, Forms) {
  struct Case {
    int n;
    const char* sep;
    const char* text;
  } cases[] = {{12, ".", "12"},          {10000, ".", "10000"},    {30012, ".", "12.3"},
               {21234, ".", "***.2"},    {30012, "-", "12-3"},     {1000012, ".", "12.**"},
               {30012, " ", "123"},      {-5, ".", "-5"},          {30012, "abc", "12ab3"}};
  for (const Case& c : cases) {
    char t[8];
    numout(&c.n, c.sep, static_cast<int>(std::strlen(c.sep)), t, 8);
    EXPECT_EQ(std::string(t, 8), field(c.text, 8)) << c.n << " '" << c.sep << "'";
  }
}

// Side file names need a configuration: a workzone, an installation root and
// a temporary directory, all made for each test.
class SideFileNames : public Workzone {
 protected:
  // Returns the whole field with its padding. The '#' filler shows any character outfil didn't
  // write.
  std::string name_of(int n, const std::string& suffix, int* status, int len = 200) {
    std::vector<char> f(static_cast<size_t>(len), '#');
    *status = outfil(&n, f.data(), len, suffix.data(), static_cast<int>(suffix.size()));
    return std::string(f.data(), f.size());
  }
};

// Number 0 goes to the temporary directory, the others to the workzone. Blanks after the suffix
// are dropped.
TEST_F(SideFileNames, WorkzoneAndTemporaryNames) {
  struct Case {
    int n;
    const char* suffix;
    std::string name;
  } cases[] = {{7, ".res", "/zone/outil7.res"},
               {20003, ".res", "/zone/outil3.2.res"},
               {10000, ".inf", "/zone/outil0.1.inf"},
               {9999, ".par", "/zone/outil9999.par"},
               {0, ".par", "/tmp/outil.par"},
               {12, ".res   ", "/zone/outil12.res"}};
  for (const Case& c : cases) {
    int st = -99;
    EXPECT_EQ(name_of(c.n, c.suffix, &st), field(dir_ + c.name, 200)) << c.n;
    EXPECT_EQ(st, WF_OK) << c.n;
  }
}

TEST_F(SideFileNames, ExistingFileResolvesToo) {
  std::ofstream(zone("outil5.mul")) << "0\r\n";
  int st = -99;
  EXPECT_EQ(name_of(5, ".mul", &st), field(dir_ + "/zone/outil5.mul", 200));
  EXPECT_EQ(st, WF_OK);
}

TEST_F(SideFileNames, FieldTooSmallIsRefused) {
  int st = 0;
  std::string f = name_of(7, ".res", &st, 8);
  // Either code will do, but the field must be blank.
  EXPECT_TRUE(st == WF_TOOSMALL || st == WF_TOOLONG) << st;
  EXPECT_EQ(f, std::string(8, ' '));
}

TEST_F(SideFileNames, UndefinedWorkzoneGivesNoName) {
  unsetenv("TVRZONE");  // restored after the test
  environ_reset_for_tests();
  // Keeps the expected messages out of the test log. Capturing ends before the checks, so that
  // their own failures are still printed.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int st = 0;
  std::string f = name_of(7, ".res", &st);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(st, WF_UNDEF);
  EXPECT_EQ(f, std::string(200, ' '));
}

}  // namespace
