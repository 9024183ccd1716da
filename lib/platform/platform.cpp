/*
 * Wraps the Linux calls for process data, files, free memory and large storage. Process id, sleep
 * and clock are reached through one mutable table of functions, which starts as a copy of the
 * constant system table. File queries all rest on a single stat call, and the directory listing
 * falls back on it for entries whose type is unclear. Large storage comes from the heap or from a
 * private mapping; the size alone decides which, so a release must repeat the size and alignment
 * of its allocation.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <new>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

unsigned long sys_pid() { return static_cast<unsigned long>(::getpid()); }

void sys_sleep(unsigned ms) {
  // 1500 ms becomes 1 s and 500000000 ns, which keeps the nanoseconds below one second as
  // nanosleep requires.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal ends the sleep early and leaves the remaining time in ts, so the loop sleeps only the
  // rest.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::int64_t sys_now() { return static_cast<std::int64_t>(::time(nullptr)); }

const Seam kSystem{sys_pid, sys_sleep, sys_now};
Seam current = kSystem;

}  // namespace

Seam& seam() { return current; }
const Seam& system_seam() { return kSystem; }

FileStatus file_status(const char* path) {
  FileStatus fs;
  struct stat st;
  // stat follows symbolic links: a link to a directory counts as one, and a dangling link as
  // missing.
  if (path && ::stat(path, &st) == 0) {
    fs.exists = true;
    fs.is_dir = S_ISDIR(st.st_mode);
    fs.mtime = static_cast<std::int64_t>(st.st_mtime);
    fs.size = static_cast<std::int64_t>(st.st_size);
  }
  return fs;
}

bool exists(const char* path) { return file_status(path).exists; }
bool is_directory(const char* path) { return file_status(path).is_dir; }

bool list_directory(const char* dir, std::vector<DirEntry>& out) {
  out.clear();
  DIR* d = ::opendir(dir);
  if (!d) return false;
  std::string base(dir);
  if (!base.empty() && base.back() != '/') base += '/';
  while (dirent* e = ::readdir(d)) {
    DirEntry de;
    de.name = e->d_name;
    if (e->d_type == DT_DIR) {
      de.is_dir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // The entry's type is unknown or a link, so the target is looked up; other entries are
      // spared that call.
      de.is_dir = is_directory((base + de.name).c_str());
    }
    out.push_back(std::move(de));
  }
  ::closedir(d);
  return true;
}

int make_directory(const char* path) {
  // The process umask reduces the mode. A directory that is already there gives EEXIST, not 0.
  if (::mkdir(path, 0777) == 0) return 0;
  return errno;
}

std::string current_directory() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return std::string();
  return std::string(buf);
}

std::uint64_t available_memory() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(f);
    // Without a MemAvailable line the sysinfo figures below are used.
    if (found) return static_cast<std::uint64_t>(kib) * 1024u;
  }
  struct sysinfo si;
  if (::sysinfo(&si) == 0) {
    std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    return (static_cast<std::uint64_t>(si.freeram) + si.bufferram) * unit;
  }
  return 0;
}

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Under the address sanitizer every table comes from the heap, where the
// sanitizer guards its bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnMappings = false;
#else
constexpr bool kOwnMappings = true;
#endif
#else
constexpr bool kOwnMappings = true;
#endif
// Allocation and release both decide by this test: 2097151 bytes come from the heap, 2097152 from
// a mapping.
bool own_mapping(std::size_t n) { return kOwnMappings && n >= kHugePage; }
// n bytes rounded up to whole huge pages.
std::size_t huge_pages_of(std::size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* allocate_large(std::size_t n, std::size_t align) {
  if (!own_mapping(n)) {
    return ::operator new(n, std::align_val_t(std::max(align, alignof(std::max_align_t))));
  }
  // A mapping of its own, not yet touched (memory the heap used before would
  // keep its small pages), cut to whole huge pages on a huge page's bound.
  const std::size_t size = huge_pages_of(n);
  // The extra huge page guarantees a 2 MiB bound with size bytes after it. For n = 3 MiB, size is
  // 4 MiB and 6 MiB are mapped; if base lies 0.5 MiB past a bound, 1.5 MiB are cut in front and
  // 0.5 MiB behind.
  void* m = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  char* base = static_cast<char*>(m);
  char* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) / kHugePage * kHugePage);
  // munmap rejects a zero length, hence the test when base is already aligned.
  if (p > base) munmap(base, static_cast<std::size_t>(p - base));
  const std::size_t tail = static_cast<std::size_t>(base + size + kHugePage - (p + size));
  if (tail > 0) munmap(p + size, tail);
  // Only a hint: without huge pages the storage is the same.
  madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void release_large(void* p, std::size_t n, std::size_t align) {
  if (p == nullptr) return;
  if (!own_mapping(n)) {
    ::operator delete(p, std::align_val_t(std::max(align, alignof(std::max_align_t))));
    return;
  }
  // The cut mapping is exactly this long, so the same rounding of n frees it whole.
  munmap(p, huge_pages_of(n));
}

}  // namespace platform
