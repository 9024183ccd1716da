// Whole-file helpers of the tests.
#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tvrtest {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffered bytes, so an error that shows up at the flush
  // also gives false.
  out.close();
  return static_cast<bool>(out);
}

bool path_exists(const std::string& path) {
  // With an error code the query does not throw; a path that cannot be examined counts as absent.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void put_file(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  write_file(path.string(), bytes);
}

void redirect_stdout(const std::string& path) {
  // Text buffered so far goes to the old output, not into the file. A failed reopen aborts the
  // process.
  std::fflush(stdout);
  if (!std::freopen(path.c_str(), "wb", stdout)) std::abort();
}

}  // namespace tvrtest
