/*
 * Forks a child per trial that rewrites the file until SIGKILL stops it at a random point, then
 * inspects what is left. The child is reaped before the directory is swept and whole() is asked,
 * so nothing is still writing during the checks. A failed fork ends the run early, and the
 * report's trials then holds the number completed.
 */
#include "tests/support/killtrials.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace tvrtest {
namespace {

// Removes the temporaries of killed writers of file; returns how many there were.
int sweep_temporaries(const std::filesystem::path& file) {
  const std::string prefix = "." + file.filename().string() + ".";
  int found = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path(), ec)) {
    const std::string n = e.path().filename().string();
    // For a file named a.par the prefix is ".a.par."; the size test demands something between
    // prefix and ending, so ".a.par.tmp", where they share a dot, does not match.
    if (n.size() > prefix.size() + 4 && n.compare(0, prefix.size(), prefix) == 0 &&
        n.compare(n.size() - 4, 4, ".tmp") == 0) {
      ++found;
      std::filesystem::remove(e.path(), ec);
    }
  }
  return found;
}

}  // namespace

KillReport kill_trials(int trials, const std::string& file,
                       const std::function<void(int round)>& write_once,
                       const std::function<bool(std::string* why)>& whole,
                       unsigned max_delay_us) {
  KillReport r;
  std::mt19937 rng(20261226u);
  std::uniform_int_distribution<unsigned> delay(0, max_delay_us);
  for (int t = 0; t < trials; ++t) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      for (int round = 1;; ++round) write_once(round);
    }
    ::usleep(delay(rng));
    ::kill(pid, SIGKILL);
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0) {
    }
    ++r.trials;
    if (sweep_temporaries(file) > 0) ++r.mid_write;
    std::string why;
    if (!whole(&why)) {
      if (r.broken++ == 0) r.first_failure = "trial " + std::to_string(t) + ": " + why;
    }
  }
  return r;
}

}  // namespace tvrtest
