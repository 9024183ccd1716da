// A scratch directory made the current directory for one test, for code
// that reads or writes plain names in the current directory. The previous
// current directory comes back (and the scratch directory goes) when the
// object goes away.
//
//   tvrtest::WorkDir wd("dumps");
//   write_level_o1(lv);                       // writes <scratch>/o1.res
//   std::string bytes = wd.read("o1.res");
#pragma once

#include <string>

#include "tests/support/tempdir.h"

namespace tvrtest {

class WorkDir {
 public:
  explicit WorkDir(const std::string& prefix = "workdir");
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return dir_.path(); }
  // The bytes of a file of the directory ("" when it cannot be read).
  std::string read(const std::string& name) const;
  // Writes the bytes to a file of the directory.
  void write(const std::string& name, const std::string& bytes) const;

 private:
  TempDir dir_;
  std::string previous_;
  bool ok_ = false;
};

}  // namespace tvrtest
