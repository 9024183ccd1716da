// Formatted transfers: the records that edit descriptors produce and the
// values they read, on files and internal text fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recio/recio.h"
#include "tests/recio/scratch.h"

namespace {

// Fixture for transfers by format. out() covers the plain case of one statement into one file;
// tests that need several statements, input or an internal field open their units themselves and
// share just the scratch directory.
class Formatted : public Scratch {
 protected:
  // Writes one statement with the format and the items to a new file and
  // returns the file's bytes (records end with CR LF).
  template <class... T>
  std::string out(const char* fmt, const T&... items) {
    recio::Format f(fmt);
    EXPECT_TRUE(f.ok()) << fmt << ": " << f.error();
    // A new name for each call (out1, out2, ...), since the file is opened as New and a test calls
    // out() many times.
    std::string name = "out" + std::to_string(++count_);
    EXPECT_EQ(recio::open(3, path(name), recio::FileStatus::New), 0);
    // The items go to this one statement in order. With no items the fold does nothing and end()
    // alone runs the format, as for "('a',/)".
    recio::Stmt s = recio::write(3, f);
    ((void)(s << items), ...);
    EXPECT_EQ(s.end(), 0) << fmt;
    // Closed before the file is read back, which also frees unit 3 for the next call.
    EXPECT_EQ(recio::close(3), 0);
    return bytes(name);
  }
  int count_ = 0;
};

TEST_F(Formatted, IntegerFields) {
  EXPECT_EQ(out("(I5)", 42), "   42\r\n");
  EXPECT_EQ(out("(I5)", -1234), "-1234\r\n");
  // A value that needs more columns than the field has gives asterisks, never cut digits: 123456
  // needs six. The sign counts too, so -100 does not fit I3.
  EXPECT_EQ(out("(I5)", 123456), "*****\r\n");
  EXPECT_EQ(out("(I3)", -100), "***\r\n");
  // The number after the point is the least count of digits: 7 becomes 007, and the sign goes in
  // front of the zeros.
  EXPECT_EQ(out("(I5.3)", 7), "  007\r\n");
  EXPECT_EQ(out("(I5.3)", -7), " -007\r\n");
  // With a least count of 0 the value zero has no digits at all and the field is blank.
  EXPECT_EQ(out("(I3.0)", 0), "   \r\n");
  // SP turns the plus sign on for the fields that follow, until SS turns it off.
  EXPECT_EQ(out("(SP,I4,SS,I3)", 5, 5), "  +5  5\r\n");
  // Written as a difference because 2147483648 does not fit an int. The result fills all eleven
  // columns.
  EXPECT_EQ(out("(I11)", -2147483647 - 1), "-2147483648\r\n");
}

TEST_F(Formatted, FixedPointFields) {
  EXPECT_EQ(out("(F10.3)", 3.14159f), "     3.142\r\n");
  EXPECT_EQ(out("(F10.3)", -0.5f), "    -0.500\r\n");
  EXPECT_EQ(out("(F4.2)", 0.5f), "0.50\r\n");
  EXPECT_EQ(out("(F3.2)", 0.5f), ".50\r\n");  // no room for the leading zero
  EXPECT_EQ(out("(F4.2)", -0.5f), "-.50\r\n");
  // With no decimals the point is still printed and takes a column.
  EXPECT_EQ(out("(F6.0)", 42.0f), "   42.\r\n");
  // 123.46 needs six columns, and there is no leading zero to give up.
  EXPECT_EQ(out("(F5.2)", 123.456f), "*****\r\n");
  EXPECT_EQ(out("(F5.1)", 1.0e10f), "*****\r\n");
  EXPECT_EQ(out("(F8.3)", 0.0f), "   0.000\r\n");
  // Rounding is to nearest on the exact binary value, ties away from zero.
  EXPECT_EQ(out("(F4.1)", 0.25f), " 0.3\r\n");
  EXPECT_EQ(out("(F4.1)", -0.25f), "-0.3\r\n");
  EXPECT_EQ(out("(F4.1)", 0.35f), " 0.3\r\n");  // 0.3499999940...
  EXPECT_EQ(out("(F6.2)", 2.675), "  2.67\r\n");  // double 2.67499999...
  EXPECT_EQ(out("(F6.1)", 9999.95f), "******\r\n");  // 9999.9502 rounds to 10000.0
}

TEST_F(Formatted, ExponentFields) {
  // The mantissa lies between 0.1 and 1: 1234567 is 0.1234567 times 10^7, rounded to five digits
  // 0.12346.
  EXPECT_EQ(out("(E12.5)", 1234567.0f), " 0.12346E+07\r\n");
  EXPECT_EQ(out("(E10.3)", -0.001234f), "-0.123E-02\r\n");
  // -0.123E-02 needs ten columns. With nine the leading zero is dropped, as in fixed fields; with
  // eight nothing more can go and the field is starred.
  EXPECT_EQ(out("(E9.3)", -0.001234f), "-.123E-02\r\n");
  EXPECT_EQ(out("(E8.3)", -0.001234f), "********\r\n");
  EXPECT_EQ(out("(E10.3)", 0.0f), " 0.000E+00\r\n");
  // E3 at the end asks for three exponent digits, even for a small exponent.
  EXPECT_EQ(out("(E12.4E3)", 1.5f), " 0.1500E+001\r\n");
  // Without an exponent width, a three-digit exponent takes the place of the letter: +101. With E2
  // the 101 cannot be shown and the field is starred.
  EXPECT_EQ(out("(E12.4)", 1.0e100), "  0.1000+101\r\n");
  EXPECT_EQ(out("(E12.4E2)", 1.0e100), "************\r\n");
  EXPECT_EQ(out("(D12.4)", 1.5), "  0.1500D+01\r\n");
  EXPECT_EQ(out("(E11.4)", 9.99995), " 0.1000E+02\r\n");  // rounding carries into the exponent
}

TEST_F(Formatted, GeneralFields) {
  // A value from 0.1 up to 10^5 (for five digits) is printed in fixed form with five significant
  // digits, and four blanks stand where the exponent would be. 1234567 and 0.01 lie outside that
  // range and take the E form.
  EXPECT_EQ(out("(G12.5)", 1.5f), "  1.5000    \r\n");
  EXPECT_EQ(out("(G12.5)", 1234567.0f), " 0.12346E+07\r\n");
  EXPECT_EQ(out("(G12.5)", 0.01f), " 0.10000E-01\r\n");
  EXPECT_EQ(out("(G10.3)", 0.0f), "  0.00    \r\n");
}

TEST_F(Formatted, TextFields) {
  EXPECT_EQ(out("(A)", "abc"), "abc\r\n");
  // Text shorter than its field is right-justified; longer text keeps its leftmost characters. A
  // without a width takes the length of the item.
  EXPECT_EQ(out("(A5)", "ab"), "   ab\r\n");
  EXPECT_EQ(out("(A2)", "abcd"), "ab\r\n");
  EXPECT_EQ(out("(A,A)", 'x', std::string_view("yz")), "xyz\r\n");
}

TEST_F(Formatted, PositionsLiteralsAndRecordControl) {
  EXPECT_EQ(out("(3X,I2)", 5), "    5\r\n");
  // T5 puts the 1 in column 5, then T1 goes back and puts the 2 in column 1; the columns skipped
  // are blank.
  EXPECT_EQ(out("(T5,I1,T1,I1)", 1, 2), "2   1\r\n");
  // TL1 steps back onto the 1 just written, and the 2 replaces it.
  EXPECT_EQ(out("(I2,TL1,I1)", 1, 2), " 2\r\n");
  EXPECT_EQ(out("(I2,5X)", 1), " 1\r\n");  // a trailing X does not lengthen the record
  EXPECT_EQ(out("('x=',I3,' y=',F5.1)", 1, 2.5f), "x=  1 y=  2.5\r\n");
  // A doubled quote inside a literal stands for one quote, for either kind of quote.
  EXPECT_EQ(out("('it''s',\"a\"\"b\")"), "it'sa\"b\r\n");
  EXPECT_EQ(out("(3Habc,I2)", 1), "abc 1\r\n");
  EXPECT_EQ(out("(2('-'),I1)", 1), "--1\r\n");
  EXPECT_EQ(out("(I2,/,I2)", 1, 2), " 1\r\n 2\r\n");
  // Each slash ends a record, so two in a row leave an empty one between them. A slash at the end
  // of the format likewise leaves an empty last record.
  EXPECT_EQ(out("(I2//I2)", 1, 2), " 1\r\n\r\n 2\r\n");
  EXPECT_EQ(out("('a',/)"), "a\r\n\r\n");
  // The items end the statement at the next data descriptor or at a colon.
  EXPECT_EQ(out("(I2,' a',I2,' b')", 1), " 1 a\r\n");
  EXPECT_EQ(out("(I2,:,' end')", 1), " 1\r\n");
  EXPECT_EQ(out("(1X,3F10.3,I6)", 1.0f, 2.0f, 3.0f, -1003), "      1.000     2.000     3.000 -1003\r\n");
}

TEST_F(Formatted, RepeatsGroupsAndReversion) {
  EXPECT_EQ(out("(3F10.3,I6)", 1.0f, -2.5f, 1000.125f, -1003),
            "     1.000    -2.500  1000.125 -1003\r\n");
  EXPECT_EQ(out("(2(I2,1X),I3)", 1, 2, 3), " 1  2   3\r\n");
  // Five items at two per pass: the format restarts on a new record twice, and the last record
  // holds the one item left.
  EXPECT_EQ(out("(2I3)", 1, 2, 3, 4, 5), "  1  2\r\n  3  4\r\n  5\r\n");
  // The format restarts at its last top-level group, with that group's count.
  EXPECT_EQ(out("(I2,2(I3))", 1, 2, 3, 4, 5, 6, 7), " 1  2  3\r\n  4  5\r\n  6  7\r\n");
  // The 'h' lies before the group and is printed once. After the 3 the '.' still comes out,
  // because output stops at the next data descriptor and not right after the last item.
  EXPECT_EQ(out("('h',2(I1,'.'))", 1, 2, 3), "h1.2.\r\n3.\r\n");
  // Nested groups multiply: one pass takes two times two items, with a bar after each pair.
  EXPECT_EQ(out("(2(2(I1),'|'))", 1, 2, 3, 4), "12|34|\r\n");
}

TEST_F(Formatted, NoAdvanceLeavesTheRecordOpen) {
  static const recio::Format a("(I2,$)");
  static const recio::Format b("(I2)");
  ASSERT_EQ(recio::open(3, path("f"), recio::FileStatus::New), 0);
  // The $ keeps the record open after the statement, so the next write goes on behind it. Neither
  // line calls end(); the statement is a temporary and finishes at the semicolon.
  recio::write(3, a) << 1;
  recio::write(3, b) << 2;
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("f"), " 1 2\r\n");
}

TEST_F(Formatted, FormatTextsThatDoNotParse) {
  // Among these are a missing decimal count (F10), a repeat count of zero, an open literal, the
  // scale factor 2P, and 3H with fewer than three characters left.
  for (const char* bad : {"I5", "(I5", "(F10)", "(Q5)", "(I5)x", "(E10.)", "(0I5)", "('open)", "(2P,F5.1)",
                          "(I)", "(A0)", "(3H", "(A5.2)"}) {
    recio::Format f(bad);
    EXPECT_FALSE(f.ok()) << bad;
    EXPECT_FALSE(f.error().empty()) << bad;
  }
  // Lower case letters and blanks between the parts are accepted.
  EXPECT_TRUE(recio::Format("(3f10.3, i6)").ok());
  EXPECT_TRUE(recio::Format(" ( a , 2x , e12.4e2 ) ").ok());

  char buf[10];
  recio::Format bad("(I5");
  // A format that did not parse does not fail where it is built; the statement that uses it
  // returns the error from end().
  EXPECT_EQ((recio::write(recio::Internal(buf, 10), bad) << 1).end(), recio::IO_FORMAT);
}

TEST_F(Formatted, ItemsThatDoNotSuitTheirDescriptor) {
  char buf[20];
  recio::Internal in(buf, 20);
  // The item's type must suit the descriptor: nothing is converted between real, integer and text.
  // The temporary Format lives to the end of the full expression, so it still exists when end()
  // runs.
  EXPECT_EQ((recio::write(in, recio::Format("(I5)")) << 1.5f).end(), recio::IO_FORMAT);
  EXPECT_EQ((recio::write(in, recio::Format("(F5.1)")) << 1).end(), recio::IO_FORMAT);
  EXPECT_EQ((recio::write(in, recio::Format("(I5)")) << "ab").end(), recio::IO_FORMAT);
  // An item with no data descriptor to take it is an error as well.
  EXPECT_EQ((recio::write(in, recio::Format("('only text')")) << 1).end(), recio::IO_FORMAT);
  char t[4];
  EXPECT_EQ((recio::read(recio::Internal("abcd", 4), recio::Format("(I4)")) >> recio::field(t, 4)).end(),
            recio::IO_FORMAT);
}

TEST_F(Formatted, ListOutlastingAFormatThatRestartsWithoutData) {
  // The format would restart at a group without data descriptors: an error,
  // not an endless run of records.
  recio::Format f("(I2,2('x'))");
  ASSERT_TRUE(f.ok());
  ASSERT_EQ(recio::open(3, path("f"), recio::FileStatus::New), 0);
  // The 1 uses I2. The 2 then needs a restart, which would go to 2('x') and could never use up the
  // item.
  EXPECT_EQ((recio::write(3, f) << 1 << 2).end(), recio::IO_FORMAT);
  EXPECT_EQ((recio::write(3, f) << 1).end(), 0);
  ASSERT_EQ(recio::close(3), 0);
  // The two statements together leave one record, that of the one that succeeded.
  EXPECT_EQ(bytes("f"), " 1xx\r\n");
  put("in", " 1\r\n 2\r\n");
  ASSERT_EQ(recio::open(3, path("in"), recio::FileStatus::Old), 0);
  int a, b;
  EXPECT_EQ((recio::read(3, f) >> a >> b).end(), recio::IO_FORMAT);
}

TEST_F(Formatted, InternalWriteFillsItsRecords) {
  char buf[12];
  // Filled with '#' so that a byte the write does not set would show in the comparison.
  std::memset(buf, '#', sizeof buf);
  // Two records of six characters, one after the other in buf. The result is each number in three
  // columns, with three blanks to fill its record.
  recio::Internal two(buf, 6, 2);
  ASSERT_EQ((recio::write(two, recio::Format("(I3,/,I3)")) << 1 << 22).end(), 0);
  EXPECT_EQ(std::string(buf, 12), "  1    22   ");
  // A third record does not exist; a record longer than the field fails.
  EXPECT_EQ((recio::write(two, recio::Format("(I1)")) << 1 << 2 << 3).end(), recio::IO_WRITE);
  EXPECT_EQ((recio::write(two, recio::Format("(I7)")) << 1).end(), recio::IO_WRITE);
}

// ---- input -------------------------------------------------------------------

struct RealIn {
  const char* fmt;
  const char* text;
  // Compared just for the rows with status 0.
  float value;
  int status;
};

TEST(FormattedRead, RealFields) {
  // Without a point in the text, the descriptor's decimals apply: 1500 under F10.3 is 1.500, and
  // 1234E1 is 1.234 times 10. A point in the text overrides them. Text that is no number gives
  // IO_READ, while a real item under I5 gives IO_FORMAT whatever the text is.
  const RealIn cases[] = {
      {"(F10.3)", "     1.5  ", 1.5f, 0},
      {"(F10.3)", "      1500", 1.5f, 0},       // three implied decimals
      {"(F6.2)", "-12345", -123.45f, 0},
      {"(F10.3)", "   1.5E2  ", 150.0f, 0},
      {"(E10.3)", "   1234E1 ", 12.34f, 0},     // implied decimals, then the exponent
      {"(E10.3)", "  1.234-02", 0.01234f, 0},   // a sign alone starts the exponent
      {"(D10.3)", "1.0D+03", 1000.0f, 0},
      {"(F10.3)", "          ", 0.0f, 0},       // all blank: zero
      {"(F10.3)", "", 0.0f, 0},                 // the record is shorter than the field
      {"(F10.0)", "1 2 3", 123.0f, 0},          // blanks are ignored
      {"(BZ,F5.0)", " 1 2 ", 1020.0f, 0},       // blanks after the first digit are zeros
      {"(5X,F5.1)", "abcde  2.5", 2.5f, 0},
      {"(F8.2)", "   -.5  ", -0.5f, 0},
      {"(G10.3)", "     2.5E1", 25.0f, 0},
      {"(F5.1)", "1.2.3", -1.0f, recio::IO_READ},
      {"(F5.1)", "  abc", -1.0f, recio::IO_READ},
      {"(I5)", "  1.5", -1.0f, recio::IO_FORMAT},
  };
  for (const RealIn& c : cases) {
    float v = -1.0f;
    recio::Format f(c.fmt);
    int st = (recio::read(recio::Internal(c.text, (int)std::strlen(c.text)), f) >> v).end();
    EXPECT_EQ(st, c.status) << c.fmt << " '" << c.text << "'";
    if (c.status == 0) {
      EXPECT_FLOAT_EQ(v, c.value) << c.fmt << " '" << c.text << "'";
    }
  }
  double d = 0;
  // The text has 17 characters and its own point, so the 0 decimals of F17.0 do not count. Its 13
  // digits are more than a float could hold.
  EXPECT_EQ((recio::read(recio::Internal("  0.1234567890123", 17), recio::Format("(F17.0)")) >> d).end(), 0);
  EXPECT_DOUBLE_EQ(d, 0.1234567890123);
}

TEST(FormattedRead, IntegerFields) {
  struct Case {
    const char* fmt;
    const char* text;
    int value;
    // "   4 2" is six characters, so I5 does not see the 2. A literal in an input format skips as
    // many characters as it has: 'xx' passes over "ab". A value beyond int and a sign without
    // digits are read errors.
    int status;
  } cases[] = {
      {"(I5)", "  -42", -42, 0},      {"(I3)", "1 2", 12, 0},          {"(I5)", "     ", 0, 0},
      {"(BZ,I3)", "1  ", 100, 0},     {"(T4,I2)", "xxx42", 42, 0},     {"(I5)", "   4 2", 4, 0},
      {"(I2,TL2,I3)", "12345", 123, 0}, {"('xx',I2)", "ab12", 12, 0},   {"(I3)", "1.5", 0, recio::IO_READ},
      {"(I12)", " 99999999999", 0, recio::IO_READ},                    {"(I3)", " + ", 0, recio::IO_READ},
  };
  for (const auto& c : cases) {
    int a = -1, b = -1;
    recio::Format f(c.fmt);
    recio::Stmt s = recio::read(recio::Internal(c.text, (int)std::strlen(c.text)), f);
    s >> a;
    // The TL row alone has two data descriptors: a takes "12", TL2 goes back to column 1 and b
    // takes "123". A second item in the other rows would restart the format on a record that the
    // text does not have.
    if (std::strstr(c.fmt, "TL")) s >> b;
    int st = s.end();
    EXPECT_EQ(st, c.status) << c.fmt << " '" << c.text << "'";
    if (c.status == 0) {
      EXPECT_EQ(std::strstr(c.fmt, "TL") ? b : a, c.value) << c.fmt << " '" << c.text << "'";
    }
  }
}

TEST(FormattedRead, TextFields) {
  char t[4];
  recio::Internal six("abcdef", 6);
  ASSERT_EQ((recio::read(six, recio::Format("(A4)")) >> recio::field(t, 4)).end(), 0);
  // The field is filled with blanks and has no terminating null, so its length is always given.
  EXPECT_EQ(std::string(t, 4), "abcd");
  ASSERT_EQ((recio::read(six, recio::Format("(A6)")) >> recio::field(t, 4)).end(), 0);
  EXPECT_EQ(std::string(t, 4), "cdef");  // a wider field gives its rightmost characters
  ASSERT_EQ((recio::read(recio::Internal("ab", 2), recio::Format("(A)")) >> recio::field(t, 4)).end(), 0);
  EXPECT_EQ(std::string(t, 4), "ab  ");
}

TEST_F(Formatted, ReadsCrLfAndLfRecords) {
  put("in", "ab\r\n 12\n  5\r\n");
  ASSERT_EQ(recio::open(3, path("in"), recio::FileStatus::Old), 0);
  char t[5];
  ASSERT_EQ((recio::read(3, recio::Format("(A5)")) >> recio::field(t, 5)).end(), 0);
  EXPECT_EQ(std::string(t, 5), "ab   ");  // no CR in the text
  int a = 0, b = 0;
  // The format has one data descriptor, so b makes it restart on the next record. That record ends
  // with CR LF and the one before with LF alone.
  ASSERT_EQ((recio::read(3, recio::Format("(I3)")) >> a >> b).end(), 0);  // one item per record
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 5);
  EXPECT_EQ((recio::read(3, recio::Format("(I3)")) >> a).end(), recio::IO_END);
}

TEST_F(Formatted, EachReadStartsANewRecordAndSlashesSkipRecords) {
  put("in", " 1 2\r\n 3\r\n 4\r\n 5\r\n");
  ASSERT_EQ(recio::open(3, path("in"), recio::FileStatus::Old), 0);
  static const recio::Format i2("(I2)");
  static const recio::Format skip("(I2,//,I2)");
  int a = 0, b = 0;
  // Takes 1 from the first record. The 2 behind it is dropped, because the next read begins a new
  // record.
  ASSERT_EQ((recio::read(3, i2) >> a).end(), 0);
  EXPECT_EQ(a, 1);
  // Starts at " 3"; the two slashes then pass over " 4" to " 5".
  ASSERT_EQ((recio::read(3, skip) >> a >> b).end(), 0);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 5);
  EXPECT_EQ((recio::read(3, i2) >> a).end(), recio::IO_END);
}

TEST_F(Formatted, ReadUnderAnEndOnlyBranchStillStopsOnErrors) {
  put("in", "abc\r\n");
  ASSERT_EQ(recio::open(3, path("in"), recio::FileStatus::Old), 0);
  std::string p = path("err");
  // The child is forked here ("fast" style) and so has unit 3 already connected. EndOnly hands
  // back the end of the file and nothing else, so the unreadable "abc" ends the process with code
  // 1.
  EXPECT_EXIT(
      {
        stderr_to("err");
        int v;
        (recio::read(3, recio::Format("(I3)")) >> v).end(recio::Catch::EndOnly);
      },
      ::testing::ExitedWithCode(1), "");
  // rfind with position 0 asks whether the text begins with this.
  EXPECT_EQ(bytes("err").rfind("run-time error ", 0), 0u) << bytes("err");
  EXPECT_NE(bytes("err").find(path("in")), std::string::npos) << bytes("err");
}

}  // namespace
