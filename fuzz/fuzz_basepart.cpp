// The part surface database: basepart.bas and its list files (basevisu.bas,
// baseface.bas, basedim.bas: the further parts of the input) read record by
// record, field by field, list by list.
#include <cstdint>

#include "fuzz/fuzzkit.h"
#include "partdata/basesurf.h"
#include "tests/support/partbuilder.h"

namespace {

// Opens the database with mode 1 and goes on whatever status bsopen, bsgetf or bsdimget reports,
// so the record, field, box and list calls also run on a database that could not be opened or is
// damaged.
void read_part() {
  int st = 0;
  const int read = 1;
  bsmode(&read);
  bsopen(&st);
  float rec[BS_NFIELDS];
  for (int k = 1; k <= 20; ++k) {
    bsread(&k, rec, &st);
    // A failed read ends the loop only past record 12: a failure at 5 goes on to 6, one at 13
    // stops.
    if (st != 0 && k > 12) break;
  }
  for (int e = BS_FIRST_ENTITY; e < BS_FIRST_ENTITY + 5; ++e) {
    for (int field : {1, 3, 7, 10, 12}) {
      int iv = 0;
      float rv = 0;
      bsgetf(&e, &field, &iv, &rv, &st);
    }
    float box[BS_NBOX];
    bsdimget(&e, box, &st);
  }
  for (int kind : {BS_VISU, BS_FACE}) {
    bslopen(&kind, &st);
    for (int r = 1; r <= 60; ++r) {
      float x = 0, y = 0, z = 0;
      bslget(&kind, &r, &x, &y, &z, &st);
      if (st) break;
    }
  }
}

}  // namespace

FUZZ_SEEDS(out) {
  partbuilder::Entity a;
  a.display = {{0, 0, 0}, {10, 5, 2}, {3, 3, 3}};
  a.faces.push_back(partbuilder::Face::grid(2, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}));
  partbuilder::Entity b;
  b.state = 3;
  b.faces.push_back(partbuilder::Face::runs_of(2, {{{0, 0, 0}, {2, 0, 0}}, {{5, 5, 5}}}));
  partbuilder::Entity c;
  c.write_box = false;
  partbuilder::write_part({a, b, c});
  // The join order is the order in which the input code takes parts[0] to parts[3], so both must
  // change together.
  out.add(fuzzkit::join({fuzzkit::get("basepart.bas"), fuzzkit::get("basevisu.bas"),
                         fuzzkit::get("baseface.bas"), fuzzkit::get("basedim.bas")}));
}

FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 4);
  fuzzkit::put("basepart.bas", parts[0]);
  // An empty list part writes no file, while basepart.bas is written even when its part is empty.
  if (!parts[1].empty()) fuzzkit::put("basevisu.bas", parts[1]);
  if (!parts[2].empty()) fuzzkit::put("baseface.bas", parts[2]);
  if (!parts[3].empty()) fuzzkit::put("basedim.bas", parts[3]);
  FUZZ_GUARDED(read_part());
}
