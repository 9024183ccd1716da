// Scratch current directory for tests.

#include "tests/support/workdir.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace tvrtest {

WorkDir::WorkDir(const std::string& prefix) : dir_(prefix) {
  std::vector<char> buf(8192);
  if (getcwd(buf.data(), buf.size()) != nullptr) previous_ = buf.data();
  // The order of the tests matters: the current directory changes only once the scratch directory
  // exists and the way back is known, so the destructor can rely on previous_ whenever ok_ is
  // true.
  ok_ = !dir_.path().empty() && !previous_.empty() && chdir(dir_.path().c_str()) == 0;
}

WorkDir::~WorkDir() {
  // This runs before dir_ is destroyed, so the process has left the scratch directory when it is
  // removed.
  if (ok_ && chdir(previous_.c_str()) != 0) {
    // Nothing to do: the scratch directory goes all the same.
  }
}

std::string WorkDir::read(const std::string& name) const {
  std::ifstream in(dir_.file(name), std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WorkDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir_.file(name), std::ios::binary);
  out << bytes;
}

}  // namespace tvrtest
