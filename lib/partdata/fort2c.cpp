// Sizes of the tool parameter set.

#include "partdata/fort2c.h"

void dimpar(int* nitems, int* lablen) {
  *nitems = TB_NITEMS;
  *lablen = TB_LABLEN;
}
