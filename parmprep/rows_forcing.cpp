// Rows of the forcing family until its steps land (see steptable.h).
#include "parmprep/dispatch.h"
#include "parmprep/steptable.h"

void rows_forcing(KeywordTable& /*table*/) {}
