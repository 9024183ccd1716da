// Throughput of the binary data files: a large direct "1R" file (the shape of
// the part model's one-value records) written and read record by record, and
// whole typed records of a sequential file.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/fbcommon.h"
#include "foundation/fbget.h"
#include "foundation/fbopend.h"
#include "foundation/fbopens.h"
#include "foundation/fbput.h"
#include "foundation/fbread.h"
#include "foundation/fbwrite.h"
#include "foundation/rw_seq.h"
#include "tests/support/tempdir.h"

namespace {

int st = 0;

int open_direct(const std::string& p, int mode) {
  int unit = 0;
  fbopend(&unit, p.c_str(), static_cast<int>(p.size()), &mode, "1R", 2, &st);
  return unit;
}

void write_direct(const std::string& p, int n) {
  int u = open_direct(p, 2);
  for (int k = 0; k < n; ++k) {
    float v = static_cast<float>(k);
    fbnew(&u, &st);
    fbputr(&v);
  }
  fbclose(u);
}

void BM_DirectWrite1R(benchmark::State& state) {
  tvrtest::TempDir d("bench-fbfile");
  std::string p = d.file("pts.bas");
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) write_direct(p, n);
  state.SetItemsProcessed(state.iterations() * n);
  fb_close_all();
}

// Reads every record of a direct 1R file: each the next one (fbread) or
// asked by number (fbreadr).
template <bool kByNumber>
void read_direct_1r(benchmark::State& state) {
  tvrtest::TempDir d("bench-fbfile");
  std::string p = d.file("pts.bas");
  int n = static_cast<int>(state.range(0));
  write_direct(p, n);
  for (auto _ : state) {
    int u = open_direct(p, 1);
    float sum = 0, v = 0;
    for (int k = 1; k <= n; ++k) {
      if constexpr (kByNumber)
        fbreadr(&u, &k, &st);
      else
        fbread(&u, &st);
      fbgetr(&v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
    fbclose(u);
  }
  state.SetItemsProcessed(state.iterations() * n);
  fb_close_all();
}

void BM_DirectRead1R(benchmark::State& state) { read_direct_1r<false>(state); }

// Record numbers asked in order: each is the next one, so no seek.
void BM_DirectReadByNumber1R(benchmark::State& state) { read_direct_1r<true>(state); }

void BM_SequentialTypedRecords(benchmark::State& state) {
  tvrtest::TempDir d("bench-fbfile");
  std::string p = d.file("zone.inf");
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int u = 0, mode = 2;
    fbopens(&u, p.c_str(), static_cast<int>(p.size()), &mode, &st);
    for (int k = 0; k < n; ++k) {
      char flag = 'L', c1 = 'A', c2 = 'B';
      float r = static_cast<float>(k);
      fbnew(&u, &st);
      fbputc(&flag, 1);
      fbputc(&c1, 1);
      fbputc(&c2, 1);
      fbputr(&r);
    }
    fbclose(u);
    mode = 1;
    fbopens(&u, p.c_str(), static_cast<int>(p.size()), &mode, &st);
    float sum = 0;
    for (int k = 0; k < n; ++k) {
      char c[3];
      float r = 0;
      fbread(&u, &st);
      fbgetcn(c, 3);
      fbgetr(&r);
      sum += r;
    }
    benchmark::DoNotOptimize(sum);
    fbclose(u);
  }
  state.SetItemsProcessed(state.iterations() * n * 2);
  fb_close_all();
}

}  // namespace

BENCHMARK(BM_DirectWrite1R)->Arg(100000)->Arg(1500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead1R)->Arg(100000)->Arg(1500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectReadByNumber1R)->Arg(1500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialTypedRecords)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
