// Common ground of the fuzz harnesses (see fuzzkit.h).
#include "fuzz/fuzzkit.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/environ.h"
#include "foundation/fbcommon.h"
#include "foundation/journal.h"
#include "foundation/zone.h"
#include "partdata/basesurf.h"
#include "partdata/chtexg.h"
#include "partdata/libbase.h"
#include "partdata/litext.h"
#include "partdata/liunite.h"
#include "partdata/outbase.h"
#include "partdata/reperes.h"
#include "platform/platform.h"
#include "recio/unit.h"

namespace fs = std::filesystem;

// Sanitizer runtime entry points; absent (null) in a build without them.
extern "C" {
__attribute__((weak)) void __lsan_ignore_object(const void* p);
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t), void (*free_hook)(const volatile void*));
}

namespace {

// ---- Memory of a guarded block -------------------------------------------
// While a block runs, every live allocation is noted in an open-addressing
// table (no allocation of its own: the hooks run inside malloc). When the
// block ends through an exit, what is still noted was held by the skipped
// frames and is handed to the leak checker as not leaked.

constexpr std::size_t kSlots = std::size_t{1} << 18;
struct Slot {
  std::uintptr_t ptr;  // 0 empty, 1 freed
  std::size_t size;
  unsigned gen;
};
Slot table[kSlots];
std::uint32_t used[kSlots];  // slots taken in this generation
std::size_t nused = 0;
unsigned generation = 1;
bool tracking = false;
bool overflow = false;

std::size_t slot_of(std::uintptr_t p) { return (p >> 4) * 0x9E3779B97F4A7C15ull >> 46; }

void on_malloc(const volatile void* ptr, std::size_t size) {
  if (!tracking || !ptr) return;
  const auto p = reinterpret_cast<std::uintptr_t>(ptr);
  for (std::size_t i = slot_of(p), k = 0; k < kSlots; ++k, i = (i + 1) & (kSlots - 1)) {
    if (table[i].gen != generation) {
      if (nused == kSlots) break;
      used[nused++] = static_cast<std::uint32_t>(i);
      table[i] = {p, size, generation};
      return;
    }
    if (table[i].ptr == 1) {
      table[i].ptr = p;
      table[i].size = size;
      return;
    }
  }
  overflow = true;
}

void on_free(const volatile void* ptr) {
  if (!tracking || !ptr) return;
  const auto p = reinterpret_cast<std::uintptr_t>(ptr);
  for (std::size_t i = slot_of(p), k = 0; k < kSlots; ++k, i = (i + 1) & (kSlots - 1)) {
    if (table[i].gen != generation) return;
    if (table[i].ptr == p) {
      table[i].ptr = 1;
      return;
    }
  }
}

// Bytes handed over so far. They are never released (some may belong to
// the library's state), so a process stops once they pass held_limit.
std::size_t held_bytes = 0;
std::size_t held_limit = std::size_t{768} << 20;  // TVR_FUZZ_HELD_MB overrides

void forgive_live_blocks() {
  for (std::size_t k = 0; k < nused; ++k) {
    const Slot& s = table[used[k]];
    if (s.ptr > 1) {
      if (__lsan_ignore_object) __lsan_ignore_object(reinterpret_cast<void*>(s.ptr));
      held_bytes += s.size;
    }
  }
}

std::size_t inputs_run = 0;
bool exited_in_input = false;  // a guarded block of this input ended through an exit

// The open file descriptors of the process.
std::vector<int> open_fds() {
  std::vector<int> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (const dirent* e = readdir(d)) {
      const int fd = std::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd != own) fds.push_back(fd);
    }
    closedir(d);
  }
  return fds;
}

// Streams that the skipped frames of an exit held open (their FILE objects
// are part of the memory handed over) are closed once the input is over and
// the library has closed its own.
void close_new_fds(const std::vector<int>& before) {
  for (int fd : open_fds())
    if (std::find(before.begin(), before.end(), fd) == before.end()) ::close(fd);
}
std::string note_file;  // TVR_FUZZ_NOTE, taken before any input runs

sigjmp_buf jump;
bool inside = false;
bool exited = false;

// ---- Directories ------------------------------------------------------------

struct Dirs {
  std::string root, zone, tmp, home, conf;
};

const char* const cleared[] = {"TVRLANG",  "TVRUNITS", "TVRNULL",  "TVRDATA", "TVRTMP",
                               "TVRTMPDIR", "TVRCONF", "TXTPATH", "ENVPATH", "CFGPATH",
                               "EXEPATH",  "TVRZONE", "TVRHOME"};

void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void remove_tree_at_exit();

// Waits of the lock files pass in simulated time: a sleep moves the clock on
// instead of waiting, so that a lock that is never released times out at
// once rather than after its real delay.
std::int64_t slept_ms = 0;
void fake_sleep(unsigned ms) { slept_ms += ms; }
std::int64_t fake_now() { return platform::system_seam().now_seconds() + slept_ms / 1000; }

Dirs& dirs() {
  static Dirs* d = [] {
    auto* x = new Dirs;
    std::string tmpl = (fs::temp_directory_path() / "tvrfuzz.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    x->root = tmpl;
    x->zone = x->root + "/zone";
    x->tmp = x->root + "/tmp";
    x->home = x->root + "/home";
    x->conf = x->root + "/conf";
    for (const std::string* p : {&x->zone, &x->tmp, &x->conf}) fs::create_directories(*p);
    fs::create_directories(x->home + "/config");
    fs::create_directories(x->home + "/txt");
    write_bytes(x->conf + "/workzone.num", "00000000\n");
    write_bytes(x->home + "/config/environ.cfg",
                "[var]\r\nTVRLANG = en\r\n[path]\r\nENV = $TVRHOME/config\r\nTXT = $TVRHOME/txt\r\n");
    for (const char* name : cleared) unsetenv(name);
    setenv("TVRHOME", x->home.c_str(), 1);
    setenv("TVRZONE", x->zone.c_str(), 1);
    setenv("TVRCONF", x->conf.c_str(), 1);
    setenv("TVRTMPDIR", x->tmp.c_str(), 1);
    std::atexit(remove_tree_at_exit);
    platform::seam().sleep_ms = fake_sleep;
    platform::seam().now_seconds = fake_now;
    if (__sanitizer_install_malloc_and_free_hooks)
      __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    return x;
  }();
  return *d;
}

void remove_tree_at_exit() {
  std::error_code ec;
  fs::remove_all(dirs().root, ec);
}

void empty_dir(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
}

}  // namespace

// Every exit of the library comes here (the harnesses link with
// --wrap=exit): inside a guarded block it ends the block.
extern "C" [[noreturn]] void __real_exit(int code);
extern "C" [[noreturn]] void __wrap_exit(int code) {
  if (inside) {
    inside = false;
    tracking = false;
    exited = true;
    exited_in_input = true;
    if (!overflow) forgive_live_blocks();
    siglongjmp(jump, 1);
  }
  __real_exit(code);
}

namespace fuzzkit {

const std::string& root() { return dirs().root; }
const std::string& zone() { return dirs().zone; }
const std::string& home() { return dirs().home; }
std::string zone_file(std::string_view name) { return dirs().zone + "/" + std::string(name); }

void fresh_zone() {
  Dirs& d = dirs();
  int st = 0;
  FUZZ_GUARDED({
    zone_exit();
    journal_exit();
    memzone_free(&st);
    libbase_reset();
    outbase_reset();
    bs_reset();
    reperes_reset();
    fb_close_all();
    recio::close_all();
  });
  empty_dir(d.zone);
  empty_dir(d.tmp);
  environ_reset_for_tests();
  liunit_reset_for_tests();
  lilabel_reset_for_tests();
  chtext_reset_for_tests();
}

void put(std::string_view name, std::string_view bytes) {
  std::string path = !name.empty() && name[0] == '/' ? std::string(name) : zone_file(name);
  write_bytes(path, bytes);
}

std::string get(std::string_view name) {
  std::string path = !name.empty() && name[0] == '/' ? std::string(name) : zone_file(name);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string_view> split(const std::uint8_t* data, std::size_t size, std::size_t n) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < n) {
    std::size_t at = rest.find(SEP);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + SEP.size());
  }
  parts.push_back(rest);
  while (parts.size() < n) parts.emplace_back();
  return parts;
}

std::string join(const std::vector<std::string>& parts) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) s += SEP;
    s += parts[i];
  }
  return s;
}

sigjmp_buf& guard_point() { return jump; }

void guard_enter() {
  ++generation;
  if (generation == 0) generation = 1;
  nused = 0;
  overflow = false;
  exited = false;
  tracking = true;
  inside = true;
}

void guard_leave() {
  inside = false;
  tracking = false;
}

bool guard_exited() { return exited; }

}  // namespace fuzzkit

// ---- Entry points -------------------------------------------------------------

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* note = std::getenv("TVR_FUZZ_NOTE")) note_file = note;
  if (const char* mb = std::getenv("TVR_FUZZ_HELD_MB"))
    held_limit = static_cast<std::size_t>(std::strtoul(mb, nullptr, 10)) << 20;
  fuzzkit::root();
  // Console output of the library goes nowhere; libFuzzer reports on stderr.
  if (std::FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDOUT_FILENO);
  if (const char* out = std::getenv("TVR_FUZZ_SEEDS")) {
    fuzzkit::Seeds seeds;
    fuzzkit::fresh_zone();
    fuzz_seeds(seeds);
    fs::create_directories(out);
    for (std::size_t i = 0; i < seeds.inputs.size(); ++i)
      write_bytes(std::string(out) + "/seed" + std::to_string(i), seeds.inputs[i]);
    fuzzkit::fresh_zone();
    std::exit(0);
  }
  return 0;
}

// Each input starts from a fresh state and leaves one behind, so that what
// it allocated is released within its own run (what is still held at the
// end is what the leak check looks at).
//
// The memory held by inputs that ended through an exit piles up; past the
// limit the process ends normally (the fuzz run counts as done), and notes
// why in the file TVR_FUZZ_NOTE names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<int> fds = open_fds();
  exited_in_input = false;
  fuzzkit::fresh_zone();
  fuzz_input(data, size);
  fuzzkit::fresh_zone();
  if (exited_in_input) close_new_fds(fds);
  ++inputs_run;
  if (held_bytes > held_limit) {
    if (!note_file.empty()) {
      if (std::FILE* f = std::fopen(note_file.c_str(), "w")) {
        std::fprintf(f, "stopped after %zu inputs: %zu MB held by inputs ended through an exit\n",
                     inputs_run, held_bytes >> 20);
        std::fclose(f);
      }
    }
    // Not exit(): libFuzzer takes an exit inside the target for a finding.
    remove_tree_at_exit();
    std::_Exit(0);
  }
  return 0;
}
