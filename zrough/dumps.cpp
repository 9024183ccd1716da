// Level dumps and the c.res reader.

#include "zrough/dumps.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "zrough/links.h"
#include "zrough/nurbsbin.h"
#include "zrough/nurbslib.h"

namespace {

// Writes levels as tool path text records and rebuilds a level from c.res. The writers differ in
// file name, height and code, but all pass their contours through dump_contour, which flattens
// each curve and closes the contour with a separator record. One colour position is shared by all
// dumps of the process, so the colours in o1.res depend on what was dumped before. The reader
// joins successive points by two-point curves, so a dumped cubic would come back as straight
// segments.
constexpr float kDumpTolerance = 0.01f;
constexpr float kSeparator = 99999.0f;
constexpr int kSeparatorCode = 9999;
constexpr int kPlainCode = -1003;

int& colour_position() {
  static int pos = 0;
  return pos;
}

enum class Coding { colour, plain };

// Writes one contour's curves (every flattened point) and its separator.
void dump_contour(NbStream* f, const Contour& ct, float z, Coding coding,
                  std::vector<Point3>& cp, std::vector<Point3>& pts) {
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    // Taken before the empty test, so a curve without points still uses up a colour.
    const int colour = next_dump_colour();
    const int code = coding == Coding::colour ? colour : kPlainCode;
    const int n = cv.count();
    if (n == 0) continue;
    cp.clear();
    for (int i = 0; i < n; ++i) cp.emplace_back(cv.item(i).x(), cv.item(i).y(), z);
    if (n == 1) {
      pts.assign(1, cp[0]);
    } else {
      bez_polyline(n - 1, cp.data(), pts, kDumpTolerance);
    }
    for (const Point3& p : pts) write_record_line(f, p.x, p.y, z, code);
  }
  write_record_line(f, kSeparator, kSeparator, kSeparator, kSeparatorCode);
}

std::unique_ptr<NbStream> open_dump(const char* name, const char* announced) {
  std::printf("\n STOCKAGE DU NIVEAU DANS LE FICHIER %s : \n", announced);
  // Flushed here so that the line is out before a failed open can end the program.
  std::fflush(stdout);
  std::unique_ptr<NbStream> f = open_stream(name, "w");
  stream_printf(f.get(), "%10.3f%10d%10d%6d\n", 5.0, 0, 0, 0);
  return f;
}

}  // namespace

int next_dump_colour() {
  int& pos = colour_position();
  // From 0 the positions run 1, 2, 3, 4, 0, so the fourth curve gets -1003, the same code as a
  // plain dump.
  pos = pos >= 4 ? 0 : pos + 1;
  return DUMP_COLOURS[pos];
}

int dump_colour_position() { return colour_position(); }

void reset_dump_colour() { colour_position() = 0; }

void write_level_o1(Level& lv) {
  std::unique_ptr<NbStream> f = open_dump("o1.res", "o1.res");
  std::vector<Point3> cp, pts;
  for (int i = 0; i < lv.count(); ++i) dump_contour(f.get(), lv.item(i), lv.z(), Coding::colour, cp, pts);
  nbclose(f.get());
}

void write_level_o3(Level& lv, int last, const int* order) {
  std::unique_ptr<NbStream> f = open_dump("o3.res", "o3.res");
  std::vector<Point3> cp, pts;
  if (order != nullptr) {
    for (int i = 0; i <= last; ++i) {
      const Contour* ct = lv.at(order[i]);
      if (ct != nullptr) dump_contour(f.get(), *ct, 30.0f, Coding::plain, cp, pts);
    }
  }
  nbclose(f.get());
}

void write_level_c2d(Level& lv) {
  std::unique_ptr<NbStream> f = open_dump("c2d.res", "o1.res");
  std::vector<Point3> cp, pts;
  for (int i = 0; i < lv.count(); ++i) dump_contour(f.get(), lv.item(i), lv.z(), Coding::plain, cp, pts);
  nbclose(f.get());
}

int read_level_c(Level& lv) {
  std::FILE* fp = std::fopen("c.res", "r");
  if (fp == nullptr) return -1;

  // Saved first because clear resets all three to their defaults.
  const float z = lv.z();
  const int type = lv.geometry_type();
  float dx = 0.0f, dy = 0.0f;
  lv.drill_point(dx, dy);
  lv.clear();
  lv.set_z(z);
  lv.set_geometry_type(type);
  lv.set_drill_point(dx, dy);

  int appended = 0;
  Contour ct;
  auto flush = [&]() {
    if (ct.count() > 0) {
      lv.append(ct);
      ++appended;
    }
    // A new Contour has status 1 and tolerances 0.1; clear would leave them at 0.
    ct = Contour();
  };

  float hv = 0.0f;
  int h1 = 0, h2 = 0, h3 = 0;
  if (std::fscanf(fp, "%f %d %d %d", &hv, &h1, &h2, &h3) == 4) {
    bool have_prev = false;  // a record of the contour in hand
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    float x = 0.0f, y = 0.0f, zr = 0.0f;
    int code = 0;
    while (std::fscanf(fp, "%f %f %f %d", &x, &y, &zr, &code) == 4) {
      if (x >= kSeparator) {
        flush();
        have_prev = false;
        continue;
      }
      // Repeated points add no curve: x values 0, 10, 10, 20 on one line give two curves, 0 to 10
      // and 10 to 20.
      if (have_prev && (x != px || y != py || zr != pz)) {
        Curve cv;
        cv.append(PointNode(px, py)).append(PointNode(x, y));
        ct.append(cv);
      }
      px = x;
      py = y;
      pz = zr;
      have_prev = true;
    }
  }
  flush();
  std::fclose(fp);
  return appended;
}
