// Runs the question program once on the scripted kit, as the program itself
// runs once per process (its text table lasts the process).
//
//   yesnobox_script [options...] < script
//
// Standard input is the script; standard output gets the script's dumps and
// notes, standard error its mistakes; the exit code is the program's.
// TVRTEST_NOW (seconds since the epoch), when set, fixes the platform clock.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/common/winmode.h"
#include "gui/yesnobox/question.h"
#include "platform/platform.h"
#include "tests/support/scriptkit.h"

namespace {
std::int64_t g_now = 0;
std::int64_t fixed_now() { return g_now; }
}  // namespace

int main(int argc, char** argv) {
  windowed_library_mode(false);
  if (const char* now = std::getenv("TVRTEST_NOW")) {
    g_now = std::strtoll(now, nullptr, 10);
    platform::seam().now_seconds = fixed_now;
  }
  std::string script((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<std::string> args{"yesnobox"};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  int code;
  {
    tvrtest::ScriptedApp run(args, script);
    code = QuestionMain(run.app());
    std::cout << run.output();
    for (const std::string& e : run.errors()) std::cerr << e << "\n";
  }
  return code;
}
