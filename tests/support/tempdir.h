// A scratch directory for one test: a fresh directory made under /tmp with
// mkdtemp, removed with everything in it when the object goes away. Tests
// running in parallel each get their own.
//
//   tvrtest::TempDir dir("fbfile");
//   std::string p = dir.file("points.bas");   // <dir>/points.bas
#pragma once

#include <string>

namespace tvrtest {

class TempDir {
 public:
  // prefix names the directory (/tmp/<prefix>-XXXXXX) for readable leftovers
  // of a crashed run. path() is empty when the directory cannot be made.
  explicit TempDir(const std::string& prefix = "tvr");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tvrtest
