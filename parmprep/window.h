// Window steps: the machining window of the next pass (items 13 to 16) from
// the view window of the tool path, enlarged, shrunk, made integer or
// aligned to a grid; some write the window or a limit rectangle to a file.
#pragma once

#include "parmprep/stepio.h"

class KeywordTable;

// Writes the limit rectangle $TVRZONE/outil<N>.lim of the window on the
// unit (opened with opensq mode 2; false, nothing written, when the open
// fails): four segments A-B, B-C, C-D, D-A with A = (xmin, ymin),
// B = (xmin, ymax), C = (xmax, ymax), D = (xmax, ymin), each a header record
// 2, 1, 1, 0.0 and its two points. With to_cad the points (z = 0) are taken
// from the calculation frame into frame 1 first. The unit is left open.
bool write_limit_file(int unit, const std::string& name, const Window& w, bool to_cad);

void par_fid();
void par_fim();
void par_cr2();
void par_dv9();
void par_dv8();
void par_ebv();
void par_eba();
void par_ebfim();
void par_newcol(const StepArgs& args);
void par_optfzcont();

// Rows: 6 tvrpar.cr2, 7 tvrpar.fid, 8 tvrpar.fim, 16 tvrpar.dv9,
// 17 tvrpar.dv8, 26 tvrpar.ebv, 27 tvrpar.eba, 53 newcol (argument 2),
// 64 optfzcont, 68 ebfim.
void rows_window(KeywordTable& table);
