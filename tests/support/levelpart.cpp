// A modelled part of floors, walls and bosses for tests.

#include "tests/support/levelpart.h"

#include "tests/support/zroughpart.h"

namespace tvrtest {

modelwriter::Facet floor_at(float x0, float x1, float y0, float y1, float z) {
  return flat_facet(x0, x1, y0, y1, z);
}

modelwriter::Facet wall(float x0, float x1, float y0, float y1) {
  return flat_facet(x0, x1, y0, y1, 20.0f);
}

LevelPart::LevelPart(const std::string& install_dir,
                     const std::vector<modelwriter::Facet>& facets, float radius)
    : part_(std::make_unique<ZroughPart>(install_dir, facets, 0.0f, radius)) {}

// Defined here because the header only forward-declares ZroughPart, and unique_ptr needs the
// complete type to delete it. Defaulting it in the header would not compile for users.
LevelPart::~LevelPart() = default;

bool LevelPart::loaded() const { return part_->loaded(); }

}  // namespace tvrtest
