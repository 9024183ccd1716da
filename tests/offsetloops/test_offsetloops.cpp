// The offsetloops driver: the level step, the mode markers, the run
// replacement, and the program run as a child.
#include "offsetloops/loops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/trterror.h"
#include "recio/unit.h"
#include "tests/support/contourrun.h"
#include "tests/support/files.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"

namespace {

namespace ow = offsetwriters;
using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// Fixture for the driver tests. The trt state is process-wide, so it is reset before and after
// each test, and the destructor closes every unit from 0 to MAX_UNIT so that a file left open
// cannot pass to the next test. This happens in the destructor body, before env itself is
// destroyed.
class Loops : public ::testing::Test {
 protected:
  Loops() { trt_reset_for_tests(); }
  ~Loops() override {
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
    trt_reset_for_tests();
  }
  std::string tmp(const char* name) const { return env.tmp_file(name); }
  bool has(const char* name) const { return path_exists(tmp(name)); }

  // Steps that only record their names.
  LoopSteps recording(std::vector<std::string>& calls) {
    // The steps hold calls by reference, so the vector must outlive the returned LoopSteps. The
    // names are string literals, so keeping bare pointers to them is enough.
    LoopSteps s;
    auto rec = [&calls](const char* n) { return [&calls, n] { calls.emplace_back(n); }; };
    s.incniv = rec("incniv");
    s.centre = rec("centre");
    s.courbe9 = rec("courbe9");
    s.chainage = rec("chainage");
    s.courbe90 = rec("courbe90");
    s.courbe70 = rec("courbe70");
    s.tvrsel1 = rec("tvrsel1");
    return s;
  }

  TestEnv env{TVR_SOURCE_DIR "/install"};
};

// Text of a counter file: a blank, the number right-aligned in 11 columns, then CR LF. For 3 this
// is eleven blanks, the digit and the line end, 14 characters in all.
std::string counter_text(int n) {
  char line[32];
  std::snprintf(line, sizeof line, " %11d\r\n", n);
  return line;
}

// The step writes counter + 1 and drops nbp at the last level. With 3 levels, counter 2 becomes 3
// and the marker goes; with 2 levels it already goes when a missing counter becomes 1.
TEST_F(Loops, LevelStepTable) {
  struct Case {
    int counter;  // 0: missing
    int levels;   // 0: no nb_c.tmp
    int written;
    bool marker_kept;
  };
  const Case cases[] = {
      {0, 0, 1, true},  {5, 0, 6, true},   // no level count: the loop goes on
      {0, 3, 1, true},  {1, 3, 2, true},  {2, 3, 3, false},  // three steps from a missing counter
      {0, 2, 1, false}, {1, 2, 2, false},                    // one level
      {7, 9, 8, true},  {8, 9, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "counter " << c.counter << " levels " << c.levels);
    // A zero in the table means an absent file, so both are removed first; otherwise the counter
    // written for the row before would be read.
    std::filesystem::remove(tmp("indice.dat"));
    std::filesystem::remove(tmp("nb_c.tmp"));
    if (c.counter != 0) ow::write_counter(tmp("indice.dat"), c.counter);
    if (c.levels != 0) write_file(tmp("nb_c.tmp"), counter_text(c.levels));
    // Rewritten for each row, because a row at its last level removes it.
    ow::write_marker(tmp("nbp"));
    incniv();
    EXPECT_EQ(read_file(tmp("indice.dat")), counter_text(c.written));
    EXPECT_EQ(has("nbp"), c.marker_kept);
  }
}

// Rows with two markers fix the priority: boucle.tmp wins over centre.tmp, centre.tmp and
// courbe70.tmp win over tvrsel2.tmp, and courbe90.tmp wins over courbe70.tmp.
TEST_F(Loops, ModeTable) {
  struct Case {
    std::vector<const char*> markers;
    LoopMode mode;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{}, LoopMode::Default, {"courbe9", "chainage"}},
      {{"centre.tmp", "boucle.tmp"}, LoopMode::Loop, {}},  // no nbp: nothing runs
      {{"centre.tmp", "tvrsel2.tmp"}, LoopMode::Centre, {"centre"}},
      {{"courbe90.tmp", "courbe70.tmp"}, LoopMode::SegmentCentre, {"courbe90", "chainage"}},
      {{"courbe70.tmp", "tvrsel2.tmp"}, LoopMode::ZLevel, {"courbe70"}},
      {{"tvrsel2.tmp"}, LoopMode::Selection, {"tvrsel1"}},
  };
  const char* all[] = {"boucle.tmp", "centre.tmp", "courbe90.tmp", "courbe70.tmp", "tvrsel2.tmp"};
  for (const Case& c : cases) {
    for (const char* m : all) std::filesystem::remove(tmp(m));
    for (const char* m : c.markers) ow::write_marker(tmp(m));
    // The loop row expects no calls, and front() on an empty vector is undefined, so it gets a
    // name of its own.
    SCOPED_TRACE(c.calls.empty() ? "loop" : c.calls.front());
    EXPECT_EQ(choose_mode(), c.mode);
    std::vector<std::string> calls;
    run_mode(choose_mode(), recording(calls));
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(Loops, LoopRunsEachLevelAndReplacesTheRuns) {
  std::vector<std::string> calls;
  LoopSteps s = recording(calls);
  // The real incniv has to run here: it removes nbp at level 3, and that ends the loop. A step
  // that only recorded its name would leave the marker in place.
  s.incniv = [&calls] {
    calls.emplace_back("incniv");
    incniv();
  };
  int level = 0;
  s.centre = [&] {
    calls.emplace_back("centre");
    // The level number goes into the file contents, so x3 and y3 at the end prove that the runs of
    // the last pass, not of an earlier one, became outil803.res and outil804.res.
    ++level;
    write_file(tmp("diff1.res"), "x" + std::to_string(level));
    write_file(tmp("diff2.res"), "y" + std::to_string(level));
  };
  write_file(tmp("nb_c.tmp"), counter_text(3));
  ow::write_marker(tmp("nbp"));
  write_file(tmp("outil803.res"), "x0");
  write_file(tmp("outil804.res"), "y0");
  run_mode(LoopMode::Loop, s);
  const std::vector<std::string> one = {"incniv", "centre", "courbe9", "chainage"};
  std::vector<std::string> three;
  // The third incniv already removes nbp, yet centre, courbe9 and chainage still follow it: a
  // level that has begun is finished before the marker ends the loop.
  for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
  EXPECT_EQ(calls, three);
  EXPECT_EQ(read_file(tmp("outil803.res")), "x3");
  EXPECT_EQ(read_file(tmp("outil804.res")), "y3");
  EXPECT_FALSE(has("diff1.res"));
  EXPECT_FALSE(has("nbp"));
  EXPECT_EQ(read_file(tmp("indice.dat")), counter_text(3));
}

// Each phase starts and ends the protocol, as the program's steps do; the
// second level's centre step fails.
[[noreturn]] void loop_failing_at_level_two() {
  testing::internal::CaptureStdout();
  set_tvrsccs("@(#)offsetloops test");
  // Static, so that the lambda below can count without a capture. The count starts at 0 in the
  // child process of the death test.
  static int level = 0;
  auto phase = [] {
    const int zero = 0;
    trtdeb(&zero);
    trtfin(&zero);
  };
  auto centre_step = [] {
    const int zero = 0;
    trtdeb(&zero);
    // Level 1 passes; at level 2 trterr is called with number 100 and the text's length, 12, and
    // is expected to end the process.
    if (++level == 2) {
      const int number = 100;
      trterr(&number, "TABLEAU cont", 12);
    }
    trtfin(&zero);
  };
  LoopSteps s;
  s.incniv = incniv;
  s.centre = centre_step;
  s.courbe9 = s.chainage = s.courbe90 = s.courbe70 = s.tvrsel1 = phase;
  run_mode(LoopMode::Loop, s);
  // Code 3 differs from the expected 0, so a loop that came back normally would fail the test.
  std::exit(3);  // not reached
}

// Five levels keep the loop from ending by itself at level 2. The child works in the same
// temporary directory, so the parent can read what it left: the counter is 2 because incniv runs
// before the failing centre step.
TEST_F(Loops, AFailureOfTheSecondLevelLeavesTheMarker) {
  GTEST_FLAG_SET(death_test_style, "fast");
  write_file(tmp("nb_c.tmp"), counter_text(5));
  ow::write_marker(tmp("nbp"));
  EXPECT_EXIT(loop_failing_at_level_two(), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(has("erreur.tmp"));
  EXPECT_EQ(read_file(tmp("indice.dat")), counter_text(2));
}

TEST_F(Loops, ReplacementOfTheRuns) {
  const std::string a = tmp("outil803.res"), b = tmp("outil804.res"), c = tmp("diff1.res"), d = tmp("diff2.res");
  // Pads a path with blanks to the 200 characters passed as its length. The path must not be
  // longer than 200, since the subtraction is unsigned.
  auto field = [](const std::string& s) { return s + std::string(200 - s.size(), ' '); };
  const std::string fa = field(a), fb = field(b), fc = field(c), fd = field(d);
  // Both replaced.
  write_file(a, "old a");
  write_file(b, "old b");
  write_file(c, "new a");
  write_file(d, "new b");
  tvrcop(fa.data(), 200, fb.data(), 200, fc.data(), 200, fd.data(), 200);
  EXPECT_EQ(read_file(a), "new a");
  EXPECT_EQ(read_file(b), "new b");
  EXPECT_FALSE(path_exists(c));
  EXPECT_FALSE(path_exists(d));
  // A missing source leaves its target removed; the other pair still goes.
  write_file(d, "newer b");
  // The first call used up diff1.res, so just the second pair has a source now. The target of the
  // first pair is removed all the same.
  tvrcop(fa.data(), 200, fb.data(), 200, fc.data(), 200, fd.data(), 200);
  EXPECT_FALSE(path_exists(a));
  EXPECT_EQ(read_file(b), "newer b");
}

TEST_F(Loops, ProgramInLoopModeWithoutLoopMarkerWritesNothing) {
  ow::write_marker(tmp("boucle.tmp"));
  const auto r = contourrun::run(TVR_BINARY_DIR "/offsetloops");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  // The full directory listing is compared, so a counter file or an error marker left by the
  // program would fail the test.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(env.tmp())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"boucle.tmp"});
}

}  // namespace
