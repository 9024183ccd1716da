// Text database access by index and the substitution of placeholders from
// the "formats" group.
#include "gui/common/txtaccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/environ.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::put_file;
using tvrtest::str_or_null;

// The messages of the group "msgs", numbered from 0.
const char* const kMessages[] = {
    "size $unit$",      // 0
    "$$5 a piece",      // 1
    "size $12unit$",    // 2
    "size $weight$",    // 3
    "open $unit",       // 4: no closing '$'
    "$lang$/$solo$.",   // 5
};

class Formats : public ::testing::Test {
 protected:
  Formats() : env_("txtaccess", {"TXTPATH", "TVRHOME", "ENVPATH"}), txt_(env_.root() / "txt") {
    txtaccess_reset_for_tests();
    setenv("TXTPATH", txt_.c_str(), 1);
  }
  ~Formats() override { txtaccess_reset_for_tests(); }

  // Loads a text database with the groups "formats" (unless left out) and "msgs".
  void load(bool with_formats = true) {
    std::string text;
    if (with_formats) text += "[formats]\nunit mm inch\nlang en\nsolo\n\n";
    text += "[msgs]\n";
    for (const char* m : kMessages) text += std::string(m) + "\n";
    put_file(txt_ / "texts.txt", text);
    ASSERT_EQ(load_txtdb("texts.txt", "?TXT"), 0);
    msgs_ = txt_section("msgs");
    ASSERT_GE(msgs_, 0);
  }
  std::string message(int n) {
    std::string out = "previous";
    return format_message(out, msgs_, n);
  }

  tvrtest::ConfigEnv env_;
  fs::path txt_;
  int msgs_ = -1;
};

TEST_F(Formats, PlaceholdersTakeTheCurrentColumn) {
  load();
  EXPECT_EQ(get_format(), 0);
  EXPECT_EQ(message(0), "size mm");
  ASSERT_EQ(set_format(1), 0);
  const std::pair<int, const char*> cases[] = {
      {0, "size inch"}, {1, "$5 a piece"}, {2, "size inch"}, {3, "size ?"}, {4, "open "},
      {5, "en/."},      // a value missing on its line repeats the last one ("" when none)
      {99, "message not found\n"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(message(n), want) << n;
}

TEST_F(Formats, ColumnOutsideTheTable) {
  load();
  EXPECT_EQ(message(0), "size mm");  // builds the table
  EXPECT_EQ(set_format(5), -1);
  EXPECT_EQ(get_format(), 5);  // set all the same
  EXPECT_EQ(message(0), "size ?");
  EXPECT_EQ(message(5), "?/?.");
  EXPECT_EQ(set_format(-1), -1);
  EXPECT_EQ(set_format(0), 0);
}

TEST_F(Formats, WithoutAFormatsGroupTextsStandAsTheyAre) {
  load(false);
  EXPECT_EQ(set_format(0), -1);  // no table
  EXPECT_EQ(message(0), "size $unit$");
  EXPECT_EQ(message(99), "message not found\n");
}

TEST_F(Formats, TablesBuiltAndExtendedDirectly) {
  load();
  FormatTable* t = load_formats(nullptr, txtdb(), "formats", 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(str_or_null(format_value(t, "unit", 0)), "mm");
  EXPECT_EQ(str_or_null(format_value(t, "unit", 1)), "inch");
  EXPECT_EQ(str_or_null(format_value(t, "unit", 2)), "<null>");
  EXPECT_EQ(str_or_null(format_value(t, "Unit", 0)), "<null>");  // names keep their case
  EXPECT_EQ(str_or_null(format_value(t, "solo", 1)), "");
  // A table given must have the columns asked for; the group must exist.
  EXPECT_EQ(load_formats(t, txtdb(), "formats", 3), nullptr);
  EXPECT_EQ(load_formats(nullptr, txtdb(), "nogroup", 2), nullptr);
  // Rows of another group are appended.
  EXPECT_EQ(load_formats(t, txtdb(), "msgs", 2), t);
  EXPECT_EQ(str_or_null(format_value(t, "size", 0)), "$unit$");
  EXPECT_EQ(str_or_null(format_value(t, "unit", 1)), "inch");
  std::string out;
  EXPECT_EQ(expand_formats(out, "$$$unit$", t, 1), "$inch");
  EXPECT_EQ(expand_formats(out, "$unit$", nullptr, 0), "?");
  // Texts and names of any length.
  const std::string long_name(200, 'n');
  EXPECT_EQ(expand_formats(out, ("<$" + long_name + "$>").c_str(), t, 0), "<?>");
  const std::string long_text(5000, 'x');
  EXPECT_EQ(expand_formats(out, long_text.c_str(), t, 0), long_text);
  free_formats(t);
}

TEST_F(Formats, AccessByIndex) {
  load();
  const int formats = txt_section("formats");
  ASSERT_GE(formats, 0);
  TxtSectionData d = txt_section_data(msgs_);
  EXPECT_STREQ(d.name, "msgs");
  EXPECT_EQ(d.count, 6);
  d = txt_section_data(999);
  EXPECT_STREQ(d.name, "");
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(str_or_null(txt_message_i(msgs_, 1)), "$$5 a piece");
  EXPECT_EQ(str_or_null(txt_message_i(msgs_, 6)), "<null>");
  EXPECT_EQ(txt_section("nogroup"), -1);
  // No program loads the configuration database: nothing is found there.
  EXPECT_EQ(cfg_section("msgs"), -1);
  EXPECT_EQ(cfg_message_i(0, 0), nullptr);
  EXPECT_EQ(cfg_value_i(0, "unit"), nullptr);
}

}  // namespace
