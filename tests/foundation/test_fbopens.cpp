// Opening sequential binary data files.
#include <cstring>
#include <string>

#include <sys/stat.h>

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

class FbOpens : public FbTest {
 protected:
  std::string one_record_file(const std::string& name) {
    std::string p = dir.file(name);
    write_file(p, header(1, 160, 160, 1) + le16(10) + le16(0) + z("001I ") + le32(5));
    return p;
  }
};

TEST_F(FbOpens, UnitZeroTakesAFreeUnitAndASecondOpenIsRefused) {
  std::string p = dir.file("a.bin");
  int u = open_seq(p, 2);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(fb_current_number(), 1);
  // Unit 1 is asked for by number while a.bin still holds it. The refusal has to come before the
  // file is created, since mode 2 would otherwise leave an empty b.bin behind.
  open_seq(dir.file("b.bin"), 2, 1);
  EXPECT_EQ(st, WF_ISOPEN);
  EXPECT_FALSE(exists(dir.file("b.bin")));
  // The open file was not touched: the unit still writes.
  int n = 0;
  std::int32_t v = 3;
  fb_write_typed(&u, &n, "001I ", &st, &v);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, 1);
}

struct OpenFailure {
  const char* what;
  std::string image;  // file content; empty: no file
  int unit;
  int mode;
  int status;
};

TEST_F(FbOpens, FailuresLeaveTheUnitClosed) {
  // In a direct file the descriptor takes 6 bytes at 160 and the block 128 bytes at 166, so the
  // records begin at 166 + 128 = 294.
  std::string direct = header(0, 294, 166, 0) + z("003R ") + zeros(128);
  // Only the first four bytes differ from a good header, so nothing but the magic can cause the
  // failure.
  std::string badmagic = "TLVX" + header(1, 160, 160, 0).substr(4);
  // The header arguments after the first are the last head, the first head and the record count.
  // With one record the file ends at 174, so a last head at 174 has no bytes left to read. A count
  // of 2 with both heads at 160 is refused too, because only one head fits there.
  const OpenFailure cases[] = {
      {"missing file, read", "", 0, 1, WF_NOFILE},
      {"missing file, update", "", 0, 3, WF_NOFILE},
      {"mode 0", "", 0, 0, WF_BADMODE},
      {"mode 4", "", 0, 4, WF_BADMODE},
      {"negative unit", "", -2, 2, WF_BADUNIT},
      {"direct file, read", direct, 0, 1, WF_BADMODE},
      {"direct file, update", direct, 0, 3, WF_BADMODE},
      {"short header", header(1, 160, 160, 0).substr(0, 159), 0, 1, WF_READ},
      {"short header, update", header(1, 160, 160, 0).substr(0, 100), 0, 3, WF_READ},
      {"no record to read", header(1, 160, 160, 0), 0, 1, WF_READ},
      {"magic", badmagic, 0, 1, WF_BADMAGIC},
      {"count says records, none there", header(1, 160, 160, 2), 0, 3, WF_READ},
      {"count no file can hold", header(1, 160, 160, 2147483647), 0, 3, WF_READ},
      {"negative count", header(1, 160, 160, -1), 0, 1, WF_READ},
      {"negative start", header(1, 160, -160, 1) + le16(10) + le16(0) + z("001I ") + le32(5), 0, 3, WF_READ},
      {"start inside the header", header(1, 100, 100, 0), 0, 3, WF_READ},
      {"last head past the file", header(1, 174, 160, 2) + le16(10) + le16(0) + z("001I ") + le32(5), 0, 3, WF_READ},
      {"last head before the first", header(1, 150, 160, 1) + le16(10) + le16(0) + z("001I ") + le32(5), 0, 3, WF_READ},
      {"no records but an end beyond the start", header(1, 174, 160, 0) + le16(10) + le16(0) + z("001I ") + le32(5), 0, 3, WF_READ},
      {"more records than heads fit", header(1, 160, 160, 2) + le16(10) + le16(0) + z("001I ") + le32(5), 0, 1, WF_READ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = dir.file("x.bin");
    // The cases share one file name, so the image of the case before must go: an empty image means
    // that no file exists.
    std::remove(p.c_str());
    if (!c.image.empty()) {
      ASSERT_TRUE(write_file(p, c.image));
    }
    int u = open_seq(p, c.mode, c.unit);
    EXPECT_EQ(st, c.status);
    // Only a positive number can be looked up; a unit still at 0 or -2 has no state to check.
    if (u > 0) {
      EXPECT_FALSE(fb_state(u)->open);
      EXPECT_EQ(fb_state(u)->fp, nullptr);
    }
    // A refused open must leave the bytes alone, in update mode as well, where the file is meant
    // to be written.
    if (!c.image.empty()) {
      EXPECT_EQ(read_file(p), c.image);
    }
  }
}

TEST_F(FbOpens, ReadModeStartsAtTheFirstRecord) {
  std::string p = one_record_file("r.bin");
  int u = open_seq(p, 1);
  ASSERT_EQ(st, 0);
  fbread(&u, &st);
  std::int32_t v = 0;
  fbgeti(&v);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v, 5);
  // The header counts one record, so the second read meets the end of the file.
  fbread(&u, &st);
  EXPECT_EQ(st, WF_EOF);
}

TEST_F(FbOpens, ReadModeRefusesWriting) {
  std::string p = one_record_file("r.bin");
  int u = open_seq(p, 1);
  fbnew(&u, &st);
  EXPECT_EQ(st, WF_BADMODE);
  int n = 0;
  std::int32_t v = 1;
  // A separate status is used because st already holds WF_BADMODE; s2 shows that this call refuses
  // by itself.
  int s2 = 0;
  fb_write_typed(&u, &n, "001I ", &s2, &v);
  EXPECT_EQ(s2, WF_BADMODE);
}

TEST_F(FbOpens, CreateTruncatesAndUpdateAppends) {
  std::string p = one_record_file("u.bin");
  int u = open_seq(p, 2);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  // Mode 2 dropped the old record, so only the header is left for the update below.
  EXPECT_EQ(read_file(p).size(), 160u);

  // Update on an empty file: the first record lands at 160.
  u = open_seq(p, 3);
  ASSERT_EQ(st, 0);
  fbnew(&u, &st);
  std::int32_t v = 8;
  fbputi(&v);
  // The value sits in a pending record until the close, so the image is read only afterwards. Byte
  // 16 then holds the record count and byte 8 the place of the last head.
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  EXPECT_EQ(int_at(img, 16), 1);
  EXPECT_EQ(int_at(img, 8), 160);

  // Update on a file with records: after the last one, previous length set.
  u = open_seq(p, 3);
  ASSERT_EQ(st, 0);
  fbnew(&u, &st);
  v = 9;
  fbputi(&v);
  ASSERT_EQ(fbclose(u), 0);
  img = read_file(p);
  // The second head lies at 160 + 4 + 10 = 174, which the header now gives as the last one. Its
  // own second number is 10, the length of the first body.
  EXPECT_BYTES(header(1, 174, 160, 2) + le16(10) + le16(0) + z("001I ") + le32(8) + le16(10) +
                   le16(10) + z("001I ") + le32(9),
               img);
}

TEST_F(FbOpens, NameIsABlankPaddedField) {
  std::string p = dir.file("pad.bin");
  std::string field = p + "     ";
  int u = 0, mode = 2;
  fbopens(&u, field.c_str(), static_cast<int>(field.size()), &mode, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  // The file must exist under the name without the five trailing blanks.
  EXPECT_TRUE(exists(p));
}

TEST_F(FbOpens, LongNamesAreAccepted) {
  std::string sub = dir.path() + "/" + std::string(100, 'd');
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  std::string p = sub + "/" + std::string(60, 'f') + ".bin";
  // The part below the scratch directory alone has 1 + 100 + 1 + 60 + 4 = 166 characters, so the
  // name is long wherever that directory lies.
  ASSERT_GT(p.size(), 127u);
  int u = open_seq(p, 2);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(p).size(), 160u);
}

TEST_F(FbOpens, DirectFormReturnsTheStatus) {
  int u = 0;
  EXPECT_EQ(fbopens_c(&u, dir.file("none.bin").c_str(), 1), WF_NOFILE);
  // Back to 0 to ask for a free unit again, whatever the failed open left in u.
  u = 0;
  EXPECT_EQ(fbopens_c(&u, dir.file("c.bin").c_str(), 2), 0);
  EXPECT_GT(u, 0);
  EXPECT_EQ(fbclose(u), 0);
}

}  // namespace
