// Both sweeps of xysweep over generated closed contours of about 45 000
// points, and the interval union of a line crossed by many contours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "tests/support/testenv.h"
#include "xysweep/fusint.h"
#include "xysweep/sweep.h"

namespace {

// 30 wavy closed rings of 1500 points each (the first point repeated) over
// a field of 1000 x 600, separated by separator points.
SweepPoints rings() {
  SweepPoints p;
  auto add = [&](float x, float y) {
    p.x.push_back(x);
    p.y.push_back(y);
    if (x < 99990.0f) {
      p.xmin = std::min(p.xmin, x);
      p.xmax = std::max(p.xmax, x);
      p.ymin = std::min(p.ymin, y);
      p.ymax = std::max(p.ymax, y);
    }
  };
  for (int r = 0; r < 30; ++r) {
    const float cx = 100.0f + 160.0f * static_cast<float>(r % 6);
    const float cy = 100.0f + 100.0f * static_cast<float>(r / 6);
    const int n = 1500;
    for (int i = 0; i <= n; ++i) {
      const float a = 6.2831853f * static_cast<float>(i % n) / n;
      const float rad = 45.0f + 8.0f * std::sin(7.0f * a + static_cast<float>(r));
      add(cx + rad * std::cos(a), cy + 0.8f * rad * std::sin(a));
    }
    add(99999.0f, 99999.0f);
  }
  return p;
}

void BM_BothSweeps(benchmark::State& state) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  const SweepPoints pts = rings();
  const float step = static_cast<float>(state.range(0)) / 10.0f;
  const std::string_view d1 = "$TMP/diff1.res", d2 = "$TMP/diff2.res";
  for (auto _ : state) {
    xysweep_sweep(pts, step, 1.0f, true, d1.data(), static_cast<int>(d1.size()), "bug ->ec7");
    xysweep_sweep(pts, step, 1.0f, false, d2.data(), static_cast<int>(d2.size()), "bug->ec7");
  }
  state.counters["points"] = static_cast<double>(pts.x.size());
}
BENCHMARK(BM_BothSweeps)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_UnionOfManyIntervals(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  std::vector<float> l, ends(2 * q);
  for (int i = 0; i < q; ++i) {
    const float x = static_cast<float>((i * 7919) % q);
    l.push_back(x - 0.3f);
    l.push_back(x + 0.3f);
  }
  for (auto _ : state) {
    int m = 0;
    fusint(2 * q, l, m, ends);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_UnionOfManyIntervals)->Arg(100)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
