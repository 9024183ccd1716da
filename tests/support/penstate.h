// Pass states for the pass writer tests.
#pragma once

#include "zrough/passstate.h"

namespace tvrtest {

// A pass state standing at (x, y, z) after an earlier pass of the run: the
// last and the start position both there, the run's first move done.
PassState standing_at(float x, float y, float z);

}  // namespace tvrtest
