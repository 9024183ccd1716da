// Step-over and option-file steps: the step between finishing passes from
// the tool radii and the scallop height, clamped and stored in item 7 and in
// the option files of $TMP.
#pragma once

class KeywordTable;

// The scallop step S(r, h) = 2r sqrt(1 - (1 - h/r)^2) in single precision:
// the distance between two passes of a ball of radius r whose cusp is h
// high. Stops the step when it has no real value (r = 0, h outside [0, 2r]).
float scallop_step(float r, float h);

// The nearest integer: halves go away from zero (saturated; stops the step
// when x is not finite).
int nint(float x);

void par_99();
void par_v19();
void par_prj();
void par_fiz();
void par_giz();
void par_pla();
void par_c3d();
void par_lmp();
void par_ch_rpz();
void par_ch_rpz2();

// Rows: 10 tvrpar.99, 11 tvrpar.v19, 12 tvrpar.prj, 13 tvrpar.fiz,
// 14 tvrpar.giz, 15 tvrpar.pla, 36 ch_rpz.tmp, 37 ch_rpz2.tmp, 48 tvrpar.lmp,
// 49 tvrpar.c3d.
void rows_stepover(KeywordTable& table);
