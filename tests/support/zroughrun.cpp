// Runs of the zrough program for tests.

#include "tests/support/zroughrun.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/reperes.h"
#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/testenv.h"
#include "tests/support/workzonegen.h"

namespace zroughrun {

namespace {

// Splits a quadrilateral along its diagonal a-c. Both triangles keep the order of the corners, so
// they face the same way: towards the side from which a, b, c, d run counter-clockwise.
void quad(std::vector<stlpart::Triangle>& t, stlpart::Vertex a, stlpart::Vertex b, stlpart::Vertex c,
          stlpart::Vertex d) {
  t.push_back({{a, b, c}});
  t.push_back({{a, c, d}});
}

}  // namespace

// Six faces of two triangles each give 12. The corner orders assume x0 < x1, y0 < y1 and z0 < z1.
std::vector<stlpart::Triangle> block(float x0, float x1, float y0, float y1, float z0, float z1) {
  std::vector<stlpart::Triangle> t;
  using V = stlpart::Vertex;
  quad(t, V{x0, y0, z1}, V{x1, y0, z1}, V{x1, y1, z1}, V{x0, y1, z1});  // top, up
  quad(t, V{x0, y0, z0}, V{x0, y1, z0}, V{x1, y1, z0}, V{x1, y0, z0});  // bottom, down
  quad(t, V{x0, y0, z0}, V{x1, y0, z0}, V{x1, y0, z1}, V{x0, y0, z1});  // y low
  quad(t, V{x1, y1, z0}, V{x0, y1, z0}, V{x0, y1, z1}, V{x1, y1, z1});  // y high
  quad(t, V{x0, y1, z0}, V{x0, y0, z0}, V{x0, y0, z1}, V{x0, y1, z1});  // x low
  quad(t, V{x1, y0, z0}, V{x1, y1, z0}, V{x1, y1, z1}, V{x1, y0, z1});  // x high
  return t;
}

bool make_workzone(const std::vector<stlpart::Triangle>& part,
                   const std::vector<std::pair<int, float>>& sets, std::string& error) {
  workzonegen::Options opt;
  opt.sets = sets;
  opt.levels = 1;  // its streams are replaced; item 11 stays free
  workzonegen::Workzone wz;
  // The writers keep module state of the part database; start and end clean.
  auto reset = [] {
    libbase_reset();
    outbase_reset();
    bs_reset();
    reperes_reset();
  };
  reset();
  // write() runs only when build() has succeeded; the result is kept so that the reset below
  // happens on both outcomes.
  const bool ok = workzonegen::build(part, opt, wz, error) && workzonegen::write(part, wz, opt, error);
  reset();
  return ok;
}

std::vector<streamwriter::Record> level(float z, const std::vector<std::vector<streamwriter::Record>>& contours,
                                        float drill_x, float drill_y) {
  std::vector<std::vector<streamwriter::Record>> parts;
  // The drill point follows the opening record, ahead of the contours, and the closing record
  // repeats the same z.
  parts.push_back({streamwriter::n(z, 1), streamwriter::b(drill_x, drill_y)});
  for (const auto& c : contours) parts.push_back(c);
  parts.push_back({streamwriter::e(z, 1)});
  return streamwriter::join(parts);
}

std::vector<streamwriter::Record> square(float x0, float y0, float x1, float y1, float tol) {
  return streamwriter::contour({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, tol);
}

bool write_streams(const TestEnv& env, const std::vector<std::vector<streamwriter::Record>>& plans,
                   const std::vector<std::vector<streamwriter::Record>>& contours,
                   const std::vector<std::vector<streamwriter::Record>>& stock) {
  // The chain stops at the first failure, so the later files are then left as they were.
  return streamwriter::write_stream(env.tmp_file("plans.bin"), streamwriter::join(plans)) &&
         streamwriter::write_stream(env.tmp_file("contour.bin"), streamwriter::join(contours)) &&
         streamwriter::write_stream(env.tmp_file("matiere.bin"), streamwriter::join(stock));
}

Run run(const std::string& program) {
  const tvrtest::RunResult r = tvrtest::run_program(program, {});
  return {r.exit_code, r.out, r.err};
}

std::vector<tvrtest::Rec> records(const std::string& path) {
  std::vector<tvrtest::Rec> out;
  std::istringstream in(tvrtest::read_file(path));
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    tvrtest::Rec r;
    // A line that does not begin with three reals and an integer is skipped without notice.
    if (std::sscanf(line.c_str(), "%lf %lf %lf %d", &r.x, &r.y, &r.z, &r.code) == 4) out.push_back(r);
  }
  return out;
}

std::vector<double> cut_heights(const std::vector<tvrtest::Rec>& recs) {
  std::vector<double> zs;
  for (const tvrtest::Rec& r : recs) {
    if (r.code != -1003) continue;
    // Compares with the last height kept, so only neighbours merge: heights 10, 10, 5, 10 give 10,
    // 5, 10.
    if (zs.empty() || std::fabs(zs.back() - r.z) > 0.0005) zs.push_back(r.z);
  }
  return zs;
}

// Uses a tolerance because the heights are parsed from decimal text and the step is a difference
// of two of them.
bool operator==(const Pass& a, const Pass& b) {
  return std::fabs(a.z - b.z) < 0.0005 && std::fabs(a.step - b.step) < 0.0005;
}

std::ostream& operator<<(std::ostream& os, const Pass& p) {
  return os << "{" << p.z << ", " << p.step << "}";
}

// Walks the records as a small state machine: -1004 arms it, the first -1002 after that sets the
// landing height, and the first -1003 closes the pass. Later cuts are ignored until the next
// marker. A marker, then -1002 at z = 12 and -1003 at z = 10, gives the pass {10, 2}.
std::vector<Pass> passes(const std::vector<tvrtest::Rec>& recs) {
  std::vector<Pass> out;
  double landing = 0;
  bool after_marker = false, landed = false;
  for (const tvrtest::Rec& r : recs) {
    if (r.code == -1004) {
      after_marker = true;
      landed = false;
    } else if (r.code == -1002 && after_marker && !landed) {
      landing = r.z;
      landed = true;
    } else if (r.code == -1003 && after_marker) {
      out.push_back({r.z, landing - r.z});
      after_marker = false;
    }
  }
  return out;
}

}  // namespace zroughrun
