// Files written from scratch (text-file slots in mode 2, record units opened
// for writing from the start) replace the old file whole: a full disk or a
// writer killed half-way leaves the old file, and every failure reaches the
// caller's status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/fichfuns.h"
#include "foundation/openc2.h"
#include "foundation/tvrerr.h"
#include "recio/format.h"
#include "recio/transfer.h"
#include "recio/unit.h"
#include "tests/support/files.h"
#include "tests/support/fulldisk.h"
#include "tests/support/killtrials.h"
#include "tests/support/tempdir.h"

namespace {

// Enough lines to span many stream buffers, so that a killed writer would
// leave a cut file if it wrote in place.
constexpr int kLines = 2000;
constexpr int kUnit = 21;

std::string line_text(int round, int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "round %6d line %5d ..............................", round, i);
  return buf;
}

// One writer of the library: writes the file of the round, returns the first
// failure status (0 when everything, the close included, succeeded).
struct Writer {
  const char* name;
  std::function<int(const std::string& path, int round)> write;
  // The round the file holds when it is whole, -1 with why set when not.
  std::function<int(const std::string& path, std::string* why)> round_of;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

int first(int a, int b) { return a != 0 ? a : b; }

int text_slot_write(const std::string& path, int round) {
  int slot = -1;
  int st = cfopen_c(&slot, path.c_str(), 2);
  if (st != 0) return st;
  int failed = 0;
  for (int i = 1; i <= kLines; ++i) failed = first(failed, cfputs_c(slot, line_text(round, i).c_str()));
  return first(failed, cfclose_c(slot));
}

int record_write(const std::string& path, int round) {
  const int mode = 2;
  int st = 0;
  opensq(&kUnit, path.data(), static_cast<int>(path.size()), &mode, &st);
  if (st != 0) return 100 + st;
  static const recio::Format fmt("(A)");
  int failed = 0;
  for (int i = 1; i <= kLines; ++i)
    failed = first(failed, (recio::write(kUnit, fmt) << line_text(round, i)).end());
  return first(failed, recio::close(kUnit));
}

int unformatted_write(const std::string& path, int round) {
  const int mode = 2;
  int st = 0;
  openuf(&kUnit, path.data(), static_cast<int>(path.size()), &mode, &st);
  int failed = 0;
  for (int i = 1; i <= kLines; ++i)
    failed = first(failed, (recio::write_unf(kUnit) << round << i << 0.5f).end());
  return first(failed, recio::close(kUnit));
}

// A text file is whole when it holds kLines lines of one round, each with
// its CR LF.
int text_round(const std::string& path, std::string* why) {
  std::string bytes = tvrtest::read_file(path);
  int round = -1;
  size_t at = 0;
  for (int i = 1; i <= kLines; ++i) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      *why = "line " + std::to_string(i) + " missing (" + std::to_string(bytes.size()) + " bytes)";
      return -1;
    }
    std::string line = bytes.substr(at, end - at);
    int r = -1;
    if (std::sscanf(line.c_str(), "round %d", &r) != 1 || (round >= 0 && r != round) ||
        line != line_text(r, i)) {
      *why = "line " + std::to_string(i) + " is \"" + line + "\"";
      return -1;
    }
    round = r;
    at = end + 2;
  }
  if (at != bytes.size()) {
    *why = "bytes after the last line";
    return -1;
  }
  return round;
}

int unformatted_round(const std::string& path, std::string* why) {
  if (!tvrtest::path_exists(path)) {
    *why = "no file";
    return -1;
  }
  if (recio::open(kUnit, path, recio::FileStatus::Old, recio::Access::Sequential,
                  recio::Form::Unformatted) != 0) {
    *why = "cannot open";
    return -1;
  }
  int round = -1;
  for (int i = 1; i <= kLines && why->empty(); ++i) {
    int r = 0, k = 0;
    float x = 0;
    int st = (recio::read_unf(kUnit) >> r >> k >> x).end();
    if (st != 0 || k != i || x != 0.5f || (round >= 0 && r != round))
      *why = "record " + std::to_string(i) + " status " + std::to_string(st);
    round = r;
  }
  int dummy = 0;
  if (why->empty() && (recio::read_unf(kUnit) >> dummy).end() != recio::IO_END)
    *why = "records after the last one";
  recio::close(kUnit);
  return why->empty() ? round : -1;
}

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"text slot", text_slot_write, text_round},
      {"formatted record unit", record_write, text_round},
      {"unformatted record unit", unformatted_write, unformatted_round},
  };
  return all;
}

std::vector<std::string> directory_names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

class WholeFile : public ::testing::TestWithParam<Writer> {};

// The new file is in place after a clean close and nothing else is left.
TEST_P(WholeFile, CleanWriteReplacesTheOldFile) {
  tvrtest::TempDir dir("tvr-whole");
  const std::string path = dir.file("data.txt");
  ASSERT_EQ(GetParam().write(path, 1), 0);
  ASSERT_EQ(GetParam().write(path, 2), 0);
  std::string why;
  EXPECT_EQ(GetParam().round_of(path, &why), 2) << why;
  EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"data.txt"});
}

// On a full disk the failure reaches the status and the old file stays.
TEST_P(WholeFile, FullDiskKeepsTheOldFileAndFails) {
  tvrtest::FullDisk disk;
  ASSERT_FALSE(disk.path().empty());
  const std::string path = disk.file("data.txt");
  ASSERT_EQ(GetParam().write(path, 1), 0);
  const std::string before = tvrtest::read_file(path);
  EXPECT_EQ(disk.run_full([&] { return GetParam().write(path, 2) != 0 ? 0 : 1; }), 0)
      << "a write on a full disk (" << disk.how() << ") reported success";
  EXPECT_EQ(tvrtest::read_file(path), before);
  EXPECT_EQ(directory_names(disk.path()), std::vector<std::string>{"data.txt"});
}

// A writer killed at any moment leaves the old file or the new one, whole.
TEST_P(WholeFile, KilledWriterLeavesAWholeFile) {
  tvrtest::TempDir dir("tvr-whole");
  const std::string path = dir.file("data.txt");
  ASSERT_EQ(GetParam().write(path, 0), 0);
  tvrtest::KillReport r = tvrtest::kill_trials(
      50, path, [&](int round) { GetParam().write(path, round); },
      [&](std::string* why) { return GetParam().round_of(path, why) >= 0; });
  EXPECT_EQ(r.trials, 50);
  EXPECT_EQ(r.broken, 0) << r.first_failure;
  std::printf("%s: %d kills, %d during a write, %d files broken\n", GetParam().name, r.trials,
              r.mid_write, r.broken);
}

INSTANTIATE_TEST_SUITE_P(Writers, WholeFile, ::testing::ValuesIn(writers()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

// Record units: deleting at the close removes the file being replaced and
// the old one; a unit being replaced is found by its name.
TEST(ReplacedUnit, DeleteAndInquiry) {
  tvrtest::TempDir dir("tvr-whole");
  const std::string path = dir.file("r.txt");
  ASSERT_TRUE(tvrtest::write_file(path, "old\r\n"));
  ASSERT_EQ(recio::open(kUnit, path, recio::FileStatus::Replace), 0);
  EXPECT_EQ(recio::unit_of(path), kUnit);
  EXPECT_EQ(tvrtest::read_file(path), "old\r\n");
  ASSERT_EQ((recio::write(kUnit) << 5).end(), 0);
  EXPECT_EQ(recio::close(kUnit, recio::Disposition::Delete), 0);
  EXPECT_TRUE(directory_names(dir.path()).empty());
}

// A replaced file keeps the permission bits of the file it replaces.
TEST(ReplacedUnit, KeepsThePermissions) {
  tvrtest::TempDir dir("tvr-whole");
  const std::string path = dir.file("r.txt");
  ASSERT_TRUE(tvrtest::write_file(path, "old\r\n"));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  ASSERT_EQ(text_slot_write(path, 3), 0);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

}  // namespace
