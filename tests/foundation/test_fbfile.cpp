// The bytes on disk of binary data files: header, sequential and direct
// layouts, default records and the byte-order rule. Expected images are
// written out by hand from the format.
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

using FbFormat = FbTest;

const std::string R_MAX = bytes({0xFF, 0xFF, 0x7F, 0x7F});  // 7F7FFFFF, little-endian

TEST_F(FbFormat, EmptySequentialFileIsTheBareHeader) {
  std::string p = dir.file("empty.bin");
  int u = open_seq(p, 2);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(fbclose(u), 0);
  std::string expected = "TLVR" + le32(-1) + le32(160) + le32(160) + le32(0) + le32(0) +
                         zeros(128) + bytes({1, 1, 1, 1, 0, 0, 0, 0});
  ASSERT_EQ(expected.size(), 160u);
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbFormat, SequentialRecordsCarryHeadDescriptorAndValues) {
  std::string p = dir.file("seq.bin");
  int u = open_seq(p, 2);
  ASSERT_EQ(st, 0);
  // Record 1: three R, one I, one R -> "003R 001I 001R ", 20 value bytes.
  fbnew(&u, &st);
  float a = 1.0f, b = -2.0f, c = 0.5f, e = 3.0f;
  std::int32_t i = 258;
  fbputr(&a);
  fbputr(&b);
  fbputr(&c);
  fbputi(&i);
  fbputr(&e);
  // Record 2: one text of three characters.
  fbnew(&u, &st);
  ASSERT_EQ(st, 0);
  fbputs("abc     ", 8);
  ASSERT_EQ(fbclose(u), 0);

  std::string rec1 = le16(36) + le16(0) + z("003R 001I 001R ") + bytes({0, 0, 0x80, 0x3F}) +
                     bytes({0, 0, 0, 0xC0}) + bytes({0, 0, 0, 0x3F}) + le32(258) +
                     bytes({0, 0, 0x40, 0x40});
  std::string rec2 = le16(10) + le16(36) + z("001S ") + bytes({3}) + "abc";
  std::string expected = header(1, 160 + 40, 160, 2) + rec1 + rec2;
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbFormat, TextRecordBodySizes) {
  // "001C 002C 001S " with a 3-character text: 15 + 1 + 1 + 2 + (1 + 3).
  std::string p = dir.file("t.bin");
  int u = open_seq(p, 2);
  int n = 0;
  char f = 'F', c1 = 'A', c2 = 'B';
  fb_write_typed(&u, &n, "001C 002C 001S ", &st, &f, &c1, &c2, "xyz");
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  std::string expected =
      header(1, 160, 160, 1) + le16(23) + le16(0) + z("001C 002C 001S ") + "FAB" + bytes({3}) + "xyz";
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbFormat, EmptyDirectFileLayout) {
  // Field list 3R: descriptor "003R " at 160, its NUL at 165, the block at
  // 166..293, record 1 would start at 294.
  std::string p = dir.file("pts.bas");
  int u = open_direct(p, 3, "3R");
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  std::string expected = header(0, 294, 166, 0) + z("003R ") + zeros(128);
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbFormat, DirectRecordOffsetsFollowTheRecordLength) {
  // 12R: record length 48, block at 166, record 3 at 166 + 128 + 96 = 390.
  std::string p = dir.file("r12.bas");
  int u = open_direct(p, 3, "12R");
  ASSERT_EQ(st, 0);
  float v[12];
  for (int rec = 1; rec <= 3; ++rec) {
    for (int k = 0; k < 12; ++k) v[k] = static_cast<float>(rec * 100 + k);
    int twelve = 12;
    fbnew(&u, &st);
    fbputrn(&twelve, v);
  }
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  ASSERT_EQ(img.size(), 390u + 48u);
  EXPECT_EQ(img.substr(160, 6), z("012R "));
  EXPECT_EQ(int_at(img, 12), 166);
  EXPECT_EQ(int_at(img, 8), 438);
  EXPECT_EQ(int_at(img, 16), 3);
  float first = 0, last = 0;
  std::memcpy(&first, img.data() + 390, 4);
  std::memcpy(&last, img.data() + 390 + 44, 4);
  EXPECT_EQ(first, 300.0f);
  EXPECT_EQ(last, 311.0f);
}

TEST_F(FbFormat, GapRecordsAreDefaultRecords) {
  // fbrec 5 on an empty 3R file writes records 1 to 4 at once, each three
  // largest singles; record 5 holds the value put and defaults after it.
  std::string p = dir.file("gap.bas");
  int u = open_direct(p, 3, "3R");
  int five = 5;
  fbrec(&u, &five, &st);
  ASSERT_EQ(st, 0);
  float x = 7.0f;
  fbputr(&x);
  ASSERT_EQ(fbclose(u), 0);
  std::string deflt = R_MAX + R_MAX + R_MAX;
  std::string expected = header(0, 294 + 60, 166, 5) + z("003R ") + zeros(128) + deflt + deflt +
                         deflt + deflt + bytes({0, 0, 0xE0, 0x40}) + R_MAX + R_MAX;
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbFormat, DefaultValuesOfEveryDirectType) {
  std::string p = dir.file("all.bas");
  int u = open_direct(p, 3, "L C W I R D");
  fbnew(&u, &st);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  std::string desc = z("001L 001C 001W 001I 001R 001D ");
  size_t rec = 160 + desc.size() + 128;
  ASSERT_EQ(img.size(), rec + 20);
  std::string expected = bytes({1}) + "*" + bytes({0xFF, 0x7F}) + bytes({0xFF, 0xFF, 0xFF, 0x7F}) +
                         R_MAX + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F});
  EXPECT_BYTES(expected, img.substr(rec));
}

TEST_F(FbFormat, BlockIsZeroFilledDefaultRecord) {
  // The block begun for writing starts as the default record, zero-filled to
  // 128 bytes; values put go from its start without type checks.
  std::string p = dir.file("blk.bas");
  int u = open_direct(p, 3, "2I");
  int zero = 0;
  fbrec(&u, &zero, &st);
  ASSERT_EQ(st, 0);
  std::int16_t w = 5;  // a W value in a file of I records: allowed in the block
  fbputw(&w);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  std::string expected =
      bytes({5, 0, 0xFF, 0x7F}) + bytes({0xFF, 0xFF, 0xFF, 0x7F}) + zeros(120);
  EXPECT_BYTES(expected, img.substr(166, 128));
  EXPECT_EQ(img.size(), 294u);
}

// A sequential file written by a big-endian machine: one record "001I "
// holding 1.
std::string big_sequential() {
  return header(1, 160, 160, 1, true) + be16(10) + be16(0) + z("001I ") + be32(1);
}

TEST_F(FbFormat, OppositeOrderSequentialIsReadAndExtendedInItsOrder) {
  std::string p = dir.file("big.bin");
  ASSERT_TRUE(write_file(p, big_sequential()));
  int u = open_seq(p, 1);
  ASSERT_EQ(st, 0);
  fbread(&u, &st);
  ASSERT_EQ(st, 0);
  std::int32_t v = 0;
  fbgeti(&v);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(fbclose(u), 0);

  u = open_seq(p, 3);
  ASSERT_EQ(st, 0);
  fbnew(&u, &st);
  std::int32_t two = 2;
  fbputi(&two);
  ASSERT_EQ(fbclose(u), 0);
  std::string expected = header(1, 174, 160, 2, true) + be16(10) + be16(0) + z("001I ") +
                         be32(1) + be16(10) + be16(10) + z("001I ") + be32(2);
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbFormat, OppositeOrderDirectSwapsValuesAndDefaults) {
  // Direct file "1W 1D" in big-endian order with one record (W 1, D 2.0).
  std::string desc = z("001W 001D ");
  int start = 160 + static_cast<int>(desc.size());
  std::string rec1 = be16(1) + bytes({0x40, 0, 0, 0, 0, 0, 0, 0});
  std::string img = header(0, start + 128 + 10, start, 1, true) + desc + zeros(128) + rec1;
  std::string p = dir.file("big.bas");
  ASSERT_TRUE(write_file(p, img));

  int u = open_direct(p, 3, "1W,1D");
  ASSERT_EQ(st, 0);
  int one = 1;
  fbreadr(&u, &one, &st);
  ASSERT_EQ(st, 0);
  std::int16_t w = 0;
  double d = 0;
  fbgetw(&w);
  fbgetd(&d);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(d, 2.0);
  // A new record with only the W set: the D default is stored reversed too.
  fbnew(&u, &st);
  std::int16_t three = 3;
  fbputw(&three);
  ASSERT_EQ(fbclose(u), 0);
  std::string expected = header(0, start + 128 + 20, start, 2, true) + desc + zeros(128) + rec1 +
                         be16(3) + bytes({0x7F, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_BYTES(expected, read_file(p));
}

TEST_F(FbFormat, UnknownMagicIsRefused) {
  std::string p = dir.file("bad.bin");
  std::string img = big_sequential();
  img[0] = 'X';
  ASSERT_TRUE(write_file(p, img));
  open_seq(p, 1);
  EXPECT_EQ(st, WF_BADMAGIC);
  open_direct(p, 1, "1I");
  EXPECT_EQ(st, WF_BADMAGIC);
}

TEST_F(FbFormat, ReservedHeaderBytesAreIgnoredByReaders) {
  std::string p = dir.file("res.bin");
  std::string img = header(1, 160, 160, 1) + le16(10) + le16(0) + z("001I ") + le32(9);
  img[157] = 'x';
  img[24] = 'T';  // a header text written by someone else
  ASSERT_TRUE(write_file(p, img));
  int u = open_seq(p, 1);
  fbread(&u, &st);
  std::int32_t v = 0;
  fbgeti(&v);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v, 9);
}

}  // namespace
