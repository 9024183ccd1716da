// Throughput of the record I/O layer: 100 000 records of three reals and an
// integer (the shape of a point file with its code), written and read back
// list-directed and with the format "(3F10.3,I6)".
#include <benchmark/benchmark.h>

#include <string>

#include "recio/recio.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kUnit = 20;

// Built on the first call and reused by every record after it, so constructing the format is not
// paid per record.
const recio::Format& point_format() {
  static const recio::Format f("(3F10.3,I6)");
  return f;
}

template <bool kFormatted>
void write_points(const std::string& p) {
  recio::open(kUnit, p, recio::FileStatus::Replace);
  for (int k = 0; k < kRecords; ++k) {
    // Multiples of 0.125 are exact in a float and in three decimals. The widest value, -12499.875
    // at k = 99999, fills all ten columns of F10.3, so a much larger kRecords would outgrow the
    // field.
    float x = static_cast<float>(k) * 0.125f, y = -x, z = static_cast<float>(k % 1000);
    if constexpr (kFormatted) recio::write(kUnit, point_format()) << x << y << z << k;
    else recio::write(kUnit) << x << y << z << k;
  }
  recio::close(kUnit);
}

template <bool kFormatted>
void BM_Write(benchmark::State& state) {
  tvrtest::TempDir d("bench-recio");
  std::string p = d.file("points.txt");
  for (auto _ : state) write_points<kFormatted>(p);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <bool kFormatted>
void BM_Read(benchmark::State& state) {
  tvrtest::TempDir d("bench-recio");
  std::string p = d.file("points.txt");
  // Written before the timed loop, with the same kFormatted so that the layout matches what the
  // reads expect.
  write_points<kFormatted>(p);
  for (auto _ : state) {
    recio::open(kUnit, p, recio::FileStatus::Old);
    float x, y, z;
    int code;
    // The codes 0 to 99999 add up to 4999950000, too much for 32 bits.
    long long sum = 0;
    for (;;) {
      int st = kFormatted ? (recio::read(kUnit, point_format()) >> x >> y >> z >> code).end()
                          : (recio::read(kUnit) >> x >> y >> z >> code).end();
      // Any status but IO_OK ends the pass, normally the read after the last record; code is added
      // only once the status is known.
      if (st != recio::IO_OK) break;
      sum += code;
    }
    benchmark::DoNotOptimize(sum);
    recio::close(kUnit);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The 100k in these names is plain text and does not follow kRecords.
BENCHMARK_TEMPLATE(BM_Write, false)->Name("ListWrite100k")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Read, false)->Name("ListRead100k")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Write, true)->Name("FormattedWrite100k")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Read, true)->Name("FormattedRead100k")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
