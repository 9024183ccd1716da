// zrough: one Z-level roughing calculation for the current tool path of the
// workzone that TVRZONE names. No arguments. Reads the tool parameter set
// and the tool path's side files, the three level streams of $TMP
// (plans.bin, contour.bin, matiere.bin), optionally classifies the outer
// contour of every level, runs the level loop and writes outil<N>.res.
//
// The tool path file is written to a temporary file beside outil<N>.res and
// renamed over it at the normal end; on a failure exit (a stream that
// cannot be opened, a damaged stream, a failed write) the temporary is
// removed and the previous result stays. Exit code 0, or -1 (255).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/replace.h"
#include "zmap/zbuf3.h"
#include "zrough/classify.h"
#include "zrough/geomlist.h"
#include "zrough/levelloop.h"
#include "zrough/levelread.h"
#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"
#include "zrough/roughpar.h"
#include "zrough/settings.h"
#include "zrough/zmapsetup.h"

namespace {

// The temporary of the result while the run has not committed it.
platform::Replacement& pending() {
  static platform::Replacement r;
  return r;
}

void discard_pending() {
  if (!pending().temp.empty()) {
    platform::discard_replacement(pending());
    pending() = platform::Replacement{};
  }
}

[[noreturn]] void fail(const char* format, const std::string& name) {
  std::printf(format, name.c_str());
  std::exit(-1);
}

// Opens a level stream; a name that could not be resolved is reported as
// the stream that cannot be opened.
std::unique_ptr<NbStream> open_level_stream(const std::string& resolved, const char* given) {
  if (resolved.empty()) {
    std::printf("*** Cannot open file %s in mode %s.\n", given, "r+b");
    std::exit(-1);
  }
  return open_stream(resolved.c_str(), "r+b");
}

// The classification pass: one result per level of the contour stream.
std::vector<int> classify_levels(NbStream* contour) {
  EngineSettings& e = engine_settings();
  std::vector<int> islands;
  Level lv;
  float best = 9999.0f;
  int side = 0;
  int counter = 0;
  std::printf("\n");
  for (;;) {
    const int r = read_level(contour, lv);
    if (r == -1) fail("*** Damaged record in file %s.\n", contour->name());
    if (r == 0) break;
    ++counter;
    std::printf("   Classification of external curve : %d ", counter);
    int result = 0;
    if (lv.count() > 0) {
      result = classify_contour(lv.item(0), e.drill_x, e.drill_y, best, lv.z(), side) == 1 ? 1 : 0;
    }
    islands.push_back(result);
    std::printf(result == 1 ? " island \r" : " pocket \r");
    lv.clear();
  }
  std::printf("\n\n");
  return islands;
}

}  // namespace

int main() {
  RoughFiles files;
  int level_flag = 0, tool_shape = 0;
  const int status = read_parameters(files, level_flag, tool_shape);
  EngineSettings& e = engine_settings();
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  if (e.item112 == 1.0f) e.use_zmap = 0;
  if (e.use_zmap == 1) zb_write_res("piece.res");

  // The result goes to a temporary until the run has ended well. The
  // holder is made before the handler is registered, so that it outlives
  // the handler's run at exit.
  (void)pending();
  std::atexit(discard_pending);
  const int fd = files.result.empty() ? -1 : platform::create_replacement(files.result.c_str(), &pending());
  if (fd < 0) {
    std::printf("*** Cannot open file %s in mode %s.\n", files.result.c_str(), "w+");
    std::exit(-1);
  }
  // The stream reopens the temporary by its name.
  close(fd);
  std::unique_ptr<NbStream> result = open_stream(pending().temp.c_str(), "w+");
  stream_printf(result.get(), "%10.3f%10d%10d%6d\n", static_cast<double>(e.radius), 0, 0, 0);

  // A stream name that could not be resolved (a status not 0) is left
  // empty by the set-up; its opening reports it.
  (void)status;
  std::unique_ptr<NbStream> plans = open_level_stream(files.plans, "$TMP/plans.bin");
  std::printf("\n");
  std::unique_ptr<NbStream> contour = open_level_stream(files.contour, "$TMP/contour.bin");
  std::unique_ptr<NbStream> stock = open_level_stream(files.stock, "$TMP/matiere.bin");

  std::vector<int> islands;
  if (e.item112 == 1.0f) {
    islands = classify_levels(contour.get());
    contour = open_level_stream(files.contour, "$TMP/contour.bin");
  }
  e.item112 = 1.0f;

  PassState ps;
  std::string damaged;
  if (machine_levels(result.get(), {plans.get(), contour.get(), stock.get()}, islands, ps,
                     damaged) != 0)
    fail("*** Damaged record in file %s.\n", damaged);

  std::FILE* fp = result->file();
  const bool written = fp != nullptr && std::fflush(fp) == 0 && std::ferror(fp) == 0;
  nbclose(result.get());
  if (!written) fail("*** Cannot write file %s.\n", files.result);
  if (platform::commit_replacement(pending()) != 0) {
    pending() = platform::Replacement{};
    fail("*** Cannot write file %s.\n", files.result);
  }
  pending() = platform::Replacement{};
  nbclose(plans.get());
  nbclose(contour.get());
  nbclose(stock.get());

  zb_delete();
  zmap_delete_engine_tool();
  return 0;
}
