// Writers of the inputs of parmprep's steps.

#include "tests/support/stepinputs.h"

#include <cstdio>
#include <string>

#include "foundation/zone.h"
#include "numeric/section.h"
#include "partdata/liunite.h"
#include "partdata/outildat.h"
#include "recio/unit.h"
#include "tests/support/files.h"
#include "tests/support/testenv.h"

namespace tvrtest {

namespace {

// Writes the input files of a step, either as text through put_file or through the library's own
// writers. num and point_lines make the text, and tool_file picks the path, so that the side files
// of one tool path differ only in their suffix. The writers of the parameter set and of the zone
// records end by resetting the library's caches, after the new value is stored.
std::string num(float v) {
  char buf[64];
  // Nine significant digits are enough for a finite float to read back as the same value.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::string point_lines(const std::vector<std::array<float, 3>>& points) {
  std::string out;
  for (const auto& p : points) out += " " + num(p[0]) + " " + num(p[1]) + " " + num(p[2]) + "\r\n";
  return out;
}

}  // namespace

std::string tool_file(const TestEnv& env, int n, const std::string& suffix) {
  if (n == 0) return env.tmp_file("outil" + suffix);
  // For n = 30012 the remainder is 12 and the quotient 3, so suffix ".mul" gives "outil12.3.mul".
  std::string name = "outil" + std::to_string(n % 10000);
  if (n / 10000 != 0) name += "." + std::to_string(n / 10000);
  return env.zone_file(name + suffix);
}

bool write_par(const ParValues& values) {
  // ecrparn takes a mutable array, so it works on a copy and the caller's set stays as it was.
  std::array<float, 140> copy = values.v;
  std::string labels(140 * 80, ' ');
  const int n = 0;
  const bool ok = ecrparn(&n, copy.data(), labels.data(), 80) == 0;
  TestEnv::reset_caches();
  return ok;
}

MulFrame mul_translation(float tx, float ty, float tz, std::array<float, 4> window) {
  MulFrame f;
  f.direct[0][3] = tx;
  f.direct[1][3] = ty;
  f.direct[2][3] = tz;
  // Without rotation the inverse is just the negated offset: with tx = 10, a CAD x of 15 becomes
  // 5.
  f.inverse[0][3] = -tx;
  f.inverse[1][3] = -ty;
  f.inverse[2][3] = -tz;
  f.window = window;
  return f;
}

void write_mul(const TestEnv& env, int n, const MulFrame& frame) {
  std::string text = std::to_string(frame.flag) + "\r\n";
  for (const auto* m : {frame.direct, frame.inverse})
    for (int i = 0; i < 4; ++i)
      text += num(m[i][0]) + " " + num(m[i][1]) + " " + num(m[i][2]) + " " + num(m[i][3]) + "\r\n";
  if (frame.has_window) {
    text += num(frame.window[0]) + " " + num(frame.window[1]) + "\r\n";
    text += num(frame.window[2]) + " " + num(frame.window[3]) + "\r\n";
  }
  put_file(tool_file(env, n, ".mul"), text);
}

void write_per(const TestEnv& env, int n, const std::vector<std::array<float, 3>>& points) {
  put_file(tool_file(env, n, ".per"), point_lines(points));
}

void write_niv(const TestEnv& env, int n, const std::vector<std::array<float, 3>>& levels) {
  put_file(tool_file(env, n, ".niv"), point_lines(levels));
}

void write_tool_bin(const TestEnv& env, int n, const std::vector<std::vector<std::array<float, 3>>>& sections) {
  const std::string path = tool_file(env, n, ".bin");
  const int unit = 97, mode = 2;
  int st = 0;
  opnsec(&unit, path.data(), static_cast<int>(path.size()), &mode, &st);
  for (const auto& s : sections) {
    std::vector<float> pts;
    for (const auto& p : s) pts.insert(pts.end(), p.begin(), p.end());
    const int first = 1, last = static_cast<int>(s.size());
    // Points are numbered from 1, so a section without points has no valid range and is skipped,
    // leaving nothing in the file.
    if (last >= 1) ecrsecf(&unit, pts, &first, &last);
  }
  recio::close(unit);
}

void zone_factor(float factor) {
  int n = 0;
  zone_put_ec(&n, &factor);
  TestEnv::reset_caches();
}

void zone_gap(float gap) {
  ecrgap(&gap);
  TestEnv::reset_caches();
}

void zone_stock(const std::string& text) {
  int n = 0;
  const int code = 50;
  zone_put_f(&n, &code, text.data(), static_cast<int>(text.size()));
  TestEnv::reset_caches();
}

}  // namespace tvrtest
