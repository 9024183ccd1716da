// By-reference frame routines: the frame number rules of the loaders, the
// blank-padded names, and the copying transforms.

#include "partdata/reperef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/tvrerr.h"
#include "partdata/reperes.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::write_file;

// Drives the by-reference frame routines, which take their arguments as pointers, file names as
// text plus length, and hand the result back in a status. A test first loads the shift below into
// REP_CALCUL, because transforms fail with -1 until that frame is loaded, and then converts points
// from an input array to an output array. The frame table is shared by the process, so it is reset
// before and after a test. The first four matrix lines lead from the calculation frame to CAD
// (+10, +20, +30), the last four lead back.
const char kShift[] =
    "  1\r\n1 0 0 10\r\n0 1 0 20\r\n0 0 1 30\r\n0 0 0 1\r\n"
    "1 0 0 -10\r\n0 1 0 -20\r\n0 0 1 -30\r\n0 0 0 1\r\n";

class FramesByRef : public testing::Test {
 protected:
  void SetUp() override {
    reperes_reset();
    shift_ = env_.root_file("shift.rep");
    ASSERT_TRUE(write_file(shift_, kShift));
  }
  void TearDown() override { reperes_reset(); }
  // The name blank-padded into a field of 80 characters.
  std::string field(const std::string& name) { return name + std::string(80 - name.size(), ' '); }
  // The frame number goes in by pointer because the loader can write to it: a 0 comes back as the
  // number it picked.
  void load(int* frame, const std::string& text, int* status) {
    rep_load_f(frame, text.data(), static_cast<int>(text.size()), status);
  }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
  std::string shift_;
  tvrtest::WarningLog warnings_;  // kept out of the test output
};

TEST_F(FramesByRef, LoadsBlankPaddedName) {
  // 99 is no status these routines return here, so a 0 afterwards must have been stored by the
  // call.
  int frame = REP_CALCUL, status = 99;
  load(&frame, field(shift_), &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(REP_CALCUL, frame);
  float in[3] = {0, 0, 0}, out[3];
  int one = 1;
  rep_to_calc_f(&one, in, out, &status);
  EXPECT_EQ(0, status);
  EXPECT_FLOAT_EQ(-10, out[0]);
  EXPECT_FLOAT_EQ(-30, out[2]);
  EXPECT_FLOAT_EQ(0, in[0]);  // the input stays as it was
}

TEST_F(FramesByRef, TrailingControlCharactersAreCut) {
  // A name with an inner blank, followed by a tab, CR, NULs and blanks.
  const std::string name = env_.root_file("my frame.rep");
  ASSERT_TRUE(write_file(name, kShift));
  std::string text = name + "\t\r";
  // The NULs count in text.size(), so the loader receives them as characters and must cut them by
  // length, not stop at the first one.
  text += std::string(3, '\0');
  text += "   ";
  int frame = 4, status = 99;
  load(&frame, text, &status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(rep_entry(4)->flags & REP_LOADED);
  // A byte of 128 or above is part of the name.
  frame = 5;
  // 0xe9 is negative where char is signed, and a signed comparison with the blank would cut it.
  // The name would then match the existing file and load, so -1 shows that the byte was kept.
  load(&frame, name + "\xe9", &status);
  EXPECT_EQ(-1, status);
  // Any length: a long name of a missing file fails like a short one.
  frame = 5;
  // 300 characters are well beyond the usual field of 80.
  load(&frame, std::string(300, 'a'), &status);
  EXPECT_EQ(-1, status);
}

TEST_F(FramesByRef, FrameOneIsNeverReloaded) {
  int frame = REP_CAD, status = 77;
  load(&frame, field(shift_), &status);
  // The call returns without storing a status, so the caller's 77 survives; a caller has to preset
  // it.
  EXPECT_EQ(77, status);
  EXPECT_EQ(REP_CAD, frame);
  EXPECT_EQ("CAD", rep_entry(1)->name);
  EXPECT_EQ(REP_DEFINED | REP_LOADED | REP_IDENTITY, rep_entry(1)->flags);
  float factor = 2;
  rep_load_scaled_f(&frame, &factor, shift_.data(), static_cast<int>(shift_.size()), &status);
  EXPECT_EQ(77, status);
}

TEST_F(FramesByRef, FrameZeroTakesTheFirstFreeUserFrame) {
  int status = 0;
  // With 4 and 5 taken, a request for frame 0 has to land on 6.
  for (int n : {4, 5}) {
    int f = n;
    load(&f, field("CAD"), &status);
    ASSERT_EQ(0, status);
  }
  int frame = 0;
  load(&frame, field(shift_), &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(6, frame);
  EXPECT_TRUE(rep_entry(6)->flags & REP_DEFINED);

  // Frames 4 to 8 are now all in use, so the next request fails and leaves the number at 0.
  for (int n : {7, 8}) {
    int f = n;
    load(&f, field("CAD"), &status);
    ASSERT_EQ(0, status);
  }
  frame = 0;
  status = 0;
  load(&frame, field("CAD"), &status);
  EXPECT_EQ(-1, status);
  EXPECT_EQ(0, frame);
}

TEST_F(FramesByRef, ScaledLoad) {
  int frame = REP_CALCUL, status = 99;
  const float factor = 2;
  rep_load_scaled_f(&frame, &factor, shift_.data(), static_cast<int>(shift_.size()), &status);
  ASSERT_EQ(0, status);
  const int one = 1;
  float in[3] = {0, 0, 0}, out[3];
  // The origin has nothing to scale, so the way out of the calculation frame gives the plain
  // shift. The way in shifts first and then scales: (0 - 10) * 2 = -20 and (0 - 30) * 2 = -60.
  rep_from_calc_f(&one, in, out, &status);
  EXPECT_EQ(0, status);
  EXPECT_FLOAT_EQ(10, out[0]);
  EXPECT_FLOAT_EQ(20, out[1]);
  EXPECT_FLOAT_EQ(30, out[2]);
  rep_to_calc_f(&one, in, out, &status);
  EXPECT_FLOAT_EQ(-20, out[0]);
  EXPECT_FLOAT_EQ(-60, out[2]);
}

TEST_F(FramesByRef, UnusableFrameCopiesTheInput) {
  const int one = 1;
  int status = 0;
  const float in[3] = {1, 2, 3};
  float out[3] = {9, 9, 9};
  // No calculation frame is loaded, yet the output is filled with the input, so a caller that
  // ignores the status still has defined coordinates.
  rep_to_calc_f(&one, in, out, &status);
  EXPECT_EQ(-1, status);
  EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
  float v[3] = {9, 9, 9};
  rep_vec_from_calc_f(&one, in, v, &status);
  EXPECT_EQ(-1, status);
  EXPECT_EQ(0, std::memcmp(in, v, sizeof in));
}

TEST_F(FramesByRef, VectorsMatricesAndArrays) {
  int frame = REP_CALCUL, status = 0;
  load(&frame, field(shift_), &status);
  ASSERT_EQ(0, status);
  const int one = 1;

  float m[16];
  rep_get_to_calc_f(&one, m, &status);
  EXPECT_EQ(0, status);
  // Elements 12 to 14 hold the translation, so 13 is the Y shift: -20 towards the calculation
  // frame, 20 away from it.
  EXPECT_FLOAT_EQ(-20, m[13]);
  rep_get_from_calc_f(&one, m, &status);
  EXPECT_FLOAT_EQ(20, m[13]);
  const int bad = 9;
  rep_get_to_calc_f(&bad, m, &status);
  EXPECT_EQ(-1, status);

  const float vin[3] = {1, 2, 3};
  float vout[3];
  rep_vec_to_calc_f(&one, vin, vout, &status);
  EXPECT_EQ(0, status);
  EXPECT_FLOAT_EQ(1, vout[0]);  // no translation for vectors
  EXPECT_FLOAT_EQ(3, vout[2]);

  // The middle point is a marker by its X value. The last one gives 1 - 30 = -29 in Z, which also
  // shows that the marker does not end the loop.
  const float pin[9] = {0, 0, 0, 99999, 0, 0, 1, 1, 1};
  float pout[9];
  const int three = 3;
  rep_pts_to_calc_f(&one, &three, pin, pout, &status);
  EXPECT_EQ(0, status);
  EXPECT_FLOAT_EQ(-10, pout[0]);
  EXPECT_FLOAT_EQ(99999, pout[3]);
  EXPECT_FLOAT_EQ(0, pout[4]);  // marker entry untouched
  EXPECT_FLOAT_EQ(-29, pout[8]);
  // Input and output may be the same array. These small whole numbers are exact in float, so the
  // round trip can be compared byte for byte.
  rep_pts_from_calc_f(&one, &three, pout, pout, &status);  // in place
  EXPECT_EQ(0, std::memcmp(pin, pout, sizeof pin));

  float vs[6];
  const int two = 2;
  // Two vectors are taken from the first six numbers of pin, so the second one has the marker
  // value in X.
  rep_vecs_to_calc_f(&one, &two, pin, vs, &status);
  EXPECT_EQ(0, status);
  EXPECT_FLOAT_EQ(0, vs[0]);
  rep_vecs_from_calc_f(&one, &two, vs, vs, &status);
  EXPECT_EQ(0, status);

  // A count outside 0 to 32767 copies nothing.
  std::fill(pout, pout + 9, 5.0f);
  for (int count : {-1, 32768}) {
    status = 0;
    rep_pts_to_calc_f(&one, &count, pin, pout, &status);
    EXPECT_EQ(-1, status);
    rep_vecs_from_calc_f(&one, &count, pin, pout, &status);
    EXPECT_EQ(-1, status);
    EXPECT_EQ(5.0f, pout[0]);
  }
}

}  // namespace
