// Reading records and getting single values: type and bound checks, the
// block, texts, sticky statuses, files written elsewhere (both byte orders,
// damaged records).
#include <cstring>
#include <string>

#include "foundation/fbcommon.h"
#include "foundation/fbget.h"
#include "foundation/fbopend.h"
#include "foundation/fbopens.h"
#include "foundation/fbput.h"
#include "foundation/fbread.h"
#include "foundation/fbwrite.h"
#include "tests/foundation/test_fbfile_support.h"

using namespace fbtest;

namespace {

class FbRead : public FbTest {
 protected:
  // A closed 3R file of n records; record k holds 10k, 10k + 1, 10k + 2.
  std::string points(int n) {
    std::string p = dir.file("p.bas");
    int u = open_direct(p, 3, "3R");
    for (int k = 1; k <= n; ++k) {
      float v[3] = {10.0f * k, 10.0f * k + 1, 10.0f * k + 2};
      int three = 3;
      fbnew(&u, &st);
      fbputrn(&three, v);
    }
    fbclose(u);
    return p;
  }
};

TEST_F(FbRead, DirectGetsAreCheckedAgainstTheDescriptor) {
  std::string p = points(3);
  int u = open_direct(p, 1, "3R");
  int two = 2;
  fbreadr(&u, &two, &st);
  ASSERT_EQ(st, 0);
  std::int32_t i = -1;
  fbgeti(&i);
  EXPECT_EQ(st, WF_BADTYPE);
  EXPECT_EQ(i, -1);  // nothing copied
  st = 0;
  fbreadr(&u, &two, &st);
  EXPECT_EQ(st, WF_BADTYPE);  // the unit's failure stays reported
  st = 0;
  float four[4] = {-1, -1, -1, -1};
  int n4 = 4;
  fbgetrn(&n4, four);
  EXPECT_EQ(st, WF_BADTYPE);
  EXPECT_EQ(four[0], -1.0f);
  st = 0;
  float a = 0, b = 0, c = 0, d = -1;
  fbgetr(&a);  // the failed gets left the cursor at the first value
  fbgetr(&b);
  fbgetr(&c);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(a, 20.0f);
  EXPECT_EQ(c, 22.0f);
  fbgetr(&d);
  EXPECT_EQ(st, WF_ENDREC);
  EXPECT_EQ(d, -1.0f);
}

TEST_F(FbRead, RecordNumbersOfDirectReads) {
  std::string p = points(3);
  int u = open_direct(p, 1, "3R");
  float v = 0;
  fbread(&u, &st);  // record 1 after the open
  fbgetr(&v);
  EXPECT_EQ(v, 10.0f);
  int three = 3;
  fbreadr(&u, &three, &st);
  fbgetr(&v);
  EXPECT_EQ(v, 30.0f);
  EXPECT_EQ(st, 0);
  fbread(&u, &st);
  EXPECT_EQ(st, WF_EOF);
  fbclose(u);

  const int bad[] = {4, -1};
  for (int n : bad) {
    u = open_direct(p, 1, "3R");
    st = 0;
    fbreadr(&u, &n, &st);
    EXPECT_EQ(st, WF_EOF) << n;
    fbclose(u);
  }
  u = open_seq(dir.file("s.bin"), 2);
  int one = 1;
  fbreadr(&u, &one, &st);
  EXPECT_EQ(st, WF_BADMODE);
}

TEST_F(FbRead, TheBlockIsRecordZero) {
  std::string p = dir.file("b.bas");
  int u = open_direct(p, 3, "1I");
  int zero = 0;
  fbrec(&u, &zero, &st);
  char text[128];
  for (int k = 0; k < 128; ++k) text[k] = static_cast<char>('a' + k % 26);
  fbputcn(text, 128);
  ASSERT_EQ(fbclose(u), 0);

  u = open_direct(p, 1, "1I");
  fbreadr(&u, &zero, &st);
  ASSERT_EQ(st, 0);
  std::int32_t first = 0;
  fbgeti(&first);  // no type check in the block
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::memcmp(&first, "abcd", 4), 0);
  char rest[124];
  fbgetcn(rest, 124);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::memcmp(rest, text + 4, 124), 0);
  char more = 0;
  fbgetc(&more, 1);
  EXPECT_EQ(st, WF_ENDREC);
}

TEST_F(FbRead, TextsIntoFieldsOfAnyLength) {
  std::string p = dir.file("t.bin");
  int u = open_seq(p, 2);
  fbnew(&u, &st);
  fbputs("abcdefgh", 8);
  fbputs("xyz", 3);
  ASSERT_EQ(fbclose(u), 0);

  u = open_seq(p, 1);
  fbread(&u, &st);
  char f5[5];
  fbgets(f5, 5);
  EXPECT_EQ(st, WF_TOOSMALL);
  EXPECT_EQ(std::string(f5, 5), "abcde");
  st = 0;
  fbgets(f5, 5);  // the cut text was stepped over
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(f5, 5), "xyz  ");
  fbgets(f5, 5);
  EXPECT_EQ(st, WF_ENDREC);
}

TEST_F(FbRead, PendingRecordIsWrittenBeforeARead) {
  std::string p = dir.file("w.bas");
  int u = open_direct(p, 3, "1I,1D");
  int one = 1;
  fbrec(&u, &one, &st);
  std::int32_t i = 42;
  fbputi(&i);
  fbreadr(&u, &one, &st);
  ASSERT_EQ(st, 0);
  std::int32_t gi = 0;
  double gd = 0;
  fbgeti(&gi);
  fbgetd(&gd);
  EXPECT_EQ(gi, 42);
  EXPECT_EQ(gd, 1.7976931348623157e308);  // the unset D kept its default
}

// Mixed records written through the puts and read back through the gets,
// into a new file and into a file of the opposite byte order (its empty
// header written by the test).
class FbRoundTrip : public FbRead, public ::testing::WithParamInterface<bool> {};

TEST_P(FbRoundTrip, MixedRecords) {
  bool big = GetParam();
  std::string p = dir.file("mix.bin");
  int u;
  if (big) {
    ASSERT_TRUE(write_file(p, header(1, 160, 160, 0, true)));
    u = open_seq(p, 3);
  } else {
    u = open_seq(p, 2);
  }
  ASSERT_EQ(st, 0);
  for (int k = 0; k < 3; ++k) {
    fbnew(&u, &st);
    std::int32_t l = k & 1;
    std::int16_t w = static_cast<std::int16_t>(-300 - k);
    std::int32_t i = 100000 * k - 7;
    float r = 0.1f * static_cast<float>(k);
    double d = -1.0 / 3.0 * k;
    std::int32_t in[2] = {k, -k};
    fbputl(&l);
    fbputc("Z", 1);
    fbputw(&w);
    fbputi(&i);
    int two = 2;
    fbputin(&two, in);  // extends the I run
    fbputr(&r);
    fbputd(&d);
    fbputs(("text" + std::to_string(k)).c_str(), 5);
  }
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);

  std::string img = read_file(p);
  EXPECT_EQ(img.substr(0, 4), big ? "RVLT" : "TLVR");
  // Record 1's W value lies after the head, the descriptor and L, C.
  std::string desc = z("001L 001C 001W 003I 001R 001D 001S ");
  EXPECT_EQ(img.substr(160 + 4 + desc.size() + 2, 2), big ? be16(-300) : le16(-300));

  u = open_seq(p, 1);
  for (int k = 0; k < 3; ++k) {
    fbread(&u, &st);
    std::int32_t l = -1, i = 0, in[2] = {};
    std::int16_t w = 0;
    float r = -1;
    double d = -1;
    char c = 0;
    char t[8];
    fbgetl(&l);
    fbgetc(&c, 1);
    fbgetw(&w);
    fbgeti(&i);
    int two = 2;
    fbgetin(&two, in);
    fbgetr(&r);
    fbgetd(&d);
    fbgets(t, 8);
    ASSERT_EQ(st, 0) << k;
    EXPECT_EQ(l, k & 1);
    EXPECT_EQ(c, 'Z');
    EXPECT_EQ(w, -300 - k);
    EXPECT_EQ(i, 100000 * k - 7);
    EXPECT_EQ(in[0], k);
    EXPECT_EQ(in[1], -k);
    EXPECT_EQ(r, 0.1f * static_cast<float>(k));
    EXPECT_EQ(d, -1.0 / 3.0 * k);
    EXPECT_EQ(std::string(t, 8), "text" + std::to_string(k) + "   ");
  }
  fbread(&u, &st);
  EXPECT_EQ(st, WF_EOF);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, FbRoundTrip, ::testing::Bool());

struct Damaged {
  const char* what;
  std::string record;  // head and body after the header
  int read_status;     // of fbread
  int get_status;      // of the first get (an I, or an S for texts)
  bool text;
};

TEST_F(FbRead, DamagedRecordsNeverReadOutsideTheirBody) {
  const Damaged cases[] = {
      {"descriptor without its NUL", le16(5) + le16(0) + "001I ", WF_SYNTAX, 0, false},
      {"negative body length", le16(-4) + le16(0) + z("001I ") + le32(1), WF_READ, 0, false},
      {"body past the end of the file", le16(40) + le16(0) + z("001I ") + le32(1), WF_READ, 0,
       false},
      {"descriptor of bad form", le16(10) + le16(0) + z("01I  ") + le32(1), WF_SYNTAX, 0, false},
      {"descriptor too long", le16(70) + le16(0) + z(std::string(65, ' ').c_str()) + zeros(4),
       WF_SYNTAX, 0, false},
      {"count beyond the values", le16(10) + le16(0) + z("002I ") + le32(1), 0, WF_ENDREC, false},
      {"text length past the body", le16(9) + le16(0) + z("001S ") + bytes({200}) + "ab", 0,
       WF_ENDREC, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fb_close_all();
    std::string p = dir.file("dmg.bin");
    ASSERT_TRUE(write_file(p, header(1, 160, 160, 1) + c.record));
    int u = open_seq(p, 1);
    ASSERT_EQ(st, 0);
    fbread(&u, &st);
    EXPECT_EQ(st, c.read_status);
    if (c.read_status) continue;
    char t[300];
    std::int32_t v[2] = {-1, -1};
    int two = 2;
    if (c.text)
      fbgets(t, 300);
    else
      fbgetin(&two, v);
    EXPECT_EQ(st, c.get_status);
    EXPECT_EQ(v[0], -1);
  }
}

TEST_F(FbRead, ShortDirectFileIsNotOpened) {
  // The header's end lies past the end of the file: the last record was
  // cut, and the file is refused as it stands.
  std::string p = points(2);
  std::string img = read_file(p);
  const std::string cut = img.substr(0, img.size() - 1);
  ASSERT_TRUE(write_file(p, cut));
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    int u = open_direct(p, mode, "3R");
    EXPECT_EQ(st, WF_READ);
    EXPECT_FALSE(fb_state(u)->open);
    EXPECT_EQ(read_file(p), cut);
  }
}

TEST_F(FbRead, StatusIsClearedByANewOpen) {
  std::string p = points(1);
  int u = open_direct(p, 1, "3R");
  fbread(&u, &st);
  std::int32_t i;
  fbgeti(&i);
  ASSERT_EQ(st, WF_BADTYPE);
  fbclose(u);
  u = open_direct(p, 1, "3R");
  EXPECT_EQ(st, 0);
  fbread(&u, &st);
  EXPECT_EQ(st, 0);
}

TEST_F(FbRead, GetsFollowTheCurrentUnit) {
  // Two units: the values come from the unit of the last record operation.
  std::string a = points(1);
  std::string b = dir.file("i.bas");
  int ub = open_direct(b, 3, "1I");
  fbnew(&ub, &st);
  std::int32_t seven = 7;
  fbputi(&seven);
  fbclose(ub);
  int ua = open_direct(a, 1, "3R");
  ub = open_direct(b, 1, "1I");
  fbread(&ua, &st);
  fbread(&ub, &st);
  std::int32_t i = 0;
  fbgeti(&i);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(i, 7);
  fbreadr(&ua, &seven, &st);  // record 7 does not exist: still the current unit
  EXPECT_EQ(st, WF_EOF);
  EXPECT_EQ(fb_current_number(), ua);
}

}  // namespace
