// The launcher on the scripted kit, one run per process (the runner
// zonelaunch_script): where workzone.dat is kept, an accepted workzone
// recorded, published and started, Cancel, a missing or unstartable
// program, and a real start that the launcher does not wait for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/tempdir.h"
#include "tests/support/zonehome.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a zone home of its own in a temporary directory and runs the launcher as a child
// process. The tests then judge it by its exit code, its output and the files it left behind.
class Launch : public ::testing::Test {
 protected:
  Launch() : dir_("zonelaunch") {
    root_ = dir_.path();
    tvrtest::make_zone_home(root_);
    fs::create_directories(root_ + "/zones/Big Zone");
    tvrtest::write_file(root_ + "/exe/fake", "#!/bin/sh\nexit 0\n");
    // Without the execute bit the script could not be started as a program; the noexec case
    // further down relies on just that.
    chmod((root_ + "/exe/fake").c_str(), 0755);
  }

  // Runs the scripted launcher with the zones directory as its working directory, so a typed
  // "zone1" becomes <root>/zones/zone1. The script goes in on standard input; vars adds to the
  // environment for one run.
  tvrtest::RunResult launch(const std::vector<std::string>& args, const std::string& script,
                            std::vector<std::pair<std::string, std::string>> vars = {},
                            bool spawn = false) {
    tvrtest::RunRequest r;
    r.program = tvrtest::program_path("zonelaunch_script");
    r.args = args;
    r.input = script;
    r.cwd = root_ + "/zones";
    r.set_env = {{"TVRHOME", root_ + "/home"}, {"EXEPATH", root_ + "/exe"}, {"TVRLANG", "en"}};
    // Unless spawn is set, the run only reports the start in a "start:" line, which the tests
    // compare, instead of starting the program.
    if (!spawn) r.set_env.emplace_back("TVRTEST_NOSPAWN", "1");
    for (auto& v : vars) r.set_env.push_back(v);
    // Variables of the developer's own session would move the record elsewhere or change the
    // start, so each of these is removed unless the test sets it.
    for (const char* name : {"TVRUSER", "TVRUSERS", "TVRGROUP", "TVRGROUPS", "TVRHOST", "TVRHOSTS",
                             "TVRZONE", "ENHANCEDSO", "BLOCKDSO"}) {
      bool set = false;
      // A variable given with an empty value counts as set and stays in the environment; the
      // "empty user" case needs this, as empty and unset are different inputs.
      for (auto& v : vars) set = set || v.first == name;
      if (!set) r.unset_env.emplace_back(name);
    }
    return tvrtest::run_program(r);
  }

  // The lines of the output that start with the prefix.
  static std::string lines(const std::string& out, const std::string& prefix) {
    std::string got;
    std::size_t at = 0;
    while (at < out.size()) {
      std::size_t end = out.find('\n', at);
      // A last line without a newline still counts; it runs to the end of the text and gets its
      // newline when it is added to the result.
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(at, end - at);
      // Searching backwards from position 0 can only match at the start of the line, so this is a
      // plain prefix test.
      if (line.rfind(prefix, 0) == 0) got += line + "\n";
      at = end + 1;
    }
    return got;
  }

  tvrtest::TempDir dir_;
  std::string root_;
};

// Types a name relative to the zones directory, confirms it with Enter and accepts with OK.
const char* kAccept = "type zone1\nkey Enter\nclick OK\n";

// Runs the same accepted choice under different level variables and checks which directory
// receives workzone.dat. The user level comes before the group; an empty user passes on to the
// group, but a user without TVRUSERS goes to tvrconf even though the group is complete.
TEST_F(Launch, WhereTheChoiceIsRecorded) {
  const std::string r = root_;
  fs::create_directories(r + "/users/ann");
  fs::create_directories(r + "/groups/cam");
  fs::create_directories(r + "/hosts/mill");
  fs::create_directories(r + "/home/client/tvrconf");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> vars;
    std::string file;  // where workzone.dat is written
  };
  const Case cases[] = {
      {"no level", {}, r + "/home/client/instsite/workzone.dat"},
      {"user", {{"TVRUSER", "ann"}, {"TVRUSERS", r + "/users"}, {"TVRGROUP", "cam"},
                {"TVRGROUPS", r + "/groups"}},
       r + "/users/ann/workzone.dat"},
      {"empty user: the group", {{"TVRUSER", ""}, {"TVRUSERS", r + "/users"}, {"TVRGROUP", "cam"},
                                 {"TVRGROUPS", r + "/groups"}},
       r + "/groups/cam/workzone.dat"},
      {"host", {{"TVRHOST", "mill"}, {"TVRHOSTS", r + "/hosts"}}, r + "/hosts/mill/workzone.dat"},
      {"user without TVRUSERS: tvrconf, the group not tried",
       {{"TVRUSER", "ann"}, {"TVRGROUP", "cam"}, {"TVRGROUPS", r + "/groups"}},
       r + "/home/client/tvrconf/workzone.dat"},
  };
  for (const Case& c : cases) {
    // Records of earlier cases go first, so a match below proves that this run wrote the file.
    for (const char* f : {"/home/client/instsite/workzone.dat", "/users/ann/workzone.dat",
                          "/groups/cam/workzone.dat", "/hosts/mill/workzone.dat"})
      fs::remove(r + f);
    // The old record is there in every case: "no level" must still choose instsite, and the last
    // case must replace the old text rather than add to it.
    tvrtest::write_file(r + "/home/client/tvrconf/workzone.dat", "old\n");
    tvrtest::RunResult res = launch({"fake"}, kAccept, c.vars);
    EXPECT_EQ(res.exit_code, 0) << c.name << res.err;
    EXPECT_EQ(tvrtest::read_file(c.file), r + "/zones/zone1\n") << c.name;
    // The first part is the program to start; the brackets hold its arguments, beginning with the
    // program's own path.
    EXPECT_EQ(lines(res.out, "start:"),
              "start: " + r + "/exe/fake [" + r + "/exe/fake] [-z" + r + "/zones/zone1]\n")
        << c.name;
    EXPECT_EQ(lines(res.out, "TVRZONE="), "TVRZONE=" + r + "/zones/zone1\n") << c.name;
  }

  // No usable location: the text on standard error, -1, no window.
  const char* text =
      "Could not find or access 'workzone.dat' file in your '?CFG' TALVOR configuration path, "
      "check your TVRHOME variable setting and $TVRHOME/client/tvrconf directory write "
      "permissions.";
  // The same user without TVRUSERS succeeded above while this file existed; with the file gone the
  // fallback to tvrconf fails as well.
  fs::remove(r + "/home/client/tvrconf/workzone.dat");
  tvrtest::RunResult res = launch({"fake"}, "dump\n", {{"TVRUSER", "ann"}});
  // (the first line is the name expansion's own warning)
  EXPECT_EQ(res.exit_code, 255);
  EXPECT_EQ(res.err, std::string("Undefined variable : '$TVRUSERS'\n") + text);
  // The script asks for a dump, so its absence shows that the launcher gave up before the script
  // got to run.
  EXPECT_EQ(res.out.find("== dump"), std::string::npos);
  // Something of the right name now exists but cannot be written as a file, and this must end in
  // the same error as no file at all.
  fs::create_directories(r + "/home/client/tvrconf/workzone.dat");  // a directory
  res = launch({"fake"}, "dump\n", {{"TVRUSER", "ann"}});
  EXPECT_EQ(res.exit_code, 255);
  EXPECT_EQ(res.err, std::string("Undefined variable : '$TVRUSERS'\n") + text);
}

TEST_F(Launch, AcceptCancelAndErrors) {
  const std::string dat = root_ + "/home/client/instsite/workzone.dat";
  // A name with a blank, kept whole in one argument.
  tvrtest::RunResult res = launch({"fake", "title", "zone"}, "type Big Zone\nkey Enter\nclick OK\n");
  EXPECT_EQ(res.exit_code, 0);
  EXPECT_EQ(tvrtest::read_file(dat), root_ + "/zones/Big Zone\n");
  // The extra words "title" and "zone" are not handed on; the started program gets its own path
  // and the -z argument only.
  EXPECT_EQ(lines(res.out, "start:"), "start: " + root_ + "/exe/fake [" + root_ + "/exe/fake] [-z" +
                                          root_ + "/zones/Big Zone]\n");
  // The checks for an absent record below mean something only if this run's record is gone.
  fs::remove(dat);

  // Cancel: nothing written, nothing started.
  res = launch({"fake"}, "type zone1\nkey Enter\nclick Cancel\n");
  EXPECT_EQ(res.exit_code, 255);
  EXPECT_FALSE(tvrtest::path_exists(dat));
  EXPECT_EQ(lines(res.out, "start:"), "");
  // Cancel must also leave the environment alone: TVRZONE is still unset, not set to an empty
  // value.
  EXPECT_EQ(lines(res.out, "TVRZONE="), "TVRZONE=(unset)\n");
  // The window's close command is a Cancel too.
  res = launch({"fake"}, "close\n");
  EXPECT_EQ(res.exit_code, 255);
  EXPECT_FALSE(tvrtest::path_exists(dat));

  // A refused answer: the box, the chooser stays and can still be cancelled.
  res = launch({"fake"}, "type zonex\nclick OK\ndump\nack\nclick Cancel\n");
  EXPECT_EQ(res.exit_code, 255);
  // One box and no more, and it names the full path although only "zonex" was typed.
  EXPECT_EQ(lines(res.out, "log: box"),
            "log: box \"Error\": '" + root_ + "/zones/zonex' - this directory does not exist\n");

  // A missing program: the box over the chooser, then -1.
  res = launch({"nosuch"}, "dump\nack\n");
  EXPECT_EQ(res.exit_code, 255);
  EXPECT_EQ(lines(res.out, "MessageWindow").rfind("MessageWindow \"Error\"", 0), 0u) << res.out;
  // The newline in front makes the match begin a line of the dump, so the chooser is still listed
  // while the box is up.
  EXPECT_NE(res.out.find("\nDIRECTORY_SERVICE \"Choose a workzone directory\""), std::string::npos);
  // Searched in the whole output, because the message runs over two lines and lines() would return
  // only the first.
  EXPECT_NE(res.out.find("log: box \"Error\": Executable file 'nosuch' not found.\n"
                         " Check your ?EXE environment variable setting\n"),
            std::string::npos)
      << res.out;
  EXPECT_FALSE(tvrtest::path_exists(dat));
}

// The started program blocks on a named pipe until the test writes to it. If the launcher waited
// for its child, launch() could not return here, as the gate opens only afterwards.
TEST_F(Launch, ARealStartIsNotWaitedFor) {
  const std::string prog = root_ + "/exe/blocker";
  const std::string fifo = root_ + "/gate";
  const std::string ran = root_ + "/ran";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The program first lets go of the launcher's output streams, so that nobody reading them has to
  // wait for it. It writes its findings to a .part file and renames that only after the gate, so
  // the final name appears both late and complete.
  tvrtest::write_file(prog, "#!/bin/sh\nexec >/dev/null 2>&1 </dev/null\n"
                            "printf '%s|%s|%s\\n' \"$#\" \"$1\" \"$TVRZONE\" > '" + ran + ".part'\n"
                            "read x < '" + fifo + "'\nmv '" + ran + ".part' '" + ran + "'\n");
  chmod(prog.c_str(), 0755);
  tvrtest::RunResult res = launch({"blocker"}, "type Big Zone\nkey Enter\nclick OK\n", {}, true);
  EXPECT_EQ(res.exit_code, 0) << res.err;
  EXPECT_FALSE(tvrtest::path_exists(ran));  // still blocked: the launcher did not wait
  // Let it go.
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    // A non-blocking open for writing fails until a reader has the pipe open, so it is tried for
    // about 5 seconds (100 times 50 ms). A blocking open would hang for good if the program had
    // never started.
    fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(fd, 0) << "the program never opened its gate";
  // The newline matters: the program's read takes a whole line.
  ASSERT_EQ(write(fd, "go\n", 3), 3);
  close(fd);
  // The rename happens in another process, so it is polled for, again about 5 seconds at most.
  for (int i = 0; i < 100 && !tvrtest::path_exists(ran); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The leading 1 is the program's argument count: the blank in "Big Zone" did not split the path
  // in two.
  EXPECT_EQ(tvrtest::read_file(ran), "1|-z" + root_ + "/zones/Big Zone|" + root_ + "/zones/Big Zone\n");

  // A program that cannot be started: the error, -1; the record stays written.
  const std::string dead = root_ + "/exe/noexec";
  tvrtest::write_file(dead, "#!/bin/sh\n");
  // Readable but not executable: the file is found, unlike "nosuch" above, and only starting it
  // fails.
  chmod(dead.c_str(), 0644);
  res = launch({"noexec"}, "type zone1\nkey Enter\nclick OK\ndump\nack\n", {}, true);
  EXPECT_EQ(res.exit_code, 255);
  EXPECT_NE(res.out.find("log: box \"Error\": Could not start '" + dead + "': Permission denied\n"),
            std::string::npos)
      << res.out;
  // The earlier run left "Big Zone" here, so finding zone1 proves that the record is written
  // before the start is tried.
  EXPECT_EQ(tvrtest::read_file(root_ + "/home/client/instsite/workzone.dat"),
            root_ + "/zones/zone1\n");
}

}  // namespace
