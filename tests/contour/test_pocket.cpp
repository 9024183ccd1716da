// Pocket sweep: outlines of pk.tmp cut by parallel lines into passes of
// intsec.tmp, ordered into pm.tmp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "contour/mathf.h"
#include "tests/support/files.h"
#include "tests/support/pocketwriter.h"
#include "tests/support/testenv.h"

namespace {

using pocketwriter::IntsecRec;
using pocketwriter::Outline;
using pocketwriter::PmRec;

// One point of an expected or read pass. The comparisons below allow 1e-5 on x and y but want n
// exact, and points on a join along the outline carry n as well.
struct P {
  float x, y;
  // Number of the outline the point lies on, counted from 1 in the order the outlines are written
  // to pk.tmp.
  int n;
};
using Pass = std::vector<P>;

// Arguments of pocket_sweep, which takes them by address. flag and dir are both read and written
// by the sweep, so each run starts from a fresh Sweep. With the default start 1 and spacing 2, a
// box 10 wide is cut at x = 1, 3, 5, 7 and 9.
struct Sweep {
  int flag = 0, kind = 1, mode = 3, dir = 1;
  float radius = 0, spacing = 2, link = 5, start = 1;
};

class Pocket : public ::testing::Test {
 protected:
  // Made anew for each test, but shared by all runs within one test. pm.tmp stays there after a
  // run, so a later check that it is absent must come before any run that writes it.
  TestEnv env{TVR_SOURCE_DIR "/install"};

  // Runs the sweep on the outlines; returns the passes of pm.tmp (none
  // when it was not written) and updates s.flag and s.dir.
  std::vector<Pass> run(const std::vector<Outline>& outlines, Sweep& s, float z = 2.5f) {
    pocketwriter::write_pk(env.tmp_file("pk.tmp"), outlines, z);
    pocket_sweep(&s.flag, &s.radius, &s.kind, &s.mode, &s.spacing, &s.link, &s.dir, &s.start);
    // The sweep consumes its input and its intermediate file, also when it finds no pass at all.
    EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("pk.tmp")));
    EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("intsec.tmp")));
    std::vector<Pass> out;
    const auto recs = pocketwriter::read_pm(env.tmp_file("pm.tmp"));
    if (!recs) return out;
    for (const auto& pass : pocketwriter::passes_of(*recs)) {
      Pass p;
      for (const PmRec& r : pass) {
        // z goes from pk.tmp to every point unchanged, so it is compared without a tolerance.
        EXPECT_EQ(r.z, z);
        p.push_back({r.x, r.y, r.n});
      }
      out.push_back(p);
    }
    return out;
  }
};

void expect_passes(const std::vector<Pass>& got, const std::vector<Pass>& want,
                   const std::string& what) {
  // The size checks protect the indexing that follows. A failed ASSERT leaves only this helper,
  // and the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size()) << what << " pass " << i;
    for (std::size_t j = 0; j < want[i].size(); ++j) {
      EXPECT_NEAR(got[i][j].x, want[i][j].x, 1e-5) << what << " pass " << i << " point " << j;
      EXPECT_NEAR(got[i][j].y, want[i][j].y, 1e-5) << what << " pass " << i << " point " << j;
      EXPECT_EQ(got[i][j].n, want[i][j].n) << what << " pass " << i << " point " << j;
    }
  }
}

// Every line is cut from its low end up. From the second pass on, a pass begins at the low end of
// the line before and follows the outline to its own line: (1,0) to (3,0), then up to (3,6). The
// first has nothing to join to and keeps two points.
const std::vector<Pass> kLowEnd = {
    {{1, 0, 1}, {1, 6, 1}},
    {{1, 0, 1}, {3, 0, 1}, {3, 6, 1}},
    {{3, 0, 1}, {5, 0, 1}, {5, 6, 1}},
    {{5, 0, 1}, {7, 0, 1}, {7, 6, 1}},
    {{7, 0, 1}, {9, 0, 1}, {9, 6, 1}},
};
// Each pass begins where the one before it ended, so the cutting direction flips from line to
// line: up x = 1, along the top to (3,6), down x = 3.
const std::vector<Pass> kAlternating = {
    {{1, 0, 1}, {1, 6, 1}},
    {{1, 6, 1}, {3, 6, 1}, {3, 0, 1}},
    {{3, 0, 1}, {5, 0, 1}, {5, 6, 1}},
    {{5, 6, 1}, {7, 6, 1}, {7, 0, 1}},
    {{7, 0, 1}, {9, 0, 1}, {9, 6, 1}},
};

TEST_F(Pocket, RectangleInEveryMode) {
  struct Case {
    int mode;
    const std::vector<Pass>* want;
    int dir_after;
  };
  // Modes 2 and 4 flip dir once per line, and five lines turn 1 into -1; modes 1 and 3 leave it
  // alone. With a single outline, chaining and file order give the same sequence.
  const Case cases[] = {{1, &kLowEnd, 1}, {2, &kAlternating, -1}, {3, &kLowEnd, 1},
                        {4, &kAlternating, -1}};
  for (const Case& c : cases) {
    Sweep s;
    s.mode = c.mode;
    const auto got = run({pocketwriter::rect(0, 0, 10, 6)}, s);
    EXPECT_EQ(s.flag, 1) << c.mode;
    EXPECT_EQ(s.dir, c.dir_after) << c.mode;
    expect_passes(got, *c.want, "mode " + std::to_string(c.mode));
  }
}

TEST_F(Pocket, HighEndFirstAndLinesOfConstantY) {
  Sweep s;
  s.mode = 4;
  s.dir = -1;
  auto got = run({pocketwriter::rect(0, 0, 10, 6)}, s);
  ASSERT_EQ(got.size(), 5u);
  expect_passes({got[0], got[1]}, {{{1, 6, 1}, {1, 0, 1}}, {{1, 0, 1}, {3, 0, 1}, {3, 6, 1}}},
                "from the high end");
  // Five flips again, this time starting from -1.
  EXPECT_EQ(s.dir, 1);

  Sweep k;
  // Lines of constant y are taken from the top down, 5, 3, 1, whereas lines of constant x go
  // upwards.
  k.kind = 2;
  got = run({pocketwriter::rect(0, 0, 10, 6)}, k);
  expect_passes(got,
                {{{0, 5, 1}, {10, 5, 1}},
                 {{0, 5, 1}, {0, 3, 1}, {10, 3, 1}},
                 {{0, 3, 1}, {0, 1, 1}, {10, 1, 1}}},
                "constant Y");
}

TEST_F(Pocket, LineWithOddCountIsNudgedButRecordedAtItsOwnCoordinate) {
  // An open spur makes the line x = 3 cut an odd number of segments; 0.01
  // further it is clear of the spur.
  Sweep s;
  // At x = 3 the line cuts the box twice and the spur's first segment once, three in all. At 3.01
  // it has passed the spur's largest x, 3.005. The passes must still show 3, since 3.01 would fail
  // the 1e-5 tolerance.
  const Outline spur = {{2, 7}, {3.005f, 8}, {3.005f, 9}};
  const auto got = run({pocketwriter::rect(0, 0, 10, 6), spur}, s);
  expect_passes(got, kLowEnd, "nudged");

  // An odd count that never clears: the line is skipped, the next one has
  // nothing to join to.
  Sweep t;
  t.spacing = 2;
  const auto g2 = run({pocketwriter::rect(0, 0, 10, 6), {{2.8f, 7}, {4, 7.5f}, {4, 8}}}, t);
  ASSERT_EQ(g2.size(), 4u);
  expect_passes({g2[0], g2[1]}, {{{1, 0, 1}, {1, 6, 1}}, {{5, 0, 1}, {5, 6, 1}}}, "skipped line");
}

TEST_F(Pocket, JoinAcrossTheOutlineStartWraps) {
  Sweep s;
  s.spacing = 6;
  s.link = 10;
  // The lines are x = 1 and x = 7, and the outline starts between them at (5,0). The join must
  // pass from the last point to the first, and that doubled point may appear only once. The join
  // is 6 long, hence a link above the default 5.
  const Outline mid_start = {{5, 0}, {10, 0}, {10, 6}, {0, 6}, {0, 0}, {5, 0}};
  const auto got = run({mid_start}, s);
  expect_passes(got, {{{1, 0, 1}, {1, 6, 1}}, {{1, 0, 1}, {5, 0, 1}, {7, 0, 1}, {7, 6, 1}}},
                "wrap");
  // From the high end, the walk goes down the indices, here from the first
  // point of the outline to its last.
  Sweep t;
  t.spacing = 6;
  t.link = 10;
  t.dir = -1;
  t.mode = 3;
  const Outline top_start = {{5, 6}, {0, 6}, {0, 0}, {10, 0}, {10, 6}, {5, 6}};
  const auto g2 = run({top_start}, t);
  expect_passes(g2, {{{1, 6, 1}, {1, 0, 1}}, {{1, 6, 1}, {5, 6, 1}, {7, 6, 1}, {7, 0, 1}}},
                "wrap down");
}

TEST_F(Pocket, JoinLongerThanTheLinkLimitIsDropped) {
  Sweep s;
  // Neighbouring lines are 2 apart, so every join exceeds 1.5. The passes themselves remain, each
  // with just its two cut points.
  s.link = 1.5f;
  const auto got = run({pocketwriter::rect(0, 0, 10, 6)}, s);
  ASSERT_EQ(got.size(), 5u);
  for (std::size_t i = 1; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), 2u) << i;
    EXPECT_EQ(got[i][0].x, 1 + 2 * static_cast<float>(i));
    EXPECT_EQ(got[i][0].y, 0);
  }
}

TEST_F(Pocket, ChainingFollowsOneOutlineWhileFileOrderAlternates) {
  // Two pockets one above the other: each line cuts both.
  const std::vector<Outline> two = {pocketwriter::rect(0, 0, 10, 4),
                                    pocketwriter::rect(0, 6, 10, 10)};
  struct Case {
    int mode;
    std::vector<int> outlines;
  };
  // Mode 2 finishes outline 1 over all five lines before it starts outline 2. Mode 4 keeps the
  // order of the lines and reverses every second one: 1 2, 2 1, 1 2 and so on. Mode 3 takes 1 2 on
  // every line.
  const Case cases[] = {{2, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}}, {4, {1, 2, 2, 1, 1, 2, 2, 1, 1, 2}},
                        {3, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}}};
  for (const Case& c : cases) {
    Sweep s;
    s.mode = c.mode;
    const auto got = run(two, s);
    std::vector<int> seq;
    for (const Pass& p : got) seq.push_back(p.back().n);
    EXPECT_EQ(seq, c.outlines) << c.mode;
    if (c.mode == 2) {
      // Each chained pass starts where the one before it ended.
      for (std::size_t i = 1; i < got.size(); ++i) {
        // Where the chain changes to the other outline there is no join, so the ends need not
        // meet.
        if (got[i].front().n != got[i - 1].back().n) continue;
        EXPECT_NEAR(got[i].front().x, got[i - 1].back().x, 1e-5) << i;
        EXPECT_NEAR(got[i].front().y, got[i - 1].back().y, 1e-5) << i;
      }
    }
  }
}

TEST_F(Pocket, EnlargedBoxMovesTheLastLineInsideTheOffsetPocket) {
  // Box -4..14 with the radius 4; lines at -1.5, 1.5, ..., 13.5. The line at
  // 13.5 lies beyond 14 - 2 + 1 and moves to 14 - 4 - 0.2; the line at 10.5
  // before it cuts nothing, so the moved line has nothing to join to.
  Sweep s;
  // Going in, flag 1 together with the radius selects the enlarged box; coming back, it tells that
  // passes were written.
  s.flag = 1;
  s.radius = 4;
  s.spacing = 3;
  s.start = 2.5f;
  s.link = 10;
  const auto got = run({pocketwriter::rect(0, 0, 10, 6)}, s);
  EXPECT_EQ(s.flag, 1);
  // The lines at -1.5 and 10.5 miss the outline and give no pass. From 7.5 to 9.8 is only 2.3,
  // well below the link of 10, so it is the empty line between them that prevents the last join,
  // not the limit.
  expect_passes(got,
                {{{1.5f, 0, 1}, {1.5f, 6, 1}},
                 {{1.5f, 0, 1}, {4.5f, 0, 1}, {4.5f, 6, 1}},
                 {{4.5f, 0, 1}, {7.5f, 0, 1}, {7.5f, 6, 1}},
                 {{9.8f, 0, 1}, {9.8f, 6, 1}}},
                "enlarged");
}

TEST_F(Pocket, PocketNarrowerThanTheStartOffsetGivesNothing) {
  for (int mode : {1, 3, 4}) {
    Sweep s;
    s.mode = mode;
    s.flag = 0;
    const auto got = run({pocketwriter::rect(0, 0, 10, 0.5f)}, s);
    EXPECT_EQ(s.flag, 0) << mode;
    EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("pm.tmp"))) << mode;
  }
  // Mode 2 does keep the cuts of length 0.5. It runs last because its pm.tmp would upset the
  // absence checks in the loop.
  Sweep s;
  s.mode = 2;
  const auto got = run({pocketwriter::rect(0, 0, 10, 0.5f)}, s);
  EXPECT_EQ(s.flag, 1);
  EXPECT_EQ(got.size(), 5u);
}

TEST_F(Pocket, OrderedPassesFileLayout) {
  // Two passes by hand; optim0 in mode 3 writes them as they come.
  pocketwriter::write_intsec(env.tmp_file("intsec.tmp"),
                             {{1, 0, 1}, {1, 6, 1}, {99999, 99999, 1}, {3, 6, 2}, {3, 0, 2},
                              {99999, 99999, 2}});
  // The records of intsec.tmp hold no z; optim0 gets it as an argument and puts it into every
  // point.
  const float spacing = 2, z = 1.5f, link = 5;
  const int mode = 3, kind = 1;
  optim0(&spacing, &z, &mode, &kind, &link);
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("intsec.tmp")));
  auto rec = [](const char* x, const char* y, const char* zz, const char* n) {
    // The explicit lengths are needed because the literals contain zero bytes, at which a plain
    // conversion to std::string would stop. Each record is 16 bytes of data between two bytes of
    // value 16.
    return std::string("\x10", 1) + std::string(x, 4) + std::string(y, 4) + std::string(zz, 4) +
           std::string(n, 4) + std::string("\x10", 1);
  };
  const char* one = "\x00\x00\x80\x3F";
  const char* zero = "\x00\x00\x00\x00";
  const char* six = "\x00\x00\xC0\x40";
  const char* three = "\x00\x00\x40\x40";
  const char* h = "\x00\x00\xC0\x3F";
  const char* sep = "\x80\x4F\xC3\x47";
  const char* n1 = "\x01\x00\x00\x00";
  const char* n2 = "\x02\x00\x00\x00";
  const char* n999 = "\xE7\x03\x00\x00";
  // A separator in pm.tmp has 999 as its n, where the one in intsec.tmp has the outline number.
  const std::string want = std::string("\x4B", 1) + rec(one, zero, h, n1) + rec(one, six, h, n1) +
                           rec(sep, sep, sep, n999) + rec(three, six, h, n2) +
                           rec(three, zero, h, n2) + rec(sep, sep, sep, n999) +
                           std::string("\x82", 1);
  EXPECT_EQ(tvrtest::read_file(env.tmp_file("pm.tmp")), want);
}

TEST_F(Pocket, PassFileLayoutOfTheSweep) {
  // The bytes optim0 reads are the sweep's: written by hand from the
  // record layout they give the same passes as the sweep's own file.
  Sweep s;
  const auto swept = run({pocketwriter::rect(0, 0, 10, 6)}, s);
  std::vector<IntsecRec> recs;
  for (const Pass& p : kLowEnd) {
    for (const P& q : p) recs.push_back({q.x, q.y, q.n});
    recs.push_back({99999, 99999, 1});
  }
  // The first 15 bytes are the leading byte of the file and one whole record: a length byte 12,
  // three values of 4 bytes, and the length byte again.
  EXPECT_EQ(pocketwriter::intsec_bytes(recs).substr(0, 15),
            std::string("\x4B\x0C\x00\x00\x80\x3F\x00\x00\x00\x00\x01\x00\x00\x00\x0C", 15));
  pocketwriter::write_intsec(env.tmp_file("intsec.tmp"), recs);
  const float spacing = 2, z = 2.5f, link = 5;
  const int mode = 3, kind = 1;
  // Must be read before optim0 runs, which writes the same pm.tmp anew.
  const std::string from_sweep = tvrtest::read_file(env.tmp_file("pm.tmp"));
  optim0(&spacing, &z, &mode, &kind, &link);
  EXPECT_EQ(tvrtest::read_file(env.tmp_file("pm.tmp")), from_sweep);
  // Makes sure the two files compared were not merely both empty.
  EXPECT_EQ(swept.size(), 5u);
}

TEST_F(Pocket, NoPassLeavesNoOrderedFile) {
  // A lone separator is a file without any point; it is still removed, but no pm.tmp appears.
  pocketwriter::write_intsec(env.tmp_file("intsec.tmp"), {{99999, 99999, 1}});
  const float spacing = 2, z = 0, link = 5;
  const int mode = 1, kind = 1;
  optim0(&spacing, &z, &mode, &kind, &link);
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("pm.tmp")));
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("intsec.tmp")));
}

TEST_F(Pocket, TooManyOutlinePointsStopTheRun) {
  // In the fast style the child is forked at the statement itself and so finds this test's env and
  // the pk.tmp already written. The threadsafe style would run the test again from its start.
  GTEST_FLAG_SET(death_test_style, "fast");
  Outline big;
  for (int i = 0; i < 10001; ++i) big.push_back({static_cast<float>(i % 7), static_cast<float>(i % 5)});
  pocketwriter::write_pk(env.tmp_file("pk.tmp"), {big}, 0);
  const std::string out = env.root_file("console.txt");
  // The sweep has to end the process itself with code 0; if it returns, the child exits with 8 and
  // the test fails. EXPECT_EXIT matches only stderr, so stdout goes to a file that the parent
  // reads afterwards.
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        Sweep s;
        pocket_sweep(&s.flag, &s.radius, &s.kind, &s.mode, &s.spacing, &s.link, &s.dir, &s.start);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(tvrtest::read_file(out), "depassement !\n");
}

}  // namespace
