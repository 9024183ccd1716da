// Writers of the inputs that parmprep's steps (and the other numerical
// programs) read, for a TestEnv workzone:
//
//   TestEnv env(TVR_SOURCE_DIR "/install");
//   tvrtest::ParValues par;                 // item k: par[k]; item 1 = 1 (a loaded set)
//   par[2] = 3;                             // tool path 3
//   par[7] = 2.0f;
//   tvrtest::write_par(par);                // $TMP/outil.par
//   tvrtest::write_mul(env, 3, tvrtest::mul_translation(10, 20, 0, {-10, 10, -5, 5}));
//   tvrtest::write_per(env, 3, {{15, 25, 1}});
//   tvrtest::zone_factor(2.0f);             // zone.inf record EC (length factor)
//
// Text files end their lines with CR LF, as the system writes them. Writers
// that go through zone.inf or the parameter set forget the library's
// cached length factor and gap, so that the next read sees them.
#pragma once

#include <array>
#include <string>
#include <vector>

class TestEnv;

namespace tvrtest {

// Name of a side file of tool path n in the workzone: "outil<n mod 10000>"
// (".<n div 10000>" when not 0) and the suffix; n = 0: "$TMP/outil" and the
// suffix.
std::string tool_file(const TestEnv& env, int n, const std::string& suffix);

// The 140 values of a tool parameter set; item 1 starts at 1 (loaded),
// every other item at 0.
struct ParValues {
  std::array<float, 140> v{};
  ParValues() { v[0] = 1.0f; }
  float& operator[](int item) { return v.at(static_cast<size_t>(item) - 1); }
  float operator[](int item) const { return v.at(static_cast<size_t>(item) - 1); }
};
// $TMP/outil.par as it stands (ecrparn, tool path 0: no unit conversion,
// blank labels; item 44 is written as 3.0). False when it cannot be written.
bool write_par(const ParValues& values);

// A view file outil<N>.mul: the flag line, the direct and inverse
// transforms (four lines of four numbers each; line i is column i of the
// matrix, so that a translation stands at the end of the first three
// lines), then line 10 "xmin xmax" and line 11 "ymin ymax".
struct MulFrame {
  int flag = 1;
  float direct[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float inverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::array<float, 4> window{};  // xmin, xmax, ymin, ymax
  bool has_window = true;         // false: the file ends after the transforms
};
// The frame whose origin lies at (tx, ty, tz) of the CAD frame: a CAD point
// p becomes p - t in the calculation frame.
MulFrame mul_translation(float tx, float ty, float tz, std::array<float, 4> window);
void write_mul(const TestEnv& env, int n, const MulFrame& frame);

// outil<N>.per: one record "x y z" per drilling point (CAD frame).
void write_per(const TestEnv& env, int n, const std::vector<std::array<float, 3>>& points);
// outil<N>.niv: one record "a b c" per level.
void write_niv(const TestEnv& env, int n, const std::vector<std::array<float, 3>>& levels);
// outil<N>.bin: a section file of the tool path's points, written with the
// section writers (one separator after each section).
void write_tool_bin(const TestEnv& env, int n, const std::vector<std::vector<std::array<float, 3>>>& sections);

// zone.inf records: EC (the length factor), 31 (the gap, as the library
// writes it), 50 (the stock text: type and Z offset, e.g. "1 12.5").
void zone_factor(float factor);
void zone_gap(float gap);
void zone_stock(const std::string& text);

}  // namespace tvrtest
