// File search along path lists, name resolution and the by-reference
// directory services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/forfile.h"
#include "foundation/tvrerr.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p, const std::string& text = "x\n") { tvrtest::put_file(p, text); }

std::string field_text(const std::string& f) {
  size_t n = f.find_last_not_of(' ');
  return n == std::string::npos ? std::string() : f.substr(0, n + 1);
}

// A name to resolve, the name it gives and the status.
struct Resolved {
  const char* in;
  std::string out;
  int status;
};

class Forfile : public ::testing::Test {
 protected:
  Forfile()
      : env_("forfile", {"TVRHOME", "ENVPATH", "TVRZONE", "TVRTMP", "TVRCONF", "TVRTMPDIR",
                         "TVRLANG", "TXTPATH", "BPATH", "ROOT", "TVRNULL", "EMPTYPATH"}),
        root_(env_.root()),
        home_(root_ / "home"),
        a_((root_ / "A").string()),
        b_((root_ / "B").string()) {
    touch(home_ / "config" / "environ.cfg",
          "[var]\nTVRLANG = fr\n[path]\nENV = " + (home_ / "config").string() + "\n");
    setenv("TVRHOME", home_.c_str(), 1);
    setenv("ROOT", root_.c_str(), 1);
    fs::create_directories(a_);
    fs::create_directories(b_);
    setenv("TXTPATH", (a_ + " " + b_).c_str(), 1);
  }

  // search_path on a field of len characters.
  static std::string search(const std::string& list, const std::string& name, int len, int* st) {
    std::string f(static_cast<size_t>(len), ' ');
    f.replace(0, name.size(), name);
    search_path(list.data(), f.data(), st, static_cast<int>(list.size()), len);
    EXPECT_EQ(f.size(), static_cast<size_t>(len));
    return field_text(f);
  }

  static std::string resolve_f(const std::string& name, int len, int* st) {
    std::string f(static_cast<size_t>(len), '#');
    std::string in = name + "    ";  // blank-padded input
    resolve_name_f(in.data(), static_cast<int>(in.size()), f.data(), len, st);
    return field_text(f);
  }

  tvrtest::ConfigEnv env_;
  fs::path root_, home_;
  std::string a_, b_;
};

TEST_F(Forfile, SearchTakesTheFirstExistingCandidate) {
  struct S {
    bool in_a, in_b;
    const char* list;
    std::string expect_dir;
    int status;
  };
  const S cases[] = {
      {false, true, "?TXT", b_, WF_OK},
      {true, true, "?TXT", a_, WF_OK},
      {false, false, "?TXT", a_, WF_NOFILE},
      {false, true, "$ROOT/A/,$ROOT/B;", b_, WF_OK},  // entry's trailing "/" dropped
      {false, false, "$ROOT/A//;;$ROOT/B", a_, WF_NOFILE},
  };
  for (const S& c : cases) {
    fs::remove(fs::path(a_) / "texte.fr");
    fs::remove(fs::path(b_) / "texte.fr");
    if (c.in_a) touch(fs::path(a_) / "texte.fr");
    if (c.in_b) touch(fs::path(b_) / "texte.fr");
    int st = 1;
    EXPECT_EQ(search(c.list, "texte.$TVRLANG", 200, &st), c.expect_dir + "/texte.fr") << c.list;
    EXPECT_EQ(st, c.status) << c.list;
  }
}

TEST_F(Forfile, SearchTracesEveryCandidate) {
  touch(fs::path(b_) / "texte.fr");
  int st = 1;
  search("?TXT", "texte.fr", 200, &st);
  ASSERT_GE(env_.traces().size(), 3u);
  size_t n = env_.traces().size();
  EXPECT_EQ(env_.traces()[n - 3], "SEARCHING for 'texte.fr' in '" + a_ + " " + b_ + "'");
  EXPECT_EQ(env_.traces()[n - 2], "  -'" + a_ + "/texte.fr' -> Not found");
  EXPECT_EQ(env_.traces()[n - 1], "  -'" + b_ + "/texte.fr' -> Exists");
}

TEST_F(Forfile, SearchFailures) {
  int st = 1;
  // An empty list leaves the expanded name.
  setenv("EMPTYPATH", "  ", 1);
  EXPECT_EQ(search("?EMPTY", "$ROOT/x", 200, &st), root_.string() + "/x");
  EXPECT_EQ(st, WF_NOFILE);
  // So does a list of no characters at all, passed without a text.
  {
    std::string f = "$ROOT/x" + std::string(193, ' ');
    st = 1;
    search_path(nullptr, f.data(), &st, 0, 200);
    EXPECT_EQ(field_text(f), root_.string() + "/x");
    EXPECT_EQ(st, WF_NOFILE);
  }
  // The candidate does not fit the field; the name stays expanded.
  std::string name = "texte.fr";
  int len = static_cast<int>(a_.size() + 1 + name.size()) - 1;
  search("?TXT", name, len, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
  // Undefined list or name: the expansion's status.
  search("?NOLIST", "x", 200, &st);
  EXPECT_EQ(st, WF_UNDEF);
  search("?TXT", "$NOVAR/x", 200, &st);
  EXPECT_EQ(st, WF_UNDEF);
}

TEST_F(Forfile, ResolveDirectForm) {
  touch(fs::path(b_) / "texte.fr");
  touch(fs::path(b_) / "sub" / "t.txt");
  touch(root_ / "plain.dat");
  const Resolved cases[] = {
      {"?TXT/texte.fr", b_ + "/texte.fr", WF_OK},
      {"?TXT/texte.$TVRLANG", b_ + "/texte.fr", WF_OK},
      {"?TXT/sub/t.txt", b_ + "/sub/t.txt", WF_OK},      // several components searched
      {"?TXT/none.fr", a_ + "/none.fr", WF_NOFILE},
      {"$ROOT//plain.dat", root_.string() + "/plain.dat", WF_OK},
      {"$ROOT/none.dat", root_.string() + "/none.dat", WF_NOFILE},
      {"$ROOT/A", a_, WF_OK},                              // a directory exists too
      {"$ROOT/dir/a?b", "$ROOT/dir/a?b", WF_NOPATH},       // "?" in the file name
      {"$NOVAR/x", "Undefined_NOVAR/x", WF_UNDEF},
  };
  for (const Resolved& c : cases) {
    char buf[512];
    std::strcpy(buf, c.in);
    EXPECT_EQ(resolve_name(buf, sizeof buf), c.status) << c.in;
    EXPECT_EQ(std::string(buf), c.out) << c.in;
  }
  // The result must fit the buffer.
  char small[16];
  std::strcpy(small, "$ROOT/A");
  EXPECT_EQ(resolve_name(small, sizeof small), WF_TOOSMALL);
  std::strcpy(small, "$ROOT/plain.dat");  // not two places to spare
  EXPECT_EQ(resolve_name(small, sizeof small), WF_TOOLONG);
  std::strcpy(small, "?TXT/texte.fr");
  EXPECT_EQ(resolve_name(small, sizeof small), WF_TOOSMALL);
}

TEST_F(Forfile, ResolveByReferenceForm) {
  touch(fs::path(b_) / "texte.fr");
  touch(root_ / "dir" / "aX");
  setenv("BPATH", "X", 1);
  const Resolved cases[] = {
      {"?TXT/texte.fr", b_ + "/texte.fr", WF_OK},
      {"?TXT/none.fr", a_ + "/none.fr", WF_NOFILE},
      {"$ROOT/dir/a?B", root_.string() + "/dir/aX", WF_OK},  // "?" in the last component
      {"$ROOT/dir/b?B", root_.string() + "/dir/bX", WF_NOFILE},
      // A result that does not exist is not found, whatever the expansion
      // said: an undefined name, an unclosed bracket (the name stays as given).
      {"$NOVAR/x", "Undefined_NOVAR/x", WF_NOFILE},
      {"$(ROOT/x", "$(ROOT/x", WF_NOFILE},
  };
  for (const Resolved& c : cases) {
    int st = 1;
    EXPECT_EQ(resolve_f(c.in, 300, &st), c.out) << c.in;
    EXPECT_EQ(st, c.status) << c.in;
  }
  // A result that does not fit the field is refused as such.
  int st = 0;
  resolve_f("$ROOT/dir/aX", static_cast<int>(root_.string().size()) + 5, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
}

TEST_F(Forfile, FileExistsByReference) {
  touch(root_ / "f.txt");
  const std::string too_long = "$ROOT/" + std::string(5000, 'n');
  const struct {
    std::string text;
    int status;
  } cases[] = {
      {"$ROOT/f.txt   ", WF_OK},
      {"$ROOT/g.txt", WF_NOFILE},
      {"$NOVAR/f.txt", WF_UNDEF},
      {too_long, WF_TOOSMALL},  // too long to expand: no room
  };
  for (const auto& c : cases) {
    int st = 1;
    file_exists_f(c.text.data(), static_cast<int>(c.text.size()), &st);
    EXPECT_EQ(st, c.status) << c.text.substr(0, 20);
  }
  // A pattern too long to expand has the expansion's status, and no list.
  dirlist* h = nullptr;
  int st = 1;
  dir_list_f(&h, too_long.c_str(), &st);
  EXPECT_EQ(st, WF_TOOSMALL);
  EXPECT_EQ(h, nullptr);
}

TEST_F(Forfile, DirectoryListsByReference) {
  touch(root_ / "L" / "one.txt");
  touch(root_ / "L" / "two.txt");
  touch(root_ / "L" / "three.dat");
  dirlist* h = nullptr;
  int st = 1;
  dir_list_f(&h, "$ROOT/L/*.txt", &st);
  EXPECT_EQ(st, WF_OK);
  ASSERT_NE(h, nullptr);
  int count = -1;
  dir_count_f(&h, &count, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(count, 2);
  std::set<std::string> names;
  char buf[300];
  for (int i = 0; i < 2; ++i) {
    dir_next_f(&h, buf, sizeof buf, &st);
    EXPECT_EQ(st, WF_OK);
    names.insert(field_text(std::string(buf, sizeof buf)));
  }
  std::string dir = (root_ / "L").string();
  EXPECT_EQ(names, (std::set<std::string>{dir + "/one.txt", dir + "/two.txt"}));
  // After the last name the list is freed and the handle cleared.
  std::memset(buf, 'z', sizeof buf);
  dir_next_f(&h, buf, sizeof buf, &st);
  EXPECT_EQ(st, WF_NOTOPEN);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, ' '));

  // A name that does not fit: blanked field, the list goes on.
  dir_list_f(&h, "$ROOT/L/one.txt", &st);
  ASSERT_NE(h, nullptr);
  char tiny[4];
  dir_next_f(&h, tiny, sizeof tiny, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
  EXPECT_EQ(std::string(tiny, sizeof tiny), "    ");
  dir_free_f(&h, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(h, nullptr);

  // Absent lists.
  dir_count_f(&h, &count, &st);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(st, WF_NOTOPEN);
  dir_next_f(&h, buf, sizeof buf, &st);
  EXPECT_EQ(st, WF_NOTOPEN);
  dir_free_f(&h, &st);
  EXPECT_EQ(st, WF_NOTOPEN);

  char cwd[4096];
  curdir_name_f(cwd, sizeof cwd, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(field_text(std::string(cwd, sizeof cwd)), fs::current_path().string());
  curdir_name_f(tiny, 1, &st);
  EXPECT_EQ(st, WF_TOOSMALL);
}

// A program's start: configuration under TVRHOME, a new workzone, then the
// two kinds of names every program opens.
TEST_F(Forfile, ProgramStartResolvesWorkzoneAndLanguageFiles) {
  const fs::path zone = root_ / "zone", tmp = root_ / "tmp", conf = root_ / "conf";
  fs::create_directories(zone);
  fs::create_directories(tmp);
  touch(conf / "workzone.num", "00000041\n");
  unsetenv("TXTPATH");
  touch(home_ / "config" / "environ.cfg",
        "[var]\nTVRLANG = fr\n[path]\nENV = " + (home_ / "config").string() + "\nTXT = " + a_ +
            ";" + b_ + "\n");
  touch(fs::path(b_) / "texte.fr");
  setenv("TVRZONE", zone.c_str(), 1);
  setenv("TVRTMP", tmp.c_str(), 1);
  setenv("TVRCONF", conf.c_str(), 1);

  const std::string tmpdir = (tmp / "00000042").string();
  int st = 1;
  EXPECT_EQ(resolve_f("$TMP/outil.par", 200, &st), tmpdir + "/outil.par");
  EXPECT_EQ(st, WF_NOFILE);
  EXPECT_TRUE(fs::is_directory(tmpdir));
  touch(fs::path(tmpdir) / "outil.par");
  EXPECT_EQ(resolve_f("$TMP/outil.par", 200, &st), tmpdir + "/outil.par");
  EXPECT_EQ(st, WF_OK);

  EXPECT_EQ(resolve_f("?TXT/texte.$TVRLANG", 200, &st), b_ + "/texte.fr");
  EXPECT_EQ(st, WF_OK);
  char buf[128];
  std::strcpy(buf, "?TXT/texte.$TVRLANG");
  EXPECT_EQ(resolve_name(buf, sizeof buf), WF_OK);
  EXPECT_EQ(std::string(buf), b_ + "/texte.fr");
}

}  // namespace
