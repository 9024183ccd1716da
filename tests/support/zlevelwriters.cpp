/*
 * Builds the input files in memory and writes each one whole through write_file; set_run_direction
 * instead patches a file that already exists, so it has to run after that file's writer.
 */
#include "tests/support/zlevelwriters.h"

#include <cstdio>
#include <cstring>

#include "tests/support/files.h"
#include "tests/support/numericwriters.h"

namespace zlevelwriters {

namespace {

std::string record(float x, float y, float z, std::int32_t w) {
  std::string r = tvrtest::reals({x, y, z});
  char b[4];
  std::memcpy(b, &w, 4);
  return r + std::string(b, 4);
}

}  // namespace

void write_dz(const std::string& path, float header_word, const std::vector<DzLevel>& levels, bool last_closed) {
  std::vector<std::string> recs = {tvrtest::reals({header_word}) + tvrtest::ints({0})};
  for (size_t l = 0; l < levels.size(); ++l) {
    for (const DzPoint& p : levels[l]) recs.push_back(record(p.x, p.y, p.z, p.kind));
    // Two levels with last_closed false give one end record, after the first level.
    if (last_closed || l + 1 < levels.size()) recs.push_back(record(100000.0f, 0, 0, 0));
  }
  tvrtest::write_file(path, tvrtest::unf_file(recs));
}

void write_ints(const std::string& path, const std::vector<int>& values) {
  std::string text;
  for (int v : values) {
    char line[32];
    std::snprintf(line, sizeof line, " %11d\r\n", v);
    text += line;
  }
  tvrtest::write_file(path, text);
}

}  // namespace zlevelwriters

namespace zlevelwriters {

void set_run_direction(const std::string& path, float direction) {
  std::string s = tvrtest::read_file(path);
  // The file marker byte, the header record's length byte, then its words.
  if (s.size() < 10) return;
  // Offset 6 is the marker byte, the length byte and the first 4-byte word (1 + 1 + 4); the new
  // word ends at offset 9, hence the minimum size of 10.
  std::memcpy(&s[6], &direction, 4);
  tvrtest::write_file(path, s);
}

}  // namespace zlevelwriters
