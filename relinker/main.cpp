// relinker: re-orders and re-links the contours of a 3-D contour tool path.

#include "recio/recio.h"
#include "relinker/program.h"

int main(int argc, char** argv) {
  recio::init_args(argc, argv);
  return relinker_run();
}
