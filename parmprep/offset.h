// Offset-option steps: the offset option flag, the offset distance and the
// step between offsets for a contour-parallel pass. None writes the set
// back.
#pragma once

class KeywordTable;

// The offset step S(d) = 2d sqrt(1 - (1 - 0.05/d)^2), then 2 when above 2
// and 0.1 when 0.5 or less. Stops the step when it has no real value
// (d below 0.025, d = 0 and negative d included).
float offset_step(float d);

void par_of1();
void par_of2();
void par_of3();
void par_of4();
void par_of5();
void par_cty();
void par_poc();

// Rows: 18 to 21 tvrpar.of1 to tvrpar.of4, 22 tvrpar.cty, 28 tvrpar.poc,
// 54 tvrpar.of5.
void rows_offset(KeywordTable& table);
