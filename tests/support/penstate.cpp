// Pass states for the pass writer tests.

#include "tests/support/penstate.h"

namespace tvrtest {

PassState standing_at(float x, float y, float z) {
  PassState ps;
  ps.last_x = ps.start_x = x;
  ps.last_y = ps.start_y = y;
  ps.last_z = z;
  ps.first_move = 0;
  return ps;
}

}  // namespace tvrtest
