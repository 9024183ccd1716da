// Runs the launcher once on the scripted kit (the chooser moves the current
// directory and the module state lasts a process).
//
//   zonelaunch_script [program [title [workzone]]] < script
//
// Standard output: the script's dumps and notes, then "start: ARGV..." for
// a start when TVRTEST_NOSPAWN is set (nothing is started then), and
// "TVRZONE=..." as the launcher left it. The exit code is the launcher's.
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/common/winmode.h"
#include "gui/zonelaunch/launcher.h"
#include "platform/spawn.h"
#include "tests/support/scriptkit.h"

namespace {
std::vector<std::string> g_started;
int fake_start(const std::string& path, const std::vector<std::string>& argv, std::string*) {
  g_started.push_back(path);
  for (const std::string& a : argv) g_started.push_back("[" + a + "]");
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  windowed_library_mode(true);
  if (std::getenv("TVRTEST_NOSPAWN") != nullptr) platform::spawn_seam().start = fake_start;
  std::string script((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<std::string> args{"zonelaunch"};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  int code;
  {
    tvrtest::ScriptedApp run(args, script);
    code = LauncherMain(run.app());
    std::cout << run.output();
    for (const std::string& e : run.errors()) std::cerr << e << "\n";
  }
  if (!g_started.empty()) {
    std::cout << "start:";
    for (const std::string& s : g_started) std::cout << " " << s;
    std::cout << "\n";
  }
  const char* zone = std::getenv("TVRZONE");
  std::cout << "TVRZONE=" << (zone != nullptr ? zone : "(unset)") << "\n";
  return code;
}
