// Link moves between passes.

#include "zrough/links.h"

#include <cmath>
#include <vector>

#include "partdata/outbase.h"
#include "zrough/planegeo.h"

namespace {

constexpr float kUndefined = 9999.0f;  // a part height beyond this is none
constexpr float kCoincide = 0.01f;     // per coordinate, within a sub-level
constexpr int kMinProfile = 4000;      // samples the profile buffer starts with

// Profile samples along a link, kept between calls; grows for long links.
std::vector<float>& profile_buffer() {
  static std::vector<float> buf(static_cast<size_t>(kMinProfile) * 3);
  return buf;
}

// Samples a profile of the segment at step 1 holds: pieces of at most 100
// (np of them), each of trunc(L / np) + 1 intervals, plus the end point; a
// margin covers the rounding of the query's own arithmetic.
int profile_capacity(float length) {
  const double l = std::isfinite(length) ? static_cast<double>(length) : 0.0;
  const double np = std::floor(l / 100.0) + 1.0;
  const double need = np * (std::floor(l / np) + 2.0) + 16.0;
  if (need > 5.0e8) return 0;  // no profile for a link beyond any part
  return static_cast<int>(need);
}

// Part height at (x, y) with the extra radius; `start` when the query
// leaves it unset.
float drop_at(float x, float y, float extra, float start) {
  float h = start;
  int status = 0;
  outbzpt(&x, &y, &extra, &h, &status);
  if (status == 1) return start;
  return h;
}

// The landing height: the part height at the target, or z + a when the
// part gives none (|e| > 9999) or a lower one.
float landing_height(float x0, float y0, float z, float a) {
  float e = drop_at(x0, y0, a, OB_NOTHING);
  if (std::fabs(e) > kUndefined || e < z) e = z + a;
  return e;
}

// Raises p to every profile sample after the first along (lx, ly) ->
// (x0, y0).
float raise_over_profile(float p, float lx, float ly, float x0, float y0, float a) {
  std::vector<float>& buf = profile_buffer();
  const int cap = profile_capacity(dist2d(lx, ly, x0, y0));
  if (cap <= 0) return p;
  if (static_cast<int>(buf.size() / 3) < cap) buf.resize(static_cast<size_t>(cap) * 3);
  const int capacity = static_cast<int>(buf.size() / 3);
  float step = 1.0f;
  int count = 0;
  outbprof(&lx, &ly, &x0, &y0, &a, &step, buf.data(), &count, capacity);
  for (int i = 1; i < count; ++i) {
    const float h = buf[static_cast<size_t>(i) * 3 + 2];
    if (h > p) p = h;
  }
  return p;
}

}  // namespace

void write_record_line(NbStream* file, float x, float y, float z, int code) {
  stream_printf(file, "%10.3f%10.3f%10.3f%6d\n", static_cast<double>(x), static_cast<double>(y),
                static_cast<double>(z), code);
}

void write_marker(NbStream* file) {
  write_record_line(file, MARKER_XYZ, MARKER_XYZ, MARKER_XYZ, MOVE_MARKER);
}

void write_link(NbStream* file, float lx, float ly, float lz, float x0, float y0, float z,
                const LinkParams& p, float sx, float sy, int& first_pass, int& first_move) {
  if (first_move == 1 || (x0 == lx && y0 == ly)) lz = z;

  if (first_move == 1) {
    // First approach of the run: from above, straight down onto the target.
    const float e = landing_height(x0, y0, z, p.a);
    const float h0 = e + p.c - p.a;
    write_marker(file);
    write_record_line(file, x0, y0, h0, MOVE_RAPID);
    write_record_line(file, x0, y0, e, MOVE_RAPID);
    write_record_line(file, x0, y0, z, MOVE_APPROACH);
    first_move = 0;
    first_pass = 0;
    return;
  }

  const bool sublevel_start = first_pass == 1;
  if (!sublevel_start && std::fabs(lx - x0) <= kCoincide && std::fabs(ly - y0) <= kCoincide) {
    return;  // the pass starts where the tool stands
  }

  float top = fmax2(z, lz);
  const float d = sublevel_start ? dist2d(sx, sy, x0, y0) : dist2d(lx, ly, x0, y0);
  top = raise_over_profile(top, lx, ly, x0, y0, p.a);
  const float h = top + p.c - p.a;

  if (d > p.d || z > lz) {
    write_record_line(file, lx, ly, h, MOVE_RAPID);
    if (sublevel_start) write_marker(file);
    write_record_line(file, x0, y0, h, MOVE_RAPID);
    const float e = landing_height(x0, y0, z, p.a);
    if (z + p.a < h) write_record_line(file, x0, y0, e, MOVE_RAPID);
    write_record_line(file, x0, y0, z, MOVE_APPROACH);
  } else if (sublevel_start) {
    write_marker(file);
    if (z < lz) write_record_line(file, x0, y0, lz, MOVE_CUT);
    write_record_line(file, x0, y0, z, MOVE_CUT);
  } else {
    write_record_line(file, lx, ly, lz, MOVE_CUT);
    write_record_line(file, x0, y0, z, MOVE_CUT);
  }
  first_pass = 0;
}
