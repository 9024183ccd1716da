// The relinker as a program: whole runs on a flat part, the record sequences
// of the reader, the silent returns, the limit stop and the mends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relinkfix.h"
#include "tests/support/files.h"

#include <cstdio>
#include <sstream>

namespace {

using pathwriter::P;
using pathwriter::Rec;

class Run : public ::testing::Test {
 protected:
  Run() : env(TVR_SOURCE_DIR "/install") {}

  void setup(std::vector<std::pair<int, float>> extra = {}) {
    std::vector<std::pair<int, float>> items = relinkfix::base_items();
    items.insert(items.end(), extra.begin(), extra.end());
    ASSERT_TRUE(pathwriter::write_set(items));
    ASSERT_TRUE(pathwriter::write_safety(7, 20));
    ASSERT_TRUE(pathwriter::write_plane(0, -1000, 1000));
  }
  tvrtest::RunResult run() {
    return tvrtest::run_program(tvrtest::program_path("relinker"), {}, env.zone());
  }
  std::string path() { return tvrtest::read_file(pathwriter::path_name(7)); }

  TestEnv env;
};

// The records of a tool path text (after its header).
std::vector<Rec> records(const std::string& text) {
  std::vector<Rec> out;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    Rec r;
    if (std::sscanf(line.c_str(), "%f %f %f %d", &r.x, &r.y, &r.z, &r.code) == 4) out.push_back(r);
  }
  return out;
}

std::string codes(const std::vector<Rec>& recs) {
  std::string s;
  for (const Rec& r : recs) s += r.code == -1001 ? 'R' : r.code == -1002 ? 'A' : r.code == -1003 ? 'C' : 'M';
  return s;
}

// The cut records, as (x, y).
std::vector<std::pair<float, float>> cuts(const std::vector<Rec>& recs) {
  std::vector<std::pair<float, float>> out;
  for (const Rec& r : recs) {
    if (r.code == -1003) out.emplace_back(r.x, r.y);
  }
  return out;
}

// An open contour entered straight (its first segment has no length).
std::vector<P> straight_open(float x) {
  return {{x, 0, 1.2f}, {x, 0, 1.2f}, {x + 10, 0, 1.2f}, {x + 10, 5, 1.2f}};
}

const std::string kRuler = "\r 10-20-30-40-50-60-70-80-90-100%\n\n";
const std::string kIntro = "    \n       Relinking of the contours of the tool path      \n";

TEST_F(Run, TwoSquaresAndAnOpenContour) {
  setup();
  std::vector<Rec> recs;
  pathwriter::add_ring(recs, pathwriter::square(0, 0, 10, 1.5f));
  pathwriter::add_ring(recs, pathwriter::square(30, 0, 10, 1.5f));
  pathwriter::add_open(recs, {{60, 0, 1.2f}, {60, 0, 1.2f}, {70, 0, 1.2f}, {70, 5, 1.2f}});
  pathwriter::write_path(7, recs);
  const tvrtest::RunResult r = run();
  EXPECT_EQ(r.exit_code, 0);
  const std::string want =
      relinkfix::kHeader +
      // The last closed square first; its ramp starts at its second point
      // (3.249 clears the part's 3.000), the earlier ones lie under it.
      "    40.000    10.000    25.000 -1001\r\n"
      "    40.000    10.000     7.249 -1001\r\n"
      "    40.000    10.000     5.249 -1002\r\n"
      "    40.000    10.000     3.249 -1002\r\n"
      "    30.000    10.000     2.375 -1002\r\n"
      "    30.000     0.000     1.500 -1002\r\n"
      "    30.000     0.000     1.500 -1002\r\n"
      "    30.000     0.000     1.500 -1002\r\n"
      "    30.000     0.000     1.500 -1003\r\n"
      "    30.000     0.000     1.500 -1003\r\n"
      "    40.000     0.000     1.500 -1003\r\n"
      "    40.000    10.000     1.500 -1003\r\n"
      "    30.000    10.000     1.500 -1003\r\n"
      "    30.000     0.000     1.500 -1003\r\n"
      // Link at 3.000 over the part, below the target 7.249: 7.749.
      "    30.000     0.000     7.749 -1001\r\n"
      "    10.000    10.000     7.749 -1001\r\n"
      "    10.000    10.000     7.249 -1001\r\n"
      "    10.000    10.000     5.249 -1002\r\n"
      "    10.000    10.000     3.249 -1002\r\n"
      "     0.000    10.000     2.375 -1002\r\n"
      "     0.000     0.000     1.500 -1002\r\n"
      "     0.000     0.000     1.500 -1002\r\n"
      "     0.000     0.000     1.500 -1002\r\n"
      "     0.000     0.000     1.500 -1003\r\n"
      "     0.000     0.000     1.500 -1003\r\n"
      "    10.000     0.000     1.500 -1003\r\n"
      "    10.000    10.000     1.500 -1003\r\n"
      "     0.000    10.000     1.500 -1003\r\n"
      "     0.000     0.000     1.500 -1003\r\n"
      // The open contour: its first segment has no length, straight
      // approach; link 3.000 below the target 3.200: 3.700.
      "     0.000     0.000     3.700 -1001\r\n"
      "    60.000     0.000     3.700 -1001\r\n"
      "    60.000     0.000     3.200 -1001\r\n"
      "    60.000     0.000     1.200 -1002\r\n"
      "    60.000     0.000     1.200 -1003\r\n"
      "    60.000     0.000     1.200 -1003\r\n"
      "    70.000     0.000     1.200 -1003\r\n"
      "    70.000     5.000     1.200 -1003\r\n"
      "    70.000     5.000    25.000 -1001\r\n";
  EXPECT_EQ(path(), want);
  EXPECT_EQ(r.out, kIntro + kRuler + "\r **********\r\r ********************\r\r ******************************\r\n\n");
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("erreur.tmp")));
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("first.tmp")));
}

TEST_F(Run, RecordSequencesOfTheReader) {
  setup();
  struct Case {
    const char* what;
    std::vector<Rec> in;
    std::string codes;
    std::vector<std::pair<float, float>> cuts;
  };
  std::vector<Case> cases;
  {
    // cut, rapid, marker, rapid, approach, cut: the marker belongs to the
    // second contour (a marker after its rise, and after the last retract,
    // since it is the last contour).
    Case c{"marker between two rapids", {}, "RRACCCCRMRRACCCCRM", {}};
    pathwriter::add_open(c.in, straight_open(0));
    c.in.push_back({0, 0, 30, -1001});
    c.in.push_back({99999, 99999, 99999, -1004});
    pathwriter::add_open(c.in, straight_open(100));
    c.cuts = {{0, 0}, {0, 0}, {10, 0}, {10, 5}, {100, 0}, {100, 0}, {110, 0}, {110, 5}};
    cases.push_back(c);
  }
  {
    // cut, marker, rapid, approach: the mark is the first contour's, which
    // has no rise.
    Case c{"marker after a cut", {}, "RRACCCCRRRACCCCR", {}};
    pathwriter::add_open(c.in, straight_open(0));
    c.in.push_back({99999, 99999, 99999, -1004});
    pathwriter::add_open(c.in, straight_open(100));
    c.cuts = {{0, 0}, {0, 0}, {10, 0}, {10, 5}, {100, 0}, {100, 0}, {110, 0}, {110, 5}};
    cases.push_back(c);
  }
  {
    // A first contour of one approach point is not ended by a rapid: the
    // next approach is dropped and the cuts join it.
    Case c{"first contour of one point", {}, "RRACCCCR", {}};
    c.in = {{0, 0, 30, -1001}, {0, 0, 1.2f, -1002}, {50, 0, 30, -1001}, {50, 0, 1.2f, -1002},
            {0, 0, 1.2f, -1003}, {60, 0, 1.2f, -1003}, {60, 5, 1.2f, -1003}};
    c.cuts = {{0, 0}, {0, 0}, {60, 0}, {60, 5}};
    cases.push_back(c);
  }
  {
    // A later contour of one approach point is ended and left out as tiny,
    // and so is a short one that ends where it began.
    Case c{"tiny contours", {}, "RRACCCCRRRACCCCR", {}};
    pathwriter::add_open(c.in, straight_open(0));
    c.in.push_back({50, 0, 30, -1001});
    c.in.push_back({50, 0, 1.2f, -1002});
    pathwriter::add_open(c.in, {{70, 0, 1.2f}, {70.1f, 0.1f, 1.2f}, {70.15f, 0, 1.2f}});
    pathwriter::add_open(c.in, straight_open(100));
    c.cuts = {{0, 0}, {0, 0}, {10, 0}, {10, 5}, {100, 0}, {100, 0}, {110, 0}, {110, 5}};
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    pathwriter::write_path(7, c.in);
    const tvrtest::RunResult r = run();
    EXPECT_EQ(r.exit_code, 0) << c.what;
    const std::vector<Rec> out = records(path());
    EXPECT_EQ(codes(out), c.codes) << c.what;
    EXPECT_EQ(cuts(out), c.cuts) << c.what;
  }
}

TEST_F(Run, ContourClosingAfterSevenPoints) {
  setup();
  // The eighth point comes within 0.1 of the first: the contour ends there
  // with an exact copy of its start, and the cuts that follow make a new
  // contour of their own, without an approach record.
  std::vector<Rec> in;
  pathwriter::add_open(in, {{0, 0, 1.5f}, {5, 0, 1.5f}, {10, 0, 1.5f}, {10, 10, 1.5f}, {5, 10, 1.5f},
                            {0, 10, 1.5f}, {0, 5, 1.5f}, {0, 0.05f, 1.5f}});
  in.push_back({100, 0, 1.2f, -1003});
  in.push_back({100, 0, 1.2f, -1003});
  in.push_back({110, 0, 1.2f, -1003});
  pathwriter::write_path(7, in);
  EXPECT_EQ(run().exit_code, 0);
  const std::vector<Rec> out = records(path());
  // The ring (ramp, then its 9 cuts from the copied start), then the line.
  const std::vector<std::pair<float, float>> want = {
      {0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0.05f}, {0, 0},
      {100, 0}, {100, 0}, {110, 0}};
  EXPECT_EQ(cuts(out), want);
  const std::string c = codes(out);
  EXPECT_EQ(c.substr(c.size() - 8), "RRRACCCR");
}

TEST_F(Run, FiveShortPointsAreOpen) {
  setup();
  // Five points around a square of side 2 (length 8, below half the ramp
  // length 11.43): open, so it is entered by a lead-in and cut from its first
  // point, not by a ramp from its highest one.
  std::vector<Rec> in;
  pathwriter::add_ring(in, {{0, 0, 1.5f}, {2, 0, 1.5f}, {2, 2, 1.6f}, {0, 2, 1.5f}});
  pathwriter::write_path(7, in);
  EXPECT_EQ(run().exit_code, 0);
  const std::vector<Rec> out = records(path());
  const std::vector<std::pair<float, float>> want = {{2, 0}, {2, 2}, {0, 2}, {0, 0}};
  EXPECT_EQ(cuts(out), want);  // the lead-in ends on the start, cuts from the second
}

struct PartnerCase {
  const char* what;
  float start_y;   // start of the open contour at (5, start_y)
  bool in_order;   // $TMP/newc3d.tmp present
  float partner_y; // y of the link's last record
  bool extra;      // approach records from the partner point to the start
  std::vector<float> first_cut_x;  // x of the first cut of each contour, in order written
};

TEST_F(Run, PartnerApproach) {
  setup();
  // Contour 1: square (0, -11) .. (10, -1); contour 2: square (0, 0) ..
  // (10, 10); contour 3 open from (5, start_y) along +X. Search limit 1.
  const std::vector<PartnerCase> cases = {
      {"both within the limit: the lower number", -0.4f, false, -1, true, {0, 0, 5}},
      {"within 0.05", 0.03f, false, 0, false, {0, 0, 5}},
      {"beyond 0.05", 0.5f, false, 0, true, {0, 0, 5}},
      {"file order", 0.5f, true, 0, true, {0, 0, 5}},
  };
  for (const PartnerCase& pc : cases) {
    std::vector<Rec> in;
    pathwriter::add_ring(in, pathwriter::square(0, -11, 10, 1.5f));
    pathwriter::add_ring(in, pathwriter::square(0, 0, 10, 1.5f));
    pathwriter::add_open(in, {{5, pc.start_y, 1.5f}, {8, pc.start_y, 1.5f}, {8, 5, 1.5f}});
    pathwriter::write_path(7, in);
    if (pc.in_order) {
      ASSERT_TRUE(tvrtest::write_file(env.tmp_file("newc3d.tmp"), ""));
    } else {
      std::remove(env.tmp_file("newc3d.tmp").c_str());
    }
    const tvrtest::RunResult r = run();
    EXPECT_EQ(r.exit_code, 0) << pc.what;
    const std::vector<Rec> out = records(path());
    // The open contour's cuts are the last four records but the retract.
    ASSERT_GE(out.size(), 8u) << pc.what;
    const std::size_t first_cut = out.size() - 4;
    EXPECT_EQ(out[first_cut].code, -1003) << pc.what;
    EXPECT_EQ(out[first_cut].x, 5) << pc.what;
    const std::size_t link_end = pc.extra ? first_cut - 2 : first_cut - 1;
    EXPECT_EQ(out[link_end].code, -1002) << pc.what;
    EXPECT_EQ(out[link_end].x, 5) << pc.what;
    EXPECT_EQ(out[link_end].y, pc.partner_y) << pc.what;
    EXPECT_EQ(out[link_end].z, 1.5f) << pc.what;
    if (pc.extra) {
      EXPECT_EQ(out[first_cut - 1].code, -1002);
      EXPECT_EQ(out[first_cut - 1].y, pc.start_y) << pc.what;
    }
    // Entered from its partner: the bar counts only the squares.
    EXPECT_EQ(r.out, kIntro + kRuler + "\r **********\r\r ********************\r\r ******************************\r\n\n")
        << pc.what;
  }
}

TEST_F(Run, MarkerFileKeepsTheFileOrder) {
  setup();
  std::vector<Rec> in;
  pathwriter::add_ring(in, pathwriter::square(0, 0, 10, 1.5f));
  pathwriter::add_open(in, straight_open(100));
  pathwriter::add_ring(in, pathwriter::square(30, 0, 10, 1.5f));
  pathwriter::write_path(7, in);
  auto order = [&]() {
    EXPECT_EQ(run().exit_code, 0);
    std::vector<float> xs;
    const std::vector<Rec> out = records(path());
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i].code == -1003 && (i == 0 || out[i - 1].code != -1003)) xs.push_back(out[i].x);
    }
    return xs;
  };
  EXPECT_EQ(order(), (std::vector<float>{30, 0, 100}));  // closed ones first, the last first
  pathwriter::write_path(7, in);
  ASSERT_TRUE(tvrtest::write_file(env.tmp_file("newc3d.tmp"), ""));
  EXPECT_EQ(order(), (std::vector<float>{0, 100, 30}));
}

TEST_F(Run, LeadinApproaches) {
  setup();
  // On the flat part the lead-in point lies 3 behind the start: an arc from
  // above it down to the start, then the start, and the cuts from the
  // second point.
  {
    std::vector<Rec> in;
    pathwriter::add_open(in, {{0, 0, 1.2f}, {5, 0, 1.2f}, {5, 5, 1.2f}});
    pathwriter::write_path(7, in);
    EXPECT_EQ(run().exit_code, 0);
    const std::vector<Rec> out = records(path());
    const std::string c = codes(out);
    ASSERT_GE(c.size(), 16u);
    EXPECT_EQ(c.substr(0, 3), "RRA");
    EXPECT_EQ(c.substr(c.size() - 3), "CCR");
    const std::size_t arc = c.size() - 3 - 1 - 3;
    EXPECT_TRUE(arc == 10 || arc == 11) << c;
    EXPECT_EQ(c.substr(3, arc + 1), std::string(arc + 1, 'A'));
    const Rec& start = out[c.size() - 4];
    EXPECT_EQ(start.x, 0);
    EXPECT_EQ(start.z, 1.2f);
    for (std::size_t i = 3; i < 3 + arc; ++i) {
      EXPECT_LE(out[i].x, 0.0f) << i;        // behind the start, away from the contour
      EXPECT_NEAR(out[i].y, 0.0f, 1e-3) << i;
      EXPECT_GE(out[i].z, 1.2f - 1e-3f) << i;
    }
  }
  // In a pit of half-width 1.5 under walls 50 high, every way out rises far
  // above 15 and 45 degrees: a straight approach, cuts from the first point.
  {
    ASSERT_TRUE(pathwriter::write_pit(1.5f, 50, 30));
    std::vector<Rec> in;
    pathwriter::add_open(in, {{0, 0, 1.2f}, {0.5f, 0, 1.2f}, {0.5f, 0.5f, 1.2f}});
    pathwriter::write_path(7, in);
    EXPECT_EQ(run().exit_code, 0);
    const std::vector<Rec> out = records(path());
    EXPECT_EQ(codes(out), "RRACCCR");
    EXPECT_EQ(cuts(out), (std::vector<std::pair<float, float>>{{0, 0}, {0.5f, 0}, {0.5f, 0.5f}}));
  }
}

TEST_F(Run, HeaderOnlyPath) {
  setup();
  pathwriter::write_path(7, {});
  const tvrtest::RunResult r = run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(path(), relinkfix::kHeader + " 99999.000 99999.000    25.000 -1001\r\n");
  EXPECT_EQ(r.out, kIntro + kRuler + kRuler);
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("erreur.tmp")));
}

TEST_F(Run, SilentReturnsLeaveEverything) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> items;
    bool safety, model, file;
    bool started;  // the protocol started: the marker stays
  };
  const std::vector<Case> cases = {
      {"item 47 is 2", {{47, 2}}, true, true, true, false},
      {"no part model", {}, true, false, true, true},
      {"no safety value", {}, false, true, true, true},
      {"no tool path file", {}, true, true, false, true},
  };
  for (const Case& c : cases) {
    TestEnv fresh(TVR_SOURCE_DIR "/install");
    std::vector<std::pair<int, float>> items = relinkfix::base_items();
    items.insert(items.end(), c.items.begin(), c.items.end());
    ASSERT_TRUE(pathwriter::write_set(items));
    if (c.safety) ASSERT_TRUE(pathwriter::write_safety(7, 20));
    if (c.model) ASSERT_TRUE(pathwriter::write_plane(0, -1000, 1000));
    std::string before;
    if (c.file) {
      std::vector<Rec> in;
      pathwriter::add_ring(in, pathwriter::square(0, 0, 10, 1.5f));
      pathwriter::write_path(7, in);
      before = tvrtest::read_file(pathwriter::path_name(7));
    }
    // Before the protocol starts, a marker of an earlier run is neither
    // read nor removed.
    if (!c.started) ASSERT_TRUE(tvrtest::write_file(fresh.tmp_file("erreur.tmp"), " earlier\r\n"));
    const tvrtest::RunResult r = tvrtest::run_program(tvrtest::program_path("relinker"), {}, fresh.zone());
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, c.started ? kIntro : "") << c.what;
    EXPECT_TRUE(tvrtest::path_exists(fresh.tmp_file("erreur.tmp"))) << c.what;
    if (!c.started) EXPECT_EQ(tvrtest::read_file(fresh.tmp_file("erreur.tmp")), " earlier\r\n");
    EXPECT_EQ(tvrtest::read_file(pathwriter::path_name(7)), before) << c.what;
  }
}

TEST_F(Run, TableLimitsStopWithTheFileUnchanged) {
  setup();
  std::vector<std::vector<Rec>> inputs(2);
  // 50000 points stored.
  inputs[0] = {{0, 0, 30, -1001}, {0, 0, 1.5f, -1002}};
  for (int i = 1; i < 50000; ++i) inputs[0].push_back({0.5f * static_cast<float>(i), 0, 1.5f, -1003});
  // 5999 contours and a retract: the contour counter reaches 6000.
  for (int i = 0; i < 5999; ++i) {
    const float y = static_cast<float>(i);
    pathwriter::add_open(inputs[1], {{0, y, 1.5f}, {5, y, 1.5f}});
  }
  inputs[1].push_back({5, 0, 30, -1001});
  for (const std::vector<Rec>& in : inputs) {
    pathwriter::write_path(7, in);
    const std::string before = path();
    std::remove(env.tmp_file("erreur.tmp").c_str());
    const tvrtest::RunResult r = run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kIntro + " nb=50000\nStop - Program terminated.\n");
    EXPECT_EQ(path(), before);
    EXPECT_TRUE(tvrtest::path_exists(env.tmp_file("erreur.tmp")));
  }
  EXPECT_NE(tvrtest::read_file(env.tmp_file("tvrerror.prg")).find("nb=50000"), std::string::npos);
}

TEST_F(Run, UnreadableRecordRewritesNothing) {
  setup();
  const std::string text = relinkfix::kHeader +
                           "     0.000     0.000    30.000 -1001\r\n"
                           "     0.000     0.000     1.500 -1002\r\n"
                           "    10.000    x0.000     1.500 -1003\r\n"
                           "    10.000    10.000     1.500 -1003\r\n";
  ASSERT_TRUE(tvrtest::write_file(pathwriter::path_name(7), text));
  const tvrtest::RunResult r = run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(path(), text);
  EXPECT_EQ(r.out, kIntro + " relinker: record 4 of " + pathwriter::path_name(7) +
                       " cannot be read; the tool path is left as it is\n");
  EXPECT_TRUE(tvrtest::path_exists(env.tmp_file("erreur.tmp")));
}

TEST_F(Run, PathEndingInsideARecordIsItsEnd) {
  setup();
  const std::string text = relinkfix::kHeader +
                           "     0.000     0.000    30.000 -1001\r\n"
                           "    60.000     0.000     1.200 -1002\r\n"
                           "    60.000     0.000     1.200 -1003\r\n"
                           "    70.000     0.000     1.200 -1003\r\n"
                           "    70.000     5.000";
  ASSERT_TRUE(tvrtest::write_file(pathwriter::path_name(7), text));
  EXPECT_EQ(run().exit_code, 0);
  const std::vector<Rec> out = records(path());
  EXPECT_EQ(cuts(out), (std::vector<std::pair<float, float>>{{60, 0}, {60, 0}, {70, 0}}));
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("erreur.tmp")));
}

}  // namespace
