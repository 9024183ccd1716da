/*
 * Runs a scenario in a forked child whose directory refuses writes, and hands its result back
 * through the exit status. The constructor settles between mount and size limit, and mounted_
 * carries that choice to run_full and the destructor. On a mount, the parent writes the filler
 * before the fork and unlinks it after the wait, so the object can be used for another run.
 */
#include "tests/support/fulldisk.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvrtest {
namespace {

constexpr const char* kFiller = ".filler";

// Writes a filler file until the file system refuses another byte.
void fill(const std::string& dir) {
  std::string name = dir + "/" + kFiller;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  static char block[4096];
  // Whole blocks go in first; a short or failed write ends this loop, and single bytes then use up
  // what is left.
  while (::write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {
  }
  while (::write(fd, block, 1) == 1) {
  }
  ::close(fd);
}

}  // namespace

FullDisk::FullDisk() {
  char tmpl[] = "/tmp/tvrfull-XXXXXX";
  if (!::mkdtemp(tmpl)) return;
  path_ = tmpl;
  // 256 KiB: room for a workzone's few small files, filled before each run.
  if (::geteuid() == 0 &&
      ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0)
    mounted_ = true;
}

FullDisk::~FullDisk() {
  if (path_.empty()) return;
  if (mounted_ && ::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int FullDisk::run_full(const std::function<int()>& fn, unsigned timeout_seconds) {
  if (path_.empty()) return -1;
  if (mounted_) fill(path_);
  // Text still buffered at the fork would be written twice, since the child flushes its own copy
  // too.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::alarm(timeout_seconds);
    if (!mounted_) {
      std::signal(SIGXFSZ, SIG_IGN);  // a refused write fails with EFBIG instead
      struct rlimit lim{0, 0};
      if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(250);
    }
    int r = fn();
    std::fflush(nullptr);
    ::_exit(r & 0xff);
  }
  int ws = 0;
  while (::waitpid(pid, &ws, 0) < 0) {
  }
  if (mounted_) ::unlink((path_ + "/" + kFiller).c_str());
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

}  // namespace tvrtest
