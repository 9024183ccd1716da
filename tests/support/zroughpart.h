// A part model for tests of the roughing engine's writers: a fresh
// workzone (TestEnv) holding the faceted model of the given facets, loaded
// for the part queries with the given tool (corner radius, radius). Every
// module state it touches is reset when it goes away, so that later tests
// see no part (the queries then answer -99999).
//
//   tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(0, 10, 0, 10, 5)}, 0,
//   1);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/modelwriter.h"

class TestEnv;

namespace tvrtest {

// A horizontal facet over [x0, x1] x [y0, y1] at height z (normal up).
modelwriter::Facet flat_facet(float x0, float x1, float y0, float y1, float z);

class ZroughPart {
 public:
  // install_dir: the installation tree of the workzone (TVR_SOURCE_DIR "/install").
  ZroughPart(const std::string& install_dir, const std::vector<modelwriter::Facet>& facets,
             float corner_radius, float radius);
  ~ZroughPart();
  ZroughPart(const ZroughPart&) = delete;
  ZroughPart& operator=(const ZroughPart&) = delete;
  bool loaded() const { return loaded_; }

 private:
  std::unique_ptr<TestEnv> env_;
  bool loaded_ = false;
};

}  // namespace tvrtest
