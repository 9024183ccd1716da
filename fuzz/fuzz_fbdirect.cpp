// Direct binary data files: a field list (first part of the input) and the
// file (second part), opened for reading and for update; every record and
// the block read value by value, records rewritten, appended and skipped to.
#include <cstdint>
#include <string>

#include "foundation/fbcommon.h"
#include "foundation/fbopend.h"
#include "foundation/fbput.h"
#include "foundation/fbread.h"
#include "foundation/fbwrite.h"
#include "foundation/tvrerr.h"
#include "fuzz/fbvalues.h"
#include "fuzz/fuzzkit.h"

namespace {

const char* const kFile = "d.bas";

int open(const std::string& path, const std::string& fields, int mode) {
  int unit = 0, st = 0;
  fbopend(&unit, path.c_str(), static_cast<int>(path.size()), &mode, fields.c_str(),
          static_cast<int>(fields.size()), &st);
  return st ? 0 : unit;
}

void read_all(const std::string& path, const std::string& fields) {
  int unit = open(path, fields, 1);
  if (!unit) return;
  const int count = fb_state(unit)->header.count;
  int st = 0;
  for (int k = 0; k <= count + 1 && k < 300; ++k) {
    fbreadr(&unit, &k, &st);
    fuzzkit::take_values(unit);
  }
  // Sequential reads from the start, and one past the end.
  for (int k = 0; k < 3; ++k) fbread(&unit, &st);
  fbclose(unit);
}

void update(const std::string& path, const std::string& fields) {
  int unit = open(path, fields, 3);
  if (!unit) return;
  const int count = fb_state(unit)->header.count;
  int st = 0;
  // The block, the first record, the one after the last, and two beyond.
  for (int n : {0, 1, count + 1, count + 3}) {
    fbrec(&unit, &n, &st);
    const float r = 2.0f;
    const std::int32_t i = 3;
    fbputr(&r);
    fbputi(&i);
    fbputc("Q", 1);
  }
  fbnew(&unit, &st);
  fbclose(unit);
}

std::string direct_file(const char* fields, int records) {
  const std::string path = fuzzkit::zone_file(kFile);
  std::remove(path.c_str());
  int unit = open(path, fields, 3);
  fbunit* u = fb_state(unit);
  int st = 0;
  for (int k = 1; k <= records; ++k) {
    fbnew(&unit, &st);
    for (int e = 0; e < u->nelems; ++e) {
      for (int v = 0; v < u->elems[e].count; ++v) {
        switch (u->elems[e].type) {
          case 'R': { const float x = 0.5f * k + v; fbputr(&x); break; }
          case 'I': { const std::int32_t x = k * 10 + v; fbputi(&x); break; }
          case 'C': fbputc("c", 1); break;
          case 'D': { const double x = -1.0 / k; fbputd(&x); break; }
          case 'W': { const std::int16_t x = static_cast<std::int16_t>(k); fbputw(&x); break; }
          case 'L': { const std::int32_t x = k & 1; fbputl(&x); break; }
        }
      }
    }
  }
  int zero = 0;
  fbrec(&unit, &zero, &st);
  fbputc("block", 5);
  fbclose(unit);
  return fuzzkit::get(kFile);
}

}  // namespace

FUZZ_SEEDS(out) {
  for (const auto& [fields, n] : {std::pair{"3R", 3}, {"3I,2R,10C", 2}, {"15R", 4},
                                  {"1R", 20}, {"L C W I R D", 2}}) {
    out.add(fuzzkit::join({fields, direct_file(fields, n)}));
  }
}

FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 2);
  const std::string fields(parts[0].substr(0, 80));
  fuzzkit::put(kFile, parts[1]);
  const std::string path = fuzzkit::zone_file(kFile);
  FUZZ_GUARDED({
    read_all(path, fields);
    update(path, fields);
    read_all(path, fields);
  });
}
