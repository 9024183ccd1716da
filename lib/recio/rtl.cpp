// Stop, pause and command-line access of the record I/O layer.
#include "recio/rtl.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recio/unitstate.h"

namespace recio {

namespace {
int g_argc = 0;
char** g_argv = nullptr;
}  // namespace

void stop(const char* text) { stop(std::string_view(text ? text : "Stop - Program terminated.")); }

void stop(std::string_view text) {
  end_console_line();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::exit(0);
}

void pause() {
  char* line = nullptr;
  size_t cap = 0;
  for (;;) {
    end_console_line();
    std::fputs("Pause - Please enter a blank line (to continue) or a DOS command.\n", stdout);
    std::fflush(stdout);
    ssize_t n = getline(&line, &cap, stdin);
    if (n < 0) {
      clearerr(stdin);
      break;  // end of input continues
    }
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    bool blank = true;
    for (ssize_t i = 0; i < n; ++i)
      if (line[i] != ' ' && line[i] != '\t') blank = false;
    if (blank) break;
    // Only an operator at a terminal may have a command run; a line that
    // comes from a file or a pipe is ignored.
    if (!isatty(STDIN_FILENO)) break;
    pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", line, (char*)nullptr);
      _exit(127);
    }
    if (pid > 0) {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  std::free(line);
}

void init_args(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

int arg_count() { return g_argc > 0 ? g_argc - 1 : 0; }

int get_arg(int n, char* field, int len) {
  if (len > 0) std::memset(field, ' ', len);
  if (n < 0 || n >= g_argc || !g_argv || !g_argv[n]) return -1;
  int full = (int)std::strlen(g_argv[n]);
  int k = full < len ? full : len;
  if (k > 0) std::memcpy(field, g_argv[n], k);
  return full;
}

}  // namespace recio
