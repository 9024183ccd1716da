// Lock files: content, ownership, waiting with a driven clock, stale locks,
// and mutual exclusion between real processes.
#include "foundation/lock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/fulldisk.h"
#include "tests/support/tempdir.h"

namespace {

using tvrtest::read_file;
using tvrtest::write_file;

std::int64_t mtime_of(const std::string& path) { return platform::file_status(path.c_str()).mtime; }

void set_mtime(const std::string& path, std::int64_t t) {
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(t);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), ts, 0);
}

// A driven clock: sleeping advances it; a hook may act at each sleep.
struct FakeClock {
  static inline std::int64_t ms = 0;
  static inline unsigned long pid = 4242;
  static inline int sleeps = 0;
  static inline std::function<void()> on_sleep;
  static unsigned long process_id() { return pid; }
  static void sleep_ms(unsigned d) {
    ms += d;
    ++sleeps;
    if (on_sleep) on_sleep();
  }
  static std::int64_t now_seconds() { return 1000000 + ms / 1000; }
};

struct CallbackLog {
  std::vector<int> elapsed;
  int stop_after = -1;  // stop when this many calls with elapsed >= 0 were made
};

int log_callback(void* user, const char*, int elapsed) {
  auto* log = static_cast<CallbackLog*>(user);
  log->elapsed.push_back(elapsed);
  if (elapsed >= 0 && log->stop_after >= 0 &&
      static_cast<int>(log->elapsed.size()) >= log->stop_after)
    return 1;
  return 0;
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    name_ = dir_ + "/zone.lck";
    saved_ = platform::seam();
    FakeClock::ms = 0;
    FakeClock::sleeps = 0;
    FakeClock::pid = 4242;
    FakeClock::on_sleep = nullptr;
    platform::seam().process_id = &FakeClock::process_id;
    platform::seam().sleep_ms = &FakeClock::sleep_ms;
    platform::seam().now_seconds = &FakeClock::now_seconds;
  }
  void TearDown() override {
    lock_set_callback(nullptr, nullptr);
    waitgone_set_callback(nullptr, nullptr);
    FakeClock::on_sleep = nullptr;
    platform::seam() = saved_;
  }
  tvrtest::TempDir tmp_{"tvr-lock"};
  std::string dir_;
  std::string name_;
  platform::Seam saved_;
};

TEST_F(LockTest, CreatedLockHoldsIdTextAndNulOnly) {
  FakeClock::pid = 12345;
  EXPECT_GE(lock_create(name_.c_str()), 0);
  EXPECT_EQ(read_file(name_), std::string("12345\0", 6));
  struct stat st;
  ASSERT_EQ(stat(name_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Our own lock again: still ours; another process: refused.
  EXPECT_GE(lock_create(name_.c_str()), 0);
  FakeClock::pid = 12346;
  EXPECT_EQ(lock_create(name_.c_str()), -1);
  // Only the leading number counts ("12345" must not match 1234).
  FakeClock::pid = 1234;
  EXPECT_EQ(lock_create(name_.c_str()), -1);
}

TEST_F(LockTest, CreateInMissingDirectoryFailsWithMinusTwo) {
  std::string bad = dir_ + "/nodir/zone.lck";
  EXPECT_EQ(lock_create(bad.c_str()), -2);
  int status = -1;
  lock_acquire(bad.c_str(), &status);
  EXPECT_EQ(status, LOCK_FAILED);
  EXPECT_EQ(FakeClock::sleeps, 0);
}

// On a file system without room the id cannot be written: the lock file is
// removed again at once and the wait ends with status 2 (the access goes on
// without the lock) instead of taking its own empty lock for a stale one
// every 10 seconds for ever. An empty lock left there earlier is still
// removed after 10 seconds first.
TEST_F(LockTest, FullDiskEndsTheWaitWithoutLeavingALock) {
  struct Case {
    const char* what;
    bool present;  // an empty lock file, last changed long ago
    std::int64_t waited_ms;
  };
  const Case cases[] = {
      {"no lock", false, 0},
      {"empty stale lock", true, 10200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tvrtest::FullDisk disk;
    ASSERT_FALSE(disk.path().empty());
    const std::string name = disk.file("zone.lck");
    if (c.present) {
      ASSERT_TRUE(write_file(name, ""));
      set_mtime(name, 800000);
    }
    int rc = disk.run_full([&] {
      FakeClock::ms = 0;
      if (!c.present && (lock_create(name.c_str()) != -2 || platform::exists(name.c_str())))
        return 1;
      int status = -1;
      lock_acquire(name.c_str(), &status);
      if (status != LOCK_FAILED) return 2;
      if (FakeClock::ms != c.waited_ms) return 3;
      return 0;
    });
    EXPECT_EQ(rc, 0) << "on a full disk made with " << disk.how();
    EXPECT_FALSE(platform::exists(name.c_str()));
  }
}

TEST_F(LockTest, VerifyComparesTheLeadingNumber) {
  write_file(name_, std::string("77\0junk", 7));
  set_mtime(name_, 555000);
  EXPECT_EQ(lock_verify(name_.c_str(), 77), 555000);
  EXPECT_EQ(lock_verify(name_.c_str(), 7), 0);
  write_file(name_, "");
  EXPECT_EQ(lock_verify(name_.c_str(), 0), 0);  // nothing read
  EXPECT_EQ(lock_verify((dir_ + "/absent").c_str(), 77), 0);
}

TEST_F(LockTest, VerboseDiagnosticsGoToStandardOutput) {
  write_file(name_, std::string("88\0", 3));
  int old = lock_verbose(1);
  testing::internal::CaptureStdout();
  lock_verify(name_.c_str(), 99);
  lock_verify((dir_ + "/absent").c_str(), 99);
  std::string out = testing::internal::GetCapturedStdout();
  lock_verbose(old);
  EXPECT_EQ(out, "\nverif error : startpid = 99 , lockpid = 88\n\n"
                 "\nstat error : nomfic = " + dir_ + "/absent\n\n");
}

TEST_F(LockTest, FreeLockIsTakenAtOnceWithOneFinalCallback) {
  CallbackLog log;
  lock_set_callback(&log_callback, &log);
  int status = -1;
  std::int64_t t = lock_acquire(name_.c_str(), &status);
  EXPECT_EQ(status, LOCK_TAKEN);
  EXPECT_EQ(t, mtime_of(name_));
  EXPECT_EQ(FakeClock::sleeps, 0);
  EXPECT_EQ(log.elapsed, std::vector<int>{0});
}

TEST_F(LockTest, OwnLockIsTakenWithoutWaiting) {
  write_file(name_, std::string("4242\0", 5));
  set_mtime(name_, 900000);
  int status = -1;
  std::int64_t t = lock_acquire(name_.c_str(), &status);
  EXPECT_EQ(status, LOCK_TAKEN);
  EXPECT_EQ(t, 900000);
  EXPECT_EQ(FakeClock::sleeps, 0);
}

TEST_F(LockTest, StaleForeignOrGarbageLockIsRemovedAfterTenSeconds) {
  const std::string contents[] = {std::string("999\0", 4), "", "not a number"};
  for (const std::string& c : contents) {
    SCOPED_TRACE(c);
    write_file(name_, c);
    set_mtime(name_, 800000);
    FakeClock::ms = 0;
    FakeClock::sleeps = 0;
    bool present_at_9s = false;
    FakeClock::on_sleep = [&] {
      if (FakeClock::ms == 9800) present_at_9s = platform::exists(name_.c_str());
    };
    int status = -1;
    std::int64_t t = lock_acquire(name_.c_str(), &status);
    EXPECT_EQ(status, LOCK_TAKEN_STALE);
    EXPECT_TRUE(present_at_9s);
    // 50 polls of 200 ms; the pass that removes the stale lock still
    // sleeps, and the next one creates the lock.
    EXPECT_EQ(FakeClock::ms, 10200);
    EXPECT_EQ(read_file(name_), std::string("4242\0", 5));
    EXPECT_EQ(t, mtime_of(name_));
    // Nothing of the stale lock is left beside the new one.
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::list_directory(dir_.c_str(), entries));
    EXPECT_EQ(entries.size(), 3u);
    int released = 0;
    lock_release(name_.c_str(), &released);
    EXPECT_EQ(released, 1);
  }
}

TEST_F(LockTest, StaleRemovalPassStillReportsProgress) {
  write_file(name_, std::string("999\0", 4));
  set_mtime(name_, 800000);
  CallbackLog log;
  lock_set_callback(&log_callback, &log);
  int status = -1;
  lock_acquire(name_.c_str(), &status);
  EXPECT_EQ(status, LOCK_TAKEN_STALE);
  // Once a second from 1 to 10 s (the removing pass included), then the
  // negated status.
  EXPECT_EQ(log.elapsed, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1}));
}

TEST_F(LockTest, ChangingLockRestartsTheStaleClock) {
  write_file(name_, std::string("999\0", 4));
  set_mtime(name_, 800000);
  // The owner shows life at 6 s and 14 s; then it stops.
  FakeClock::on_sleep = [&] {
    if (FakeClock::ms == 6000) set_mtime(name_, 800006);
    if (FakeClock::ms == 14000) set_mtime(name_, 800014);
  };
  int status = -1;
  lock_acquire(name_.c_str(), &status);
  EXPECT_EQ(status, LOCK_TAKEN_STALE);
  // Removed 10 s after the last change seen (the change is seen at the
  // poll following 14 s).
  EXPECT_GE(FakeClock::ms, 24000);
  EXPECT_LE(FakeClock::ms, 24400);
}

TEST_F(LockTest, LockReleasedByOwnerIsTakenWithoutStaleStatus) {
  write_file(name_, std::string("999\0", 4));
  FakeClock::on_sleep = [&] {
    if (FakeClock::ms == 1000) unlink(name_.c_str());
  };
  int status = -1;
  lock_acquire(name_.c_str(), &status);
  EXPECT_EQ(status, LOCK_TAKEN);
  EXPECT_EQ(FakeClock::ms, 1000);
}

TEST_F(LockTest, CallbackIsRateLimitedAndCanStopTheWait) {
  write_file(name_, std::string("999\0", 4));
  CallbackLog log;
  log.stop_after = 3;
  lock_set_callback(&log_callback, &log);
  int status = -1;
  std::int64_t t = lock_acquire(name_.c_str(), &status);
  EXPECT_EQ(status, LOCK_STOPPED);
  EXPECT_EQ(t, mtime_of(name_));  // the foreign lock's time
  // The first pass only records the time; then once a second; then -3.
  EXPECT_EQ(log.elapsed, (std::vector<int>{1, 2, 3, -3}));
  EXPECT_EQ(read_file(name_), std::string("999\0", 4));
}

TEST_F(LockTest, LongNamesAreLockedWhole) {
  // A name past 256 characters whose first 256 end inside an existing
  // directory: only the whole name may be locked.
  std::string dir = dir_;
  for (char c = 'a'; c <= 'f'; ++c) {
    dir += "/" + std::string(50, c);
    ASSERT_EQ(platform::make_directory(dir.c_str()), 0);
  }
  std::string name = dir + "/zone.lck";
  ASSERT_GT(name.size(), 256u);
  int status = -1;
  std::int64_t t = lock_acquire(name.c_str(), &status);
  EXPECT_EQ(status, LOCK_TAKEN);
  EXPECT_EQ(read_file(name), std::string("4242\0", 5));
  EXPECT_EQ(lock_still_mine(name.c_str(), t), 1);
  int released = 0;
  lock_release(name.c_str(), &released);
  EXPECT_EQ(released, 1);
  // Nothing but the directories is left.
  std::string cut = name.substr(0, 256);
  std::string parent = cut.substr(0, cut.rfind('/'));
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::list_directory(parent.c_str(), entries));
  for (const platform::DirEntry& e : entries) EXPECT_TRUE(e.is_dir) << e.name;
}

TEST_F(LockTest, ReleaseRemovesOnlyOurOwnLock) {
  int status = 0;
  write_file(name_, std::string("999\0", 4));
  EXPECT_EQ(lock_release(name_.c_str(), &status), 2);
  EXPECT_TRUE(platform::exists(name_.c_str()));
  write_file(name_, std::string("4242\0", 5));
  EXPECT_EQ(lock_release(name_.c_str(), &status), 1);
  EXPECT_FALSE(platform::exists(name_.c_str()));
  EXPECT_EQ(lock_release(name_.c_str(), &status), 2);
}

TEST_F(LockTest, ReleaseNeverFallsBackToTheCurrentDirectory) {
  std::string cwd = platform::current_directory();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  write_file("zone.lck", std::string("4242\0", 5));
  int status = 0;
  std::string missing = dir_ + "/nodir/zone.lck";
  lock_release(missing.c_str(), &status);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(platform::exists("zone.lck"));
  EXPECT_EQ(lock_still_mine(missing.c_str(), mtime_of("zone.lck")), 0);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST_F(LockTest, StillMineUsesTheSixSecondMargin) {
  write_file(name_, std::string("4242\0", 5));
  set_mtime(name_, 700000);
  struct Case {
    std::int64_t remembered;
    int mine;
  } cases[] = {{0, 0}, {700000, 1}, {699995, 1}, {699994, 0}, {700100, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    EXPECT_EQ(lock_still_mine(name_.c_str(), c.remembered), c.mine);
  }
  unlink(name_.c_str());
  EXPECT_EQ(lock_still_mine(name_.c_str(), 700000), 0);
}

TEST_F(LockTest, WaitGoneTimesOutRemovesOrReturnsAtOnce) {
  int status = -1;
  EXPECT_EQ(wait_gone(name_.c_str(), &status, 5), 0);  // missing file
  EXPECT_EQ(FakeClock::sleeps, 0);

  write_file(name_, "x");
  EXPECT_EQ(wait_gone(name_.c_str(), &status, 0), 1);
  EXPECT_FALSE(platform::exists(name_.c_str()));
  EXPECT_EQ(FakeClock::sleeps, 0);

  write_file(name_, "x");
  FakeClock::ms = 0;
  EXPECT_EQ(wait_gone(name_.c_str(), &status, -1), 1);  // default 10 s
  EXPECT_EQ(FakeClock::ms, 10000);

  write_file(name_, "x");
  FakeClock::ms = 0;
  FakeClock::on_sleep = [&] {
    if (FakeClock::ms == 2000) unlink(name_.c_str());
  };
  CallbackLog log;
  waitgone_set_callback(&log_callback, &log);
  EXPECT_EQ(wait_gone(name_.c_str(), &status, 10), 0);
  EXPECT_EQ(log.elapsed, (std::vector<int>{1, 0}));
}

// Several real processes increment a shared counter under the lock; every
// increment must survive.
TEST(LockProcesses, ConcurrentHoldersExcludeEachOther) {
  tvrtest::TempDir tmp("tvr-lock");
  ASSERT_FALSE(tmp.path().empty());
  std::string lock = tmp.file("count.lck");
  std::string counter = tmp.file("count.txt");
  write_file(counter, "0");
  const int kProcs = 4, kRounds = 6;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int r = 0; r < kRounds; ++r) {
        int st = -1;
        lock_acquire(lock.c_str(), &st);
        if (st != LOCK_TAKEN) _exit(10 + st);
        int v = std::atoi(read_file(counter).c_str());
        usleep(2000);
        write_file(counter, std::to_string(v + 1));
        int rel = 0;
        lock_release(lock.c_str(), &rel);
        if (rel != 1) _exit(20);
      }
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int ws = 0;
    ASSERT_EQ(waitpid(k, &ws, 0), k);
    EXPECT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 0);
  }
  EXPECT_EQ(read_file(counter), std::to_string(kProcs * kRounds));
  EXPECT_FALSE(platform::exists(lock.c_str()));
}

}  // namespace
