// Chaining of the curves of one level.
//
// A tracing leaves the curves of a level in the curve file "$TMP/c" + level
// (level = the counter of $TMP/indice.dat minus 1) as loose pieces: for
// every start point two half-curves, one per direction, each closed by a
// separator (99999, 99999, +-1). chainage() joins the two halves of every
// piece, thins it by three simplification passes, links the pieces end to
// end into chains and rewrites the same file:
//
//   header (h, 0, 0)             h: the first header word of the input, as read
//   (99999, 99999, 99999)        leading separator
//   chain points ...
//   (99999, 99999, o)            o: orientation (+1 / -1) of the chain's last piece
//   ...
//
// Then, when $TMP/tvrnbc.tmp exists, it runs the curve selection (tvrsel1),
// and when $TMP/courbe90.tmp exists it reorders the rewritten file
// nearest-first (ordonne). It reads the trace step d (first value of
// $TMP/opt01) and the tolerance and span of the first and second passes
// ($TMP/dmax.dat, one list-directed record: a real and an integer).
//
// Callers (the main program and the tracings) only call chainage(): it
// puts its version line into the program identity, starts the error
// protocol (trtdeb mode 0; only the first start of a process acts) and
// ends it (trtfin). A full table is an error report 100 that stops the run
// (texts "procedure section variable sec", "procedure lecture variable c",
// "procedure lecture variable debut", "procedure lecture variable cont",
// "procedure tri variable pointeur").
//
// The other routines are the steps of chainage(), declared for tests.
// Piece store indices and piece numbers count from 1 as in the files'
// descriptions; point i of the store is pts[3(i-1)..3(i-1)+2].
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Capacities of the chaining tables (their error texts are above).
constexpr int CHAIN_RUN_MAX = 100000;     // points of one piece (work run, scratch file)
constexpr int CHAIN_STORE_MAX = 200000;   // points of the piece store
constexpr int CHAIN_PIECES_MAX = 10000;   // pieces
constexpr int CHAIN_POINTERS_MAX = 10000; // pointer entries of one chain

// Work run: one joined piece while it is simplified; point i is
// (x[i-1], y[i-1], z[i-1]).
struct WorkRun {
  std::vector<float> x, y, z;
};

// The piece store of one chaining step, reused by ordonne.
struct PieceStore {
  std::vector<float> pts;    // points, 3 reals each, from index 1 without gaps
  std::vector<int> debut;    // per piece: start index
  std::vector<int> fin;      // per piece: end index (inclusive)
  std::vector<int> sign;     // per piece: sign of its first separator (+1 / -1)
  std::vector<bool> libre;   // per piece: not yet put into a chain
  int count = 0;             // number of pieces
  std::int32_t header = 0;   // first word of the input header, as its 4 bytes

  const float* point(int i) const { return &pts[3 * static_cast<std::size_t>(i - 1)]; }
};

// The whole step.
void chainage();

// Reads, joins, simplifies and stores every piece of the level's curve file.
void lecpieces(PieceStore& store);

// Reads one piece from unit 10 into the direct-access scratch file name
// (unit 7, 16-byte records, record k = point k), which stays connected.
// h: points before the first separator; t: all points; end: the file ended;
// sign: the first separator's z truncated (+1 when no separator was seen).
// A piece that the end of the file cuts short is its points alone when no
// separator was seen, else its second half is what followed the separator.
void litpiece(const std::string& scratch, int& h, int& t, bool& end, int& sign);

// One simplification pass on points 1..m of the run (m updated): a sliding
// chord from the last kept point that keeps the point before the first
// candidate for which an intermediate point lies farther than tol from the
// chord's line, either x exceeds 90000, or the index span exceeds maxspan.
// The first and last points are always kept.
void simpli(WorkRun& run, int& m, float tol, int maxspan);

// 3-D distance from p to the infinite line through a and c (to a when a and
// c coincide).
float dislig(const float* p, const float* a, const float* c);

// Chains the free pieces and rewrites the level's curve file.
void tri(PieceStore& store);

// Nearest free piece whose start or end lies within the joining radius
// (squared XY distance below joint) of e and below 9999 in squared 3-D
// distance; ties keep the earlier piece and its start. The piece found is
// marked used; entry/exit are its indices in the direction of entry.
void proche(const float* e, PieceStore& store, float joint, int& entry, int& exit, bool& found);

// Writes one chain (pointer list of pairs entry, exit; split the 1-based
// position of the first pair of the second direction, 0 when never turned)
// to unit 15, its closing point when due, and its separator.
void ecrchaine(const PieceStore& store, std::span<const int> list, int split, float joint);

// Orientation of the store points a..b (step +1 or -1): +1 for two or three
// points, else from the first three points (sens3).
float sensp(int a, int b, const PieceStore& store);
// +1 when the turn p1 -> p2 -> p3 is to the left in XY, else -1.
float sens3(const float* p1, const float* p2, const float* p3);

// Reloads the rewritten curve file and writes it again nearest-first:
// header (2, 0), then each section and a plain separator.
void ordonne(PieceStore& store);

// Point i of the work run into p (kept for completeness; nothing calls it).
void ptrun(float* p, const WorkRun& run, int i);
