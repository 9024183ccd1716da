// Whole typed records of sequential files: compiling field lists,
// positioning, appending, rewriting in place, reading and measuring.
#include <cstring>
#include <string>

#include "foundation/fbcommon.h"
#include "foundation/fbget.h"
#include "foundation/fbopend.h"
#include "foundation/fbopens.h"
#include "foundation/fbput.h"
#include "foundation/fbread.h"
#include "foundation/fbwrite.h"
#include "foundation/rw_seq.h"
#include "tests/foundation/test_fbfile_support.h"

using namespace fbtest;

namespace {

// Three elements of five characters each. In a record the descriptor takes 16 bytes, these 15 and
// the one that z adds.
constexpr const char* FCCS = "001C 002C 001S ";

class RwSeq : public FbTest {
 protected:
  // Appends a workzone-like record: flag, two code letters, a text.
  int append(int u, char flag, const char* code, const char* text) {
    // Number 0 asks for a new record at the end, and the call writes the number it was given back
    // into n. The 002C element takes two separate addresses, one for each code letter.
    int n = 0;
    char c1 = code[0], c2 = code[1];
    fb_write_typed(&u, &n, FCCS, &st, &flag, &c1, &c2, text);
    return n;
  }
  // A file of the given texts, closed.
  std::string texts(std::initializer_list<const char*> list) {
    std::string p = dir.file("z.inf");
    int u = open_seq(p, 2);
    for (const char* t : list) append(u, 'L', "AB", t);
    fbclose(u);
    return p;
  }
  // Builds the expected image of one record: a head of two 16-bit numbers, the length of its own
  // body and that of the record before (0 for the first), then descriptor, letters, length byte
  // and text. For "xyz" the body is 16 + 3 + 1 + 3 = 23 bytes.
  std::string rec(char flag, const char* code, const std::string& text, int prev) {
    std::string body = z(FCCS) + flag + code + static_cast<char>(text.size()) + text;
    return le16(static_cast<int>(body.size())) + le16(prev) + body;
  }
};

TEST(FbDescriptor, CompilesItemByItem) {
  // Each element comes out as a three-digit count, the type letter and a blank. A missing or zero
  // count becomes 1, and commas separate items as blanks do.
  const std::pair<const char*, const char*> ok[] = {
      {"003C 001I 004R ", "003C 001I 004R "},
      {"R", "001R "},
      {"2R,2R", "002R 002R "},
      {"0R 12S", "001R 012S "},
      {"  x3I,", "001I "},  // the type is the item's first type letter
  };
  for (const auto& [fields, desc] : ok) {
    char out[64];
    EXPECT_EQ(fb_descriptor(fields, out), 0) << fields;
    EXPECT_STREQ(out, desc);
  }
  char out[64];
  EXPECT_EQ(fb_descriptor("3 I", out), WF_SYNTAX);  // "3" has no type letter
  // Twelve elements take 12 x 5 = 60 characters and a terminator, which fits the 64 bytes. A
  // thirteenth would need 66.
  EXPECT_EQ(fb_descriptor("C C C C C C C C C C C C", out), 0);
  EXPECT_EQ(fb_descriptor("C C C C C C C C C C C C C", out), WF_TOOSMALL);
  EXPECT_EQ(std::strlen(out), 60u);  // the elements compiled so far
  // A count of 1000 does not fit the three digits of an element.
  EXPECT_EQ(fb_descriptor("1000C", out), WF_TOOLONG);
}

TEST_F(RwSeq, AppendNumbersRecordsAndChainsPreviousLengths) {
  std::string p = dir.file("a.inf");
  int u = open_seq(p, 2);
  EXPECT_EQ(append(u, 'L', "AB", "xyz"), 1);
  EXPECT_EQ(append(u, 'L', "CD", "hello"), 2);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  std::string r1 = rec('L', "AB", "xyz", 0);
  std::string r2 = rec('L', "CD", "hello", 23);
  // The file header is 160 bytes long and names the last record's offset and the record count.
  // Record 1 takes 4 + 23 = 27 bytes, so record 2 starts at 187.
  EXPECT_BYTES(header(1, 160 + 27, 160, 2) + r1 + r2, read_file(p));

  // Reopened for update, appending continues after record 2.
  u = open_seq(p, 3);
  EXPECT_EQ(append(u, 'D', "EF", ""), 3);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  // Offset 8 of the header holds the position of the last record. Record 2 has a body of 25 bytes,
  // so record 3 starts 29 bytes after it and states 25 as the previous length.
  EXPECT_EQ(int_at(img, 8), 160 + 27 + 29);
  EXPECT_EQ(img.substr(160 + 27 + 29), rec('D', "EF", "", 25));
}

TEST_F(RwSeq, SeekToRecords) {
  std::string p = texts({"a", "bb", "ccc", "dddd", "eeeee"});
  int u = open_seq(p, 1);
  int three = 3, six = 6;
  fb_seek(&u, &three, &st);
  EXPECT_EQ(st, 0);
  // The unit stands on record 3's head: 160 + 25 + 26.
  EXPECT_EQ(fb_state(u)->position, 160 + 25 + 26);
  // The file has five records, so the sixth cannot be reached.
  fb_seek(&u, &six, &st);
  EXPECT_EQ(st, WF_READ);
  fbclose(u);

  std::string empty = dir.file("e.inf");
  u = open_seq(empty, 2);
  st = 0;
  int one = 1;
  fb_seek(&u, &one, &st);
  EXPECT_EQ(st, WF_READ);
  st = 0;
  // Going to the end of a file without records succeeds, although record 1 cannot be found there.
  fb_seek_end(&u, &st);
  EXPECT_EQ(st, 0);
}

TEST_F(RwSeq, SeekStopsAtAnEmptyHead) {
  // A head of body length 0 ends the records (a file cut short by a writer):
  // record 1, then two empty heads, the last of them named by offset 8.
  std::string first = rec('L', "AB", "x", 0);
  // The first record takes 4 + 21 = 25 bytes, which puts the two empty heads at 185 and 189.
  const int last = 160 + static_cast<int>(first.size()) + 4;
  std::string img = header(1, last, 160, 3) + first + le16(0) + le16(0) + le16(0) + le16(0);
  std::string p = dir.file("zero.inf");
  ASSERT_TRUE(write_file(p, img));
  int u = open_seq(p, 3);
  ASSERT_EQ(st, 0);
  int three = 3;
  fb_seek(&u, &three, &st);
  // An empty head gives WF_EOF, unlike the WF_READ for a number beyond the records.
  EXPECT_EQ(st, WF_EOF);
  st = 0;
  fb_seek_end(&u, &st);
  EXPECT_EQ(st, WF_EOF);
}

TEST_F(RwSeq, AfterASeekTheRecordIsReadAndNewRecordsAppend) {
  // Standing on the last record's head: a read takes that record, and a
  // record begun then goes after it instead of over it.
  std::string p = texts({"one", "two"});
  std::string before = read_file(p);
  int u = open_seq(p, 3);
  int two = 2;
  fb_seek(&u, &two, &st);
  ASSERT_EQ(st, 0);
  fbread(&u, &st);
  ASSERT_EQ(st, 0);
  char f[3], t[4];
  // The flag and both code letters must be taken first, because the get calls walk through the
  // values in order.
  for (char& c : f) fbgetc(&c, 1);
  fbgets(t, 4);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(t, 4), "two ");

  fb_seek(&u, &two, &st);
  fbnew(&u, &st);
  std::int32_t v = 9;
  fbputi(&v);
  ASSERT_EQ(fbclose(u), 0);
  std::string after = read_file(p);
  size_t last = 160 + 27;  // record 2's head
  // The new record takes 14 bytes: a head of 4, a descriptor of 6 and a value of 4. What lies
  // between the file header and it must be the two old records, unchanged.
  EXPECT_EQ(after.substr(160, after.size() - 160 - 14), before.substr(160));
  EXPECT_EQ(int_at(after, 16), 3);
  EXPECT_EQ(int_at(after, 8), static_cast<int>(last + 27));
  EXPECT_BYTES(le16(10) + le16(23) + z("001I ") + le32(9), after.substr(last + 27));
}

TEST_F(RwSeq, ReadDeliversValuesAndChecksTheDescriptor) {
  std::string p = texts({"first", "second"});
  int u = open_seq(p, 1);
  int two = 2;
  char flag = 0, c1 = 0, c2 = 0;
  char text[256];
  fb_read_typed(&u, &two, FCCS, &st, &flag, &c1, &c2, text);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(flag, 'L');
  EXPECT_EQ(c1, 'A');
  EXPECT_EQ(c2, 'B');
  EXPECT_STREQ(text, "second");
  // The values can be taken again with the get family.
  char f = 0;
  fbgetc(&f, 1);
  EXPECT_EQ(f, 'L');

  std::int32_t i = -1;
  // The list is compared with the stored descriptor as it stands. The short form and the one
  // lacking just the final blank are refused too, and no value is delivered, so i keeps its -1.
  const char* other[] = {"001C 002C 002I ", "1C 2C 1S", "001C 002C 001S"};
  for (const char* fields : other) {
    st = 0;
    int one = 1;
    fb_read_typed(&u, &one, fields, &st, &flag, &c1, &c2, &i, &i);
    EXPECT_EQ(st, WF_SYNTAX) << fields;
    EXPECT_EQ(i, -1);
  }
}

TEST_F(RwSeq, ReadGoesOnPastAFailingValue) {
  // The descriptor promises two I values; the body holds one.
  std::string img = header(1, 160, 160, 1) + le16(10) + le16(0) + z("002I ") + le32(5);
  std::string p = dir.file("short.inf");
  ASSERT_TRUE(write_file(p, img));
  int u = open_seq(p, 1);
  int one = 1;
  std::int32_t a = 0, b = -1;
  fb_read_typed(&u, &one, "002I ", &st, &a, &b);
  // The first value is delivered before the body runs out. The second variable is left as it was.
  EXPECT_EQ(st, WF_ENDREC);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, -1);
}

TEST_F(RwSeq, TextWithATailOfCode1) {
  std::string p = dir.file("tail.inf");
  int u = open_seq(p, 2);
  append(u, 'L', "AB", "ab\x01\x01\x01");
  append(u, 'L', "CD", "\x01\x01");  // the first character always counts
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  // The length byte leaves out the trailing characters of code 1, but they are still written and
  // count in the body length: 16 + 3 + 1 + 5 = 25.
  std::string body1 = z(FCCS) + "LAB" + bytes({2}) + "ab\x01\x01\x01";
  EXPECT_BYTES(le16(static_cast<int>(body1.size())) + le16(0) + body1, img.substr(160, 4 + body1.size()));
  std::string body2 = z(FCCS) + "LCD" + bytes({1}) + "\x01\x01";
  EXPECT_BYTES(body2, img.substr(160 + 4 + body1.size() + 4));

  u = open_seq(p, 1);
  char flag, c1, c2, text[256];
  int one = 1;
  fb_read_typed(&u, &one, FCCS, &st, &flag, &c1, &c2, text);
  EXPECT_EQ(st, 0);
  // The reader goes by the length byte, so the tail does not come back.
  EXPECT_STREQ(text, "ab");
}

TEST_F(RwSeq, RewriteInPlaceKeepsTheFileLayout) {
  std::string p = texts({"a long text", "b", "c"});
  std::string before = read_file(p);
  int u = open_seq(p, 3);
  // A number other than 0 rewrites that record where it stands.
  int one = 1;
  char flag = 'D', c1 = 'X', c2 = 'Y';
  fb_write_typed(&u, &one, FCCS, &st, &flag, &c1, &c2, "short");
  ASSERT_EQ(st, 0);
  EXPECT_EQ(one, 1);
  ASSERT_EQ(fbclose(u), 0);
  std::string after = read_file(p);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 160), before.substr(0, 160));  // count 3, offset 8: record 3
  // Same head, new values at the start of the old value room.
  EXPECT_EQ(after.substr(160, 4 + 16), before.substr(160, 4 + 16));
  // Values start at 160 + 4 + 16 = 180. The new ones need 3 + 1 + 5 = 9 bytes of the old room of
  // 15, and the head keeps the old body length so that the records after it are still found.
  EXPECT_EQ(after.substr(180, 9), "DXY" + bytes({5}) + "short");
  EXPECT_EQ(after.substr(160 + 4 + 31), before.substr(160 + 4 + 31));

  // Values that need more room than the old ones: refused, file unchanged.
  u = open_seq(p, 3);
  int two = 2;
  // Record 2 has room for 3 + 1 + 1 = 5 bytes, and "bb" would need 6.
  fb_write_typed(&u, &two, FCCS, &st, &flag, &c1, &c2, "bb");
  EXPECT_EQ(st, WF_TOOSMALL);
  ASSERT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(p), after);
}

TEST_F(RwSeq, RewriteWithOtherTypesOfTheSameDescriptorLength) {
  std::string p = texts({"0123456789"});  // value room 3 + 11
  int u = open_seq(p, 3);
  int one = 1;
  char flag = 'L', c1 = 'A', c2 = 'B';
  std::int32_t i1 = 7, i2 = 8;
  // The new list is as long as the old one, and its values take 3 + 8 = 11 of the 14 bytes. "003C
  // " needs less room but is a shorter descriptor, so it is refused.
  fb_write_typed(&u, &one, "001C 002C 002I ", &st, &flag, &c1, &c2, &i1, &i2);
  EXPECT_EQ(st, 0);
  st = 0;
  fb_write_typed(&u, &one, "003C ", &st, &flag, &c1, &c2);
  EXPECT_EQ(st, WF_BADTYPE);
  ASSERT_EQ(fbclose(u), 0);

  u = open_seq(p, 1);
  st = 0;
  i1 = i2 = 0;
  fb_read_typed(&u, &one, "001C 002C 002I ", &st, &flag, &c1, &c2, &i1, &i2);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(i1, 7);
  EXPECT_EQ(i2, 8);
  EXPECT_EQ(int_at(read_file(p), 16), 1);
}

TEST_F(RwSeq, RewriteThenAppendInTheOppositeOrder) {
  // A big-endian file with one record "001I " = 1.
  std::string p = dir.file("big.inf");
  ASSERT_TRUE(write_file(p, header(1, 160, 160, 1, true) + be16(10) + be16(0) + z("001I ") + be32(1)));
  int u = open_seq(p, 3);
  int one = 1, n = 0;
  std::int32_t v = 2, w = 3;
  fb_write_typed(&u, &one, "001I ", &st, &v);
  fb_write_typed(&u, &n, "001I ", &st, &w);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(fbclose(u), 0);
  // Both the rewritten value and the appended record must follow the byte order of the file.
  // Record 2 starts at 160 + 14 = 174.
  EXPECT_BYTES(header(1, 174, 160, 2, true) + be16(10) + be16(0) + z("001I ") + be32(2) +
                   be16(10) + be16(10) + z("001I ") + be32(3),
               read_file(p));
}

TEST_F(RwSeq, MeasuringARecord) {
  std::string p = texts({"0123456789", ""});
  int u = open_seq(p, 1);
  int one = 1, two = 2, nine = 9, len = 0;
  fb_length(&u, &one, &len);
  // For this record the measure is the text's length byte plus its ten characters. An empty text
  // still counts 1.
  EXPECT_EQ(len, 11);
  fb_length(&u, &two, &len);
  EXPECT_EQ(len, 1);
  // The unit stands on record 1's head again: a read takes it.
  fb_length(&u, &one, &len);
  fbread(&u, &st);
  char t[10];
  fbgetc(t, 1);
  fbgetc(t, 1);
  fbgetc(t, 1);
  fbgets(t, 10);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(t, 10), "0123456789");
  // For a record that does not exist, the error code arrives in place of the length.
  fb_length(&u, &nine, &len);
  EXPECT_EQ(len, WF_READ);
  EXPECT_EQ(st, 0);  // the measure reports through its result only
}

TEST_F(RwSeq, Refusals) {
  std::string seqfile = texts({"a"});
  std::string direct = dir.file("d.bas");
  int du = 0, mode3 = 3;
  fbopend(&du, direct.c_str(), static_cast<int>(direct.size()), &mode3, "1I", 2, &st);
  ASSERT_EQ(st, 0);
  int ru = open_seq(seqfile, 1);
  ASSERT_EQ(st, 0);
  int wu = open_seq(dir.file("w.inf"), 2);
  // Unit 50 has no open file here and gives WF_NOTOPEN, whereas 0 is no unit number at all and
  // gives WF_BADUNIT.
  int closed = 50, bad = 0;
  std::int32_t v = 1;
  char buf[256];

  struct Case {
    const char* what;
    int status;
    void (*call)(int* unit, int* st, std::int32_t* v, char* buf);
    int* unit;
  };
  auto write0 = [](int* u, int* s, std::int32_t* val, char*) {
    int n = 0;
    fb_write_typed(u, &n, "001I ", s, val);
  };
  auto read1 = [](int* u, int* s, std::int32_t* val, char*) {
    int n = 1;
    fb_read_typed(u, &n, "001I ", s, val);
  };
  auto seekend = [](int* u, int* s, std::int32_t*, char*) { fb_seek_end(u, s); };
  // Builds a text of 257 characters, more than its one length byte can state.
  auto longtext = [](int* u, int* s, std::int32_t*, char* b) {
    std::memset(b, 'x', 255);
    b[255] = 0;
    std::string t(b);
    t += "yz";
    int n = 0;
    fb_write_typed(u, &n, "001S ", s, t.c_str());
  };
  auto nolist = [](int* u, int* s, std::int32_t* val, char*) {
    int n = 0;
    fb_write_typed(u, &n, "9 9", s, val);
  };
  const Case cases[] = {
      {"write to a direct file", WF_BADMODE, write0, &du},
      {"read a direct file", WF_BADMODE, read1, &du},
      {"seek end of a direct file", WF_BADMODE, seekend, &du},
      {"write to a unit open for reading", WF_BADMODE, write0, &ru},
      {"unit not open", WF_NOTOPEN, write0, &closed},
      {"read, unit not open", WF_NOTOPEN, read1, &closed},
      {"unit 0", WF_BADUNIT, write0, &bad},
      {"text above 255 characters", WF_TOOLONG, longtext, &wu},
      {"field list without types", WF_SYNTAX, nolist, &wu},
  };
  for (const auto& c : cases) {
    int s = 0;
    c.call(c.unit, &s, &v, buf);
    EXPECT_EQ(s, c.status) << c.what;
  }
  EXPECT_EQ(fbclose(wu), 0);
  // The two refused writes to this unit must leave nothing behind but the 160-byte file header.
  EXPECT_EQ(read_file(dir.file("w.inf")).size(), 160u);
}

TEST_F(RwSeq, AppendRefusesABodyTheHeadCannotState) {
  std::string p = dir.file("big.inf");
  int u = open_seq(p, 2);
  // Static storage keeps these arrays of about 32 KB each off the stack.
  static double d[4096];
  static const void* addr[4096];
  for (int k = 0; k < 4096; ++k) addr[k] = &d[k];
  // 26 + (4 x 999 + 95) x 8 = 32754 bytes: stored.
  int n = 0;
  // The descriptor of five elements takes 26 bytes, and the last argument is the number of
  // addresses, one for each value.
  fb_write_typed_v(&u, &n, "999D 999D 999D 999D 095D ", &st, addr, 4091);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, 1);
  // 26 + (4 x 999 + 100) x 8 = 32794 bytes: refused, nothing written.
  n = 0;
  fb_write_typed_v(&u, &n, "999D 999D 999D 999D 100D ", &st, addr, 4096);
  EXPECT_EQ(st, WF_TOOLONG);
  EXPECT_EQ(n, 0);
  // An address list shorter than the descriptor's values.
  st = 0;
  // The count of addresses is checked against the descriptor, which asks for two values here while
  // one address is given.
  fb_write_typed_v(&u, &n, "002I ", &st, addr, 1);
  EXPECT_EQ(st, WF_SYNTAX);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  EXPECT_EQ(int_at(img, 16), 1);
  EXPECT_EQ(img.size(), 160u + 4u + 32754u);
}

}  // namespace
