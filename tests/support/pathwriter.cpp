// Inputs of the relinker made by the library's own writers.

#include "tests/support/pathwriter.h"

#include <cstdio>
#include <cstring>

#include "foundation/charfuns.h"
#include "foundation/fichfuns.h"
#include "foundation/zone.h"
#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/liunite.h"
#include "partdata/outildat.h"
#include "partdata/outilres.h"
#include "partdata/zsecu.h"
#include "recio/recio.h"
#include "tests/support/modelwriter.h"
#include "tests/support/partbuilder.h"
#include "tests/support/unitone.h"

namespace pathwriter {

// Item numbers count from 1 and go to index i - 1. Numbers outside 1 to the count given by dimpar
// are skipped without an error, a repeated item keeps its last value, and an explicit item 1
// replaces the default of 1.
bool write_set(const std::vector<std::pair<int, float>>& items) {
  if (!tvrtest::unit_length_one()) return false;
  int nitems = 0, lablen = 0;
  dimpar(&nitems, &lablen);
  std::vector<float> values(static_cast<std::size_t>(nitems), 0.0f);
  values[0] = 1.0f;
  for (const auto& [i, v] : items) {
    if (i >= 1 && i <= nitems) values[static_cast<std::size_t>(i - 1)] = v;
  }
  // The labels are one block of nitems fixed-width fields of lablen blanks, with no terminating
  // zeros.
  std::vector<char> labels(static_cast<std::size_t>(nitems) * static_cast<std::size_t>(lablen), ' ');
  return ecrpar(values.data(), labels.data(), lablen) == 0;
}

// found starts at 0, so the result is true only if ecrzma sets it to 1.
bool write_safety(int n, float z) {
  int found = 0;
  ecrzma(&n, &z, &found);
  return found == 1;
}

bool write_plane(float z, float lo, float hi) {
  bs_reset();
  libbase_reset();
  const std::vector<int> ents = modelwriter::write_entities(1);
  bs_reset();
  if (ents.size() != 1) return false;
  modelwriter::Group g;
  g.entity = ents[0];
  g.facets.push_back(modelwriter::facet({{lo, lo, z}, {hi, lo, z}, {hi, hi, z}, {lo, hi, z}}));
  return modelwriter::write_model({g}) == 0;
}

// The top is tiled without overlap: two strips over the full width beyond the hole in y, and two
// shorter ones beside it. With hole 5 and outer 20 the strips cover y from 5 to 20 and from -20 to
// -5, and the side pieces cover x from -20 to -5 and from 5 to 20 for y within 5 of zero. This
// needs 0 < hole < outer, or the rectangles turn inside out.
bool write_pit(float hole, float height, float outer) {
  bs_reset();
  libbase_reset();
  const std::vector<int> ents = modelwriter::write_entities(1);
  bs_reset();
  if (ents.size() != 1) return false;
  auto rect = [](float x0, float x1, float y0, float y1, float z) {
    return modelwriter::facet({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
  };
  modelwriter::Group g;
  g.entity = ents[0];
  const float h = hole, o = outer, t = height;
  g.facets = {rect(-h, h, -h, h, 0), rect(-o, o, h, o, t), rect(-o, o, -o, -h, t), rect(-o, -h, -h, h, t),
              rect(h, o, -h, h, t)};
  return modelwriter::write_model({g}) == 0;
}

// The name comes back in a fixed-width buffer with its end marked by blanks, not by a terminating
// zero, so the length is found by stepping back over the blanks.
std::string path_name(int n) {
  char name[256];
  outfil(&n, name, sizeof name, ".res", 4);
  int len = sizeof name;
  while (len > 0 && name[len - 1] == ' ') --len;
  return std::string(name, static_cast<std::size_t>(len));
}

// The unit is taken and closed within this call, so the file is complete when it returns and can
// be opened by the code under test.
void write_path(int n, const std::vector<Rec>& recs, float dim) {
  const int unit = lunfre();
  const int zero = 0;
  const std::string name = path_name(n);
  crfres(&unit, name.c_str(), static_cast<int>(name.size()), &zero, &dim);
  for (const Rec& r : recs) ecores(&unit, &r.x, &r.y, &r.z, &r.code);
  recio::close(unit, recio::Disposition::Keep, recio::OnFail::Stop);
}

// An empty list adds nothing, and a single point adds a rapid and an approach but no cut. The
// first point is used for both of those records, which is why the cuts start at index 1.
void add_open(std::vector<Rec>& recs, const std::vector<P>& pts, float top) {
  if (pts.empty()) return;
  recs.push_back({pts[0].x, pts[0].y, top, rapid});
  recs.push_back({pts[0].x, pts[0].y, pts[0].z, approach});
  for (std::size_t i = 1; i < pts.size(); ++i) recs.push_back({pts[i].x, pts[i].y, pts[i].z, cut});
}

// Closes a copy, so the caller's points stay as they were. The four corners of a square give six
// records: a rapid, an approach and four cuts, the last one back on the first corner.
void add_ring(std::vector<Rec>& recs, const std::vector<P>& pts, float top) {
  std::vector<P> closed = pts;
  if (!pts.empty()) closed.push_back(pts[0]);
  add_open(recs, closed, top);
}

std::vector<P> square(float x, float y, float a, float z) {
  return {{x, y, z}, {x + a, y, z}, {x + a, y + a, z}, {x, y + a, z}};
}

// One coordinate out of range switches all three to two decimals, since the format is chosen per
// line. With z = 99999 even x = 1 is written as 1.00. Only z has an upper limit, and a value of
// exactly -10000 already counts as out of range.
std::string line(float x, float y, float z, int code) {
  const bool fine = z < 90000.0f && z > -10000.0f && y > -10000.0f && x > -10000.0f;
  char buf[96];
  std::snprintf(buf, sizeof buf, fine ? "%10.3f%10.3f%10.3f%6d\r\n" : "%10.2f%10.2f%10.2f%6d\r\n",
                static_cast<double>(x), static_cast<double>(y), static_cast<double>(z), code);
  return buf;
}

}  // namespace pathwriter
