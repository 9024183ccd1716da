// Level streams: the record layout byte for byte, both byte orders, the end
// and damage results, the by-reference forms, the opening failures and the
// text line writer.

#include "zrough/nurbsbin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/streamwriter.h"
#include "tests/support/tempdir.h"

namespace {

using namespace streamwriter;
using tvrtest::read_file;
using tvrtest::write_file;

// The length is given because the literal holds zero bytes: built from the pointer alone, the
// string would end at the first byte and be empty.
const std::string kMarkLE("\x00\x01\x00\x00", 4);

// The byte-swap flag outlives the stream that set it, so it is reset before and after each test;
// otherwise a big-endian opening in one test could show up in the next.
class Streams : public testing::Test {
 protected:
  void SetUp() override { nb_reset_byte_swap(); }
  void TearDown() override { nb_reset_byte_swap(); }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  tvrtest::TempDir dir_{"nbstream"};
};

// One record of each code, with the values the reader gives back.
const std::vector<Record> kAll = {n(12.5f, 3),   b(-1.25f, 2e6f), c(7, -8),  d(-4),
                                  e(0.5f, 9),    f(0.05f),        m(11),     p(1e-3f, -0.0f),
                                  r(-2147483647, 65536)};

// The flag is compared right after the opening, since the opening sets it from the mark. The
// records are then read in the order of kAll, and one further read must report the end with 0.
void expect_reads(const std::string& file, int flag) {
  std::unique_ptr<NbStream> s = open_stream(file.c_str(), "r+b");
  EXPECT_EQ(nb_byte_swap(), flag);
  for (const Record& want : kAll) {
    char code = 0;
    float v1 = 0, v2 = 0;
    // A failed read leaves nothing worth comparing, so the helper returns here; the calling test
    // itself goes on.
    ASSERT_EQ(read_record(s.get(), code, v1, v2), 1) << want.code;
    EXPECT_EQ(code, want.code);
    EXPECT_EQ(v1, want.v1) << want.code;
    // The codes d, f and m carry one value, so the second is not compared for them.
    if (want.code != 'd' && want.code != 'f' && want.code != 'm') {
      EXPECT_EQ(v2, want.v2) << want.code;
    }
  }
  char code = 0;
  float v1 = 0, v2 = 0;
  EXPECT_EQ(read_record(s.get(), code, v1, v2), 0);
}

TEST_F(Streams, NineCodesRoundTripInBothByteOrders) {
  const std::string le = path("le.bin");
  ASSERT_TRUE(write_stream(le, kAll));
  expect_reads(le, 0);
  const std::string be = path("be.bin");
  ASSERT_TRUE(write_file(be, big_endian_bytes(kAll)));
  // The mark must really be reversed in this file, or the second half of the test would not
  // exercise swapping.
  EXPECT_EQ(read_file(be).substr(0, 4), std::string("\x00\x00\x01\x00", 4));
  expect_reads(be, 1);
  // The flag follows the latest opening for reading.
  open_stream(le.c_str(), "r+b");
  // The big-endian reading left the flag at 1. The stream just opened is destroyed at once, yet
  // its setting stays.
  EXPECT_EQ(nb_byte_swap(), 0);
}

TEST_F(Streams, RecordBytes) {
  // Hand-laid bytes: mark, then code and values, little-endian, no padding.
  const std::string file = path("golden.bin");
  // Integer fields drop the fraction towards zero (2.9 gives 2, -2.9 gives -2) and stop at the
  // ends of the int range (1e20 gives INT_MAX, -1e20 gives INT_MIN); a NaN is stored as 0. The
  // code decides the type of each field: e and n hold a real and then an integer, p two reals, c
  // and r two integers.
  ASSERT_TRUE(write_stream(file, {{'c', 2.9f, -2.9f}, p(1.5f, -2), d(7), e(0, 3), f(0.25f),
                                  n(-3, 1), {'m', 1e20f, 0}, {'r', -1e20f, std::nanf("")}}));
  const std::string want = kMarkLE + "c" + le32(2) + le32(-2) + "p" + lef32(1.5f) + lef32(-2) +
                           "d" + le32(7) + "e" + lef32(0) + le32(3) + "f" + lef32(0.25f) + "n" +
                           lef32(-3) + le32(1) + "m" + le32(INT_MAX) + "r" + le32(INT_MIN) +
                           le32(0);
  EXPECT_EQ(read_file(file), want);
  // And a little-endian file of hand-laid bytes reads back.
  ASSERT_TRUE(write_file(file, kMarkLE + "b" + lef32(3.5f) + le32(0x40000000) + "d" + le32(-9)));
  std::unique_ptr<NbStream> s = open_stream(file.c_str(), "r+b");
  char code = 0;
  // The 42 shows whether the reader touches the second value.
  float v1 = 0, v2 = 42;
  ASSERT_EQ(read_record(s.get(), code, v1, v2), 1);
  EXPECT_EQ(v1, 3.5f);
  EXPECT_EQ(v2, 2.0f);  // the bits of 0x40000000 as a real
  v2 = 42;
  ASSERT_EQ(read_record(s.get(), code, v1, v2), 1);
  EXPECT_EQ(code, 'd');
  EXPECT_EQ(v1, -9.0f);
  EXPECT_EQ(v2, 42.0f) << "a one-value record leaves the second value";
}

// A clean end and an unknown code both give 0, while a mark or payload that stops midway gives -1.
// An empty file counts as an end, not as damage. The code byte is handed back even when its
// payload is cut short.
TEST_F(Streams, EndsAndDamage) {
  struct Case {
    const char* what;
    std::string bytes;
    int first;  // result of the first read
    char code;
  } cases[] = {
      {"only the mark", kMarkLE, 0, 0},
      {"empty file", "", 0, 0},
      {"unknown code", kMarkLE + "x" + le32(1) + le32(2), 0, 'x'},
      {"payload cut short", kMarkLE + "p" + le32(1) + "ab", -1, 'p'},
      {"one-value payload cut short", kMarkLE + "f" + "abc", -1, 'f'},
      {"mark of 3 bytes", std::string("\x00\x01\x00", 3), -1, 0},
      {"mark of 1 byte", std::string("\x00", 1), -1, 0},
  };
  for (const Case& k : cases) {
    const std::string file = path("case.bin");
    ASSERT_TRUE(write_file(file, k.bytes));
    // A big-endian opening first, so that the flag is seen to be set again.
    const std::string be = path("be.bin");
    ASSERT_TRUE(write_file(be, big_endian_bytes({d(1)})));
    open_stream(be.c_str(), "r+b");
    ASSERT_EQ(nb_byte_swap(), 1);
    std::unique_ptr<NbStream> s = open_stream(file.c_str(), "r+b");
    // With fewer than four bytes there is no whole mark to judge by, so the opening must put the
    // flag back to 0 instead of keeping the 1 from the file before.
    if (k.bytes.size() < 4) {
      EXPECT_EQ(nb_byte_swap(), 0) << k.what;
    }
    char code = 0;
    float v1 = 0, v2 = 0;
    EXPECT_EQ(read_record(s.get(), code, v1, v2), k.first) << k.what;
    EXPECT_EQ(code, k.code) << k.what;
    if (k.code == 'x') {
      // Four bytes of mark and one of code make 5; the eight bytes after an unknown code stay
      // unread because their layout is not known.
      EXPECT_EQ(std::ftell(s->file()), 5L) << "only the code byte was read";
    }
  }
}

// Codes are case-sensitive, so 'P' is refused although 'p' is valid. A refused record leaves no
// byte behind, not even its code.
TEST_F(Streams, UnknownCodeIsNotWritten) {
  const std::string file = path("w.bin");
  std::unique_ptr<NbStream> s = open_stream(file.c_str(), "w+b");
  EXPECT_EQ(write_record(s.get(), 'x', 1, 2), 0);
  EXPECT_EQ(write_record(s.get(), 'P', 1, 2), 0);
  EXPECT_EQ(write_record(s.get(), 'f', 1, 2), 1);
  nbclose(s.get());
  EXPECT_EQ(read_file(file), kMarkLE + "f" + lef32(1));
  EXPECT_EQ(write_record(s.get(), 'f', 1, 2), 0) << "a closed stream takes nothing";
}

TEST_F(Streams, ClosedStreams) {
  const std::string file = path("c.bin");
  ASSERT_TRUE(write_stream(file, {d(1), d(2)}));
  std::unique_ptr<NbStream> s = open_stream(file.c_str(), "r+b");
  nbclose(s.get());
  // Closing a second time must do no harm. The object still belongs to the unique_ptr, so it can
  // be asked about its state after closing.
  nbclose(s.get());
  EXPECT_FALSE(s->is_open());
  char code = 0;
  float v1 = 0, v2 = 0;
  EXPECT_EQ(read_record(s.get(), code, v1, v2), 0);
  EXPECT_EQ(read_record(nullptr, code, v1, v2), 0);
}

TEST_F(Streams, ByReferenceForms) {
  const std::string file = path("ref.bin");
  // The name arrives as a field with its length, padded at the end; trailing blanks, tabs, CR and
  // LF must be cut before the file is opened.
  const std::string field = file + "   \t\r\n  ";
  const int len = static_cast<int>(field.size());
  const int write_mode = 1, read_mode = 0;
  std::unique_ptr<NbStream> s;
  nbopen(field.c_str(), &len, &write_mode, &s);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name(), file);
  const float x = 3, y = 4;
  nbwrite(s.get(), "p", &x, &y);
  nbclose(s.get());
  EXPECT_EQ(read_file(file), kMarkLE + "p" + lef32(3) + lef32(4));

  nbopen(field.c_str(), &len, &read_mode, &s);
  char code = 0;
  float v1 = 0, v2 = 0;
  // The 9 is not a result of the reader, so the checks below prove that the status is written on
  // each call.
  int status = 9;
  nbread(s.get(), &code, &v1, &v2, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(v2, 4.0f);
  nbread(s.get(), &code, &v1, &v2, &status);
  EXPECT_EQ(status, 0);
}

TEST_F(Streams, ReadOnlyStreamOpens) {
  const std::string file = path("ro.bin");
  ASSERT_TRUE(write_stream(file, {d(5)}));
  // The mode r+b also asks for write access, which an ordinary user is denied on this file; the
  // opening must still yield a readable stream.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  std::unique_ptr<NbStream> s = open_stream(file.c_str(), "r+b");
  char code = 0;
  float v1 = 0, v2 = 0;
  EXPECT_EQ(read_record(s.get(), code, v1, v2), 1);
  EXPECT_EQ(v1, 5.0f);
}

TEST_F(Streams, MissingStreamEndsTheRun) {
  const std::string file = path("nowhere/plans.bin");
  const std::string out = path("console.txt");
  // The statement runs in a child process, so redirecting its output leaves this one's alone. The
  // matcher looks at stderr only, which is why the message is read back from a file.
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        open_stream(file.c_str(), "r+b");
      },
      testing::ExitedWithCode(255), "");
  EXPECT_EQ(read_file(out), "*** Cannot open file " + file + " in mode r+b.\n");
}

TEST_F(Streams, TextLines) {
  const std::string file = path("outil1.res");
  std::unique_ptr<NbStream> s = open_stream(file.c_str(), "w+");
  EXPECT_TRUE(s->is_text());
  EXPECT_EQ(read_file(file), "") << "a text stream has no mark";
  stream_printf(s.get(), "%10.3f%10d%10d%6d\n", 2.5, 0, 0, 0);
  // A line of 300 characters must come out whole, so formatting may not cut at a shorter fixed
  // length.
  const std::string longline(300, 'a');
  stream_printf(s.get(), "%s\n\n", longline.c_str());
  nbclose(s.get());
  EXPECT_EQ(read_file(file), "     2.500         0         0     0\r\n" + longline + "\r\n\r\n");
  EXPECT_EQ(stream_printf(s.get(), "x"), -1);

  // In a binary stream the same writer follows the mark and leaves the line feed without a CR.
  const std::string bin = path("b.bin");
  std::unique_ptr<NbStream> sb = open_stream(bin.c_str(), "w+b");
  stream_printf(sb.get(), "a\n");
  nbclose(sb.get());
  EXPECT_EQ(read_file(bin), kMarkLE + "a\n");
}

}  // namespace
