/*
 * Puts a file's new content in place with a single rename. create_replacement resolves the target,
 * opens a temporary beside it and records both paths in Replacement; the caller fills and closes
 * the descriptor, then hands the same Replacement to commit_replacement or discard_replacement.
 */
#include "platform/replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {
namespace {

// Grows with each attempt, so replacements of one target open at the same time in this process get
// different names.
unsigned g_serial = 0;

// The file a write through path would change: symbolic links followed, so
// that replacing keeps the link and changes the file it names.
std::string effective_target(const char* path) {
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path, resolved)) return resolved;
  }
  return path;
}

}  // namespace

int create_replacement(const char* path, Replacement* r) {
  *r = Replacement();
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  std::string target = effective_target(path);
  // "zone/a.par" splits into "zone/" and "a.par"; a trailing slash leaves the base empty.
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) {
    errno = EISDIR;
    return -1;
  }
  struct stat old;
  bool had_old = ::stat(target.c_str(), &old) == 0;
  if (had_old && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + "." + base + "." + std::to_string(process_id()) + "-" +
                       std::to_string(++g_serial) + ".tmp";
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // a leftover of an earlier process with our id
      return -1;
    }
    // The umask cut the bits given to open; fchmod is not subject to it.
    if (had_old) (void)::fchmod(fd, old.st_mode & 07777);
    r->target = std::move(target);
    r->temp = std::move(temp);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int commit_replacement(const Replacement& r) {
  if (::rename(r.temp.c_str(), r.target.c_str()) == 0) return 0;
  // Kept because unlink may change errno.
  int err = errno;
  ::unlink(r.temp.c_str());
  return err;
}

void discard_replacement(const Replacement& r) {
  if (!r.temp.empty()) ::unlink(r.temp.c_str());
}

}  // namespace platform
