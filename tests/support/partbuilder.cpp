/*
 * Turns plain descriptions of entities into a part database by driving the database module, and
 * separately lays out direct data files as bytes. For each entity, write_part creates the number
 * first, then stores the fields, the display list, the flattened faces and the box under that
 * number. The open mode and the list files belong to the module and are shared by the whole
 * process, so the calls must stay in the order open, fill, save, close. The functions in raw use
 * none of that state and only build strings.
 */
#include "tests/support/partbuilder.h"

#include <cstring>
#include <utility>

#include "partdata/basesurf.h"

namespace partbuilder {

Face Face::grid(int per_row, int rows, std::vector<Point> points) {
  Face f;
  f.type = 1;
  f.per_row = per_row;
  f.rows = rows;
  f.points = std::move(points);
  return f;
}

Face Face::runs_of(int type, std::vector<std::vector<Point>> runs) {
  Face f;
  f.type = type;
  f.runs = std::move(runs);
  return f;
}

// The face grid(2, 1, two points) gives (1, 0, 0), (2, 1, 0) and the two points. A face of runs
// gives its type, then each run as a count record and its points, then a zero count. Runs should
// not be empty, because the count record of an empty run is the same as the one that ends the
// face.
std::vector<Point> face_records(const std::vector<Face>& faces) {
  std::vector<Point> out;
  for (const Face& f : faces) {
    out.push_back({static_cast<float>(f.type), 0, 0});
    if (f.type == 1) {
      out.push_back({static_cast<float>(f.per_row), static_cast<float>(f.rows), 0});
      out.insert(out.end(), f.points.begin(), f.points.end());
    } else {
      for (const auto& run : f.runs) {
        out.push_back({static_cast<float>(run.size()), 0, 0});
        out.insert(out.end(), run.begin(), run.end());
      }
      out.push_back({0, 0, 0});
    }
  }
  out.push_back({BS_SEPARATOR, BS_SEPARATOR, BS_SEPARATOR});
  return out;
}

namespace {

void add(int kind, const Point& p) { bsladd(&kind, &p.x, &p.y, &p.z); }

// Looks at x and z only; y plays no part in whether a point counts as defined.
bool defined(const Point& p) { return p.x < BS_UNDEFINED && p.z < BS_UNDEFINED; }

// Keeps the box as minimum and maximum pairs: x in 0 and 1, y in 2 and 3, z in 4 and 5. The first
// defined point sets both ends of each pair, so the zeros the box starts with never count as a
// corner. For (0, 0, 0) and (10, 5, 2) the box is 0, 10, 0, 5, 0, 2.
void extend(float* box, bool* any, const Point& p) {
  if (!defined(p)) return;
  const float c[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    if (!*any || c[i] < box[2 * i]) box[2 * i] = c[i];
    if (!*any || c[i] > box[2 * i + 1]) box[2 * i + 1] = c[i];
  }
  *any = true;
}

}  // namespace

std::vector<int> write_part(const std::vector<Entity>& entities) {
  const int update = 3, read = 1;
  bsmode(&update);
  int st = 0;
  bslopen8(&st);
  bslopen11(&st);
  bslopen12(&st);
  std::vector<int> numbers;
  bool visu_used = false, face_used = false;
  for (const Entity& e : entities) {
    int n = 0;
    bsnew(&e.type, &n, &st);
    // The number is stored before the status is looked at, so the result has one element for each
    // entity, in the same order, even when bsnew reports an error and the entity is skipped.
    numbers.push_back(n);
    if (st != 0) continue;
    bsput3(&n, &e.state, &st);
    bsput4(&n, &e.attr4, &st);
    bsput5(&n, &e.group, &st);
    bsput6(&n, &e.attr6, &st);
    bsput7(&n, &e.value7, &st);
    float box[BS_NBOX] = {};
    bool any = false;
    if (!e.display.empty()) {
      bslnew8(&n, &st);
      for (const Point& p : e.display) {
        add(BS_VISU, p);
        extend(box, &any, p);
      }
      visu_used = true;
    }
    if (!e.faces.empty()) {
      bslnew11(&n, &st);
      std::vector<Point> recs = face_records(e.faces);
      recs.pop_back();  // the next list's separator (or the final one) ends it
      for (const Point& p : recs) add(BS_FACE, p);
      for (const Face& f : e.faces) {
        for (const Point& p : f.points) extend(box, &any, p);
        for (const auto& run : f.runs)
          for (const Point& p : run) extend(box, &any, p);
      }
      face_used = true;
    }
    if (e.write_box) {
      // No defined point was met, either because both lists are empty or because all their points
      // are undefined. The other five values stay 0.
      if (!any) box[0] = 99999.0f;
      bsdimput(&n, box, &st);
    }
  }
  // One closing separator per list file, added after the last entity and only where this call
  // wrote a list.
  const Point sep{BS_SEPARATOR, BS_SEPARATOR, BS_SEPARATOR};
  if (visu_used) add(BS_VISU, sep);
  if (face_used) add(BS_FACE, sep);
  bslsave8();
  bslsave11();
  bscloseall();
  bsmode(&read);
  return numbers;
}

}  // namespace partbuilder

namespace partbuilder::raw {

// The shifts work on the unsigned form, so negative values keep their bit pattern: -1 gives four
// FF bytes.
std::string le32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return s;
}

std::string f32(float v) {
  std::int32_t bits;
  std::memcpy(&bits, &v, 4);
  return le32(bits);
}

std::string reals(const std::vector<float>& values) {
  std::string s;
  for (float v : values) s += f32(v);
  return s;
}

// The values start and end are byte offsets: start is where the zero 128-byte block begins, end is
// the length of the file. With the descriptor "ab", reclen 12 and one record of three reals, start
// is 163 and end is 303. The record sizes are not checked, so each must hold reclen / 4 values for
// end to be right.
std::string direct_file(const std::string& desc, int reclen,
                        const std::vector<std::vector<float>>& records) {
  const int start = 160 + static_cast<int>(desc.size()) + 1;
  const int count = static_cast<int>(records.size());
  const int end = start + 128 + count * reclen;
  std::string s = "TLVR" + le32(-1) + le32(end) + le32(start) + le32(count) + le32(0);
  s += std::string(128, '\0');
  // The length 8 is given because the text holds zero bytes; without it the string would stop
  // after the second byte and move everything behind it.
  s += std::string("\x01\x01\x00\x01\x00\x00\x00\x00", 8);
  s += desc + std::string(1, '\0') + std::string(128, '\0');
  for (const auto& r : records) s += reals(r);
  return s;
}

}  // namespace partbuilder::raw
