// A modelled part of floors, walls and bosses around the origin for tests
// of the classification and level preparation: flat facets at given
// heights over rectangles of the XY plane, loaded for the part queries with
// a flat tool (corner radius 0) of the given radius.
//
//   tvrtest::LevelPart part(TVR_SOURCE_DIR "/install",
//                           {tvrtest::floor_at(-50, 50, -1, 3, 0), tvrtest::wall(-50, 50, 6, 50)}, 2);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/modelwriter.h"

namespace tvrtest {

class ZroughPart;

// A horizontal face over [x0, x1] x [y0, y1] at height z: a floor when z is
// the level's height (the tool rests at the level there), a boss top when
// it is higher.
modelwriter::Facet floor_at(float x0, float x1, float y0, float y1, float z);
// A face 20 above the origin's level over the rectangle: the tool resting
// on it stands far above any level of the tests (a wall).
modelwriter::Facet wall(float x0, float x1, float y0, float y1);

class LevelPart {
 public:
  // install_dir: the installation tree of the workzone (TVR_SOURCE_DIR "/install").
  LevelPart(const std::string& install_dir, const std::vector<modelwriter::Facet>& facets,
            float radius);
  ~LevelPart();
  LevelPart(const LevelPart&) = delete;
  LevelPart& operator=(const LevelPart&) = delete;
  bool loaded() const;

 private:
  std::unique_ptr<ZroughPart> part_;
};

}  // namespace tvrtest
