// parmprep KEYWORD [ARG2]: one preparation step of a finishing sequence.

#include "parmprep/dispatch.h"
#include "parmprep/steptable.h"
#include "recio/rtl.h"

int main(int argc, char** argv) {
  recio::init_args(argc, argv);
  KeywordTable table;
  parmprep_rows(table);
  return parmprep_run(table);
}
