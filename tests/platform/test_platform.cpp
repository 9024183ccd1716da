/*
 * Runs the platform layer against the real system: its replaceable functions, directory and file
 * queries, the available memory figure and large storage. The file tests work in a temporary
 * directory of their own and check the layer against files made with streams or POSIX calls. The
 * seam is shared by the whole process, so the test that changes it must put the saved copy back
 * before it ends.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

TEST(Platform, SeamCanBeReplacedAndRestored) {
  // Saved as a copy: the replacements below go through the reference that seam() returns and do
  // not touch it. The checks in between are EXPECTs, which do not return early, so the restore is
  // reached even when one fails.
  platform::Seam saved = platform::seam();
  platform::seam().now_seconds = [] { return std::int64_t{42}; };
  platform::seam().process_id = [] { return 7UL; };
  EXPECT_EQ(platform::now_seconds(), 42);
  EXPECT_EQ(platform::process_id(), 7UL);
  // Static, so that the lambda can add to it without a capture. Two calls of 200 give 400 with no
  // real waiting.
  static unsigned slept = 0;
  platform::seam().sleep_ms = [](unsigned ms) { slept += ms; };
  platform::sleep_ms(200);
  platform::sleep_ms(200);
  EXPECT_EQ(slept, 400u);
  platform::seam() = saved;
  EXPECT_NE(platform::now_seconds(), 42);
  EXPECT_EQ(platform::process_id(), static_cast<unsigned long>(::getpid()));
}

TEST(Platform, StatusListingAndCreation) {
  tvrtest::TempDir tmp("tvr_platform");
  ASSERT_FALSE(tmp.path().empty());
  fs::path root = fs::path(tmp.path()) / "root";
  ASSERT_EQ(platform::make_directory(root.c_str()), 0);
  EXPECT_NE(platform::make_directory(root.c_str()), 0);  // already there
  std::ofstream(root / "a.txt") << "abc";
  ASSERT_EQ(platform::make_directory((root / "sub").c_str()), 0);

  auto st = platform::file_status((root / "a.txt").c_str());
  EXPECT_TRUE(st.exists);
  EXPECT_FALSE(st.is_dir);
  EXPECT_EQ(st.size, 3);
  EXPECT_TRUE(platform::is_directory((root / "sub").c_str()));
  EXPECT_FALSE(platform::exists((root / "nope").c_str()));

  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::list_directory(root.c_str(), entries));
  std::vector<std::string> names;
  // Directory order is not fixed, hence the sort. "../" comes before "./" because '.' is less than
  // '/'.
  for (auto& e : entries) names.push_back(e.name + (e.is_dir ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"../", "./", "a.txt", "sub/"}));
  EXPECT_FALSE(platform::list_directory((root / "nope").c_str(), entries));
}

// Lock files are judged stale by their modification time in whole seconds.
TEST(Platform, ModificationTimeIsTheFileTime) {
  tvrtest::TempDir tmp("tvr_platform");
  ASSERT_FALSE(tmp.path().empty());
  const std::string f = tmp.file("lock");
  std::ofstream(f) << "1";
  // Access time first, then modification time. They differ, so a mix-up would show, and the 999999
  // microseconds must be dropped: rounding would give 1234567891.
  const timeval times[2] = {{1000000000, 0}, {1234567890, 999999}};
  ASSERT_EQ(::utimes(f.c_str(), times), 0);
  EXPECT_EQ(platform::file_status(f.c_str()).mtime, 1234567890);
}

TEST(Platform, AvailableMemoryIsAPlausibleFigure) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  unsigned long long total_kib = 0;
  while (meminfo >> key) {
    if (key == "MemTotal:") {
      meminfo >> total_kib;
      break;
    }
  }
  const std::uint64_t avail = platform::available_memory();
  EXPECT_GT(avail, 0u);
  // The total stays 0 when /proc/meminfo cannot be read, and the upper bound is then not checked.
  if (total_kib) {
    EXPECT_LE(avail, static_cast<std::uint64_t>(total_kib) * 1024);
  }
}

// Large storage keeps what is written into it, of every size about the
// huge page's, aligned as asked (a whole huge page from 2 MiB on); a large
// vector keeps its contents as it grows past 2 MiB.
TEST(Platform, LargeStorageHoldsWhatIsWritten) {
  const std::size_t mib = std::size_t{1} << 20;
  for (const std::size_t n : {std::size_t{1}, 64 * std::size_t{1024}, 2 * mib - 8, 2 * mib, 2 * mib + 1, 5 * mib + 12345}) {
    for (const std::size_t align : {alignof(float), std::size_t{64}}) {
      auto* p = static_cast<unsigned char*>(platform::allocate_large(n, align));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u) << n;
      // The factor 7 is odd, so the pattern repeats after 256 bytes and not sooner. Mismatches are
      // counted to give one report per block.
      for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 7 + 3);
      std::size_t bad = 0;
      for (std::size_t i = 0; i < n; ++i) bad += p[i] != static_cast<unsigned char>(i * 7 + 3);
      EXPECT_EQ(bad, 0u) << n;
      platform::release_large(p, n, align);
    }
  }
  platform::LargeVector<std::uint32_t> v;
  // 3 * 2^20 values of 4 bytes make 12 MiB, so the growth goes well past 2 MiB. The product wraps
  // modulo 2^32.
  for (std::uint32_t i = 0; i < 3u * (1u << 20); ++i) v.push_back(i * 2654435761u);
  std::size_t bad = 0;
  for (std::uint32_t i = 0; i < v.size(); ++i) bad += v[i] != i * 2654435761u;
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(v.size(), 3u << 20);
}
