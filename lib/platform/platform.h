// The small layer that stands in for the operating-system services the
// system was written against: process id, sleeping, the clock, file status,
// directory enumeration and creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Process id, sleep and clock pass through one replaceable seam so that
// tests can drive time instead of waiting.
struct Seam {
  unsigned long (*process_id)();
  void (*sleep_ms)(unsigned ms);
  std::int64_t (*now_seconds)();  // seconds on the same scale as file times
};

// The seam in force; tests may overwrite its members and restore them.
Seam& seam();
// The real system implementation of the seam.
const Seam& system_seam();

inline unsigned long process_id() { return seam().process_id(); }
inline void sleep_ms(unsigned ms) { seam().sleep_ms(ms); }
inline std::int64_t now_seconds() { return seam().now_seconds(); }

struct FileStatus {
  bool exists = false;
  bool is_dir = false;
  std::int64_t mtime = 0;  // whole seconds
  std::int64_t size = 0;
};

FileStatus file_status(const char* path);
bool exists(const char* path);
bool is_directory(const char* path);

struct DirEntry {
  std::string name;
  bool is_dir = false;
};

// Every entry of a directory, "." and ".." included, in the order the
// system gives them. False when the directory cannot be searched.
bool list_directory(const char* dir, std::vector<DirEntry>& out);

// Creates one directory. 0 when created, else the errno value.
int make_directory(const char* path);

// The current directory, empty on failure.
std::string current_directory();

// The memory the system reports as available to new allocations, in bytes
// (MemAvailable of /proc/meminfo, else free plus buffer memory); 0 when
// nothing can be read.
std::uint64_t available_memory();

// Storage of n bytes (aligned for align) for a large table that is read at
// random: from 2 MiB on a mapping of its own, aligned to 2 MiB and backed by
// huge pages where the system offers them, so that its reads miss fewer
// address translations (from the heap under the address sanitizer).
// release_large takes the n and align it was given. allocate_large throws
// std::bad_alloc when no storage is left.
void* allocate_large(std::size_t n, std::size_t align);
void release_large(void* p, std::size_t n, std::size_t align);

// A std::vector allocator of such storage.
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocate_large(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, std::size_t n) { release_large(p, n * sizeof(T), alignof(T)); }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace platform
