// Level streams of the roughing engine (contour.bin, plans.bin, matiere.bin):
// binary records written by the program that prepares a roughing run. The
// input is one stream, read level by level as the engine reads it, once as
// part or plans levels and once as stock levels.
#include <cstdint>
#include <string>

#include "fuzz/fuzzkit.h"
#include "zrough/geomlist.h"
#include "zrough/levelread.h"
#include "zrough/nurbsbin.h"

namespace {

const char* const kFile = "levels.bin";

// Reads every level of the stream; the level count is bounded by the
// stream's length (a level takes at least one record).
void read_all(bool stock) {
  const std::string path = fuzzkit::zone_file(kFile);
  std::unique_ptr<NbStream> s = open_stream(path.c_str(), "r+b");
  for (int guard = 0; guard < 100000; ++guard) {
    Level lv;
    const int r = stock ? read_stock_level(s.get(), lv) : read_level(s.get(), lv);
    if (r != 1) break;
  }
}

void write_seed(fuzzkit::Seeds& out, bool closed_square) {
  const std::string path = fuzzkit::zone_file(kFile);
  {
    std::unique_ptr<NbStream> s = open_stream(path.c_str(), "w+b");
    write_record(s.get(), 'n', 12.5f, 3);
    write_record(s.get(), 'b', 1, 2);
    write_record(s.get(), 'c', 0, 2);
    write_record(s.get(), 'd', 4, 0);
    write_record(s.get(), 'p', 0, 0);
    write_record(s.get(), 'p', 10, 0);
    write_record(s.get(), 'p', 10, 10);
    if (closed_square) write_record(s.get(), 'p', 0, 10);
    write_record(s.get(), 'm', 0, 0);
    write_record(s.get(), 'p', 0, 0);
    write_record(s.get(), 'r', 0, 0);
    write_record(s.get(), 'f', 0.05f, 0);
    write_record(s.get(), 'e', 0, 1);
    write_record(s.get(), 'n', 8, 1);
    write_record(s.get(), 'c', 999, 0);
    write_record(s.get(), 'e', 0, 2);
  }
  out.add(fuzzkit::get(kFile));
}

}  // namespace

FUZZ_SEEDS(out) {
  write_seed(out, true);
  write_seed(out, false);
}

FUZZ_INPUT(data, size) {
  fuzzkit::put(kFile, std::string(reinterpret_cast<const char*>(data), size));
  nb_reset_byte_swap();
  FUZZ_GUARDED(read_all(false));
  nb_reset_byte_swap();
  FUZZ_GUARDED(read_all(true));
}
