// Lock files: exclusive creation, the owner's id inside, 200 ms polling and
// the 10-second stale rule.
#include "foundation/lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

constexpr int kStaleSeconds = 10;
constexpr int kMineSeconds = 6;
constexpr unsigned kPollMs = 200;

int g_verbose = 0;
lock_callback g_acquire_cb = nullptr;
void* g_acquire_user = nullptr;
lock_callback g_wait_cb = nullptr;
void* g_wait_user = nullptr;
unsigned g_unique = 0;

struct FileId {
  bool ok = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime = 0;
};

FileId file_id(const char* name) {
  FileId id;
  struct stat st;
  if (::stat(name, &st) == 0) {
    id.ok = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mtime = static_cast<std::int64_t>(st.st_mtime);
  }
  return id;
}

// The leading decimal number of a text (0 when it does not start with a
// digit); saturates instead of overflowing.
unsigned long leading_number(const char* text) {
  unsigned long v = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    unsigned d = static_cast<unsigned>(*p - '0');
    if (v > (static_cast<unsigned long>(-1) - d) / 10) return static_cast<unsigned long>(-1);
    v = v * 10 + d;
  }
  return v;
}

// Reads at most max bytes of a lock file into buf (zeroed, max + 1 bytes).
// Returns the bytes read, or -1 when the file cannot be opened.
long read_lock(const char* name, char* buf, size_t max, int* handle = nullptr) {
  std::memset(buf, 0, max + 1);
  int fd = ::open(name, O_RDONLY);
  if (handle) *handle = fd;
  if (fd < 0) return -1;
  ssize_t got = ::read(fd, buf, max);
  ::close(fd);
  return got < 0 ? 0 : static_cast<long>(got);
}

// Removes a lock judged stale, unless it changed in between: the file is
// checked again, moved to a name of our own and checked once more; a file
// that turns out to be a fresh lock is put back. 1 removed, 0 gone already,
// -1 the lock changed (its owner is alive), -2 it cannot be removed.
int remove_stale(const char* name, std::int64_t ref_mtime) {
  FileId before = file_id(name);
  if (!before.ok) return 0;
  if (before.mtime != ref_mtime) return -1;
  std::string aside = std::string(name) + ".stale." + std::to_string(platform::process_id()) +
                      "." + std::to_string(++g_unique);
  if (::rename(name, aside.c_str()) != 0) {
    if (errno == ENOENT) return 0;
    return platform::exists(name) ? -2 : 0;
  }
  FileId moved = file_id(aside.c_str());
  if (!moved.ok || moved.dev != before.dev || moved.ino != before.ino ||
      moved.mtime != before.mtime) {
    // Another process replaced the stale lock meanwhile: give it back.
    if (::link(aside.c_str(), name) == 0 || errno == EEXIST) ::unlink(aside.c_str());
    return -1;
  }
  ::unlink(aside.c_str());
  return 1;
}

// The callback rate rule of the waits: the first pass only records the
// time, later passes call at most once a second. Returns the callback's
// answer (0 when it was not called).
int rate_limited_call(lock_callback cb, void* user, const char* name, std::int64_t& last_call,
                      int elapsed) {
  if (!cb) return 0;
  std::int64_t now = platform::now_seconds();
  if (last_call == 0) {
    last_call = now;
    return 0;
  }
  if (now - last_call >= 1) {
    last_call = now;
    return cb(user, name, elapsed);
  }
  return 0;
}

}  // namespace

int lock_create(const char* name) {
  unsigned long pid = platform::process_id();
  int fd = ::open(name, O_CREAT | O_EXCL | O_RDWR, S_IRUSR | S_IWUSR);
  if (fd >= 0) {
    char text[32];
    int len = std::snprintf(text, sizeof text, "%lu", pid);
    const size_t want = static_cast<size_t>(len) + 1;
    ssize_t put = ::write(fd, text, want);
    int closed = ::close(fd);
    if (put != static_cast<ssize_t>(want) || closed != 0) {
      // A lock without our id (a full disk, a quota) would be taken for a
      // foreign one by everybody, us included, and removed as stale again
      // and again: it is removed at once and counts as not created.
      ::unlink(name);
      return -2;
    }
    return 0;
  }
  if (errno == EEXIST) {
    char buf[20];
    long got = read_lock(name, buf, 19);
    if (got < 0) return -1;
    unsigned long held = got > 0 ? leading_number(buf) : 0;
    return held == pid ? 0 : -1;
  }
  return -2;
}

std::int64_t lock_verify(const char* name, unsigned long pid) {
  FileId id = file_id(name);
  if (!id.ok) {
    if (g_verbose) std::printf("\nstat error : nomfic = %s\n\n", name);
    return 0;
  }
  char buf[257];
  int handle = -1;
  long got = read_lock(name, buf, 256, &handle);
  if (got < 0) {
    if (g_verbose) std::printf("\nopen error : handle = %d , nomfic = %s\n\n", handle, name);
    return 0;
  }
  if (got == 0) {
    if (g_verbose) std::printf("\nread error : nblu = %d\n\n", static_cast<int>(got));
    return 0;
  }
  if (leading_number(buf) != pid) {
    if (g_verbose) std::printf("\nverif error : startpid = %lu , lockpid = %s\n\n", pid, buf);
    return 0;
  }
  return id.mtime;
}

std::int64_t lock_acquire(const char* full_name, int* status) {
  // The whole name is used, however long: a shortened one would lock (and
  // leave behind) another file than the one released.
  std::string name_copy(full_name ? full_name : "");
  const char* name = name_copy.c_str();

  int st = LOCK_TAKEN;
  unsigned long pid = platform::process_id();
  std::int64_t start = platform::now_seconds();
  std::int64_t last_call = 0;
  FileId first = file_id(name);
  std::int64_t ref = first.ok ? first.mtime : 0;
  std::int64_t latest = start;

  for (;;) {
    int r = lock_create(name);
    if (r >= 0) {
      if (lock_verify(name, pid) != 0) {
        FileId mine = file_id(name);
        ref = mine.ok ? mine.mtime : 0;
        break;
      }
      continue;  // replaced in between: try again at once
    }
    if (r == -2) {
      st = LOCK_FAILED;
      break;
    }
    bool go_on = true;
    FileId held = file_id(name);
    if (held.ok) {
      std::int64_t m = held.mtime;
      if (ref == 0) ref = m;
      if (m != ref) {
        if (g_verbose)
          std::printf("[Lock %s] %lld -> %lld\n", name, static_cast<long long>(ref),
                      static_cast<long long>(m));
        ref = m;
        start = latest = platform::now_seconds();
      } else {
        latest = platform::now_seconds();
        if (latest - start >= kStaleSeconds) {
          if (g_verbose)
            std::printf("TIME OUT [Lock %s] (%lld , %lld)\n", name, static_cast<long long>(ref),
                        static_cast<long long>(m));
          // Removed, or gone already: the wait goes on and the next pass
          // creates the lock.
          int rm = remove_stale(name, ref);
          if (rm == 1) {
            st = LOCK_TAKEN_STALE;
          } else if (rm == -2) {
            st = LOCK_FAILED;
            go_on = false;
          } else if (rm == -1) {
            // The lock changed under us: its owner is alive.
            FileId now_held = file_id(name);
            if (now_held.ok) ref = now_held.mtime;
            start = latest = platform::now_seconds();
          }
        }
      }
    }
    if (go_on && g_acquire_cb) {
      if (rate_limited_call(g_acquire_cb, g_acquire_user, name, last_call,
                            static_cast<int>(latest - start)) != 0) {
        st = LOCK_STOPPED;
        go_on = false;
      }
    }
    if (!go_on) break;
    platform::sleep_ms(kPollMs);
  }
  if (g_acquire_cb) g_acquire_cb(g_acquire_user, name, -st);
  if (status) *status = st;
  return ref;
}

int lock_release(const char* name, int* status) {
  int st = 2;
  char buf[257];
  long got = read_lock(name, buf, 256);
  if (got > 0 && leading_number(buf) == platform::process_id()) {
    if (::unlink(name) == 0) st = 1;
  }
  if (status) *status = st;
  return st;
}

int lock_still_mine(const char* name, std::int64_t t) {
  if (t == 0) return 0;
  FileId id = file_id(name);
  if (!id.ok) return 0;
  return (id.mtime - t) < kMineSeconds ? 1 : 0;
}

int wait_gone(const char* name, int* status, int timeout) {
  int st = 0;
  if (timeout < 0) timeout = kStaleSeconds;
  std::int64_t start = platform::now_seconds();
  std::int64_t last_call = 0;
  while (platform::exists(name)) {
    std::int64_t now = platform::now_seconds();
    if (now - start >= timeout) {
      st = 1;
      if (::unlink(name) != 0 && platform::exists(name)) {
        st = 2;
        break;
      }
      continue;
    }
    if (rate_limited_call(g_wait_cb, g_wait_user, name, last_call,
                          static_cast<int>(now - start)) != 0) {
      st = 3;
      break;
    }
    platform::sleep_ms(kPollMs);
  }
  if (g_wait_cb) g_wait_cb(g_wait_user, name, -st);
  if (status) *status = st;
  return st;
}

void lock_set_callback(lock_callback fn, void* user) {
  g_acquire_cb = fn;
  g_acquire_user = fn ? user : nullptr;
}

void waitgone_set_callback(lock_callback fn, void* user) {
  g_wait_cb = fn;
  g_wait_user = fn ? user : nullptr;
}

int lock_verbose(int flag) {
  int old = g_verbose;
  g_verbose = flag != 0;
  return old;
}
