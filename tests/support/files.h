// Whole-file helpers of the tests (binary: bytes as they are) and the
// redirection of standard output in the child of a death test.
#pragma once

#include <filesystem>
#include <string>

namespace tvrtest {

// The whole file, "" when it cannot be read.
std::string read_file(const std::string& path);
// Writes the whole file (replacing it); false when it cannot be written.
bool write_file(const std::string& path, const std::string& bytes);
bool path_exists(const std::string& path);

// As write_file, making the file's directories first.
void put_file(const std::filesystem::path& path, const std::string& bytes);
inline std::string get_file(const std::filesystem::path& path) { return read_file(path.string()); }

// Sends standard output (C stream and file descriptor 1) to a file; for the
// child of a death test whose console text is to be checked afterwards.
void redirect_stdout(const std::string& path);

}  // namespace tvrtest
