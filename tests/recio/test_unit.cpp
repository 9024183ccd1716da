// Record units: opening, closing, inquiry, positioning, and the byte layout
// of unformatted sequential and direct-access files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <span>
#include <string>

#include "recio/recio.h"
#include "tests/recio/scratch.h"

namespace {

using recio::Access;
using recio::Disposition;
using recio::FileStatus;
using recio::Form;

// Takes ints so that bytes above 7F hex can be written plainly: the cast keeps the bit pattern of
// 0x82 even where char is signed. Pushing byte by byte also keeps zero bytes, which a C string
// literal would end at.
std::string B(std::initializer_list<int> v) {
  std::string s;
  for (int c : v) s.push_back(static_cast<char>(c));
  return s;
}

// Bytes 0, 1, 2, ... of a record of n bytes.
std::string ramp(int n) {
  std::string s;
  // The mask makes the values wrap: byte 255 is FF, byte 256 is 0 again. A 300-byte ramp so ends
  // with the values 0 to 43.
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i & 0xff));
  return s;
}

class Units : public Scratch {};

// The rows run in order on one set of units and lean on each other: unit 3 stays open on "old",
// which is why a later open of the same name on unit 8 gives IO_INUSE. Status New on that name
// gives IO_EXISTS all the same, so the existing file is reported first. Moving or closing the
// first row changes what the later ones expect.
TEST_F(Units, OpenStatuses) {
  put("old", "x\r\n");
  // A directory holds the name "dir", so an open with status Unknown finds something there that it
  // cannot use as a file and must give IO_OPEN.
  mkdir(path("dir").c_str(), 0755);
  struct Case {
    int unit;
    std::string name;
    FileStatus status;
    Access access;
    int recl;
    int expect;
  } cases[] = {
      {3, path("old"), FileStatus::Old, Access::Sequential, 0, recio::IO_OK},
      {4, path("missing"), FileStatus::Old, Access::Sequential, 0, recio::IO_NOTFOUND},
      {5, path("old"), FileStatus::New, Access::Sequential, 0, recio::IO_EXISTS},
      {6, path("fresh"), FileStatus::New, Access::Sequential, 0, recio::IO_OK},
      {7, path("either"), FileStatus::Unknown, Access::Sequential, 0, recio::IO_OK},
      {8, path("old") + "   ", FileStatus::Old, Access::Sequential, 0, recio::IO_INUSE},  // on unit 3
      {9, path("dir"), FileStatus::Unknown, Access::Sequential, 0, recio::IO_OPEN},
      {10, path("nodir/f"), FileStatus::Unknown, Access::Sequential, 0, recio::IO_OPEN},
      {11, "    ", FileStatus::Unknown, Access::Sequential, 0, recio::IO_BADSPEC},
      {12, path("d"), FileStatus::Unknown, Access::Direct, 0, recio::IO_BADSPEC},
      {100, path("u100"), FileStatus::Unknown, Access::Sequential, 0, recio::IO_BADUNIT},
      {-5, path("um5"), FileStatus::Unknown, Access::Sequential, 0, recio::IO_BADUNIT},
  };
  // The bad specifications are a name of blanks only and direct access with record length 0. The
  // name with three trailing blanks still means the file on unit 3.
  for (const Case& c : cases) {
    EXPECT_EQ(recio::open(c.unit, c.name, c.status, c.access, Form::Formatted, c.recl), c.expect)
        << c.unit << " " << c.name;
    // Units 100 and -5 lie outside 0 to MAX_UNIT, so they are judged by the result of open alone.
    // For the others a failed open must leave the unit unconnected.
    if (c.unit >= 0 && c.unit <= recio::MAX_UNIT) {
      EXPECT_EQ(recio::connected(c.unit), c.expect == recio::IO_OK) << c.unit;
    }
  }
  EXPECT_FALSE(present("missing"));  // status Old creates nothing
  EXPECT_TRUE(present("either"));
  // The refused opens of the same file on units 5 and 8 must not have disturbed the connection of
  // unit 3.
  EXPECT_EQ(recio::unit_of(path("old")), 3);
  EXPECT_EQ(std::string(recio::unit_name(3)), path("old"));
}

TEST_F(Units, ReplaceStartsAnEmptyFile) {
  put("f", "old contents\r\n");
  ASSERT_EQ(recio::open(3, path("f"), FileStatus::Replace), 0);
  // No end() is called here, so the result of the statement is dropped; a failed write would show
  // only in the bytes compared below.
  recio::write(3) << 1;
  ASSERT_EQ(recio::close(3), 0);
  // Without a format an int takes 12 columns: eleven blanks and the digit, then CR LF.
  EXPECT_EQ(bytes("f"), "           1\r\n");
}

TEST_F(Units, ReopeningAConnectedUnitClosesItsFileFirst) {
  ASSERT_EQ(recio::open(3, path("a"), FileStatus::New), 0);
  recio::write(3) << "first";
  ASSERT_EQ(recio::open(3, path("b"), FileStatus::New), 0);
  // Read while unit 3 is already on "b": the second open must have finished and closed "a", or its
  // record could still be missing on disk.
  EXPECT_EQ(bytes("a"), " first\r\n");
  EXPECT_EQ(std::string(recio::unit_name(3)), path("b"));
}

TEST_F(Units, CloseKeepsOrDeletes) {
  // Neither file exists yet and no status is given, so the default one must create them.
  ASSERT_EQ(recio::open(3, path("keep")), 0);
  ASSERT_EQ(recio::open(4, path("drop")), 0);
  EXPECT_EQ(recio::close(3, Disposition::Keep), 0);
  EXPECT_EQ(recio::close(4, Disposition::Delete), 0);
  EXPECT_TRUE(present("keep"));
  EXPECT_FALSE(present("drop"));
  EXPECT_FALSE(recio::connected(3));
  EXPECT_EQ(recio::close(3), 0);  // an unconnected unit: nothing to do
  // A number out of range is an error, unlike the valid but unconnected unit closed just above.
  EXPECT_EQ(recio::close(100), recio::IO_BADUNIT);
}

TEST_F(Units, Inquiry) {
  put("here", "");
  EXPECT_TRUE(recio::exists(path("here")));
  EXPECT_TRUE(recio::exists(path("here") + "  "));
  EXPECT_FALSE(recio::exists(path("absent")));
  EXPECT_FALSE(recio::exists("   "));
  // The file exists, but no unit holds it: -1 stands for no unit, as 0 is a valid unit number.
  EXPECT_EQ(recio::unit_of(path("here")), -1);

  // Starts as true so that the false expected after the call can only come from inquire_unit.
  bool c = true;
  EXPECT_EQ(recio::inquire_unit(50, &c), 0);
  EXPECT_FALSE(c);
  EXPECT_EQ(recio::inquire_unit(recio::CONSOLE, &c), 0);
  EXPECT_TRUE(c);
  // The console inquiry left c true, so the false checked next shows that the result is set even
  // when the call returns an error.
  EXPECT_EQ(recio::inquire_unit(100, &c), recio::IO_BADUNIT);
  EXPECT_FALSE(c);
}

// Three units of different kinds: 3 formatted sequential, 4 unformatted sequential, 5 formatted
// direct with records of 10 bytes. Each statement breaks one rule, and the error comes out of
// end(), not out of the transfer itself.
TEST_F(Units, TransferMustSuitTheUnit) {
  ASSERT_EQ(recio::open(3, path("text")), 0);
  ASSERT_EQ(recio::open(4, path("bin"), FileStatus::Unknown, Access::Sequential, Form::Unformatted), 0);
  ASSERT_EQ(recio::open(5, path("dir"), FileStatus::Unknown, Access::Direct, Form::Formatted, 10), 0);
  static const recio::Format f("(I5)");
  EXPECT_EQ((recio::write_unf(3) << 1).end(), recio::IO_MODE);
  EXPECT_EQ((recio::write(4) << 1).end(), recio::IO_MODE);
  EXPECT_EQ((recio::write(5, f) << 1).end(), recio::IO_MODE);  // sequential statement
  EXPECT_EQ((recio::write(3, f, 1) << 1).end(), recio::IO_MODE);
  // This statement suits unit 5 in every other way; only the record number is wrong, since records
  // count from 1.
  EXPECT_EQ((recio::write(5, f, 0) << 1).end(), recio::IO_RECNUM);
  // Unit 20 is a valid number with nothing connected, while 120 is no unit at all, hence two
  // different codes.
  EXPECT_EQ((recio::write(20) << 1).end(), recio::IO_NOTCONN);
  EXPECT_EQ((recio::write(120) << 1).end(), recio::IO_BADUNIT);
}

// ---- formatted sequential positioning -------------------------------------

TEST_F(Units, RewindRereadsFromTheFirstRecord) {
  ASSERT_EQ(recio::open(3, path("f")), 0);
  recio::write(3) << 1;
  recio::write(3) << 2;
  // The rewind also turns the unit from writing to reading; both records must be complete before
  // the first read.
  ASSERT_EQ(recio::rewind(3), 0);
  int a = 0, b = 0;
  ASSERT_EQ((recio::read(3) >> a).end(), 0);
  ASSERT_EQ((recio::read(3) >> b).end(), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ((recio::read(3) >> a).end(), recio::IO_END);
  EXPECT_EQ(recio::rewind(3), 0);  // an end of file is left by a rewind
  EXPECT_EQ((recio::read(3) >> a).end(), 0);
}

TEST_F(Units, WriteAfterReadingEndsTheFileThere) {
  put("f", " 1\r\n 2\r\n 3\r\n");
  ASSERT_EQ(recio::open(3, path("f"), FileStatus::Old), 0);
  // A read without items still uses up a whole record, so the write goes where " 2" began and the
  // records 2 and 3 are cut off.
  ASSERT_EQ(recio::read(3).end(), 0);
  recio::write(3) << "new";
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("f"), " 1\r\n new\r\n");
}

TEST_F(Units, BackspaceStepsBackOneRecord) {
  // The second record ends in a lone LF, the others in CR LF. Reading and stepping back must find
  // the record start after either, and the bytes compared at the end show that the lone LF is left
  // as it was.
  put("f", " 1\r\n 22\n 333\r\n");
  ASSERT_EQ(recio::open(3, path("f"), FileStatus::Old), 0);
  int v = 0;
  ASSERT_EQ((recio::read(3) >> v).end(), 0);
  ASSERT_EQ((recio::read(3) >> v).end(), 0);
  ASSERT_EQ(recio::backspace(3), 0);
  ASSERT_EQ((recio::read(3) >> v).end(), 0);
  EXPECT_EQ(v, 22);
  ASSERT_EQ((recio::read(3) >> v).end(), 0);
  EXPECT_EQ(v, 333);

  // After the end of the file: before that end, so that a write appends.
  EXPECT_EQ((recio::read(3) >> v).end(), recio::IO_END);
  // The failed read left the unit behind the end of the file. This backspace only takes back that
  // step, not the record 333, so the write that follows adds a fourth record.
  ASSERT_EQ(recio::backspace(3), 0);
  recio::write(3) << 4;
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("f"), " 1\r\n 22\n 333\r\n           4\r\n");
}

TEST_F(Units, AppendingAfterALastRecordWithoutLineEnd) {
  put("f", " 1\r\n 2");
  ASSERT_EQ(recio::open(3, path("f"), FileStatus::Old), 0);
  int v = 0;
  // Runs until a read gives an error code, which leaves the unit at the end of the file as the
  // backspace below expects.
  while ((recio::read(3) >> v).end() == 0) {
  }
  ASSERT_EQ(recio::backspace(3), 0);
  // The last record has no line end of its own. The write must supply the CR LF first, or x would
  // run on in the same line as the 2.
  recio::write(3) << "x";
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("f"), " 1\r\n 2\r\n x\r\n");
}

TEST_F(Units, BackspaceThenWriteReplacesTheLastRecord) {
  ASSERT_EQ(recio::open(3, path("f")), 0);
  recio::write(3) << "a";
  recio::write(3) << "b";
  // No read has met the end of the file here, so the step goes over the record "b" itself and the
  // next write takes its place.
  ASSERT_EQ(recio::backspace(3), 0);
  recio::write(3) << "c";
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("f"), " a\r\n c\r\n");
}

TEST_F(Units, BackspaceAtTheStartStaysThere) {
  put("f", " 5\r\n");
  ASSERT_EQ(recio::open(3, path("f"), FileStatus::Old), 0);
  // With no record before the position this is not an error: it returns 0 and the first record is
  // read next.
  EXPECT_EQ(recio::backspace(3), 0);
  int v = 0;
  ASSERT_EQ((recio::read(3) >> v).end(), 0);
  EXPECT_EQ(v, 5);
}

TEST_F(Units, PositioningIsRefusedOnDirectUnits) {
  ASSERT_EQ(recio::open(3, path("d"), FileStatus::Unknown, Access::Direct, Form::Unformatted, 4), 0);
  EXPECT_EQ(recio::rewind(3), recio::IO_POSITION);
  EXPECT_EQ(recio::backspace(3), recio::IO_POSITION);
  // An unconnected unit is reported as such, before the question of direct or sequential access
  // can arise.
  EXPECT_EQ(recio::rewind(40), recio::IO_NOTCONN);
}

// ---- unformatted sequential: golden bytes ------------------------------------

class Unformatted : public Scratch {
 protected:
  // No record length is passed, since sequential records carry their own lengths. Status Unknown
  // takes a file that exists as well as a new one.
  int open_unf(int unit, const std::string& name, FileStatus st = FileStatus::Unknown) {
    return recio::open(unit, path(name), st, Access::Sequential, Form::Unformatted);
  }
};

TEST_F(Unformatted, NewFileWithoutRecords) {
  ASSERT_EQ(open_unf(3, "empty", FileStatus::New), 0);
  ASSERT_EQ(recio::close(3), 0);
  // The file starts with 4B and ends with 82 even when nothing was written between open and close.
  EXPECT_EQ(bytes("empty"), B({0x4B, 0x82}));

  // Reading it: the end of the file at once.
  ASSERT_EQ(open_unf(3, "empty", FileStatus::Old), 0);
  int v;
  EXPECT_EQ((recio::read_unf(3) >> v).end(), recio::IO_END);
}

TEST_F(Unformatted, TwelveByteRecord) {
  ASSERT_EQ(open_unf(3, "r12", FileStatus::New), 0);
  recio::write_unf(3) << 1 << 2.0f << -3;
  ASSERT_EQ(recio::close(3), 0);
  // The record is framed by its length 0C (12) on both sides, with the low byte of each value
  // first: 1 is 01 00 00 00, 2.0f is 00 00 00 40 and -3 is FD FF FF FF. The whole file takes 1 + 1
  // + 12 + 1 + 1 = 16 bytes.
  EXPECT_EQ(bytes("r12"), B({0x4B, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xFD, 0xFF, 0xFF,
                             0xFF, 0x0C, 0x82}));
}

TEST_F(Unformatted, LongRecordTakesContinuationSegments) {
  // 300 bytes: 128 + 128 with the mark 129 (81 hex), then 44 (2C hex).
  std::string data = ramp(300);
  ASSERT_EQ(open_unf(3, "r300", FileStatus::New), 0);
  recio::write_unf(3) << std::string_view(data);
  ASSERT_EQ(recio::close(3), 0);
  std::string expect = B({0x4B}) + B({0x81}) + data.substr(0, 128) + B({0x81}) + B({0x81}) +
                       data.substr(128, 128) + B({0x81}) + B({0x2C}) + data.substr(256) + B({0x2C}) +
                       B({0x82});
  EXPECT_EQ(bytes("r300"), expect);

  ASSERT_EQ(open_unf(3, "r300", FileStatus::Old), 0);
  char back[300];
  // One item of 300 bytes must be put together from three segments without any of the length bytes
  // between them getting into the data.
  ASSERT_EQ((recio::read_unf(3) >> recio::field(back, 300)).end(), 0);
  EXPECT_EQ(std::string(back, 300), data);
}

// The mark 81 is used only when more data follows. 128 bytes therefore fit one segment marked 80,
// 256 bytes end in a full segment marked 80 and not in an empty one, and an empty record still has
// its two length bytes.
TEST_F(Unformatted, SegmentBoundaries) {
  struct Case {
    int n;
    std::string framing;  // the length bytes in order
  } cases[] = {
      {0, B({0x00, 0x00})},
      {128, B({0x80, 0x80})},
      {129, B({0x81, 0x81, 0x01, 0x01})},
      {256, B({0x81, 0x81, 0x80, 0x80})},
  };
  for (const Case& c : cases) {
    std::string name = "seg" + std::to_string(c.n);
    std::string data = ramp(c.n);
    ASSERT_EQ(open_unf(3, name, FileStatus::New), 0);
    recio::write_unf(3) << std::string_view(data);
    ASSERT_EQ(recio::close(3), 0);
    // Rebuild the expected file: segment k of at most 128 bytes between its
    // two length bytes.
    std::string expect = B({0x4B});
    size_t at = 0;
    for (size_t k = 0; k < c.framing.size(); k += 2) {
      // The mark 81 (129) stands for 128 data bytes, other values for themselves. The casts are
      // needed because 0x81 is negative in a signed char and would not compare equal. For n = 129
      // the first pass takes bytes 0 to 127 and the second, with length 1, byte 128.
      int len = static_cast<unsigned char>(c.framing[k]) == 0x81 ? 128
                                                                : static_cast<unsigned char>(c.framing[k]);
      expect += c.framing[k] + data.substr(at, len) + c.framing[k + 1];
      at += len;
    }
    expect += B({0x82});
    EXPECT_EQ(bytes(name), expect) << c.n;
  }
}

TEST_F(Unformatted, ReadsHandMadeRecords) {
  // Two records: an int and a double (12 bytes), then a 130-byte text in two
  // segments.
  std::string dbl(8, '\0');
  double d = -0.25;
  std::memcpy(dbl.data(), &d, 8);
  std::string text = ramp(130);
  // The int and the double follow each other without a gap, so 4 + 8 gives the length 0C. The text
  // of 130 bytes splits into 128 under the mark 81 and 2 under 02.
  put("in", B({0x4B, 0x0C, 0x07, 0x00, 0x00, 0x00}) + dbl + B({0x0C}) + B({0x81}) + text.substr(0, 128) +
                B({0x81, 0x02}) + text.substr(128) + B({0x02, 0x82}));
  ASSERT_EQ(open_unf(3, "in", FileStatus::Old), 0);
  int i = 0;
  double x = 0;
  ASSERT_EQ((recio::read_unf(3) >> i >> x).end(), 0);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(x, -0.25);
  char t[130];
  ASSERT_EQ((recio::read_unf(3) >> recio::field(t, 130)).end(), 0);
  EXPECT_EQ(std::string(t, 130), text);
  EXPECT_EQ((recio::read_unf(3) >> i).end(), recio::IO_END);
}

TEST_F(Unformatted, ShortReadSkipsTheRestLongReadFails) {
  ASSERT_EQ(open_unf(3, "f", FileStatus::New), 0);
  recio::write_unf(3) << 1 << 2 << 3;
  recio::write_unf(3) << 4;
  recio::write_unf(3) << 5;
  ASSERT_EQ(recio::rewind(3), 0);
  int a = 0, b = 0, c = 0;
  ASSERT_EQ((recio::read_unf(3) >> a).end(), 0);  // 2 and 3 are skipped
  ASSERT_EQ((recio::read_unf(3) >> b).end(), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 4);
  // The record holds 4 bytes, so the second item finds nothing. Running out of a record is
  // IO_READ, not IO_END, even in the last record of the file.
  EXPECT_EQ((recio::read_unf(3) >> b >> c).end(), recio::IO_READ);  // one value only
}

TEST_F(Unformatted, FloatBitPatternsSurvive) {
  ASSERT_EQ(open_unf(3, "f", FileStatus::New), 0);
  float big;
  // The bits of the largest finite float, set directly so that no decimal conversion is involved.
  // With it go a negative zero and 1e-40f, which is too small for a normal float and would turn to
  // 0 if denormals were flushed.
  const unsigned bits = 0x7F7FFFFFu;
  std::memcpy(&big, &bits, 4);
  const float v[3] = {big, -0.0f, 1e-40f};
  recio::write_unf(3).put(std::span<const float>(v, 3));
  ASSERT_EQ(recio::close(3), 0);
  // Offset 2 skips the 4B and the length byte.
  EXPECT_EQ(bytes("f").substr(2, 4), B({0xFF, 0xFF, 0x7F, 0x7F}));
  ASSERT_EQ(open_unf(3, "f", FileStatus::Old), 0);
  float w[3];
  ASSERT_EQ(recio::read_unf(3).get(std::span<float>(w, 3)).end(), 0);
  // Compared as bytes, because == would take -0.0f and 0.0f as equal.
  EXPECT_EQ(std::memcmp(v, w, sizeof v), 0);
}

// In order: the leading 4B is missing; a length of 12 is followed by only two data bytes; the
// closing length 5 differs from the opening 4; the length 90 hex (144) is above the mark 81; a
// segment marked as continued has no successor. Each must give IO_READ, so that damage is not
// taken for the normal end of the file.
TEST_F(Unformatted, DamagedFilesAreReadErrors) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"nohead", B({0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x82})},
      {"cut", B({0x4B, 0x0C, 0x01, 0x00})},
      {"badtail", B({0x4B, 0x04, 0x01, 0x00, 0x00, 0x00, 0x05, 0x82})},
      {"badlen", B({0x4B, 0x90, 0x00})},
      {"contcut", B({0x4B, 0x81}) + std::string(128, 'x') + B({0x81})},
  };
  for (const Case& c : cases) {
    put(c.name, c.content);
    ASSERT_EQ(open_unf(3, c.name, FileStatus::Old), 0);
    int v;
    EXPECT_EQ((recio::read_unf(3) >> v).end(), recio::IO_READ) << c.name;
    recio::close(3);
  }
}

TEST_F(Unformatted, AppendAfterReadingToTheEnd) {
  put("f", B({0x4B, 0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x82}));
  ASSERT_EQ(open_unf(3, "f", FileStatus::Old), 0);
  int v;
  ASSERT_EQ((recio::read_unf(3) >> v).end(), 0);
  ASSERT_EQ((recio::read_unf(3) >> v).end(), recio::IO_END);
  ASSERT_EQ(recio::backspace(3), 0);
  // The backspace has put the unit before the closing 82, so the new record overwrites that byte
  // and close writes a new one behind it. A second 82 left in the middle would spoil the file for
  // later reads.
  recio::write_unf(3) << 2;
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("f"), B({0x4B, 0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x04, 0x02, 0x00, 0x00, 0x00, 0x04, 0x82}));
}

TEST_F(Unformatted, WritingFromTheStartReplacesTheFile) {
  put("f", B({0x4B, 0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x04, 0x02, 0x00, 0x00, 0x00, 0x04, 0x82}));
  ASSERT_EQ(open_unf(3, "f", FileStatus::Old), 0);
  // An open with status Old stands at the first record. Writing there drops both old records, not
  // just the one that is replaced.
  recio::write_unf(3) << 9;
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("f"), B({0x4B, 0x04, 0x09, 0x00, 0x00, 0x00, 0x04, 0x82}));
}

TEST_F(Unformatted, BackspaceOverAContinuedRecord) {
  std::string big = ramp(300);
  ASSERT_EQ(open_unf(3, "f", FileStatus::New), 0);
  recio::write_unf(3) << 1;
  recio::write_unf(3) << std::string_view(big);
  // One step must go back over all three segments of the 300-byte record, not just over its last
  // one.
  ASSERT_EQ(recio::backspace(3), 0);
  char back[300];
  ASSERT_EQ((recio::read_unf(3) >> recio::field(back, 300)).end(), 0);
  EXPECT_EQ(std::string(back, 300), big);
  ASSERT_EQ(recio::backspace(3), 0);
  // The first step goes back over the long record, the second over the int before it.
  ASSERT_EQ(recio::backspace(3), 0);
  int v = 0;
  ASSERT_EQ((recio::read_unf(3) >> v).end(), 0);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(recio::close(3), 0);
  // The 4B, then the int with 2 length bytes, the 300 bytes with 3 pairs of them, and the 82: 314
  // bytes. The last transfer was a read of record 1, so the size also shows that close does not
  // cut the file at the current position.
  EXPECT_EQ(bytes("f").size(), 1u + 6 + 300 + 6 + 1);
  EXPECT_EQ(bytes("f").back(), '\x82');
}

TEST_F(Unformatted, RewindAfterWritingEndsTheFile) {
  ASSERT_EQ(open_unf(3, "f", FileStatus::New), 0);
  recio::write_unf(3) << 1;
  ASSERT_EQ(recio::rewind(3), 0);
  // Compared while the unit is still open: the rewind itself must have written the closing 82.
  EXPECT_EQ(bytes("f"), B({0x4B, 0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x82}));
  int v = 0;
  ASSERT_EQ((recio::read_unf(3) >> v).end(), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ((recio::read_unf(3) >> v).end(), recio::IO_END);
}

// ---- direct access ---------------------------------------------------------------

TEST_F(Units, DirectRecordsLieAtRecordTimesLength) {
  ASSERT_EQ(recio::open(3, path("d"), FileStatus::New, Access::Direct, Form::Unformatted, 8), 0);
  // Record n starts at byte (n - 1) * 8, so this one goes to byte 16 of an empty file. Record 2 is
  // never written and reads as zeros in the comparison below. Direct files have neither the 4B and
  // 82 nor length bytes.
  ASSERT_EQ((recio::write_unf(3, 3) << 3 << 30).end(), 0);
  ASSERT_EQ((recio::write_unf(3, 1) << 1).end(), 0);  // short record: zero-filled
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("d"), B({1, 0, 0, 0, 0, 0, 0, 0}) + std::string(8, '\0') + B({3, 0, 0, 0, 30, 0, 0, 0}));

  ASSERT_EQ(recio::open(3, path("d"), FileStatus::Old, Access::Direct, Form::Unformatted, 8), 0);
  int a = 0, b = 0;
  ASSERT_EQ((recio::read_unf(3, 3) >> a >> b).end(), 0);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 30);
  ASSERT_EQ((recio::read_unf(3, 1) >> a).end(), 0);
  EXPECT_EQ(a, 1);
  // Record 4 would start at byte 24, which is the size of the file.
  EXPECT_EQ((recio::read_unf(3, 4) >> a).end(), recio::IO_END);   // past the end
  EXPECT_EQ((recio::read_unf(3, 0) >> a).end(), recio::IO_RECNUM);
  EXPECT_EQ((recio::write_unf(3, 2) << 1 << 2 << 3).end(), recio::IO_WRITE);  // 12 > 8 bytes
  EXPECT_EQ((recio::read_unf(3, 1) >> a >> b >> a).end(), recio::IO_READ);   // 12 > 8 bytes
}

TEST_F(Units, DirectFormattedRecordsArePaddedWithBlanks) {
  static const recio::Format f("(I4,A)");
  ASSERT_EQ(recio::open(3, path("d"), FileStatus::New, Access::Direct, Form::Formatted, 6), 0);
  // I4 and A give "  42x", five of the six bytes; the sixth is filled with a blank. There are no
  // line ends between the records, and writing record 2 before record 1 must not matter.
  ASSERT_EQ((recio::write(3, f, 2) << 42 << "x").end(), 0);
  ASSERT_EQ((recio::write(3, f, 1) << 7 << "ab").end(), 0);
  ASSERT_EQ(recio::close(3), 0);
  EXPECT_EQ(bytes("d"), "   7ab  42x ");

  ASSERT_EQ(recio::open(3, path("d"), FileStatus::Old, Access::Direct, Form::Formatted, 6), 0);
  int v = 0;
  char t[2];
  ASSERT_EQ((recio::read(3, f, 2) >> v >> recio::field(t, 2)).end(), 0);
  EXPECT_EQ(v, 42);
  // The blank that filled up the record comes back as data.
  EXPECT_EQ(std::string(t, 2), "x ");
  // 4 columns and 7 characters make 11, more than the 6 bytes of a record.
  EXPECT_EQ((recio::write(3, f, 1) << 1 << "toolong").end(), recio::IO_WRITE);
}

}  // namespace
