// Ten loop levels of offsetloops (child runs of the program) over a square
// region of about 1000 X lines swept by xysweep, and the point sort.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "offsetloops/qsort.h"
#include "recio/unit.h"
#include "tests/support/centrewriters.h"
#include "tests/support/contourrun.h"
#include "tests/support/contourwriters.h"
#include "tests/support/curvewriters.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"
#include "tests/support/zlevelwriters.h"

namespace {

namespace cw = contourwriters;
namespace ow = offsetwriters;
namespace fs = std::filesystem;

// The square 0 .. 10 with a band of 495 gives a solid region of X lines
// from -495 to 505 at step 1. The first level (default mode) is traced once; each iteration
// runs the loop from it.
void BM_LoopTenLevels(benchmark::State& state) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  auto tmp = [&](const char* n) { return env.tmp_file(n); };
  cw::write_opt01(tmp("opt01"), cw::Opt01Form::List1, 1.0f);
  cw::write_opt02(tmp("opt02"), cw::Opt02Form::Fixed3, cw::Opt02{495.0f, 0, 0, 495.0f, 495.0f});
  cw::write_c0(tmp("c0"), {cw::square(0, 0, 10)});
  contourrun::run(TVR_BINARY_DIR "/xysweep");
  curvewriters::write_dmax(tmp("dmax.dat"), 0.015f, 40);
  ow::write_counter(tmp("indice.dat"), 1);
  contourrun::run(TVR_BINARY_DIR "/offsetloops");
  const fs::path keep = env.root_file("keep");
  fs::create_directory(keep);
  for (const char* n : {"c0", "diff1.res", "diff2.res"}) fs::copy_file(tmp(n), keep / n);
  centrewriters::write_surf(tmp("surf"), 0.5f, 2.0f, 0.05f);
  centrewriters::write_fenetre(tmp("fenetre"), -496, 506, -496, 506);
  zlevelwriters::write_ints(tmp("nb_c.tmp"), {11});
  ow::write_marker(tmp("boucle.tmp"));
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(keep / "c0", tmp("c0"), fs::copy_options::overwrite_existing);
    fs::copy_file(keep / "diff1.res", tmp("outil803.res"), fs::copy_options::overwrite_existing);
    fs::copy_file(keep / "diff2.res", tmp("outil804.res"), fs::copy_options::overwrite_existing);
    zlevelwriters::set_run_direction(tmp("outil804.res"), 1.0f);
    ow::write_counter(tmp("indice.dat"), 1);
    ow::write_marker(tmp("nbp"));
    state.ResumeTiming();
    const auto r = contourrun::run(TVR_BINARY_DIR "/offsetloops");
    benchmark::DoNotOptimize(r.exit_code);
  }
}
BENCHMARK(BM_LoopTenLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Triqs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0, 1000);
  std::vector<float> base(3 * static_cast<size_t>(n));
  for (float& v : base) v = u(rng);
  for (auto _ : state) {
    std::vector<float> p = base;
    triqs(p.data(), 1, n, 1);
    benchmark::DoNotOptimize(p.data());
  }
}
BENCHMARK(BM_Triqs)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
