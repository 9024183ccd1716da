// Writes a complete, consistent part surface database (basepart.bas and its
// companion files) into the workzone that TVRZONE names, through the
// database module's own writers, the way the part import program fills it.
//
//   partbuilder::Entity e;
//   e.display = {{0, 0, 0}, {10, 5, 2}};
//   e.faces.push_back(partbuilder::Face::grid(2, 1, {{0, 0, 0}, {1, 0, 0}}));
//   std::vector<int> numbers = partbuilder::write_part({e});
//
// Each entity gets its display list (basevisu.bas) and face list
// (baseface.bas) when they are not empty, and a basedim.bas box: the extent
// of its defined points, or an undefined box (first value 99999, which
// leaves the entity in state 2) when it has none. Every list file ends with
// a separator. The files are closed afterwards and the open mode is back to
// read (1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace partbuilder {

struct Point {
  float x = 0, y = 0, z = 0;
};

// One face of a face list: type 1 is a grid of `rows` rows of `per_row`
// points (row after row in `points`); any other type is a set of point runs.
struct Face {
  int type = 1;
  int per_row = 0;
  int rows = 0;
  std::vector<Point> points;
  std::vector<std::vector<Point>> runs;

  static Face grid(int per_row, int rows, std::vector<Point> points);
  static Face runs_of(int type, std::vector<std::vector<Point>> runs);
};

struct Entity {
  int type = 1;       // field 1
  int state = 1;      // field 3
  int attr4 = 0;      // field 4
  int group = 0;      // field 5 (group code: group number x 1000 + ...)
  int attr6 = 0;      // field 6
  float value7 = 0;   // field 7
  std::vector<Point> display;
  std::vector<Face> faces;
  bool write_box = true;
};

// Writes the entities (after whatever the database already holds) and
// returns their entity numbers.
std::vector<int> write_part(const std::vector<Entity>& entities);

// The records of a face list as the face list grammar lays them out, ended
// by the end record: what write_part appends for the faces.
std::vector<Point> face_records(const std::vector<Face>& faces);

// Bytes of files laid out by hand, for fixtures that do not go through the
// library's writers: little-endian values and a direct binary data file
// (160-byte header, descriptor text and NUL, zero 128-byte block, records
// of reals).
namespace raw {
std::string le32(std::int32_t v);
std::string f32(float v);
std::string reals(const std::vector<float>& values);
std::string direct_file(const std::string& desc, int reclen,
                        const std::vector<std::vector<float>>& records);
}  // namespace raw

}  // namespace partbuilder
