// Units of a test zone: length factor 1 and no gap.

#include "tests/support/unitone.h"

#include "foundation/zone.h"
#include "partdata/liunite.h"

namespace tvrtest {

bool unit_length_one() {
  int rec = 0;
  float ec = 0;
  zone_get_ec(&rec, &ec);
  if (rec < 0) rec = 0;
  const float one = 1.0f, gap = 0.0f;
  zone_put_ec(&rec, &one);
  if (rec <= 0) return false;
  ecrgap(&gap);
  liunit_reset_for_tests();
  return true;
}

}  // namespace tvrtest
