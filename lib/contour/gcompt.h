// Console progress bar of the numerical programs: up to 30 stars drawn under
// a percentage ruler, on standard output (the C stream that the record
// layer's console shares, so the two interleave in order).
//
//   gcompt(&total, &zero);                    // the ruler, before the work
//   for (...) { ++done; gcompt(&total, &done); }
//   gcompt(&total, &total);                   // completes the bar
//
// The routine keeps one process-wide count of the stars already drawn on
// the current bar line; it reports nothing.
#pragma once

// Draws the bar for done units of total (both by address, not changed).
// The stars due are |done| x 30 / max(total, 1), truncated, at most 30.
// done = 0 prints "\r 10-20-30-40-50-60-70-80-90-100%\n\n" and starts a new
// bar. When more stars are due than drawn, the bar line is redrawn in place
// ("\r " and the stars, then "\r"); a bar that reaches 30 stars is ended by
// "\n\n", any other redraw flushes standard output. Stars are never taken
// back: a call that is not due more stars prints nothing.
void gcompt(const int* total, const int* done);

// Prints a carriage return and flushes standard output.
void gcompt_return();

// Forgets the stars drawn (tests only).
void gcompt_reset_for_tests();
