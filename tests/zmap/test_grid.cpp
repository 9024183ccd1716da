// The Z-map grid: geometry, creation limits, levels, raising and lowering
// along segments, and the save file byte for byte.

#include "zmap/zmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

using zmap::ZMap;

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
  return s;
}

TEST(Grid, CornersInAnyOrder) {
  ZMap m;
  ASSERT_EQ(m.create(10, 20, 0, 5, 1, 0, 0), 0);
  EXPECT_EQ(m.xmin(), 0.f);
  EXPECT_EQ(m.xmax(), 10.f);
  EXPECT_EQ(m.ymin(), 5.f);
  EXPECT_EQ(m.ymax(), 20.f);
}

TEST(Grid, StepBelowTheFloorBecomesATenth) {
  const float steps[] = {0.05f, 0.f, -1.f, std::numeric_limits<float>::quiet_NaN()};
  for (float s : steps) {
    ZMap m;
    ASSERT_EQ(m.create(0, 0, 1, 1, s, 0, 0), 0) << s;
    EXPECT_FLOAT_EQ(m.step(), 0.1f) << s;
    EXPECT_FLOAT_EQ(m.half_step(), 0.05f) << s;
  }
}

TEST(Grid, GeometryOfTheMargin) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  EXPECT_EQ(m.origin_x(), -202.f);
  EXPECT_EQ(m.origin_y(), -202.f);
  EXPECT_EQ(m.nx(), 415);
  EXPECT_EQ(m.ny(), 415);
  EXPECT_EQ(m.x_line(202), 0.f);
  EXPECT_EQ(m.y_line(414), 212.f);
  EXPECT_EQ(m.nearest_i(10.4f), 212);
  EXPECT_EQ(m.nearest_i(10.5f), 213);
  EXPECT_EQ(m.nearest_j(-202.4f), 0);
  EXPECT_EQ(m.nearest_j(-202.6f), -1);  // halves away from zero below the origin
  EXPECT_EQ(m.cell(0, 0).z, 20.f);
  EXPECT_EQ(m.cell(414, 414).tag, 0);
  // The clip window is the window widened by one step.
  EXPECT_EQ(m.clip_window().xmin, -1.f);
  EXPECT_EQ(m.clip_window().ymax, 11.f);
}

TEST(Grid, ZeroWidthWindowStillHasAGrid) {
  ZMap m;
  ASSERT_EQ(m.create(3, 3, 3, 3, 0.5f, 0, 0), 0);
  EXPECT_EQ(m.nx(), static_cast<int>(2 * 201.f / 0.5f) + 1);
}

TEST(Grid, SecondCreationIsRefused) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 0, 0), 0);
  EXPECT_EQ(m.create(0, 0, 50, 50, 2, 5, 0), 2);
  EXPECT_EQ(m.xmax(), 10.f);
  EXPECT_EQ(m.step(), 1.f);
}

TEST(Grid, TooLargeOrNonFiniteWindowsGiveNoMemory) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x1, y1, x2, y2, step;
  } cases[] = {
      {0, 0, 2000, 2000, 0.1f},  // 24004 x 24004 cells
      {0, 0, 1e30f, 1, 1},       {0, 0, inf, 1, 1}, {nan, 0, 1, 1, 1},
      {0, 0, 1, 1, inf},
  };
  for (const Case& c : cases) {
    ZMap m;
    EXPECT_EQ(m.create(c.x1, c.y1, c.x2, c.y2, c.step, 0, 0), 3) << c.x2;
    EXPECT_FALSE(m.has_grid());
    EXPECT_EQ(m.set_level(1), 1);
  }
  // Just inside the limit in one direction: a long narrow grid is fine.
  ZMap m;
  EXPECT_EQ(m.create(0, 0, 100, 0, 1, 0, 0), 0);
}

TEST(Grid, LevelsReachOnlyTheWindow) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 5, 0), 0);
  ASSERT_EQ(m.set_level(7), 0);
  EXPECT_EQ(m.last_level(), 7.f);
  const int i0 = m.nearest_i(0), i1 = m.nearest_i(10), j0 = m.nearest_j(0);
  EXPECT_EQ(m.cell(i0, j0).z, 7.f);
  EXPECT_EQ(m.cell(i1, j0).z, 7.f);
  EXPECT_EQ(m.cell(i0 - 1, j0).z, 5.f);
  EXPECT_EQ(m.cell(i1 + 1, j0).z, 5.f);
  EXPECT_EQ(m.cell(i0, j0 - 1).z, 5.f);
  // raise_to_level raises lower cells only and keeps the last level.
  ASSERT_EQ(m.raise_to_level(6), 0);
  EXPECT_EQ(m.cell(i0, j0).z, 7.f);
  EXPECT_EQ(m.cell(i0 - 1, j0).z, 5.f);
  ASSERT_EQ(m.raise_to_level(9), 0);
  EXPECT_EQ(m.cell(i0, j0).z, 9.f);
  EXPECT_EQ(m.last_level(), 7.f);
}

TEST(Grid, CreateBoxSetsTheWindowToTheHigherZ) {
  ZMap m;
  ASSERT_EQ(m.create_box(0, 0, 8, 10, 10, 3, 1, 0), 0);
  EXPECT_EQ(m.initial_z(), 3.f);
  EXPECT_EQ(m.cell(m.nearest_i(5), m.nearest_j(5)).z, 8.f);
  EXPECT_EQ(m.cell(0, 0).z, 3.f);
}

TEST(Grid, RaiseAndLowerAlongSegments) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 0, 0), 0);
  // 1 long in 3-D at step 1: 3 intervals of 1/3, 4 samples.
  EXPECT_EQ(m.raise_along(2, 2, 5, 3, 2, 5), 3);
  EXPECT_EQ(m.cell(m.nearest_i(2), m.nearest_j(2)).z, 5.f);
  EXPECT_EQ(m.cell(m.nearest_i(3), m.nearest_j(2)).z, 5.f);
  EXPECT_EQ(m.cell(m.nearest_i(4), m.nearest_j(2)).z, 0.f);
  // A sloped segment raises each nearest cell to the sample's height; a
  // lower segment does not lower them. Length 3 sqrt 2 at half step 0.5:
  // 9 intervals of 1/3 in y and z; row 6 is nearest to the samples at
  // y 5.67, 6 and 6.33 and takes the highest.
  EXPECT_EQ(m.raise_along(5, 5, 0, 5, 8, 3), 9);
  EXPECT_NEAR(m.cell(m.nearest_i(5), m.nearest_j(8)).z, 3.f, 1e-5);
  EXPECT_NEAR(m.cell(m.nearest_i(5), m.nearest_j(6)).z, 4.f / 3.f, 1e-5);
  EXPECT_EQ(m.raise_along(2, 2, 1, 3, 2, 1), 3);
  EXPECT_EQ(m.cell(m.nearest_i(2), m.nearest_j(2)).z, 5.f);
  EXPECT_EQ(m.lower_along(2, 2, 1, 3, 2, 1), 3);
  EXPECT_EQ(m.cell(m.nearest_i(2), m.nearest_j(2)).z, 1.f);
  // Cut to the window widened by one step; tags unchanged.
  EXPECT_GT(m.raise_along(-50, 0, 4, 50, 0, 4), 0);
  EXPECT_EQ(m.cell(m.nearest_i(-1), m.nearest_j(0)).z, 4.f);
  EXPECT_EQ(m.cell(m.nearest_i(-2), m.nearest_j(0)).z, 0.f);
  EXPECT_EQ(m.cell(m.nearest_i(11), m.nearest_j(0)).z, 4.f);
  EXPECT_EQ(m.cell(m.nearest_i(12), m.nearest_j(0)).z, 0.f);
  EXPECT_EQ(m.cell(m.nearest_i(0), m.nearest_j(0)).tag, 0);
  // Missing the clip window, or too many samples to count: nothing.
  EXPECT_EQ(m.raise_along(20, 20, 9, 30, 30, 9), 0);
  EXPECT_EQ(m.raise_along(1, 1, 0, 1, 1, 1e30f), 0);
  EXPECT_EQ(m.cell(m.nearest_i(1), m.nearest_j(1)).z, 0.f);
  EXPECT_EQ(m.raise_along(1, 1, std::numeric_limits<float>::quiet_NaN(), 2, 1, 0), 0);
  ZMap empty;
  EXPECT_EQ(empty.raise_along(0, 0, 0, 1, 1, 1), 0);
}

// ---- save file ----------------------------------------------------------------

TEST(GridFile, HeaderAndCellBytes) {
  tvrtest::TempDir dir("zmap-grid");
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 2, 1, 1, 7.5f, 3), 0);
  ASSERT_EQ(m.nx(), 407);
  ASSERT_EQ(m.ny(), 406);
  m.raise_along(1, 0, 9, 1, 0, 9);  // the cell nearest (1, 0)
  const std::string p = dir.file("grid.zb");
  ASSERT_EQ(m.save(p), 0);
  const std::string bytes = tvrtest::read_file(p);
  ASSERT_EQ(bytes.size(), 49u + 8u * 407u * 406u);
  const std::string header = std::string(1, '\3') + le32(0) + le32(0x40000000) + le32(0) +
                             le32(0x3F800000) + le32(0x40F00000) + le32(0) + le32(0xC34A0000) +
                             le32(0xC34A0000) + le32(0x3F800000) + le32(0x3F000000) + le32(407) +
                             le32(406);
  EXPECT_EQ(bytes.substr(0, 49), header);
  // Cell (i, j) at 49 + 8 (i ny + j): z, tag, three zero bytes.
  const size_t at = 49 + 8 * (203 * 406 + 202);
  EXPECT_EQ(bytes.substr(at, 8), le32(0x41100000) + std::string("\3\0\0\0", 4));
  EXPECT_EQ(bytes.substr(49, 8), le32(0x40F00000) + std::string("\3\0\0\0", 4));
}

TEST(GridFile, RoundTrip) {
  tvrtest::TempDir dir("zmap-grid");
  ZMap m;
  ASSERT_EQ(m.create(-3, 1, 4, 6, 0.5f, 2, 0), 0);
  m.set_level(4);
  m.raise_along(-3, 1, 9, 4, 6, 5);
  const std::string p = dir.file("grid.zb");
  ASSERT_EQ(m.save(p), 0);
  ZMap l;
  ASSERT_EQ(l.load(p), 0);
  EXPECT_EQ(l.nx(), m.nx());
  EXPECT_EQ(l.ny(), m.ny());
  EXPECT_EQ(l.step(), m.step());
  EXPECT_EQ(l.origin_x(), m.origin_x());
  EXPECT_EQ(l.ymax(), m.ymax());
  EXPECT_EQ(l.last_level(), 4.f);
  EXPECT_EQ(l.initial_z(), 2.f);
  EXPECT_EQ(l.clip_window().xmin, -3.5f);
  EXPECT_EQ(l.x_line(l.nx() - 1), m.x_line(m.nx() - 1));
  for (int i = 0; i < m.nx(); i += 7)
    for (int j = 0; j < m.ny(); j += 5) {
      ASSERT_EQ(l.cell(i, j).z, m.cell(i, j).z);
      ASSERT_EQ(l.cell(i, j).tag, m.cell(i, j).tag);
    }
  EXPECT_EQ(tvrtest::read_file(p), (l.save(dir.file("again.zb")), tvrtest::read_file(dir.file("again.zb"))));
  // Load after load is refused.
  EXPECT_EQ(l.load(p), 2);
}

TEST(GridFile, RefusedFiles) {
  tvrtest::TempDir dir("zmap-grid");
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 1, 1, 1, 0, 0), 0);
  const std::string good = dir.file("good.zb");
  ASSERT_EQ(m.save(good), 0);
  const std::string bytes = tvrtest::read_file(good);
  auto with = [&](size_t at, uint32_t v) {
    std::string b = bytes;
    b.replace(at, 4, le32(v));
    return b;
  };
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"cut in the cells", bytes.substr(0, bytes.size() - 1)},
      {"cut in the header", bytes.substr(0, 30)},
      {"empty", ""},
      {"nx 0", with(41, 0)},
      {"ny negative", with(45, 0xFFFFFFFF)},
      {"too many cells", with(41, 0x7FFFFFFF)},
      {"step below a tenth", with(33, 0x3D4CCCCD)},  // 0.05
      {"step not a number", with(33, 0x7FC00000)},
      {"half step zero", with(37, 0)},
  };
  for (const Case& c : cases) {
    const std::string p = dir.file("bad.zb");
    ASSERT_TRUE(tvrtest::write_file(p, c.content));
    ZMap l;
    EXPECT_EQ(l.load(p), 5) << c.what;
    EXPECT_FALSE(l.has_grid()) << c.what;
  }
  ZMap l;
  EXPECT_EQ(l.load(dir.file("missing.zb")), 4);
  EXPECT_EQ(m.load(good), 2);
}

TEST(GridFile, SaveFailures) {
  ZMap empty;
  EXPECT_EQ(empty.save("/dev/null"), 1);
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(m.save("/nonexistent-dir/grid.zb"), 4);
  // The device accepts the open and fails the writes (seen at flush).
  EXPECT_EQ(m.save("/dev/full"), 6);
}

}  // namespace

namespace {

// A grid whose columns are longer than the save routine's chunks: the cells
// still go in column order, and come back.
TEST(GridFile, ColumnsLongerThanAChunk) {
  tvrtest::TempDir dir("zmap-grid");
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 0, 1.2e9f, 1000, 1, 0), 0);
  ASSERT_EQ(m.nx(), 5);
  ASSERT_GT(m.ny(), 1 << 20);
  const int j = (1 << 20) + 5;
  const float y = m.y_line(j);
  m.raise_along(0, y, 7, 0, y, 7);
  const std::string p = dir.file("tall.zb");
  ASSERT_EQ(m.save(p), 0);
  const std::string bytes = tvrtest::read_file(p);
  ASSERT_EQ(bytes.size(), 49u + 8u * 5u * static_cast<size_t>(m.ny()));
  const size_t at = 49 + 8 * (2 * static_cast<size_t>(m.ny()) + j);
  EXPECT_EQ(bytes.substr(at, 8), le32(0x40E00000) + std::string(4, '\0'));
  ZMap l;
  ASSERT_EQ(l.load(p), 0);
  EXPECT_EQ(l.cell(2, j).z, 7.f);
  EXPECT_EQ(l.cell(2, j - 1).z, 1.f);
  EXPECT_EQ(l.cell(4, m.ny() - 1).z, 1.f);
}

}  // namespace
