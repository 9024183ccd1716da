// The part model of the tool queries: base.dim, base.res and basepart.bas
// (the three parts of the input) loaded, every index entry and facet taken,
// and the tool dropped on the part at points and along profiles.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzkit.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "tests/support/modelwriter.h"

namespace {

// The view file of tool path 1: frame 3 is the identity.
const char kView[] =
    "  1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n"
    "0 0 0 1\r\n0 0\r\n100 100\r\n0 0\r\n";

// Loads the model, takes facets through the index entries, then drops the tool. The status in st
// is not examined: lb_loaded alone decides whether anything runs after the load.
void query() {
  int du = 0, ru = 0, st = 0;
  lipiece(&du, &ru, &st);
  if (!lb_loaded()) return;
  // lifacet is given no buffer size, so the buffer has room for LB_MAX_POINTS points of three
  // coordinates each.
  std::vector<float> points(static_cast<std::size_t>(LB_MAX_POINTS) * 3);
  float normal[3];
  const int last = lb_records() < 200 ? lb_records() : 200;
  for (int k = 2; k <= last; ++k) {
    int first = 0, end = 0, v10 = 0, entity = 0;
    float b[7];
    lidim(&k, &first, &end, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &v10, &entity);
    int index = first;
    // lifacet gets the index by address, and the loop counts on it to move on. The end is
    // exclusive, so first equal to end takes no facet, and the limit of 50 calls bounds an index
    // that stands still.
    for (int f = 0; f < 50 && index > 0 && index < end; ++f) {
      int count = 0;
      lifacet(points.data(), &count, &index, normal);
    }
  }
  const float rc = 1.0f, r = 2.0f;
  const int one = 1;
  outbini(&rc, &r, &one);
  const float extra = 0.5f;
  for (float x : {0.0f, 3.0f, 7.5f}) {
    for (float y : {0.0f, 4.0f}) {
      float height = 0;
      int s = 0;
      outbzpt(&x, &y, &extra, &height, &s);
    }
  }
  std::vector<float> prof(2000 * 3);
  const float x1 = -1, y1 = -1, x2 = 12, y2 = 9;
  float step = 0.7f;
  int count = 0;
  // The facets of the first seed span 0 to 10 by 0 to 8, so this line from (-1, -1) to (12, 9)
  // starts and ends off the part.
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, prof.data(), &count, 2000);
  float highest = 0, def = -99999.0f;
  // The step went to outbprof by a non-const address, so it is set anew before its second use.
  step = 1.3f;
  outbzmax(&x1, &y1, &x2, &y2, &highest, &def, &extra, &step, prof.data(), 2000);
}

}  // namespace

FUZZ_SEEDS(out) {
  using modelwriter::Group;
  const std::vector<int> ents = modelwriter::write_entities({1, 3, 1});
  // The files are read at the moment of the call, so each call has to follow the write_model whose
  // result it collects.
  auto files = [] {
    return fuzzkit::join(
        {fuzzkit::get("base.dim"), fuzzkit::get("base.res"), fuzzkit::get("basepart.bas")});
  };
  Group g;
  g.entity = ents[0];
  g.thickness = 0.25f;
  g.facets.push_back(modelwriter::facet({{0, 0, 1}, {10, 0, 1}, {10, 8, 2}, {0, 8, 2}}));
  g.facets.push_back(modelwriter::facet({{2, 2, 5}, {6, 2, 5}, {4, 6, 7}}));
  Group h = g;
  h.entity = ents[1];
  Group p = g;
  p.entity = ents[2];
  p.write_as_pairs = true;
  modelwriter::write_model({g, h, p});
  out.add(files());
  const auto wavy = modelwriter::wavy_part(10.0f, 3, 1);
  modelwriter::write_model(modelwriter::split(wavy, 7, ents, 0.1f));
  out.add(files());
}

FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 3);
  fuzzkit::put("base.dim", parts[0]);
  fuzzkit::put("base.res", parts[1]);
  fuzzkit::put("basepart.bas", parts[2]);
  fuzzkit::put("outil1.mul", kView);
  FUZZ_GUARDED(query());
}
