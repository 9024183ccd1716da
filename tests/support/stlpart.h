// Triangulated parts read from STL files, for the sample workzone generator.
//
// A file is binary when its size is exactly 84 + 50 x count (count: the
// little-endian 32-bit number after the 80-byte header), whatever its header
// says; any other file is read as text by the solid / facet / vertex
// grammar. Facets of zero area are dropped. The normals of the file are not
// kept: a triangle's orientation is its vertex order.
//
//   std::vector<stlpart::Triangle> tris;
//   stlpart::Status st = stlpart::read_file("samples/pocket.stl", tris);
#pragma once

#include <string>
#include <vector>

#include "tests/support/modelwriter.h"

namespace stlpart {

struct Vertex {
  float x = 0, y = 0, z = 0;
};

struct Triangle {
  Vertex v[3];
};

enum class Status {
  ok = 0,
  cannot_open,  // the file cannot be opened or read
  truncated,    // the data end inside a facet (or a binary count is short)
  bad_syntax,   // text that is not the grammar
};

// The text of a status, for messages.
const char* status_text(Status st);

// Parses the bytes of a file; on success out holds the triangles of
// non-zero area (in file order) and dropped (when given) the number of
// zero-area facets left out. On failure out is empty and line (when given)
// holds the line of a text file where reading stopped (0 for binary).
Status parse(const std::string& bytes, std::vector<Triangle>& out, int* dropped = nullptr,
             int* line = nullptr);
Status read_file(const std::string& path, std::vector<Triangle>& out, int* dropped = nullptr,
                 int* line = nullptr);

// True when the triangle's area is zero (within single precision).
bool zero_area(const Triangle& t);

// Text STL ("solid name" ... "endsolid name", LF line ends, normals from the
// vertex order, numbers in the C locale with 6 significant digits).
std::string ascii_text(const std::vector<Triangle>& tris, const std::string& name);
// Binary STL: the 80-byte header (the text, NUL-padded), the count, and
// 50 bytes per facet (normal, vertices, a zero attribute), little-endian.
std::string binary_bytes(const std::vector<Triangle>& tris, const std::string& header);

// The triangles of the facets (closed polygons, as modelwriter writes them,
// fanned from their first point), and the facets of triangles (one closed
// facet each, normal from the vertex order).
std::vector<Triangle> from_facets(const std::vector<modelwriter::Facet>& facets);
std::vector<modelwriter::Facet> to_facets(const std::vector<Triangle>& tris);

}  // namespace stlpart
