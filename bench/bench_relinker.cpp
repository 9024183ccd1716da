// The relinker on a large 3-D contour path: about 45 000 points in 500
// contours (400 rings, 100 open runs) over a generated part of about 100 000
// facets. Each iteration rewrites the input and runs the program as a child
// (the program's tables are filled once per process); the link moves over
// the same part are also measured in-process.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/fichfuns.h"
#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/outilres.h"
#include "recio/recio.h"
#include "relinker/moves.h"
#include "tests/support/files.h"
#include "tests/support/modelwriter.h"
#include "tests/support/pathwriter.h"
#include "tests/support/progrunner.h"
#include "tests/support/testenv.h"

namespace {

using pathwriter::P;
using pathwriter::Rec;

constexpr float kSize = 200.0f;
constexpr int kCells = 224;  // 2 x 224^2 = 100 352 triangles, plus the walls

float surface(float x, float y) { return 10.0f + 3.0f * std::sin(x / 7.0f) * std::cos(y / 5.0f); }

struct Zone {
  TestEnv env{TVR_SOURCE_DIR "/install"};
  std::vector<Rec> recs;
  int points = 0;
  Zone() {
    pathwriter::write_set({{2, 7}, {3, 1}, {4, 0}, {18, 5}, {20, 1}, {36, 0}, {47, 3}});
    pathwriter::write_safety(7, 20);
    bs_reset();
    libbase_reset();
    const std::vector<int> ents = modelwriter::write_entities(1);
    bs_reset();
    modelwriter::write_model(modelwriter::split(modelwriter::wavy_part(kSize, kCells, 20), 100, ents));
    // 400 rings of 89 points (and the closing one) on a 20 x 20 grid, then
    // 100 open runs of 90 points, all riding 1 above the surface.
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 20; ++j) {
        const float cx = 7.5f + 9.25f * static_cast<float>(i), cy = 7.5f + 9.25f * static_cast<float>(j);
        std::vector<P> ring;
        for (int k = 0; k < 89; ++k) {
          const float a = 6.2831853f * static_cast<float>(k) / 89.0f;
          const float x = cx + 4.0f * std::cos(a), y = cy + 4.0f * std::sin(a);
          ring.push_back({x, y, surface(x, y) + 1.0f});
        }
        pathwriter::add_ring(recs, ring, 40.0f);
        points += 90;
      }
    }
    for (int i = 0; i < 100; ++i) {
      std::vector<P> run;
      const float y = 5.0f + 1.9f * static_cast<float>(i);
      for (int k = 0; k < 90; ++k) {
        const float x = 5.0f + 2.0f * static_cast<float>(k);
        run.push_back({x, y, surface(x, y) + 1.0f});
      }
      pathwriter::add_open(recs, run, 40.0f);
      points += 90;
    }
  }
};

Zone& zone() {
  static Zone z;
  return z;
}

void BM_RelinkerRun(benchmark::State& state) {
  Zone& z = zone();
  for (auto _ : state) {
    state.PauseTiming();
    pathwriter::write_path(7, z.recs);
    state.ResumeTiming();
    const tvrtest::RunResult r = tvrtest::run_program(tvrtest::program_path("relinker"), {}, z.env.zone());
    if (r.exit_code != 0 || tvrtest::path_exists(z.env.tmp_file("erreur.tmp")))
      state.SkipWithError("relinker failed");
  }
  state.counters["points"] = z.points;
  state.SetItemsProcessed(state.iterations() * z.points);
}
BENCHMARK(BM_RelinkerRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// link_moves between ring centres 9.25 apart over the wavy part.
void BM_LinkMoves(benchmark::State& state) {
  Zone& z = zone();
  (void)z;
  libbase_reset();
  outbase_reset();
  int du = lunfre(), ru = du + 1, st = 0;
  lipiece(&du, &ru, &st);
  const float rc = 1, r = 0;
  const int n = 7;
  outbini(&rc, &r, &n);
  const std::string name = z.env.tmp_file("bench.res");
  const int unit = lunfre();
  const int zero = 0;
  const float dim = 1;
  crfres(&unit, name.c_str(), static_cast<int>(name.size()), &zero, &dim);
  int i = 0;
  for (auto _ : state) {
    const float x = 7.5f + 9.25f * static_cast<float>(i % 19);
    link_moves(x, 50, surface(x, 50) + 1, x + 9.25f, 50, surface(x + 9.25f, 50) + 1, 25, 1, unit, false);
    ++i;
  }
  recio::close(unit);
}
BENCHMARK(BM_LinkMoves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
