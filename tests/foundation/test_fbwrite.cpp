// Beginning records and putting single values: sequential runs and their
// limits, direct records against their descriptor, the block, the gap fill.
#include <cstring>
#include <string>
#include <vector>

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

class FbWrite : public FbTest {
 protected:
  // The body of the only record of a sequential file.
  std::string only_body(const std::string& path) {
    std::string img = read_file(path);
    if (img.size() < 164) return {};
    int len = static_cast<unsigned char>(img[160]) | (static_cast<unsigned char>(img[161]) << 8);
    return img.substr(164, static_cast<size_t>(len));
  }
};

TEST_F(FbWrite, RunsOfOneTypeMergeIntoOneElement) {
  std::string p = dir.file("s.bin");
  int u = open_seq(p, 2);
  fbnew(&u, &st);
  float r = 1.0f;
  std::int32_t i = 2;
  fbputr(&r);
  fbputr(&r);
  fbputr(&r);
  fbputi(&i);
  fbputr(&r);
  int two = 2;
  float rr[2] = {4.0f, 5.0f};
  fbputrn(&two, rr);  // extends the last R run
  ASSERT_EQ(fbclose(u), 0);
  std::string body = only_body(p);
  EXPECT_EQ(body.substr(0, 16), z("003R 001I 003R "));
  EXPECT_EQ(body.size(), 16u + 28u);
}

TEST_F(FbWrite, LogicalsCharactersAndTexts) {
  std::string p = dir.file("t.bin");
  int u = open_seq(p, 2);
  fbnew(&u, &st);
  std::int32_t logicals[3] = {2, 3, -1};  // only the lowest bit counts
  int three = 3;
  fbputln(&three, logicals);
  fbputc("Qxyz", 4);           // first character only
  fbputcn("ab  ", 4);          // the whole field, blanks included
  fbputs("hi \t\x01   ", 9);   // trailing blanks and control characters cut
  fbputs("    ", 4);           // an empty text
  EXPECT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  std::string values = z("003L 005C 002S ") + bytes({0, 1, 1}) + "Qab  " + bytes({2}) + "hi" +
                       bytes({0});
  EXPECT_BYTES(values, only_body(p));
}

TEST_F(FbWrite, PutLimitsOfSequentialRecords) {
  std::string p = dir.file("lim.bin");
  int u = open_seq(p, 2);
  fbnew(&u, &st);
  // Twelve elements fit; the put that would open a thirteenth is refused
  // and stores nothing, so the record keeps a descriptor the format holds.
  float r = 1.0f;
  std::int32_t i = 1;
  for (int k = 0; k < 12; ++k) (k % 2 ? fbputi(&i) : fbputr(&r));
  EXPECT_EQ(st, 0);
  fbputr(&r);
  EXPECT_EQ(st, WF_SYNTAX);
  // A run may hold 999 values, no more.
  std::vector<std::int32_t> many(1000, 7);
  int n999 = 998;
  st = 0;
  fbputin(&n999, many.data());  // the I run now holds 999
  EXPECT_EQ(st, 0);
  fbputi(&i);
  EXPECT_EQ(st, WF_TOOLONG);
  ASSERT_EQ(fbclose(u), 0);
  std::string body = only_body(p);
  EXPECT_EQ(body.substr(0, 61),
            z("001R 001I 001R 001I 001R 001I 001R 001I 001R 001I 001R 999I "));
  EXPECT_EQ(body.size(), 61u + 6 * 4u + 5 * 4u + 999 * 4u);
}

TEST_F(FbWrite, BodyLimitIsExact) {
  // D999 I1 D999 I1 D999 I1 D999 C746: 8 x 5 + 1 + 4 x 7992 + 3 x 4 + 746
  // = 32767 bytes, the largest body the head can state.
  std::string p = dir.file("max.bin");
  int u = open_seq(p, 2);
  fbnew(&u, &st);
  std::vector<double> d(999, 1.0);
  std::int32_t i = 0;
  int n = 999;
  for (int k = 0; k < 4; ++k) {
    if (k) fbputi(&i);
    fbputdn(&n, d.data());
  }
  std::string text(746, 'c');
  fbputcn(text.c_str(), 746);
  EXPECT_EQ(st, 0);
  fbputc("c", 1);
  EXPECT_EQ(st, WF_TOOLONG);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  EXPECT_EQ(int_at(img, 160) & 0xFFFF, 32767);
  EXPECT_EQ(img.size(), 160u + 4u + 32767u);
}

TEST_F(FbWrite, TextFieldLongerThan255IsRefused) {
  std::string p = dir.file("long.bin");
  int u = open_seq(p, 2);
  fbnew(&u, &st);
  std::string field(256, ' ');
  field[0] = 'a';
  fbputs(field.c_str(), 256);
  EXPECT_EQ(st, WF_TOOSMALL);
  st = 0;
  fbputs(field.c_str(), 255);
  EXPECT_EQ(st, 0);
}

TEST_F(FbWrite, DirectPutsFollowTheDescriptor) {
  std::string p = dir.file("d.bas");
  int u = open_direct(p, 3, "3R");
  fbnew(&u, &st);
  std::int32_t i = 1;
  fbputi(&i);
  EXPECT_EQ(st, WF_BADTYPE);
  st = 0;
  float four[4] = {1, 2, 3, 4};
  int n4 = 4, n2 = 2;
  fbputrn(&n4, four);
  EXPECT_EQ(st, WF_TOOSMALL);
  st = 0;
  fbputrn(&n2, four);
  fbputr(&four[2]);
  EXPECT_EQ(st, 0);
  fbputr(&four[3]);
  EXPECT_EQ(st, WF_ENDREC);
  fbputs("x", 1);
  EXPECT_EQ(st, WF_ENDREC);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  float got[3];
  std::memcpy(got, img.data() + 294, 12);
  EXPECT_EQ(got[0], 1.0f);
  EXPECT_EQ(got[1], 2.0f);
  EXPECT_EQ(got[2], 3.0f);
}

TEST_F(FbWrite, RecordNumbersOfDirectWrites) {
  std::string p = dir.file("n.bas");
  int u = open_direct(p, 3, "1I");
  auto put = [&](int rec, std::int32_t v) {
    fbrec(&u, &rec, &st);
    fbputi(&v);
  };
  put(1, 10);
  put(2, 20);  // count + 1: appends
  put(1, 11);  // overwrites, count unchanged
  // fbnew after reading record 1 begins record 2.
  int one = 1;
  fbreadr(&u, &one, &st);
  fbnew(&u, &st);
  std::int32_t v = 21;
  fbputi(&v);
  EXPECT_EQ(st, 0);
  int m1 = -1;
  fbrec(&u, &m1, &st);  // writes the pending record 2 first
  EXPECT_EQ(st, WF_EOF);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  EXPECT_EQ(int_at(img, 16), 2);
  EXPECT_EQ(int_at(img, 8), 302);
  EXPECT_EQ(img.substr(294), le32(11) + le32(21));
}

TEST_F(FbWrite, RecordBeyondWhatTheHeaderCanStateIsRefused) {
  // Record 2^31 - 1 of a 3R file would end far past 2 GiB: no gap records
  // are written for it.
  std::string p = dir.file("huge.bas");
  int u = open_direct(p, 3, "3R");
  int far = 2147483647;
  fbrec(&u, &far, &st);
  EXPECT_EQ(st, WF_TOOLONG);
  ASSERT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(p).size(), 294u);
}

TEST_F(FbWrite, RecordOperationStatuses) {
  std::string seq = dir.file("s.bin");
  int su = open_seq(seq, 2);
  int one = 1;
  fbrec(&su, &one, &st);
  EXPECT_EQ(st, WF_BADMODE);
  int never = 40;
  int s2 = 0;
  fbnew(&never, &s2);
  EXPECT_EQ(s2, WF_NOTOPEN);
  int zero = 0;
  fbnew(&zero, &s2);
  EXPECT_EQ(s2, WF_BADUNIT);
  EXPECT_EQ(fbwrite(nullptr), WF_NOTOPEN);
}

TEST_F(FbWrite, SequentialFileWithoutDescriptors) {
  // A file whose descriptor-stored byte is 0: records hold the values only.
  std::string p = dir.file("nd.bin");
  std::string h = header(1, 160, 160, 0);
  h[155] = 0;
  ASSERT_TRUE(write_file(p, h));
  int u = open_seq(p, 3);
  ASSERT_EQ(st, 0);
  fbnew(&u, &st);
  std::int32_t i = 5;
  float r = 1.0f;
  fbputi(&i);
  fbputr(&r);
  ASSERT_EQ(fbclose(u), 0);
  std::string expected = h.substr(0, 16) + le32(1) + h.substr(20) + le16(8) + le16(0) + le32(5) +
                         bytes({0, 0, 0x80, 0x3F});
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbWrite, PutsWithoutAPendingRecordChangeNothing) {
  std::string p = dir.file("np.bin");
  int u = open_seq(p, 2);
  std::int32_t i = 5;
  fbputi(&i);
  EXPECT_EQ(st, WF_BADMODE);
  ASSERT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(p).size(), 160u);
  // The current unit is closed now: puts do nothing at all.
  st = 0;
  fbputi(&i);
  EXPECT_EQ(st, 0);
}

}  // namespace
