// Rows of the flagfile family until its steps land (see steptable.h).
#include "parmprep/dispatch.h"
#include "parmprep/steptable.h"

void rows_flagfile(KeywordTable& /*table*/) {}
