// MemZone: the table mirrors zone.inf; the write-back leaves the file as the
// same operations on the file would, while the lock is held.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/lock.h"
#include "foundation/tvrerr.h"
#include "foundation/zone.h"
#include "platform/platform.h"
#include "tests/foundation/test_zone_support.h"
#include "tests/support/testenv.h"

namespace {

using namespace zonetest;

class MemZoneTest : public ZoneFixture {
 protected:
  // A workzone file with five records of several kinds.
  void make_start_file() {
    int n = 0, v = 1, code = 31;
    float ec = 2.5f;
    zone_put_pj(&n, "alpha");
    n = 0;
    zone_put_cn(&n, &v);
    n = 0;
    zone_put_ec(&n, &ec);
    n = 0;
    zone_put_f(&n, &code, "0.1", 3);
    n = 0;
    zone_put_ge(&n, "x");
  }
};

// One sequence of operations, with the record numbers each must give.
void run_sequence() {
  int n, v;
  n = 0;
  v = 7;
  EXPECT_EQ(zone_put_cn(&n, &v), 6);  // appended ...
  n = 6;
  v = 8;
  EXPECT_EQ(zone_put_cn(&n, &v), 6);  // ... and rewritten before any write-back
  n = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), 2);
  EXPECT_EQ(zone_get_cn(&n, &v), 6);
  EXPECT_EQ(v, 8);
  n = 0;
  EXPECT_EQ(zone_put_pg(&n, "new text"), 7);
  n = 7;
  EXPECT_EQ(zone_del_pg(&n), 7);  // appended, then deleted
  n = 1;
  EXPECT_EQ(zone_del_pj(&n), 1);
  n = -1;
  EXPECT_EQ(zone_put_ge(&n, "reuse"), 1);  // takes the deleted text space
  n = 2;
  v = 99;
  EXPECT_EQ(zone_put_cn(&n, &v), 2);
  n = 0;
  int a = 3, b = 4;
  EXPECT_EQ(zone_put_re(&n, &a, &b), 8);
  n = 0;
  int code = 32;
  EXPECT_EQ(zone_put_f(&n, &code, "part header", 11), 9);
  n = 0;
  EXPECT_EQ(zone_del_cn(&n), 0);
  n = 0;
  char buf[16];
  EXPECT_EQ(zone_get_ge(&n, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "reuse");
}

TEST_F(MemZoneTest, SameOperationsGiveTheSameFileInBothModes) {
  make_start_file();
  std::string start = bytes();
  std::string other = env_.root_file("other");
  ASSERT_EQ(platform::make_directory(other.c_str()), 0);
  ASSERT_TRUE(tvrtest::write_file(other + "/zone.inf", start));

  run_sequence();  // file mode
  std::string by_file = bytes();

  zone_dir_set(other.c_str());
  int st = -1;
  EXPECT_EQ(memzone_on(&st), 0);
  run_sequence();
  EXPECT_EQ(tvrtest::read_file(other + "/zone.inf"), start);  // untouched until off
  EXPECT_EQ(memzone_off(&st), 0);
  EXPECT_EQ(tvrtest::read_file(other + "/zone.inf"), by_file);
  EXPECT_FALSE(tvrtest::path_exists(other + "/zone.lck"));

  // A second switch on and off without changes leaves the file as it is.
  memzone_on(&st);
  memzone_flush(&st);
  memzone_off(&st);
  EXPECT_EQ(tvrtest::read_file(other + "/zone.inf"), by_file);
}

int count_acquires(void* user, const char*, int elapsed) {
  if (elapsed <= 0) ++*static_cast<int*>(user);
  return 0;
}

TEST_F(MemZoneTest, WriteBackKeepsTheLockItHolds) {
  make_start_file();
  int st = -1;
  memzone_on(&st);
  int n = 0, v = 5;
  zone_put_cn(&n, &v);
  int acquires = 0;
  lock_set_callback(&count_acquires, &acquires);
  EXPECT_EQ(memzone_off(&st), 0);
  EXPECT_EQ(acquires, 0);  // never released and taken again in between
  lock_set_callback(nullptr, nullptr);
  n = 5;
  EXPECT_EQ(zone_get_cn(&n, &v), 6);
  EXPECT_EQ(v, 5);
}

TEST_F(MemZoneTest, TextsAndBufferSizes) {
  int n = 0;
  zone_put_su(&n, "abcdef");
  int st = -1;
  memzone_on(&st);
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  n = 0;
  EXPECT_EQ(memzone_get(&n, 104, buf, 6), 6);  // exactly the buffer: no NUL
  EXPECT_EQ(std::string(buf, 7), "abcdef#");
  testing::internal::CaptureStdout();
  n = 0;
  EXPECT_EQ(memzone_get(&n, 104, buf, 5), 0);
  EXPECT_EQ(n, WF_TOOLONG);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "(MemZone : WF_TOOLONG) nbcar = 6, chaine_len = 5\n");
  n = 0;
  int code = 104;
  EXPECT_EQ(memzone_get_f(&n, &code, buf, 8), 6);
  EXPECT_EQ(std::string(buf, 8), "abcdef  ");
  // A rewrite with a larger text than the entry's room changes nothing.
  n = 1;
  EXPECT_EQ(zone_put_su(&n, std::string(100, 'z').c_str()), WF_TOOSMALL);
  n = 0;
  zone_get_su(&n, buf, sizeof buf);
  EXPECT_STREQ(buf, "abcdef");
  // A text over the record limit is refused in the table as on the file.
  n = 0;
  EXPECT_EQ(zone_put_su(&n, std::string(240, 'z').c_str()), WF_TOOLONG);
  int room = 0;
  n = 1;
  EXPECT_EQ(zone_length(&n, &room), 81);
  memzone_off(&st);
  EXPECT_EQ(bytes(), header(1, 160) + record(0, kText, ' ', "SU", text_value("abcdef")));
}

TEST_F(MemZoneTest, DeletingEverythingRemovesOrRebuildsTheFile) {
  make_start_file();
  int st = -1;
  memzone_on(&st);
  int n = 0;
  EXPECT_EQ(zone_delete_code(&n, -1), 0);
  memzone_off(&st);
  EXPECT_FALSE(tvrtest::path_exists(inf_));

  // The last live record deleted, then one new record: a file of that
  // record alone.
  n = 0;
  int v = 1;
  zone_put_cn(&n, &v);
  memzone_on(&st);
  n = 1;
  zone_del_cn(&n);
  n = 0;
  zone_put_pj(&n, "after");
  memzone_off(&st);
  EXPECT_EQ(bytes(), header(1, 160) + record(0, kText, ' ', "PJ", text_value("after")));
  // The last live record deleted and nothing else: no file.
  memzone_on(&st);
  n = 1;
  zone_del_pj(&n);
  memzone_off(&st);
  EXPECT_FALSE(tvrtest::path_exists(inf_));
}

TEST_F(MemZoneTest, RefusedPutLeavesNoFileBehind) {
  // As on the file: a put that writes nothing keeps no empty zone.inf.
  int st = -1;
  ASSERT_EQ(memzone_on(&st), 0);
  int n = 0;
  EXPECT_EQ(zone_put_su(&n, std::string(240, 'z').c_str()), WF_TOOLONG);
  n = 0;
  int code = 100;  // a record of unknown kind has no value
  EXPECT_EQ(memzone_put(&n, code, "x", 1), WF_BADTYPE);
  EXPECT_EQ(memzone_off(&st), 0);
  EXPECT_FALSE(tvrtest::path_exists(inf_));
  EXPECT_FALSE(tvrtest::path_exists(lck_));
}

TEST_F(MemZoneTest, UnknownRecordsAreLeftAsTheyAre) {
  std::string unknown = record(0, kInt, ' ', "??", le32(11));
  std::string foreign = record(23, kInt, ' ', "ZZ", le32(12));
  std::string cn = record(23, kInt, ' ', "CN", le32(13));
  tvrtest::write_file(inf_, header(3, 160 + 27 + 27) + unknown + foreign + cn);
  int st = -1;
  memzone_on(&st);
  ASSERT_EQ(st, 0);
  char buf[8];
  int n = 0;
  EXPECT_EQ(memzone_get(&n, 0, buf, sizeof buf), 0);  // "ZZ" is not record "00"
  EXPECT_EQ(n, WF_EOF);
  n = 3;
  int v = 14;
  zone_put_cn(&n, &v);
  testing::internal::CaptureStdout();
  zone_dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nzone.inf : 3 records\n\n"
            "[  1]  --  : (4 bytes)\n"
            "[  2]  --  : (4 bytes)\n"
            "[  3] 'CN' : 14\n");
  memzone_off(&st);
  EXPECT_EQ(bytes(), header(3, 160 + 27 + 27) + unknown + foreign +
                         record(23, kInt, ' ', "CN", le32(14)));
}

TEST_F(MemZoneTest, FileInTheOtherByteOrderIsLoadedAndWrittenBack) {
  auto be16 = [](int v) {
    return std::string{static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
  };
  auto be32 = [](std::int32_t v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    return std::string{static_cast<char>(u >> 24), static_cast<char>((u >> 16) & 0xff),
                       static_cast<char>((u >> 8) & 0xff), static_cast<char>(u & 0xff)};
  };
  std::string head = "RVLT" + be32(-1) + be32(187) + be32(160) + be32(2) + be32(0) +
                     std::string(128, '\0') + std::string("\x01\x01\x01\x01\0\0\0\0", 8);
  std::string cn = be16(23) + be16(0) + kInt + '\0' + " CN" + be32(258);
  std::string cb = be16(27) + be16(23) + "001C 002C 002I " + '\0' + " CB" + be32(-2) + be32(70000);
  tvrtest::write_file(inf_, head + cn + cb);
  int st = -1;
  memzone_on(&st);
  ASSERT_EQ(st, 0);
  int n = 0, v = 0, w = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), 1);
  EXPECT_EQ(v, 258);
  n = 0;
  EXPECT_EQ(zone_get_cb(&n, &v, &w), 2);
  EXPECT_EQ(v, -2);
  EXPECT_EQ(w, 70000);
  n = 1;
  v = 513;
  zone_put_cn(&n, &v);
  memzone_off(&st);
  // The file keeps its order.
  EXPECT_EQ(bytes(), head + be16(23) + be16(0) + kInt + '\0' + " CN" + be32(513) + cb);
}

TEST_F(MemZoneTest, DumpShowsEveryKindOfEntry) {
  int st = -1;
  memzone_on(&st);
  int n = 0, v = 3, w = 4, code = 31;
  float ec = 0.5f;
  zone_put_ch(&n, &v);
  n = 0;
  zone_put_ec(&n, &ec);
  n = 0;
  zone_put_cb(&n, &v, &w);
  n = 0;
  zone_put_cm(&n, "note");
  n = 0;
  zone_put_f(&n, &code, "gap", 3);
  n = 1;
  zone_del_ch(&n);
  testing::internal::CaptureStdout();
  zone_dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nzone.inf : 5 records\n\n"
            "[  1]  --  : (4 bytes)\n"
            "[  2] 'EC' : 0.5000\n"
            "[  3] 'CB' : 3 4\n"
            "[  4] 'CM' : note\n"
            "[  5] '31' : gap\n");
  // Searches on the table.
  n = 0;
  EXPECT_EQ(zone_next_code(&n, 31), 5);
  int room = 4;
  n = 0;
  EXPECT_EQ(zone_find_free(ZONE_CN, &room, &n, 1), 1);
  room = 8;
  n = 0;
  EXPECT_EQ(zone_find_free(ZONE_CB, &room, &n, 1), 0);  // integers need their exact room
  memzone_off(&st);
  n = 0;
  EXPECT_EQ(zone_get_ec(&n, &ec), 2);
}

TEST_F(MemZoneTest, FailedLoadLeavesTheModeOffAndTheFileAlone) {
  tvrtest::write_file(inf_, std::string(170, 'Q'));
  int st = 0;
  EXPECT_NE(memzone_on(&st), 0);
  EXPECT_EQ(memzone_free(&st), WF_BADMODE);
  EXPECT_EQ(tvrtest::read_file(inf_), std::string(170, 'Q'));
  EXPECT_FALSE(tvrtest::path_exists(env_.zone_file("zone.lck")));
}

}  // namespace
