// The text table: message files found along TXT, loaded into the process's
// text database and looked up with the key as the fallback.
#include "gui/common/strtable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/environ.h"
#include "foundation/malloc.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::put_file;
using tvrtest::str_or_null;

class Texts : public ::testing::Test {
 protected:
  Texts() : env_("texttable", {"TXTPATH", "TVRHOME", "ENVPATH"}), txt_(env_.root() / "txt") {
    fs::create_directories(txt_);
    setenv("TXTPATH", txt_.c_str(), 1);
  }
  void put(const std::string& name, const std::string& text) { put_file(txt_ / name, text); }

  tvrtest::ConfigEnv env_;
  fs::path txt_;
};

TEST_F(Texts, WithoutALoadEveryLookupIsItsKey) {
  TextTable t;
  EXPECT_FALSE(t.Loaded());
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "Yes", true)), "Yes");
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "Yes", false)), "Yes");
  EXPECT_EQ(t.Load(nullptr), 5);
  EXPECT_EQ(t.Load(""), 5);
}

TEST_F(Texts, LookupFallsBackToTheKey) {
  put("a.txt", "[dialog]\nYes = Oui\nEmpty =\n");
  TextTable t("a.txt");
  ASSERT_TRUE(t.Loaded());
  struct Case {
    const char* section;
    const char* key;
    bool fallback;
    const char* want;  // "<null>": no text
  };
  const Case cases[] = {
      {"dialog", "Yes", true, "Oui"},
      {"dialog", "Yes", false, "Oui"},
      {"dialog", "Empty", true, "Empty"},
      {"dialog", "Empty", false, ""},
      {"dialog", "Missing", true, "Missing"},
      {"dialog", "Missing", false, "<null>"},
      {"nosection", "Yes", true, "Yes"},
      {"nosection", "Yes", false, "<null>"},
      {nullptr, "Yes", true, "Yes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str_or_null(t.Lookup(c.section, c.key, c.fallback)), c.want)
        << str_or_null(c.section) << "/" << c.key << " fallback " << c.fallback;
}

TEST_F(Texts, LoadsAddToOneDatabase) {
  put("a.txt", "[dialog]\nYes = Oui\nNo = Non\n");
  put("b.txt", "[dialog]\nNo = Nein\n[other]\nK = v\n");
  TextTable t;
  ASSERT_EQ(t.Load("a.txt"), 0);
  // The same name again is not read again.
  put("a.txt", "[dialog]\nYes = Ja\n");
  EXPECT_EQ(t.Load("a.txt"), 0);
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "Yes", true)), "Oui");
  // A second file replaces its own keys and keeps the first's others.
  ASSERT_EQ(t.Load("b.txt"), 0);
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "Yes", true)), "Oui");
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "No", true)), "Nein");
  EXPECT_EQ(str_or_null(t.Lookup("other", "K", true)), "v");
  // Another table of the process sees the same texts.
  TextTable other;
  ASSERT_EQ(other.Load("b.txt"), 0);
  EXPECT_EQ(str_or_null(other.Lookup("dialog", "Yes", true)), "Oui");
  // A name not found along TXT changes nothing.
  EXPECT_EQ(t.Load("missing.txt"), 5);
  EXPECT_TRUE(t.Loaded());
  EXPECT_EQ(str_or_null(t.Name()), "b.txt");
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "No", true)), "Nein");
  // A directory is no file.
  fs::create_directories(txt_ / "dir.txt");
  EXPECT_EQ(t.Load("dir.txt"), 5);
}

TEST_F(Texts, FailedLoadIsTriedAgain) {
  put("a.txt", "[dialog]\nYes = Oui\n");
  static const mem_heap refusing{[](std::size_t) -> void* { return nullptr; },
                                 [](void*, std::size_t) -> void* { return nullptr; }, std::free};
  TextTable t;
  mem_heap old = mem_set_heap(&refusing);
  const int failed = t.Load("a.txt");
  mem_set_heap(&old);
  EXPECT_EQ(failed, 23);
  EXPECT_FALSE(t.Loaded());
  EXPECT_EQ(t.Name(), nullptr);
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "Yes", true)), "Yes");
  // The same name loads now instead of answering 0 without loading.
  EXPECT_EQ(t.Load("a.txt"), 0);
  EXPECT_EQ(str_or_null(t.Lookup("dialog", "Yes", true)), "Oui");
}

TEST(SameName, Table) {
  EXPECT_TRUE(SameName(nullptr, nullptr));
  EXPECT_FALSE(SameName("a", nullptr));
  EXPECT_FALSE(SameName(nullptr, "a"));
  EXPECT_TRUE(SameName("a.txt", "a.txt"));
  EXPECT_FALSE(SameName("a.txt", "A.txt"));
}

}  // namespace
