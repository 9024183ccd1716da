// Units of a test zone: length factor 1 and no gap.
#pragma once

namespace tvrtest {

// Writes the length factor 1 into the zone's zone.inf and the gap 0, and
// makes the unit layer read them again; false when the factor could not be
// written.
bool unit_length_one();

}  // namespace tvrtest
