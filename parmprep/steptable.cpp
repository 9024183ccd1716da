/*
 * Fills the one table passed in by handing it to each family in turn.
 */
#include "parmprep/steptable.h"

#include "parmprep/dispatch.h"

void parmprep_rows(KeywordTable& table) {
  rows_forcing(table);
  rows_stepover(table);
  rows_window(table);
  rows_surface(table);
  rows_offset(table);
  rows_flagfile(table);
  rows_prevpath(table);
  rows_drill(table);
}
