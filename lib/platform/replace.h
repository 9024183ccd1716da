// Whole-file replacement. A file that is written from scratch gets its new
// content in a fresh temporary file of the same directory, which is renamed
// over the file only once it is complete and closed. A reader, or the next
// run after a writer was killed or met a full disk, sees the old file or the
// new one, never a cut one.
//
//   platform::Replacement r;
//   int fd = platform::create_replacement("zone/outil3.par", &r);
//   ... write to fd, close it; on any failure discard_replacement(r) ...
//   int err = platform::commit_replacement(r);   // 0: the new file is in place
//
// A writer that is killed leaves its temporary behind: a hidden file named
// ".<name>.<pid>-<n>.tmp" beside the target.
#pragma once

#include <string>

namespace platform {

struct Replacement {
  std::string target;  // the file replaced (a symbolic link is followed)
  std::string temp;    // the temporary holding the new content
};

// Creates the temporary beside path (exclusively; with the old file's
// permission bits when there is one, else 0666 less the umask). Returns its
// descriptor (close-on-exec), or -1 with errno set; r is then empty.
int create_replacement(const char* path, Replacement* r);

// Renames the temporary over the target. 0 when the new file is in place;
// else the errno value, the temporary removed and the old file untouched.
int commit_replacement(const Replacement& r);

// Removes the temporary (the old file stays as it was).
void discard_replacement(const Replacement& r);

}  // namespace platform
