// Runs of the zrough program for tests: a workzone made by the sample
// generator from a small part (a block, or the block's top faces only),
// its level streams then replaced by hand-made ones, the program run as a
// child, and its tool path read back.
//
//   TestEnv env(TVR_SOURCE_DIR "/install");
//   std::string error;
//   ASSERT_TRUE(zroughrun::make_workzone(zroughrun::block(0, 100, 0, 100, 0, 15), {{112, 0}}, error));
//   zroughrun::write_streams(env, {plans}, {contours}, {stock});
//   zroughrun::Run r = zroughrun::run(tvrtest::program_path("zrough"));
//   std::vector<tvrtest::Rec> recs = zroughrun::records(env.zone_file("outil1.res"));
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/recordstream.h"
#include "tests/support/stlpart.h"
#include "tests/support/streamwriter.h"

class TestEnv;

namespace zroughrun {

// A closed box [x0, x1] x [y0, y1] x [z0, z1] as triangles, faces out.
std::vector<stlpart::Triangle> block(float x0, float x1, float y0, float y1, float z0, float z1);

// The generator's workzone of the part with the items set (after the
// generator's defaults: item 1 1, item 2 1, items 3, 4 = 1, 5, item 7 6,
// item 11 4, item 18 5, item 19 2, item 20 1, item 110 0.2, item 111 0.5,
// item 112 1, ...). False with a message when it cannot be written.
bool make_workzone(const std::vector<stlpart::Triangle>& part,
                   const std::vector<std::pair<int, float>>& sets, std::string& error);

// The records of one level: n(z, 1), b(drill), the contours, e().
std::vector<streamwriter::Record> level(float z, const std::vector<std::vector<streamwriter::Record>>& contours,
                                        float drill_x = 0, float drill_y = 0);
// The records of a closed square contour [x0, x1] x [y0, y1], started at
// (x0, y0), running counter-clockwise.
std::vector<streamwriter::Record> square(float x0, float y0, float x1, float y1, float tol = 0.01f);

// Replaces the three level streams of $TMP by the records given (each a
// list of levels); false when one cannot be written.
bool write_streams(const TestEnv& env, const std::vector<std::vector<streamwriter::Record>>& plans,
                   const std::vector<std::vector<streamwriter::Record>>& contours,
                   const std::vector<std::vector<streamwriter::Record>>& stock);

struct Run {
  int exit_code = -1;  // as a Linux caller sees it (255 for -1)
  std::string out;     // standard output
  std::string err;
};
// Runs the program (tvrtest::program_path("zrough")) in the test's environment.
Run run(const std::string& program);

// The records of a tool path file after its header line.
std::vector<tvrtest::Rec> records(const std::string& path);
// The heights of the cutting records (-1003), one entry per run of equal
// heights, in the order written.
std::vector<double> cut_heights(const std::vector<tvrtest::Rec>& recs);

// One pass as the tool path shows it: the height it cuts at and the
// step-down its entry was given (the landing height of its approach after
// the marker, less the cut height: a ramp starts one step-down above).
struct Pass {
  double z = 0;
  double step = 0;
};
// Equal within the file's last decimal.
bool operator==(const Pass& a, const Pass& b);
std::ostream& operator<<(std::ostream& os, const Pass& p);
// The passes that start after a marker, in order.
std::vector<Pass> passes(const std::vector<tvrtest::Rec>& recs);

}  // namespace zroughrun
