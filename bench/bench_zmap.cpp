// Throughput of the Z-map engine on a 200 x 200 mm window at step 0.1
// (2000 x 2000 cells in the window, 6005 x 6005 with the margin): stamps at
// random places and along a path, a 200-pass zig-zag swept as one chain and
// as separate moves, the height queries, save and load, and building a
// large ball. A plain streaming lowering of the same cells gives the
// machine's limit for comparison.
//
// Counters: stamps/s, visits/s (sample points walked by the span routines,
// as the Z-map counts them),
// mm/s of tool path, queries/s, bytes/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "zmap/tool.h"
#include "zmap/zbuf3.h"
#include "zmap/zmap.h"

namespace {

constexpr float kStep = 0.1f;
constexpr float kTop = 50.f;
constexpr double kPi = 3.14159265358979323846;

// The current Z-map, made once, and the three tools of the runs.
struct Setup {
  ZbTool* ball = nullptr;
  ZbTool* torus = nullptr;
  ZbTool* flat = nullptr;
  Setup() {
    zb_create(0, 0, 200, 200, kStep, kTop);
    ball = zb_new_tool(5, 0, 0.1f);
    torus = zb_new_tool(1, 5, 0.1f);
    flat = zb_new_tool(0, 5, 0.1f);
  }
  ZbTool* tool(int k) const { return k == 0 ? ball : k == 1 ? torus : flat; }
};

Setup& setup() {
  static Setup s;
  return s;
}

const char* tool_name(int k) { return k == 0 ? "ball R5" : k == 1 ? "torus 5,1" : "flat 5"; }

// The stamps and the tool height run on a Z-map of their own (the same
// window), whose walk counter gives the visits.
zmap::ZMap& stamp_map() {
  static zmap::ZMap* m = [] {
    auto* z = new zmap::ZMap();
    z->create(0, 0, 200, 200, kStep, kTop, 0);
    return z;
  }();
  return *m;
}

void visit_counters(benchmark::State& state, uint64_t visits) {
  state.counters["stamps/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["visits/s"] =
      benchmark::Counter(static_cast<double>(visits), benchmark::Counter::kIsRate);
  state.counters["visits/stamp"] = static_cast<double>(visits) /
                                   static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_RandomStamps(benchmark::State& state) {
  Setup& s = setup();
  zmap::ZMap& m = stamp_map();
  m.attach_tool(s.tool(static_cast<int>(state.range(0))));
  state.SetLabel(tool_name(static_cast<int>(state.range(0))));
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0, 200);
  float z = kTop;
  const uint64_t v0 = m.visits();
  for (auto _ : state) {
    z -= 0.0001f;
    benchmark::DoNotOptimize(m.stamp(u(rng), u(rng), z));
  }
  visit_counters(state, m.visits() - v0);
}
BENCHMARK(BM_RandomStamps)->Arg(0)->Arg(1)->Arg(2);

void BM_PathStamps(benchmark::State& state) {
  Setup& s = setup();
  zmap::ZMap& m = stamp_map();
  m.attach_tool(s.tool(static_cast<int>(state.range(0))));
  state.SetLabel(tool_name(static_cast<int>(state.range(0))));
  float x = 0, y = 20, z = kTop;
  const uint64_t v0 = m.visits();
  for (auto _ : state) {
    x += 0.1f;  // one step along X, rows 1 mm apart
    if (x > 200) {
      x = 0;
      y += 1;
      if (y > 180) {
        y = 20;
        z -= 0.5f;
      }
    }
    benchmark::DoNotOptimize(m.stamp(x, y, z));
  }
  visit_counters(state, m.visits() - v0);
}
BENCHMARK(BM_PathStamps)->Arg(0)->Arg(1)->Arg(2);

// 200 passes along X over the window, 1 mm apart, joined at alternate ends.
struct ZigZag {
  std::vector<float> x, y, z;
  double length = 0;
  explicit ZigZag(float depth) {
    for (int k = 0; k < 200; ++k) {
      const float yy = 0.5f + static_cast<float>(k);
      const bool fwd = k % 2 == 0;
      x.push_back(fwd ? 0.f : 200.f);
      y.push_back(yy);
      z.push_back(depth);
      x.push_back(fwd ? 200.f : 0.f);
      y.push_back(yy);
      z.push_back(depth);
    }
    for (size_t k = 1; k < x.size(); ++k) length += std::hypot(x[k] - x[k - 1], y[k] - y[k - 1]);
  }
};

void BM_ZigZagPolyline(benchmark::State& state) {
  Setup& s = setup();
  zb_set_tool(s.tool(static_cast<int>(state.range(0))));
  state.SetLabel(tool_name(static_cast<int>(state.range(0))));
  float depth = 40;
  double mm = 0;
  for (auto _ : state) {
    ZigZag p(depth);
    depth -= 0.01f;
    benchmark::DoNotOptimize(zb_polyline(static_cast<int>(p.x.size()), p.x.data(), p.y.data(),
                                         p.z.data()));
    mm += p.length;
  }
  state.counters["mm/s"] = benchmark::Counter(mm, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZigZagPolyline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZigZagMoves(benchmark::State& state) {
  Setup& s = setup();
  zb_set_tool(s.tool(static_cast<int>(state.range(0))));
  state.SetLabel(tool_name(static_cast<int>(state.range(0))));
  float depth = 30;
  double mm = 0;
  for (auto _ : state) {
    ZigZag p(depth);
    depth -= 0.01f;
    for (size_t k = 1; k < p.x.size(); ++k)
      zb_move(p.x[k - 1], p.y[k - 1], p.z[k - 1], p.x[k], p.y[k], p.z[k]);
    mm += p.length;
  }
  state.counters["mm/s"] = benchmark::Counter(mm, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZigZagMoves)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Zmax(benchmark::State& state) {
  setup();
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(0, 200);
  for (auto _ : state) benchmark::DoNotOptimize(zb_zmax(u(rng), u(rng), 5));
  state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Zmax);

void BM_ZmaxSegment(benchmark::State& state) {
  setup();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(10, 190), a(0, 2 * static_cast<float>(kPi));
  for (auto _ : state) {
    const float x = u(rng), y = u(rng), t = a(rng);
    benchmark::DoNotOptimize(zb_zmax_segment(x, y, x + 10 * std::cos(t), y + 10 * std::sin(t), 5));
  }
  state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZmaxSegment);

void BM_ToolZ(benchmark::State& state) {
  Setup& s = setup();
  zb_set_tool(s.tool(static_cast<int>(state.range(0))));
  state.SetLabel(tool_name(static_cast<int>(state.range(0))));
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(0, 200);
  for (auto _ : state) benchmark::DoNotOptimize(zb_tool_z(u(rng), u(rng)));
  state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToolZ)->Arg(0)->Arg(1)->Arg(2);

void BM_Save(benchmark::State& state) {
  setup();
  tvrtest::TempDir dir("bench-zmap");
  const std::string p = dir.file("grid.zb");
  for (auto _ : state) benchmark::DoNotOptimize(zb_save(p.c_str()));
  const double bytes = 49.0 + 8.0 * 6005.0 * 6005.0;
  state.counters["B/s"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate,
                                             benchmark::Counter::kIs1024);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Load(benchmark::State& state) {
  setup();
  tvrtest::TempDir dir("bench-zmap");
  const std::string p = dir.file("grid.zb");
  zb_save(p.c_str());
  for (auto _ : state) {
    // Loading needs a Z-map without grid: one whose creation was refused.
    state.PauseTiming();
    zb_delete();
    zb_create(0, 0, 1e30f, 1e30f, 0.1f, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(zb_load(p.c_str()));
  }
  // Tools are bound again by each benchmark.
  const double bytes = 49.0 + 8.0 * 6005.0 * 6005.0;
  state.counters["B/s"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate,
                                             benchmark::Counter::kIs1024);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildBall50(benchmark::State& state) {
  for (auto _ : state) {
    ZbTool* t = zb_new_tool(50, 0, 0.1f);
    benchmark::DoNotOptimize(t);
    zb_delete_tool(t);
  }
}
BENCHMARK(BM_BuildBall50)->Unit(benchmark::kMillisecond);

// The machine's limit: lowering every cell of a 6005 x 6005 grid of 4-byte
// heights toward a value, streaming.
void BM_StreamingLower(benchmark::State& state) {
  std::vector<float> z(6005u * 6005u, kTop);
  float v = kTop;
  for (auto _ : state) {
    v -= 0.001f;
    for (float& c : z) c = c > v ? v : c;
    benchmark::DoNotOptimize(z.data());
  }
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(z.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamingLower)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
