// xysweep: section runs of closed contours (takes no arguments).
#include "recio/rtl.h"
#include "xysweep/sweep.h"

int main(int argc, char** argv) {
  recio::init_args(argc, argv);
  return xysweep_main();
}
