// The tool dropped on the part: point queries and profile queries on a
// generated part of about 100,000 facets (a wavy surface of 96,800
// triangles and 800 wall quads, 100 facets per index entry), for a flat, a
// ball and a torus tool, through the grid (index 1) and by the plain scan of
// every facet (index 0); the first query and the first 300 queries after
// outbini; the loading of the model with the first query; point queries on
// a part 16 times denser.
//
//   bench_outbase --benchmark_filter=Point
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "tests/support/modelwriter.h"
#include "tests/support/testenv.h"

namespace {

constexpr float kSize = 200.0f;

std::string install_dir() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind('/')) + "/../install";
}

// The workzone, made once for the process, and the model loaded in it:
// 1 the part above, 16 the same part 16 times denser (880 x 880 cells of
// the surface, 800 quads a wall) in as many index entries.
bool ready(int density = 1) {
  static TestEnv* env = nullptr;
  static std::vector<int> ents;
  static int loaded = 0;
  if (!env) {
    env = new TestEnv(install_dir());
    ents = modelwriter::write_entities(4);
  }
  if (loaded == density) return true;
  loaded = 0;
  const int k = density == 16 ? 4 : 1;
  const std::vector<modelwriter::Facet> facets = modelwriter::wavy_part(kSize, 220 * k, 200 * k);
  std::vector<modelwriter::Group> groups = modelwriter::split(facets, 100 * k * k, ents, 0.1f);
  // Indices beyond what a single-precision value holds exactly (the dense
  // part has some 20 million values) are written as pairs.
  for (modelwriter::Group& g : groups) g.write_as_pairs = true;
  if (modelwriter::write_model(groups) != 0) return false;
  int du = 0, ru = 0, st = -1;
  lipiece(&du, &ru, &st);
  if (st != 0) return false;
  loaded = density;
  return true;
}

const float kTools[3][2] = {{0.0f, 5.0f}, {5.0f, 0.0f}, {2.0f, 3.0f}};  // flat, ball, torus
const char* const kNames[3] = {"flat", "ball", "torus"};

void setup(benchmark::State& state, int density = 1) {
  if (!ready(density)) {
    state.SkipWithError("model not written");
    return;
  }
  const int n = 1;
  const auto& t = kTools[state.range(0)];
  outbini(&t[0], &t[1], &n);
  outb_use_index(state.range(1) != 0);
  state.SetLabel(std::string(kNames[state.range(0)]) + (state.range(1) ? " grid" : " scan"));
}

void points(benchmark::State& state, int density) {
  setup(state, density);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-10.0f, kSize + 10.0f);
  float extra = 0.0f, h = 0.0f;
  int st = 0;
  {
    // Whatever the first queries build is not timed here.
    for (int i = 0; i < 300; ++i) {
      float x = 1.0f + 0.5f * static_cast<float>(i % 40), y = 1.0f + 0.5f * static_cast<float>(i / 40);
      outbzpt(&x, &y, &extra, &h, &st);
    }
  }
  for (auto _ : state) {
    float x = pos(rng), y = pos(rng);
    outbzpt(&x, &y, &extra, &h, &st);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
  outb_use_index(true);
}

void BM_Point(benchmark::State& state) { points(state, 1); }

// A profile of a segment of length 20 at step 1 (21 samples), the length of
// a link, at a random place and direction.
void random_profile(std::mt19937& rng, std::vector<float>& pts) {
  std::uniform_real_distribution<float> pos(0.0f, kSize), ang(0.0f, 6.2831853f);
  float x1 = pos(rng), y1 = pos(rng), a = ang(rng);
  float x2 = x1 + 20.0f * std::cos(a), y2 = y1 + 20.0f * std::sin(a), step = 1.0f, extra = 0.0f;
  int n = 0;
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, pts.data(), &n, 5000);
}

void BM_Profile(benchmark::State& state) {
  setup(state);
  std::vector<float> pts(5000 * 3);
  {
    // Whatever the first queries build is not timed here.
    std::mt19937 warm(13);
    for (int i = 0; i < 300; ++i) random_profile(warm, pts);
  }
  std::mt19937 rng(11);
  for (auto _ : state) {
    random_profile(rng, pts);
    benchmark::DoNotOptimize(pts.data());
  }
  state.SetItemsProcessed(state.iterations());
  outb_use_index(true);
}

void BM_Load(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("model not written");
    return;
  }
  for (auto _ : state) {
    int du = 0, ru = 0, st = -1;
    lipiece(&du, &ru, &st);
    // The first query builds the grid.
    float x = 1, y = 1, extra = 0, h = 0;
    outbzpt(&x, &y, &extra, &h, &st);
    benchmark::DoNotOptimize(h);
  }
}

// The first query after outbini, with what it builds for the tool.
void BM_FirstQuery(benchmark::State& state) {
  setup(state);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0.0f, kSize);
  const auto& t = kTools[state.range(0)];
  const int n = 1;
  float extra = 0.0f, h = 0.0f;
  int st = 0;
  for (auto _ : state) {
    outbini(&t[0], &t[1], &n);
    float x = pos(rng), y = pos(rng);
    outbzpt(&x, &y, &extra, &h, &st);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
  outb_use_index(true);
}

// The first 300 point queries after outbini, with what they build for the
// tool after a few hundred queries; items are queries.
void BM_FirstQueries(benchmark::State& state) {
  setup(state);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(0.0f, kSize);
  const auto& t = kTools[state.range(0)];
  const int n = 1;
  float extra = 0.0f, h = 0.0f;
  int st = 0;
  for (auto _ : state) {
    outbini(&t[0], &t[1], &n);
    for (int i = 0; i < 300; ++i) {
      float x = pos(rng), y = pos(rng);
      outbzpt(&x, &y, &extra, &h, &st);
    }
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations() * 300);
  outb_use_index(true);
}

// Point queries on the part 16 times denser (about 1.55 million facets).
void BM_PointDense(benchmark::State& state) { points(state, 16); }

void tools(benchmark::internal::Benchmark* b) {
  for (int t = 0; t < 3; ++t) {
    for (int i : {1, 0}) b->Args({t, i});
  }
}

void grid_only(benchmark::internal::Benchmark* b) {
  for (int t = 0; t < 3; ++t) b->Args({t, 1});
}

}  // namespace

BENCHMARK(BM_Point)->Apply(tools)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Profile)->Apply(tools)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstQuery)->Apply(grid_only)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstQueries)->Apply(grid_only)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointDense)->Apply(grid_only)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
