// The part model of the tool queries: loading base.dim / base.res (written
// by our writer and by hand), disabled entities, large-integer pairs, facets,
// the query frame, the section of a polygon by a plane X = c and the nearest
// point of the part.

#include "partdata/libbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "foundation/zone.h"
#include "partdata/basesurf.h"
#include "partdata/geometry.h"
#include "partdata/liunite.h"
#include "partdata/reperes.h"
#include "tests/support/modelwriter.h"
#include "tests/support/partbuilder.h"
#include "tests/support/testenv.h"

namespace {

using modelwriter::Facet;
using modelwriter::Group;
using partbuilder::raw::direct_file;
using tvrtest::read_file;
using tvrtest::write_file;

struct Dim {
  // One-based indexes into the values of base.res. end is one past the last value, so a single
  // triangle of 13 values gives 1 and 14; first is 0 for a disabled or damaged entry.
  int first, end;
  float xl, xh, yl, yh, z1, z2, e;
  int v10, entity;
};

// lidim takes addresses throughout, so this wrapper turns it into a call by value. d is zeroed
// first, so a field that lidim leaves alone reads as 0.
Dim dim(int k) {
  Dim d{};
  lidim(&k, &d.first, &d.end, &d.xl, &d.xh, &d.yl, &d.yh, &d.z1, &d.z2, &d.e, &d.v10, &d.entity);
  return d;
}

// The loaded model, surfaces and frames live in module state and not in this object, so the
// fixture clears them on both sides of a test; otherwise an earlier model could answer the queries
// of a later one.
class Model : public ::testing::Test {
 protected:
  Model() : env(TVR_SOURCE_DIR "/install") {
    libbase_reset();
    bs_reset();
    reperes_reset();
  }
  // The body runs before env is destroyed, so the modules are reset while the test environment
  // still stands.
  ~Model() override {
    libbase_reset();
    bs_reset();
    reperes_reset();
  }
  int load() {
    // The status starts at -7, which no test expects, so a lipiece that returned without setting
    // it would be noticed.
    int du = 0, ru = 0, st = -7;
    lipiece(&du, &ru, &st);
    return st;
  }
  TestEnv env;
};

// A horizontal square [x0, x0 + s] x [y0, y0 + s] at height z.
Facet square(float x0, float y0, float s, float z) {
  // The corners run counter-clockwise seen from above. The closing point makes them five, so a
  // square takes 1 + 3 + 15 = 19 values in base.res: count, normal and points. The index
  // arithmetic further down rests on this number.
  return modelwriter::facet({{x0, y0, z}, {x0 + s, y0, z}, {x0 + s, y0 + s, z}, {x0, y0 + s, z}});
}

TEST_F(Model, WriterLaysOutTheFilesAsTheImportProgramDoes) {
  // Hand-computed images: one entry of one triangle (4 points with the
  // closing one: 4 + 12 = 16 values), entity 10, thickness 0.5, value 10 = 7.
  Group g;
  g.entity = 10;
  g.thickness = 0.5f;
  g.value10 = 7;
  g.facets.push_back(modelwriter::facet({{1, 2, 3}, {4, 2, 3}, {1, 6, 5}}, 0, 0, 1));
  ASSERT_EQ(modelwriter::write_model({g}), 0);

  // Record 1 holds the number of records, itself included, so the single entry is record 2. That
  // entry spans the indexes 1 to 17, one past its 16 values, then gives the extents 1..4, 2..6 and
  // 3..5 read off the three corners.
  const std::string dimbytes = direct_file(
      "015R ", 60,
      {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {1, 17, 1, 4, 2, 6, 3, 5, 0.5f, 7, 10, 0, 0, 0, 0}});
  EXPECT_EQ(read_file(env.zone_file("base.dim")), dimbytes);
  // Each value is a record of its own, four bytes long: the count 4, the normal (0, 0, 1), the
  // three corners and the first corner again.
  const std::string resbytes = direct_file(
      "001R ", 4,
      {{4}, {0}, {0}, {1}, {1}, {2}, {3}, {4}, {2}, {3}, {1}, {6}, {5}, {1}, {2}, {3}});
  EXPECT_EQ(read_file(env.zone_file("base.res")), resbytes);
}

TEST_F(Model, LoadsEntriesAndFacetsOfAHandWrittenModel) {
  // Returns the numbers of the entities it wrote. The entries below must use these numbers, as an
  // entry whose entity is unknown is disabled on loading.
  const std::vector<int> ents = modelwriter::write_entities(2);
  // Entry 2: a triangle (count 3, 13 values) then a square (count 5, 19
  // values); entry 3: first and end index as the pair (-1, 33), 1033.
  std::vector<float> res = {3, 0, 0, 1, 0, 0, 1, 2, 0, 1, 0, 2, 1,
                            5, 0, 0, -1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  // Records hold nothing but floats, so entity numbers are stored as floats too; whole numbers up
  // to 16777216 are exact.
  const float e0 = static_cast<float>(ents[0]), e1 = static_cast<float>(ents[1]);
  // The nines in the first record are filler, as its first field alone is used. In the third
  // record -1 is the negated count of thousands and the low parts 33 stand in fields 12 and 13, so
  // both indexes are 1 x 1000 + 33 = 1033.
  std::vector<std::vector<float>> recs = {{3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
                                          {1, 33, 0, 2, 0, 1, 0, 1, 0.25f, 4, e0, 0, 0, 0, 0},
                                          {-1, -1, 5, 6, 7, 8, 9, 10, 0, 0, e1, 33, 33, 0, 0}};
  std::vector<std::vector<float>> rv;
  for (float v : res) rv.push_back({v});
  write_file(env.zone_file("base.dim"), direct_file("015R ", 60, recs));
  write_file(env.zone_file("base.res"), direct_file("001R ", 4, rv));

  ASSERT_EQ(load(), 0);
  // The count includes the leading record, so entries are numbered from 2.
  EXPECT_EQ(lb_records(), 3);
  EXPECT_EQ(lb_value_count(), 32);
  Dim d = dim(2);
  EXPECT_EQ(d.first, 1);
  EXPECT_EQ(d.end, 33);
  EXPECT_EQ(d.xh, 2.0f);
  EXPECT_EQ(d.e, 0.25f);
  EXPECT_EQ(d.v10, 4);
  EXPECT_EQ(d.entity, ents[0]);
  d = dim(3);
  // First and end are equal, so this entry has no values, yet its extents are still read.
  EXPECT_EQ(d.first, 1033);
  EXPECT_EQ(d.end, 1033);
  EXPECT_EQ(d.xl, 5.0f);

  float pts[LB_MAX_POINTS * 3], n[3];
  int count = 0, index = 1;
  // index is read and moved on to the next facet, so repeated calls walk through an entry until
  // index reaches its end.
  lifacet(pts, &count, &index, n);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(index, 14);  // 13 values
  EXPECT_EQ(pts[3], 2.0f);
  EXPECT_EQ(pts[8], 1.0f);
  lifacet(pts, &count, &index, n);
  EXPECT_EQ(count, 5);
  // 14 + 19 = 33, the end of entry 2.
  EXPECT_EQ(index, 33);
  EXPECT_EQ(n[2], -1.0f);
  EXPECT_EQ(pts[3 * 4 + 1], 0.0f);
}

// A direct file in the other byte order, by hand: magic reversed, the five
// header integers and every real byte-reversed.
std::string swapped_direct_file(const std::string& desc, int reclen,
                                const std::vector<std::vector<float>>& records) {
  // Shifts by 24, 16, 8 and 0 put the highest byte first whatever the byte order of the machine
  // running the test.
  auto be32 = [](std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    return s;
  };
  // The first 160 bytes are the magic, five integers, 128 zero bytes and eight further bytes: 4 +
  // 20 + 128 + 8. With the five characters of "015R " and a zero byte, start is 166, and the
  // records begin 128 bytes later, at 294.
  const int start = 160 + static_cast<int>(desc.size()) + 1;
  const int count = static_cast<int>(records.size());
  const int end = start + 128 + count * reclen;
  std::string s = "RVLT" + be32(0xFFFFFFFFu) + be32(static_cast<std::uint32_t>(end)) +
                  be32(static_cast<std::uint32_t>(start)) + be32(static_cast<std::uint32_t>(count)) +
                  be32(0);
  s += std::string(128, '\0');
  // The explicit length is needed because the text contains zero bytes, at the first of which the
  // string would otherwise end.
  s += std::string("\x01\x01\x00\x01\x00\x00\x00\x00", 8);
  s += desc + std::string(1, '\0') + std::string(128, '\0');
  for (const auto& r : records) {
    for (float v : r) {
      std::uint32_t bits;
      // Copies the bit pattern of the float. A conversion to an integer would change the value
      // instead, for example 1.5 to 1.
      std::memcpy(&bits, &v, 4);
      s += be32(bits);
    }
  }
  return s;
}

TEST_F(Model, LoadsAModelWrittenInTheOtherByteOrder) {
  const std::vector<int> ents = modelwriter::write_entities(1);
  // One entry of a triangle (13 values) and a square (19 values) whose
  // values have distinct bytes.
  const std::vector<float> res = {3,     0,    0,    1, 1.5f, 2.25f, 3.125f, 4.5f, 2.25f,
                                  3.125f, 1.5f, 7.75f, 3.125f, 5, 0, 0, -1, 0,
                                  0,     0,    1,    0, 0,    1,     1,      0,    0,
                                  1,     0,    0,    0, 0};
  std::vector<std::vector<float>> rv;
  for (float v : res) rv.push_back({v});
  const float e0 = static_cast<float>(ents[0]);
  write_file(env.zone_file("base.dim"),
             swapped_direct_file("015R ", 60, {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                               {1, 33, 0, 2, 0, 1, 0, 1, 0.25f, 4, e0, 0, 0, 0, 0}}));
  write_file(env.zone_file("base.res"), swapped_direct_file("001R ", 4, rv));

  ASSERT_EQ(load(), 0);
  EXPECT_EQ(lb_value_count(), 32);
  const Dim d = dim(2);
  EXPECT_EQ(d.first, 1);
  EXPECT_EQ(d.end, 33);
  EXPECT_EQ(d.e, 0.25f);
  EXPECT_EQ(d.entity, ents[0]);
  float pts[LB_MAX_POINTS * 3], n[3];
  int count = 0, index = 1;
  lifacet(pts, &count, &index, n);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(n[2], 1.0f);
  // The offset 4 skips the count and the three values of the normal.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(pts[i], res[static_cast<std::size_t>(4 + i)]) << i;
  lifacet(pts, &count, &index, n);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(n[2], -1.0f);
  EXPECT_EQ(index, 33);
}

TEST_F(Model, RefusesAModelItCannotRead) {
  EXPECT_EQ(load(), 1);  // no files
  EXPECT_FALSE(lb_loaded());

  write_file(env.zone_file("base.dim"), direct_file("015R ", 60, {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(load(), 1);  // base.res missing
  write_file(env.zone_file("base.res"), direct_file("001R ", 4, {{3}}));
  EXPECT_EQ(load(), 1);  // one record only
  EXPECT_FALSE(lb_loaded());
  // A load that fails part of the way leaves no entries behind, even though base.dim could be
  // opened.
  EXPECT_EQ(lb_records(), 0);
  // The units were given back: a good model loads on the same numbers.
  const std::vector<int> ents = modelwriter::write_entities(1);
  Group g;
  g.entity = ents[0];
  g.facets.push_back(square(0, 0, 1, 0));
  ASSERT_EQ(modelwriter::write_model({g}), 0);
  EXPECT_EQ(load(), 0);
}

TEST_F(Model, EntriesOfInactiveOrMissingEntitiesAreDisabled) {
  // States 1, 3 (switched off), 2 (without extent), 1.
  const std::vector<int> ents = modelwriter::write_entities({1, 3, 2, 1});
  std::vector<Group> groups;
  for (int i = 0; i < 5; ++i) {
    Group g;
    // The fifth group uses the second entity again, so one switched-off entity has to disable two
    // entries.
    g.entity = i < 4 ? ents[static_cast<std::size_t>(i)] : ents[1];
    g.facets.push_back(square(static_cast<float>(i), 0, 1, 0));
    groups.push_back(g);
  }
  ASSERT_EQ(modelwriter::write_model(groups), 0);
  ASSERT_EQ(load(), 0);
  // Group i becomes entry i + 2, because record 1 is the header.
  EXPECT_NE(dim(2).first, 0);
  EXPECT_EQ(dim(3).first, 0);
  EXPECT_EQ(dim(4).first, 0);
  EXPECT_NE(dim(5).first, 0);
  EXPECT_EQ(dim(6).first, 0);  // the switched-off entity again

  // An entity basepart.bas does not hold disables its entry; as the last
  // entity read it makes the status 1, before a good one it does not.
  groups[4].entity = 999;
  ASSERT_EQ(modelwriter::write_model(groups), 0);
  // Status 1 does not mean here that nothing was loaded, as it does for missing files; lb_loaded()
  // tells the two apart.
  EXPECT_EQ(load(), 1);
  EXPECT_TRUE(lb_loaded());
  EXPECT_EQ(dim(6).first, 0);
  // Now 999 belongs to entry 5 and a valid entity comes last, so the status is 0 although one
  // entry is still disabled.
  std::swap(groups[3], groups[4]);
  ASSERT_EQ(modelwriter::write_model(groups), 0);
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(dim(5).first, 0);
}

TEST_F(Model, IndicesWrittenAsPairsAndThicknessScaledByTheLengthFactor) {
  int n = 0;
  const float factor = 2.5f;
  // The factor is stored and the unit state reset before load(), which multiplies the thickness by
  // it: 0.5 x 2.5 = 1.25.
  zone_put_ec(&n, &factor);
  liunit_reset_for_tests();
  const std::vector<int> ents = modelwriter::write_entities(1);
  // 70 squares of 19 values: 1330 values, so that the end index is a pair
  // with a high part.
  Group g;
  g.entity = ents[0];
  g.thickness = 0.5f;
  g.write_as_pairs = true;
  for (int i = 0; i < 70; ++i) g.facets.push_back(square(0, 0, 1, static_cast<float>(i)));
  Group h = g;
  // The second group repeats the same facets with plain indexes, so both notations must load to
  // ranges of equal length: 1 to 1331 and 1331 to 2661.
  h.write_as_pairs = false;
  ASSERT_EQ(modelwriter::write_model({g, h}), 0);
  const std::string bytes = read_file(env.zone_file("base.dim"));
  float v1, v2, v13;
  // The records start at byte 294 and the header record takes 60, so the entry starts at 354. Its
  // second value is 4 bytes on, and its thirteenth, the low part of the end index, 48 bytes on.
  std::memcpy(&v1, bytes.data() + 294 + 60, 4);
  std::memcpy(&v2, bytes.data() + 294 + 64, 4);
  std::memcpy(&v13, bytes.data() + 294 + 60 + 48, 4);
  EXPECT_EQ(v1, 1.0f);   // below 1000: the index itself
  EXPECT_EQ(v2, -1.0f);  // 1331 = (-1, 331)
  EXPECT_EQ(v13, 331.0f);

  ASSERT_EQ(load(), 0);
  EXPECT_EQ(lb_factor(), 2.5f);
  Dim d = dim(2);
  EXPECT_EQ(d.first, 1);
  EXPECT_EQ(d.end, 1331);
  EXPECT_EQ(d.e, 0.5f * 2.5f);
  EXPECT_EQ(dim(3).first, 1331);
  EXPECT_EQ(dim(3).end, 2661);
  EXPECT_EQ(lb_value_count(), 2660);
  float pts[LB_MAX_POINTS * 3], nv[3];
  // 1331 - 19 = 1312 is where the last of the 70 squares starts. It lies at height 69, which shows
  // that the loaded indexes address the right values.
  int count = 0, index = d.end - 19;
  lifacet(pts, &count, &index, nv);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(pts[2], 69.0f);
}

TEST_F(Model, EntriesWhoseIndexesDoNotFitAreDamaged) {
  const std::vector<int> ents = modelwriter::write_entities(1);
  const float e0 = static_cast<float>(ents[0]);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One triangle of 13 values; entry k holds (first, end) as given.
  std::vector<float> res = {3, 0, 0, 1, 0, 0, 1, 2, 0, 1, 0, 2, 1};
  struct Case {
    const char* what;
    float v1, v2, low1, low2, entity;
    // An index of 2147483647 counts as undamaged although base.res holds just 13 values: the
    // damage test is about what fits an int, not about the length of the file.
    int first;  // as read back; 0 for a damaged entry
  };
  // A negative first part -h with low part l means 1000 h + l. So -2147483 with 647 is exactly the
  // largest int, while -2147484 gives 2147484000 and is too large, and -1 with -1001 gives -1.
  // Range and NaN must be tested on the floating-point value, since converting one that does not
  // fit an int is undefined in C++.
  const Case cases[] = {
      {"plain indexes", 1, 14, 0, 0, e0, 1},
      {"pair with a low part beyond every integer", -5, 14, 1e19f, 0, e0, 0},
      {"pair joined beyond the int range", -3e6f, 14, 0, 0, e0, 0},
      {"end pair joined beyond the int range", 1, -2147484.0f, 0, 0, e0, 0},
      {"plain index beyond the int range", 3e9f, 14, 0, 0, e0, 0},
      {"index not a number", nan, 14, 0, 0, e0, 0},
      {"pair with a negative result", -1, 14, -1001, 0, e0, 0},
      {"entity beyond the int range", 1, 14, 0, 0, 1e20f, 0},
      {"pair joined to the largest int", -2147483.0f, 14, 647, 0, e0, 2147483647},
      {"plain indexes, last entry", 1, 14, 0, 0, e0, 1},
  };
  std::vector<std::vector<float>> recs = {{0}};
  // Records have a fixed length of 15 values, so the header is padded with zeros.
  recs[0].resize(15, 0.0f);
  recs[0][0] = static_cast<float>(std::size(cases) + 1);
  for (const auto& c : cases)
    recs.push_back({c.v1, c.v2, 0, 2, 0, 1, 0, 1, 0, 0, c.entity, c.low1, c.low2, 0, 0});
  std::vector<std::vector<float>> rv;
  for (float v : res) rv.push_back({v});
  write_file(env.zone_file("base.dim"), direct_file("015R ", 60, recs));
  write_file(env.zone_file("base.res"), direct_file("001R ", 4, rv));

  // Damaged entries do not make the load fail. The last entry has a valid entity, and the status
  // follows the last one read.
  ASSERT_EQ(load(), 0);
  int damaged = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Dim d = dim(static_cast<int>(i) + 2);
    EXPECT_EQ(d.first, cases[i].first);
    if (cases[i].first == 0) {
      ++damaged;
      // A damaged entry is cleared as a whole, with extents and entity, whereas a switched-off one
      // keeps its other fields.
      EXPECT_EQ(d.end, 0);
      EXPECT_EQ(d.entity, 0);
      EXPECT_EQ(d.xh, 0.0f);
    } else {
      EXPECT_EQ(d.end, 14);
      EXPECT_EQ(d.entity, ents[0]);
    }
  }
  EXPECT_EQ(lb_damaged(), damaged);
  EXPECT_EQ(lb_value_count(), 13);
}

TEST_F(Model, EntriesBeyondTenThousandAreLoadedToo) {
  const std::vector<int> ents = modelwriter::write_entities({1, 3});
  // Ten thousand groups fill entries 2 to 10001, and the one added below becomes entry 10002.
  std::vector<Group> groups(10000);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i].entity = ents[0];
    groups[i].thickness = 0.125f;
    groups[i].facets.push_back(square(static_cast<float>(i), 0, 1, 0));
  }
  groups.back().entity = ents[1];  // entry 10001, switched off
  groups.push_back(groups[0]);     // entry 10002
  ASSERT_EQ(modelwriter::write_model(groups), 0);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(lb_records(), 10002);
  const Dim a = dim(10000), b = dim(10001), c = dim(10002);
  // Square i starts at x = i and is entry i + 2, so entry 10000 starts at 9998.
  EXPECT_EQ(a.xl, 9998.0f);
  EXPECT_EQ(b.xl, 9999.0f);
  EXPECT_EQ(b.first, 0);
  // The switched-off entry keeps its end, extents and thickness and loses just its first index.
  // Its 19 values still take up room in base.res, so entry 10002 starts after them.
  EXPECT_EQ(b.end, a.end + 19);
  EXPECT_EQ(b.e, a.e);
  EXPECT_EQ(c.first, b.end);
  EXPECT_EQ(c.entity, ents[0]);
  // An entry number past the last one reads as disabled.
  const Dim none = dim(10003);
  EXPECT_EQ(none.first, 0);
}

TEST_F(Model, FacetsTooLargeOrNegativeAreRefusedAndSteppedOver) {
  const std::vector<int> ents = modelwriter::write_entities(1);
  std::vector<std::vector<float>> rv;
  for (float v : std::vector<float>{-5, 0, 0, 1, 20001, 0, 0, 1}) rv.push_back({v});
  write_file(env.zone_file("base.res"), direct_file("001R ", 4, rv));
  write_file(env.zone_file("base.dim"),
             direct_file("015R ", 60, {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {1, 9, 0, 1, 0, 1, 0, 1, 0, 0, (float)ents[0], 0, 0, 0, 0}}));
  ASSERT_EQ(load(), 0);
  // Filled with 77 and three floats longer than the largest facet, so that a write to the start of
  // the buffer or just past its end shows.
  std::vector<float> pts(LB_MAX_POINTS * 3 + 3, 77.0f);
  float n[3];
  int count = -1, index = 1;
  lifacet(pts.data(), &count, &index, n);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(index, 5);  // a negative count takes the normal only
  lifacet(pts.data(), &count, &index, n);
  EXPECT_EQ(count, 0);
  // The index moves by the size the facet claims, 1 + 3 + 3 x 20001, although base.res ends after
  // its eight values. A caller that loops while index is below the end therefore stops.
  EXPECT_EQ(index, 5 + 4 + 3 * 20001);
  EXPECT_EQ(pts[0], 77.0f);
  EXPECT_EQ(pts.back(), 77.0f);
}

TEST_F(Model, QueryFrameAndSegmentMatrix) {
  // Frame 3 (calculation) shifted by (10, 20, 30) from CAD: a CAD point goes
  // to point - shift in the calculation frame.
  float mats[32];
  mat_identity(mats);
  mats[12] = 10;
  mats[13] = 20;
  mats[14] = 30;
  mat_identity(mats + 16);
  mats[28] = -10;
  mats[29] = -20;
  mats[30] = -30;
  ASSERT_EQ(rep_set(REP_CALCUL, mats), 0);
  // The mark in the first element means that no extra rotation follows, so ptquery applies the
  // frame alone.
  const float none[9] = {LB_NO_ROTATION};
  float x = 11, y = 22, z = 33, xo, yo, zo;
  ptquery(&x, &y, &z, &xo, &yo, &zo, none);
  EXPECT_FLOAT_EQ(xo, 1);
  EXPECT_FLOAT_EQ(yo, 2);
  EXPECT_FLOAT_EQ(zo, 3);
  vecquery(&x, &y, &z, &xo, &yo, &zo, none);  // directions do not move
  EXPECT_FLOAT_EQ(xo, 11);

  // The segment (1, 1) - (4, 5): c = 0.6, s = 0.8.
  float x1 = 1, y1 = 1, x2 = 4, y2 = 5, m[9];
  // The segment runs 3 in x and 4 in y over a length of 5, hence 3 / 5 = 0.6 and 4 / 5 = 0.8.
  segmat(&x1, &y1, &x2, &y2, m);
  const float expect[9] = {0.8f, -0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], expect[i]) << i;
  // Drops the shifted frame, so that the checks below see the segment matrix alone.
  reperes_reset();
  float a[3] = {x1, y1, 7}, b[3] = {x2, y2, 7};
  // The outputs are the inputs, so the three coordinates must be read before one is stored. X is
  // 0.8 x - 0.6 y: (1, 1) gives 0.2 and (4, 5) gives 3.2 - 3 = 0.2. Y is 0.6 x + 0.8 y, which goes
  // from 1.4 to 6.4.
  ptquery(&a[0], &a[1], &a[2], &a[0], &a[1], &a[2], m);
  ptquery(&b[0], &b[1], &b[2], &b[0], &b[1], &b[2], m);
  EXPECT_FLOAT_EQ(a[0], b[0]);         // constant X along the segment
  EXPECT_FLOAT_EQ(b[1] - a[1], 5.0f);  // running along +Y over its length
  EXPECT_FLOAT_EQ(a[2], 7.0f);

  // A segment without length keeps the axes instead of dividing by zero.
  segmat(&x1, &y1, &x1, &y1, m);
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[4], 1.0f);
}

// ---- secpoly

std::vector<float> poly(const std::vector<std::vector<float>>& p) {
  std::vector<float> v;
  for (const auto& q : p) v.insert(v.end(), q.begin(), q.end());
  return v;
}

TEST(Secpoly, TriangleWithAVertexOnThePlane) {
  // First vertex (and its copy at the end) exactly on X = 2.
  std::vector<float> p = poly({{2, 0, 5}, {4, 3, 7}, {0, 6, 9}, {2, 0, 5}});
  const int count = 4;
  const float c = 2;
  float pairs[8];
  int np = 0;
  EXPECT_EQ(secpoly(p.data(), &count, &c, pairs, &np, 2), 0);
  // secpoly moves a vertex lying on the plane by 0.001 in the caller's array, so the vertex is on
  // one side and its two edges are not both counted. The copy at the end moves equally, which
  // keeps the polygon closed.
  EXPECT_EQ(p[0], c + 0.001f);
  EXPECT_EQ(p[9], c + 0.001f);
  // A pair is four floats, y and z of one crossing and then of the next, ordered by y; 0.003
  // therefore comes before 4.5.
  ASSERT_EQ(np, 1);
  // (0, 6, 9) - (2.001, 0, 5) at t = 2 / 2.001, and (4, 3, 7) - (0, 6, 9) at
  // t = 0.5; the moved vertex's own edge no longer reaches the plane.
  EXPECT_NEAR(pairs[0], 6.0 * (1.0 - 2.0 / 2.001), 1e-5);
  EXPECT_NEAR(pairs[1], 9.0 - 4.0 * 2.0 / 2.001, 1e-5);
  EXPECT_FLOAT_EQ(pairs[2], 4.5f);
  EXPECT_FLOAT_EQ(pairs[3], 8.0f);
}

TEST(Secpoly, CrossingsTiesOddCountsAndCapacity) {
  struct Case {
    const char* what;
    std::vector<std::vector<float>> pts;
    int capacity;
    int result;
    std::vector<float> pairs;  // expected, y ascending
  };
  // Crossings that nearly coincide are removed together, which keeps the count even. The undefined
  // corner takes both of its edges out and leaves the single crossing at y = 8, which has no
  // partner and is dropped. An edge along the plane has both ends moved to the same side and so
  // does not cross.
  const std::vector<Case> cases = {
      {"square gives one pair sorted by y",
       {{0, 8, 1}, {4, 8, 1}, {4, 2, 3}, {0, 2, 3}, {0, 8, 1}}, 10, 0, {2, 3, 8, 1}},
      {"crossings 0.001 apart cancel",
       {{0, 0, 0}, {4, 0, 0}, {4, 0.001f, 0}, {0, 0.001f, 0}}, 10, 0, {}},
      {"crossings 0.003 apart stay",
       {{0, 0, 0}, {4, 0, 0}, {4, 0.003f, 0}, {0, 0.003f, 0}}, 10, 0, {0, 0, 0.003f, 0}},
      {"an odd count gives nothing", {{0, 0, 0}, {4, 1, 0}}, 10, 0, {}},
      {"an undefined end is left out",
       {{0, 8, 1}, {4, 8, 1}, {4, 2, 99999}, {0, 2, 3}, {0, 8, 1}}, 10, 0, {}},
      {"an edge along the plane is no crossing",
       {{2, 0, 0}, {2, 5, 0}}, 10, 0, {}},
      {"a full table takes nothing",
       {{0, 8, 1}, {4, 8, 1}, {4, 2, 3}, {0, 2, 3}, {0, 8, 1}}, 0, 1, {}},
  };
  for (const Case& k : cases) {
    std::vector<float> p = poly(k.pts);
    const int count = static_cast<int>(k.pts.size());
    const float c = 2;
    float pairs[40];
    int np = 0;
    EXPECT_EQ(secpoly(p.data(), &count, &c, pairs, &np, k.capacity), k.result) << k.what;
    // Must hold before the loop below, which would otherwise read pairs that secpoly did not
    // write.
    ASSERT_EQ(np * 4, static_cast<int>(k.pairs.size())) << k.what;
    for (std::size_t i = 0; i < k.pairs.size(); ++i) EXPECT_NEAR(pairs[i], k.pairs[i], 1e-5) << k.what;
  }
}

TEST(Secpoly, AppendsAndRefusesMoreThanTwoHundredCrossings) {
  // A zigzag across X = 0: every edge crosses.
  std::vector<float> zig;
  for (int i = 0; i <= 201; ++i) {
    zig.insert(zig.end(), {i % 2 ? 1.0f : -1.0f, static_cast<float>(i), 0});
  }
  float pairs[4 * 200];
  // Pretends that three pairs are already held; their twelve floats are not looked at.
  int np = 3;
  const float c = 0;
  int count = 201;  // 200 edges
  EXPECT_EQ(secpoly(zig.data(), &count, &c, pairs, &np, 200), 0);
  // 200 crossings make 100 pairs, added to the 3 counted before.
  EXPECT_EQ(np, 103);
  EXPECT_FLOAT_EQ(pairs[12], 0.5f);  // appended after the three pairs held
  np = 0;
  count = 202;  // 201 edges
  // One crossing more is refused as a whole. The table is not the cause, as it has room for 200
  // pairs and about half of that would do.
  EXPECT_EQ(secpoly(zig.data(), &count, &c, pairs, &np, 200), 1);
  EXPECT_EQ(np, 0);
}

TEST_F(Model, NearestPointOfThePart) {
  const std::vector<int> ents = modelwriter::write_entities(2);
  Group far, g;
  far.entity = ents[0];
  far.facets.push_back(square(100, 100, 10, 0));
  g.entity = ents[1];
  g.facets.push_back(square(0, 0, 10, 10));
  ASSERT_EQ(modelwriter::write_model({far, g}), 0);
  ASSERT_EQ(load(), 0);
  std::vector<float> buf(LB_MAX_POINTS * 3), pairs(LB_MAX_PAIRS * 4);
  struct Case {
    float x, y, z, radius;
    float dist;
    int entity;
    float px, py, pz;
  };
  // In the first row the distance 3 is larger than the radius 1, so the radius does not limit the
  // distance returned. The last row is off the corner by 3 and 4, which gives 5. The far square
  // must not be reported in these rows.
  const Case cases[] = {
      {5, 5, 13, 1, 3, ents[1], 5, 5, 10},      // above the face: its foot
      {12, 5, 10, 5, 2, ents[1], 10, 5, 10},    // beside it: the edge
      {13, 14, 10, 5, 5, ents[1], 10, 10, 10},  // off the corner: the vertex
  };
  for (const Case& k : cases) {
    float dist = 0, point[3] = {};
    int entity = 0;
    ptpiece(&k.x, &k.y, &k.z, &k.radius, &dist, &entity, point, buf.data(), pairs.data());
    EXPECT_NEAR(dist, k.dist, 1e-4) << k.x << " " << k.y;
    EXPECT_EQ(entity, k.entity);
    EXPECT_NEAR(point[0], k.px, 1e-4);
    EXPECT_NEAR(point[1], k.py, 1e-4);
    EXPECT_NEAR(point[2], k.pz, 1e-4);
  }
  const float x = 50, y = 50, z = 0, r = 1;
  float dist = 0, point[3];
  // With nothing near the point the distance becomes 999999 and the entity keeps the -1 set here,
  // so a caller has to look at the distance before using the entity.
  int entity = -1;
  ptpiece(&x, &y, &z, &r, &dist, &entity, point, buf.data(), pairs.data());
  EXPECT_EQ(dist, 999999.0f);
  EXPECT_EQ(entity, -1);
}

}  // namespace
