// The flat interface: its states (no Z-map, Z-map without grid, with grid),
// tool handles, the by-reference forms and their file name fields.

#include "zmap/zbuf3.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

// Drives the flat zb_ functions, which work on one Z-map shared by all calls, while tools are
// handles the caller creates and releases. A tool must be bound to a map that has a grid before
// stamps, moves and polylines cut anything. Status calls return 0 on success, cutting calls return
// whether material was removed, and height queries give the value below when there is no answer.
// The _f forms take their arguments by pointer, and those that cut take the tool with each call.
constexpr float kNothing = -99999.0f;

// The shared map outlives a test body, and a leftover one would be kept by the next zb_create, so
// it is deleted here even when an ASSERT ends a test early. Tools are not covered: each test
// releases its own.
class Zbuf : public ::testing::Test {
 protected:
  void TearDown() override { zb_delete(); }
};

TEST_F(Zbuf, WithoutAZMapNothingHappens) {
  ZbTool* t = zb_new_tool(0, 2, 0.1f);
  ASSERT_NE(t, nullptr);
  const float xs[] = {1, 2}, ys[] = {1, 2}, zs[] = {0, 0};
  struct Case {
    const char* what;
    int got, want;
  } ints[] = {
      {"set_level", zb_set_level(1), 1},
      {"set_tool", zb_set_tool(t), 1},
      {"raise_line", zb_raise_line(0, 0, 0, 1, 1, 1), 0},
      {"stamp", zb_stamp(1, 1, 1), 0},
      {"move", zb_move(0, 0, 0, 1, 1, 1), 0},
      {"move_to", zb_move_to(0, 0, 0), 0},
      {"line_to", zb_line_to(1, 1, 1), 0},
      {"end_line", zb_end_line(), 0},
      {"polyline", zb_polyline(2, xs, ys, zs), 0},
      {"save", zb_save("/dev/null"), 1},
      {"load", zb_load("/dev/null"), 1},
      {"write_mesh", zb_write_mesh("/dev/null"), 1},
      {"write_res", zb_write_res("/dev/null"), 1},
      {"write_mesh_window", zb_write_mesh_window("/dev/null", 0, 0, 1, 1), 1},
      {"write_res_window", zb_write_res_window("/dev/null", 0, 0, 1, 1), 1},
      {"stamp_f", zb_stamp_f(&xs[0], &ys[0], &zs[0], &t), 0},
  };
  // The calls have already run, in table order, while the array was initialised; this loop only
  // compares the results.
  for (const Case& c : ints) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(zb_zmax(0, 0, 1), kNothing);
  EXPECT_EQ(zb_zmax_tool(0, 0), kNothing);
  EXPECT_EQ(zb_zmax_segment(0, 0, 1, 1, 1), kNothing);
  EXPECT_EQ(zb_zmax_segment_tool(0, 0, 1, 1), kNothing);
  EXPECT_EQ(zb_tool_z(0, 0), kNothing);
  EXPECT_EQ(zb_step(), 0.f);
  // Starting from ones shows that the window is really written: untouched values would add up to
  // 4.
  float w[4] = {1, 1, 1, 1};
  zb_window(&w[0], &w[1], &w[2], &w[3]);
  EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 0.f);
  // Deleting without a map and releasing a null tool must both be harmless; TearDown then deletes
  // once more.
  zb_delete();
  zb_delete_tool(nullptr);
  zb_delete_tool(t);
}

TEST_F(Zbuf, CreateTwiceKeepsTheFirst) {
  ASSERT_EQ(zb_create(10, 20, 0, 5, 1, 3), 0);
  // Success is reported although the new arguments are ignored; only the queries below show that
  // the first map is still there.
  EXPECT_EQ(zb_create(0, 0, 50, 50, 2, 7), 0);
  float x1, y1, x2, y2;
  zb_window(&x1, &y1, &x2, &y2);  // minima first
  EXPECT_EQ(x1, 0.f);
  EXPECT_EQ(y1, 5.f);
  EXPECT_EQ(x2, 10.f);
  EXPECT_EQ(y2, 20.f);
  EXPECT_EQ(zb_step(), 1.f);
  EXPECT_EQ(zb_zmax(5, 10, 1), 3.f);
  zb_delete();
  ASSERT_EQ(zb_create(0, 0, 50, 50, 2, 7), 0);
  EXPECT_EQ(zb_step(), 2.f);
  EXPECT_EQ(zb_zmax(5, 10, 1), 7.f);
}

TEST_F(Zbuf, LoadGivesAGridAfterCreateFailed) {
  tvrtest::TempDir dir("zmap-zb");
  const std::string p = dir.file("grid.zb");
  ASSERT_EQ(zb_create(0, 0, 10, 10, 1, 4), 0);
  ASSERT_EQ(zb_set_level(6), 0);
  ASSERT_EQ(zb_save(p.c_str()), 0);
  // A map that already has a grid refuses to load, hence the delete before the next attempt.
  EXPECT_EQ(zb_load(p.c_str()), 2);
  zb_delete();

  // 5000 / 0.1 is 50000 steps along each axis, about 2.5 billion grid points. The refusal still
  // leaves a map without a grid, which is the state zb_load needs.
  EXPECT_EQ(zb_create(0, 0, 5000, 5000, 0.1f, 0), 3);
  EXPECT_EQ(zb_set_level(1), 1);
  EXPECT_EQ(zb_create(0, 0, 10, 10, 1, 0), 0);  // no second try
  EXPECT_EQ(zb_step(), 0.f);
  ZbTool* t = zb_new_tool(0, 2, 0.1f);
  EXPECT_EQ(zb_set_tool(t), 1);
  ASSERT_EQ(zb_load(p.c_str()), 0);
  EXPECT_EQ(zb_step(), 1.f);
  EXPECT_EQ(zb_zmax(5, 5, 1), 6.f);
  // The earlier binding was refused for want of a grid, so the tool has to be bound again after
  // the load.
  ASSERT_EQ(zb_set_tool(t), 0);
  EXPECT_EQ(zb_stamp(5, 5, 2), 1);
  EXPECT_EQ(zb_zmax(5, 5, 0), 2.f);
  zb_delete_tool(t);
}

TEST_F(Zbuf, ToolHandles) {
  float a, b, p;
  zb_tool_sizes(nullptr, &a, &b, &p);
  EXPECT_EQ(a, kNothing);
  EXPECT_EQ(b, kNothing);
  EXPECT_EQ(p, kNothing);
  EXPECT_EQ(zb_new_tool(0, 0.1f, 0.05f), nullptr);  // precision not below the radius
  ZbTool* t = zb_new_tool(2, 5, 0.05f);
  ASSERT_NE(t, nullptr);
  // The sizes reported are those in use, not those asked for: the precision 0.05 was raised to
  // 0.1.
  zb_tool_sizes(t, &a, &b, &p);
  EXPECT_EQ(a, 2.f);
  EXPECT_EQ(b, 5.f);
  EXPECT_FLOAT_EQ(p, 0.1f);
  ZbTool* tf = nullptr;
  const float fa = 3, fb = 0, fp = 0.2f;
  // The handle comes back both as the result and through the last pointer. EXPECT_EQ takes tf by
  // reference, so it is read after the call has filled it.
  EXPECT_EQ(zb_new_tool_f(&fa, &fb, &fp, &tf), tf);
  ASSERT_NE(tf, nullptr);
  zb_tool_sizes_f(&tf, &a, &b, &p);
  EXPECT_EQ(a, 3.f);
  EXPECT_EQ(b, 0.f);

  ASSERT_EQ(zb_create(0, 0, 20, 20, 0.5f, 10), 0);
  EXPECT_EQ(zb_set_tool(nullptr), 10);
  ASSERT_EQ(zb_set_tool(t), 0);
  EXPECT_EQ(zb_stamp(5, 5, 0), 1);
  // Releasing the bound tool unbinds it: stamps then do nothing.
  zb_delete_tool(t);
  EXPECT_EQ(zb_stamp(15, 15, 0), 0);
  EXPECT_EQ(zb_tool_z(15, 15), kNothing);
  EXPECT_EQ(zb_zmax(15, 15, 0), 10.f);
  // Destroying the Z-map leaves the tool; it serves the next one.
  ASSERT_EQ(zb_set_tool(tf), 0);
  zb_delete();
  ASSERT_EQ(zb_create(0, 0, 20, 20, 1, 10), 0);
  ASSERT_EQ(zb_set_tool(tf), 0);
  EXPECT_EQ(zb_stamp(5, 5, 0), 1);
  EXPECT_FLOAT_EQ(zb_tool_z(5, 5), 1.f);  // the ball rests in its own cut, plus a step
  zb_delete_tool_f(&tf);
}

TEST_F(Zbuf, PolylineOfOnePointStampsOnce) {
  ASSERT_EQ(zb_create(0, 0, 20, 20, 0.5f, 10), 0);
  ZbTool* t = zb_new_tool(0, 3, 0.1f);
  ASSERT_EQ(zb_set_tool(t), 0);
  const float x = 5, y = 5, z = 2;
  EXPECT_EQ(zb_polyline(1, &x, &y, &z), 1);
  EXPECT_EQ(zb_zmax(5, 5, 2), 2.f);
  // (9, 5) is 4 from the stamp's centre and the tool's radius is 3, so the level of 10 remains.
  EXPECT_EQ(zb_zmax(9, 5, 0), 10.f);
  EXPECT_EQ(zb_polyline(0, &x, &y, &z), 0);
  // A chain returns whether anything was cut since its start.
  const float xs[] = {5, 10, 10}, ys[] = {5, 5, 10}, zs[] = {2, 2, 2};
  // The first point was already cut to 2 by the stamp above, so the 1 comes from the later
  // segments. Repeating the chain finds nothing above 2 and returns 0.
  EXPECT_EQ(zb_polyline(3, xs, ys, zs), 1);
  EXPECT_EQ(zb_zmax(10, 10, 0), 2.f);
  EXPECT_EQ(zb_polyline(3, xs, ys, zs), 0);
  zb_delete_tool(t);
}

TEST_F(Zbuf, ByReferenceFormsBindTheirTool) {
  ASSERT_EQ(zb_create(0, 0, 20, 20, 0.5f, 10), 0);
  ZbTool* t = zb_new_tool(0, 2, 0.1f);
  ZbTool* none = nullptr;
  const float x = 5, y = 5, z = 1, x2 = 8;
  EXPECT_EQ(zb_stamp_f(&x, &y, &z, &t), 1);
  EXPECT_EQ(zb_zmax(5, 5, 0), 1.f);
  // A null tool stamps nothing, not with the tool bound before.
  const float lower = 0, far = 15;
  // With z = 0 under a level of 10, the tool still bound from the call above would cut here, so
  // the 0 results and the untouched height show it was not used.
  EXPECT_EQ(zb_stamp_f(&far, &far, &lower, &none), 0);
  EXPECT_EQ(zb_move_f(&far, &far, &lower, &far, &x2, &lower, &none), 0);
  EXPECT_EQ(zb_move_to_f(&far, &far, &lower, &none), 0);
  EXPECT_EQ(zb_line_to_f(&far, &x2, &lower, &none), 0);
  EXPECT_EQ(zb_end_line_f(&none), 0);
  EXPECT_EQ(zb_zmax(15, 15, 0), 10.f);
  float tz = 0;
  zb_tool_z_f(&far, &far, &tz, &none);
  EXPECT_EQ(tz, kNothing);
  zb_tool_z_f(&far, &far, &tz, &t);
  // The uncut level of 10 plus one grid step of 0.5.
  EXPECT_FLOAT_EQ(tz, 10.5f);
  EXPECT_EQ(zb_move_f(&x, &y, &z, &x2, &y, &z, &t), 1);
  EXPECT_EQ(zb_zmax(8, 5, 0), 1.f);
  const float xs[] = {12, 16}, ys[] = {12, 12}, zs[] = {3, 3};
  const int n = 2;
  EXPECT_EQ(zb_polyline_f(&n, xs, ys, zs, &t), 1);
  EXPECT_EQ(zb_zmax(14, 12, 0), 3.f);
  float zm = 0;
  const float r = 0;
  zb_zmax_f(&xs[0], &ys[0], &r, &zm);
  EXPECT_EQ(zm, 3.f);
  zb_zmax_segment_f(&x, &y, &x2, &y, &r, &zm);
  EXPECT_EQ(zm, 1.f);
  const float s1 = 18, s2 = 19, sy = 2;
  // At y = 2 this segment is 3 away from the slot along y = 5, beyond the tool's radius of 2, so
  // it reads the uncut level.
  zb_zmax_segment_f(&s1, &sy, &s2, &sy, &r, &zm);
  EXPECT_EQ(zm, 10.f);
  float st = 0;
  zb_step_f(&st);
  EXPECT_EQ(st, 0.5f);
  int status = -1;
  const float lvl = 4;
  EXPECT_EQ(zb_set_level_f(&lvl, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(zb_zmax(5, 5, 0), 4.f);
  const float a1 = 1, a2 = 2, h1 = 9;
  // Four intervals of 0.25 make five points, both ends included.
  EXPECT_EQ(zb_raise_line_f(&a1, &a1, &h1, &a2, &a1, &h1), 5);  // 1 long at half step 0.25
  EXPECT_EQ(zb_zmax(1.5f, 1, 0), 9.f);
  zb_delete_tool(t);
  zb_delete_f();
  status = -1;
  const float c0 = 0, c1 = 10, cs = 1, cz = 5;
  zb_create_f(&c0, &c0, &c1, &c1, &cs, &cz, &status);
  EXPECT_EQ(status, 0);
  float w[4];
  zb_window_f(&w[0], &w[1], &w[2], &w[3]);
  EXPECT_EQ(w[2], 10.f);
}

TEST_F(Zbuf, FileNameFieldsLoseTheirTrailingBlanks) {
  tvrtest::TempDir dir("zmap-zb");
  ASSERT_EQ(zb_create(0, 0, 2, 1, 1, 5), 0);
  const std::string name = dir.file("grid.zb");
  std::string field = name + "    \t  ";
  int status = -1;
  // The length is passed because such a field is padded with blanks and not ended by a null.
  // Trimming must work on a copy: the caller's field is compared afterwards.
  EXPECT_EQ(zb_save_f(field.data(), static_cast<int>(field.size()), &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(tvrtest::path_exists(name));
  EXPECT_EQ(field, name + "    \t  ");
  const std::string mesh = dir.file("grid.msh") + "   ";
  const float x1 = 0, y1 = 0, x2 = 2, y2 = 1;
  EXPECT_EQ(zb_write_mesh_window_f(mesh.data(), static_cast<int>(mesh.size()), &x1, &y1, &x2, &y2),
            0);
  EXPECT_TRUE(tvrtest::path_exists(dir.file("grid.msh")));
  const std::string res = dir.file("grid.res") + " ";
  EXPECT_EQ(zb_write_res_window_f(res.data(), static_cast<int>(res.size()), &x1, &y1, &x2, &y2), 0);
  // The 38 characters are three columns of 10, one of 6, and the carriage return and line feed.
  EXPECT_EQ(tvrtest::read_file(dir.file("grid.res")).substr(0, 38),
            " 99999.000         0         0     0\r\n");
  // The whole-window writers pass (xmin, ymin, xmax, ymax).
  EXPECT_EQ(zb_write_mesh(dir.file("all.msh").c_str()), 0);
  // The window given above is the whole grid, so the files must match byte for byte; as it is 2 by
  // 1, swapped axes would show.
  EXPECT_EQ(tvrtest::read_file(dir.file("all.msh")), tvrtest::read_file(dir.file("grid.msh")));
  EXPECT_EQ(zb_write_res(dir.file("all.res").c_str()), 0);
  EXPECT_EQ(tvrtest::read_file(dir.file("all.res")), tvrtest::read_file(dir.file("grid.res")));
  zb_delete();
  ASSERT_EQ(zb_create(0, 0, 50, 50, 1, 0), 0);
  EXPECT_EQ(zb_load_f(field.data(), static_cast<int>(field.size()), &status), 2);
  zb_delete();
  // The failed create is deliberate: it leaves the map without a grid, so the same padded name
  // that was just refused with 2 now loads.
  ASSERT_EQ(zb_create(0, 0, 5000, 5000, 0.1f, 0), 3);
  EXPECT_EQ(zb_load_f(field.data(), static_cast<int>(field.size()), &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(zb_zmax(1, 1, 0), 5.f);
}

}  // namespace

namespace {

// Values no caller should pass (not a number, infinite, far away) change
// nothing they should not and read or write nothing outside the grid; the
// sanitizer build also checks every float-to-integer conversion.
TEST_F(Zbuf, HostileValuesStayInsideTheGrid) {
  ASSERT_EQ(zb_create(0, 0, 10, 10, 1, 20), 0);
  ZbTool* t = zb_new_tool(1, 3, 0.1f);
  ASSERT_EQ(zb_set_tool(t), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The ordinary 5 is in the list so that each bad value also meets a good one. 1e10 is beyond a
  // 32-bit integer, while -3e5 fits but lies far outside the window.
  const float v[] = {nan, inf, -inf, 1e30f, -1e30f, 1e10f, -3e5f, 5};
  for (float a : v)
    for (float b : v) {
      zb_stamp(a, 5, b);
      zb_stamp(5, a, b);
      zb_move(a, 5, 19, 5, b, 19);
      zb_move(5, 5, a, 6, 5, b);
      // Each chain is started and ended within one pair, so a bad position cannot carry over into
      // the next.
      zb_move_to(a, b, 19);
      zb_line_to(b, a, 19);
      zb_line_to(5, 5, a);
      zb_end_line();
      zb_raise_line(a, 5, b, 5, 5, 20);
      (void)zb_zmax(a, b, 1);
      (void)zb_zmax(5, 5, a);
      (void)zb_zmax_segment(a, 5, b, 5, 1);
      (void)zb_zmax_segment(0, 5, 10, 5, a);
      (void)zb_zmax_tool(a, b);
      (void)zb_zmax_segment_tool(a, b, 5, 5);
      (void)zb_tool_z(a, b);
    }
  // The last finite cut still stands: the window was not corrupted.
  EXPECT_LE(zb_zmax(5, 5, 0), 20.f);
  // The point lies half a step outside the window on both axes, yet it is answered with the
  // corner's height.
  EXPECT_EQ(zb_zmax(-0.5f, 10.5f, 0), 20.f);  // far from every finite cut
  zb_delete_tool(t);
  const float sizes[] = {nan, inf, -1, 0, 1e30f};
  for (float a : sizes)
    for (float b : sizes) EXPECT_EQ(zb_new_tool(a, b, 0.1f), nullptr) << a << " " << b;
}

}  // namespace
