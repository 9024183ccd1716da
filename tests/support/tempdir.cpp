// Scratch directories of the tests.
#include "tests/support/tempdir.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace tvrtest {

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp fills in the X's inside the buffer it is given, hence the writable, zero-terminated
  // copy. When it fails, path_ stays empty and the destructor removes nothing.
  if (::mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tvrtest
