// Level reading: the record grammar on streams written by the engine's own
// writer, the stock variant, the cut-short level, the end and the damage of
// a stream, and closed streams.

#include "zrough/levelread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/streamwriter.h"
#include "tests/support/tempdir.h"

namespace {

using namespace streamwriter;

class LevelRead : public testing::Test {
 protected:
  // The reset takes no stream, so the swap setting outlives any one stream. Without it, a test
  // that read big-endian data could affect the next one.
  void SetUp() override { nb_reset_byte_swap(); }
  // Writes the records and opens the stream for reading.
  std::unique_ptr<NbStream> stream(const std::vector<Record>& records) {
    // A new number for each call keeps a second stream in the same test from overwriting the file
    // of one that may still be open.
    const std::string file = dir_.file("level" + std::to_string(++serial_) + ".bin");
    EXPECT_TRUE(write_stream(file, records));
    return open_stream(file.c_str(), "r+b");
  }
  tvrtest::TempDir dir_{"levelread"};
  int serial_ = 0;
};

// n carries the Z and the geometry type, b the drilling point, c a type and d a status. The d also
// replaces the type 2 given by c. Four points make three segments, f closes the contour and
// supplies both tolerances, and e ends the level.
const std::vector<Record> kLevel = {n(12.5f, 3), b(1, 2),   c(0, 2),   d(4),      p(0, 0),
                                    p(10, 0),    p(10, 10), p(0, 0),   f(0.05f),  e(0, 0)};

void expect_curve(const Curve& cv, float x1, float y1, float x2, float y2) {
  // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
  // check.
  ASSERT_EQ(cv.count(), 2);
  EXPECT_EQ(cv.status(), 0);
  float a, b2, c2, d2;
  cv.ends(a, b2, c2, d2);
  EXPECT_EQ(a, x1);
  EXPECT_EQ(b2, y1);
  EXPECT_EQ(c2, x2);
  EXPECT_EQ(d2, y2);
}

TEST_F(LevelRead, OneContourLevel) {
  for (bool stock : {false, true}) {
    // Reading uses up the stream, so each reader gets a fresh one with the same records.
    auto s = stream(kLevel);
    Level lv;
    EXPECT_EQ(stock ? read_stock_level(s.get(), lv) : read_level(s.get(), lv), 1);
    EXPECT_EQ(lv.z(), 12.5f);
    EXPECT_EQ(lv.geometry_type(), 3);
    float x, y;
    lv.drill_point(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    ASSERT_EQ(lv.count(), 1);
    const Contour& ct = lv.item(0);
    // This is the one result in which the two readers differ: after a d record the type is 0 for
    // stock and 1 otherwise.
    EXPECT_EQ(ct.type(), stock ? 0 : 1);
    EXPECT_EQ(ct.status(), 4);
    EXPECT_EQ(ct.tolerance(), 0.05f);
    EXPECT_EQ(ct.toler_(), 0.05f);
    ASSERT_EQ(ct.count(), 3);
    expect_curve(ct.item(0), 0, 0, 10, 0);
    expect_curve(ct.item(1), 10, 0, 10, 10);
    expect_curve(ct.item(2), 10, 10, 0, 0);
    EXPECT_TRUE(s->is_open()) << "an ended level leaves the stream open";
  }
}

TEST_F(LevelRead, ContoursAfterTheFirstStartCleared) {
  // The first f closes and appends its contour, so the next point begins another one without
  // needing a c. The c before the e finds nothing in progress and adds no contour.
  auto s = stream({n(1, 1), c(0, 2), d(-1), p(0, 0), p(1, 0), p(1, 1), f(0.2f),
                   p(5, 5), p(6, 5), p(6, 6), f(0.3f), c(0, 0), e()});
  Level lv;
  ASSERT_EQ(read_level(s.get(), lv), 1);
  ASSERT_EQ(lv.count(), 2);
  EXPECT_EQ(lv.item(0).status(), -1);
  EXPECT_EQ(lv.item(0).type(), 1);
  // The d applied to the first contour alone. The second starts from the cleared values, status 0
  // and type 0, and takes its tolerances from its own f.
  EXPECT_EQ(lv.item(1).status(), 0);
  EXPECT_EQ(lv.item(1).type(), 0);
  EXPECT_EQ(lv.item(1).tolerance(), 0.3f);
  EXPECT_EQ(lv.item(1).toler_(), 0.3f);
  // Points (5, 5), (6, 5), (6, 6) give two curves; a third would mean a link drawn from (1, 1)
  // across the f.
  EXPECT_EQ(lv.item(1).count(), 2);
  expect_curve(lv.item(1).item(0), 5, 5, 6, 5);
}

TEST_F(LevelRead, CRecordsCloseContoursAndPointsContinue) {
  // A "c" appends the contour built so far; without an "f" the next point
  // continues from the previous one, across the "c". An "r" between points
  // changes nothing; the type of a "c" holds until a "d".
  auto s = stream({n(2, 1), c(0, 2), p(0, 0), p(1, 0), r(5, 6), p(2, 0), c(0, 5), p(3, 3),
                   f(0.1f), e()});
  Level lv;
  ASSERT_EQ(read_level(s.get(), lv), 1);
  ASSERT_EQ(lv.count(), 2);
  EXPECT_EQ(lv.item(0).type(), 2);
  EXPECT_EQ(lv.item(0).status(), 1) << "the first contour keeps its construction status";
  // The f comes after the c that closed this contour, so this 0.1 is the construction value and
  // not the one read.
  EXPECT_EQ(lv.item(0).tolerance(), 0.1f);
  ASSERT_EQ(lv.item(0).count(), 2);
  expect_curve(lv.item(0).item(1), 1, 0, 2, 0);
  EXPECT_EQ(lv.item(1).type(), 5);
  EXPECT_EQ(lv.item(1).status(), 0);
  // One point after the c is enough for a curve, because its start (2, 0) is carried over.
  ASSERT_EQ(lv.item(1).count(), 1);
  expect_curve(lv.item(1).item(0), 2, 0, 3, 3);
}

TEST_F(LevelRead, CutShortLevel) {
  // From c(999) on, contours are read but not kept, including the one opened by a later ordinary
  // c. The records are still consumed up to the e, which leaves the stream at n(4) for the next
  // call.
  auto s = stream({n(3, 1), c(0, 0), p(0, 0), p(1, 0), p(1, 1), f(0.1f), c(999, 0), p(0, 0),
                   p(5, 0), p(5, 5), f(0.1f), c(0, 0), p(1, 1), p(2, 2), f(0.1f), e(),
                   n(4, 1), c(0, 0), p(0, 0), p(1, 0), f(0.1f), e()});
  Level lv;
  ASSERT_EQ(read_level(s.get(), lv), 1);
  EXPECT_EQ(lv.count(), 1) << "only the contour before c(999)";
  Level next;
  ASSERT_EQ(read_level(s.get(), next), 1);
  EXPECT_EQ(next.z(), 4.0f);
  EXPECT_EQ(next.count(), 1) << "the cut ends with its level";

  auto s2 = stream({n(3, 1), c(999, 0), p(0, 0), p(5, 0), p(5, 5), f(0.1f), e()});
  Level none;
  // A level cut at its very first c is still a complete level: the result is 1 with no contours.
  EXPECT_EQ(read_level(s2.get(), none), 1);
  EXPECT_EQ(none.count(), 0);
}

TEST_F(LevelRead, MRecordsAndOpenContours) {
  // An "e" drops a contour that no "f" closed; an "m" with no curve in
  // progress does nothing.
  auto s = stream({n(1, 1), c(0, 0), p(0, 0), p(1, 0), m(1), f(0.1f), c(0, 0), p(7, 7), p(8, 8),
                   e()});
  Level lv;
  ASSERT_EQ(read_level(s.get(), lv), 1);
  ASSERT_EQ(lv.count(), 1);
  // The curve from (0, 0) to (1, 0) was finished before the m, so it stays; the open contour from
  // (7, 7) to (8, 8) is gone.
  EXPECT_EQ(lv.item(0).count(), 1);
}

TEST_F(LevelRead, StreamEndKeepsWhatWasAppended) {
  // The stream stops on a record boundary without f or e. That counts as a plain end, 0, and the
  // unfinished second contour is lost while the closed one stays.
  auto s = stream({n(1, 1), c(0, 0), p(0, 0), p(1, 0), p(1, 1), f(0.1f), c(0, 0), p(4, 4),
                   p(5, 5)});
  Level lv;
  EXPECT_EQ(read_level(s.get(), lv), 0);
  EXPECT_EQ(lv.count(), 1);
  EXPECT_FALSE(s->is_open());
  // A closed stream gives 0 at once and leaves the level as it was.
  lv.set_z(77);
  EXPECT_EQ(read_level(s.get(), lv), 0);
  EXPECT_EQ(read_stock_level(s.get(), lv), 0);
  EXPECT_EQ(lv.count(), 1);
  EXPECT_EQ(lv.z(), 77.0f);
}

TEST_F(LevelRead, UnknownCodeEndsLikeTheEndOfTheStream) {
  const std::string file = dir_.file("unknown.bin");
  ASSERT_TRUE(write_stream(file, {n(1, 1), c(0, 0), p(0, 0), p(1, 0), f(0.1f)}));
  // The unknown code is followed by two 32-bit values, so the reader meets a bad code with data
  // behind it and not the bare end of the file.
  std::string bytes = tvrtest::read_file(file) + "z" + le32(1) + le32(2);
  ASSERT_TRUE(tvrtest::write_file(file, bytes));
  auto s = open_stream(file.c_str(), "r+b");
  Level lv;
  EXPECT_EQ(read_level(s.get(), lv), 0);
  EXPECT_EQ(lv.count(), 1);
  EXPECT_FALSE(s->is_open());
}

TEST_F(LevelRead, DamagedStreamIsReported) {
  const std::string file = dir_.file("cut.bin");
  ASSERT_TRUE(write_stream(file, {n(1, 1), c(0, 0), p(0, 0), p(1, 0), f(0.1f), p(2, 2)}));
  std::string bytes = tvrtest::read_file(file);
  // The cut falls inside p(2, 2). A partial record gives -1, unlike an end between records, which
  // gives 0; the contour already closed by f is kept either way.
  bytes.resize(bytes.size() - 3);  // the last record loses 3 bytes
  ASSERT_TRUE(tvrtest::write_file(file, bytes));
  auto s = open_stream(file.c_str(), "r+b");
  Level lv;
  EXPECT_EQ(read_level(s.get(), lv), -1);
  EXPECT_EQ(lv.count(), 1);
  EXPECT_FALSE(s->is_open());
  // Damage is reported once: the stream is closed by then, so a further call gives the 0 of a
  // closed stream.
  EXPECT_EQ(read_level(s.get(), lv), 0);
}

TEST_F(LevelRead, BigEndianStreamReadsAlike) {
  const std::string file = dir_.file("be.bin");
  // The same records with their bytes in the other order. No argument tells the reader so; the
  // order has to be found from the stream itself, and the values must match those of the
  // one-contour test.
  ASSERT_TRUE(tvrtest::write_file(file, big_endian_bytes(kLevel)));
  auto s = open_stream(file.c_str(), "r+b");
  Level lv;
  ASSERT_EQ(read_level(s.get(), lv), 1);
  EXPECT_EQ(lv.z(), 12.5f);
  ASSERT_EQ(lv.count(), 1);
  EXPECT_EQ(lv.item(0).status(), 4);
  EXPECT_EQ(lv.item(0).count(), 3);
  expect_curve(lv.item(0).item(1), 10, 0, 10, 10);
}

}  // namespace
