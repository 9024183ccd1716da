// A part model for tests of the roughing engine's writers.

#include "tests/support/zroughpart.h"

#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/reperes.h"
#include "tests/support/testenv.h"

namespace tvrtest {

namespace {
void reset_part_modules() {
  libbase_reset();
  outbase_reset();
  bs_reset();
  reperes_reset();
}
}  // namespace

modelwriter::Facet flat_facet(float x0, float x1, float y0, float y1, float z) {
  return modelwriter::facet({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

// The steps build on each other: the module state is cleared, the entities and the model are
// written, then lipiece loads the part and outbini sets the tool. A failed step returns early and
// leaves loaded() false.
ZroughPart::ZroughPart(const std::string& install_dir,
                       const std::vector<modelwriter::Facet>& facets, float corner_radius,
                       float radius)
    : env_(std::make_unique<TestEnv>(install_dir)) {
  reset_part_modules();
  const std::vector<int> ents = modelwriter::write_entities(1);
  modelwriter::Group g;
  g.facets = facets;
  g.entity = ents.empty() ? 0 : ents[0];
  if (modelwriter::write_model({g}) != 0) return;
  int du = 0, ru = 0, st = -1;
  lipiece(&du, &ru, &st);
  if (st != 0) return;
  const int n = 1;
  outbini(&corner_radius, &radius, &n);
  loaded_ = true;
}

// The body runs before env_ is destroyed, so the modules are reset while the test environment
// still exists; this also covers a part that failed to load.
ZroughPart::~ZroughPart() { reset_part_modules(); }

}  // namespace tvrtest
