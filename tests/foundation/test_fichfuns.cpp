/*
 * Opens text and unformatted record files by name and mode, and checks the status, the connection
 * of the unit and the bytes that end up on disk. Most cases prepare a file, open it on a unit
 * number, move records through recio on that same number, then close the unit before comparing the
 * file. Mode 1 reads, 2 starts afresh and 3 appends; for opensq a negative mode does the same but
 * ends the program on failure. The fatal cases therefore run in a child process whose standard
 * output goes to a file. The existence test and the search for a free unit are checked against the
 * same files and connections.
 */
#include "foundation/fichfuns.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <string>

#include "foundation/tvrerr.h"
#include "recio/transfer.h"
#include "recio/unit.h"
#include "tests/recio/scratch.h"

namespace {

// Record files of a workzone made for each test.
class RecordFiles : public Workzone {
 protected:
  // Names here are relative to zone/, while put and bytes start one level higher, where child.out
  // is found.
  void write_bytes(const char* name, const std::string& b) const { put(std::string("zone/") + name, b); }
  std::string read_bytes(const char* name) const { return bytes(std::string("zone/") + name); }

  // opensq through a blank-padded name field.
  static int open_sq(int unit, const std::string& name, int mode) {
    // The added blanks make each call test the trimming as well; an empty name becomes a field of
    // eight blanks.
    std::string f = name + "        ";
    // No case expects -99, so a call that leaves the status unset is noticed.
    int st = -99;
    opensq(&unit, f.data(), static_cast<int>(f.size()), &mode, &st);
    return st;
  }
};

TEST_F(RecordFiles, ReadModeNeedsAnExistingFile) {
  write_bytes("in", " 42\r\n");
  EXPECT_EQ(open_sq(3, zone("in"), 1), 0);
  int v = 0;
  EXPECT_EQ((recio::read(3) >> v).end(), recio::IO_OK);
  EXPECT_EQ(v, 42);

  EXPECT_EQ(open_sq(4, zone("missing"), 1), 3);
  EXPECT_FALSE(recio::connected(4));
  EXPECT_FALSE(std::ifstream(zone("missing")).good());  // nothing was created
}

struct BlankCase {
  int mode, status;
};
// GoogleTest finds this by its name and shows the mode in failure messages instead of the raw
// bytes of the struct.
void PrintTo(const BlankCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class BlankName : public RecordFiles, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankName, Status) {
  EXPECT_EQ(open_sq(5, "", GetParam().mode), GetParam().status);
  EXPECT_FALSE(recio::connected(5));
}

// In read mode a blank name gives 3, the same as a missing file. In modes 2 and 3 it gives 1, the
// same as a file that cannot be made.
INSTANTIATE_TEST_SUITE_P(Table, BlankName,
                         ::testing::Values(BlankCase{1, 3}, BlankCase{2, 1}, BlankCase{3, 1}));

TEST_F(RecordFiles, WriteModeStartsAnExistingFileAfresh) {
  write_bytes("out", "old line one\r\nold line two\r\n");
  EXPECT_EQ(open_sq(3, zone("out"), 2), 0);
  recio::write(3) << 7;
  recio::close(3);
  // The old text is longer than the new record, so overwriting without truncating would leave a
  // tail of it. The number is padded on the left, whereas a text gets a single blank in front.
  EXPECT_EQ(read_bytes("out"), "           7\r\n");
}

TEST_F(RecordFiles, WriteModeCreatesAMissingFile) {
  EXPECT_EQ(open_sq(3, zone("new"), 2), 0);
  recio::write(3) << "x";
  recio::close(3);
  EXPECT_EQ(read_bytes("new"), " x\r\n");
}

TEST_F(RecordFiles, WriteModeInMissingDirectoryFails) {
  // The open does not make missing directories on the way.
  EXPECT_EQ(open_sq(3, zone("nodir/out"), 2), 1);
  EXPECT_FALSE(recio::connected(3));
}

TEST_F(RecordFiles, AppendModeWritesAfterTheLastRecord) {
  write_bytes("log", " one\r\n two\r\n");
  EXPECT_EQ(open_sq(3, zone("log"), 3), 0);
  recio::write(3) << "three";
  recio::close(3);
  EXPECT_EQ(read_bytes("log"), " one\r\n two\r\n three\r\n");

  // A missing file is created.
  EXPECT_EQ(open_sq(3, zone("log2"), 3), 0);
  recio::write(3) << "first";
  recio::close(3);
  EXPECT_EQ(read_bytes("log2"), " first\r\n");
}

TEST_F(RecordFiles, AppendModeAcceptsLfLines) {
  write_bytes("log", " one\n two\n");
  // With -3 a success still returns 0 and appends like 3. The old LF line ends stay as they are;
  // only the new record gets CR LF.
  EXPECT_EQ(open_sq(3, zone("log"), -3), 0);
  recio::write(3) << "three";
  recio::close(3);
  EXPECT_EQ(read_bytes("log"), " one\n two\n three\r\n");
}

TEST_F(RecordFiles, SecondEntryBehavesAlike) {
  write_bytes("in", "1\r\n");
  int unit = 6, mode = 1, st = -99;
  std::string f = zone("in");
  opensf(&unit, f.data(), static_cast<int>(f.size()), &mode, &st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(recio::connected(6));
  std::string m = zone("missing");
  // Unit 6 is still connected to the first file here. The failed open must drop that connection
  // too, so the caller is not left reading the old file.
  opensf(&unit, m.data(), static_cast<int>(m.size()), &mode, &st);
  EXPECT_EQ(st, 3);
  EXPECT_FALSE(recio::connected(6));
}

TEST_F(RecordFiles, NamesAreResolved) {
  write_bytes("in", "1\r\n");
  EXPECT_EQ(open_sq(3, "$TVRZONE/in", 1), 0);
  // The unit carries the resolved path, not the name as it was given.
  EXPECT_EQ(std::string(recio::unit_name(3)), zone("in"));
  // A file still to be made is made where the name resolves to.
  EXPECT_EQ(open_sq(4, "$TVRZONE/made", 2), 0);
  recio::write(4) << "m";
  recio::close(4);
  EXPECT_EQ(read_bytes("made"), " m\r\n");
}

TEST_F(RecordFiles, NegativeModeMakesFailureFatal) {
  std::string missing = zone("missing");
  // EXPECT_EXIT matches only standard error, so the child sends its standard output to a file for
  // the check below. The exit code is 0 even for a fatal error, so the text is what proves the
  // failure.
  EXPECT_EXIT(
      {
        stdout_to("child.out");
        open_sq(3, missing, -1);
      },
      ::testing::ExitedWithCode(0), "");
  // The message shows the mode without its sign, and the same status 3 that mode 1 would have
  // returned.
  EXPECT_EQ(bytes("child.out"), " Fatal error in opensq : \n Fichier " + missing +
                                " iomode= 1, err= 3\n Program terminated.\nStop - Program terminated.\n");
  EXPECT_EQ(open_sq(3, zone("ok"), -2), 0);
}

TEST_F(RecordFiles, BadModeIsFatal) {
  write_bytes("in", "1\r\n");
  std::string name = zone("in");
  // Mode 4 ends the program although it is positive: a bad mode is fatal whatever its sign, unlike
  // a file that fails to open.
  EXPECT_EXIT(
      {
        stdout_to("child.out");
        open_sq(3, name, 4);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(bytes("child.out"), " Fatal error in opensq(" + name +
                                ") : \n mode=4\n Program terminated.\nStop - Program terminated.\n");
}

TEST_F(RecordFiles, LongNamesAreNotCut) {
  // One component of 220 characters stays below the usual limit of 255 while the whole path passes
  // 200.
  std::string dir = zone(std::string(220, 'n'));
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::string name = dir + "/records.txt";
  ASSERT_GT(name.size(), 200u);
  EXPECT_EQ(open_sq(3, name, 2), 0);
  recio::write(3) << "deep";
  recio::close(3);
  EXPECT_TRUE(fexist(name.data(), static_cast<int>(name.size())));
  EXPECT_EQ(open_sq(3, name, 1), 0);
  EXPECT_EQ(std::string(recio::unit_name(3)), name);
}

TEST_F(RecordFiles, FatalMessageShowsFirst64CharactersOfTheName) {
  // The directory is never made. Mode 0 is rejected first, so the message names the mode and not a
  // missing file.
  std::string dir = zone(std::string(70, 'd'));
  std::string name = dir + "/x";
  EXPECT_EXIT(
      {
        stdout_to("child.out");
        open_sq(3, name, 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(bytes("child.out"), " Fatal error in opensq(" + name.substr(0, 64) +
                                ") : \n mode=0\n Program terminated.\nStop - Program terminated.\n");
}

TEST_F(RecordFiles, FreeUnitsStartAtThree) {
  EXPECT_EQ(lunfre(), 3);
  write_bytes("f", "");
  ASSERT_EQ(open_sq(3, zone("f"), 1), 0);
  ASSERT_EQ(recio::open(4, zone("g")), recio::IO_OK);
  EXPECT_EQ(lunfre(), 5);
  recio::close(3);
  // The lowest free unit is returned, so 3 comes back although 5 is free as well.
  EXPECT_EQ(lunfre(), 3);
  // Unit 4 is still connected at this point, so the loop also needs recio::open to accept a unit
  // in use. Afterwards no unit from 3 to MAX_UNIT is free, and lunfre answers -1.
  for (int u = 3; u <= recio::MAX_UNIT; ++u)
    ASSERT_EQ(recio::open(u, path(("u" + std::to_string(u)).c_str())), recio::IO_OK);
  EXPECT_EQ(lunfre(), -1);
}

TEST_F(RecordFiles, ExistenceThroughResolution) {
  write_bytes("here", "");
  // Padded names and names with a variable must find the same file as the plain path, and a field
  // without any name counts as absent.
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {{zone("here"), true},
               {zone("here") + "   ", true},
               {"$TVRZONE/here", true},
               {zone("absent"), false},
               {"", false},
               {"    ", false}};
  for (const Case& c : cases)
    EXPECT_EQ(fexist(c.name.data(), static_cast<int>(c.name.size())), c.exists) << '"' << c.name << '"';
}

TEST_F(RecordFiles, UnformattedWriteModeReplacesTheFile) {
  write_bytes("c0", "old contents");
  int unit = 10, mode = 2, st = -99;
  std::string f = zone("c0");
  openuf(&unit, f.data(), static_cast<int>(f.size()), &mode, &st);
  EXPECT_EQ(st, 0);  // the file existed when the name was resolved
  ASSERT_TRUE(recio::connected(10));
  // The value gives the four bytes 01 00 00 00, lowest first, hence the length byte 04 on both
  // sides. The expected string needs its explicit size of 8 because it contains NULs.
  const int one = 1;
  recio::write_unf(10) << one;
  recio::close(10);
  // A new unformatted file: 4B, then the record's length bytes around it, 82.
  EXPECT_EQ(read_bytes("c0"), std::string("\x4b\x04\x01\x00\x00\x00\x04\x82", 8));
}

TEST_F(RecordFiles, UnformattedWriteModeOnAMissingFile) {
  int unit = 10, mode = 2, st = -99;
  std::string f = zone("fresh");
  openuf(&unit, f.data(), static_cast<int>(f.size()), &mode, &st);
  EXPECT_EQ(st, WF_NOFILE);  // the resolution's status, though the file is made
  // In mode 2 a nonzero status does not mean that the open failed; the connection has to be asked
  // for separately.
  EXPECT_TRUE(recio::connected(10));
}

TEST_F(RecordFiles, UnformattedConnectionFailureIsARunTimeError) {
  std::string f = zone("nodir/c0");
  // A missing directory gives status 1 from opensq, but here it ends the program with exit code 1
  // and a message on standard error.
  EXPECT_EXIT(
      {
        stdout_to("child.out");
        int unit = 10;
        int mode = 2;
        int st;
        openuf(&unit, f.data(), static_cast<int>(f.size()), &mode, &st);
      },
      ::testing::ExitedWithCode(1), "run-time error ");
}

TEST_F(RecordFiles, UnformattedReadModeNeedsTheFile) {
  int unit = 11, mode = 1, st = -99;
  {
    // This open reports WF_NOFILE because the file is new; st is set again by the read open below.
    std::string f = zone("fresh");
    int w = 2;
    openuf(&unit, f.data(), static_cast<int>(f.size()), &w, &st);
    const float xyz[3] = {1.5f, 2.5f, -3.0f};
    recio::write_unf(11).put(std::span<const float>(xyz, 3));
    recio::close(11);
  }
  std::string f = zone("fresh");
  openuf(&unit, f.data(), static_cast<int>(f.size()), &mode, &st);
  EXPECT_EQ(st, 0);
  float xyz[3] = {};
  EXPECT_EQ(recio::read_unf(11).get(std::span<float>(xyz, 3)).end(), recio::IO_OK);
  // 2.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(xyz[1], 2.5f);
  recio::close(11);

  std::string m = zone("absent");
  openuf(&unit, m.data(), static_cast<int>(m.size()), &mode, &st);
  EXPECT_EQ(st, WF_NOFILE);
  EXPECT_FALSE(recio::connected(11));
}

}  // namespace
