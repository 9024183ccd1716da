// A directory whose file system has no room left, for tests of writers on a
// full disk.
//
// When the test may mount (root), the directory is a small tmpfs of its own
// that run_full fills to the last byte; otherwise it is a plain scratch
// directory and run_full sets a file size limit of 0 bytes instead (every
// write to a regular file then fails, as on a full disk). Either way the
// scenario runs in a child process that is killed after a time-out, so a
// writer that loops for ever fails the test instead of hanging it. Files made
// in path() before run_full (an old file to be kept, a workzone) are there
// for the scenario to read. The mount is always taken down again.
//
//   tvrtest::FullDisk disk;
//   write_file(disk.file("outil3.par"), old);
//   EXPECT_EQ(disk.run_full([&] { return ecrparf(...) != 0 ? 0 : 1; }), 0);
//   EXPECT_EQ(read_file(disk.file("outil3.par")), old);
#pragma once

#include <functional>
#include <string>

namespace tvrtest {

class FullDisk {
 public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Empty when no directory could be made.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // True when path() is a tmpfs mount of its own.
  bool mounted() const { return mounted_; }
  // "tmpfs" or "file size limit", for messages.
  const char* how() const { return mounted_ ? "tmpfs" : "file size limit"; }

  // Runs fn in a child process with no room left and returns its result
  // (0 to 255); -1 when the child was killed or ran out of time.
  int run_full(const std::function<int()>& fn, unsigned timeout_seconds = 30);

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace tvrtest
