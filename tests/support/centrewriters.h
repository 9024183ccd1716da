// Writers of the inputs of the offsetloops centre step and a reader of its
// centre point files, made from the file layouts byte by byte:
//   - surf (s1 s2 s3), limpas.tmp (L), fenetre (four records), sec_max.dat:
//     list-directed text, CR LF;
//   - first-level run files outil803.res / outil804.res: a header (E, w2, 0)
//     whose second word is the run direction, then each run's vertices
//     between separators (the last separator may be left out);
//   - curve files c<n> and residu.tmp of the previous level;
//   - centre point files segx.res / segy.res: direct, 16-byte records,
//     record 1 the next free record, points in the first 12 bytes.
//
//   centrewriters::write_surf(env.tmp_file("surf"), 1, 1, 0.1f);
//   centrewriters::write_level_runs(env.tmp_file("outil803.res"), 1, 0, {{{5, 0, 0}, {5, 10, 0}}});
//   auto seg = centrewriters::read_centre_points(env.tmp_file("segx.res"));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/contourwriters.h"

namespace centrewriters {

using contourwriters::Rec3;
using Polyline = std::vector<Rec3>;

void write_surf(const std::string& path, float s1, float s2, float s3);
void write_limpas(const std::string& path, float limit);
void write_fenetre(const std::string& path, float xmin, float xmax, float ymin, float ymax);
void write_sec_max(const std::string& path, int n);

// A section-run file: header (e, w2, 0), then per run a separator and its
// vertices, and a closing separator unless closed is false.
void write_level_runs(const std::string& path, float e, float w2, const std::vector<Polyline>& runs,
                      bool closed = true);

// A curve file: header (word, integer 0), each curve's points and a
// separator (99999, 99999, +1).
void write_curves(const std::string& path, float word, const std::vector<Polyline>& curves);

// residu.tmp as the tracing writes it: header (2.0, 0), a separator, each
// point twice followed by a separator.
void write_residue(const std::string& path, const std::vector<Rec3>& points);

// A closed square curve from (x0, y0) with the given side, corners first
// and `per_side` points along each side (the first corner repeated last).
Polyline square(float x0, float y0, float side, int per_side);

// A centre point file: record 1 and the points of records 2 .. next - 1;
// none when the file is missing or its size is not a multiple of 16.
struct CentrePoints {
  std::int32_t next = 0;
  std::vector<Rec3> points;
  std::string bytes;
};
std::optional<CentrePoints> read_centre_points(const std::string& path);

// The bytes of a centre point file of those points (record 1 = count + 2).
std::string centre_points_bytes(const std::vector<Rec3>& points);

}  // namespace centrewriters
