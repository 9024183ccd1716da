// Tool path journals: names and locks per tool path, the PP record, by-code
// values, keep mode following the tool path, and the in-memory mode.
#include "foundation/journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/exitlist.h"
#include "foundation/tvrerr.h"
#include "foundation/zone.h"
#include "platform/platform.h"
#include "tests/foundation/test_zone_support.h"
#include "tests/support/testenv.h"

namespace {

using zonetest::f32;
using zonetest::le16;
using zonetest::le32;

// Runs each journal test against zone files reached through env_, which is built before SetUp and
// destroyed only after TearDown. The tests check return values and, where layout or locking
// matters, the journal and lock files themselves. In most calls n goes in as a record number, with
// 0 for a new record or a search from the start, and comes back as the record used or an error
// status.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { zone_dir_reset(); }
  void TearDown() override {
    // Memory mode ends first because leaving it writes its table to a journal; journal_exit then
    // closes what is still open, and the zone directory is reset last.
    int st = 0;
    memjournal_off(&st);
    journal_exit();
    zone_dir_reset();
  }
  std::string file(const char* name) const { return env_.zone_file(name); }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
};

TEST_F(JournalTest, NamesOfPlainAndSubNumberedToolPaths) {
  // Tool path 10005 is number 5 with sub-number 1 (10005 = 1 * 10000 + 5). The journal name splits
  // the two, while the lock name keeps the whole number.
  struct Case {
    int t;
    const char* journal;
    const char* lock;
  } cases[] = {{5, "outil5.inf", "outil5.lck"}, {10005, "outil5.1.inf", "outil10005.lck"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    char name[512];
    ASSERT_EQ(journal_name(c.t, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), file(c.journal));
    ASSERT_EQ(journal_lock_name(c.t, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), file(c.lock));
    // The files an access really uses.
    int st = -1;
    // Without keep mode the lock would be gone again before the test could look for it; here it
    // stays until journal_unkeep.
    EXPECT_EQ(journal_keep(c.t, &st), c.t);
    EXPECT_TRUE(tvrtest::path_exists(file(c.lock)));
    int n = 0, a = 1, b = 2;
    journal_put_co(c.t, &n, &a, &b);
    journal_unkeep(&st);
    EXPECT_TRUE(tvrtest::path_exists(file(c.journal)));
    EXPECT_FALSE(tvrtest::path_exists(file(c.lock)));
  }
}

TEST_F(JournalTest, PointRecordHoldsTheTypeBeforeTheReals) {
  const int t = 3;
  float v[4] = {1.5f, -2.0f, 30.0f, 4.25f};
  std::int32_t type = 7;
  // The by-code value is 20 bytes: four reals at 0 to 15, then the type at 16.
  unsigned char bycode[20];
  std::memcpy(bycode, v, 16);
  std::memcpy(bycode + 16, &type, 4);
  int n = 0, code = 101;
  EXPECT_EQ(journal_put_f(&t, &n, &code, bycode, 20), 1);

  // The first 160 bytes precede the first record, so the comparison starts after them.
  std::string rec = tvrtest::read_file(file("outil3.inf")).substr(160);
  // The format text takes 15 characters and a NUL, and describes what follows: 3 characters, 1
  // integer, 4 reals. The body is thus 16 + 3 + 4 + 16 = 39 bytes, the length stored in the
  // record's first two bytes.
  std::string body = std::string("003C 001I 004R ") + '\0' + " PP" + le32(7) + f32(1.5f) +
                     f32(-2.0f) + f32(30.0f) + f32(4.25f);
  EXPECT_EQ(rec, le16(static_cast<int>(body.size())) + le16(0) + body);

  float x, y, zmax, zmin;
  int ty;
  n = 0;
  EXPECT_EQ(journal_get_pp(t, &n, &x, &y, &zmax, &zmin, &ty), 1);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, -2.0f);
  EXPECT_EQ(zmax, 30.0f);
  EXPECT_EQ(zmin, 4.25f);
  EXPECT_EQ(ty, 7);

  char buf[21];
  n = 0;
  // A by-code read needs one byte more than the value, so 20 bytes are refused for a 20-byte
  // value. The call then returns 0 and leaves the status in n.
  EXPECT_EQ(journal_get(t, &n, 101, buf, 20), 0);
  EXPECT_EQ(n, WF_TOOSMALL);
  n = 0;
  EXPECT_EQ(journal_get(t, &n, 101, buf, 21), 20);
  EXPECT_EQ(std::memcmp(buf, bycode, 20), 0);
  // Two integers need a buffer of 9.
  int a = 5, b = 6;
  n = 0;
  journal_put_cr(t, &n, &a, &b);
  n = 0;
  EXPECT_EQ(journal_get(t, &n, 106, buf, 8), 0);
  EXPECT_EQ(n, WF_TOOSMALL);
  n = 0;
  EXPECT_EQ(journal_get(t, &n, 106, buf, 9), 8);
  // The PP record is number 1, so the integer pair is number 2.
  EXPECT_EQ(n, 2);
}

TEST_F(JournalTest, NumberedRecordsAndRefusedCodes) {
  const int t = 12;
  int n = 0, code = 41;
  char z[] = "12.500";
  EXPECT_EQ(journal_put_f(&t, &n, &code, z, 6), 1);
  n = 0;
  journal_put_ip(t, &n, "info");
  char field[10];
  n = 0;
  code = 141;
  // Code 141 reads back what was stored under 41, and the rest of the field is filled with blanks,
  // without a NUL.
  EXPECT_EQ(journal_get_f(&t, &n, &code, field, 10), 6);
  EXPECT_EQ(std::string(field, 10), "12.500    ");
  // 107 is refused by get, put and delete; next takes it as the number
  // addressed last.
  for (int op = 0; op < 3; ++op) {
    SCOPED_TRACE(op);
    n = 0;
    if (op == 0) journal_get(t, &n, 107, field, 10);
    if (op == 1) journal_put(t, &n, 107, "x");
    if (op == 2) journal_delete_code(t, &n, 107);
    EXPECT_EQ(n, WF_SYNTAX);
  }
  n = 0;
  // The three refused calls have not disturbed the addressed number: it still leads to record 1.
  EXPECT_EQ(journal_next_code(t, &n, 107), 1);
  n = 0;
  EXPECT_EQ(journal_next_code(t, &n, 102), 2);
  char buf[8];
  n = 0;
  // Unlike the by-code read, this one cuts the text to fit: 4 bytes hold "inf" and the NUL.
  EXPECT_EQ(journal_get_ip(t, &n, buf, 4), 2);
  EXPECT_STREQ(buf, "inf");
  // Code -1 removes the journal.
  n = 0;
  EXPECT_EQ(journal_delete_code(t, &n, -1), 0);
  EXPECT_FALSE(tvrtest::path_exists(file("outil12.inf")));
  EXPECT_FALSE(tvrtest::path_exists(file("outil12.lck")));
}

TEST_F(JournalTest, NumberedPutLeavesTheAddressedNumberAlone) {
  const int t = 13;
  int n = 0, code = 12;
  journal_put_f(&t, &n, &code, "twelve", 6);  // record 1
  n = 0;
  code = 41;
  journal_put_f(&t, &n, &code, "forty-one", 9);  // record 2
  char buf[16];
  n = 0;
  EXPECT_EQ(journal_get(t, &n, 12, buf, sizeof buf), 6);  // 107 now stands for 12
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    n = 0;
    if (form == 0) {
      code = 41;
      journal_put_f(&t, &n, &code, "again", 5);
    } else {
      journal_put(t, &n, 41, "again");
    }
    // Each put appends, giving record 3 and then 4. Had either one changed the addressed number to
    // 41, the search below would stop at record 2 instead of 1.
    EXPECT_EQ(n, 3 + form);
    n = 0;
    EXPECT_EQ(journal_next_code(t, &n, 107), 1);
  }
}

TEST_F(JournalTest, RefusedInMemoryPutLeavesNoJournalBehind) {
  int st = -1;
  ASSERT_EQ(memjournal_on(9, &st), 0);
  int n = 0;
  // The refusal must also keep memjournal_off from writing out an empty journal.
  EXPECT_EQ(journal_put_ip(9, &n, std::string(240, 'q').c_str()), WF_TOOLONG);
  EXPECT_EQ(memjournal_off(&st), 0);
  EXPECT_FALSE(tvrtest::path_exists(file("outil9.inf")));
  EXPECT_FALSE(tvrtest::path_exists(file("outil9.lck")));
}

// The exit function takes no arguments, so the child passes it the lock names through these
// globals.
std::string g_probe_journal_lock, g_probe_zone_lock;

// Runs with the binary files' exit stage: the journal and zone.inf must be
// closed and their locks released by then.
void probe_locks_at_binfiles() {
  // The status is 10 when both locks are gone, 11 or 12 when the journal's or the zone's remains,
  // and 13 for both. The base of 10 tells a probe that ran from a plain exit with 0. _exit ends
  // the process here, so no later exit stage can release a lock unnoticed.
  _exit(10 + (platform::exists(g_probe_journal_lock.c_str()) ? 1 : 0) +
        (platform::exists(g_probe_zone_lock.c_str()) ? 2 : 0));
}

TEST_F(JournalTest, ExitClosesKeptJournalAndZoneBeforeTheBinaryFiles) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    g_probe_journal_lock = file("outil5.lck");
    g_probe_zone_lock = file("zone.lck");
    exit_register(EXIT_BINFILES, &probe_locks_at_binfiles);
    int st = 0, n = 0, a = 1, b = 2, v = 3;
    zone_keep(&st);
    journal_keep(5, &st);
    journal_put_co(5, &n, &a, &b);
    n = 0;
    zone_put_cn(&n, &v);
    // std::exit runs the registered exit stages but not the fixture's TearDown, so the kept files
    // can only be closed by those stages.
    std::exit(0);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 10);
  EXPECT_FALSE(tvrtest::path_exists(file("outil5.lck")));
  EXPECT_FALSE(tvrtest::path_exists(file("zone.lck")));
  int n = 0, a = 0, b = 0;
  EXPECT_EQ(journal_get_co(5, &n, &a, &b), 1);
  EXPECT_EQ(b, 2);
  n = 0;
  EXPECT_EQ(zone_get_cn(&n, &a), 1);
}

TEST_F(JournalTest, DeleteAfterMarksEveryLaterRecord) {
  const int t = 4;
  int n = 0, a = 1, b = 2;
  journal_put_co(t, &n, &a, &b);
  n = 0;
  journal_put_er(t, &n, "error text");
  n = 0;
  journal_put_cs(t, &n, &a, &b);
  std::string before = tvrtest::read_file(file("outil4.inf"));
  // Record 1 stays and records 2 and 3 are marked; with n = 0 further down, record 1 goes too.
  n = 1;
  EXPECT_EQ(journal_delete_after(t, &n), 0);
  n = 0;
  EXPECT_EQ(journal_get_co(t, &n, &a, &b), 1);
  n = 0;
  char buf[16];
  EXPECT_EQ(journal_get_er(t, &n, buf, sizeof buf), WF_EOF);
  n = 0;
  EXPECT_EQ(journal_delete_after(t, &n), 0);
  n = 0;
  EXPECT_EQ(journal_get_co(t, &n, &a, &b), WF_EOF);
  std::string after = tvrtest::read_file(file("outil4.inf"));
  // Deleting marks records in place: the file keeps its size and its first 160 bytes.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 160), before.substr(0, 160));
}

TEST_F(JournalTest, CloseWithoutOpenJournalTouchesNothing) {
  // The explicit length keeps the NUL that ends the id in a lock file.
  tvrtest::write_file(file("outil9.lck"), std::string("1\0", 2));
  int st = 0;
  EXPECT_EQ(journal_close(&st), WF_NOTOPEN);
  EXPECT_EQ(st, WF_NOTOPEN);
  EXPECT_EQ(tvrtest::read_file(file("outil9.lck")), std::string("1\0", 2));
  // Reading a journal that does not exist leaves nothing behind.
  int n = 0, a, b;
  EXPECT_EQ(journal_get_co(6, &n, &a, &b), WF_EOF);
  EXPECT_FALSE(tvrtest::path_exists(file("outil6.inf")));
  EXPECT_FALSE(tvrtest::path_exists(file("outil6.lck")));
}

TEST_F(JournalTest, KeepModeFollowsTheToolPath) {
  int st = -1;
  EXPECT_EQ(journal_keep(5, &st), 5);
  int n = 0, a = 1, b = 2;
  journal_put_co(5, &n, &a, &b);
  EXPECT_TRUE(tvrtest::path_exists(file("outil5.lck")));
  n = 0;
  // Only one journal is kept at a time, so a put on tool path 7 closes 5 and moves the lock.
  journal_put_co(7, &n, &a, &b);
  EXPECT_FALSE(tvrtest::path_exists(file("outil5.lck")));
  EXPECT_TRUE(tvrtest::path_exists(file("outil7.lck")));
  journal_unkeep(&st);
  EXPECT_FALSE(tvrtest::path_exists(file("outil7.lck")));
  n = 0;
  EXPECT_EQ(journal_get_co(5, &n, &a, &b), 1);
  n = 0;
  EXPECT_EQ(journal_get_co(7, &n, &a, &b), 1);
}

// Expects a journal holding just one record, since the record numbers checked here count from it.
// It runs once on disk and once in memory, so both must number, replace, delete and reuse records
// alike.
void journal_sequence(int t) {
  int n = 0, a = 1, b = 2;
  float x = 1, y = 2, zmax = 3, zmin = 4;
  int type = 9;
  EXPECT_EQ(journal_put_pp(t, &n, &x, &y, &zmax, &zmin, &type), 2);
  n = 2;
  x = 10;
  EXPECT_EQ(journal_put_pp(t, &n, &x, &y, &zmax, &zmin, &type), 2);
  n = 0;
  EXPECT_EQ(journal_put_co(t, &n, &a, &b), 3);
  n = 3;
  EXPECT_EQ(journal_del_co(t, &n), 3);
  n = 1;
  EXPECT_EQ(journal_del_ip(t, &n), 1);
  n = -1;
  // With n = -1 the put takes a deleted slot, here number 1, instead of appending.
  EXPECT_EQ(journal_put_er(t, &n, "reused"), 1);
  n = 0;
  int code = 41;
  // With n = 0 the put appends as record 4 although slot 3 is still free.
  EXPECT_EQ(journal_put_f(&t, &n, &code, "55.0", 4), 4);
  float got[4];
  int gt = 0;
  n = 0;
  EXPECT_EQ(journal_get_pp(t, &n, &got[0], &got[1], &got[2], &got[3], &gt), 2);
  EXPECT_EQ(got[0], 10.0f);
  EXPECT_EQ(gt, 9);
}

TEST_F(JournalTest, InMemoryModeWritesTheSameFile) {
  int n = 0;
  // Both journals get their first record on disk, so memory mode has to start from an existing
  // file.
  for (int t : {21, 22}) {
    n = 0;
    journal_put_ip(t, &n, "first");
  }
  journal_sequence(21);
  int st = -1;
  EXPECT_EQ(memjournal_on(22, &st), 0);
  journal_sequence(22);
  testing::internal::CaptureStdout();
  journal_dump();
  // The deleted record 3 keeps its number and its 8 bytes, the size of its two integers.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\noutil22.inf : 4 records\n\n"
            "[  1] 'ER' : reused\n"
            "[  2] 'PP' : type 9, X = 10.0000, Y = 2.0000, Zmax = 3.0000, Zmin = 4.0000\n"
            "[  3]  --  : (8 bytes)\n"
            "[  4] '41' : 55.0\n");
  // The table gives PP values in by-code order.
  unsigned char v[20];
  n = 0;
  // Here 20 bytes are enough, whereas journal_get asks for 21.
  EXPECT_EQ(memjournal_get(22, &n, 101, reinterpret_cast<char*>(v), 20), 20);
  float x;
  std::memcpy(&x, v, 4);
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(memjournal_off(&st), 0);
  EXPECT_EQ(tvrtest::read_file(file("outil22.inf")), tvrtest::read_file(file("outil21.inf")));

  // An in-memory operation on another tool path writes the table back
  // first and works on that tool path's own journal.
  memjournal_on(22, &st);
  n = 0;
  int a = 8, b = 9;
  journal_put_cs(22, &n, &a, &b);
  n = 0;
  // The value is two little-endian integers, 1 and 2. Its length is passed because the bytes
  // contain NULs.
  EXPECT_EQ(memjournal_put(23, &n, 105, std::string("\x01\0\0\0\x02\0\0\0", 8).data(), 8), 1);
  EXPECT_EQ(memjournal_off(&st), 0);
  n = 0;
  // Record 5 follows the four already in the file, which shows that the table was written back.
  EXPECT_EQ(journal_get_cs(22, &n, &a, &b), 5);
  n = 0;
  EXPECT_EQ(journal_get_cs(23, &n, &a, &b), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(memjournal_free(&st), WF_BADMODE);
}

}  // namespace
