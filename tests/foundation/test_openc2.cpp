/*
 * Exercises text files addressed by slot number: opening by mode, writing and reading lines,
 * closing, and formatting a real number into a fixed text field. The _c calls return their status
 * and use terminated strings, while the field forms take pointers and a length, pad with blanks
 * and report through a status argument. Slots come from one table shared by the whole process, so
 * the fixture records what a test opens and closes it afterwards. Tests that check written bytes
 * close the slot before reading the file back.
 */
#include "foundation/openc2.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/tvrerr.h"
#include "tests/recio/scratch.h"

namespace {

class TextSlots : public Scratch {
 protected:
  void TearDown() override {
    // Slots are given back before the base class tears down, so a test that stopped at a failed
    // ASSERT does not keep them from the next one.
    for (int s : open_) cfclose_c(s);
    Scratch::TearDown();
  }

  // Opens through the direct form and remembers the slot for TearDown.
  int open(const std::string& p, int mode, int* status) {
    // -2 is neither a slot nor the -1 of a refused open, so a call that leaves the slot unset
    // shows up in the checks.
    int slot = -2;
    *status = cfopen_c(&slot, p.c_str(), mode);
    if (slot >= 0) open_.push_back(slot);
    return slot;
  }
  // Takes the slot off open_ too, or TearDown would close the same number again. The loop must end
  // after erase, which invalidates the iterator.
  void close(int slot) {
    EXPECT_EQ(cfclose_c(slot), WF_OK);
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (*it == slot) {
        open_.erase(it);
        break;
      }
  }

  std::vector<int> open_;
};

// Counts the entries of Linux's /proc/self/fd. The total includes ".", ".." and the descriptor
// opendir itself holds, so it serves to compare two calls, not as an exact count.
int open_descriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

TEST_F(TextSlots, ClosedSlotIsReusedFirst) {
  int st;
  int a = open(path("a"), 2, &st);
  ASSERT_EQ(st, WF_OK);
  int b = open(path("b"), 2, &st);
  ASSERT_EQ(st, WF_OK);
  ASSERT_GE(a, 0);
  EXPECT_GT(b, a);
  close(a);
  // b still holds its slot, so c gets a's number only if the freed lower slot is preferred to an
  // unused one above b.
  int c = open(path("c"), 2, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(c, a);
}

struct ModeCase {
  int mode;
  bool exists;       // the file exists before the open
  bool in_missing;   // the name lies in a directory that does not exist
  int status;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "mode " << c.mode << (c.exists ? " existing" : " missing") << (c.in_missing ? " no directory" : "");
}

class OpenModes : public TextSlots, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OpenModes, StatusPerMode) {
  const ModeCase c = GetParam();
  if (c.exists) put("f", "x\r\n");
  std::string p = c.in_missing ? path("nodir/f") : path("f");
  int st;
  int slot = open(p, c.mode, &st);
  EXPECT_EQ(st, c.status);
  if (c.status == WF_OK) EXPECT_GE(slot, 0);
  else EXPECT_EQ(slot, -1);
}

// Modes 0 and 1 need an existing file, while 2 and 3 create a missing one. -1 and -2 give the same
// status as 1 and 2, but -7 is refused like 4 and 5. A missing directory gives WF_NOCREATE under
// mode 2 and WF_NOTOPEN under mode 3.
INSTANTIATE_TEST_SUITE_P(Table, OpenModes,
                         ::testing::Values(ModeCase{0, true, false, WF_OK},
                                           ModeCase{0, false, false, WF_NOTOPEN},
                                           ModeCase{1, true, false, WF_OK},
                                           ModeCase{-1, true, false, WF_OK},
                                           ModeCase{1, false, false, WF_NOTOPEN},
                                           ModeCase{2, false, false, WF_OK},
                                           ModeCase{2, false, true, WF_NOCREATE},
                                           ModeCase{-2, false, true, WF_NOCREATE},
                                           ModeCase{3, false, false, WF_OK},
                                           ModeCase{3, false, true, WF_NOTOPEN},
                                           ModeCase{4, true, false, WF_BADMODE},
                                           ModeCase{5, true, false, WF_BADMODE},
                                           ModeCase{-7, true, false, WF_BADMODE}));

TEST_F(TextSlots, FieldFormCutsTrailingBlanksOfName) {
  put("f", "line\r\n");
  std::string field = path("f") + "      ";
  int slot, st, mode = 1;
  cfopen(&slot, field.data(), static_cast<int>(field.size()), &mode, &st);
  ASSERT_EQ(st, WF_OK);
  // This test calls cfopen itself, not the open helper, so the slot has to be listed by hand.
  open_.push_back(slot);
  char text[8];
  cfgets(&slot, text, 8, &st);
  EXPECT_EQ(st, WF_OK);
  // Four characters and four blanks fill the field and leave no room for a terminator, hence the
  // explicit length.
  EXPECT_EQ(std::string(text, 8), "line    ");
}

TEST_F(TextSlots, FullTableRefusesAndClosesTheFile) {
  int st;
  std::vector<int> mine;
  // Fill every free slot.
  for (;;) {
    int slot = -2;
    st = cfopen_c(&slot, path("f").c_str(), 3);
    // WF_NOTOPEN would mean that the file itself could not be opened, and the loop would end
    // before the table is full.
    ASSERT_NE(st, WF_NOTOPEN);
    if (st != WF_OK) break;
    mine.push_back(slot);
    open_.push_back(slot);
  }
  EXPECT_GE(mine.size(), 1u);
  int before = open_descriptors();
  int slot = -2;
  EXPECT_EQ(cfopen_c(&slot, path("f").c_str(), 3), WF_FAIL);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(open_descriptors(), before);  // the refused file is not left open
}

TEST_F(TextSlots, WrittenLinesEndWithCrLf) {
  int st;
  int slot = open(path("out"), 2, &st);
  ASSERT_EQ(st, WF_OK);
  const char abc[] = "abc   ";
  cfputs(&slot, abc, 6, &st);
  EXPECT_EQ(st, WF_OK);
  const char blank[] = "    ";
  cfputs(&slot, blank, 4, &st);
  EXPECT_EQ(st, WF_OK);
  const char inner[] = " a b  ";
  cfputs(&slot, inner, 6, &st);
  EXPECT_EQ(cfputs_c(slot, "x y "), WF_OK);
  close(slot);
  // The field form cuts trailing blanks but keeps leading ones, and a field of blanks leaves a
  // single blank on its line. The string form writes "x y " unchanged.
  EXPECT_EQ(bytes("out"), "abc\r\n \r\n a b\r\nx y \r\n");
}

TEST_F(TextSlots, AppendModeAddsAfterExistingLines) {
  put("f", "one\r\n");
  int st;
  int slot = open(path("f"), 3, &st);
  ASSERT_EQ(st, WF_OK);
  EXPECT_EQ(cfputs_c(slot, "two"), WF_OK);
  close(slot);
  EXPECT_EQ(bytes("f"), "one\r\ntwo\r\n");
}

TEST_F(TextSlots, ReadLinesStripCrLfOrLf) {
  // Covers CR LF, a bare LF, two CRs before the LF, an empty line and a last line without an end.
  put("in", "abc\r\nlf only\nab\r\r\n\r\nlast");
  int st;
  int slot = open(path("in"), 1, &st);
  ASSERT_EQ(st, WF_OK);
  char field[10];
  cfgets(&slot, field, 10, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(std::string(field, 10), "abc       ");
  char buf[64];
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "lf only");
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "");
  // A last line without its line end is delivered, flagged as a read error.
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_READ);
  EXPECT_STREQ(buf, "last");
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_EOF);
  EXPECT_STREQ(buf, "");
  cfgets(&slot, field, 10, &st);
  EXPECT_EQ(st, WF_EOF);
  EXPECT_EQ(std::string(field, 10), std::string(10, ' '));
}

TEST_F(TextSlots, FieldShorterThanLineKeepsItsStart) {
  put("in", "abcdefgh\r\n");
  int st;
  int slot = open(path("in"), 1, &st);
  ASSERT_EQ(st, WF_OK);
  char field[4];
  cfgets(&slot, field, 4, &st);
  EXPECT_EQ(st, WF_OK);
  // Cutting a line down to the field is no error: the status above is still WF_OK.
  EXPECT_EQ(std::string(field, 4), "abcd");
}

TEST_F(TextSlots, OverlongLineComesInPieces) {
  std::string line;
  for (int i = 0; i < 1500; ++i) line += static_cast<char>('a' + i % 26);
  put("in", line + "\r\nnext\r\n");
  int st;
  int slot = open(path("in"), 1, &st);
  ASSERT_EQ(st, WF_OK);
  char field[1500];
  cfgets(&slot, field, 1500, &st);
  EXPECT_EQ(st, WF_TOOLONG);
  // One read takes 1023 characters of the line and blanks the other 477 places of the field. The
  // next read goes on in the same line and gets the remaining 1500 - 1023 = 477 letters.
  EXPECT_EQ(std::string(field, 1023), line.substr(0, 1023));
  EXPECT_EQ(std::string(field + 1023, 477), std::string(477, ' '));
  cfgets(&slot, field, 1500, &st);
  EXPECT_EQ(st, WF_OK);
  EXPECT_EQ(std::string(field, 477), line.substr(1023));
  char buf[16];
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "next");
}

TEST_F(TextSlots, RoundTripThroughReadWriteMode) {
  int st;
  int slot = open(path("rt"), 2, &st);
  ASSERT_EQ(st, WF_OK);
  EXPECT_EQ(cfputs_c(slot, "first"), WF_OK);
  EXPECT_EQ(cfputs_c(slot, "second"), WF_OK);
  close(slot);
  EXPECT_EQ(bytes("rt"), "first\r\nsecond\r\n");
  slot = open(path("rt"), 0, &st);
  ASSERT_EQ(st, WF_OK);
  char buf[16];
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "first");
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_OK);
  EXPECT_STREQ(buf, "second");
  EXPECT_EQ(cfgets_c(slot, buf, sizeof buf), WF_EOF);
}

TEST(TextSlotNumbers, OutOfRangeOrEmptySlotsAreRefused) {
  char buf[8];
  // CF_SLOTS is one past the last slot, and -1 is what a refused open delivers.
  for (int bad : {-1, CF_SLOTS, 1000}) {
    EXPECT_EQ(cfclose_c(bad), WF_BADUNIT) << bad;
    EXPECT_EQ(cfputs_c(bad, "x"), WF_BADUNIT) << bad;
    EXPECT_EQ(cfgets_c(bad, buf, sizeof buf), WF_BADUNIT) << bad;
  }
  // Slot 99 is the last to be handed out, so it is empty here.
  EXPECT_EQ(cfclose_c(CF_SLOTS - 1), WF_NOTOPEN);
  EXPECT_EQ(cfputs_c(CF_SLOTS - 1, "x"), WF_NOTOPEN);
  int slot = CF_SLOTS - 1, st = 0;
  char field[4];
  cfgets(&slot, field, 4, &st);
  EXPECT_EQ(st, WF_NOTOPEN);
}

TEST_F(TextSlots, SecondCloseOfASlotFails) {
  int st;
  int slot = open(path("f"), 2, &st);
  ASSERT_EQ(st, WF_OK);
  close(slot);
  EXPECT_EQ(cfclose_c(slot), WF_NOTOPEN);
}

struct RealCase {
  float x;
  int d, w;
  const char* field;  // all w characters
  float out;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.x << " d " << c.d << " w " << c.w; }

class RealText : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealText, FormatsWithinTheField) {
  const RealCase c = GetParam();
  char buf[40];
  std::memset(buf, '#', sizeof buf);
  float out = -1.0f;
  realtxt(&c.x, &c.d, buf, c.w, &out);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(c.w)), c.field);
  EXPECT_EQ(buf[c.w], '#');  // nothing beyond the field
  EXPECT_FLOAT_EQ(out, c.out);
}

// The number is right-aligned before one closing blank, so 1234.5 needs width 7. The result is the
// value as printed: 3.14159 gives 3.14. The float nearest 2.675 lies slightly below it and so
// rounds to 2.67. At width 1 just the blank is left.
INSTANTIATE_TEST_SUITE_P(Table, RealText,
                         ::testing::Values(RealCase{3.14159f, 2, 8, "   3.14 ", 3.14f},
                                           RealCase{42.0f, 0, 6, "  42. ", 42.0f},
                                           RealCase{-0.5f, 1, 6, " -0.5 ", -0.5f},
                                           RealCase{2.675f, 2, 6, " 2.67 ", 2.67f},
                                           RealCase{0.0f, 3, 7, " 0.000 ", 0.0f},
                                           RealCase{1234.5f, 1, 7, "1234.5 ", 1234.5f},
                                           // one column short: asterisks, still w wide
                                           RealCase{1234.5f, 1, 6, "***** ", 1234.5f},
                                           RealCase{-99999.0f, 0, 4, "*** ", -99999.0f},
                                           RealCase{7.0f, 2, 1, " ", 7.0f}));

}  // namespace
