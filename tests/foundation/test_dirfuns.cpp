// Wildcard matching, directory lists, existence and directory creation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/malloc.h"
#include "tests/support/tempdir.h"

namespace {

// A nonzero exact makes upper and lower case differ. Null texts are allowed and, as the table
// shows, match.
struct Match {
  const char* pattern;
  const char* name;
  int exact;
  int want;
};

TEST(Wildmatch, Table) {
  // With many stars and no "b" to find, a matcher that retries every split of the 60 letters would
  // practically never end.
  const std::string many_a(60, 'a');
  const Match cases[] = {
      {"a*c", "ABC", 0, 1},
      {"a*c", "ABC", 1, 0},
      {"a*c", "abc", 1, 1},
      {"*", "", 0, 1},
      {"", "", 0, 1},
      {"", "a", 0, 0},
      {"?", "", 0, 0},
      {"a?c", "aXc", 1, 1},
      {"a?c", "ac", 0, 0},
      {"*.txt", "x.TXT", 0, 1},
      {"*.txt", "x.txt.bak", 0, 0},
      {"*x", "abxcx", 0, 1},      // the last "x" must close the match
      {"a*b*c", "aXbYbZc", 0, 1},
      {"a*b*c", "aXbYbZ", 0, 0},
      {"ab**", "ab", 0, 1},
      {"*?", "", 0, 0},
      {"#1", "#1", 0, 1},         // "#" is an ordinary character here
      {"#1", "21", 0, 0},
      {"*a*a*a*b", many_a.c_str(), 0, 0},
      {"*a*a*a*a*a*a*a*a*a*b", many_a.c_str(), 0, 0},
      {nullptr, "x", 0, 1},
      {"x", nullptr, 0, 1},
  };
  for (const Match& c : cases)
    EXPECT_EQ(wildmatch(c.pattern, c.name, c.exact), c.want)
        << (c.pattern ? c.pattern : "(null)") << " / " << (c.name ? c.name : "(null)") << " / "
        << c.exact;
}

// In this mode "#" stands for one or more digits and "##" for a plain "#". The setting outlasts
// the call, so the previous value is kept and put back at the end.
TEST(Wildmatch, OlderMatcherTakesDigitRuns) {
  const int before = wildmatch_digit_runs(1);
  EXPECT_EQ(before, 0);
  const Match cases[] = {
      {"outil#.res", "outil12.res", 0, 1},
      {"outil#.res", "outil.res", 0, 0},
      {"outil#.res", "outil1x.res", 0, 0},
      {"#1", "121", 0, 1},        // the run gives back its last digit
      {"#", "", 0, 0},
      {"a##b", "a#b", 0, 1},
      {"a##b", "a1b", 0, 0},
      {"###", "#7", 0, 1},        // "##" then "#"
      {"*#", "ab9", 0, 1},
      {"?#*", "x", 0, 0},
      {"A*#.DAT", "a_7.dat", 0, 1},
      {"A*#.DAT", "a_7.dat", 1, 0},
  };
  for (const Match& c : cases)
    EXPECT_EQ(wildmatch(c.pattern, c.name, c.exact), c.want) << c.pattern << " / " << c.name;
  // A long run of digits that fails only at the final "x" makes the cost of retrying run lengths
  // visible.
  const std::string digits(3000, '1');
  EXPECT_EQ(wildmatch("*#*#*#*#x", digits.c_str(), 0), 0);
  // Puts the earlier mode back for later tests; the call returns the mode it replaces, here 1.
  EXPECT_EQ(wildmatch_digit_runs(before), 1);
}

class Dirfuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    root_ = tmp_.path();
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
  }
  // The working directory belongs to the whole process, so a test that left it changed would
  // affect those that run after it.
  void TearDown() override { ASSERT_EQ(::chdir(cwd_.c_str()), 0); }
  void touch(const std::string& rel) { std::ofstream(root_ + "/" + rel) << "x"; }
  void mkdir_rel(const std::string& rel) { ASSERT_EQ(::mkdir((root_ + "/" + rel).c_str(), 0777), 0); }

  // Copies the names, so the result outlives the list. It uses up the list's position but doesn't
  // free it; that stays with the caller.
  static std::vector<std::string> drain(dirlist* l) {
    std::vector<std::string> out;
    while (const char* n = dir_next(l)) out.push_back(n);
    return out;
  }

  tvrtest::TempDir tmp_{"tvr_dirfuns"};
  std::string root_, cwd_;
};

TEST_F(Dirfuns, ListMatchesCaseIgnoredAndPrefixesTheDirectory) {
  // Created out of order, so the sorted result below can't come from the order of creation. The
  // directory sub.txt is listed like a file.
  touch("b.txt");
  touch("a.TXT");
  touch("c.dat");
  mkdir_rel("sub.txt");
  dirlist* l = dir_list((root_ + "/*.txt").c_str());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(dir_count(l), 3);
  EXPECT_EQ(drain(l), (std::vector<std::string>{root_ + "/a.TXT", root_ + "/b.txt",
                                                root_ + "/sub.txt"}));
  EXPECT_EQ(dir_next(l), nullptr);
  EXPECT_EQ(dir_free(l), 0);

  // Without a directory part the current directory is listed, bare names,
  // "." and ".." included; leading blanks are skipped.
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  l = dir_list("  \t*");
  EXPECT_EQ(drain(l), (std::vector<std::string>{".", "..", "a.TXT", "b.txt", "c.dat", "sub.txt"}));
  dir_free(l);
  l = dir_list("./c.*");  // "." as a text lists bare names too
  EXPECT_EQ(drain(l), std::vector<std::string>{"c.dat"});
  dir_free(l);
  // The directory part is put before each name as it was written, without resolving "..".
  l = dir_list("sub.txt/../c.*");
  EXPECT_EQ(drain(l), std::vector<std::string>{"sub.txt/../c.dat"});
  dir_free(l);
}

TEST_F(Dirfuns, EmptyAndAbsentLists) {
  const std::string missing = root_ + "/none/*";
  // An empty text, blanks only and an absent directory all give a real list with no entries, which
  // still has to be freed. Only a null list gives -1.
  for (const char* text : {"", "   ", missing.c_str()}) {
    dirlist* l = dir_list(text);
    ASSERT_NE(l, nullptr) << text;
    EXPECT_EQ(dir_count(l), 0);
    EXPECT_EQ(dir_next(l), nullptr);
    EXPECT_EQ(dir_free(l), 0);
  }
  EXPECT_EQ(dir_count(nullptr), -1);
  EXPECT_EQ(dir_next(nullptr), nullptr);
  EXPECT_EQ(dir_free(nullptr), -1);

  // The root of the tree is a directory like any other.
  dirlist* l = dir_list("/tm?");
  // The prefix for the root is a single "/", not "//tmp".
  EXPECT_EQ(drain(l), std::vector<std::string>{"/tmp"});
  dir_free(l);
}

TEST_F(Dirfuns, LongListsGrowAndGiveTheirMemoryBack) {
  char info[200];
  unsigned long long long0, total0, rest, long1, total1;
  // Reads the memory counters before the list exists; the same two must come back once it is
  // freed.
  std::sscanf(mem_info(info, sizeof info), "data base memory : %llu/%llu, rest : %llu", &long0,
              &total0, &rest);
  std::vector<std::string> want;
  for (int i = 0; i < 120; ++i) {
    char name[32];
    // Leading zeros make alphabetical order equal to numeric order, so want needs no sorting.
    std::snprintf(name, sizeof name, "f%03d.res", i);
    touch(name);
    want.push_back(root_ + "/" + name);
  }
  touch("other.txt");
  dirlist* l = dir_list((root_ + "/F*.RES").c_str());
  EXPECT_EQ(dir_count(l), 120);
  EXPECT_EQ(drain(l), want);
  EXPECT_EQ(dir_free(l), 0);
  std::sscanf(mem_info(info, sizeof info), "data base memory : %llu/%llu, rest : %llu", &long1,
              &total1, &rest);
  EXPECT_EQ(long1, long0);
  EXPECT_EQ(total1, total0);
}

// The "/part.dat" row expects a file system that tells upper and lower case apart.
TEST_F(Dirfuns, FileExists) {
  touch("Part.dat");
  mkdir_rel("d");
  struct Case {
    std::string name;
    int want;
  };
  const Case cases[] = {
      {root_ + "/Part.dat", 1},
      {"  " + root_ + "/Part.dat", 1},
      {root_ + "/part.dat", 0},   // a plain name keeps the file system's case
      {root_ + "/part.*", 1},     // a wildcard ignores case
      {root_ + "/*.zzz", 0},
      {root_ + "/d", 1},
      {root_ + "/d/", 1},
      {root_ + "\\Part.dat", 0},  // not folded: no such name
      {"/", 1},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(file_exists(c.name.c_str()), c.want) << c.name;
  EXPECT_EQ(file_exists(nullptr), 0);
}

TEST_F(Dirfuns, CurrentDirectory) {
  mkdir_rel("work");
  ASSERT_EQ(::chdir((root_ + "/work").c_str()), 0);
  char buf[PATH_MAX];
  char* last = curdir_name(buf, sizeof buf);
  EXPECT_EQ(std::string(buf), root_ + "/work");
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last, "work");
  // The result points into buf, at the last name of the path, so it needs no freeing and is valid
  // only as long as buf is. In the root directory it points to an empty text.
  EXPECT_EQ(last, buf + root_.size() + 1);

  char small[8];
  // The filler proves that a buffer too small for the path is made an empty text, not left as it
  // was.
  std::memset(small, 'z', sizeof small);
  EXPECT_EQ(curdir_name(small, sizeof small), nullptr);
  EXPECT_EQ(small[0], '\0');

  ASSERT_EQ(::chdir("/"), 0);
  last = curdir_name(buf, sizeof buf);
  EXPECT_STREQ(buf, "/");
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last, "");
}

// A run of slashes and backslashes in any mix becomes one "/". A trailing separator is kept.
TEST(FoldSeparators, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a//b\\\\c", "a/b/c"}, {"\\x", "/x"}, {"/", "/"}, {"", ""},
      {"a/\\/b/", "a/b/"},    {"plain", "plain"},
  };
  char buf[64];
  for (const Case& c : cases) {
    ASSERT_NE(fold_separators(c.in, buf, sizeof buf), nullptr) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  // Only the folded length has to fit: nine characters shrink to "a/b/c", which with its null
  // fills the six bytes exactly. "abcdef" needs seven and is refused.
  char tight[6];
  EXPECT_NE(fold_separators("a///b\\\\\\c", tight, sizeof tight), nullptr);  // fits once folded
  EXPECT_STREQ(tight, "a/b/c");
  EXPECT_EQ(fold_separators("abcdef", tight, sizeof tight), nullptr);
}

TEST_F(Dirfuns, DirectoryTests) {
  mkdir_rel("sub");
  touch("file");
  // is_dir folds the separators first and finds the directory; is_dir_plain takes the text as it
  // stands, where the backslash is part of the name.
  const std::string messy = root_ + "//sub\\";
  EXPECT_EQ(is_dir(messy.c_str()), 1);
  EXPECT_EQ(is_dir_plain(messy.c_str()), 0);
  EXPECT_EQ(is_dir_plain((root_ + "/sub").c_str()), 1);
  EXPECT_EQ(is_dir((root_ + "/file").c_str()), 0);
  EXPECT_EQ(is_dir((root_ + "/none").c_str()), 0);
  EXPECT_EQ(is_dir("/"), 1);
  EXPECT_EQ(is_dir(""), 0);
  EXPECT_EQ(is_dir(std::string(PATH_MAX + 10, 'a').c_str()), 0);
}

// The single-level calls fail when the directory is already there, while make_dirs counts an
// existing directory as success. A plain file in the way is a failure for both, even as the last
// name of the path.
TEST_F(Dirfuns, MakeDirectories) {
  mkdir_rel("a");
  touch("file");
  // One level.
  EXPECT_EQ(make_dir_plain((root_ + "/one").c_str()), 0);
  EXPECT_EQ(is_dir((root_ + "/one").c_str()), 1);
  EXPECT_EQ(make_dir_plain((root_ + "/one").c_str()), -1);       // already there
  EXPECT_EQ(make_dir_plain((root_ + "/file/x").c_str()), -1);    // refused
  EXPECT_EQ(make_dir_plain((root_ + "/no/such").c_str()), -1);   // parent missing
  EXPECT_EQ(make_dir((root_ + "\\\\two").c_str()), 0);
  EXPECT_EQ(is_dir((root_ + "/two").c_str()), 1);

  // Every missing parent, separators folded.
  EXPECT_EQ(make_dirs((root_ + "/a/b/c").c_str()), 0);
  EXPECT_EQ(is_dir((root_ + "/a/b").c_str()), 1);
  EXPECT_EQ(is_dir((root_ + "/a/b/c").c_str()), 1);
  EXPECT_EQ(make_dirs((root_ + "/a/b/c").c_str()), 0);  // nothing to do
  EXPECT_EQ(make_dirs((root_ + "\\p//q\\r\\").c_str()), 0);
  EXPECT_EQ(is_dir((root_ + "/p/q/r").c_str()), 1);
  EXPECT_EQ(make_dirs((root_ + "/file/x/y").c_str()), -1);
  EXPECT_EQ(make_dirs((root_ + "/file").c_str()), -1);
  EXPECT_EQ(make_dirs(""), -1);

  // A relative path starts with its first name.
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  EXPECT_EQ(make_dirs("x/y/z"), 0);
  EXPECT_EQ(is_dir((root_ + "/x/y/z").c_str()), 1);
}

// Several processes creating the same tree at once all succeed: a level made
// by another process between the test and the mkdir is not a failure.
TEST_F(Dirfuns, ConcurrentCreationOfOneTreeSucceedsEverywhere) {
  constexpr int kRounds = 20;
  constexpr int kProcesses = 6;
  for (int round = 0; round < kRounds; ++round) {
    // A new top name in each round makes all seven levels missing again, so the processes compete
    // at every level.
    const std::string path = root_ + "/r" + std::to_string(round) + "/a/b/c/d/e/f";
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      // The child reports through its exit status and leaves by _exit, so it doesn't run the rest
      // of the test, the fixture's clean-up or the parent's exit handlers.
      if (pid == 0) ::_exit(make_dirs(path.c_str()) == 0 ? 0 : 1);
      children.push_back(pid);
    }
    // Every child is waited for before the tree is checked, so the check sees the finished state
    // and no ended child is left over.
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << path;
    }
    EXPECT_EQ(is_dir(path.c_str()), 1);
  }
}

}  // namespace
