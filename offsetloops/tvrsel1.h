// Selection of the curves of the first level, $TMP/c0, into those inside
// and those outside the limit contours of $TMP/mini.tmp.
//
// tvrsel1() writes the inside pieces to $TMP/inter.tmp and the outside
// pieces to $TMP/exter.tmp, unformatted sequential files of four-word
// records (x, y, z reals, c int32):
//   (99999, 99999, 99999, 9999)      first record
//   (x, y, z, c) ...                 one per point of a piece: z the z of the
//                                    last point read from c0, c the counter
//                                    of $TMP/compt.tmp (0 without it)
//   (99999, 99999, 99999, 9999)      after each piece
// With $TMP/limprj.tmp each curve is first cut where it crosses a limit
// contour. A piece is inside when enough of its sample points fall between
// an odd and the following even crossing of a vertical and a horizontal
// scan line with the limit contours. compt.tmp (when present) is advanced
// to c + 1 (two list-directed records). When no piece is inside,
// $TMP/tvrnbc.tmp is deleted. An empty or missing c0 gives inter.tmp with
// its first record only and no exter.tmp.
//
// mini.tmp: an unformatted sequential file, an extra one-word record first
// when $TMP/tvrmin.tmp exists, a header record, then records of at least two
// reals (x, y); a record with x >= 99998 ends a contour, and so does the end
// of the file for a last contour without its separator.
//
// Called by chainage() with $TMP/tvrnbc.tmp, and by the main program in its
// selection mode. It puts its version line into the program identity and
// neither starts nor ends the error protocol. A full table is an error
// report 100 ("TABLEAU cont": a piece of more than 200000 points; "TABLEAU
// contdi x,y,z": more than 100000 limit points).
//
// The other routines are its steps, declared for tests; they work on the
// limit contours and counters of the current selection (SelState).
#pragma once

#include <span>
#include <vector>

constexpr int SEL_PIECE_MAX = 200000;   // points of one curve piece
constexpr int SEL_LIMIT_MAX = 100000;   // limit contour points

struct XY {
  float x = 0, y = 0;
  bool operator==(const XY&) const = default;
};

// A crossing of a curve segment with a limit contour.
struct Crossing {
  float x = 0, y = 0;
  int contour = 0;
};

// The limit contours: points with their contour numbers (1, 2, ...), and
// ends[k] the index (from 1) of the last point of contour k (ends[0] = 0).
struct Limits {
  std::vector<XY> pts;
  std::vector<int> num;
  std::vector<int> ends{0};
  int contours() const { return static_cast<int>(ends.size()) - 1; }
};

// The whole selection.
void tvrsel1();

// The state of one selection run (one call of tvrsel1).
struct SelState {
  Limits lim;
  int inside = 0, outside = 0;
  int counter = 0;         // c of compt.tmp
  int inter_unit = -1, exter_unit = -1;
};
SelState& sel_state();

// Creates the outputs (only inter.tmp when empty), reads the limit
// contours and advances compt.tmp.
void selini(bool empty);
// Deletes $TMP/tvrnbc.tmp when nothing was inside; closes the outputs.
void selfin();
// Classifies the piece (n >= 1 points) and writes it with z.
void classe(std::span<const XY> piece, float z);
// Number of votes of the piece's samples and the threshold it must reach.
void votes(std::span<const XY> piece, int& count, int& threshold);

// Crossings of the scan line x = v (mode 1: y values) or y = v (mode 2: x
// values) with every closed limit contour, sorted, values within 0.0005 of
// the next one dropped.
std::vector<float> coupes(const Limits& lim, int mode, float v);
// Crossing of the segment (a1, b1)-(a2, b2) with the line a = v (a the scan
// coordinate); ends within 0.001 of the line count as lying just above it.
void croise(float a1, float b1, float a2, float b2, float v, float& b, bool& found);
// Crossings of the curve segment q-p with every limit contour segment.
std::vector<Crossing> intlim(XY q, XY p, const Limits& lim);
// Intersection of the segments a1-a2 and b1-b2 in XY.
void intsg2(bool& found, XY a1, XY a2, XY b1, XY b2, float& x, float& y);
// Order of the crossings along the segment from q: first, last and step.
void ordint(std::span<const Crossing> c, XY q, int& first, int& last, int& step);
// Sample points of the segment s-e at spacing h (z taken as 0).
std::vector<XY> subdiv(XY s, XY e, float h);
