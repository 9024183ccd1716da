// Flag-file and level-list steps: items of the tool parameter set turned
// into flag files and small value files of $TMP, and the level list of a
// tool path copied or condensed.
#pragma once

class KeywordTable;

void par_ch_opt();
void par_is_tor();
void par_is_3d();
void par_nrp();
void par_inversion();
void par_ccentre();
void par_proj3d();
void par_mod();
void par_rst();
void par_radial();
void par_opti_rep();
void par_newfiz2();
void par_fermcont();
// $TMP/outil.niv: the level list of the tool path with touching ranges
// joined, records (a, b, 0); the last range is always written, an empty
// list writes none.
void par_chainezniv();
// $TVRZONE/outil950.niv: the level list (read whole first) as (a, b, 0);
// then item 2 = 950 and the set is written back.
void par_chainezniv2();

// Rows: 34 ch_opt.tmp, 35 is_tor.tmp, 39 is_3d.tmp, 43 tvrpar.mod,
// 44 tvrpar.nrp, 47 tvrpar.rst, 52 opti_rep, 56 radial, 59 inversion,
// 60 ccentre, 61 chainezniv, 63 newfiz2, 66 chainezniv2, 67 fermcont,
// 70 proj3d.
void rows_flagfile(KeywordTable& table);
