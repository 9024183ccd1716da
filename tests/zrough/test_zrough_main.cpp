// The zrough program run as a child on small workzones: console, header,
// classification pass, the last retract, and the failure exits that keep
// the previous tool path.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/fulldisk.h"
#include "tests/support/progrunner.h"
#include "tests/support/streamwriter.h"
#include "tests/support/testenv.h"
#include "tests/support/zroughrun.h"

namespace {

using streamwriter::Record;
using zroughrun::level;
using zroughrun::square;

// Expected header for the tool the workzone has when no item changes it: number 1, radius 5,
// corner radius 1. Whole-console comparisons start with it, so a test that sets other tool items
// cannot use it.
const char* const kHead =
    " *** numtool : 1  *** \n *** rayon :      5.000  rayon de coin :      1.000 *** \n";

// A test calls make, then write_streams, then run, and reads back the console or outil1.res. The
// order matters, because the child process sees only what is already on disk when it starts.
class ZroughProgram : public testing::Test {
 protected:
  // The block [0, 100]^2, 15 high, with the items set.
  void make(const std::vector<std::pair<int, float>>& sets) {
    std::string error;
    // ASSERT_TRUE returns from make alone, not from the test that called it, and it compiles only
    // because make returns void.
    ASSERT_TRUE(zroughrun::make_workzone(zroughrun::block(0, 100, 0, 100, 0, 15), sets, error))
        << error;
  }
  zroughrun::Run run() { return zroughrun::run(tvrtest::program_path("zrough")); }
  std::string result() { return tvrtest::read_file(env_.zone_file("outil1.res")); }
  // Temporaries left in the workzone (hidden names).
  int temporaries() {
    int n = 0;
    // rfind with position 0 is a starts-with test. The finished outil1.res has no leading dot, so
    // it is not counted.
    for (const auto& f : std::filesystem::directory_iterator(env_.zone()))
      if (f.path().filename().string().rfind(".outil1.res", 0) == 0) ++n;
    return n;
  }

  // gtest builds a new fixture for each test, so tests share no workzone. Cases looped inside one
  // test do share it.
  TestEnv env_{TVR_SOURCE_DIR "/install"};
};

// A plans level with one square inside the block, at height z.
std::vector<Record> plans_level(float z) { return level(z, {square(30, 30, 70, 70)}); }

TEST_F(ZroughProgram, WithoutClassificationTheContourStreamIsReadOnce) {
  make({{112, 0}});
  ASSERT_TRUE(zroughrun::write_streams(env_, {plans_level(10), plans_level(8)},
                                       {level(10, {}), level(8, {})}, {level(10, {}), level(8, {})}));
  const zroughrun::Run r = run();
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The whole console is compared, so a classification line would fail the test. Each level ends
  // in a carriage return and is overwritten by the next on a terminal.
  EXPECT_EQ(r.out, std::string(kHead) +
                       "\n   Calculation in progress ...  Level 1 \r   Calculation in progress ...  Level 2 \r\n\n");
}

TEST_F(ZroughProgram, ClassificationPassNumbersTheLevelsThenTheLoopReadsThemAgain) {
  make({});  // item 112 is 1
  // Level 2 of the contour stream holds no contour: " pocket ".
  ASSERT_TRUE(zroughrun::write_streams(
      env_, {plans_level(12), plans_level(10), plans_level(8)},
      {level(12, {square(20, 20, 80, 80)}), level(10, {}), level(8, {square(20, 20, 80, 80)})},
      {level(12, {}), level(10, {}), level(8, {})}));
  const zroughrun::Run r = run();
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Numbering runs 1 to 3 in the classification pass and starts again at 1 in the calculation, so
  // the levels have to be read a second time from the beginning.
  EXPECT_EQ(r.out, std::string(kHead) +
                       "\n\n"
                       "   Classification of external curve : 1  pocket \r"
                       "   Classification of external curve : 2  pocket \r"
                       "   Classification of external curve : 3  pocket \r"
                       "\n\n"
                       "   Calculation in progress ...  Level 1 \r"
                       "   Calculation in progress ...  Level 2 \r"
                       "   Calculation in progress ...  Level 3 \r"
                       "\n\n");
}

TEST_F(ZroughProgram, BallToolHeaderShowsTheCornerRadius) {
  make({{3, 2.5f}, {4, 0}, {112, 0}});
  ASSERT_TRUE(zroughrun::write_streams(env_, {}, {}, {}));
  const zroughrun::Run r = run();
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // 38 characters are the whole first line: three fields of 10, one of 6, and the CR LF. The first
  // field is 2.500, where the unchanged tool gives 5.000.
  EXPECT_EQ(result().substr(0, 38), "     2.500         0         0     0\r\n");
}

TEST_F(ZroughProgram, NoLevelAtAllWritesTheHeaderAndTheRetract) {
  make({{112, 0}});
  ASSERT_TRUE(zroughrun::write_streams(env_, {}, {}, {}));
  const zroughrun::Run r = run();
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The same frame as a run with levels, one newline before them and two after, with nothing in
  // between.
  EXPECT_EQ(r.out, std::string(kHead) + "\n\n\n");
  // Clearance: part top 15 + step-down 2 + item 111 0.5, then item 18 5.
  EXPECT_EQ(result(),
            "     5.000         0         0     0\r\n"
            "     0.000     0.000    22.500 -1001\r\n");
  EXPECT_EQ(temporaries(), 0);
}

TEST_F(ZroughProgram, LastRecordIsTheRetractFromTheLastPosition) {
  make({{112, 0}});
  ASSERT_TRUE(zroughrun::write_streams(env_, {plans_level(10)}, {level(10, {})}, {level(10, {})}));
  ASSERT_EQ(run().exit_code, 0);
  const std::vector<tvrtest::Rec> recs = zroughrun::records(env_.zone_file("outil1.res"));
  // Guards the index below: with fewer than two records the unsigned size() - 2 would wrap.
  ASSERT_GE(recs.size(), 2u);
  const tvrtest::Rec& before = recs[recs.size() - 2];
  // X and Y repeat the record before, so the retract is vertical. Its height comes from the part
  // top, 15 + 2 + 0.5 + 5 = 22.5, and not from the level at 10.
  EXPECT_EQ(recs.back(), (tvrtest::Rec{before.x, before.y, 22.5, -1001}));
  // The run's first record is the marker of its first approach.
  EXPECT_EQ(recs.front(), tvrtest::marker());
}

TEST_F(ZroughProgram, WithoutPartBoxTheRetractRisesFromTheLastHeight) {
  make({{112, 0}});
  // Has to follow make, which sets up the workzone, and come before run. remove only returns false
  // for a name that does not exist.
  for (const char* f : {"basepart.bas", "base.dim", "base.res"}) std::filesystem::remove(env_.zone_file(f));
  ASSERT_TRUE(zroughrun::write_streams(env_, {plans_level(10)}, {level(10, {})}, {level(10, {})}));
  ASSERT_EQ(run().exit_code, 0);
  const std::vector<tvrtest::Rec> recs = zroughrun::records(env_.zone_file("outil1.res"));
  ASSERT_GE(recs.size(), 2u);
  const tvrtest::Rec& before = recs[recs.size() - 2];
  // Step-down 2 + item 111 0.5 + item 18 5 above the last height.
  EXPECT_EQ(recs.back(), (tvrtest::Rec{before.x, before.y, before.z + 7.5, -1001}));
}

TEST_F(ZroughProgram, FailuresKeepThePreviousToolPath) {
  const std::string old = "old tool path\r\n";
  // A record cut short: the last level's end record loses 3 of its bytes.
  struct Case {
    const char* what;
    float item112;
    std::string stream;  // the file spoilt
    bool remove;         // else damaged
    // The %s stands for the full path of the spoilt stream and is filled in below, once the path
    // is known.
    std::string says;
  } const cases[] = {
      {"missing plans", 0, "plans.bin", true, "*** Cannot open file %s in mode r+b.\n"},
      {"missing stock", 1, "matiere.bin", true, "*** Cannot open file %s in mode r+b.\n"},
      {"damaged contours, loop", 0, "contour.bin", false, "*** Damaged record in file %s.\n"},
      {"damaged contours, classification", 1, "contour.bin", false,
       "*** Damaged record in file %s.\n"},
      {"damaged plans", 0, "plans.bin", false, "*** Damaged record in file %s.\n"},
  };
  for (const Case& c : cases) {
    make({{112, c.item112}});
    // Writing the streams again for each case restores the one that the case before removed or
    // cut.
    ASSERT_TRUE(zroughrun::write_streams(env_, {plans_level(10), plans_level(8)},
                                         {level(10, {}), level(8, {})}, {level(10, {}), level(8, {})}));
    const std::string path = env_.tmp_file(c.stream);
    if (c.remove) {
      std::filesystem::remove(path);
    } else {
      const std::string bytes = tvrtest::read_file(path);
      // Needs a stream of at least 3 bytes: on a shorter one the subtraction wraps and substr
      // keeps everything, leaving the file undamaged.
      ASSERT_TRUE(tvrtest::write_file(path, bytes.substr(0, bytes.size() - 3)));
    }
    // Put back before each run, so that every case has its own previous result to lose.
    ASSERT_TRUE(tvrtest::write_file(env_.zone_file("outil1.res"), old));
    const zroughrun::Run r = run();
    EXPECT_EQ(r.exit_code, 255) << c.what;
    std::string says = c.says;
    // Every says text must contain %s, since replace throws when find returns npos.
    says.replace(says.find("%s"), 2, path);
    EXPECT_NE(r.out.find(says), std::string::npos) << c.what << ": " << r.out;
    // The message must also be the last output, so nothing such as the closing newlines of a
    // normal run may follow it.
    EXPECT_EQ(r.out.substr(r.out.size() - says.size()), says) << c.what;
    EXPECT_EQ(result(), old) << c.what;
    EXPECT_EQ(temporaries(), 0) << c.what;
  }
}

TEST_F(ZroughProgram, AWriteThatFailsKeepsThePreviousToolPath) {
  tvrtest::FullDisk disk;
  ASSERT_FALSE(disk.path().empty());
  // Must come before make, so that the workzone is created on this disk.
  env_.set("TVRZONE", disk.path());  // the workzone on the full disk, $TMP beside
  make({{112, 0}});
  ASSERT_TRUE(zroughrun::write_streams(env_, {plans_level(10)}, {level(10, {})}, {level(10, {})}));
  const std::string old = "old tool path\r\n";
  // Written before run_full, so the previous tool path is already in place when the program runs.
  ASSERT_TRUE(tvrtest::write_file(disk.file("outil1.res"), old));
  const std::string program = tvrtest::program_path("zrough");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // the console, small enough for the pipe
  const int code = disk.run_full([&] {
    dup2(fds[1], 1);
    // execl returns only when it fails. The 127 then tells a program that did not start from one
    // that ended with 255.
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  // The parent's copy of the write end has to be closed first, or the read loop would never see
  // end of file.
  close(fds[1]);
  std::string out;
  char buf[4096];
  // Reads in chunks until end of file (0) or an error (-1), so the output may be longer than buf.
  for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(got));
  close(fds[0]);
  EXPECT_EQ(code, 255) << disk.how();
  const std::string says = "*** Cannot write file " + disk.file("outil1.res") + ".\n";
  // Keeps the subtraction on the next line from wrapping when the output is shorter than the
  // message.
  ASSERT_GE(out.size(), says.size()) << out;
  EXPECT_EQ(out.substr(out.size() - says.size()), says) << disk.how();
  EXPECT_EQ(tvrtest::read_file(disk.file("outil1.res")), old) << disk.how();
  int left = 0;
  // Same prefix test as temporaries(), but on the disk's own directory, which TVRZONE names here.
  for (const auto& f : std::filesystem::directory_iterator(disk.path()))
    if (f.path().filename().string().rfind(".outil1.res", 0) == 0) ++left;
  EXPECT_EQ(left, 0) << disk.how();
}

}  // namespace
