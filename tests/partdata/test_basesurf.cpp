// The part surface database: new files byte for byte, entities and their
// fields, point lists, boxes, groups, the part header in zone.inf, and
// databases written by hand (counts that do not match the files, damaged
// files).

#include "partdata/basesurf.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/tvrerr.h"
#include "foundation/zone.h"
#include "tests/support/partbuilder.h"
#include "tests/support/testenv.h"

namespace {

using partbuilder::raw::direct_file;
using partbuilder::raw::f32;
using partbuilder::raw::le32;
using partbuilder::raw::reals;
using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// The database routines take every argument used here by address, Fortran style, so even a
// constant such as the mode needs a named object to point at.
const int kRead = 1, kUpdate = 3;

// Real `field` (1-based) of record `rec` of a 12R or 3R file image.
float stored(const std::string& bytes, int reclen, int desclen, int rec, int field) {
  // The records start after the 160-byte header, the descriptor with its NUL and the 128-byte
  // block, which is 294 for a five-character descriptor. Field 3 of record 10 with 48-byte records
  // is then at 294 + 9 * 48 + 2 * 4 = 734. That is not a multiple of four, so the value is copied
  // out with memcpy instead of being read through a float pointer.
  const size_t off = 160 + desclen + 1 + 128 + static_cast<size_t>(rec - 1) * reclen + (field - 1) * 4;
  float v;
  std::memcpy(&v, bytes.data() + off, 4);
  return v;
}

std::vector<float> zeros12() { return std::vector<float>(12, 0.0f); }

// The 294 bytes before the first record of a database file: the 160-byte
// header (end offset and record count as given, records at 166), the
// five-character descriptor with its NUL, and the zero 128-byte block.
std::string file_head(const char* desc, int end, int count) {
  // The strings with embedded NULs need their explicit lengths, or they would end at the first
  // zero byte. The pieces before the descriptor add up to 4 + 5 * 4 + 128 + 8 = 160. The caller
  // passes end as 294 plus count times the record length, for example 294 + 9 * 48 = 726.
  return "TLVR" + le32(-1) + le32(end) + le32(166) + le32(count) + le32(0) + std::string(128, '\0') +
         std::string("\x01\x01\x00\x01\x00\x00\x00\x00", 8) + std::string(desc, 5) +
         std::string(1, '\0') + std::string(128, '\0');
}

// Fixture that gives each case its own environment and a database layer back in its initial state,
// which is read mode. The layer keeps its mode and open files between calls without a handle, so
// state left by one case would leak into the next.
class BaseSurf : public ::testing::Test {
 protected:
  // The environment is set up before the reset runs, and the destructor body resets the layer
  // while env still exists, because members are destroyed after the body.
  BaseSurf() : env(TVR_SOURCE_DIR "/install") { bs_reset(); }
  ~BaseSurf() override { bs_reset(); }

  // Reads the bytes from disk and not through the database layer, so cases that change the
  // database close it before they look at the file.
  std::string file(const char* name) const { return read_file(env.zone_file(name)); }

  // Opens the database on demand, so callers need not call bsopen first, but update mode must be
  // set. The status starts at -99 so that a routine that never stores one fails the check. EXPECT
  // is used because the ASSERT macros cannot return from a function with a result.
  int create(int type) {
    int n = 0, st = -99;
    bsnew(&type, &n, &st);
    EXPECT_EQ(st, 0);
    return n;
  }
  int header(int field) {
    int v = -1, st = -99;
    bsgethd(&field, &v, &st);
    EXPECT_EQ(st, 0);
    return v;
  }
  int state(int entity) {
    int v = -1, st = -99;
    bsget3(&entity, &v, &st);
    EXPECT_EQ(st, 0);
    return v;
  }

  TestEnv env;
};

// ------------------------------------------------------------ new files

TEST_F(BaseSurf, NewDatabaseHasNineRecordsByteForByte) {
  // The mode has to be set before the open: in read mode a missing file is reported as BS_NOTDONE
  // and not created.
  bsmode(&kUpdate);
  int st = -99;
  bsopen(&st);
  EXPECT_EQ(st, 0);
  bsclose();

  // 160-byte header, "012R " and NUL at 160, block at 166, 9 records of 48.
  std::string expected = file_head("012R ", 726, 9);
  // Field 1 of record 1 is the record count, here the nine reserved records themselves. The other
  // eleven fields and records 2 to 9 are zero, so the data take 9 * 48 = 432 bytes and end at 726.
  expected += f32(9.0f) + std::string(11 * 4, '\0');
  expected += std::string(8 * 48, '\0');
  EXPECT_EQ(file("basepart.bas"), expected);
}

TEST_F(BaseSurf, FirstEntityIsRecordTenAndCountsGoToTheHeader) {
  bsmode(&kUpdate);
  EXPECT_EQ(create(1), 10);
  EXPECT_EQ(header(1), 10);
  EXPECT_EQ(header(2), 1);
  EXPECT_EQ(header(3), 0);
  EXPECT_EQ(create(2), 11);
  EXPECT_EQ(header(1), 11);
  EXPECT_EQ(header(3), 1);
  bsclose();

  const std::string bytes = file("basepart.bas");
  ASSERT_EQ(bytes.size(), 294u + 11 * 48);
  // These twelve bytes are the end offset, 294 + 528 = 822, the block offset and the record count.
  // They must agree with field 1 of record 1, checked next, since the count is kept in both
  // places.
  EXPECT_EQ(bytes.substr(8, 12), le32(294 + 11 * 48) + le32(166) + le32(11));
  std::vector<float> head = zeros12();
  head[0] = 11, head[1] = 1, head[2] = 1;
  EXPECT_EQ(bytes.substr(294, 48), reals(head));
  std::vector<float> ent = zeros12();
  ent[0] = 1;
  EXPECT_EQ(bytes.substr(294 + 9 * 48, 48), reals(ent));
  ent[0] = 2;
  EXPECT_EQ(bytes.substr(294 + 10 * 48, 48), reals(ent));
}

TEST_F(BaseSurf, UnknownTypeIsReportedAndUsesUpItsRecord) {
  bsmode(&kUpdate);
  EXPECT_EQ(create(1), 10);
  int type = 5, n = 0, st = -99;
  testing::internal::CaptureStdout();
  bsnew(&type, &n, &st);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Unknown entity type\n");
  EXPECT_EQ(st, BS_NOTDONE);
  // The refused call has taken record 11 although it reported failure, so the next entity is 12.
  // The type counts in header fields 2 and 3 leave the refused one out.
  EXPECT_EQ(create(2), 12);
  EXPECT_EQ(header(1), 12);
  EXPECT_EQ(header(2), 1);
  EXPECT_EQ(header(3), 1);

  // The skipped record holds the layer's defaults: no type 1 or 2, and its
  // integers saturate instead of overflowing.
  int rec = 11, field = 1, iv = 0;
  float rv = 0;
  bsgetf(&rec, &field, &iv, &rv, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(rv, FLT_MAX);
  EXPECT_EQ(iv, INT_MAX);
  bsclose();
  // The same FLT_MAX that bsgetf returned, in the byte order of the file and repeated for all
  // twelve fields.
  std::string defaults;
  for (int i = 0; i < 12; ++i) defaults += std::string("\xff\xff\x7f\x7f", 4);
  EXPECT_EQ(file("basepart.bas").substr(294 + 10 * 48, 48), defaults);
}

TEST_F(BaseSurf, NewListFileHoldsOneSeparator) {
  bsmode(&kUpdate);
  int st = -99;
  // Opening a missing list file in update mode creates it with one separator record and puts the
  // size, 1, into the header field with the list's number. The box file opened by bslopen12 starts
  // empty, and header field 12 stays 0.
  bslopen8(&st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(header(8), 1);
  bslopen10(&st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(header(10), 1);
  bslopen12(&st);
  EXPECT_EQ(st, 0);
  bscloseall();

  std::string expected = file_head("003R ", 306, 1);
  expected += f32(99998.0f) + f32(99998.0f) + f32(99998.0f);
  EXPECT_EQ(file("basevisu.bas"), expected);
  EXPECT_EQ(file("baseusis.bas"), expected);
  // basedim.bas: no record.
  EXPECT_EQ(file("basedim.bas"), file_head("006R ", 294, 0));
  const std::string part = file("basepart.bas");
  EXPECT_EQ(stored(part, 48, 5, 1, 8), 1.0f);
  EXPECT_EQ(stored(part, 48, 5, 1, 10), 1.0f);
  EXPECT_EQ(stored(part, 48, 5, 1, 12), 0.0f);
}

TEST_F(BaseSurf, ListsOfEntitiesAndTheirStarts) {
  bsmode(&kUpdate);
  int st = -99;
  bslopen8(&st);
  bslopen9(&st);
  const int a = create(1), b = create(1);
  // Starting a list writes a separator and stores the number of the record after it in the entity.
  // Traced for basevisu.bas: 1 new file, 2 separator of a, 3 and 4 its points, 5 separator of b, 6
  // its point. So a starts at 3 and b at 6.
  bslnew8(&a, &st);
  EXPECT_EQ(st, 0);
  const float p[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (const auto& q : p) bsladd8(&q[0], &q[1], &q[2]);
  bslnew8(&b, &st);
  bsladd8(&p[1][0], &p[1][1], &p[1][2]);
  bslnew9(&b, &st);
  bsladd9(&p[0][0], &p[0][1], &p[0][2]);
  bslsave8();
  bslsave9();

  int v = 0;
  bsget8(&a, &v, &st);
  EXPECT_EQ(v, 3);  // record 1 new-file separator, record 2 the list's own
  bsget8(&b, &v, &st);
  EXPECT_EQ(v, 6);
  bsget9(&b, &v, &st);
  EXPECT_EQ(v, 3);
  bsget9(&a, &v, &st);
  // Zero stands for an entity without a list; record numbers start at 1, so it cannot be mistaken
  // for a start.
  EXPECT_EQ(v, 0);
  EXPECT_EQ(header(8), 6);
  EXPECT_EQ(header(9), 3);

  float x = 0, y = 0, z = 0;
  int rec = 4;
  bslget8(&rec, &x, &y, &z, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(z, 6);
  rec = 5;
  bslget8(&rec, &x, &y, &z, &st);
  // Record 5 both ends the list of a and opens that of b, so a walk from record 3 stops there.
  EXPECT_EQ(x, BS_SEPARATOR);
  bscloseall();
  EXPECT_EQ(file("basevisu.bas").size(), 294u + 6 * 12);
}

TEST_F(BaseSurf, ReopeningAListThatEndsInAPoint) {
  bsmode(&kUpdate);
  int st = -99;
  bslopen8(&st);
  const int e = create(1);
  bslnew8(&e, &st);
  const float q[3] = {7, 8, 9};
  bsladd8(&q[0], &q[1], &q[2]);
  // No separator is written after the last point on saving or closing, so the file holds two
  // separators and one point.
  bslsave8();
  bscloseall();
  const std::string before = file("basevisu.bas");
  ASSERT_EQ(before.size(), 294u + 3 * 12);

  bs_reset();  // read mode: nothing appended
  bslopen8(&st);
  EXPECT_EQ(st, 0);
  bscloseall();
  EXPECT_EQ(file("basevisu.bas"), before);

  bsmode(&kUpdate);
  bslopen8(&st);
  EXPECT_EQ(st, 0);
  bscloseall();
  const std::string after = file("basevisu.bas");
  ASSERT_EQ(after.size(), 294u + 4 * 12);
  // The update-mode open finds a point as the last record and closes the list with a separator at
  // record 4, offset 294 + 3 * 12. Without it, the points of a later list could run on from this
  // one. Header field 8 grows to 4 with it.
  EXPECT_EQ(after.substr(294 + 36), f32(99998.0f) + f32(99998.0f) + f32(99998.0f));
  EXPECT_EQ(stored(file("basepart.bas"), 48, 5, 1, 8), 4.0f);
}

// One entity with two display points and a one-point grid face, as the
// builder writes it: the four files byte for byte.
TEST_F(BaseSurf, SmallDatabaseByteForByte) {
  partbuilder::Entity e;
  e.group = 7001;
  e.value7 = 0.5f;
  e.display = {{1, 2, 3}, {4, 5, 6}};
  e.faces = {partbuilder::Face::grid(1, 1, {{7, 8, 9}})};
  ASSERT_EQ(partbuilder::write_part({e}), std::vector<int>{10});

  const std::string sep = reals({99998, 99998, 99998});

  std::string part = file_head("012R ", 774, 10);
  // Fields 8 and 11 of record 1 are the sizes of the display and face files, 5 and 6 records. Both
  // lists start at record 3, after the new-file separator and their own, and that is what fields 8
  // and 11 of the entity hold.
  part += reals({10, 1, 0, 0, 0, 0, 0, 5, 0, 0, 6, 0});
  part += std::string(8 * 48, '\0');
  part += reals({1, 0, 1, 0, 7001, 0, 0.5f, 3, 0, 0, 3, 0});
  EXPECT_EQ(file("basepart.bas"), part);

  EXPECT_EQ(file("basevisu.bas"),
            file_head("003R ", 354, 5) + sep + sep + reals({1, 2, 3, 4, 5, 6}) + sep);
  EXPECT_EQ(file("baseface.bas"),
            file_head("003R ", 366, 6) + sep + sep + reals({1, 0, 0, 1, 1, 0, 7, 8, 9}) + sep);

  // A box has the same record number as its entity, so entity 10 needs nine default records before
  // it: 294 + 10 * 24 = 534. The box is low and high for x, y and z over both lists, so x runs
  // from display point 1 to face point 7.
  std::string dim = file_head("006R ", 534, 10);
  for (int i = 0; i < 9 * 6; ++i) dim += std::string("\xff\xff\x7f\x7f", 4);
  dim += reals({1, 7, 2, 8, 3, 9});
  EXPECT_EQ(file("basedim.bas"), dim);
  EXPECT_FALSE(path_exists(env.zone_file("baseusib.bas")));
}

// ------------------------------------------------------------ fields

TEST_F(BaseSurf, PairSplitAndJoin) {
  struct Case {
    int n;
    float a, b;
  };
  // Numbers below 5000000 stay whole in the first real. From there on the first real is minus the
  // thousands and the second the remainder, so 123456789 becomes -123456 and 789. A float holds
  // whole numbers without gaps only up to 16777216, so larger ones would not survive in one field.
  // The negative sign tells the join which form it has.
  const Case cases[] = {
      {0, 0, 0},
      {4999999, 4999999, 0},
      {5000000, -5000, 0},
      {5000001, -5000, 1},
      {123456789, -123456, 789},
      {INT_MAX, -2147483, 647},
  };
  for (const Case& c : cases) {
    float a = -1, b = -1;
    bssplit(&c.n, &a, &b);
    EXPECT_EQ(a, c.a) << c.n;
    EXPECT_EQ(b, c.b) << c.n;
    int back = -1;
    bsjoin(&a, &b, &back);
    EXPECT_EQ(back, c.n);
  }
  // Reals from a file that no writer produces still join to an int.
  struct Odd {
    float a, b;
    int n;
  };
  // Joining saturates at INT_MAX: -3000000 and 999 would give 3000000999. NaN gives 0, and 12.75
  // is cut to 12, unlike ordinary field access, which rounds to the nearest integer.
  const Odd odd[] = {{FLT_MAX, 0, INT_MAX}, {-FLT_MAX, 0, INT_MAX}, {-3000000, 999, INT_MAX},
                     {-1, FLT_MAX, INT_MAX}, {NAN, 0, 0}, {12.75f, 0, 12}};
  for (const Odd& o : odd) {
    int n = -7;
    bsjoin(&o.a, &o.b, &n);
    EXPECT_EQ(n, o.n) << o.a << " " << o.b;
  }
}

TEST_F(BaseSurf, FieldAccessRoundsHalvesAwayFromZero) {
  bsmode(&kUpdate);
  const int e = create(1);
  struct Case {
    float stored;
    int integer;
  };
  // The real is stored unchanged and rounded only when read as an integer. Values beyond the int
  // range saturate, as 3e38 does.
  const Case cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.4999f, 2}, {-0.4f, 0}, {7003.0f, 7003}, {3e38f, INT_MAX}};
  const int field = 4;
  for (const Case& c : cases) {
    int st = -99;
    bsputf(&e, &field, &c.stored, &st);
    EXPECT_EQ(st, 0);
    int iv = 0;
    bsget4(&e, &iv, &st);
    EXPECT_EQ(iv, c.integer) << c.stored;
  }
  // Integer and real forms land in their own fields.
  int st = -99;
  const int five = 7123, six = 3;
  const float seven = 1.25f;
  bsput5(&e, &five, &st);
  bsput6(&e, &six, &st);
  bsput7(&e, &seven, &st);
  const float a = -123456, b = 789;
  // bsputl stores the two halves of a split number in fields 10 and 12, and bsget10 joins them
  // again to 123456 * 1000 + 789.
  bsputl(&e, &a, &b, &st);
  int v5 = 0, v6 = 0, v10 = 0;
  float v7 = 0;
  bsget5(&e, &v5, &st);
  bsget6(&e, &v6, &st);
  bsget7(&e, &v7, &st);
  bsget10(&e, &v10, &st);
  EXPECT_EQ(v5, 7123);
  EXPECT_EQ(v6, 3);
  EXPECT_EQ(v7, 1.25f);
  EXPECT_EQ(v10, 123456789);
  int ten = 10, iv = -1;
  float rv = -1;
  // Field 10 is special for bsgetf as well: the integer is the joined number and the real comes
  // back as 0, not as the stored -123456.
  bsgetf(&e, &ten, &iv, &rv, &st);
  EXPECT_EQ(iv, 123456789);
  EXPECT_EQ(rv, 0.0f);
  bsclose();
  const std::string part = file("basepart.bas");
  EXPECT_EQ(stored(part, 48, 5, 10, 5), 7123.0f);
  EXPECT_EQ(stored(part, 48, 5, 10, 10), -123456.0f);
  EXPECT_EQ(stored(part, 48, 5, 10, 12), 789.0f);
}

TEST_F(BaseSurf, RecordsAndFieldsOutsideTheDatabaseAreRefused) {
  bsmode(&kUpdate);
  const int e = create(1);
  float rec[12] = {};
  // With one entity the valid records are 1 to 10, so 11 is the first past the end. Writing there
  // is refused too: bswrite does not extend the file, only bsnew adds records, and the size check
  // at the end confirms it.
  for (int r : {0, -1, 11, INT_MAX}) {
    int st = -99;
    bsread(&r, rec, &st);
    EXPECT_EQ(st, BS_NOTDONE) << r;
    bswrite(&r, rec, &st);
    EXPECT_EQ(st, BS_NOTDONE) << r;
  }
  for (int f : {0, 13, -4}) {
    int st = -99, iv = 0;
    float rv = 0, v = 1;
    bsgetf(&e, &f, &iv, &rv, &st);
    EXPECT_EQ(st, BS_NOTDONE) << f;
    bsputf(&e, &f, &v, &st);
    EXPECT_EQ(st, BS_NOTDONE) << f;
  }
  bsclose();
  EXPECT_EQ(file("basepart.bas").size(), 294u + 10 * 48);
}

// ------------------------------------------------------------ boxes

TEST_F(BaseSurf, BoxesAndTheStateOfAnUndefinedBox) {
  bsmode(&kUpdate);
  const int a = create(1), b = create(1), c = create(1);
  const float box[6] = {1, 2, 3, 4, 5, 6};
  int st = -99;
  bsdimput(&b, box, &st);
  EXPECT_EQ(st, 0);
  float got[6] = {};
  bsdimget(&b, got, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::vector<float>(got, got + 6), std::vector<float>(box, box + 6));
  // Records before it were filled with defaults; after it there is none.
  bsdimget(&a, got, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(got[0], FLT_MAX);
  bsdimget(&c, got, &st);
  // The box file ends at record 11, the last box written, so entity 12 has no record yet. That is
  // told apart from entity 10, whose record exists but holds defaults.
  EXPECT_EQ(st, WF_EOF);

  struct Case {
    float first;
    int state;
  };
  // A first value beyond 90000 in magnitude marks the box as undefined and puts the entity into
  // state 2. Exactly 90000 still counts as defined and leaves the state alone.
  const Case cases[] = {{99999.0f, 2}, {-90001.0f, 2}, {90000.0f, 3}, {-5.0f, 3}};
  for (const Case& k : cases) {
    const int off = 3;
    // State 3 is set again before each box, so a change to 2 can only come from this bsdimput.
    bsput3(&c, &off, &st);
    const float u[6] = {k.first, 0, 0, 0, 0, 0};
    bsdimput(&c, u, &st);
    EXPECT_EQ(state(c), k.state) << k.first;
  }
  bscloseall();
  EXPECT_EQ(file("basedim.bas").size(), 294u + 12 * 24);
}

// ------------------------------------------------------------ groups

TEST_F(BaseSurf, GroupsSwitchByGroupCodeDivThousand) {
  std::vector<partbuilder::Entity> ents(4);
  // The codes sit on both edges of group 7: integer division by 1000 gives 6, 7, 7 and 8, so only
  // records 11 and 12 belong to it.
  const int codes[4] = {6999, 7000, 7999, 8000};
  for (int i = 0; i < 4; ++i) {
    ents[i].group = codes[i];
    ents[i].display = {{1, 1, 1}};
  }
  const std::vector<int> n = partbuilder::write_part(ents);
  ASSERT_EQ(n, (std::vector<int>{10, 11, 12, 13}));
  bs_reset();  // read mode: the group routines switch to update themselves

  const int seven = 7;
  bsgrpoff(&seven);
  // Written and closed: the file on disk carries the change.
  std::string part = file("basepart.bas");
  // Field 3 is the state: switching off writes 3, switching on writes 1 again.
  EXPECT_EQ(stored(part, 48, 5, 10, 3), 1.0f);
  EXPECT_EQ(stored(part, 48, 5, 11, 3), 3.0f);
  EXPECT_EQ(stored(part, 48, 5, 12, 3), 3.0f);
  EXPECT_EQ(stored(part, 48, 5, 13, 3), 1.0f);

  bsgrpon(&seven);
  const float v = 2.5f;
  bsgrp7(&seven, &v);
  part = file("basepart.bas");
  for (int r = 10; r <= 13; ++r) EXPECT_EQ(stored(part, 48, 5, r, 3), 1.0f) << r;
  EXPECT_EQ(stored(part, 48, 5, 10, 7), 0.0f);
  EXPECT_EQ(stored(part, 48, 5, 11, 7), 2.5f);
  EXPECT_EQ(stored(part, 48, 5, 12, 7), 2.5f);
  EXPECT_EQ(stored(part, 48, 5, 13, 7), 0.0f);
}

// ------------------------------------------------------------ part header

std::string zone_text(int code) {
  char buf[256];
  int n = 0;
  // The buffer is filled to its full length with blanks and not relied on to end in a NUL, so the
  // string is built from all 256 characters and trimmed. If it were all blanks, find_last_not_of
  // would return npos, and npos + 1 is 0, which gives an empty string.
  zone_get_f(&n, &code, buf, 256);
  if (n <= 0) return "<none>";
  std::string s(buf, 256);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(BaseSurf, PartHeaderIsMirroredInZoneRecord32) {
  bsmode(&kUpdate);
  int st = -99;
  bsopen(&st);
  const int h[4] = {1, 2, 3, 3000};
  bshdput(h);
  // Each value is right-aligned in ten columns. The fifth, 100, is added by bshdput and also goes
  // into field 5 of record 2.
  EXPECT_EQ(zone_text(32), "         1         2         3      3000       100");
  bsclose();
  std::vector<float> rec2 = zeros12();
  rec2[0] = 1, rec2[1] = 2, rec2[2] = 3, rec2[3] = 3000, rec2[4] = 100;
  EXPECT_EQ(file("basepart.bas").substr(294 + 48, 48), reals(rec2));

  int got[4] = {};
  bshdget(got);
  EXPECT_EQ(std::vector<int>(got, got + 4), (std::vector<int>{1, 2, 3, 3000}));

  // A second put replaces the record instead of adding one.
  const int h2[4] = {-4, 55, 0, 123456};
  bshdput(h2);
  EXPECT_EQ(zone_text(32), "        -4        55         0    123456       100");
  int n = 0;
  const int code = 32;
  // The search starts from 0 and continues from the record found. The second call reaching the end
  // shows that code 32 occurs once.
  zone_next_code(&n, code);
  EXPECT_GT(n, 0);
  zone_next_code(&n, code);
  EXPECT_EQ(n, WF_EOF);
  bshdget(got);
  EXPECT_EQ(std::vector<int>(got, got + 4), (std::vector<int>{-4, 55, 0, 123456}));
}

TEST_F(BaseSurf, PartHeaderReadAgainstRecordTwo) {
  struct Case {
    const char* zone;     // text of record 32, null: none
    bool part;            // basepart.bas present
    float rec2[5];
    int expected[4];
  };
  // A value is accepted when zone record and record 2 agree. On a mismatch the first two become
  // 100000 and the last two 0. Without a readable zone record, a nonzero first field in record 2
  // leaves the first two outputs untouched and clears the others, while a zero there gives the
  // defaults 0, 0, 200, 3000. Those also apply when basepart.bas is missing.
  const Case cases[] = {
      {"1 2 3", false, {}, {0, 0, 200, 3000}},
      {"1 2 3", true, {1, 2, 3, 3000, 100}, {1, 2, 3, 3000}},
      {"1 2 3", true, {1, 5, 3, 3000, 100}, {1, 100000, 3, 3000}},
      {"1 2 3 4 100", true, {1, 2, 9, 4, 100}, {1, 2, 0, 4}},
      {"1 2 3 4 100", true, {7, 2, 3, 5, 100}, {100000, 2, 3, 0}},
      {nullptr, true, {7, 0, 0, 0, 100}, {11, 12, 0, 0}},
      {nullptr, true, {0, 9, 9, 9, 100}, {0, 0, 200, 3000}},
      {nullptr, false, {}, {0, 0, 200, 3000}},
      {"no numbers here", true, {7, 0, 0, 0, 100}, {11, 12, 0, 0}},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each row gets a fresh environment so that no zone record or part file carries over. The
    // layer is reset again at the end of the row, before local is destroyed.
    TestEnv local(TVR_SOURCE_DIR "/install");
    bs_reset();
    if (c.zone) {
      int n = 0;
      const int code = 32;
      zone_put_f(&n, &code, c.zone, static_cast<int>(std::strlen(c.zone)));
      ASSERT_GT(n, 0);
    }
    if (c.part) {
      std::vector<std::vector<float>> recs(9, zeros12());
      recs[0][0] = 9;
      for (int k = 0; k < 5; ++k) recs[1][k] = c.rec2[k];
      write_file(local.zone_file("basepart.bas"), direct_file("012R ", 48, recs));
    }
    // Distinct starting values show which outputs bshdget leaves untouched, as in the rows that
    // expect 11 and 12.
    int got[4] = {11, 12, 13, 14};
    bshdget(got);
    EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>(c.expected, c.expected + 4)) << "case " << i;
    bs_reset();
    ++i;
  }
}

// ------------------------------------------------------------ read mode, damaged files

TEST_F(BaseSurf, ReadModeCreatesNothingAndTriesAgainLater) {
  int st = -99;
  bsopen(&st);
  EXPECT_EQ(st, BS_NOTDONE);
  float rec[12];
  const int one = 1;
  bsread(&one, rec, &st);
  EXPECT_EQ(st, BS_NOTDONE);
  bslopen8(&st);
  EXPECT_EQ(st, BS_NOTDONE);
  bslopen12(&st);
  EXPECT_EQ(st, BS_NOTDONE);
  EXPECT_FALSE(path_exists(env.zone_file("basepart.bas")));
  EXPECT_FALSE(path_exists(env.zone_file("basevisu.bas")));

  // The list file was not left marked open: in update mode it is created.
  bsmode(&kUpdate);
  bslopen8(&st);
  EXPECT_EQ(st, 0);
  const float p = 1;
  bsladd8(&p, &p, &p);
  bslsave8();
  bscloseall();
  // No list was started with bslnew8, so the two records are the separator of the new file and the
  // point.
  EXPECT_EQ(file("basevisu.bas").size(), 294u + 2 * 12);
  EXPECT_EQ(stored(file("basepart.bas"), 48, 5, 1, 8), 2.0f);
}

TEST_F(BaseSurf, FailedOpensAreReportedAndStayClosed) {
  // At 400 bytes the junk is longer than the 294 bytes before the first record, so what is
  // reported is the wrong start of the file and not its length.
  const std::string junk(400, 'j');
  write_file(env.zone_file("basepart.bas"), junk);
  write_file(env.zone_file("basevisu.bas"), junk);
  int st = -99;
  bsopen(&st);
  EXPECT_EQ(st, WF_BADMAGIC);
  float rec[12];
  const int one = 1;
  bsread(&one, rec, &st);
  EXPECT_EQ(st, WF_BADMAGIC);
  bslopen8(&st);
  EXPECT_EQ(st, WF_BADMAGIC);
  int r = 1;
  float x, y, z;
  bslget8(&r, &x, &y, &z, &st);
  // Reading a list point does not try to open the file, so it reports a closed file, while bsread
  // tries the open again and repeats the reason it failed.
  EXPECT_EQ(st, WF_NOTOPEN);
  bsmode(&kUpdate);
  int type = 1, n = 0;
  bsnew(&type, &n, &st);
  EXPECT_EQ(st, WF_BADMAGIC);
  bscloseall();
  // Update mode creates missing files but must not replace one it cannot read.
  EXPECT_EQ(file("basepart.bas"), junk);
  EXPECT_EQ(file("basevisu.bas"), junk);
}

TEST_F(BaseSurf, FailedCreatesAreReported) {
  // Points the zone at a directory that does not exist, so creating any file in it fails even in
  // update mode.
  env.set("TVRZONE", env.root_file("absent"));
  bsmode(&kUpdate);
  int st = -99;
  bsopen(&st);
  EXPECT_EQ(st, WF_NOFILE);
  bslopen8(&st);
  EXPECT_EQ(st, WF_NOFILE);
  bslopen12(&st);
  EXPECT_EQ(st, WF_NOFILE);
  int type = 1, n = 0;
  bsnew(&type, &n, &st);
  EXPECT_EQ(st, WF_NOFILE);
  const float box[6] = {};
  // No entity could be created, so a plausible record number is set by hand to get as far as
  // opening the box file.
  n = 10;
  bsdimput(&n, box, &st);
  EXPECT_EQ(st, WF_NOFILE);
  bscloseall();
  EXPECT_FALSE(path_exists(env.root_file("absent")));
}

TEST_F(BaseSurf, WritesAfterAReadOnlyOpen) {
  std::vector<partbuilder::Entity> ents(2);
  ents[0].group = 7000;
  ents[1].group = 8000;
  ents[0].display = ents[1].display = {{1, 1, 1}};
  partbuilder::write_part(ents);
  bs_reset();
  float rec[12];
  const int first = 10;
  int st = -99;
  bsread(&first, rec, &st);  // opens basepart.bas for reading
  ASSERT_EQ(st, 0);

  // A new entity cannot be written to it: reported, and no number is used.
  int type = 1, n = 0;
  bsnew(&type, &n, &st);
  // The file is still open for reading, since the reset left read mode on. Had the failed call
  // used up number 11 + 1, the later bsnew would return 13 and not 12.
  EXPECT_EQ(st, WF_BADMODE);

  // A group change reopens it for the update.
  const int seven = 7;
  bsgrpoff(&seven);
  const std::string part = file("basepart.bas");
  EXPECT_EQ(stored(part, 48, 5, 10, 3), 3.0f);
  EXPECT_EQ(stored(part, 48, 5, 11, 3), 1.0f);
  // Succeeds without a call to bsmode, because the group change has left the layer in update mode.
  bsnew(&type, &n, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, 12);
}

TEST_F(BaseSurf, HandWrittenDatabaseIsReadAsStored) {
  std::vector<std::vector<float>> part(10, zeros12());
  part[0] = {10, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0};
  // Fields 10 and 12 hold a split number, 5000 * 1000 + 12 = 5000012, and field 8 points at record
  // 3 of the display file.
  part[9] = {1, 0, 1, 4, 7003, 3, 1.5f, 3, 0, -5000, 0, 12};
  write_file(env.zone_file("basepart.bas"), direct_file("012R ", 48, part));
  write_file(env.zone_file("basevisu.bas"),
             direct_file("003R ", 12, {{99998, 99998, 99998}, {99998, 99998, 99998}, {-1.5f, 2, 3e5f},
                                        {99998, 99998, 99998}}));
  int st = -99;
  bsopen(&st);
  EXPECT_EQ(st, 0);
  const int e = 10;
  int v = 0;
  bsget3(&e, &v, &st);
  EXPECT_EQ(v, 1);
  bsget4(&e, &v, &st);
  EXPECT_EQ(v, 4);
  bsget5(&e, &v, &st);
  EXPECT_EQ(v, 7003);
  bsget6(&e, &v, &st);
  EXPECT_EQ(v, 3);
  bsget8(&e, &v, &st);
  EXPECT_EQ(v, 3);
  bsget10(&e, &v, &st);
  EXPECT_EQ(v, 5000012);
  float f = 0;
  bsget7(&e, &f, &st);
  EXPECT_EQ(f, 1.5f);
  bslopen8(&st);
  EXPECT_EQ(st, 0);
  int r = 3;
  float x = 0, y = 0, z = 0;
  bslget8(&r, &x, &y, &z, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(x, -1.5f);
  EXPECT_EQ(y, 2.0f);
  EXPECT_EQ(z, 3e5f);
}

// Opening takes the record count as the nearest integer of header field 1
// and counts the types again from the entity records (nearest integer of
// field 1), whatever header fields 2 and 3 claim.
TEST_F(BaseSurf, OpeningRecountsTheEntityTypes) {
  std::vector<std::vector<float>> part(14, zeros12());
  // 13.5 rounds to 14, the number of records in the file; cut to 13, it would make record 14
  // unreadable below.
  part[0] = {13.5f, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const float types[5] = {1, 2, 1.4f, 2.5f, 1.6f};  // type 1, 2, 1, none, 2
  for (int i = 0; i < 5; ++i) part[9 + i][0] = types[i];
  write_file(env.zone_file("basepart.bas"), direct_file("012R ", 48, part));

  bsmode(&kUpdate);
  float rec[12];
  int last = 14, st = -99;
  bsread(&last, rec, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(rec[0], 1.6f);
  EXPECT_EQ(create(2), 15);
  EXPECT_EQ(header(1), 15);
  // Types 1 and 1.4 count as type 1, 2 and 1.6 as type 2, and 2.5 rounds to 3 and counts as
  // neither. The new entity raises the second count from 2 to 3.
  EXPECT_EQ(header(2), 2);
  EXPECT_EQ(header(3), 3);
}

TEST_F(BaseSurf, CountsAreBoundedByWhatTheFilesHold) {
  // Header field 1 and field 8 claim far more records than the files hold.
  std::vector<std::vector<float>> part(10, zeros12());
  // The claimed 1000000 records are cut to the 10 in the file, so record 11 is refused until bsnew
  // creates it.
  part[0] = {1e6f, 1, 0, 0, 0, 0, 0, 500, 0, 0, 0, 0};
  part[9] = {1, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0};
  write_file(env.zone_file("basepart.bas"), direct_file("012R ", 48, part));
  write_file(env.zone_file("basevisu.bas"),
             direct_file("003R ", 12, {{99998, 99998, 99998}, {99998, 99998, 99998}, {1, 2, 3}}));
  bsmode(&kUpdate);
  int st = -99;
  bsopen(&st);
  EXPECT_EQ(st, 0);
  float rec[12];
  int r = 11;
  bsread(&r, rec, &st);
  EXPECT_EQ(st, BS_NOTDONE);
  // The next entity follows the last record instead of leaving a gap.
  int type = 2, n = 0;
  bsnew(&type, &n, &st);
  EXPECT_EQ(n, 11);
  EXPECT_EQ(header(1), 11);
  EXPECT_EQ(header(3), 1);

  // The list is closed by a separator right after its last point, and the
  // header learns the real size.
  bslopen8(&st);
  EXPECT_EQ(st, 0);
  // Three records were in the file, not the claimed 500, and the last is a point, so the separator
  // becomes record 4. Trusting the claim would have put it far past the points.
  EXPECT_EQ(header(8), 4);
  bscloseall();
  const std::string visu = file("basevisu.bas");
  ASSERT_EQ(visu.size(), 294u + 4 * 12);
  EXPECT_EQ(stored(visu, 12, 5, 4, 1), 99998.0f);
  EXPECT_EQ(file("basepart.bas").size(), 294u + 11 * 48);
}

}  // namespace
