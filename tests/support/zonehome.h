// The folders a zonelaunch test runs in, below one root: the home tree with
// the installed environ.cfg and English texts, an empty instsite folder, a
// program folder and a zones folder holding zone1. Built into the tests
// (it takes the source folder from the test's TVR_SOURCE_DIR).
//
//   tvrtest::make_zone_home(root);   // then TVRHOME=root/home, EXEPATH=root/exe
#pragma once

#include <filesystem>
#include <string>

namespace tvrtest {

inline void make_zone_home(const std::string& root) {
  namespace fs = std::filesystem;
  fs::create_directories(root + "/home/config");
  fs::create_directories(root + "/home/txt");
  fs::create_directories(root + "/home/client/instsite");
  fs::create_directories(root + "/exe");
  fs::create_directories(root + "/zones/zone1");
  fs::copy_file(TVR_SOURCE_DIR "/install/config/environ.cfg", root + "/home/config/environ.cfg");
  fs::copy_file(TVR_SOURCE_DIR "/install/txt/tvrdso.en", root + "/home/txt/tvrdso.en");
}

}  // namespace tvrtest
