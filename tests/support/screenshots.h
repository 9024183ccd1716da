// Where the windowed tests leave their screenshots: <build>/screenshots,
// made when missing. Built into the tests (it takes the build folder from
// the test's TVR_BINARY_DIR).
#pragma once

#include <filesystem>
#include <string>

namespace tvrtest {

// The path of the screenshot `name`.png.
inline std::string shot_path(const std::string& name) {
  const std::filesystem::path shots = std::filesystem::path(TVR_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  return (shots / (name + ".png")).string();
}

}  // namespace tvrtest
