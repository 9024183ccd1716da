// Level dumps (o1.res, o3.res, c2d.res) and the c.res reader: bytes written,
// the colour cycle across calls, the console lines, and the contours read
// back from hand-made records.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/workdir.h"
#include "tests/support/zroughbuild.h"
#include "zrough/dumps.h"

namespace {

// The header does not depend on the level: the tests below expect these same bytes for heights
// 2.5, -1, 2 and 0.
const std::string kHeader = "     5.000         0         0     0\r\n";
// Laid out like a point record, three fields of 10 and one of 6, and written after the last point
// of each contour.
const std::string kSep = " 99999.000 99999.000 99999.000  9999\r\n";

// A record line as the dumps write it, spelled out by hand.
std::string rec(const char* x, const char* y, const char* z, const char* code) {
  // Right-aligns by adding blanks on the left. The comparison comes before the subtraction because
  // both are size_t: a text wider than its field would otherwise wrap round to a huge count. Such
  // a text is returned uncut.
  auto pad = [](const char* s, size_t w) {
    std::string t(s);
    return std::string(w > t.size() ? w - t.size() : 0, ' ') + t;
  };
  return pad(x, 10) + pad(y, 10) + pad(z, 10) + pad(code, 6) + "\r\n";
}

// Triangle (0, 0) -> (10, 0) -> (0, 10) -> (0, 0) as three straight curves.
Contour triangle() { return tvrtest::polygon({{0, 0}, {10, 0}, {0, 10}}); }

class Dumps : public ::testing::Test {
 protected:
  // The colour position lives outside the level and survives from one call to the next, so each
  // test starts it afresh; otherwise the expected codes would depend on which tests ran before.
  void SetUp() override {
    ASSERT_TRUE(wd.ok());
    reset_dump_colour();
  }
  void TearDown() override { reset_dump_colour(); }
  tvrtest::WorkDir wd{"dumps"};
};

// Five colours follow one another from a reset: -1011, -1012, -1013, -1003, -1010. Every curve
// takes one, and both its end points carry it, so a corner shared by two curves appears twice with
// different codes.
TEST_F(Dumps, O1GivesEachCurveItsColourAndCyclesAcrossCalls) {
  Level lv = tvrtest::level_of({triangle()}, 2.5f);
  testing::internal::CaptureStdout();
  write_level_o1(lv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n STOCKAGE DU NIVEAU DANS LE FICHIER o1.res : \n");
  const std::string first = kHeader +
                            rec("0.000", "0.000", "2.500", "-1011") +
                            rec("10.000", "0.000", "2.500", "-1011") +
                            rec("10.000", "0.000", "2.500", "-1012") +
                            rec("0.000", "10.000", "2.500", "-1012") +
                            rec("0.000", "10.000", "2.500", "-1013") +
                            rec("0.000", "0.000", "2.500", "-1013") + kSep;
  EXPECT_EQ(wd.read("o1.res"), first);

  // The position carries on: -1003, then back to -1010, -1011. The file is
  // made anew.
  testing::internal::CaptureStdout();
  write_level_o1(lv);
  testing::internal::GetCapturedStdout();
  const std::string second = kHeader +
                             rec("0.000", "0.000", "2.500", "-1003") +
                             rec("10.000", "0.000", "2.500", "-1003") +
                             rec("10.000", "0.000", "2.500", "-1010") +
                             rec("0.000", "10.000", "2.500", "-1010") +
                             rec("0.000", "10.000", "2.500", "-1011") +
                             rec("0.000", "0.000", "2.500", "-1011") + kSep;
  EXPECT_EQ(wd.read("o1.res"), second);
  // Two calls of three curves make six steps, and 6 modulo 5 leaves position 1.
  EXPECT_EQ(dump_colour_position(), 1);
}

TEST_F(Dumps, O1WritesEveryFlattenedPointOfACubicAndASeparatorPerContour) {
  Contour arc;
  arc.append(tvrtest::cubic(0, 0, 0, 5, 5, 10, 10, 10));
  Level lv = tvrtest::level_of({arc, tvrtest::polygon({{20, 0}, {30, 0}})}, -1.0f);
  testing::internal::CaptureStdout();
  write_level_o1(lv);
  testing::internal::GetCapturedStdout();
  const std::string text = wd.read("o1.res");
  // Lines: header, the cubic's points (more than its two ends), a
  // separator, two straight curves of two points, a separator.
  size_t lines = 0, seps = 0, pos = 0;
  // Counts line ends, stepping over both characters of each so that the search moves on.
  while ((pos = text.find("\r\n", pos)) != std::string::npos) {
    ++lines;
    pos += 2;
  }
  for (pos = 0; (pos = text.find(kSep, pos)) != std::string::npos; pos += kSep.size()) ++seps;
  EXPECT_EQ(seps, 2u);
  // The sum is 9, the count if the cubic gave just its two ends. Asking for more proves that
  // points between them were written without fixing how many the flattening makes.
  EXPECT_GT(lines, 1u + 2u + 1u + 4u + 1u);
  // 38 is the length of one record: 10 + 10 + 10 + 6 characters and the two of the line end.
  EXPECT_EQ(text.substr(0, kHeader.size() + 38), kHeader + rec("0.000", "0.000", "-1.000", "-1011"));
  // The cubic's last point still has the colour of its first, and the separator follows at once:
  // one colour per curve, however many points it is flattened into.
  EXPECT_NE(text.find(rec("10.000", "10.000", "-1.000", "-1011") + kSep), std::string::npos);
  // The second contour's curves take the next two colours.
  EXPECT_NE(text.find(rec("20.000", "0.000", "-1.000", "-1012") +
                      rec("30.000", "0.000", "-1.000", "-1012") +
                      rec("30.000", "0.000", "-1.000", "-1013") +
                      rec("20.000", "0.000", "-1.000", "-1013") + kSep),
            std::string::npos);
}

TEST_F(Dumps, O3WritesTheOrderedSubsetAtThirtyAndStillAdvancesTheColour) {
  // A polygon of two points closes on itself, so each contour here is two curves, there and back,
  // and gives four records.
  Level lv = tvrtest::level_of({tvrtest::polygon({{0, 0}, {1, 0}}),
                                tvrtest::polygon({{5, 5}, {6, 5}}),
                                tvrtest::polygon({{8, 8}, {9, 9}})},
                               2.0f);
  const int order[] = {2, 0, 1};
  testing::internal::CaptureStdout();
  // The 1 is the last position of the order to be written, not a count: positions 0 and 1 name
  // contours 2 and 0, in that order, and contour 1 is left out. The level's own height 2 gives way
  // to 30.
  write_level_o3(lv, 1, order);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n STOCKAGE DU NIVEAU DANS LE FICHIER o3.res : \n");
  EXPECT_EQ(wd.read("o3.res"), kHeader +
                                   rec("8.000", "8.000", "30.000", "-1003") +
                                   rec("9.000", "9.000", "30.000", "-1003") +
                                   rec("9.000", "9.000", "30.000", "-1003") +
                                   rec("8.000", "8.000", "30.000", "-1003") + kSep +
                                   rec("0.000", "0.000", "30.000", "-1003") +
                                   rec("1.000", "0.000", "30.000", "-1003") +
                                   rec("1.000", "0.000", "30.000", "-1003") +
                                   rec("0.000", "0.000", "30.000", "-1003") + kSep);
  EXPECT_EQ(dump_colour_position(), 4);  // four curves went by
}

TEST_F(Dumps, C2dWritesPlainCodesAndAnnouncesO1) {
  Level lv = tvrtest::level_of({triangle()}, 0.0f);
  testing::internal::CaptureStdout();
  write_level_c2d(lv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n STOCKAGE DU NIVEAU DANS LE FICHIER o1.res : \n");
  EXPECT_EQ(wd.read("c2d.res"), kHeader +
                                    rec("0.000", "0.000", "0.000", "-1003") +
                                    rec("10.000", "0.000", "0.000", "-1003") +
                                    rec("10.000", "0.000", "0.000", "-1003") +
                                    rec("0.000", "10.000", "0.000", "-1003") +
                                    rec("0.000", "10.000", "0.000", "-1003") +
                                    rec("0.000", "0.000", "0.000", "-1003") + kSep);
  EXPECT_TRUE(wd.read("o1.res").empty());
  // The codes written are all -1003, yet the three curves still moved the position from 0 to 3.
  EXPECT_EQ(dump_colour_position(), 3);
  // The next o1 curve carries on from there.
  EXPECT_EQ(next_dump_colour(), -1003);
}

TEST_F(Dumps, ADumpThatCannotBeOpenedEndsTheProgram) {
  // A directory of that name makes opening the file for writing fail, whatever the user's rights.
  ASSERT_EQ(mkdir((wd.path() + "/o1.res").c_str(), 0755), 0);
  Level lv = tvrtest::level_of({triangle()}, 0.0f);
  // The call runs in a child process, so its exit does not take the test program with it. The
  // empty pattern accepts any text on stderr.
  EXPECT_EXIT(write_level_o1(lv), testing::ExitedWithCode(255),
              "") << "open_stream's stop";
}

// A level with something in it, to see what the reader keeps and drops.
Level filled_level() {
  // The height, type and drilling point are set to distinctive values, so that a reader that reset
  // them would be noticed. The square's four curves stand for the old content.
  Level lv = tvrtest::level_of({tvrtest::square(50, 50, 5)}, 7.5f);
  lv.set_geometry_type(3);
  lv.set_drill_point(-4.0f, 9.0f);
  return lv;
}

void expect_segment(const Curve& c, float x1, float y1, float x2, float y2) {
  // Stops this helper before it asks for a point that is not there; the calling test itself
  // carries on.
  ASSERT_EQ(c.count(), 2);
  EXPECT_EQ(c.item(0).x(), x1);
  EXPECT_EQ(c.item(0).y(), y1);
  EXPECT_EQ(c.item(1).x(), x2);
  EXPECT_EQ(c.item(1).y(), y2);
}

TEST_F(Dumps, ReadLevelCBuildsContoursAndDropsAOnePointTail) {
  for (const char* eol : {"\r\n", "\n"}) {
    SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
    const std::string e(eol);
    // Four records but three distinct points: the repeated (10, 0) makes no curve of no length,
    // which leaves two curves. The lone point after the separator makes no curve, hence no second
    // contour.
    wd.write("c.res", "     5.000         0         0     0" + e +
                          "     0.000     0.000     0.000 -1003" + e +
                          "    10.000     0.000     0.000 -1003" + e +
                          "    10.000     0.000     0.000 -1003" + e +
                          "    10.000    10.000     0.000 -1003" + e +
                          " 99999.000 99999.000 99999.000  9999" + e +
                          "    20.000    20.000     0.000 -1003" + e);
    Level lv = filled_level();
    EXPECT_EQ(read_level_c(lv), 1);
    ASSERT_EQ(lv.count(), 1);
    const Contour& ct = lv.item(0);
    ASSERT_EQ(ct.count(), 2);
    expect_segment(ct.item(0), 0, 0, 10, 0);
    expect_segment(ct.item(1), 10, 0, 10, 10);
    EXPECT_EQ(ct.status(), 1);
    EXPECT_EQ(ct.type(), 0);
    // Height, geometry type and drilling point stay.
    EXPECT_EQ(lv.z(), 7.5f);
    EXPECT_EQ(lv.geometry_type(), 3);
    float dx = 0, dy = 0;
    lv.drill_point(dx, dy);
    EXPECT_EQ(dx, -4.0f);
    EXPECT_EQ(dy, 9.0f);
  }
}

TEST_F(Dumps, ReadLevelCRecordCases) {
  struct Case {
    const char* name;
    std::string body;  // after the header
    int contours;
    int curves_of_last;
  };
  // Fields are parted by blanks here, not set in columns, so the reader cannot depend on the
  // widths the dumps use. The separators differ in y and z, which play no part in recognising
  // them. A bad record ends the reading but keeps what came before: two good points still give one
  // curve, and the good record after it is not reached.
  const Case cases[] = {
      // A change of z alone is a new point.
      {"z differs", "0 0 0 -1003\n0 0 1 -1003\n", 1, 1},
      // The last contour, unterminated, is kept when it has curves.
      {"no final separator", "0 0 0 1\n1 0 0 1\n1 1 0 1\n", 1, 2},
      // Two contours; the separator never joins them.
      {"two contours", "0 0 0 1\n1 0 0 1\n99999 0 0 9999\n5 5 0 1\n6 5 0 1\n99999 1 1 9999\n", 2,
       1},
      // Reading stops at a record that does not give four values.
      {"bad record", "0 0 0 1\n1 0 0 1\n2 0 zz 1\n3 0 0 1\n", 1, 1},
      {"short last line", "0 0 0 1\n1 0 0 1\n2 0 0\n", 1, 1},
      {"separators only", "99999 0 0 9999\n99999 0 0 9999\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wd.write("c.res", "5.0 0 0 0\n" + c.body);
    Level lv = filled_level();
    EXPECT_EQ(read_level_c(lv), c.contours);
    ASSERT_EQ(lv.count(), c.contours);
    // With no contours the index would be -1.
    if (c.contours > 0) {
      EXPECT_EQ(lv.item(c.contours - 1).count(), c.curves_of_last);
    }
  }
}

TEST_F(Dumps, ReadLevelCOnAFileWithoutHeaderEmptiesTheLevel) {
  wd.write("c.res", "header?\n0 0 0 1\n1 0 0 1\n");
  Level lv = filled_level();
  // The file opens but its first line is no header: the result is 0, the old contours go, and the
  // good records below are not read. A file that cannot be opened gives -1 instead and changes
  // nothing.
  EXPECT_EQ(read_level_c(lv), 0);
  EXPECT_EQ(lv.count(), 0);
  EXPECT_EQ(lv.z(), 7.5f);
}

TEST_F(Dumps, ReadLevelCWithoutTheFileLeavesTheLevelAsItWas) {
  Level lv = filled_level();
  EXPECT_EQ(read_level_c(lv), -1);
  ASSERT_EQ(lv.count(), 1);
  EXPECT_EQ(lv.item(0).count(), 4);
  EXPECT_EQ(lv.geometry_type(), 3);
}

TEST_F(Dumps, WhatO1WritesReadsBackAsTheSameCurves) {
  Level lv = tvrtest::level_of({triangle(), tvrtest::square(20, 20, 4)}, 1.0f);
  testing::internal::CaptureStdout();
  write_level_o1(lv);
  testing::internal::GetCapturedStdout();
  // The two copies of a corner carry different codes in o1.res, such as -1011 and -1012 at (10,
  // 0), yet must merge into one point: the reader compares coordinates, not codes. So the
  // triangle's six records come back as three curves.
  wd.write("c.res", wd.read("o1.res"));
  Level back;
  EXPECT_EQ(read_level_c(back), 2);
  ASSERT_EQ(back.count(), 2);
  ASSERT_EQ(back.item(0).count(), 3);
  // The last curve returns to the first point, so the closing side survives the round trip as
  // well.
  expect_segment(back.item(0).item(2), 0, 10, 0, 0);
  ASSERT_EQ(back.item(1).count(), 4);
  // The second contour starts at its own first point; the separator kept (0, 0) from being joined
  // to (20, 20).
  expect_segment(back.item(1).item(0), 20, 20, 24, 20);
}

}  // namespace
