// Starting another program: posix_spawn with an argument vector, never a
// shell, the environment of this process inherited, no wait. Tests replace
// the seam to see what would be started.
//
//   std::string why;
//   if (platform::start_program("/opt/tvr/exe/zrough", {"/opt/tvr/exe/zrough", "-z/work/z1"}, &why) != 0)
//     report("Could not start '%s': %s", path, why);
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SpawnSeam {
  // Starts path with argv (argv[0] included); 0 when started, else the
  // errno value, with its text in *reason when reason is given.
  int (*start)(const std::string& path, const std::vector<std::string>& argv,
               std::string* reason);
};

SpawnSeam& spawn_seam();
const SpawnSeam& system_spawn_seam();

inline int start_program(const std::string& path, const std::vector<std::string>& argv,
                         std::string* reason = nullptr) {
  return spawn_seam().start(path, argv, reason);
}

}  // namespace platform
