// Surface-pass steps: a finishing pass along the part's surfaces with an
// enlarged tool (its radius, step and window), the surf, cont and out
// control files, the side flags and the torus files.
#pragma once

class KeywordTable;

void par_cr();
// type: the operation type the row passes (505).
void par_tor(int type);
void par_ttt();
void par_col();
void par_test_boule();

// Rows: 1 tvrpar.cr, 29 tvrpar.tor (type 505), 45 tvrpar.ttt,
// 46 tvrpar.col, 69 test_boule.
void rows_surface(KeywordTable& table);
