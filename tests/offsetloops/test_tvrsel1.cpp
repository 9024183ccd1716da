// Selection of the first level's curves: the scan-line crossings, segment
// intersections, sampling and votes, cutting at the limits, the output
// files' bytes, the counter file and the full tables.

#include "offsetloops/tvrsel1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "numeric/trterror.h"
#include "recio/unit.h"
#include "tests/support/contourwriters.h"
#include "tests/support/curvewriters.h"
#include "tests/support/files.h"
#include "tests/support/numericwriters.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"

// Lets a failed comparison print coordinates instead of raw bytes. The test library finds it by
// argument-dependent lookup, so it stands outside the unnamed namespace, beside XY.
void PrintTo(const XY& p, std::ostream* o) { *o << "(" << p.x << ", " << p.y << ")"; }

namespace {

using curvewriters::Line;
using curvewriters::Rec3;
using curvewriters::SelRec;

// The limit square (0, 0)-(10, 10), closed.
const Line LIMIT = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};

// Flattens the contours into the tables that the routines read: pts and num run in parallel, num
// is the contour's number from 1, and ends is the running point count after each contour. Two
// squares of five points give ends 5 and 10.
Limits limits_of(const std::vector<Line>& contours) {
  Limits lim;
  int k = 0;
  for (const Line& c : contours) {
    ++k;
    for (const Rec3& p : c) {
      lim.pts.push_back(XY{p.x, p.y});
      lim.num.push_back(k);
    }
    lim.ends.push_back(static_cast<int>(lim.pts.size()));
  }
  return lim;
}

// Drops z, so that input lines can be compared with the points of the pieces.
std::vector<XY> xy(const Line& l) {
  std::vector<XY> out;
  for (const Rec3& p : l) out.push_back(XY{p.x, p.y});
  return out;
}

// Each test starts with the square as limit in mini.tmp, the tvrnbc.tmp marker set and no
// limprj.tmp. Tests that want curves cut at the limit write limprj.tmp themselves.
class Selection : public ::testing::Test {
 protected:
  Selection() : env(TVR_SOURCE_DIR "/install") {
    GTEST_FLAG_SET(death_test_style, "fast");
    trt_reset_for_tests();
    curvewriters::write_mini_contours(env.tmp_file("mini.tmp"), {LIMIT});
    offsetwriters::write_marker(env.tmp_file("tvrnbc.tmp"));
  }
  ~Selection() override {
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
  }

  // c0 as chaining leaves it: header, leading separator, curves each closed
  // by a separator.
  void write_c0(const std::vector<Line>& curves, float z = 0.0f) {
    std::vector<std::string> p{tvrtest::ints({2, 0, 0}), tvrtest::separator()};
    for (const Line& c : curves) {
      // The z argument replaces the z of the points, so one value holds for the whole file.
      for (const Rec3& r : c) p.push_back(curvewriters::rec(r.x, r.y, z));
      p.push_back(tvrtest::separator(1.0f));
    }
    curvewriters::write_payloads(env.tmp_file("c0"), p);
  }

  // Reads a selection file, checks that it opens with the separator record and splits it into
  // pieces. A missing file counts as a test failure, so a test that expects no file has to use
  // path_exists instead.
  std::vector<std::vector<SelRec>> pieces(const char* name) {
    auto recs = curvewriters::read_sel_file(env.tmp_file(name));
    EXPECT_TRUE(recs.has_value()) << name;
    if (!recs) return {};
    EXPECT_EQ(recs->front(), (SelRec{99999, 99999, 99999, 9999})) << name;
    return curvewriters::sel_pieces(*recs);
  }

  static std::vector<XY> xy_of(const std::vector<SelRec>& piece) {
    std::vector<XY> out;
    for (const SelRec& r : piece) out.push_back(XY{r.x, r.y});
    return out;
  }

  TestEnv env;
};


// croise looks for the point where a segment meets the line a = v and returns its other coordinate
// b. In the first row a runs from 0 to 10 and b from 0 to 5, so a = 4 gives b = 2.
TEST(SelectionRoutines, SegmentCrossesScanLine) {
  struct Case {
    const char* what;
    float a1, b1, a2, b2, v;
    bool found;
    float b;
  };
  // An end lying on the line counts as slightly above it. In the third row 5 taken as 5.001 gives
  // b = 10 * 0.001 / 5.001, about 0.002. Two ends that close to the line give no crossing at all.
  const std::vector<Case> cases = {
      {"plain crossing", 0, 0, 10, 5, 4, true, 2},
      {"line beyond both ends", 0, 0, 10, 5, 11, false, 0},
      {"end on the line moves above it: through", 5, 0, 0, 10, 5, true, 0.002f},
      {"both ends on the line: none", 5, 0, 5.0005f, 10, 5, false, 0},
      {"nearly parallel to the line: none", 4, 0, 4.00005f, 10, 4.00002f, false, 0},
  };
  for (const Case& c : cases) {
    float b = -1;
    // Starts as true, so the rows without a crossing pass only if croise clears it.
    bool found = true;
    croise(c.a1, c.b1, c.a2, c.b2, c.v, b, found);
    EXPECT_EQ(found, c.found) << c.what;
    if (c.found) {
      EXPECT_NEAR(b, c.b, 0.0001f) << c.what;
    }
  }
}

// Mode 1 cuts at x = v and returns y values, mode 2 cuts at y = v and returns x values, both in
// ascending order.
TEST(SelectionRoutines, ScanLineCrossings) {
  const Line diamond = {{5, 0, 0}, {10, 5, 0}, {5, 10, 0}, {0, 5, 0}, {5, 0, 0}};
  const Line above = {{2, 10.0003f, 0}, {8, 10.0003f, 0}, {8, 20, 0}, {2, 20, 0}, {2, 10.0003f, 0}};
  struct Case {
    const char* what;
    std::vector<Line> contours;
    int mode;
    float v;
    std::vector<float> want;
  };
  // Taking a vertex on the line as just above it keeps the crossings paired. For the diamond at x
  // = 5 only the sides coming from x = 0 cross, once near each vertex; at x = 10 both sides at the
  // vertex cross, at 4.999 and 5.001.
  const std::vector<Case> cases = {
      {"vertical line through a square", {LIMIT}, 1, 5, {0, 10}},
      {"horizontal line through a square", {LIMIT}, 2, 3, {0, 10}},
      {"line along a side only touches: none", {LIMIT}, 1, 0, {}},
      {"line through two vertices: one each", {diamond}, 1, 5, {0.001f, 9.999f}},
      {"line touching a vertex: two", {diamond}, 1, 10, {4.999f, 5.001f}},
      {"crossings within 0.0005 count once", {LIMIT, above}, 1, 5, {0, 10.0003f, 20}},
  };
  for (const Case& c : cases) {
    const std::vector<float> got = coupes(limits_of(c.contours), c.mode, c.v);
    // Stops the test on a wrong count, since the loop below indexes both lists. Its tolerance of
    // 0.0002 also fixes which of two merged crossings stays: 10 would be 0.0003 away from the
    // expected 10.0003.
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.want[k], 0.0002f) << c.what << " " << k;
  }
}

// Segments still meet when the point lies up to 0.02 past an end, and the point is not pulled back
// to that end: x = 4.01 is returned for a segment ending at 4, while 4.05 gives no meeting.
TEST(SelectionRoutines, SegmentIntersection) {
  struct Case {
    const char* what;
    XY a1, a2, b1, b2;
    bool found;
    XY at;
  };
  const std::vector<Case> cases = {
      {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
      {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
      {"shared start", {1, 1}, {5, 2}, {3, 7}, {1, 1}, true, {1, 1}},
      {"shared end", {0, 0}, {5, 2}, {5, 2}, {3, 7}, true, {5, 2}},
      {"just past an end, within 0.02", {0, 0}, {4, 0}, {4.01f, -1}, {4.01f, 1}, true, {4.01f, 0}},
      {"past an end by more", {0, 0}, {4, 0}, {4.05f, -1}, {4.05f, 1}, false, {}},
  };
  for (const Case& c : cases) {
    // Preset to the opposite of the expected answer, so intsg2 has to set it in both cases.
    bool found = !c.found;
    float x = 0, y = 0;
    intsg2(found, c.a1, c.a2, c.b1, c.b2, x, y);
    EXPECT_EQ(found, c.found) << c.what;
    if (c.found) {
      EXPECT_FLOAT_EQ(x, c.at.x) << c.what;
      EXPECT_FLOAT_EQ(y, c.at.y) << c.what;
    }
  }
}

// Samples start at s and stop before the last step. A length of 8.944 at a quarter of that spacing
// makes four steps and three samples: the start, a quarter and the half. The far end is returned
// only when there are two steps or fewer, or no spacing.
TEST(SelectionRoutines, SamplesAlongSegment) {
  struct Case {
    const char* what;
    XY s, e;
    float h;
    std::vector<XY> want;
  };
  const std::vector<Case> cases = {
      {"quarter spacing: three samples", {0, 0}, {8, 4}, 8.94427191f / 4, {{0, 0}, {2, 1}, {4, 2}}},
      {"vertical: x stays", {3, 0}, {3, 8}, 2, {{3, 0}, {3, 2}, {3, 4}}},
      {"two steps or fewer: the ends", {0, 0}, {2, 0}, 1, {{0, 0}, {2, 0}}},
      {"no spacing: the ends", {0, 0}, {2, 0}, 0, {{0, 0}, {2, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(subdiv(c.s, c.e, c.h), c.want) << c.what;
  // Spacing 1 would need 5000 steps; the cap of 1000 leaves 999 samples, one fewer than the steps.
  EXPECT_EQ(subdiv({0, 0}, {5000, 0}, 1).size(), 999u);  // at most 1000 steps
}

// A sample can earn two votes, one for each scan direction, when it lies between a pair of
// crossings. The threshold depends on the point count: 15 for one or two points, 3n - 3 for the
// short line, 10 for the long one.
TEST(SelectionRoutines, VotesAndThresholds) {
  // votes reads the limits from this shared state, so it is cleared and filled before the first
  // call.
  sel_state() = SelState{};
  sel_state().lim = limits_of({LIMIT});
  // 22 points at x = 0.4 to 8.8, with y chosen by the parity of the index counted from 1. Long
  // pieces are sampled at even points, so y_even decides the votes.
  auto line22 = [](float y_even, float y_odd) {
    Line l;
    for (int i = 1; i <= 22; ++i) l.push_back(Rec3{static_cast<float>(i) * 0.4f, i % 2 == 0 ? y_even : y_odd, 0});
    return l;
  };
  struct Case {
    const char* what;
    Line piece;
    int count, threshold;
  };
  // Three points give six samples and 12 votes against 3 * 3 - 3 = 6. The 22 points give ten
  // samples, points 2 to 20. With y = 10 each of these lies on the crossing of its vertical line
  // and loses that vote, which leaves 10 of 20.
  const std::vector<Case> cases = {
      {"one point: no sample", {{5, 5, 0}}, 0, 15},
      {"two points: ten samples of two votes", {{2, 5, 0}, {8, 5, 0}}, 20, 15},
      {"three points: 3n - 3", {{2, 2, 0}, {8, 2, 0}, {8, 8, 0}}, 12, 6},
      {"22 points: every other point from 2", line22(5, 5), 20, 10},
      {"samples exactly on a crossing do not vote", line22(10, 5), 10, 10},
      {"outside", {{12, 2, 0}, {18, 2, 0}, {18, 8, 0}}, 0, 6},
  };
  for (const Case& c : cases) {
    // Neither value can be a real result, so an output left unset shows up.
    int count = -1, threshold = -1;
    votes(xy(c.piece), count, threshold);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(threshold, c.threshold) << c.what;
  }
  // An open limit (its last point does not repeat its first) gives one
  // crossing on each scan line: the unpaired crossing casts no vote.
  sel_state().lim = limits_of({{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}});
  int count = -1, threshold = -1;
  votes(xy({{2, 2, 0}, {8, 2, 0}, {8, 8, 0}}), count, threshold);
  EXPECT_EQ(count, 0);
}

// Cutting is asked for, but neither curve meets the limit, so each stays whole and the votes place
// it. Without compt.tmp the c word of the records is 0, and one inside piece is enough to keep
// tvrnbc.tmp.
TEST_F(Selection, CurveWithoutCrossingIsOnePiece) {
  offsetwriters::write_marker(env.tmp_file("limprj.tmp"));
  const Line inside = {{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}, {2, 2, 0}};
  const Line outside = {{20, 2, 0}, {28, 2, 0}, {28, 8, 0}};
  write_c0({inside, outside}, 3.5f);
  testing::internal::CaptureStdout();
  tvrsel1();
  // Pushes buffered text out before the capture is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  ( ):    1\n  ) (:    1\n");
  const auto in = pieces("inter.tmp");
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(xy_of(in[0]), xy(inside));
  for (const SelRec& r : in[0]) {
    EXPECT_EQ(r.z, 3.5f);
    EXPECT_EQ(r.c, 0);
  }
  const auto out = pieces("exter.tmp");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(xy_of(out[0]), xy(outside));
  EXPECT_TRUE(tvrtest::path_exists(env.tmp_file("tvrnbc.tmp")));
}

// The curve crosses x = 10 at (10, 2) and (10, 8). Its start (5, 2) lies in the middle of the
// inside part, so the last stretch and the first are joined into one piece, with the start point
// kept once.
TEST_F(Selection, ClosedCurveCutTwiceJoinsAcrossItsStart) {
  const Line curve = {{5, 2, 0}, {15, 2, 0}, {15, 8, 0}, {5, 8, 0}, {5, 2, 0}};
  struct Case {
    bool cut;
    std::vector<std::vector<XY>> in, out;
  };
  const std::vector<Case> cases = {
      {true, {{{10, 8}, {5, 8}, {5, 2}, {10, 2}}}, {{{10, 2}, {15, 2}, {15, 8}, {10, 8}}}},
      {false, {xy(curve)}, {}},  // never cut: one piece; 12 of its 30 votes reach 3n - 3
  };
  for (const Case& c : cases) {
    // Both rows share one directory, so the cut marker of the first has to go before the second,
    // and tvrnbc.tmp is set afresh.
    std::remove(env.tmp_file("limprj.tmp").c_str());
    if (c.cut) offsetwriters::write_marker(env.tmp_file("limprj.tmp"));
    offsetwriters::write_marker(env.tmp_file("tvrnbc.tmp"));
    write_c0({curve});
    tvrsel1();
    std::vector<std::vector<XY>> in, out;
    for (const auto& p : pieces("inter.tmp")) in.push_back(xy_of(p));
    for (const auto& p : pieces("exter.tmp")) out.push_back(xy_of(p));
    EXPECT_EQ(in, c.in) << c.cut;
    EXPECT_EQ(out, c.out) << c.cut;
    EXPECT_EQ(tvrtest::path_exists(env.tmp_file("tvrnbc.tmp")), !c.in.empty()) << c.cut;
  }
}

TEST_F(Selection, CurveCrossingTwoLimitSidesInOneSegment) {
  offsetwriters::write_marker(env.tmp_file("limprj.tmp"));
  // From the left outside to the right outside through the square.
  write_c0({{{-5, 5, 0}, {15, 5, 0}}});
  tvrsel1();
  std::vector<std::vector<XY>> in, out;
  for (const auto& p : pieces("inter.tmp")) in.push_back(xy_of(p));
  for (const auto& p : pieces("exter.tmp")) out.push_back(xy_of(p));
  // The segment is cut at x = 0 and x = 10. The comparison covers file order too: the stretch
  // after the last cut is written before the one that leads up to the first cut.
  EXPECT_EQ(in, (std::vector<std::vector<XY>>{{{0, 5}, {10, 5}}}));
  EXPECT_EQ(out, (std::vector<std::vector<XY>>{{{10, 5}, {15, 5}}, {{-5, 5}, {0, 5}}}));
}

// The pieces carry the counter as it was read, 4, while the file afterwards holds 5 on both lines.
TEST_F(Selection, CounterIsAdvancedAndCarried) {
  contourwriters::write_compt(env.tmp_file("compt.tmp"), 4);
  write_c0({{{2, 2, 0}, {8, 2, 0}, {8, 8, 0}}});
  tvrsel1();
  EXPECT_EQ(tvrtest::read_file(env.tmp_file("compt.tmp")), "           5\r\n           5\r\n");
  const auto in = pieces("inter.tmp");
  ASSERT_EQ(in.size(), 1u);
  for (const SelRec& r : in[0]) EXPECT_EQ(r.c, 4);
}

// A missing c0 and one without a record end alike: inter.tmp holds a single separator record,
// exter.tmp is not created, and tvrnbc.tmp is removed because nothing lies inside.
TEST_F(Selection, EmptyInput) {
  struct Case {
    const char* what;
    bool write;
  };
  for (const Case& c : {Case{"missing c0", false}, Case{"c0 without a record", true}}) {
    std::remove(env.tmp_file("c0").c_str());
    if (c.write) curvewriters::write_payloads(env.tmp_file("c0"), {});
    contourwriters::write_compt(env.tmp_file("compt.tmp"), 4);
    // Read back as written, so the check below compares the whole file and not just the number.
    const std::string counter = tvrtest::read_file(env.tmp_file("compt.tmp"));
    offsetwriters::write_marker(env.tmp_file("tvrnbc.tmp"));
    tvrsel1();
    EXPECT_EQ(tvrtest::read_file(env.tmp_file("inter.tmp")),
              tvrtest::unf_file({tvrtest::reals({99999, 99999, 99999}) + tvrtest::ints({9999})}))
        << c.what;
    EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("exter.tmp"))) << c.what;
    EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("tvrnbc.tmp"))) << c.what;
    EXPECT_EQ(tvrtest::read_file(env.tmp_file("compt.tmp")), counter) << c.what;  // not advanced
  }
}

// Each form of mini.tmp has to give the same square. One curve lies inside it and one to its
// right, so a limit that was misread would change at least one of the two counts.
TEST_F(Selection, BothLimitFormsLimit) {
  struct Case {
    const char* what;
    bool rectangle, extra_word, close_last;
  };
  const std::vector<Case> cases = {
      {"contours copied from c0", false, false, true},
      {"contours with the extra first word", false, true, true},
      {"last contour closed by the end of the file", false, false, false},
      {"window rectangle without separator", true, false, true},
      {"window rectangle with the extra first word", true, true, true},
  };
  for (const Case& c : cases) {
    if (c.rectangle)
      curvewriters::write_mini_rectangle(env.tmp_file("mini.tmp"), 0, 0, 10, 10, c.extra_word);
    else
      curvewriters::write_mini_contours(env.tmp_file("mini.tmp"), {LIMIT}, c.extra_word, c.close_last);
    // tvrmin.tmp goes together with the extra first word in mini.tmp. It is removed for each row,
    // because a marker left by the row before would not match a file without that word.
    std::remove(env.tmp_file("tvrmin.tmp").c_str());
    if (c.extra_word) offsetwriters::write_marker(env.tmp_file("tvrmin.tmp"));
    write_c0({{{2, 2, 0}, {8, 2, 0}, {8, 8, 0}}, {{12, 2, 0}, {18, 2, 0}, {18, 8, 0}}});
    tvrsel1();
    EXPECT_EQ(pieces("inter.tmp").size(), 1u) << c.what;
    EXPECT_EQ(pieces("exter.tmp").size(), 1u) << c.what;
  }
}

// Without limits no scan line has a crossing, so the piece gets 0 votes, below its threshold of 6,
// and goes outside. With no inside piece tvrnbc.tmp is removed.
TEST_F(Selection, MissingLimitsLeaveEveryPieceOutside) {
  std::remove(env.tmp_file("mini.tmp").c_str());
  write_c0({{{2, 2, 0}, {8, 2, 0}, {8, 8, 0}}});
  tvrsel1();
  EXPECT_TRUE(pieces("inter.tmp").empty());
  EXPECT_EQ(pieces("exter.tmp").size(), 1u);
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("tvrnbc.tmp")));
}

// inter.tmp from the record layout: 4B; per record 10 hex, x, y, z, c, 10 hex; 82.
TEST_F(Selection, InsideFileBytes) {
  // A counter of 4 and a z of 1 make these fields differ from zero, so a word left out or
  // misplaced changes the bytes.
  contourwriters::write_compt(env.tmp_file("compt.tmp"), 4);
  write_c0({{{2, 5, 0}, {8, 5, 0}}}, 1.0f);
  tvrsel1();
  // The length is given because the record contains zero bytes, at which a plain literal would
  // end: 16 bytes of data and one length byte on each side make 18. The same record opens and
  // closes the piece.
  const std::string sep = std::string("\x10\x80\x4F\xC3\x47\x80\x4F\xC3\x47\x80\x4F\xC3\x47\x0F\x27\x00\x00\x10", 18);
  const std::string golden = std::string("\x4B", 1) + sep +
                             std::string("\x10\x00\x00\x00\x40\x00\x00\xA0\x40\x00\x00\x80\x3F\x04\x00\x00\x00\x10", 18) +
                             std::string("\x10\x00\x00\x00\x41\x00\x00\xA0\x40\x00\x00\x80\x3F\x04\x00\x00\x00\x10", 18) +
                             sep + std::string("\x82", 1);
  EXPECT_EQ(tvrtest::read_file(env.tmp_file("inter.tmp")), golden);
}

// A curve of 200001 points and a limit of 100001 points each overfill a table. The program then
// stops with exit code 0, so the log text, not the code, tells which table was full.
TEST_F(Selection, FullTablesStop) {
  struct Case {
    const char* text;
    bool big_limit;
  };
  for (const Case& c : {Case{"TABLEAU cont", false}, Case{"TABLEAU contdi x,y,z", true}}) {
    // The log and the trt state are cleared for each row, so the text found below comes from this
    // row's run.
    std::remove(env.tmp_file("tvrerror.prg").c_str());
    trt_reset_for_tests();
    if (c.big_limit) {
      Line many;
      for (int k = 0; k < 100001; ++k) many.push_back(Rec3{static_cast<float>(k) * 0.1f, static_cast<float>(k % 2), 0});
      curvewriters::write_mini_contours(env.tmp_file("mini.tmp"), {many});
      write_c0({{{2, 2, 0}, {8, 2, 0}}});
    } else {
      Line big;
      for (int k = 0; k < 200001; ++k) big.push_back(Rec3{static_cast<float>(k) * 0.1f, 1, 0});
      write_c0({big});
    }
    // tvrsel1 runs in a child process here, so its exit does not end the test program; the log it
    // writes remains in the shared directory.
    EXPECT_EXIT(tvrsel1(), ::testing::ExitedWithCode(0), "") << c.text;
    const std::string log = tvrtest::read_file(env.tmp_file("tvrerror.prg"));
    EXPECT_NE(log.find(std::string(" Error number  100 : ") + c.text + "\r\n"), std::string::npos) << c.text << log;
    // Puts the small square back, so that no later row would start with the oversized limit.
    curvewriters::write_mini_contours(env.tmp_file("mini.tmp"), {LIMIT});
  }
}

}  // namespace
