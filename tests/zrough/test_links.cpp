// Link moves: the first approach, the first link of a sub-level and the
// links within one, their retracted and low forms, and the part along a
// link raising its height.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "partdata/outbase.h"
#include "tests/support/recordstream.h"
#include "tests/support/zroughpart.h"
#include "zrough/links.h"

namespace {

using tvrtest::marker;
using tvrtest::Rec;
using Recs = std::vector<Rec>;

constexpr int R = -1001, A = -1002, C = -1003;

struct Flags {
  int first_pass;
  int first_move;
};

struct LinkCase {
  const char* what;
  float lx, ly, lz;  // last position
  float x0, y0, z;   // target
  float sx, sy;      // start position
  LinkParams p;
  Flags in;
  Recs expected;
};

// Writes one link and returns its records; the flags come back in `out`.
Recs link(const LinkCase& k, Flags& out) {
  tvrtest::RecordStream file;
  out = k.in;
  write_link(file.stream(), k.lx, k.ly, k.lz, k.x0, k.y0, k.z, k.p, k.sx, k.sy, out.first_pass,
             out.first_move);
  return file.records();
}

TEST(Links, FormsOverNoPart) {
  const LinkParams p{1.0f, 5.0f, 20.0f};  // a, c, D = 2 x radius 10
  const LinkParams low_c{1.0f, 1.5f, 20.0f};
  const LinkCase cases[] = {
      {"first approach: from Z + c to Z + a, then down",
       50,
       60,
       0,
       3,
       4,
       10,
       0,
       0,
       p,
       {1, 1},
       {marker(), {3, 4, 15, R}, {3, 4, 11, R}, {3, 4, 10, A}}},
      {"first approach while the first pass was already cleared (small first contour)",
       0,
       0,
       0,
       3,
       4,
       10,
       0,
       0,
       p,
       {0, 1},
       {marker(), {3, 4, 15, R}, {3, 4, 11, R}, {3, 4, 10, A}}},
      {"within a sub-level, 0.005 away in X and Y: nothing",
       7,
       8,
       10,
       7.005f,
       8.005f,
       10,
       0,
       0,
       p,
       {0, 0},
       {}},
      {"sub-level start at the last position after a higher sub-level",
       7,
       8,
       14,
       7,
       8,
       10,
       7,
       8,
       p,
       {1, 0},
       {marker(), {7, 8, 10, C}}},
      {"sub-level start near the start position, last height above",
       0,
       0,
       14,
       5,
       0,
       10,
       0,
       0,
       p,
       {1, 0},
       {marker(), {5, 0, 14, C}, {5, 0, 10, C}}},
      {"sub-level start far from the start position: retract, marker, across, down",
       0,
       0,
       10,
       30,
       0,
       10,
       0,
       0,
       p,
       {1, 0},
       {{0, 0, 14, R}, marker(), {30, 0, 14, R}, {30, 0, 11, R}, {30, 0, 10, A}}},
      {"sub-level start near, the target higher than the tool: retract",
       0,
       0,
       10,
       5,
       0,
       12,
       0,
       0,
       p,
       {1, 0},
       {{0, 0, 16, R}, marker(), {5, 0, 16, R}, {5, 0, 13, R}, {5, 0, 12, A}}},
      {"within, 1.5 x radius away at the same height: low link",
       0,
       0,
       10,
       15,
       0,
       10,
       99,
       99,
       p,
       {0, 0},
       {{0, 0, 10, C}, {15, 0, 10, C}}},
      {"within, exactly the limit away: low link",
       0,
       0,
       10,
       20,
       0,
       10,
       99,
       99,
       p,
       {0, 0},
       {{0, 0, 10, C}, {20, 0, 10, C}}},
      {"within, 3 x radius away: retract with the rapid to the landing height",
       0,
       0,
       10,
       30,
       0,
       10,
       0,
       0,
       p,
       {0, 0},
       {{0, 0, 14, R}, {30, 0, 14, R}, {30, 0, 11, R}, {30, 0, 10, A}}},
      {"within, 3 x radius away, link height not above Z + a: no landing rapid",
       0,
       0,
       10,
       30,
       0,
       10,
       0,
       0,
       low_c,
       {0, 0},
       {{0, 0, 10.5, R}, {30, 0, 10.5, R}, {30, 0, 10, A}}},
      {"within, the last height above: the link flies over it",
       0,
       0,
       13,
       30,
       0,
       10,
       0,
       0,
       p,
       {0, 0},
       {{0, 0, 17, R}, {30, 0, 17, R}, {30, 0, 11, R}, {30, 0, 10, A}}},
  };
  for (const LinkCase& k : cases) {
    SCOPED_TRACE(k.what);
    Flags out{};
    EXPECT_EQ(link(k, out), k.expected);
    EXPECT_EQ(out.first_move, 0);
    EXPECT_EQ(out.first_pass, 0);
  }
}

TEST(Links, FirstApproachLandsOnThePartWhenItIsHigher) {
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(-50, 50, -50, 50, 12)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  const LinkParams p{1.0f, 5.0f, 20.0f};
  // The part at 12 under a tool of corner radius 0 + a: landing at 13, the
  // approach from 13 + c - a.
  Flags out{};
  EXPECT_EQ(link({"", 0, 0, 0, 3, 4, 10, 0, 0, p, {1, 1}, {}}, out),
            (Recs{marker(), {3, 4, 17, R}, {3, 4, 13, R}, {3, 4, 10, A}}));
  // A part height equal to Z stays the landing height.
  EXPECT_EQ(link({"", 0, 0, 0, 3, 4, 13, 0, 0, p, {1, 1}, {}}, out),
            (Recs{marker(), {3, 4, 17, R}, {3, 4, 13, R}, {3, 4, 13, A}}));
  // Below the part's height the landing stays Z + a.
  EXPECT_EQ(link({"", 0, 0, 0, 3, 4, 14, 0, 0, p, {1, 1}, {}}, out),
            (Recs{marker(), {3, 4, 19, R}, {3, 4, 15, R}, {3, 4, 14, A}}));
}

TEST(Links, AWallAlongTheLinkRaisesItsHeight) {
  // A block of top 20 across the middle of the link.
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(10, 20, -5, 5, 20)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  const LinkParams p{1.0f, 5.0f, 20.0f};
  Flags out{};
  const Recs r = link({"", 0, 0, 10, 30, 0, 10, 0, 0, p, {0, 0}, {}}, out);
  ASSERT_EQ(r.size(), 4u);
  // Over the top the tool stands at 20 + corner radius + a = 21 (the edges
  // stand up to 0.06 higher); the link flies c - a above that.
  EXPECT_GE(r[0].z, 25.0);
  EXPECT_LE(r[0].z, 25.07);
  EXPECT_EQ(r[0].code, R);
  EXPECT_EQ(r[1], (Rec{30, 0, r[0].z, R}));
  EXPECT_EQ(r[2], (Rec{30, 0, 11, R}));
  EXPECT_EQ(r[3], (Rec{30, 0, 10, A}));
}

TEST(Links, ThePartUnderTheLastPositionDoesNotRaiseTheLink) {
  // The block ends under the last position; a narrow tool no longer
  // reaches it at the next sample.
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(-10, 0, -5, 5, 20)},
                           0.0f, 0.2f);
  ASSERT_TRUE(part.loaded());
  float x = 0, y = 0, extra = 0.1f, h = 0;
  int st = 0;
  outbzpt(&x, &y, &extra, &h, &st);
  ASSERT_GT(h, 20.0f);  // the part is there under the first sample
  const LinkParams p{0.1f, 5.0f, 20.0f};
  Flags out{};
  EXPECT_EQ(link({"", 0, 0, 10, 30, 0, 10, 0, 0, p, {0, 0}, {}}, out),
            (Recs{{0, 0, 14.9, R}, {30, 0, 14.9, R}, {30, 0, 10.1, R}, {30, 0, 10, A}}));
}

TEST(Links, ALinkLongerThanTheStartingBufferIsTestedToItsEnd) {
  // 5000 long: more samples than the buffer starts with; the wall is near
  // the far end.
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(4900, 4950, -5, 5, 20)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  const LinkParams p{1.0f, 5.0f, 20.0f};
  Flags out{};
  const Recs r = link({"", 0, 0, 10, 5000, 0, 10, 0, 0, p, {0, 0}, {}}, out);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_GE(r[0].z, 25.0);
  EXPECT_LE(r[0].z, 25.07);
}

TEST(Links, RecordLayout) {
  // Columns 10, 10, 10 and 6, three decimals, CR LF.
  tvrtest::RecordStream file;
  write_record_line(file.stream(), 1.5f, 2.25f, -3.125f, -1003);
  write_marker(file.stream());
  write_record_line(file.stream(), 1234567.0f, 0.0f, 0.0f, -1001);
  EXPECT_EQ(file.text(),
            "     1.500     2.250    -3.125 -1003\r\n"
            " 99999.000 99999.000 99999.000 -1004\r\n"
            "1234567.000     0.000     0.000 -1001\r\n");
}

}  // namespace
