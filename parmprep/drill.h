// Drilling point and spiral steps.
#pragma once

class KeywordTable;

// percage: the drilling points of outil<N>.per (frame 1, the CAD frame)
// into the calculation frame (frame 3 loaded from outil<N>.mul, scaled by
// the length factor), one list-directed record (x y z) each, in
// $TMP/outilper.cal. Without a drilling point file nothing is written (an
// older outilper.cal stays). The set is not written back.
void par_percage();

// spiral: $TMP/spiral.dat, one record each: the step (item 7), the number
// of turns int(D / step) + 1 (D the distance from the centre, the first two
// values of $TMP/outilper.cal, to the farthest corner of the view window),
// the direction (1 when int(item 34) is 2, else -1; turned over when
// int(item 32) is 4 and again when int(item 77) is 1), int(item 77) and
// item 9. A step of 0 stops the step; a missing outilper.cal ends the run
// as a failed read (exit code 1). The set is not written back.
void par_spiral();

// Rows of these steps: 55 spiral, 57 percage.
void rows_drill(KeywordTable& table);
