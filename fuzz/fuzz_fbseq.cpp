// Sequential binary data files: opened for reading and for update, every
// record read value by value, whole typed records, positioning, appending.
#include <cstdint>
#include <string>

#include "foundation/fbcommon.h"
#include "foundation/fbopens.h"
#include "foundation/fbput.h"
#include "foundation/fbread.h"
#include "foundation/fbwrite.h"
#include "foundation/rw_seq.h"
#include "foundation/tvrerr.h"
#include "fuzz/fbvalues.h"
#include "fuzz/fuzzkit.h"

namespace {

// Puts the input bytes into one workzone file and runs it through two read passes with an update
// between them. Each pass opens the file by its path and closes its unit before the next begins,
// so the second read meets the records that the update changed or appended. The seeds use the same
// file name, and each sample is closed before its bytes are fetched.
const char* const kFile = "f.bin";

void read_all(const std::string& path) {
  int unit = 0, st = 0;
  const int mode = 1;
  fbopens(&unit, path.c_str(), static_cast<int>(path.size()), &mode, &st);
  if (st) return;
  for (int k = 0; k < 300; ++k) {
    fbread(&unit, &st);
    // Only these two statuses end the loop early; after another failure the values are still
    // taken, and 300 records is the cap.
    if (st == WF_EOF || st == WF_READ) break;
    fuzzkit::take_values(unit);
  }
  fbclose(unit);
}

void update(const std::string& path) {
  int unit = 0, st = 0;
  const int mode = 3;
  fbopens(&unit, path.c_str(), static_cast<int>(path.size()), &mode, &st);
  if (st) return;
  int result = 0;
  for (int n : {1, 2, 7}) {
    // The status of each seek goes to s2 and is not looked at, so fb_length also runs for a record
    // number the file lacks, such as 7 in a file of three.
    int s2 = 0;
    fb_seek(&unit, &n, &s2);
    fb_length(&unit, &n, &result);
  }
  fb_seek_end(&unit, &st);
  // A whole typed record appended, and the first record read back typed.
  char flag = ' ', c1 = 'A', c2 = 'B';
  const char text[] = "text\x01\x01";
  int n = 0;
  st = 0;
  // The format covers four arguments: 001C takes flag, 002C takes c1 and c2, and 001S takes the
  // text.
  fb_write_typed(&unit, &n, "001C 002C 001S ", &st, &flag, &c1, &c2, text);
  char rtext[260] = {};
  int one = 1;
  st = 0;
  fb_read_typed(&unit, &one, "001C 002C 001S ", &st, &flag, &c1, &c2, rtext);
  // A record of single values.
  fbnew(&unit, &st);
  const float r = 1.5f;
  const std::int32_t i = 7;
  fbputr(&r);
  fbputi(&i);
  fbputs("abc", 3);
  fbclose(unit);
}

}  // namespace

FUZZ_SEEDS(out) {
  const std::string path = fuzzkit::zone_file(kFile);
  int unit = 0, st = 0;
  const int create = 2;
  fbopens(&unit, path.c_str(), static_cast<int>(path.size()), &create, &st);
  for (int k = 0; k < 3; ++k) {
    fbnew(&unit, &st);
    const float r[3] = {1.0f, 2.5f, -3.0f};
    const int three = 3;
    fbputrn(&three, r);
    const std::int32_t i = k;
    fbputi(&i);
    const std::int16_t w = 300;
    fbputw(&w);
    const double d = 1e100;
    fbputd(&d);
    fbputc("Z", 1);
    const std::int32_t l = 1;
    fbputl(&l);
    fbputs("a text", 6);
  }
  fbclose(unit);
  out.add(fuzzkit::get(kFile));
  // Workzone-style records: flag, code, value (a text with its padding).
  unit = 0;
  fbopens(&unit, path.c_str(), static_cast<int>(path.size()), &create, &st);
  for (const char* t : {"first\x01\x01\x01", "second"}) {
    char flag = ' ', c1 = 'P', c2 = 'J';
    int n = 0;
    fb_write_typed(&unit, &n, "001C 002C 001S ", &st, &flag, &c1, &c2, t);
  }
  fbclose(unit);
  out.add(fuzzkit::get(kFile));
  // A file without records.
  unit = 0;
  fbopens(&unit, path.c_str(), static_cast<int>(path.size()), &create, &st);
  fbclose(unit);
  out.add(fuzzkit::get(kFile));
}

FUZZ_INPUT(data, size) {
  // The length is passed along with the pointer, so zero bytes inside the input reach the file.
  fuzzkit::put(kFile, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string path = fuzzkit::zone_file(kFile);
  FUZZ_GUARDED({
    read_all(path);
    update(path);
    read_all(path);
  });
}
