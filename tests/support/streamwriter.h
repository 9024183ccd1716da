// Level streams for tests: records of the nine codes, written little-endian
// through the engine's own record writer or laid out big-endian by hand, and
// the contour records of a polygon.
//
//   using namespace streamwriter;
//   write_stream(path, {n(12.5f, 3), b(1, 2), c(0, 2), d(4), p(0, 0), p(10, 0), f(0.05f), e()});
#pragma once

#include <string>
#include <vector>

namespace streamwriter {

struct Record {
  char code;
  float v1;
  float v2;
};

inline Record n(float z, int type) { return {'n', z, static_cast<float>(type)}; }
inline Record b(float x, float y) { return {'b', x, y}; }
inline Record c(int flag, int type) { return {'c', static_cast<float>(flag), static_cast<float>(type)}; }
inline Record d(int status) { return {'d', static_cast<float>(status), 0}; }
inline Record p(float x, float y) { return {'p', x, y}; }
inline Record m(int number) { return {'m', static_cast<float>(number), 0}; }
inline Record f(float tol) { return {'f', tol, 0}; }
inline Record r(int a, int b) { return {'r', static_cast<float>(a), static_cast<float>(b)}; }
inline Record e(float v = 0, int number = 0) { return {'e', v, static_cast<float>(number)}; }

// The records of one closed contour through the points (the first point
// repeated at the end), started by c(0, type) and ended by f(tol).
std::vector<Record> contour(const std::vector<std::pair<float, float>>& points, float tol,
                            int type = 0);
// Concatenation of record lists.
std::vector<Record> join(const std::vector<std::vector<Record>>& parts);

// Writes the stream (mark, then every record) through the engine's
// open_stream("w+b") and write_record; false when a record was refused.
bool write_stream(const std::string& path, const std::vector<Record>& records);

// The bytes of the same stream as a big-endian writer lays them out: the
// mark 00 00 01 00 and every value's bytes reversed.
std::string big_endian_bytes(const std::vector<Record>& records);

// Little-endian bytes of a 32-bit integer and of a single-precision real.
std::string le32(int v);
std::string lef32(float v);

}  // namespace streamwriter
