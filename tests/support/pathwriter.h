// Inputs of the relinker made by the library's own writers: a 3-D contour
// tool path outil<N>.res (crfres, ecores), the current tool parameter set
// (ecrpar, in a workzone of length factor 1 and no gap), the tool path's
// safety value (ecrzma) and a part model that is one flat plane.
//
//   TestEnv env(TVR_SOURCE_DIR "/install");
//   pathwriter::write_set({{2, 7}, {3, 1}, {20, 2}, {47, 3}});
//   pathwriter::write_safety(7, 20);
//   pathwriter::write_plane(0, -1000, 1000);
//   std::vector<pathwriter::Rec> recs;
//   pathwriter::add_ring(recs, pathwriter::square(0, 0, 10, 1));
//   pathwriter::write_path(7, recs);
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pathwriter {

constexpr int rapid = -1001;
constexpr int approach = -1002;
constexpr int cut = -1003;
constexpr int marker = -1004;

struct Rec {
  float x = 0, y = 0, z = 0;
  int code = 0;
};

struct P {
  float x = 0, y = 0, z = 0;
};

// The tool parameter set: item 1 = 1, the given items, every other item 0.
// Also sets the workzone's length factor to 1 and its gap to 0. False when
// a file cannot be written.
bool write_set(const std::vector<std::pair<int, float>>& items);

// The safety value of tool path n. False when it cannot be written.
bool write_safety(int n, float z);

// The part model: one horizontal facet at height z over the square
// [lo, hi]^2, in an active entity. False when it cannot be written.
bool write_plane(float z, float lo, float hi);

// The part model: a pit, the floor z = 0 over [-hole, hole]^2 in a top
// z = height out to [-outer, outer]^2 (the top as four rectangles, no walls).
bool write_pit(float hole, float height, float outer);

// The tool path file of tool path n: the header (dimension, 0, 0, 0) and
// the records.
void write_path(int n, const std::vector<Rec>& recs, float dim = 1.0f);

// The name of the tool path file of tool path n.
std::string path_name(int n);

// Records of a contour as a contour tool path carries it: a rapid above its
// first point at height top, an approach record on it, cut records for the
// others. A ring gets its first point again at its end.
void add_open(std::vector<Rec>& recs, const std::vector<P>& pts, float top = 30.0f);
void add_ring(std::vector<Rec>& recs, const std::vector<P>& pts, float top = 30.0f);

// The four corners of the square of side a from (x, y), counter-clockwise,
// at height z (not closed).
std::vector<P> square(float x, float y, float a, float z);

// One record as ecores lays it out ("(3F10.3,I6)" or with 2 decimals for
// markers and undefined positions), with CR LF: the golden line form.
std::string line(float x, float y, float z, int code);

}  // namespace pathwriter
