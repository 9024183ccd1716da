/*
 * Starts programs through a replaceable function pointer: start_program calls what the seam holds,
 * at first system_start; spawn_seam lets a caller swap it, and system_spawn_seam keeps the value
 * to restore.
 */
#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cstring>

extern char** environ;

namespace platform {
namespace {

int system_start(const std::string& path, const std::vector<std::string>& argv,
                 std::string* reason) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to argv's own strings, so argv must stay unchanged until posix_spawn
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child gets default signal dispositions and this process's environment.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal would otherwise stay ignored across exec.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without these flags posix_spawn disregards both sets.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  int err = posix_spawn(&pid, path.c_str(), nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0 && reason != nullptr) *reason = std::strerror(err);
  return err;
}

const SpawnSeam kSystem{system_start};
SpawnSeam g_seam = kSystem;

}  // namespace

SpawnSeam& spawn_seam() { return g_seam; }
const SpawnSeam& system_spawn_seam() { return kSystem; }

}  // namespace platform
