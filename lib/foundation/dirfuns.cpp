#include "foundation/dirfuns.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/malloc.h"
#include "platform/platform.h"

// The list record is a temporary guarded block; its name slots are a second
// one, grown by 50 slots at a time. Each name is an ordinary heap text.
struct dirlist {
  long capacity;
  long count;
  long pos;
  char** names;
};

namespace {

constexpr long kListStep = 50;
int g_digit_runs = 0;

bool is_sep(char c) { return c == '/' || c == '\\'; }

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Pattern elements, so that "##" (a literal "#" in the older matcher) is one
// element.
enum Kind { kChar, kAny, kRun, kOne, kDigits };
struct Elem {
  Kind kind;
  char c;
};

std::vector<Elem> compile(const char* pattern, bool digit_runs) {
  std::vector<Elem> out;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '*') {
      out.push_back({kRun, 0});
    } else if (*p == '?') {
      out.push_back({kOne, 0});
    } else if (digit_runs && *p == '#') {
      if (p[1] == '#') {
        out.push_back({kChar, '#'});
        ++p;
      } else {
        out.push_back({kDigits, 0});
      }
    } else {
      out.push_back({kChar, *p});
    }
  }
  return out;
}

bool same(char a, char b, bool exact) { return a == b || (!exact && upper(a) == upper(b)); }

// Table matching from the end: row[j] tells whether the pattern from the
// current element matches the name from position j. Time is pattern length
// times name length whatever the pattern, memory two rows.
bool match_table(const std::vector<Elem>& pat, const char* name, bool exact) {
  const std::size_t n = std::strlen(name);
  std::vector<char> next(n + 1, 0), cur(n + 1, 0);
  next[n] = 1;  // empty pattern matches only the empty rest
  for (std::size_t i = pat.size(); i-- > 0;) {
    const Elem& e = pat[i];
    cur[n] = (e.kind == kRun) ? next[n] : 0;
    for (std::size_t j = n; j-- > 0;) {
      switch (e.kind) {
        case kRun:
          cur[j] = next[j] || cur[j + 1];
          break;
        case kOne:
          cur[j] = next[j + 1];
          break;
        case kDigits:
          cur[j] = is_digit(name[j]) && (next[j + 1] || cur[j + 1]);
          break;
        case kChar:
        default:
          cur[j] = same(e.c, name[j], exact) && next[j + 1];
          break;
      }
    }
    std::swap(cur, next);
  }
  return next[0] != 0;
}

// The usual matcher: one backtracking point, the last "*" seen, so that a
// failure resumes there one character further. Linear in practice and never
// exponential.
bool match_star(const char* p, const char* s, bool exact) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p && (*p == '?' || same(*p, *s, exact))) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

bool has_wildcard(const char* s) {
  for (; *s; ++s)
    if (*s == '*' || *s == '?' || (g_digit_runs && *s == '#')) return true;
  return false;
}

const char* skip_leading(const char* s) {
  while (*s && static_cast<unsigned char>(*s) <= 32) ++s;
  return s;
}

dirlist* new_list() {
  dirlist* l = static_cast<dirlist*>(Wmalloc(sizeof(dirlist)));
  if (!l) return nullptr;
  l->capacity = 0;
  l->count = 0;
  l->pos = 0;
  l->names = nullptr;
  return l;
}

bool grow(dirlist* l) {
  long cap = l->capacity + kListStep;
  void* p = Wrealloc(l->names, static_cast<std::size_t>(cap) * sizeof(char*));
  if (!p) return false;
  l->names = static_cast<char**>(p);
  for (long i = l->capacity; i < cap; ++i) l->names[i] = nullptr;
  l->capacity = cap;
  return true;
}

bool add_name(dirlist* l, const std::string& name) {
  if (l->count == l->capacity && !grow(l)) return false;
  char* copy = static_cast<char*>(std::malloc(name.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, name.c_str(), name.size() + 1);
  l->names[l->count++] = copy;
  return true;
}

}  // namespace

int wildmatch(const char* pattern, const char* name, int exact) {
  if (!pattern || !name) return 1;
  if (g_digit_runs && std::strchr(pattern, '#'))
    return match_table(compile(pattern, true), name, exact != 0) ? 1 : 0;
  return match_star(pattern, name, exact != 0) ? 1 : 0;
}

int wildmatch_digit_runs(int flag) {
  int old = g_digit_runs;
  g_digit_runs = flag ? 1 : 0;
  return old;
}

dirlist* dir_list(const char* text) {
  dirlist* l = new_list();
  if (!l || !text) return l;
  text = skip_leading(text);
  if (!*text) return l;

  std::string all(text);
  std::string dir = ".";
  std::string pattern = all;
  std::size_t cut = all.rfind('/');
  if (cut != std::string::npos) {
    dir = all.substr(0, cut);
    pattern = all.substr(cut + 1);
  }
  // A leading '/' leaves an empty directory text: the root.
  const std::string search = dir.empty() ? std::string("/") : dir;

  std::vector<platform::DirEntry> entries;
  if (!grow(l) || !platform::list_directory(search.c_str(), entries)) return l;
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (auto& e : entries)
    if (wildmatch(pattern.c_str(), e.name.c_str(), 0)) names.push_back(std::move(e.name));
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (!add_name(l, dir == "." ? n : dir + "/" + n)) break;
  }
  l->pos = 0;
  return l;
}

long dir_count(const dirlist* list) { return list ? list->count : -1; }

const char* dir_next(dirlist* list) {
  if (!list || list->pos >= list->count) return nullptr;
  return list->names[list->pos++];
}

int dir_free(dirlist* list) {
  if (!list) return -1;
  for (long i = 0; i < list->count; ++i) std::free(list->names[i]);
  if (list->names) Wfree(list->names);
  Wfree(list);
  return 0;
}

int file_exists(const char* name) {
  if (!name) return 0;
  name = skip_leading(name);
  if (!*name) return 0;
  const char* last = std::strrchr(name, '/');
  if (!has_wildcard(last ? last + 1 : name)) return platform::exists(name) ? 1 : 0;
  dirlist* l = dir_list(name);
  int found = dir_count(l) > 0 ? 1 : 0;
  dir_free(l);
  return found;
}

char* curdir_name(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return nullptr;
  std::string cwd = platform::current_directory();
  if (cwd.empty() || cwd.size() >= size) {
    buffer[0] = '\0';
    return nullptr;
  }
  std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
  char* last = std::strrchr(buffer, '/');
  return last ? last + 1 : nullptr;
}

int is_dir_plain(const char* path) {
  if (!path || !*path) return 0;
  return platform::is_directory(path) ? 1 : 0;
}

int is_dir(const char* path) {
  if (!path) return 0;
  char buf[PATH_MAX];
  if (!fold_separators(path, buf, sizeof buf)) return 0;
  return is_dir_plain(buf);
}

char* fold_separators(const char* path, char* buffer, std::size_t size) {
  if (!path || !buffer || size == 0) return nullptr;
  std::size_t k = 0;
  for (const char* p = path; *p; ++p) {
    if (is_sep(*p)) {
      if (k > 0 && buffer[k - 1] == '/') continue;
      if (k + 1 >= size) return nullptr;
      buffer[k++] = '/';
    } else {
      if (k + 1 >= size) return nullptr;
      buffer[k++] = *p;
    }
  }
  buffer[k] = '\0';
  return buffer;
}

int make_dir_plain(const char* path) {
  if (!path || !*path) return -1;
  return platform::make_directory(path) == 0 ? 0 : -1;
}

int make_dir(const char* path) {
  char buf[PATH_MAX];
  if (!fold_separators(path, buf, sizeof buf)) return -1;
  return make_dir_plain(buf);
}

int make_dirs(const char* path) {
  char buf[PATH_MAX];
  if (!fold_separators(path, buf, sizeof buf) || !buf[0]) return -1;
  const std::size_t len = std::strlen(buf);
  // Prefixes ending before each separator. The root of an absolute path is
  // never tested or created; a relative path starts with its first name.
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i < len; ++i)
    if (buf[i] == '/') ends.push_back(i);
  std::size_t k = 0;
  for (; k < ends.size(); ++k) {
    std::string prefix(buf, ends[k]);
    if (!is_dir_plain(prefix.c_str())) break;
  }
  // A level that another process creates between our test and our mkdir is
  // as good as one we made ourselves.
  auto make_level = [](const char* dir) {
    return make_dir_plain(dir) == 0 || is_dir_plain(dir) ? 0 : -1;
  };
  for (; k < ends.size(); ++k) {
    std::string prefix(buf, ends[k]);
    if (make_level(prefix.c_str()) != 0) return -1;
  }
  if (is_dir_plain(buf)) return 0;
  return make_level(buf);
}
