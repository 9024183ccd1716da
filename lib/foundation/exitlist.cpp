/*
 * Collects handlers in one list per stage and runs the lists in ascending stage order at process
 * exit.
 */
#include "foundation/exitlist.h"

#include <cstdlib>
#include <vector>

namespace {
std::vector<void (*)()>& stage_list(int stage) {
  static std::vector<void (*)()> lists[EXIT_STAGE_COUNT];
  return lists[stage];
}
bool installed = false;

void run_all() {
  for (int s = 0; s < EXIT_STAGE_COUNT; ++s) {
    auto& list = stage_list(s);
    // Later registrations first within a stage, as atexit would.
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
    list.clear();
  }
}
}  // namespace

void exit_register(ExitStage stage, void (*handler)()) {
  // This call constructs the static lists before std::atexit is reached, so at exit they are
  // destroyed only after run_all.
  auto& list = stage_list(stage);
  for (auto h : list)
    if (h == handler) return;
  list.push_back(handler);
  if (!installed) {
    installed = true;
    std::atexit(run_all);
  }
}
