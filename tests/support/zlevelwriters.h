// Writers of the inputs of the offsetloops Z-level tracing and of the
// control files of the loop, made from their layouts byte by byte:
//   - dz.x / dz.y: unformatted sequential; a header record of two 4-byte
//     words, then per level records (x, y, z reals, int32 kind); a record
//     with x above 99999.0 (here 100000.0) ends each level;
//   - level.tmp and nb_c.tmp: list-directed integers, CR LF.
//
//   zlevelwriters::write_dz(env.tmp_file("dz.x"), 3.0f, {{{0, 0, 5, 0}, {1, 0, 5, 2}}});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zlevelwriters {

struct DzPoint {
  float x, y, z;
  std::int32_t kind;
};
using DzLevel = std::vector<DzPoint>;

// Levels each closed by an end record, except the last one when
// last_closed is false (the end of the file ends it).
void write_dz(const std::string& path, float header_word, const std::vector<DzLevel>& levels,
              bool last_closed = true);

// One list-directed integer per record.
void write_ints(const std::string& path, const std::vector<int>& values);

}  // namespace zlevelwriters

namespace zlevelwriters {

// Replaces the second header word of a section-run file written by xysweep
// (0) by the given run direction, as the first-level runs on lines of
// constant Y carry it (1.0).
void set_run_direction(const std::string& path, float direction);

}  // namespace zlevelwriters
