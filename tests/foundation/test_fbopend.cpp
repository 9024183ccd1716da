// Opening direct binary data files and compiling their field lists.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/fbcommon.h"
#include "foundation/fbget.h"
#include "foundation/fbopend.h"
#include "foundation/fbopens.h"
#include "foundation/fbput.h"
#include "foundation/fbread.h"
#include "foundation/fbwrite.h"
#include "tests/foundation/test_fbfile_support.h"

using namespace fbtest;

namespace {

using FbOpend = FbTest;

// The first n bytes of a file (the whole of a sparse 2 GiB file is too much
// to read).
std::string read_file_head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

struct Compiled {
  const char* fields;
  const char* desc;
  int reclen;
};

TEST(FbCompileFields, ItemsMergeByTypeIntoDescriptorElements) {
  const Compiled cases[] = {
      {"3I,2R,10C", "003I 002R 010C ", 30},
      {"2R 3R", "005R ", 20},
      {"R", "001R ", 4},
      {"12R", "012R ", 48},
      {"L,C W I,R D", "001L 001C 001W 001I 001R 001D ", 20},
      {" ,3R,, 2I  ", "003R 002I ", 20},
      {"999D", "999D ", 7992},
      {"500R 499R", "999R ", 3996},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    char desc[64];
    int desclen = -1, reclen = -1;
    ASSERT_EQ(fb_compile_fields(c.fields, static_cast<int>(std::strlen(c.fields)), desc, &desclen,
                                &reclen),
              0);
    EXPECT_STREQ(desc, c.desc);
    EXPECT_EQ(desclen, static_cast<int>(std::strlen(c.desc)));
    EXPECT_EQ(reclen, c.reclen);
  }
}

TEST(FbCompileFields, MalformedListsAreRefused) {
  const std::pair<const char*, int> cases[] = {
      {"1234R", WF_SYNTAX},
      {"", WF_SYNTAX},
      {" , ,", WF_SYNTAX},
      {"3", WF_SYNTAX},
      {"3R,2", WF_SYNTAX},
      {"2S", WF_SYNTAX},
      {"4X", WF_SYNTAX},
      {"3r", WF_SYNTAX},
      {"R3", WF_SYNTAX},
      {"I R I R I R I R I R I R I", WF_SYNTAX},  // 13 elements
      {"999R 1R", WF_TOOLONG},                   // a run the format cannot hold
  };
  for (const auto& [fields, status] : cases) {
    SCOPED_TRACE(fields);
    char desc[64];
    int desclen = 0, reclen = 0;
    EXPECT_EQ(fb_compile_fields(fields, static_cast<int>(std::strlen(fields)), desc, &desclen,
                                &reclen),
              status);
  }
  // Twelve elements are the most a descriptor holds.
  char desc[64];
  int desclen = 0, reclen = 0;
  EXPECT_EQ(fb_compile_fields("I R I R I R I R I R I R", 23, desc, &desclen, &reclen), 0);
  EXPECT_EQ(desclen, 60);
}

TEST_F(FbOpend, StoredDescriptorMustMatchTheFieldList) {
  std::string p = dir.file("d.bas");
  int u = open_direct(p, 3, "3I,2R,10C");
  ASSERT_EQ(st, 0);
  EXPECT_EQ(fb_state(u)->reclen, 30);
  ASSERT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(p).size(), 160u + 16u + 128u);

  open_direct(p, 1, "3I,2R,9C");
  EXPECT_EQ(st, WF_BADTYPE);
  // A list that is only a prefix of the stored layout would address the
  // records with the wrong length: refused as well, in both modes.
  open_direct(p, 1, "3I,2R");
  EXPECT_EQ(st, WF_BADTYPE);
  open_direct(p, 3, "3I,2R");
  EXPECT_EQ(st, WF_BADTYPE);
  // The same layout written another way compiles to the same descriptor.
  u = open_direct(p, 1, "1I 2I 2R 10C");
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fbclose(u), 0);
  EXPECT_EQ(read_file(p).size(), 160u + 16u + 128u);
}

TEST_F(FbOpend, OpenFailures) {
  std::string seq = dir.file("s.bin");
  write_file(seq, header(1, 160, 160, 1) + le16(10) + le16(0) + z("001I ") + le32(5));
  std::string bad = dir.file("m.bas");
  write_file(bad, "RLTV" + std::string(300, '\0'));
  std::string shortdesc = dir.file("sd.bas");
  write_file(shortdesc, header(0, 294, 166, 0) + "003R");

  open_direct(seq, 1, "1I");
  EXPECT_EQ(st, WF_BADMODE);
  open_direct(seq, 3, "1I");
  EXPECT_EQ(st, WF_BADMODE);
  EXPECT_EQ(read_file(seq).size(), 174u);
  open_direct(bad, 1, "1I");
  EXPECT_EQ(st, WF_BADMAGIC);
  open_direct(shortdesc, 1, "3R");
  EXPECT_EQ(st, WF_READ);
  std::string hugecount = dir.file("hc.bas");
  write_file(hugecount, header(0, 294, 166, 2147483647) + z("003R ") + zeros(128));
  open_direct(hugecount, 3, "3R");
  EXPECT_EQ(st, WF_READ);
  open_direct(dir.file("none.bas"), 1, "1I");
  EXPECT_EQ(st, WF_NOFILE);
  EXPECT_FALSE(exists(dir.file("none.bas")));
  open_direct(dir.file("x.bas"), 4, "1I");
  EXPECT_EQ(st, WF_BADMODE);
  open_direct(dir.file("x.bas"), 3, "1234R");
  EXPECT_EQ(st, WF_SYNTAX);
  EXPECT_FALSE(exists(dir.file("x.bas")));
  int u = open_direct(dir.file("x.bas"), 3, "1I");
  ASSERT_EQ(st, 0);
  open_direct(dir.file("y.bas"), 3, "1I", u);
  EXPECT_EQ(st, WF_ISOPEN);
}

TEST_F(FbOpend, DamagedHeadersAreRefusedAndLeftUntouched) {
  // A 3R file holding two records: descriptor at 160, block at 166, records
  // at 294 and 306, end 318.
  const std::string body = z("003R ") + zeros(128) + zeros(24);
  auto straight_magic_big_ints = [&] {
    // Written big-endian but with the magic in the little-endian order: every
    // integer reads reversed (start 166 as a large negative number, count 2
    // as 2^25).
    std::string h = header(0, 318, 166, 2, true);
    h.replace(0, 4, "TLVR");
    return h;
  };
  struct Case {
    const char* what;
    std::string image;
  };
  const Case cases[] = {
      {"integers in the other order than the magic", straight_magic_big_ints() + body},
      {"negative start", header(0, 318, -2147483647 - 1, 2) + body},
      {"start inside the descriptor", header(0, 318, 160, 2) + body},
      {"negative count", header(0, 318, 166, -1) + body},
      {"end past the file", header(0, 330, 166, 3) + body},
      {"end at the largest offset", header(0, 2147483647, 166, 2) + body},
      {"end before the data start", header(0, 200, 166, 0) + body},
      {"end disagrees with the count", header(0, 318, 166, 1) + body},
      {"negative end", header(0, -16, 166, 2) + body},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = dir.file("damaged.bas");
    ASSERT_TRUE(write_file(p, c.image));
    for (int mode : {1, 3}) {
      SCOPED_TRACE(mode);
      int u = open_direct(p, mode, "3R");
      EXPECT_EQ(st, WF_READ);
      EXPECT_FALSE(fb_state(u)->open);
      EXPECT_EQ(read_file(p), c.image);
    }
  }
  // The same records under a sound header open and append.
  std::string p = dir.file("sound.bas");
  ASSERT_TRUE(write_file(p, header(0, 318, 166, 2) + body));
  int u = open_direct(p, 3, "3R");
  ASSERT_EQ(st, 0);
  fbnew(&u, &st);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  EXPECT_EQ(img.size(), 330u);
  EXPECT_EQ(int_at(img, 8), 330);
  EXPECT_EQ(int_at(img, 16), 3);
}

TEST_F(FbOpend, AppendingPastTheLargestOffsetIsRefused) {
  // A direct file without a stored descriptor whose end offset (and size)
  // is 2^31 - 1, the most the header can state: one more record of 4 bytes
  // cannot be booked, whether begun as count + 1 or through the gap fill.
  const std::int64_t top = 2147483647;
  std::string h = header(0, top, 160, 0);
  h[155] = 0;
  std::string p = dir.file("top.bas");
  ASSERT_TRUE(write_file(p, h + zeros(128)));
  ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(top)), 0);  // sparse
  const std::string before = read_file_head(p, 512);

  int u = open_direct(p, 3, "1I");
  ASSERT_EQ(st, 0);
  int two = 2;
  fbrec(&u, &two, &st);  // gap fill of record 1, then record 2
  EXPECT_EQ(st, WF_TOOLONG);
  int s2 = 0;
  int one = 1;
  fbrec(&u, &one, &s2);  // count + 1: refused when it is written
  EXPECT_EQ(fbclose(u), WF_TOOLONG);
  fb_close_all();
  // The header still states the end and count it had; nothing was written.
  const std::string after = read_file_head(p, 512);
  EXPECT_EQ(int_at(after, 8), top);
  EXPECT_EQ(int_at(after, 16), 0);
  EXPECT_EQ(after.substr(160), before.substr(160));
  struct stat sb;
  ASSERT_EQ(::stat(p.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_size, top);
  std::remove(p.c_str());
}

TEST_F(FbOpend, UpdateAppendsAndRecreateStartsAfresh) {
  std::string p = dir.file("u.bas");
  int u = open_direct(p, 3, "1I");
  std::int32_t v = 1;
  fbnew(&u, &st);
  fbputi(&v);
  ASSERT_EQ(fbclose(u), 0);

  u = open_direct(p, 3, "1I");
  ASSERT_EQ(st, 0);
  fbnew(&u, &st);  // record 2
  v = 2;
  fbputi(&v);
  ASSERT_EQ(fbclose(u), 0);
  std::string img = read_file(p);
  EXPECT_EQ(int_at(img, 16), 2);
  EXPECT_EQ(img.size(), 302u);
  EXPECT_EQ(img.substr(294, 8), le32(1) + le32(2));  // records at 294 and 298

  u = open_direct(p, 2, "1I");
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fbclose(u), 0);
  EXPECT_BYTES(header(0, 294, 166, 0) + z("001I ") + zeros(128), read_file(p));
}

TEST_F(FbOpend, DescriptorNotStoredIsNotCompared) {
  // A direct file without a stored descriptor: records follow the block at
  // 160 and any field list is taken.
  std::string img = header(0, 160 + 128 + 8, 160, 1) + zeros(128) + le32(7) + le32(8);
  img[155] = 0;
  std::string p = dir.file("nd.bas");
  ASSERT_TRUE(write_file(p, img));
  int u = open_direct(p, 1, "2I");
  ASSERT_EQ(st, 0);
  int one = 1;
  fbreadr(&u, &one, &st);
  std::int32_t a = 0, b = 0;
  fbgeti(&a);
  fbgeti(&b);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  fbgeti(&a);
  EXPECT_EQ(st, WF_ENDREC);
}

TEST_F(FbOpend, DirectFormReturnsTheStatus) {
  int u = 0;
  EXPECT_EQ(fbopend_c(&u, dir.file("c.bas").c_str(), 3, "2D"), 0);
  EXPECT_EQ(fb_state(u)->reclen, 16);
  EXPECT_EQ(fbclose(u), 0);
  u = 0;
  EXPECT_EQ(fbopend_c(&u, dir.file("c.bas").c_str(), 1, "2I"), WF_BADTYPE);
}

}  // namespace
