// The sample workzone generator: from a triangulated part, a consistent
// roughing workzone (the tool parameter set, the part database and model,
// the tool path's view and drilling-point files, and the three level
// streams: part contours, clearing rings and remaining stock).
//
//   workzonegen::Options opt;
//   opt.levels = 50;
//   workzonegen::Workzone wz;
//   std::string error;
//   if (workzonegen::build(tris, opt, wz, error) && workzonegen::write(tris, wz, opt, error)) ...
//
// The triangles come from an STL file (stlpart::read_file) or from facets
// (stlpart::from_facets(modelwriter::wavy_part(200, 220, 200))).
//
// Every loop is a path of the tool's centre, closed, started at its lowest,
// then leftmost, point. Part loops and stock outlines have the part on their
// left (the tool-centre region or the stock on their right); clearing rings
// run the other way, with the tool-centre region (the side still to clear)
// on their left.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/slicer.h"
#include "tests/support/stlpart.h"
#include "tests/support/streamwriter.h"

namespace workzonegen {

struct Options {
  std::vector<std::pair<int, float>> sets;  // item number, value (after the defaults)
  float dz = 0;       // > 0: item 11, the distance between levels
  int levels = 0;     // > 0: that many levels evenly spaced down to the bottom
  float cell = 0;     // > 0: the grid's cell size, else the tool radius / 20
  float margin = 0;   // stock beyond the part's XY box
  bool stock = true;  // false: the stock stream holds levels without contours
  bool big_endian = false;
};

struct Level {
  float z = 0;
  std::vector<slicer::Loop> part;   // contour stream
  std::vector<slicer::Loop> rings;  // plans stream
  std::vector<slicer::Loop> stock;  // stock stream
};

struct Workzone {
  std::vector<float> items;  // the tool parameter set, items 1 to 140
  int facets = 0;
  float part_box[6] = {};   // x low, x high, y low, y high, z low, z high
  float stock_box[4] = {};  // x low, x high, y low, y high
  float top = 0, bottom = 0;
  float drill_x = 0, drill_y = 0;
  slicer::Grid grid;
  std::vector<Level> levels;
};

// Largest grid side accepted.
constexpr int max_cells = 4000;

// The default tool parameter set (items 1 to 140).
std::vector<float> default_items();

// Computes the workzone's geometry; false with a message on bad input
// (no triangles, an item out of range, a grid too large).
bool build(const std::vector<stlpart::Triangle>& tris, const Options& opt, Workzone& wz,
           std::string& error);

// The records of one stream: 0 contour.bin, 1 plans.bin, 2 matiere.bin.
enum Stream { part_stream = 0, plans_stream = 1, stock_stream = 2 };
std::vector<streamwriter::Record> records(const Workzone& wz, Stream which);

// Writes the files into the workzone ($TVRZONE) and its temporary
// directory ($TMP); false with a message on a write failure.
bool write(const std::vector<stlpart::Triangle>& tris, const Workzone& wz, const Options& opt,
           std::string& error);

// The summary line (without a line end) for the workzone directory name.
std::string summary(const Workzone& wz, const std::string& zone);

// The 3-D contour tool path of the workzone, for the relinker: every part
// loop of every level as a closed contour at the level's height (a rapid
// above its start at the clearance height, an approach onto its start, cut
// records), levels from the top down, in the tool path file outil<N>.res
// (N item 2) through crfres and ecores; and the tool path's safety value
// (the part's top + items 18 and 20, through ecrzma). The parameter set
// needs item 47 = 3 for the relinker to work on it (Options::sets).
// Returns false with a message on a write failure; count receives the
// number of contours written.
bool write_contour_path(const Workzone& wz, int& count, std::string& error);

}  // namespace workzonegen
