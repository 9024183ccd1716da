/*
 * Forks an X server that reports its display number through a pipe, and measures windows by
 * running command-line image tools through a shell. The constructor blocks until the number has
 * arrived or the wait ends; the destructor stops the child. A failure shows as an empty name or a
 * Screenshot of size zero, so callers test ok().
 */
#include "tests/support/xdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace tvrtest {

XDisplay::XDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid_ == 0) {
    close(fds[0]);
    if (fds[1] != 3) {
      dup2(fds[1], 3);
      close(fds[1]);
    }
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (null > 3) close(null);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end: if the child exits early, for example with 127 because
  // exec failed, the read below then gets end of file instead of waiting out the poll.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The limit of 10000 ms starts anew for each character.
  while (poll(&p, 1, 10000) > 0) {
    char c;
    ssize_t n = read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

XDisplay::~XDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }
}

Screenshot read_ppm(const std::string& path) {
  Screenshot s;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || w <= 0 || h <= 0 || max != 255) return s;
  // Skips the single whitespace byte that ends the header, so that the pixels start at the right
  // byte.
  in.get();
  std::string px(static_cast<std::size_t>(w) * h * 3, '\0');
  if (!in.read(px.data(), static_cast<std::streamsize>(px.size()))) return s;
  std::set<unsigned> colours;
  for (std::size_t i = 0; i + 2 < px.size() && colours.size() < 1000; i += 3)
    colours.insert((static_cast<unsigned char>(px[i]) << 16) |
                   (static_cast<unsigned char>(px[i + 1]) << 8) |
                   static_cast<unsigned char>(px[i + 2]));
  s.width = w;
  s.height = h;
  s.colours = static_cast<int>(colours.size());
  return s;
}

Screenshot screenshot(unsigned long window, const std::string& png_path) {
  const std::string ppm = png_path + ".ppm";
  std::ostringstream cmd;
  cmd << "xwd -silent -id " << window << " | xwdtopnm > '" << ppm << "' 2>/dev/null && pnmtopng '"
      << ppm << "' > '" << png_path << "' 2>/dev/null";
  if (std::system(cmd.str().c_str()) != 0) return {};
  Screenshot s = read_ppm(ppm);
  std::remove(ppm.c_str());
  return s;
}

}  // namespace tvrtest
