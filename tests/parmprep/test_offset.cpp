// Offset-option steps, run as the program runs them.

#include "parmprep/offset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "parmprep/dispatch.h"
#include "tests/support/stepcase.h"

namespace {

using tvrtest::lr;
using tvrtest::rec;

// Checks the offset steps, which read the parameter set and answer with a family of small files:
// option flags, closed or open flags, and the opt files with steps and distances. A test clears
// the family, writes a set, runs one keyword and compares which files exist and what they hold.
// Clearing matters because the steps leave most flags of earlier runs in place. This list defines
// the family, so a file a step newly writes goes unnoticed until it is added here. The tests at
// the end call offset_step and rows_offset directly.
const char* const kOptionFiles[] = {"option.on", "option.in", "option.out", "option.prj", "option.all",
                                    "ferme.oui", "ferme.non", "opt01",      "opt02",      "opt03",
                                    "pocket.tmp", "tvr02.tmp", "erreur.tmp"};

class Offset : public StepTest {
 protected:
  void clear() {
    // The result of remove is ignored, since most of the files do not exist at this point.
    for (const char* f : kOptionFiles) std::remove(env.tmp_file(f).c_str());
  }
  // Every file of the family but the listed ones is absent.
  void expect_only(const std::map<std::string, std::string>& files, const std::string& where) {
    for (const char* f : kOptionFiles) {
      // A listed file has to match in full content, not just exist. An empty string in the map
      // therefore means an empty file, as for tvr02.tmp.
      const auto it = files.find(f);
      if (it == files.end())
        EXPECT_FALSE(has(f)) << f << " " << where;
      else
        EXPECT_EQ(tmp(f), it->second) << f << " " << where;
    }
  }
};

// Option, closed and pocket flags are not empty files: they hold one record with the value 1.
const std::string kOne = rec(lr("1.00000"));

// The distance stands three times, right-aligned in fields of 10, so "1.000" gets 5 blanks. d may
// have at most 10 characters, as the unsigned subtraction would wrap. opt03 has the same layout.
std::string opt02(const char* d) {
  const std::string w = std::string(10 - std::string(d).size(), ' ') + d;
  return w + "   0   0" + w + w + "\r\n";
}

TEST_F(Offset, OptionFilesStepsAndDistances) {
  struct Case {
    const char* what;
    const char* keyword;
    std::map<int, float> items;
    std::map<std::string, std::string> files;
  };
  // opt01 starts with the step for the distance d in opt02. Where no limit applies, the steps fit
  // 2 * sqrt(2 * 0.05 * d - 0.05 * 0.05): d = 1 gives 0.624, d = 2 gives 0.889 and d = 5 gives
  // 1.411. The distance depends on the keyword: of3 takes 2 * 10 + 1 = 21 from items 38 and 7, and
  // poc takes 2 + 0.5 = 2.5 from items 3 and 10. poc limits the step to 0.5 but keeps 0.265 for a
  // distance of 0.2, where the other steps write 0.1.
  const Case cases[] = {
      {"of1, option 5: no option file", "tvrpar.of1", {{28, 301}, {40, 5}, {3, 1}},
       {{"opt01", "     0.624     0.050   0   0\r\n"}, {"opt02", opt02("1.000")}, {"ferme.oui", kOne}}},
      {"of1, type 207, radii 1 and 3, option 0", "tvrpar.of1", {{28, 207}, {40, 0}, {3, 1}, {4, 3}},
       {{"option.out", kOne}, {"opt01", "     0.889     0.050   0   0\r\n"}, {"opt02", opt02("2.000")}, {"ferme.oui", kOne}}},
      {"of1, type 204, option 2", "tvrpar.of1", {{28, 204}, {40, 2}, {3, 1}, {4, 3}},
       {{"option.in", kOne}, {"opt01", "     0.624     0.050   0   0\r\n"}, {"opt02", opt02("1.000")}, {"ferme.oui", kOne}}},
      {"of1, type 204, option 3", "tvrpar.of1", {{28, 204}, {40, 3}, {3, 1}, {4, 3}},
       {{"option.out", kOne}, {"opt01", "     1.411     0.050   0   0\r\n"}, {"opt02", opt02("5.000")}, {"ferme.oui", kOne}}},
      {"of1, option 2 widens by 0.1", "tvrpar.of1", {{28, 301}, {40, 2}, {3, 1}},
       {{"option.in", kOne}, {"opt01", "     0.656     0.050   0   0\r\n"}, {"opt02", opt02("1.100")}, {"ferme.oui", kOne}}},
      {"of1, type 603 forces option 3", "tvrpar.of1", {{28, 603}, {40, 1}, {3, 3}},
       {{"option.out", kOne}, {"opt01", "     1.091     0.050   0   0\r\n"}, {"opt02", opt02("3.000")}, {"ferme.oui", kOne}}},
      {"of1, type 305 with item 51 = 2 and option 1", "tvrpar.of1", {{28, 305}, {51, 2}, {40, 1}, {3, 1}, {4, 3}},
       {{"tvr02.tmp", ""}, {"option.out", kOne}, {"opt01", "     0.100     0.050   0   0\r\n"}, {"opt02", opt02("0.200")},
        {"ferme.oui", kOne}}},
      {"of1, type 305 with item 51 = 2, option 0", "tvrpar.of1", {{28, 305}, {51, 2}, {40, 0}, {3, 1}},
       {{"option.on", kOne}, {"opt01", "     0.624     0.050   0   0\r\n"}, {"opt02", opt02("1.000")}, {"ferme.oui", kOne}}},
      {"of2, step 0.2: s = 0.1, height 0.01", "tvrpar.of2", {{7, 0.2f}},
       {{"option.on", kOne}, {"opt01", "     0.100     0.010   0   0\r\n"}, {"opt02", opt02("0.200")}, {"ferme.non", kOne}}},
      {"of2, step 1", "tvrpar.of2", {{7, 1}},
       {{"option.on", kOne}, {"opt01", "     0.624     0.050   0   0\r\n"}, {"opt02", opt02("1.000")}, {"ferme.non", kOne}}},
      {"of3, d = 21, S = 2", "tvrpar.of3", {{38, 10}, {7, 1}},
       {{"option.all", kOne}, {"opt01", "     2.000     0.050   0   0\r\n"}, {"opt02", opt02("21.000")}, {"ferme.non", kOne}}},
      {"of4", "tvrpar.of4", {{3, 1}, {4, 2}, {10, 0.5f}},
       {{"option.prj", kOne}, {"opt01", "     1.411     0.050   0   0\r\n"}, {"opt02", opt02("5.000")}, {"ferme.oui", kOne}}},
      {"of5, d = 0.2", "tvrpar.of5", {{38, 0.2f}},
       {{"option.on", kOne}, {"opt01", "     0.100     0.010   0   0\r\n"}, {"opt02", opt02("0.200")}, {"ferme.non", kOne}}},
      {"poc", "tvrpar.poc", {{3, 2}, {10, 0.5f}, {7, 1}},
       {{"pocket.tmp", kOne}, {"opt01", "     0.500     0.030   0   0\r\n"}, {"opt02", opt02("2.500")}, {"opt03", opt02("1.000")}}},
      {"poc, small step", "tvrpar.poc", {{3, 2}, {7, 0.2f}},
       {{"pocket.tmp", kOne}, {"opt01", "     0.265     0.030   0   0\r\n"}, {"opt02", opt02("2.000")}, {"opt03", opt02("0.200")}}},
  };
  for (const Case& c : cases) {
    clear();
    tvrtest::ParValues par;
    par[2] = 8;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    // The offset steps only read the set, so its bytes must be the same after the run.
    const std::string before = par_bytes();
    const tvrtest::RunResult r = run(c.keyword);
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    expect_only(c.files, c.what);
    EXPECT_EQ(par_bytes(), before) << c.what;
  }
}

TEST_F(Offset, CtyOptionFileOnly) {
  // Whole options 1 to 4 each have a file. 2.5 gives none, so the item is compared without cutting
  // it to an integer, and nullptr stands for no file at all.
  const std::pair<float, const char*> cases[] = {
      {1, "option.on"}, {2, "option.in"}, {3, "option.out"}, {4, "option.prj"}, {0, nullptr}, {5, nullptr}, {2.5f, nullptr}};
  for (const auto& [option, file] : cases) {
    clear();
    tvrtest::ParValues par;
    par[2] = 8;
    par[40] = option;
    set(par);
    EXPECT_EQ(run("tvrpar.cty").exit_code, 0);
    std::map<std::string, std::string> want;
    if (file) want[file] = kOne;
    // At most one file is listed, so this also proves that tvrpar.cty writes neither opt01 and
    // opt02 nor a closed or open flag.
    expect_only(want, std::to_string(option));
  }
}

TEST_F(Offset, FlagsOfEarlierRunsStay) {
  clear();
  // These two flags contradict the ones tvrpar.of2 writes. The step adds its own and deletes
  // nothing, so option.in stands beside option.on and ferme.oui beside ferme.non.
  tvrtest::write_file(env.tmp_file("option.in"), "old");
  tvrtest::write_file(env.tmp_file("ferme.oui"), "old");
  tvrtest::ParValues par;
  par[2] = 8;
  par[7] = 1;
  set(par);
  EXPECT_EQ(run("tvrpar.of2").exit_code, 0);
  EXPECT_EQ(tmp("option.in"), "old");
  EXPECT_EQ(tmp("ferme.oui"), "old");
  EXPECT_EQ(tmp("option.on"), kOne);
  EXPECT_EQ(tmp("ferme.non"), kOne);
}

TEST_F(Offset, Tvr02IsDeletedWhenTheTestFails) {
  clear();
  // tvr02.tmp differs from the other flags: the step removes an older one when its condition does
  // not hold. Type 305 and item 51 = 2 are set here, but not option 1, which the case table pairs
  // with this file.
  tvrtest::write_file(env.tmp_file("tvr02.tmp"), "");
  tvrtest::ParValues par;
  par[2] = 8;
  par[28] = 305;
  par[51] = 2;
  // Item 3 gives the distance 1. With no distance the run would stop when it works out the step.
  par[3] = 1;
  set(par);
  EXPECT_EQ(run("tvrpar.of1").exit_code, 0);
  EXPECT_FALSE(has("tvr02.tmp"));
}

TEST_F(Offset, DistanceWithoutARealStepStops) {
  struct Case {
    const char* keyword;
    std::map<int, float> items;
    const char* written;  // the file written before the stop
  };
  // Below d = 0.025 the value under the root is negative: for d = 0.02 it is 0.002 - 0.0025 =
  // -0.0005, so there is no step to write.
  const Case cases[] = {
      {"tvrpar.of5", {{38, 0}}, "option.on"},
      {"tvrpar.of1", {{28, 204}, {3, 2}, {4, 2}}, "option.out"},  // d = item 4 - item 3 = 0
      {"tvrpar.poc", {{3, 2}, {7, 0}}, "pocket.tmp"},
      {"tvrpar.of3", {{38, 0.01f}, {7, 0}}, "option.all"},  // d = 0.02 < 0.025
  };
  for (const Case& c : cases) {
    clear();
    tvrtest::ParValues par;
    par[2] = 8;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    const tvrtest::RunResult r = run(c.keyword);
    EXPECT_EQ(r.exit_code, 0) << c.keyword;
    EXPECT_EQ(r.out, kStop) << c.keyword;
    EXPECT_TRUE(marker()) << c.keyword;
    // The flag is written before the step is worked out and stays after the stop. A run that stops
    // therefore leaves a flag without its opt01 and opt02.
    EXPECT_EQ(tmp(c.written), kOne) << c.keyword;
    EXPECT_FALSE(has("opt01")) << c.keyword;
    EXPECT_FALSE(has("opt02")) << c.keyword;
  }
}

TEST(OffsetStep, ClampsAndLimits) {
  EXPECT_NEAR(offset_step(1.0f), 0.6245f, 1e-4);
  // The root gives about 0.265 here, but offset_step returns its lower value 0.1.
  EXPECT_EQ(offset_step(0.2f), 0.1f);
  // The root gives about 2.9, which is limited to 2.
  EXPECT_EQ(offset_step(21.0f), 2.0f);
  // This is the smallest distance with a real root. The root is 0 there and 0.1 is returned, so
  // the boundary itself does not stop the run.
  EXPECT_EQ(offset_step(0.025f), 0.1f);
}

TEST(OffsetRows, KeywordsAndOrder) {
  KeywordTable t;
  rows_offset(t);
  // tvrpar.of5 has order 54, far from the other offset keywords, but is still registered last so
  // that the rows ascend.
  const std::pair<int, const char*> want[] = {{18, "tvrpar.of1"}, {19, "tvrpar.of2"}, {20, "tvrpar.of3"},
                                              {21, "tvrpar.of4"}, {22, "tvrpar.cty"}, {28, "tvrpar.poc"},
                                              {54, "tvrpar.of5"}};
  ASSERT_EQ(t.rows().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.rows()[i].order, want[i].first);
    EXPECT_STREQ(t.rows()[i].keyword, want[i].second);
  }
}

}  // namespace
