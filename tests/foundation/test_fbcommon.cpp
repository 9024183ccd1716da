// Unit table, closing and the exit handler of the binary data files.
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/exitlist.h"
#include "foundation/fbcommon.h"
#include "foundation/fbopend.h"
#include "foundation/fbopens.h"
#include "foundation/fbput.h"
#include "foundation/fbwrite.h"
#include "foundation/rw_seq.h"
#include "tests/foundation/test_fbfile_support.h"

using namespace fbtest;

namespace {

using FbUnits = FbTest;

TEST_F(FbUnits, StateExistsForEveryPositiveNumber) {
  EXPECT_EQ(fb_state(0), nullptr);
  EXPECT_EQ(fb_state(-5), nullptr);
  fbunit* a = fb_state(1000);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->open);
  EXPECT_EQ(fb_state(1000), a);
  EXPECT_NE(fb_state(999), a);
}

TEST_F(FbUnits, FreeUnitSearchesNewestBlockFirst) {
  EXPECT_EQ(fb_free_unit(), 1);
  for (int k = 1; k <= 16; ++k) {
    ASSERT_EQ(open_seq(dir.file(std::to_string(k) + ".f"), 2), k);
    ASSERT_EQ(st, 0);
  }
  EXPECT_EQ(fb_free_unit(), 17);
  ASSERT_EQ(open_seq(dir.file("f17"), 2), 17);
  ASSERT_EQ(fbclose(5), 0);
  ASSERT_EQ(fbclose(17), 0);
  EXPECT_EQ(fb_free_unit(), 17);  // the block 17..32 is searched before 1..16
  int unit = -1, status = -1;
  fb_free_unit_f(&unit, &status);
  EXPECT_EQ(unit, 17);
  EXPECT_EQ(status, 0);
}

TEST_F(FbUnits, FreeUnitSkipsBlocksAlreadyCreated) {
  fb_state(20);  // creates the block 17..32
  for (int k = 1; k <= 16; ++k) open_seq(dir.file(std::to_string(k) + ".g"), 2, k);
  // 17 is free in the block that the lookup created.
  EXPECT_EQ(fb_free_unit(), 17);
  for (int k = 17; k <= 32; ++k) open_seq(dir.file(std::to_string(k) + ".g"), 2, k);
  EXPECT_EQ(fb_free_unit(), 33);
}

TEST_F(FbUnits, CloseStatuses) {
  EXPECT_EQ(fbclose(0), WF_BADUNIT);
  EXPECT_EQ(fbclose(-1), WF_BADUNIT);
  EXPECT_EQ(fbclose(7), WF_NOTOPEN);
  int u = open_seq(dir.file("c.bin"), 2);
  ASSERT_EQ(st, 0);
  int status = -1;
  fbclose_f(&u, &status);
  EXPECT_EQ(status, 0);
  fbclose_f(&u, &status);
  EXPECT_EQ(status, WF_NOTOPEN);
}

TEST_F(FbUnits, CloseReportsAFailedHeaderWrite) {
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  int u = open_seq("/dev/full", 2);
  ASSERT_EQ(st, 0);  // the new header is still in the stream's buffer
  int n = 0;
  std::int32_t v = 1;
  fb_write_typed(&u, &n, "001I ", &st, &v);
  EXPECT_EQ(fbclose(u), WF_WRITE);
  EXPECT_FALSE(fb_state(u)->open);
}

TEST_F(FbUnits, OnlyUnitsOpenForWritingRewriteTheHeader) {
  // A file whose bytes 152 and 153 are 0 (written elsewhere): a reader
  // leaves it byte for byte; an updater closes it with both set to 1.
  std::string img = header(1, 160, 160, 1) + le16(10) + le16(0) + z("001I ") + le32(4);
  img[152] = 0;
  img[153] = 0;
  std::string p = dir.file("h.bin");
  ASSERT_TRUE(write_file(p, img));
  int u = open_seq(p, 1);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(p), img);
  u = open_seq(p, 3);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  std::string after = read_file(p);
  EXPECT_EQ(byte_at(after, 152), 1);
  EXPECT_EQ(byte_at(after, 153), 1);
  EXPECT_EQ(after.substr(160), img.substr(160));
}

// A process that ends without closing its units: the exit handler writes
// the pending record and the header, and marks files open for writing.
void exit_without_closing(const std::string& d) {
  int st = 0;
  int seq = 0, mode2 = 2, mode1 = 1, mode3 = 3, n = 0;
  std::string s = d + "/seq.bin";
  fbopens(&seq, s.c_str(), static_cast<int>(s.size()), &mode2, &st);
  std::int32_t v = 11;
  fb_write_typed(&seq, &n, "001I ", &st, &v);
  n = 0;
  v = 22;
  fb_write_typed(&seq, &n, "001I ", &st, &v);

  int rd = 0;
  std::string r = d + "/read.bin";
  fbopens(&rd, r.c_str(), static_cast<int>(r.size()), &mode1, &st);

  int dir = 0;
  std::string p = d + "/pts.bas";
  fbopend(&dir, p.c_str(), static_cast<int>(p.size()), &mode3, "1I", 2, &st);
  fbnew(&dir, &st);
  std::int32_t w = 33;
  fbputi(&w);  // still pending at exit
  if (st) std::_Exit(3);
  std::exit(0);
}

TEST_F(FbUnits, ExitHandlerClosesOpenUnits) {
  std::string rimg = header(1, 160, 160, 1) + le16(10) + le16(0) + z("001I ") + le32(4);
  ASSERT_TRUE(write_file(dir.file("read.bin"), rimg));
  EXPECT_EXIT(exit_without_closing(dir.path()), ::testing::ExitedWithCode(0), "");

  std::string seq = read_file(dir.file("seq.bin"));
  std::string rec = le16(10) + le16(0) + z("001I ") + le32(11) + le16(10) + le16(10) +
                    z("001I ") + le32(22);
  EXPECT_BYTES(header(1, 174, 160, 2, false, 1) + rec, seq);

  EXPECT_EQ(read_file(dir.file("read.bin")), rimg);  // a reader leaves no mark

  std::string pts = read_file(dir.file("pts.bas"));
  EXPECT_BYTES(header(0, 294 + 4, 166, 1, false, 1) + z("001I ") + zeros(128) + le32(33), pts);
}

// The library's exit handlers run in a fixed order: the workzone records'
// handler still finds its binary file open and can write to it.
int late_unit = 0;
void zone_stage_handler() {
  int st = 0, n = 0;
  std::int32_t v = 99;
  fb_write_typed(&late_unit, &n, "001I ", &st, &v);
}

void exit_with_zone_handler(const std::string& d) {
  int st = 0, mode2 = 2;
  std::string s = d + "/zone.bin";
  fbopens(&late_unit, s.c_str(), static_cast<int>(s.size()), &mode2, &st);
  // Registered after the binary files' handler, yet run before it.
  exit_register(EXIT_ZONE, zone_stage_handler);
  std::exit(0);
}

TEST_F(FbUnits, ZoneStageRunsBeforeBinaryFilesClose) {
  EXPECT_EXIT(exit_with_zone_handler(dir.path()), ::testing::ExitedWithCode(0), "");
  std::string img = read_file(dir.file("zone.bin"));
  EXPECT_BYTES(header(1, 160, 160, 1, false, 1) + le16(10) + le16(0) + z("001I ") + le32(99), img);
}

TEST_F(FbUnits, CloseAllEmptiesTheTable) {
  int u = open_seq(dir.file("a.bin"), 2);
  ASSERT_EQ(u, 1);
  fb_close_all();
  EXPECT_EQ(fb_current(), nullptr);
  EXPECT_EQ(fbclose(1), WF_NOTOPEN);
  std::string img = read_file(dir.file("a.bin"));
  EXPECT_EQ(byte_at(img, 156), 1);
}

}  // namespace
