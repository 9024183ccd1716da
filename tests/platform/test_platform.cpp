#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(Platform, SeamCanBeReplacedAndRestored) {
  platform::Seam saved = platform::seam();
  platform::seam().now_seconds = [] { return std::int64_t{42}; };
  platform::seam().process_id = [] { return 7UL; };
  EXPECT_EQ(platform::now_seconds(), 42);
  EXPECT_EQ(platform::process_id(), 7UL);
  platform::seam() = saved;
  EXPECT_NE(platform::now_seconds(), 42);
}

TEST(Platform, StatusListingAndCreation) {
  fs::path root = fs::temp_directory_path() / ("tvr_platform_" + std::to_string(::getpid()));
  fs::remove_all(root);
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
  for (auto& e : entries) names.push_back(e.name + (e.is_dir ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"../", "./", "a.txt", "sub/"}));
  EXPECT_FALSE(platform::list_directory((root / "nope").c_str(), entries));
  fs::remove_all(root);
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
  if (total_kib) {
    EXPECT_LE(avail, static_cast<std::uint64_t>(total_kib) * 1024);
  }
}
