// Files of a tool path: its parameter set outil1.par (read, scaled, written
// back and read again), its view file outil1.mul (the frame loaded scaled,
// the view window), its legacy safety height outil1.zma with the journal
// outil1.inf, and the workzone's axis-system file and rotation table
// transfrm.dat. The input holds these files in that order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/journal.h"
#include "fuzz/fuzzkit.h"
#include "partdata/geometry.h"
#include "partdata/litran.h"
#include "partdata/multvu.h"
#include "partdata/outildat.h"
#include "partdata/reperes.h"
#include "partdata/zsecu.h"

namespace {

constexpr int kItems = 140;
constexpr int kLabel = 40;

void parameters() {
  std::vector<float> values(kItems);
  std::vector<char> labels(static_cast<std::size_t>(kItems) * kLabel, ' ');
  const int n = 1;
  if (liparu(&n, values.data(), labels.data(), kLabel) == 0)
    ecrparu(&n, values.data(), labels.data(), kLabel);
  liparn(&n, values.data(), labels.data(), kLabel);
}

void frames() {
  rep_load_scaled(REP_CALCUL, 2.0, fuzzkit::zone_file("outil1.mul").c_str());
  float p[3] = {1, 2, 3};
  rep_to_calc(REP_CALCUL, p);
  rep_load(REP_FIRST_USER, fuzzkit::zone_file("outil1.mul").c_str());
  rep_load(REP_MACHINE, "MACHINE");
  rep_from_calc(REP_MACHINE, p);
  float w[4] = {};
  const int n = 1;
  limul(&n, &w[0], &w[1], &w[2], &w[3]);
  trload();
  float o[3];
  trdir(&p[0], &p[1], &p[2], &o[0], &o[1], &o[2]);
  trinv(&p[0], &p[1], &p[2], &o[0], &o[1], &o[2]);
  troff();
}

void safety_height() {
  const int unit = 21, n = 1;
  float z = 0;
  int found = 0;
  lizsec(&unit, &n, &z, &found);
}

std::string axis_file_name() {
  std::vector<char> name(4096, '\0');
  wzfile_name(name.data(), WZ_TALVOR_AXIS_SYSTEM, nullptr, static_cast<int>(name.size()));
  return std::string(name.data());
}

const char kFrame[] =
    "  1\r\n1 0 0 10\r\n0 1 0 20\r\n0 0 1 30\r\n0 0 0 1\r\n1 0 0 -10\r\n0 1 0 -20\r\n"
    "0 0 1 -30\r\n0 0 0 1\r\n";

}  // namespace

FUZZ_SEEDS(out) {
  // A parameter set written by the project's writer.
  std::vector<float> values(kItems, 0.0f);
  std::vector<char> labels(static_cast<std::size_t>(kItems) * kLabel, ' ');
  for (int i = 0; i < kItems; ++i) values[static_cast<std::size_t>(i)] = 0.5f * i;
  std::memcpy(labels.data() + kLabel * 2, "tool name", 9);
  const int n = 1;
  ecrparn(&n, values.data(), labels.data(), kLabel);
  const float z = 55.5f;
  int found = 0;
  ecrzma(&n, &z, &found);
  out.add(fuzzkit::join({fuzzkit::get("outil1.par"),
                         std::string(kFrame) + "0 0\r\n100 200\r\n0 0\r\n",
                         fuzzkit::get("outil1.zma"), fuzzkit::get("outil1.inf"), kFrame,
                         "1\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n"}));
}

FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 6);
  const char* names[] = {"outil1.par", "outil1.mul", "outil1.zma", "outil1.inf"};
  for (int i = 0; i < 4; ++i)
    if (!parts[static_cast<std::size_t>(i)].empty()) fuzzkit::put(names[i], parts[static_cast<std::size_t>(i)]);
  if (!parts[4].empty()) fuzzkit::put(axis_file_name(), parts[4]);
  if (!parts[5].empty()) fuzzkit::put("transfrm.dat", parts[5]);
  FUZZ_GUARDED(parameters());
  FUZZ_GUARDED(frames());
  FUZZ_GUARDED(safety_height());
}
