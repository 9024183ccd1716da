// mkworkzone: makes a roughing workzone from an STL part, for tests, the
// benchmarks and the sample run.
//
//   mkworkzone --stl FILE [--set K=V]... [--dz D | --levels N] [--cell G]
//              [--margin M] [--no-stock] [--big-endian] [--contour-path]
//
// --contour-path also writes the 3-D contour tool path of the part loops and
// the tool path's safety value, with item 47 = 3 in the parameter set (the
// input of the relinker).
//
// TVRHOME, TVRZONE and TVRTMPDIR name the installation, the workzone and its
// temporary directory. Exit code 0, or 1 with a message on bad input or a
// write failure.

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/expand.h"
#include "tests/support/stlpart.h"
#include "tests/support/workzonegen.h"

namespace {

const char* const usage =
    "usage: mkworkzone --stl FILE [--set K=V]... [--dz D | --levels N] [--cell G] [--margin M]"
    " [--no-stock] [--big-endian] [--contour-path]\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "mkworkzone: %s\n", message.c_str());
  return 1;
}

bool real(const char* text, float& v) {
  const char* end = text + std::strlen(text);
  if (text < end && *text == '+') ++text;
  const auto r = std::from_chars(text, end, v);
  return r.ec == std::errc() && r.ptr == end && text != end && std::isfinite(v);
}

bool whole(const char* text, int& v) {
  const char* end = text + std::strlen(text);
  const auto r = std::from_chars(text, end, v);
  return r.ec == std::errc() && r.ptr == end && text != end;
}

}  // namespace

int main(int argc, char** argv) {
  std::string stl;
  workzonegen::Options opt;
  bool dz_given = false;
  bool contour_path = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--stl") {
      if (!value(v)) return fail("--stl needs a file name\n" + std::string(usage));
      stl = v;
    } else if (a == "--set") {
      if (!value(v)) return fail("--set needs K=V");
      const char* eq = std::strchr(v, '=');
      int k = 0;
      float x = 0;
      if (eq == nullptr || !whole(std::string(v, eq).c_str(), k) || !real(eq + 1, x))
        return fail(std::string("--set ") + v + ": expected K=V (an item number and a number)");
      if (k < 1 || k > 140) return fail(std::string("--set ") + v + ": items are numbered 1 to 140");
      opt.sets.emplace_back(k, x);
    } else if (a == "--dz") {
      if (!value(v) || !real(v, opt.dz) || !(opt.dz > 0)) return fail("--dz needs a distance above 0");
      dz_given = true;
    } else if (a == "--levels") {
      if (!value(v) || !whole(v, opt.levels) || opt.levels < 1) return fail("--levels needs a count of 1 or more");
    } else if (a == "--cell") {
      if (!value(v) || !real(v, opt.cell) || !(opt.cell > 0)) return fail("--cell needs a size above 0");
    } else if (a == "--margin") {
      if (!value(v) || !real(v, opt.margin) || opt.margin < 0) return fail("--margin needs a distance of 0 or more");
    } else if (a == "--no-stock") {
      opt.stock = false;
    } else if (a == "--contour-path") {
      contour_path = true;
    } else if (a == "--big-endian") {
      opt.big_endian = true;
    } else {
      return fail("unknown option " + a + "\n" + usage);
    }
  }
  if (stl.empty()) return fail(std::string("no part given (--stl FILE)\n") + usage);
  if (dz_given && opt.levels > 0) return fail("--dz and --levels exclude each other");

  std::vector<stlpart::Triangle> tris;
  int dropped = 0, line = 0;
  const stlpart::Status st = stlpart::read_file(stl, tris, &dropped, &line);
  if (st != stlpart::Status::ok) {
    std::string m = stl + " " + stlpart::status_text(st);
    if (line > 0) m += " (line " + std::to_string(line) + ")";
    return fail(m);
  }
  if (contour_path) opt.sets.insert(opt.sets.begin(), {47, 3.0f});
  workzonegen::Workzone wz;
  std::string error;
  if (!workzonegen::build(tris, opt, wz, error)) return fail(error);
  if (!workzonegen::write(tris, wz, opt, error)) return fail(error);
  int contours = 0;
  if (contour_path && !workzonegen::write_contour_path(wz, contours, error)) return fail(error);

  std::vector<char> zone(PATH_MAX + 2, '\0');
  std::strcpy(zone.data(), "$TVRZONE");
  expfile_c(zone.data(), static_cast<int>(zone.size()));
  std::printf("%s\n", workzonegen::summary(wz, zone.data()).c_str());
  if (contour_path) std::printf("contour path: %d contours\n", contours);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
