// zrough end to end on a generated part of about 100,000 facets (a wavy
// surface of 96,800 triangles and 800 wall quads, 100 facets per index
// entry), 50 levels from the wall tops down to the floor's lowest point +
// corner radius + thickness, the lower quarter through the wavy floor. The
// workzone is made once per process by the sample workzone generator; each
// iteration runs the real zrough program as a child (posix_spawn, no shell)
// in it and waits.
//
// Two cases: step-down (item 19) 0, one cut per level, and 0.66, every part
// contour set aside and cut at its sub-levels. The time of an iteration is
// the child's wall time; the counters give its median, the child's peak
// resident memory, what the streams hold and what was written.
//
//   bench_zrough                               both cases, 3 runs each
//   bench_zrough --benchmark_filter=Levels     the peak memory against the level count
//
// Under `perf record -g` the child is followed (perf report --comm zrough).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/fort2c.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/outildat.h"
#include "partdata/reperes.h"
#include "tests/support/files.h"
#include "tests/support/modelwriter.h"
#include "tests/support/progrunner.h"
#include "tests/support/stlpart.h"
#include "tests/support/streamwriter.h"
#include "tests/support/testenv.h"
#include "tests/support/workzonegen.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What the three level streams hold.
struct StreamCount {
  int contours = 0;
  long points = 0;
};

// The generated workzone, made once per process for a level count.
struct Zone {
  TestEnv env{TVR_SOURCE_DIR "/install"};
  workzonegen::Workzone wz;
  int levels = 0;
  double gen_seconds = 0;   // build + write
  StreamCount streams[3];   // part contours, plans, stock
  bool ok = false;
  std::string error;

  explicit Zone(int level_count) : levels(level_count) {
    auto reset = [] {
      libbase_reset();
      outbase_reset();
      bs_reset();
      reperes_reset();
    };
    const std::vector<stlpart::Triangle> tris = stlpart::from_facets(modelwriter::wavy_part(200, 220, 200));
    workzonegen::Options opt;
    opt.levels = level_count;
    opt.sets = {{3, 1}, {4, 5}, {7, 6}, {112, 1}};
    const Clock::time_point t0 = Clock::now();
    reset();
    ok = workzonegen::build(tris, opt, wz, error) && workzonegen::write(tris, wz, opt, error);
    reset();
    gen_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (int s = 0; s < 3; ++s) {
      for (const streamwriter::Record& r : workzonegen::records(wz, static_cast<workzonegen::Stream>(s))) {
        if (r.code == 'c') ++streams[s].contours;
        if (r.code == 'p') ++streams[s].points;
      }
    }
  }

  // Rewrites the tool parameter set with the step-down given.
  bool set_step_down(float s) {
    int nitems = 0, lablen = 0;
    dimpar(&nitems, &lablen);
    std::vector<float> items(static_cast<std::size_t>(nitems), 0.0f);
    std::copy_n(wz.items.begin(), std::min<std::size_t>(items.size(), wz.items.size()), items.begin());
    items[18] = s;
    std::vector<char> labels(static_cast<std::size_t>(nitems) * static_cast<std::size_t>(lablen), ' ');
    return ecrpar(items.data(), labels.data(), lablen) == 0;
  }
};

// One zone at a time: the environment of the process names its directories.
Zone& zone(int levels) {
  static std::unique_ptr<Zone> z;
  if (!z || z->levels != levels) {
    z.reset();
    z = std::make_unique<Zone>(levels);
  }
  return *z;
}

struct Child {
  bool ok = false;
  int exit_code = -1;
  double seconds = 0;
  long max_rss_kb = 0;
};

// Runs the program with no argument in the process's environment, its
// standard output and error into the files given, and waits for it.
Child spawn_and_wait(const std::string& program, const std::string& out, const std::string& err) {
  Child c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  std::fflush(nullptr);
  const Clock::time_point t0 = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return c;
  int status = 0;
  struct rusage ru {};
  while (wait4(pid, &status, 0, &ru) < 0) {
    if (errno != EINTR) return c;
  }
  c.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  c.max_rss_kb = ru.ru_maxrss;
  if (WIFEXITED(status)) {
    c.ok = true;
    c.exit_code = WEXITSTATUS(status);
  }
  return c;
}

// The records of the tool path after its header line, by code.
std::map<int, long> record_codes(const std::string& text) {
  std::map<int, long> codes;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    double x = 0, y = 0, z = 0;
    int code = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %d", &x, &y, &z, &code) == 4) ++codes[code];
  }
  return codes;
}

void run_case(benchmark::State& state, float step_down, int levels) {
  Zone& z = zone(levels);
  if (!z.ok) {
    state.SkipWithError(("workzone not written: " + z.error).c_str());
    return;
  }
  if (!z.set_step_down(step_down)) {
    state.SkipWithError("parameter set not written");
    return;
  }
  const std::string program = tvrtest::program_path("zrough");
  const std::string out = z.env.root_file("zrough.out"), err = z.env.root_file("zrough.err");
  const std::string result = z.env.zone_file("outil1.res");
  std::vector<double> walls;
  long peak_kb = 0;
  for (auto _ : state) {
    const Child c = spawn_and_wait(program, out, err);
    if (!c.ok || c.exit_code != 0) {
      state.SkipWithError(("zrough failed: " + tvrtest::read_file(err)).c_str());
      return;
    }
    state.SetIterationTime(c.seconds);
    walls.push_back(c.seconds);
    peak_kb = std::max(peak_kb, c.max_rss_kb);
  }
  std::sort(walls.begin(), walls.end());
  const std::string bytes = tvrtest::read_file(result);
  const std::map<int, long> codes = record_codes(bytes);
  long records = 0;
  for (const auto& [code, n] : codes) records += n;
  auto count = [&codes](int code) {
    const auto it = codes.find(code);
    return it == codes.end() ? 0.0 : static_cast<double>(it->second);
  };
  state.counters["wall_median_s"] = walls.empty() ? 0.0 : walls[walls.size() / 2];
  state.counters["wall_min_s"] = walls.empty() ? 0.0 : walls.front();
  state.counters["wall_max_s"] = walls.empty() ? 0.0 : walls.back();
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
  state.counters["levels"] = static_cast<double>(z.wz.levels.size());
  state.counters["part_contours"] = z.streams[workzonegen::part_stream].contours;
  state.counters["part_points"] = static_cast<double>(z.streams[workzonegen::part_stream].points);
  state.counters["plans_contours"] = z.streams[workzonegen::plans_stream].contours;
  state.counters["plans_points"] = static_cast<double>(z.streams[workzonegen::plans_stream].points);
  state.counters["stock_contours"] = z.streams[workzonegen::stock_stream].contours;
  state.counters["stock_points"] = static_cast<double>(z.streams[workzonegen::stock_stream].points);
  state.counters["records"] = static_cast<double>(records);
  state.counters["rapid"] = count(-1001);
  state.counters["approach"] = count(-1002);
  state.counters["cutting"] = count(-1003);
  state.counters["markers"] = count(-1004);
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["generator_s"] = z.gen_seconds;
  char label[64];
  std::snprintf(label, sizeof label, "step-down %.2f, %d levels", static_cast<double>(step_down), levels);
  state.SetLabel(label);
}

// The two cases of 50 levels: step-down 0 and 0.66 (args: step-down x 100).
void BM_Zrough(benchmark::State& state) {
  run_case(state, static_cast<float>(state.range(0)) / 100.0f, 50);
}
BENCHMARK(BM_Zrough)->Arg(0)->Arg(66)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peak memory against the level count (args: step-down x 100, levels).
void BM_ZroughLevels(benchmark::State& state) {
  run_case(state, static_cast<float>(state.range(0)) / 100.0f, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ZroughLevels)
    ->Args({0, 25})
    ->Args({66, 25})
    ->Args({0, 100})
    ->Args({66, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
