// Running program binaries for tests.

#include "tests/support/progrunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace tvrtest {

// The child's streams go through files in a scratch directory, not pipes, so a program that prints
// a lot cannot block while the parent waits. When the setup or the fork fails, the result keeps
// its defaults: exited false and exit_code -1.
RunResult run_program(const RunRequest& request) {
  RunResult result;
  TempDir scratch("progrun");
  if (scratch.path().empty()) return result;
  const std::string in = scratch.file("stdin"), out = scratch.file("stdout"), err = scratch.file("stderr");
  if (!write_file(in, request.input)) return result;

  std::vector<std::string> argv_text;
  argv_text.push_back(request.program);
  for (const std::string& a : request.args) argv_text.push_back(a);
  // These pointers lead into the strings of argv_text, so that vector must be complete before they
  // are taken and must not change until execv.
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Empties the stdio buffers before the fork, so the child does not start with copies of pending
  // output.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // Child: only async-signal-safe work would be strictly right here; the
    // test process is single-threaded, so the plain calls are safe enough.
    const int fin = open(in.c_str(), O_RDONLY);
    const int fout = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int ferr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves with 127 when a file, the directory or execv fails. The caller then sees
    // exited true and exit_code 127, the same as for a program that itself returns 127.
    if (fin < 0 || fout < 0 || ferr < 0) _exit(127);
    dup2(fin, 0);
    dup2(fout, 1);
    dup2(ferr, 2);
    close(fin);
    close(fout);
    close(ferr);
    // The directory changes before execv, so a relative program path is looked up from cwd.
    if (!request.cwd.empty() && chdir(request.cwd.c_str()) != 0) _exit(127);
    for (const auto& kv : request.set_env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    // Removal comes after setting, so a name in both lists ends up unset.
    for (const std::string& name : request.unset_env) unsetenv(name.c_str());
    execv(request.program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR only means waiting again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A child killed by signal 9 gives -9, and exited stays false.
    result.exit_code = -WTERMSIG(status);
  }
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  RunRequest r;
  r.program = program;
  r.args = args;
  r.cwd = cwd;
  return run_program(r);
}

}  // namespace tvrtest
