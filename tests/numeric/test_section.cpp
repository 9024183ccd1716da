// Section files read from bytes made by hand, the writers' bytes, the
// whole-file readers, renaming, and the small point-array routines.

#include "numeric/section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tvrerr.h"
#include "numeric/mrmove.h"
#include "numeric/trterror.h"
#include "recio/transfer.h"
#include "recio/unit.h"
#include "tests/support/numericwriters.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::read_file;
using tvrtest::reals;
using tvrtest::separator;
using tvrtest::unf_file;
using tvrtest::write_file;

// The section routines take the unit by address, hence a named constant. It differs from 10, the
// unit that must be free again after lecfsec.
constexpr int UNIT = 21;

class Sections : public ::testing::Test {
 protected:
  // The fast style forks the running test, so the child of an EXPECT_EXIT finds the files and the
  // temporary root already made by its parent.
  Sections() : env(TVR_SOURCE_DIR "/install") { GTEST_FLAG_SET(death_test_style, "fast"); }
  ~Sections() override {
    // Units belong to the process, not to the fixture. Closing the whole range covers tests that
    // end with a unit open, or leave early on a failed ASSERT.
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
  }

  std::string put(const std::string& name, const std::string& bytes) {
    const std::string p = env.root_file(name);
    write_file(p, bytes);
    return p;
  }
  void open_read(const std::string& path) {
    const int mode = 1;
    int st = -99;
    opnsec(&UNIT, path.data(), static_cast<int>(path.size()), &mode, &st);
    // A failed ASSERT returns from this helper only; the calling test goes on with the unit not
    // open.
    ASSERT_EQ(st, 0);
  }
  std::string out_file() const { return env.root_file("console.out"); }

  TestEnv env;
};

// Takes the x of the first n points out of packed x, y, z triples. The array must hold at least 3n
// - 2 values, as nothing is checked here.
std::vector<float> xs(const std::vector<float>& pts, int n) {
  std::vector<float> out;
  for (int k = 0; k < n; ++k) out.push_back(pts[3 * static_cast<size_t>(k)]);
  return out;
}

TEST_F(Sections, SeparatorsBeforeASectionAreSkipped) {
  // Repeated separators must not give empty sections: the three calls return 2 points, then 1,
  // then 0.
  const std::string path = put("s", unf_file({separator(), separator(), reals({1, 0, 0}), reals({2, 0, 0}),
                                              separator(), separator(), separator(), reals({3, 0, 0}),
                                              separator()}));
  open_read(path);
  std::vector<float> pts(30, 0.0f);
  int n = -1, end = 0;
  lecsec1(&UNIT, pts, &n, &end);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(xs(pts, 2), (std::vector<float>{1, 2}));
  lecsec1(&UNIT, pts, &n, &end);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pts[0], 3.0f);
  // The last section is closed by its own separator, so the end of the file shows only at the next
  // call, which returns no point.
  EXPECT_EQ(end, 0);
  lecsec1(&UNIT, pts, &n, &end);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(end, 1);
}

TEST_F(Sections, DuplicateFilterOfEachReader) {
  // Second point 0.005 from the first (squared 2.5e-5): dropped by every
  // reader but lecsec. The third is 0.0101 from the first: kept.
  const std::string bytes =
      unf_file({reals({0, 0, 0}), reals({0.005f, 0, 0}), reals({0.0101f, 0, 0}), separator()});
  struct Case {
    const char* reader;
    int n;
  };
  // The third point is only 0.0051 from the second. It is kept because the filter measures from
  // the last point kept, not from the last one read.
  const Case cases[] = {{"lecsec", 3}, {"lecsecd", 2}, {"lecsec1", 2}, {"lecsecs", 2}};
  for (const Case& c : cases) {
    // The file is written and opened anew for each reader, so each starts at the first record.
    open_read(put("dup", bytes));
    std::vector<float> pts(30, 0.0f);
    int n = -1, end = 0, next = 1, orient = 7;
    // The name is turned into a std::string because == between two char pointers would compare
    // addresses, not text.
    const std::string r = c.reader;
    if (r == "lecsec") lecsec(&UNIT, pts, &n, &end);
    if (r == "lecsecd") lecsecd(&UNIT, pts, &n, &next, &end);
    if (r == "lecsec1") lecsec1(&UNIT, pts, &n, &end);
    if (r == "lecsecs") lecsecs(&UNIT, pts, &n, &end, &orient);
    EXPECT_EQ(n, c.n) << c.reader;
    // The expected count gives the index, so a wrong n cannot lead outside the array. In both
    // outcomes the last point stored is the third of the file.
    EXPECT_EQ(pts[3 * (c.n - 1)], 0.0101f) << c.reader;
    EXPECT_EQ(end, 0) << c.reader;
    recio::close(UNIT);
  }
  // The text form: one point per list-directed record.
  const std::string text = put("dup.txt", " 0. 0. 0.\r\n 0.005 0 0\r\n 0.0101,0,0\r\n 99999 99999 99999\r\n");
  // The records mix blanks, commas and numbers without a decimal point, which list-directed
  // reading accepts alike; the 99999 record closes the section and is not counted.
  ASSERT_EQ(recio::open(UNIT, text), recio::IO_OK);
  std::vector<float> pts(30, 0.0f);
  int n = -1, end = 0;
  lecsect(&UNIT, pts, &n, &end);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pts[3], 0.0101f);
}

TEST_F(Sections, AppendingReaderAndOrientation) {
  // The first section takes its orientation from the separator's -1, not from the 5 in its points.
  // In the second, -2.7 tells truncation from rounding, which would give -3.
  open_read(put("o", unf_file({reals({1, 1, 5}), reals({2, 2, 5}), separator(-1), reals({3, 3, 7.9f}),
                               reals({4, 4, -2.7f})})));
  std::vector<float> pts(30, 0.0f);
  int n = 0, end = 0, orient = 0;
  lecsecs(&UNIT, pts, &n, &end, &orient);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(orient, -1);
  lecsecs(&UNIT, pts, &n, &end, &orient);  // no final separator
  EXPECT_EQ(n, 2);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(orient, -2);  // the last point's z, truncated toward zero
  // A value other than 0, so that the check below proves the call wrote it.
  orient = 9;
  lecsecs(&UNIT, pts, &n, &end, &orient);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(orient, 0);  // nothing read

  // The unit is used again for the next file and must be free before it is opened.
  recio::close(UNIT);
  open_read(put("a", unf_file({reals({1, 0, 0}), separator(), reals({2, 0, 0}), reals({3, 0, 0})})));
  // next is the 1-based place of the next point. The first section fills place 4, index 9; the
  // second fills 5 and 6, indices 12 and 15, and leaves 7.
  int next = 4;
  end = 0;
  lecsecd(&UNIT, pts, &n, &next, &end);
  lecsecd(&UNIT, pts, &n, &next, &end);
  // n counts the points of the last section alone, while next keeps the running total.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(next, 7);
  EXPECT_EQ(pts[9], 1.0f);
  EXPECT_EQ(pts[15], 3.0f);
}

TEST_F(Sections, WholeFileWithHeader) {
  struct Case {
    const char* what;
    std::vector<std::string> records;
    int count;
    std::vector<int> start;
  };
  // start has one entry more than there are sections: the 1-based first point of each, then one
  // past the last point. Sections of 2 and 1 points give 1, 3, 4. A file with only a header still
  // gets its single entry, 1, and a header of four values is passed over as one record.
  const Case cases[] = {
      {"two sections", {reals({0, 0}), separator(), reals({1, 0, 0}), reals({2, 0, 0}), separator(), separator(),
                        reals({3, 0, 0}), separator()},
       2, {1, 3, 4}},
      {"no final separator", {reals({0, 0}), reals({1, 0, 0}), reals({2, 0, 0})}, 1, {1, 3}},
      {"empty", {reals({5, 6})}, 0, {1}},
      {"long header", {reals({5, 6, 7, 8}), reals({1, 0, 0}), separator()}, 1, {1, 2}},
  };
  for (const Case& c : cases) {
    const std::string path = put("w", unf_file(c.records));
    std::vector<float> pts(30, 0.0f);
    // The -1 filling lets an entry that was not written fail the comparison.
    std::vector<int> start(5, -1);
    int count = -1;
    lecfsec(path.data(), static_cast<int>(path.size()), pts, start, &count);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(std::vector<int>(start.begin(), start.begin() + count + 1), c.start) << c.what;
    // Unit 10 must be released, or the next whole-file read would find it in use.
    EXPECT_FALSE(recio::connected(10)) << c.what;
  }
  // Without a header the first record is a point.
  const std::string path = put("h0", unf_file({reals({1, 0, 0}), separator(), reals({2, 0, 0})}));
  std::vector<float> pts(30, 0.0f);
  std::vector<int> start(5, -1);
  int count = -1;
  lecfsc0(path.data(), static_cast<int>(path.size()), pts, start, &count);
  EXPECT_EQ(count, 2);
  // Two sections of one point each start at 1 and 2, so the closing entry is 3.
  EXPECT_EQ(start[2], 3);
}

TEST_F(Sections, WriterBytes) {
  const std::vector<float> pts = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0};
  const std::string path = env.root_file("out.sec");
  const int mode = 2;
  int st = -1;
  // Mode 2 must replace an existing file: any byte left of this text would spoil the comparison
  // below.
  write_file(path, "old contents");
  opnsec(&UNIT, path.data(), static_cast<int>(path.size()), &mode, &st);
  ASSERT_EQ(st, 0);
  const int five = 5, two = 2, three = 3;
  // Both bounds are 1-based and included, and a first bound above the second writes backwards:
  // points 5, 4, 3, 2. No separator follows.
  ecrsec(&UNIT, pts, &five, &two);
  // Equal bounds write one point; this writer then adds the separator, which thus closes the
  // points of both calls.
  ecrsecf(&UNIT, pts, &three, &three);
  // Closed first, so that the file is complete when its bytes are read.
  recio::close(UNIT);
  EXPECT_EQ(read_file(path), unf_file({reals({5, 0, 0}), reals({4, 0, 0}), reals({3, 0, 0}), reals({2, 0, 0}),
                                       reals({3, 0, 0}), separator()}));
}

TEST_F(Sections, WriteThenReadBack) {
  const std::vector<float> a = {1, 2, 3, 4, 5, 6};
  const std::vector<float> b = {7, 8, 9};
  const std::string path = env.root_file("rt.sec");
  const int mode = 2;
  int st = -1;
  opnsec(&UNIT, path.data(), static_cast<int>(path.size()), &mode, &st);
  // lecfsec takes the first record as a header, so one is written by hand; without it the first
  // point would be lost.
  recio::write_unf(UNIT) << 0.0f << 1.0f;
  const int one = 1, two = 2;
  // From 2 down to 1, so the points of a come back in reverse order: 4, 5, 6 before 1, 2, 3.
  ecrsecf(&UNIT, a, &two, &one);
  ecrsecf(&UNIT, b, &one, &one);
  recio::close(UNIT);
  // Both arrays have exactly the room needed, three points and three starts: a full table is not
  // an overflow.
  std::vector<float> pts(9, 0.0f);
  std::vector<int> start(3, 0);
  int count = 0;
  lecfsec(path.data(), static_cast<int>(path.size()), pts, start, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(start, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(pts, (std::vector<float>{4, 5, 6, 1, 2, 3, 7, 8, 9}));
}

TEST_F(Sections, DirectRecords) {
  const std::vector<float> pts = {1, 0, 0, 2, 0, 0, 3, 0, 0};
  const std::string path = env.root_file("d.sec");
  // A record is 12 bytes, one point of three 4-byte reals.
  ASSERT_EQ(recio::open(UNIT, path, recio::FileStatus::New, recio::Access::Direct, recio::Form::Unformatted, 12),
            recio::IO_OK);
  const int three = 3, one = 1;
  // The record number is 1-based and advances with each point: records 2, 3 and 4 are written and
  // 5 comes back.
  int rec = 2;
  ecrsecd(&UNIT, pts, &three, &one, &rec);
  recio::close(UNIT);
  EXPECT_EQ(rec, 5);
  // Record 1 was never written, so the comparison starts after its 12 bytes.
  EXPECT_EQ(read_file(path).substr(12), reals({3, 0, 0, 2, 0, 0, 1, 0, 0}));
}

TEST_F(Sections, MoreThanTheRoomStops) {
  const std::string path = put("big", unf_file({reals({1, 0, 0}), reals({2, 0, 0}), reals({3, 0, 0}), separator()}));
  // Six reals are room for two points, and the third must stop the program. That stop exits with
  // status 0, so only the console text tells it from a normal end. It goes to a file because
  // EXPECT_EXIT matches standard error alone.
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out_file());
        open_read(path);
        std::vector<float> pts(6, 0.0f);
        int n = 0;
        int end = 0;
        lecsec1(&UNIT, pts, &n, &end);
      },
      ::testing::ExitedWithCode(0), "");
  // The index and the limit in the message count points, not reals.
  EXPECT_EQ(read_file(out_file()),
            " Fatal error in lecsec1 : \n Table points overflow, index=3 > max=2\n Program terminated.\n"
            "Stop - Program terminated.\n");
  // Two sections need three starts, as the entry past the last point counts too; a room of 2 is
  // one short although both sections have a place.
  const std::string two = put("two", unf_file({reals({0, 0}), reals({1, 0, 0}), separator(), reals({2, 0, 0})}));
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out_file());
        std::vector<float> pts(30, 0.0f);
        std::vector<int> start(2, 0);
        int count = 0;
        lecfsec(two.data(), static_cast<int>(two.size()), pts, start, &count);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(read_file(out_file()).find("Table start overflow, index=3 > max=2"), std::string::npos);
}

TEST_F(Sections, DamagedFilesEndTheSection) {
  struct Case {
    const char* what;
    std::string bytes;
    int n;
  };
  std::string garbage(1, static_cast<char>(0x4B));
  // The seed is fixed, so the bytes are the same in every run; unsigned arithmetic wraps by
  // definition and cannot overflow.
  unsigned v = 12345;
  for (int k = 0; k < 400; ++k) {
    v = v * 1103515245u + 12345u;
    // The byte comes from bits 16 to 23, as the low bits of such a generator repeat after a short
    // period.
    garbage.push_back(static_cast<char>(v >> 16));
  }
  // The cut file has one whole point and then the beginning of a record that never ends: the whole
  // point counts. A record of two values gives no point. For the garbage -1 means that the count
  // is not checked, only that reading comes to an end.
  const Case cases[] = {
      {"cut inside a record", unf_file({reals({1, 0, 0})}) .substr(0, 1 + 14) + std::string("\x0c\x01\x02", 3), 1},
      {"short record", std::string("\x4b", 1) + tvrtest::unf_record(reals({1, 0})) + "\x82", 0},
      {"empty file", "", 0},
      {"garbage", garbage, -1},
  };
  for (const Case& c : cases) {
    const std::string path = put("bad", c.bytes);
    ASSERT_EQ(recio::open(UNIT, path, recio::FileStatus::Old, recio::Access::Sequential, recio::Form::Unformatted),
              recio::IO_OK);
    // Room for 200 points. A point takes at least 12 bytes, so the 401 bytes of garbage cannot
    // fill it and stop the run as an overflow.
    std::vector<float> pts(600, 0.0f);
    int n = -1, end = 0, calls = 0;
    // Damaged bytes may pass for several sections, so reading goes on until the end is given. The
    // limit turns an endless loop into a failed check.
    do {
      lecsec(&UNIT, pts, &n, &end);
      ++calls;
    } while (end == 0 && calls < 1000);
    EXPECT_EQ(end, 1) << c.what;
    if (c.n >= 0) {
      EXPECT_EQ(n, c.n) << c.what;
    }
    recio::close(UNIT);
  }
}

TEST_F(Sections, MissingHeaderIsARunTimeError) {
  const std::string path = put("nohead", std::string("\x4b\x82", 2));
  // Unlike a table overflow, this ends with status 1 and a message on standard error, which the
  // pattern matches.
  EXPECT_EXIT(
      {
        std::vector<float> pts(3, 0.0f);
        std::vector<int> start(2, 0);
        int count = 0;
        lecfsec(path.data(), static_cast<int>(path.size()), pts, start, &count);
      },
      ::testing::ExitedWithCode(1), "^run-time error ");
}

TEST_F(Sections, OpenForReadingMissingFile) {
  const std::string path = env.root_file("none.sec");
  const int mode = 1;
  // Starts at 0 so that a status left unwritten fails.
  int st = 0;
  opnsec(&UNIT, path.data(), static_cast<int>(path.size()), &mode, &st);
  EXPECT_EQ(st, WF_NOFILE);
  EXPECT_FALSE(recio::connected(UNIT));
}

TEST_F(Sections, RenameAndMove) {
  const std::string a = put("a.res", "A"), b = put("b.res", "B");
  int st = -1;
  // The target exists already: it is replaced, and the old name disappears.
  rensec(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(read_file(b), "A");
  EXPECT_FALSE(tvrtest::path_exists(a));
  // A missing old name moves nothing and gives its resolution status.
  rensec(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), &st);
  EXPECT_EQ(st, WF_NOFILE);
  EXPECT_EQ(read_file(b), "A");
  // Names through the workzone variable, to a target that does not exist.
  write_file(env.zone_file("c1"), "C");
  // Both names carry trailing blanks inside their given lengths, and the files checked have names
  // without them.
  const std::string from = "$TVRZONE/c1      ", to = "$TVRZONE/c0   ";
  rensec(from.data(), static_cast<int>(from.size()), to.data(), static_cast<int>(to.size()), &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(read_file(env.zone_file("c0")), "C");
  // A move that fails leaves the target in place.
  std::filesystem::create_directories(env.root_file("dir/sub"));
  // A file cannot be renamed onto a directory that holds another, so the move must fail; the
  // source has to stay as well as the target.
  EXPECT_EQ(mrmove(b.data(), static_cast<int>(b.size()), env.root_file("dir").data(),
                   static_cast<int>(env.root_file("dir").size())),
            -1);
  EXPECT_EQ(read_file(b), "A");
  EXPECT_TRUE(tvrtest::path_exists(env.root_file("dir/sub")));
  const std::string gone = env.root_file("gone   ");
  // The missing source must be noticed before the existing target is touched.
  EXPECT_EQ(mrmove(gone.data(), static_cast<int>(gone.size()), b.data(), static_cast<int>(b.size())), -1);
  EXPECT_EQ(read_file(b), "A");
}

TEST(SectionNames, Nomfic) {
  struct Case {
    const char* dir;
    const char* base;
    int number;
    const char* ext;
    int room;
    const char* result;  // nullptr: too small
  };
  // Trailing blanks of each part are dropped, the parts are joined as directory, slash, base,
  // number and extension, and the rest of the field is blank. "d/c0.a" fills its 6 characters
  // exactly; with 10 the name needs 7 and is refused.
  const Case cases[] = {{"/tmp/w   ", "c   ", 12, "    ", 20, "/tmp/w/c12          "},
                        {"d", "curve", -3, ".res ", 16, "d/curve-3.res   "},
                        {"d", "c", 0, ".a", 6, "d/c0.a"},
                        {"d", "c", 10, ".a", 6, nullptr}};
  for (const Case& c : cases) {
    std::string out(static_cast<size_t>(c.room), '#');
    // strlen counts the blanks written in the literals, so the parts arrive as padded fixed-length
    // fields.
    const int st = nomfic(c.dir, static_cast<int>(strlen(c.dir)), c.base, static_cast<int>(strlen(c.base)),
                          &c.number, c.ext, static_cast<int>(strlen(c.ext)), out.data(), c.room);
    if (c.result) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(out, c.result);
    } else {
      EXPECT_EQ(st, WF_TOOSMALL);
      EXPECT_EQ(out, std::string(static_cast<size_t>(c.room), ' '));
    }
  }
}

TEST(PointArrays, SmallRoutines) {
  int step = 0, r = 0;
  const int a1 = 5, a2 = 2;
  pasdir(&a1, &a2, &step);
  EXPECT_EQ(step, -1);
  // Equal bounds give 1, so a loop from 2 to 2 still runs once.
  pasdir(&a2, &a2, &step);
  EXPECT_EQ(step, 1);
  for (int mode : {1, 2, 3, 0, -1}) {
    modlec(&mode, &r);
    EXPECT_EQ(r, (mode == 1 || mode == 2) ? 1 : 2) << mode;
  }

  // (0,0,1) (3,4,2) (3,4,-5) (6,8,0)
  std::vector<float> pts = {0, 0, 1, 3, 4, 2, 3, 4, -5, 6, 8, 0};
  const int one = 1, four = 4, two = 2;
  float len = 0;
  longsec(pts, &four, &len);
  // The length is taken in space: the steps (3,4,1), (0,0,-7) and (3,4,5) give the three terms.
  EXPECT_FLOAT_EQ(len, std::sqrt(26.0f) + 7.0f + std::sqrt(50.0f));
  longsec(pts, &one, &len);
  EXPECT_EQ(len, 0.0f);

  // Exactly one length per point: the room of four is enough.
  std::vector<float> lengths(4, -1.0f);
  // The running length is taken in x and y only: the steps are 5, 0 and 5, so the two points that
  // differ in z alone share the value 5.
  abscur(pts, &one, &four, lengths);
  EXPECT_EQ(lengths, (std::vector<float>{0, 5, 5, 10}));

  // Results start at the front of d whatever the first point is: points 2 to 4 go to places 1 to
  // 3. The last is the root of 3² + 8².
  std::vector<float> d(3, -1.0f);
  const float ref[2] = {3, 0};
  distxy(ref, pts, &two, &four, d);
  EXPECT_EQ(d, (std::vector<float>{4, 4, 8.5440037f}));

  float zmin = 0, zmax = 0;
  // The bounds are given in descending order and the whole range must still be searched.
  minmaxz(pts, &four, &one, &zmin, &zmax);
  EXPECT_EQ(zmin, -5.0f);
  EXPECT_EQ(zmax, 2.0f);

  std::vector<float> dst(12, 0.0f);
  // Place 2, 1-based. Points 2 and 1 go, in that order, to places 2 and 3; places 1 and 4 keep
  // their zeros.
  int next = 2;
  copsec(pts, &two, &one, dst, &next);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(dst, (std::vector<float>{0, 0, 0, 3, 4, 2, 0, 0, 1, 0, 0, 0}));

  const float z = 9;
  // Sets z of the first two points only; the third keeps its -5.
  setz(pts, &two, &z);
  EXPECT_EQ(pts[2], 9.0f);
  EXPECT_EQ(pts[5], 9.0f);
  EXPECT_EQ(pts[8], -5.0f);
}

TEST(PointArrays, CompsecKeepsPointsFurtherThanAHundredth) {
  // Manhattan distances to the last kept point: 0.008 (dropped), 0.012
  // (kept), then 0.01 exactly from it (dropped: not above).
  std::vector<float> pts = {0, 0, 0, 0.004f, 0.004f, 0, 0.006f, 0.006f, 0, 0.006f, 0.006f, 0.01f, 1, 1, 1};
  int n = 5;
  // Kept points move forward in place and n is lowered from 5 to 3. The third point is only 0.004
  // from the dropped second one, but 0.012 from the first, which is the one that counts.
  compsec(pts, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pts[3], 0.006f);
  EXPECT_EQ(pts[6], 1.0f);
}

}  // namespace
