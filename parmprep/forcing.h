// Parameter-forcing steps: fixed values, or values derived from a few other
// items, put into the current tool parameter set before a finishing pass.
#pragma once

struct StepArgs;
class KeywordTable;

void par_cp();
void par_cs();
void par_cr1();
void par_97();
void par_project();
void par_951();
void par_lim_ext();
// Item 28 = the integer of argument 2 (a field that holds none ends the run
// as a failed read).
void par_change_mode(const StepArgs& args);
// Type 506 only: item 45 = clamp(item 45 + a, 5, 85), a the real of
// argument 2; other types read, change and write nothing.
void par_aj_angle(const StepArgs& args);
void par_ch_fim();
// Mode 1 (tvrpar.fsx): side 0; 2 (tvrpar.fsy): side 1; 3 (tvrpar.con): the
// side turned over.
void par_confs(int mode);
void par_cs1();
void par_cs2();

// Rows: 2 tvrpar.cp, 3 tvrpar.cs, 4 tvrpar.cs1, 5 tvrpar.cr1, 9 tvrpar.97,
// 23 to 25 tvrpar.con / fsx / fsy (modes 3, 1, 2), 32 project.tmp,
// 38 ch_fim.tmp, 42 tvrpar.951, 50 tvrpar.cs2, 51 change_mode (argument 2),
// 58 lim_ext, 65 aj_angle (argument 2).
void rows_forcing(KeywordTable& table);
