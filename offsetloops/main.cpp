// offsetloops: no arguments; the markers of $TMP choose the mode.
#include "offsetloops/loops.h"

int main() { return offsetloops_main(); }
