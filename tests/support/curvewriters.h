// Writers of the files the chaining and the curve selection read, made byte
// by byte from the file layouts: curve files as the tracings leave them
// (header (h, 0); per start point two halves, each closed by a separator
// (99999, 99999, +-1)), the control file dmax.dat, the limit contours of
// mini.tmp in both of their forms; and readers of what the two steps write
// (records of any length: offsetwriters::read_records).
//
//   curvewriters::write_curve_file(env.tmp_file("c0"), {{half_a, half_b, -1}});
//   curvewriters::write_dmax(env.tmp_file("dmax.dat"), 0.015f, 40);
//   auto chains = curvewriters::read_chains(env.tmp_file("c0"));
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/contourwriters.h"

namespace curvewriters {

using Rec3 = contourwriters::Rec3;
using Line = std::vector<Rec3>;

// One traced start point: the first half, the second half (both starting at
// the start point) and the orientation written into both separators.
struct Piece {
  Line first, second;
  float sign = 1.0f;
};

// The records of a piece: first half, separator, second half, separator.
std::vector<std::string> piece_records(const Piece& piece);
// A curve file: header (header word as a real, integer 0), then the pieces.
void write_curve_file(const std::string& path, const std::vector<Piece>& pieces, float header = 0.0f);
// A curve file from its record payloads as given (header included).
void write_payloads(const std::string& path, const std::vector<std::string>& payloads);
// One record of three reals.
std::string rec(float x, float y, float z);

// Straight run of n points from a, step (dx, dy, dz).
Line run(Rec3 a, int n, float dx, float dy, float dz = 0.0f);

// dmax.dat: the tolerance and the span (list-directed, CR LF). The counter
// and the markers: offsetwriters::write_counter, write_marker.
void write_dmax(const std::string& path, float tolerance, int span);

// mini.tmp as copied from c0: a header (0, 0) and each contour closed by a
// separator (unless the last one is left open); as written for a window:
// header of the three integers 2, 0, 0, then the five corners of the
// rectangle, no separator. With extra_word a one-word record comes first
// (the form tvrmin.tmp announces).
void write_mini_contours(const std::string& path, const std::vector<Line>& contours, bool extra_word = false,
                         bool close_last = true);
void write_mini_rectangle(const std::string& path, float xmin, float ymin, float xmax, float ymax,
                          bool extra_word = false);

// A payload of three reals (none for another length).
std::optional<Rec3> as_rec3(const std::string& payload);

// A record of inter.tmp / exter.tmp.
struct SelRec {
  float x = 0, y = 0, z = 0;
  int c = 0;
  bool operator==(const SelRec&) const = default;
};
std::optional<std::vector<SelRec>> read_sel_file(const std::string& path);
// The pieces of a selection output (records between separator records).
std::vector<std::vector<SelRec>> sel_pieces(const std::vector<SelRec>& records);

// Curves of a rewritten curve file: the records after the header split at
// separators (empty runs dropped), with each separator's z.
struct Chain {
  Line points;
  float z = 0;
};
std::optional<std::vector<Chain>> read_chains(const std::string& path);

}  // namespace curvewriters
