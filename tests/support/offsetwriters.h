// Writers of the tracing inputs of offsetloops and readers of what the
// tracing writes, made from the file layouts byte by byte:
//   - section-run files: header (E, w2, 0), then per run a separator, its
//     first point, its last point and a separator;
//   - border files: (x, y, z) records, no header (the caller sorts them);
//   - the level counter indice.dat (one list-directed integer, CR LF) and
//     the empty marker files;
//   - a reader of unformatted record files of any record lengths, and of
//     curve files (a header of two words, then point and separator records).
//
//   offsetwriters::write_runs(env.tmp_file("diff1.res"), 1.0f, {{4, -1, 1}}, true);
//   offsetwriters::write_counter(env.tmp_file("indice.dat"), 1);
//   auto c = offsetwriters::read_curve_file(env.tmp_file("c0"));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/contourwriters.h"

namespace offsetwriters {

using contourwriters::Rec3;
using contourwriters::SectionRun;

// A section-run file of the runs in the given direction (true: lines of
// constant X, points (line, from, 0) and (line, to, 0)).
void write_runs(const std::string& path, float e, const std::vector<SectionRun>& runs, bool constant_x,
                float w2 = 0.0f);
// Section-run records of those runs, without the header.
std::vector<Rec3> run_records(const std::vector<SectionRun>& runs, bool constant_x);

// A border file of the points as given.
void write_border(const std::string& path, const std::vector<Rec3>& points);

// indice.dat holding n: " " and n right-justified in 11 columns, CR LF.
void write_counter(const std::string& path, int n);

// An empty marker file.
void write_marker(const std::string& path);

// The record payloads of an unformatted sequential file; none when the file
// is missing or not in that form.
std::optional<std::vector<std::string>> read_records(const std::string& path);

// A curve file: its two header words (bits as stored) and the records after
// the header (each three reals).
struct CurveFile {
  std::uint32_t word1 = 0, word2 = 0;
  std::vector<Rec3> records;
};
std::optional<CurveFile> read_curve_file(const std::string& path);

// The bits of a float, for header words.
std::uint32_t bits(float v);

// The pieces of the records: each run of points closed by a separator, with
// the separator's z.
struct Piece {
  std::vector<Rec3> points;
  float orientation = 0;
};
std::vector<Piece> pieces_of(const std::vector<Rec3>& records);

}  // namespace offsetwriters
