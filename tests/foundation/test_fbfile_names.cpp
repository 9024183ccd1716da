// Opening direct files and removing files by expanded and searched names.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "foundation/fbcommon.h"
#include "foundation/fbopend.h"
#include "foundation/wfbdel.h"
#include "foundation/wfbopend.h"
#include "tests/foundation/test_fbfile_support.h"
#include "tests/support/testenv.h"

using namespace fbtest;

namespace {

class WfbNames : public FbTest {
 protected:
  WfbNames() : env(TVR_SOURCE_DIR "/install") {
    d1 = env.root_file("d1");
    d2 = env.root_file("d2");
    ::mkdir(d1.c_str(), 0700);
    ::mkdir(d2.c_str(), 0700);
    env.set("FBDIR", dir.path());
    env.set("FBLPATH", d1 + "," + d2);
    // An undefined variable becomes a name in the test's directory.
    env.set("TVRNULL", dir.path() + "/$");
  }
  int wopen(const std::string& name, int mode, const char* fields = "3R") {
    int unit = 0;
    wfbopend(&unit, name.c_str(), static_cast<int>(name.size()), &mode, fields,
             static_cast<int>(std::strlen(fields)), &st);
    return unit;
  }
  void make_direct(const std::string& path) {
    int u = 0, mode = 3;
    fbopend(&u, path.c_str(), static_cast<int>(path.size()), &mode, "3R", 2, &st);
    fbclose(u);
  }
  TestEnv env;
  std::string d1, d2;
};

TEST_F(WfbNames, VariableIsExpandedBeforeTheOpen) {
  int u = wopen("$FBDIR//pts.bas  ", 3);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(fb_state(u)->name, dir.file("pts.bas"));
  EXPECT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(dir.file("pts.bas")).size(), 294u);
}

TEST_F(WfbNames, PathListIsSearched) {
  make_direct(d2 + "/pts.bas");
  int u = wopen("?FBL/pts.bas", 1);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(fb_state(u)->name, d2 + "/pts.bas");
  fbclose(u);
  // Found nowhere: the search's status, and nothing is created.
  wopen("?FBL/none.bas", 3);
  EXPECT_EQ(st, WF_NOFILE);
  EXPECT_FALSE(exists(d1 + "/none.bas"));
}

TEST_F(WfbNames, ExpansionFailuresEndTheCall) {
  wopen("$(FBDIR/pts.bas", 3);
  EXPECT_EQ(st, WF_SYNTAX);
  EXPECT_FALSE(exists(dir.file("pts.bas")));
  // An undefined variable is passed over: the open decides.
  int u = wopen("$FB_NO_SUCH_VAR.bas", 3);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fbclose(u), 0);
  EXPECT_TRUE(exists(dir.file("FB_NO_SUCH_VAR.bas")));
  // The field list is checked by the open as usual.
  wopen("$FBDIR/FB_NO_SUCH_VAR.bas", 1, "2R");
  EXPECT_EQ(st, WF_BADTYPE);
}

TEST_F(WfbNames, DirectFormOpensByExpandedName) {
  int u = 0;
  EXPECT_EQ(wfbopend_c(&u, "$FBDIR/c.bas", 3, "1D"), 0);
  EXPECT_EQ(fbclose(u), 0);
  EXPECT_TRUE(exists(dir.file("c.bas")));
}

TEST_F(WfbNames, DeleteByExpandedName) {
  ASSERT_TRUE(write_file(dir.file("gone.bin"), "x"));
  int s = -1;
  std::string name = "$FBDIR/gone.bin   ";
  wfbdel(name.c_str(), static_cast<int>(name.size()), &s);
  EXPECT_EQ(s, 0);
  EXPECT_FALSE(exists(dir.file("gone.bin")));
  wfbdel(name.c_str(), static_cast<int>(name.size()), &s);
  EXPECT_EQ(s, WF_NOFILE);

  ASSERT_TRUE(write_file(d2 + "/found.bin", "x"));
  EXPECT_EQ(wfbdel_c("?FBL/found.bin"), 0);
  EXPECT_FALSE(exists(d2 + "/found.bin"));

  // A directory is not a file to remove.
  std::string sub = dir.file("sub");
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  EXPECT_EQ(wfbdel_c("$FBDIR/sub"), WF_NOFILE);
  EXPECT_TRUE(exists(sub));

  EXPECT_EQ(wfbdel_c("$(FBDIR/x"), WF_SYNTAX);

  // Removed although a variable was undefined: that status is kept.
  ASSERT_TRUE(write_file(dir.file("FB_NO_SUCH_VAR.bin"), "x"));
  EXPECT_EQ(wfbdel_c("$FB_NO_SUCH_VAR.bin"), WF_UNDEF);
  EXPECT_FALSE(exists(dir.file("FB_NO_SUCH_VAR.bin")));
}

}  // namespace
