// zone.inf: record bytes, text padding, numbered codes, reuse of deleted
// space, absent and damaged files, keep mode, locks and several writers.
#include "foundation/zone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/lock.h"
#include "foundation/tvrerr.h"
#include "platform/platform.h"
#include "tests/foundation/test_zone_support.h"
#include "tests/support/testenv.h"

namespace {

using namespace zonetest;

using ZoneTest = ZoneFixture;

TEST_F(ZoneTest, RecordsHaveTheDescribedBytes) {
  int n = 0;
  float one = 1.0f;
  EXPECT_EQ(zone_put_ec(&n, &one), 1);
  // Header, then one record: body 23 = descriptor 15 + NUL + flag + code + real.
  const unsigned char golden[] = {
      'T', 'L', 'V', 'R', 0xff, 0xff, 0xff, 0xff, 160, 0, 0, 0, 160, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  std::string expect(reinterpret_cast<const char*>(golden), sizeof golden);
  expect += std::string(128, '\0') + std::string("\x01\x01\x01\x01\0\0\0\0", 8);
  expect += std::string("\x17\x00\x00\x00", 4) + "001C 002C 001R " + std::string(1, '\0') +
            " EC" + std::string("\x00\x00\x80\x3f", 4);
  EXPECT_EQ(bytes(), expect);
  EXPECT_FALSE(tvrtest::path_exists(lck_));

  n = 0;
  EXPECT_EQ(zone_put_pj(&n, "abc"), 2);
  n = 0;
  int two[2] = {7, -2};
  EXPECT_EQ(zone_put_cb(&n, &two[0], &two[1]), 3);
  std::string rec1 = expect.substr(160);
  std::string rec2 = record(23, kText, ' ', "PJ", text_value("abc"));
  std::string rec3 = record(100, "001C 002C 002I ", ' ', "CB", le32(7) + le32(-2));
  EXPECT_EQ(rec2.size(), 104u);  // body 100: 16 + 3 + 1 + 80
  EXPECT_EQ(bytes(), header(3, 160 + 27 + 104) + rec1 + rec2 + rec3);
}

TEST_F(ZoneTest, TextsArePaddedToWholeBlocksOfEighty) {
  struct Case {
    int len;
    int room;  // value room after flag and code, or the put's status
  } cases[] = {{0, 81}, {1, 81}, {79, 81}, {80, 161}, {159, 161}, {160, 241}, {239, 241},
               {240, WF_TOOLONG}, {300, WF_TOOLONG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    std::string text(static_cast<size_t>(c.len), 'a');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    int n = 0;
    zone_put_ge(&n, text.c_str());
    if (c.room < 0) {
      EXPECT_EQ(n, c.room);
      continue;
    }
    ASSERT_GT(n, 0);
    int rec = n, room = 0;
    zone_length(&rec, &room);
    EXPECT_EQ(room, c.room);
    char buf[300];
    int g = rec - 1;
    zone_get_ge(&g, buf, sizeof buf);
    EXPECT_EQ(g, rec);
    EXPECT_EQ(std::string(buf), text);
  }
  // A refused put leaves no file behind when nothing else was written.
  int n = -1;
  zone_delete_code(&n, -1);
  n = 0;
  zone_put_ge(&n, std::string(240, 'x').c_str());
  EXPECT_FALSE(tvrtest::path_exists(inf_));
  // Nor does a refused put leave an empty file to the next access.
  n = 0;
  float f;
  EXPECT_EQ(zone_get_ec(&n, &f), WF_EOF);
  EXPECT_FALSE(tvrtest::path_exists(inf_));
}

TEST_F(ZoneTest, ReadingAnAbsentFileLeavesNothingBehind) {
  int n = 0;
  float f = 5.0f;
  EXPECT_EQ(zone_get_ec(&n, &f), WF_EOF);
  EXPECT_EQ(f, 5.0f);
  n = 0;
  EXPECT_EQ(zone_del_pj(&n), WF_READ);  // positioning on record 1 fails
  n = 0;
  int code = 31;
  char buf[8];
  EXPECT_EQ(zone_get_f(&n, &code, buf, 8), 0);
  EXPECT_FALSE(tvrtest::path_exists(inf_));
  EXPECT_FALSE(tvrtest::path_exists(lck_));
}

TEST_F(ZoneTest, GetsFindTheNextLiveRecordOfTheirKind) {
  int n = 0, v;
  for (int i = 1; i <= 3; ++i) {
    n = 0;
    v = i * 10;
    zone_put_cn(&n, &v);
    n = 0;
    zone_put_tb(&n, &v);
  }
  // CN records are 1, 3, 5.
  n = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), 1);
  EXPECT_EQ(v, 10);
  EXPECT_EQ(zone_get_cn(&n, &v), 3);
  EXPECT_EQ(v, 20);
  n = 4;
  EXPECT_EQ(zone_get_cn(&n, &v), 5);
  EXPECT_EQ(zone_get_cn(&n, &v), WF_EOF);
  n = 7;  // beyond the last record
  EXPECT_EQ(zone_get_cn(&n, &v), WF_READ);
  n = 0;
  EXPECT_EQ(zone_next_code(&n, 107), 2);
  EXPECT_EQ(zone_next_code(&n, 107), 4);

  // After deleting every CN, a get finds none; size and count are kept.
  std::string before = bytes();
  n = 0;
  EXPECT_EQ(zone_del_cn(&n), 0);
  n = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), WF_EOF);
  std::string after = bytes();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 160), before.substr(0, 160));
  n = 0;
  EXPECT_EQ(zone_get_tb(&n, &v), 2);

  // Deleting one record checks its kind; a deleted one is left as it is.
  n = 2;
  EXPECT_EQ(zone_del_cn(&n), WF_BADTYPE);
  n = 2;
  EXPECT_EQ(zone_del_ec(&n), WF_SYNTAX);  // another value type
  n = 1;
  EXPECT_EQ(zone_del_cn(&n), 1);
  n = 2;
  EXPECT_EQ(zone_del_tb(&n), 2);
  n = 0;
  EXPECT_EQ(zone_get_tb(&n, &v), 4);
}

TEST_F(ZoneTest, DeleteWithAStatusAsRecordNumberDeletesNothing) {
  int n = 0, v = 5;
  zone_put_cn(&n, &v);
  n = 0;
  zone_put_cn(&n, &v);
  std::string before = bytes();
  for (int mem = 0; mem < 2; ++mem) {
    SCOPED_TRACE(mem);
    int st = -1;
    if (mem) {
      ASSERT_EQ(memzone_on(&st), 0);
    }
    n = 0;
    float f;
    EXPECT_EQ(zone_get_ec(&n, &f), WF_EOF);  // n now carries a status
    EXPECT_EQ(zone_del_cn(&n), WF_READ);
    n = -1;
    EXPECT_EQ(zone_delete_code(&n, 105), WF_READ);
    n = 0;
    EXPECT_EQ(zone_get_cn(&n, &v), 1);
    if (mem) memzone_off(&st);
    EXPECT_EQ(bytes(), before);
  }
}

TEST_F(ZoneTest, NumberedCodesAndTheirAliasesAddressOneRecord) {
  int n = 0, code = 31;
  const char gap[] = "0.25";
  zone_put_f(&n, &code, gap, 4);
  EXPECT_EQ(n, 1);
  n = 0;
  code = 32;
  zone_put_f(&n, &code, "header", 6);
  for (int c : {31, 131, 231}) {
    SCOPED_TRACE(c);
    char buf[10];
    n = 0;
    EXPECT_EQ(zone_get(&n, c, buf, sizeof buf), 4);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(buf, "0.25");
  }
  // 113 is the numbered kind under the number used last.
  char buf[10];
  n = 0;
  EXPECT_EQ(zone_get(&n, 113, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "0.25");
  n = 0;
  zone_next_code(&n, 32);
  n = 0;
  EXPECT_EQ(zone_get(&n, 113, buf, sizeof buf), 6);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(bytes().substr(160 + 4 + 16, 3), " 31");
  // A negative code other than -1 addresses nothing.
  n = 0;
  zone_get(&n, -5, buf, sizeof buf);
  EXPECT_EQ(n, WF_SYNTAX);
}

TEST_F(ZoneTest, ByCodeValuesAndBufferSizes) {
  int n = 0, code = 105;
  std::int32_t v = 1234;
  zone_put_f(&n, &code, &v, 0);
  n = 0;
  code = 110;
  std::int32_t two[2] = {3, 4};
  zone_put(&n, 110, two);  // not measured as a text
  n = 0;
  zone_put(&n, 103, "comment");

  char buf[16];
  struct Case {
    int code, size, length, n;
  } cases[] = {{105, 4, 4, 1}, {105, 3, 0, WF_TOOSMALL}, {110, 8, 8, 2},
               {110, 7, 0, WF_TOOSMALL}, {103, 16, 7, 3}, {103, 7, 6, 3}, {104, 16, 0, WF_EOF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code * 100 + c.size);
    n = 0;
    EXPECT_EQ(zone_get(&n, c.code, buf, c.size), c.length);
    EXPECT_EQ(n, c.n);
  }
  // A text read into a field of its own length loses its last character;
  // the by-reference forms blank-pad the field.
  char field[8];
  n = 0;
  zone_get_cm_f(&n, field, 7);
  EXPECT_EQ(std::string(field, 7), "commen ");
  n = 0;
  code = 103;
  EXPECT_EQ(zone_get_f(&n, &code, field, 8), 7);
  EXPECT_EQ(std::string(field, 8), "comment ");
  n = 0;
  code = 104;
  zone_get_f(&n, &code, field, 8);
  EXPECT_EQ(std::string(field, 8), "        ");
}

TEST_F(ZoneTest, RewritesAndReuseOfDeletedSpace) {
  std::string t70(70, 'p'), t100(100, 'q');
  int n = 0;
  zone_put_pj(&n, t70.c_str());
  n = 0;
  int v = 9;
  zone_put_cn(&n, &v);
  // Rewriting in place needs room.
  n = 1;
  EXPECT_EQ(zone_put_pj(&n, t100.c_str()), WF_TOOSMALL);
  n = 1;
  EXPECT_EQ(zone_put_pj(&n, "short"), 1);
  // Reuse without a deleted record large enough appends.
  n = -1;
  EXPECT_EQ(zone_put_pj(&n, t100.c_str()), 3);

  // A deleted PJ text is reused for a GE text: marked 'x' first, then
  // rewritten live.
  n = 1;
  zone_del_pj(&n);
  int room = 81, at = 0;
  EXPECT_EQ(zone_find_free(ZONE_GE, &room, &at, 0), 1);
  EXPECT_EQ(bytes()[160 + 4 + 16], 'X');  // not marked without mark
  std::string size_before = bytes();
  n = -1;
  EXPECT_EQ(zone_put_ge(&n, "reused"), 1);
  std::string after = bytes();
  EXPECT_EQ(after.size(), size_before.size());
  EXPECT_EQ(after.substr(160 + 4 + 16, 3), " GE");
  char buf[16];
  n = 0;
  zone_get_ge(&n, buf, sizeof buf);
  EXPECT_STREQ(buf, "reused");

  // Marking: the record chosen is flagged 'x' and not offered again.
  n = 1;
  zone_del_ge(&n);
  room = 81;
  at = 0;
  EXPECT_EQ(zone_find_free(ZONE_PJ, &room, &at, 1), 1);
  EXPECT_EQ(bytes()[160 + 4 + 16], 'x');
  room = 81;
  at = 0;
  EXPECT_EQ(zone_find_free(ZONE_PJ, &room, &at, 1), 0);
  // An integer is never put into deleted text space.
  n = 3;
  zone_del_pj(&n);
  n = -1;
  EXPECT_EQ(zone_put_cn(&n, &v), 4);
  // With room 0 the largest deleted record is chosen.
  room = 0;
  at = 0;
  EXPECT_EQ(zone_find_free(ZONE_PJ, &room, &at, 1), 3);
  EXPECT_EQ(room, 161);
}

TEST_F(ZoneTest, ForeignFlagsCountAsLive) {
  // A record written by another program with a flag of its own.
  tvrtest::write_file(inf_, header(1, 160) + record(0, kInt, '?', "CN", le32(5)));
  int n = 0, v = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), 1);
  EXPECT_EQ(v, 5);
  n = 1;
  EXPECT_EQ(zone_del_cn(&n), 1);
  n = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), WF_EOF);
}

TEST_F(ZoneTest, DamagedFileIsReportedAndLeftAlone) {
  const std::string cases[] = {std::string(200, 'Z'), "TLVR", ""};
  for (const std::string& c : cases) {
    SCOPED_TRACE(c.size());
    tvrtest::write_file(inf_, c);
    int n = 0;
    float f = 0;
    EXPECT_LT(zone_get_ec(&n, &f), 0);
    EXPECT_NE(n, WF_EOF);
    n = 0;
    float one = 1;
    EXPECT_LT(zone_put_ec(&n, &one), 0);
    EXPECT_EQ(tvrtest::read_file(inf_), c);
    EXPECT_FALSE(tvrtest::path_exists(lck_));
  }
  // Removing it on purpose works.
  int n = 0;
  EXPECT_EQ(zone_delete_code(&n, -1), 0);
  EXPECT_FALSE(tvrtest::path_exists(inf_));
}

TEST_F(ZoneTest, DirectoryNamesKeepTheirBlanks) {
  std::string dir = env_.root_file("work zone");
  ASSERT_EQ(platform::make_directory(dir.c_str()), 0);
  env_.set("TVRZONE", dir);
  int n = 0, v = 3;
  EXPECT_EQ(zone_put_ds(&n, &v), 1);
  EXPECT_TRUE(tvrtest::path_exists(dir + "/zone.inf"));
  // The override wins and is shared; reset goes back to TVRZONE.
  zone_dir_set(env_.zone().c_str());
  EXPECT_EQ(zone_dir_is_set(), 1);
  n = 0;
  EXPECT_EQ(zone_get_ds(&n, &v), WF_EOF);
  EXPECT_EQ(zone_dir_reset(), static_cast<int>(dir.size()));
  EXPECT_EQ(zone_dir_is_set(), 0);
  n = 0;
  EXPECT_EQ(zone_get_ds(&n, &v), 1);
}

TEST_F(ZoneTest, KeepModeHoldsTheLockUntilUnkeep) {
  int st = -1;
  EXPECT_NE(zone_keep(&st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(tvrtest::path_exists(lck_));
  int n = 0, v = 1;
  zone_put_ch(&n, &v);
  n = 0;
  zone_put_ch(&n, &v);
  EXPECT_TRUE(tvrtest::path_exists(lck_));
  EXPECT_EQ(zone_unkeep(&st), 0);
  EXPECT_FALSE(tvrtest::path_exists(lck_));
  n = 0;
  EXPECT_EQ(zone_get_ch(&n, &v), 1);
  n = 1;
  EXPECT_EQ(zone_get_ch(&n, &v), 2);
  // Keep on an absent file, nothing written: no file stays.
  n = -1;
  zone_delete_code(&n, -1);
  zone_keep(&st);
  zone_unkeep(&st);
  EXPECT_FALSE(tvrtest::path_exists(inf_));
}

// A driven clock for lock waits.
struct Clock {
  static inline std::int64_t ms = 0;
  static void sleep_ms(unsigned d) { ms += d; }
  static std::int64_t now() { return 2000000 + ms / 1000; }
};

int stop_at_once(void*, const char*, int elapsed) { return elapsed >= 0 ? 1 : 0; }

TEST_F(ZoneTest, WithoutTheLockTheFileIsOnlyRead) {
  int n = 0, v = 8;
  zone_put_cn(&n, &v);
  std::string before = bytes();
  tvrtest::write_file(lck_, std::string("1\0", 2));  // held by process 1
  platform::Seam saved = platform::seam();
  platform::seam().sleep_ms = &Clock::sleep_ms;
  platform::seam().now_seconds = &Clock::now;
  lock_set_callback(&stop_at_once, nullptr);
  n = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), 1);
  n = 0;
  EXPECT_EQ(zone_put_cn(&n, &v), WF_BADMODE);
  n = 0;
  EXPECT_EQ(zone_delete_code(&n, -1), WF_BADMODE);
  lock_set_callback(nullptr, nullptr);
  platform::seam() = saved;
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(tvrtest::read_file(lck_), std::string("1\0", 2));
}

TEST_F(ZoneTest, KeepModeTakesTheLockAgainWhenItWasTakenOver) {
  platform::Seam saved = platform::seam();
  platform::seam().sleep_ms = &Clock::sleep_ms;
  platform::seam().now_seconds = &Clock::now;
  int st = -1;
  ASSERT_NE(zone_keep(&st), 0);
  int n = 0, v = 1;
  zone_put_cn(&n, &v);
  // Another process removed our lock as stale and holds one of its own,
  // made well after ours; it then dies without removing it.
  std::int64_t ours = platform::file_status(lck_.c_str()).mtime;
  tvrtest::write_file(lck_, std::string("1\0", 2));
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(ours + 30);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, lck_.c_str(), ts, 0);
  Clock::ms = 0;
  n = 0;
  v = 2;
  EXPECT_EQ(zone_put_cn(&n, &v), 2);  // waited for the foreign lock, then took it over
  EXPECT_GE(Clock::ms, 10000);
  EXPECT_EQ(tvrtest::read_file(lck_), std::to_string(getpid()) + std::string(1, '\0'));
  zone_unkeep(&st);
  platform::seam() = saved;
  EXPECT_FALSE(tvrtest::path_exists(lck_));
  n = 1;
  EXPECT_EQ(zone_get_cn(&n, &v), 2);
}

TEST_F(ZoneTest, ExitHandlerClosesKeptFileAndRemovesTheLock) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int st = 0, n = 0, v = 42;
    zone_keep(&st);
    zone_put_cn(&n, &v);
    std::exit(st == 0 && n == 1 ? 0 : 3);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 0);
  EXPECT_FALSE(tvrtest::path_exists(lck_));
  int n = 0, v = 0;
  EXPECT_EQ(zone_get_cn(&n, &v), 1);
  EXPECT_EQ(v, 42);
}

TEST_F(ZoneTest, SeveralProcessesAppendWithoutLosingRecords) {
  const int kProcs = 4, kPuts = 5;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kPuts; ++i) {
        int n = 0, v = p * 100 + i;
        if (zone_put_cn(&n, &v) <= 0) _exit(10);
      }
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int ws = 0;
    ASSERT_EQ(waitpid(k, &ws, 0), k);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  }
  std::vector<int> seen(kProcs * 100, 0);
  int n = 0, v = 0, count = 0;
  while (zone_get_cn(&n, &v) > 0) {
    ASSERT_GE(v, 0);
    ASSERT_LT(v, kProcs * 100);
    ++seen[static_cast<size_t>(v)];
    ++count;
  }
  EXPECT_EQ(count, kProcs * kPuts);
  for (int p = 0; p < kProcs; ++p)
    for (int i = 0; i < kPuts; ++i) EXPECT_EQ(seen[static_cast<size_t>(p * 100 + i)], 1);
  EXPECT_FALSE(tvrtest::path_exists(lck_));
}

}  // namespace
