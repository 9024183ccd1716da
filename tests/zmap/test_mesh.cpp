// Text exports byte for byte (CR LF lines): the mesh and the tool path
// layout of a 3 x 2 grid, the facet text of a cylinder, the tool path layout
// of a placed tool, and the swept writers' triangles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "zmap/tool.h"
#include "zmap/zmap.h"

namespace {

using tvrtest::path_exists;
using tvrtest::read_file;
using zmap::Tool;
using zmap::ZMap;

// Splits at CR LF only, so a bare LF stays inside its line. A final CR LF adds no empty element,
// so "a\r\nb\r\n" gives two lines, and empty text gives an empty vector. The line counts in the
// tests below rely on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t e = text.find("\r\n", at);
    if (e == std::string::npos) {
      // The unterminated rest is kept but marked, so it cannot compare equal to an expected line
      // even when its text is right.
      out.push_back("<no CR LF>" + text.substr(at));
      break;
    }
    out.push_back(text.substr(at, e - at));
    at = e + 2;
  }
  return out;
}

// Step 1 over (0, 0)-(2, 1), height 1.5, the cell at (1, 1) raised to 2.25.
void small_grid(ZMap& m) {
  // ASSERT_EQ needs a function returning void, which is why the grid is filled through a
  // reference. A failure leaves only this helper; the calling test goes on.
  ASSERT_EQ(m.create(0, 0, 2, 1, 1, 1.5f, 0), 0);
  // Both ends are the same point, and a segment of zero length still raises the cell nearest to
  // it.
  m.raise_along(1, 1, 2.25f, 1, 1, 2.25f);
}

TEST(MeshText, WholeWindow) {
  tvrtest::TempDir dir("zmap-mesh");
  ZMap m;
  small_grid(m);
  const std::string p = dir.file("grid.msh");
  // The counts are columns then rows, "3 2", and x varies slowest: both nodes of x = 0 come first,
  // and the raised cell (1, 1) is the fourth node.
  ASSERT_EQ(m.write_mesh(p, 0, 0, 2, 1), 0);
  EXPECT_EQ(read_file(p),
            "1 0 * mesh\r\n"
            "3 2\r\n"
            "0.000000 0.000000 1.500000\r\n"
            "0.000000 1.000000 1.500000\r\n"
            "1.000000 0.000000 1.500000\r\n"
            "1.000000 1.000000 2.250000\r\n"
            "2.000000 0.000000 1.500000\r\n"
            "2.000000 1.000000 1.500000\r\n"
            "0\r\n");
}

TEST(MeshText, ToolPathLayoutOfTheGrid) {
  tvrtest::TempDir dir("zmap-mesh");
  ZMap m;
  small_grid(m);
  const std::string p = dir.file("stock.res");
  // The layout walks the grid twice, first along y for each of the 3 columns and then along x for
  // each of the 2 rows, with a separator after each run. Every node therefore appears twice.
  ASSERT_EQ(m.write_res(p, 2, 1, 0, 0), 0);  // corners in any order
  const std::string sep = " 99999.000 99999.000 99999.000  9999\r\n";
  EXPECT_EQ(read_file(p),
            " 99999.000         0         0     0\r\n"
            "     0.000     0.000     1.500 -1003\r\n"
            "     0.000     1.000     1.500 -1003\r\n" +
                sep +
                "     1.000     0.000     1.500 -1003\r\n"
                "     1.000     1.000     2.250 -1003\r\n" +
                sep +
                "     2.000     0.000     1.500 -1003\r\n"
                "     2.000     1.000     1.500 -1003\r\n" +
                sep +
                "     0.000     0.000     1.500 -1003\r\n"
                "     1.000     0.000     1.500 -1003\r\n"
                "     2.000     0.000     1.500 -1003\r\n" +
                sep +
                "     0.000     1.000     1.500 -1003\r\n"
                "     1.000     1.000     2.250 -1003\r\n"
                "     2.000     1.000     1.500 -1003\r\n" +
                sep);
  // The header, 3 columns of 2 + 1 lines and 2 rows of 3 + 1 lines: 1 + 9 + 8 = 18.
  EXPECT_EQ(lines_of(read_file(p)).size(), 18u);
}

TEST(MeshText, RectanglesAreCutToTheWindow) {
  tvrtest::TempDir dir("zmap-mesh");
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 0, 0), 0);
  struct Case {
    float x1, y1, x2, y2;
    int status, cols, rows;
  } cases[] = {
      {-5, -5, 3, 2, 0, 4, 3},   {8.6f, 9, 30, 30, 0, 2, 2}, {20, 20, 30, 30, 10, 0, 0},
      {4, 0, 4.4f, 10, 10, 0, 0}, {0, 5, 10, 5, 10, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string p = dir.file("part.msh");
    // All cases share one file name. Without the removal, a refused case would find the files of
    // an earlier accepted one and fail the path_exists checks. The result is ignored because there
    // may be nothing to remove.
    std::remove(p.c_str());
    std::remove((p + ".res").c_str());
    EXPECT_EQ(m.write_mesh(p, c.x1, c.y1, c.x2, c.y2), c.status) << c.x1;
    EXPECT_EQ(m.write_res(p + ".res", c.x1, c.y1, c.x2, c.y2), c.status) << c.x1;
    if (c.status != 0) {
      EXPECT_FALSE(path_exists(p));
      EXPECT_FALSE(path_exists(p + ".res"));
      continue;
    }
    const auto l = lines_of(read_file(p));
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[1], std::to_string(c.cols) + " " + std::to_string(c.rows));
    // The 3 extra lines are the header, the counts and the closing "0". The first case has 3 + 4 *
    // 3 = 15 lines here and 1 + 4 * 4 + 3 * 5 = 32 in the tool path layout.
    EXPECT_EQ(l.size(), static_cast<size_t>(3 + c.cols * c.rows));
    EXPECT_EQ(lines_of(read_file(p + ".res")).size(),
              static_cast<size_t>(1 + c.cols * (c.rows + 1) + c.rows * (c.cols + 1)));
  }
}

TEST(MeshText, Failures) {
  ZMap none;
  // /dev/null can be opened and written, so the status can only come from the missing grid.
  EXPECT_EQ(none.write_mesh("/dev/null", 0, 0, 1, 1), 1);
  EXPECT_EQ(none.write_res("/dev/null", 0, 0, 1, 1), 1);
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 2, 1, 1, 0, 0), 0);
  EXPECT_EQ(m.write_mesh("/nonexistent-dir/a.msh", 0, 0, 2, 1), 4);
  EXPECT_EQ(m.write_res("/nonexistent-dir/a.res", 0, 0, 2, 1), 4);
  EXPECT_EQ(m.write_mesh("/dev/full", 0, 0, 2, 1), 6);
  EXPECT_EQ(m.write_res("/dev/full", 0, 0, 2, 1), 6);
  Tool t;
  // These calls must come before make_cylinder below, since status 7 is that of a tool with no
  // shape yet.
  EXPECT_EQ(t.write_facets("/dev/null"), 7);
  EXPECT_EQ(t.write_facets_res("/dev/null", zmap::ZPoint()), 7);
  EXPECT_EQ(t.write_swept("/dev/null", 0, 0, 0, 1, 0, 0), 7);
  EXPECT_EQ(t.write_swept_res("/dev/null", 0, 0, 0, 1, 0, 0), 7);
  EXPECT_EQ(t.write_swept_from_origin("/dev/null", 1, 0, 0), 7);
  ASSERT_EQ(t.make_cylinder(5, 0.5f), 0);
  EXPECT_EQ(t.write_facets("/nonexistent-dir/t.fac"), 4);
  EXPECT_EQ(t.write_facets("/dev/full"), 6);
  EXPECT_EQ(t.write_swept_res("/dev/full", 0, 0, 0, 1, 0, 0), 6);
}

TEST(FacetText, CylinderOfSevenSides) {
  tvrtest::TempDir dir("zmap-mesh");
  Tool t;
  ASSERT_EQ(t.make_cylinder(5, 0.5f), 0);
  const std::string p = dir.file("tool.fac");
  ASSERT_EQ(t.write_facets(p), 0);
  const auto l = lines_of(read_file(p));
  // 28 facets of 5 lines each (the "4", three corners and the first corner again) between a header
  // and a closing "0": 1 + 140 + 1 = 142.
  ASSERT_EQ(l.size(), 142u);
  EXPECT_EQ(l[0], "3 0 * facets");
  // First facet of the top fan, its corners ordered by y (equal y by x):
  // the centre, ring point 0, ring point 1.
  EXPECT_EQ(l[1], "4");
  EXPECT_EQ(l[2], "     0.000     0.000     5.000");
  EXPECT_EQ(l[3], "     5.000     0.000     5.000");
  // Ring point 1 of seven lies at 360 / 7 = 51.43 degrees: 5 cos = 3.117, 5 sin = 3.909.
  EXPECT_EQ(l[4], "     3.117     3.909     5.000");
  EXPECT_EQ(l[5], "     0.000     0.000     5.000");
  // First wall facet (left in its listed order): T0, B0, B1.
  EXPECT_EQ(l[1 + 7 * 5], "4");
  EXPECT_EQ(l[2 + 7 * 5], "     5.000     0.000     5.000");
  EXPECT_EQ(l[3 + 7 * 5], "     5.000     0.000     0.000");
  EXPECT_EQ(l[4 + 7 * 5], "     3.117     3.909     0.000");
  EXPECT_EQ(l[141], "0");
}

TEST(FacetText, PlacedToolInTheToolPathLayout) {
  tvrtest::TempDir dir("zmap-mesh");
  Tool t;
  ASSERT_EQ(t.make_cylinder(5, 0.5f), 0);
  const std::string p = dir.file("tool.res");
  ASSERT_EQ(t.write_facets_res(p, zmap::ZPoint(1, 2, 3)), 0);
  const auto l = lines_of(read_file(p));
  // There is no closing line here, and a separator after the four corners takes the place of the
  // leading "4".
  ASSERT_EQ(l.size(), 1u + 28u * 5u);
  EXPECT_EQ(l[0], "    10.000         0         0     0");
  // The fan's centre (0, 0, 5) shifted by the position (1, 2, 3).
  EXPECT_EQ(l[1], "     1.000     2.000     8.000 -1003");
  EXPECT_EQ(l[2], "     6.000     2.000     8.000 -1003");
  EXPECT_EQ(l[3], "     4.117     5.909     8.000 -1003");
  EXPECT_EQ(l[4], "     1.000     2.000     8.000 -1003");
  EXPECT_EQ(l[5], " 99999.000 99999.000 99999.000  9999");
}

// Every corner written by a sweep lies on the tool at one of the ends.
TEST(FacetText, SweptTriangles) {
  tvrtest::TempDir dir("zmap-mesh");
  Tool t;
  ASSERT_EQ(t.make_sphere(5, 0.5f), 0);
  const zmap::ZPoint p1(1, 2, 3), p2(11, 2, 1);
  const std::string fac = dir.file("swept.fac"), res = dir.file("swept.res");
  ASSERT_EQ(t.write_swept(fac, p1, p2), 0);
  ASSERT_EQ(t.write_swept_res(res, 1, 2, 3, 11, 2, 1), 0);
  const auto lf = lines_of(read_file(fac));
  const auto lr = lines_of(read_file(res));
  // The 2 lines taken off are the header and the closing "0".
  ASSERT_EQ((lf.size() - 2) % 5, 0u);
  const size_t tri = (lf.size() - 2) / 5;
  // The facets, then two triangles per silhouette edge.
  EXPECT_GT(tri, 48u);
  EXPECT_EQ((tri - 48) % 2, 0u);
  EXPECT_EQ(lr.size(), 1 + 5 * tri);
  // The marks are read from the tool after the sweeps. Some facets must be marked and some not, as
  // a silhouette separates the two kinds.
  int forward = 0;
  for (const auto& f : t.facets()) forward += f.mark;
  EXPECT_GT(forward, 0);
  EXPECT_LT(forward, 48);
  auto on_tool = [&](float x, float y, float z) {
    for (const zmap::ZPoint& v : t.points())
      for (const zmap::ZPoint& p : {p1, p2})
        if (std::fabs(v.x + p.x - x) < 1e-3f && std::fabs(v.y + p.y - y) < 1e-3f &&
            std::fabs(v.z + p.z - z) < 1e-3f)
          return true;
    return false;
  };
  for (size_t k = 0; k < tri; ++k) {
    EXPECT_EQ(lf[1 + 5 * k], "4");
    for (int c = 0; c < 4; ++c) {
      float x, y, z;
      ASSERT_EQ(std::sscanf(lf[2 + 5 * k + c].c_str(), "%f%f%f", &x, &y, &z), 3);
      EXPECT_TRUE(on_tool(x, y, z)) << lf[2 + 5 * k + c];
      // The facet text has a "4" before the corners and this layout does not, hence the index one
      // lower for the same corner.
      EXPECT_EQ(lr[1 + 5 * k + c], lf[2 + 5 * k + c] + " -1003");
    }
  }
  // From the origin: the same triangles with the first end at the origin;
  // a zero move writes the facets alone.
  const std::string o = dir.file("origin.fac");
  ASSERT_EQ(t.write_swept_from_origin(o, 0, 0, 0), 0);
  EXPECT_EQ(lines_of(read_file(o)).size(), 2u + 5u * 48u);
  // (10, 0, -2) is p2 - p1, so the silhouette and the line count match the first sweep. The count
  // also shows that the file was replaced, not appended to.
  ASSERT_EQ(t.write_swept_from_origin(o, 10, 0, -2), 0);
  EXPECT_EQ(lines_of(read_file(o)).size(), lf.size());
}

}  // namespace
