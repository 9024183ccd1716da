// Frames by name and the command-line access of the numerical programs.

#include "numeric/repenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/tvrerr.h"
#include "numeric/argv.h"
#include "partdata/reperes.h"
#include "recio/rtl.h"
#include "tests/support/stepinputs.h"
#include "tests/support/testenv.h"

namespace {

class Frames : public ::testing::Test {
 protected:
  // The frame table outlives the fixture, so it is emptied before and after each test; otherwise a
  // frame defined by one test would change which one the next test picks.
  Frames() : env(TVR_SOURCE_DIR "/install") { reperes_reset(); }
  ~Frames() override { reperes_reset(); }

  // A frame file of the 9-line layout: a translation by (tx, 0, 0).
  std::string frame_file(const std::string& name, float tx) {
    // write_mul puts its file in the workzone as outil9.mul; its bytes are then copied to the
    // wanted name, and outil9.mul stays behind.
    tvrtest::MulFrame f = tvrtest::mul_translation(tx, 0, 0, {0, 0, 0, 0});
    f.has_window = false;
    tvrtest::write_mul(env, 9, f);
    const std::string path = env.root_file(name);
    tvrtest::write_file(path, tvrtest::read_file(env.zone_file("outil9.mul")));
    return path;
  }
  static bool defined(int frame) { return (rep_entry(frame)->flags & REP_DEFINED) != 0; }

  TestEnv env;
};

TEST_F(Frames, NamesOfTheDirectForms) {
  struct Case {
    const char* name;
    int status;
  };
  // The direct names are matched with their case. "cao" and "Cad" are therefore looked up as
  // files, and none exists yet.
  const Case cases[] = {{"CAD", 0}, {"CAO", 0}, {"MACHINE", 0}, {"cao", WF_NOFILE}, {"Cad", WF_NOFILE},
                        {"$TVRZONE/none.rep", WF_NOFILE}};
  for (const Case& c : cases) {
    // Without this reset, frame 4 would still be defined by the "CAD" case when a later name
    // fails.
    reperes_reset();
    EXPECT_EQ(repenv_load(4, c.name), c.status) << c.name;
    EXPECT_EQ(defined(4), c.status == 0) << c.name;
  }
  // A file named "cao" is a frame file like any other.
  frame_file("cao", 5);
  const std::string cwd = std::filesystem::current_path();
  // "cao" is a relative name, so the load must run from the directory that holds the file. Only an
  // EXPECT stands before the way back, so a failed load does not leave the process here.
  std::filesystem::current_path(env.root());
  EXPECT_EQ(repenv_load(5, "cao"), 0);
  std::filesystem::current_path(cwd);
  // Element 12 holds the x translation, here the 5 given to frame_file.
  EXPECT_EQ(rep_entry(5)->direct[12], 5.0f);
}

TEST_F(Frames, FileThroughTheWorkzoneVariableAndScaled) {
  frame_file("zone/axes.rep", 10);
  EXPECT_EQ(repenv_load_scaled(6, 2.0, "$TVRZONE/axes.rep"), 0);
  EXPECT_TRUE(defined(6));
  int frame = 7, status = 99;
  const float factor = 1.0f;
  // The trailing blanks are counted in the length passed, as in a fixed-length field, and must not
  // become part of the file name.
  const std::string name = "$TVRZONE/axes.rep      ";
  repenv_load_scaled_f(&frame, &factor, name.data(), static_cast<int>(name.size()), &status);
  EXPECT_EQ(status, 0);
  // With a factor of 1 the translation of 10 comes back unchanged.
  EXPECT_EQ(rep_entry(7)->direct[12], 10.0f);
}

TEST_F(Frames, ByReferenceFramePicking) {
  const std::string cad = "CAD   ";
  const int len = static_cast<int>(cad.size());
  // Frame 1 is never reloaded and the status stays.
  int frame = 1, status = 77;
  repenv_load_f(&frame, cad.data(), len, &status);
  EXPECT_EQ(frame, 1);
  EXPECT_EQ(status, 77);

  // Frame 0: the first of 4 to 8 not defined.
  ASSERT_EQ(repenv_load(4, "CAD"), 0);
  // With 4 and 5 taken, the search must stop at 6 and write that number back into frame.
  ASSERT_EQ(repenv_load(5, "CAD"), 0);
  frame = 0;
  status = 77;
  repenv_load_f(&frame, cad.data(), len, &status);
  EXPECT_EQ(frame, 6);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(defined(6));

  // All five defined: 9 and -1, nothing loaded.
  ASSERT_EQ(repenv_load(7, "CAD"), 0);
  ASSERT_EQ(repenv_load(8, "CAD"), 0);
  // The previous call left 6 here; only 0 asks for a free frame, so it is set again.
  frame = 0;
  const float factor = 1.0f;
  repenv_load_scaled_f(&frame, &factor, cad.data(), len, &status);
  EXPECT_EQ(frame, 9);
  EXPECT_EQ(status, -1);
}

TEST_F(Frames, UnresolvableNameGivesItsStatus) {
  int frame = 4, status = 0;
  const std::string missing = "$TVRZONE/nothing.rep";
  repenv_load_f(&frame, missing.data(), static_cast<int>(missing.size()), &status);
  EXPECT_EQ(status, WF_NOFILE);
  EXPECT_FALSE(defined(4));
  // For this name any non-zero status will do, as long as frame 4 stays undefined.
  const std::string path_list = "x/y?z";
  status = 0;
  repenv_load_f(&frame, path_list.data(), static_cast<int>(path_list.size()), &status);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(defined(4));
}

TEST(Arguments, CountAndValues) {
  std::string a0 = "parmprep", a1 = "tvrpar.cr", a2 = "a much longer argument";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  recio::init_args(3, argv);
  // Argument 0, the program name, is not counted: three entries give 2.
  EXPECT_EQ(argcount(), 2);
  struct Case {
    int n;
    int len;
    const char* field;
  };
  // The field is filled to its whole length: 9 characters in 12 get three blanks, a long argument
  // is cut at 6, and an index outside 0 to 2 gives blanks. Index 0 gives the program name.
  const Case cases[] = {{1, 12, "tvrpar.cr   "}, {2, 6, "a much"}, {3, 5, "     "}, {0, 8, "parmprep"}, {-1, 3, "   "}};
  for (const Case& c : cases) {
    // The '#' filling shows up any position argval does not write.
    std::string f(static_cast<size_t>(c.len), '#');
    argval(&c.n, f.data(), c.len);
    EXPECT_EQ(f, c.field) << c.n;
  }
  // An empty list has no program name either, and the count must then be 0, not -1.
  recio::init_args(0, nullptr);
  EXPECT_EQ(argcount(), 0);
}

}  // namespace
