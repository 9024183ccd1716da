// Writers killed at random moments: a child process writes a file again and
// again (write_once(round) for round = 1, 2, ...) and is killed with SIGKILL
// after a random delay; after each kill, whole() must find the file whole
// (the old content or a new one, never a cut one).
//
//   KillReport r = tvrtest::kill_trials(50, file, [&](int round) { ... }, [&] { ... });
//   EXPECT_EQ(r.broken, 0) << r.first_failure;
#pragma once

#include <functional>
#include <string>

namespace tvrtest {

struct KillReport {
  int trials = 0;
  int broken = 0;         // kills after which whole() failed
  int mid_write = 0;      // kills that left a writer's temporary behind
  std::string first_failure;
};

// file: the file written (its directory is searched for the hidden
// temporaries ".<name>.*.tmp" that killed writers leave; they are counted
// and removed after each trial). The delays are drawn from 0 to
// max_delay_us with a fixed seed, so a run can be repeated.
KillReport kill_trials(int trials, const std::string& file,
                       const std::function<void(int round)>& write_once,
                       const std::function<bool(std::string* why)>& whole,
                       unsigned max_delay_us = 3000);

}  // namespace tvrtest
