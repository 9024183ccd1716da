// The keyword table of the program: every family of steps adds its rows
// through its own registration function, and parmprep_rows calls them all.
//
// Each family function lives in its family's module (one file per family;
// until a family lands, its function is the empty body in rows_<family>.cpp:
// the family replaces that body with its rows, or defines the function in
// its own module and removes the file). A family never edits another
// family's file, nor this list.
#pragma once

class KeywordTable;

// Parameter-forcing steps: tvrpar.cp, tvrpar.cs, tvrpar.cs1, tvrpar.cr1,
// tvrpar.97, tvrpar.con / fsx / fsy (par_confs, modes 3, 1, 2),
// project.tmp, ch_fim.tmp, tvrpar.951, tvrpar.cs2, change_mode (argument
// 2), lim_ext, aj_angle (argument 2).
void rows_forcing(KeywordTable& table);
// Step-over and option-file steps: tvrpar.99, tvrpar.v19, tvrpar.prj,
// tvrpar.fiz, tvrpar.giz, tvrpar.pla, ch_rpz.tmp, ch_rpz2.tmp, tvrpar.lmp,
// tvrpar.c3d.
void rows_stepover(KeywordTable& table);
// Window steps: tvrpar.cr2, tvrpar.fid, tvrpar.fim, tvrpar.dv9, tvrpar.dv8,
// tvrpar.ebv, tvrpar.eba, newcol (argument 2), optfzcont, ebfim.
void rows_window(KeywordTable& table);
// Surface-pass steps: tvrpar.cr, tvrpar.tor (type 505), tvrpar.ttt,
// tvrpar.col, test_boule.
void rows_surface(KeywordTable& table);
// Offset-option steps: tvrpar.of1 to tvrpar.of5, tvrpar.cty, tvrpar.poc.
void rows_offset(KeywordTable& table);
// Flag-file and level-list steps: ch_opt.tmp, is_tor.tmp, is_3d.tmp,
// tvrpar.mod, tvrpar.nrp, tvrpar.rst, opti_rep, radial, inversion, ccentre,
// chainezniv, newfiz2, chainezniv2, fermcont, proj3d.
void rows_flagfile(KeywordTable& table);
// Previous-path, stock and fresh-set steps: rpebc.tmp, maj.tmp, dopt08.tmp,
// tvrpar.dim, stock.123, dbl_clip.
void rows_prevpath(KeywordTable& table);
// Drilling point and spiral steps: spiral, percage (drill.h).
void rows_drill(KeywordTable& table);

// Every row of the program.
void parmprep_rows(KeywordTable& table);
