// File search along path lists, name resolution, and the by-reference forms
// of the directory services.
#include "foundation/forfile.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/expand.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"

static const char sccs_id[] = "@(#) forfile 1.1 TALVOR";

namespace {

// Longest name or list expression accepted before expansion.
constexpr size_t kMaxName = PATH_MAX;

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Expands and normalises a list expression; the work area grows with it.
int expand_list(std::string_view list, std::string& out) {
  for (size_t size = 2 * kMaxName;; size *= 4) {
    std::vector<char> field(size, ' ');
    if (!list.empty()) std::memcpy(field.data(), list.data(), list.size());
    int st = WF_OK;
    expfile(field.data(), &st, static_cast<int>(size));
    if (st == WF_TOOSMALL && size < (size_t{1} << 22)) continue;
    if (st != WF_OK) return st;
    out = std::string(textfield::trim_controls(std::string_view(field.data(), size)));
    return WF_OK;
  }
}

// Expands and normalises a name of the by-reference services into out:
// WF_TOOSMALL when it is too long to expand, else the expansion's status.
int expand_name(std::string_view name, std::string& out) {
  name = textfield::trim_controls(name);
  if (name.size() >= kMaxName) return WF_TOOSMALL;
  int size = static_cast<int>(kMaxName) + 1;
  std::vector<char> field(static_cast<size_t>(size), ' ');
  std::memcpy(field.data(), name.data(), name.size());
  int st = WF_OK;
  expfile(field.data(), &st, size);
  if (st == WF_OK) out = std::string(textfield::view(field.data(), size));
  return st;
}

// Where a name splits into a list expression and the name to search: the
// position of the separator behind the last directory component holding a
// "?", else npos.
size_t list_split(std::string_view name) {
  size_t end = name.size();
  // The last component is not a directory part.
  size_t k = end;
  while (k > 0 && !is_sep(name[k - 1])) --k;
  if (k == 0) return std::string_view::npos;
  size_t sep = k - 1;  // separator in front of the last component
  while (true) {
    size_t start = sep;
    while (start > 0 && !is_sep(name[start - 1])) --start;
    if (name.substr(start, sep - start).find('?') != std::string_view::npos) return sep;
    if (start == 0) return std::string_view::npos;
    sep = start - 1;
  }
}

// search_path on a field whose text is already in place.
int search_field(std::string_view list, char* field, int len) {
  if (textfield::trim_controls(list).size() > kMaxName) return WF_TOOLONG;
  int st = WF_OK;
  expfile(field, &st, len);
  if (st != WF_OK) return st;
  std::string name(textfield::view(field, len));
  std::string expanded;
  st = expand_list(textfield::trim_controls(list), expanded);
  if (st != WF_OK) return st;
  if (expanded.size() > 80)
    err_tracef("SEARCHING for '%s' in '%80s...'", name.c_str(), expanded.c_str());
  else
    err_tracef("SEARCHING for '%s' in '%s'", name.c_str(), expanded.c_str());

  std::string first;
  bool have_first = false;
  size_t i = 0;
  while (i < expanded.size()) {
    size_t j = expanded.find_first_of(" ,;", i);
    if (j == std::string::npos) j = expanded.size();
    std::string entry = expanded.substr(i, j - i);
    i = j + 1;
    if (entry.empty()) continue;
    if (is_sep(entry.back())) entry.pop_back();
    std::string candidate = entry + "/" + name;
    if (candidate.size() > static_cast<size_t>(len)) return WF_TOOSMALL;
    if (file_exists(candidate.c_str())) {
      err_tracef("  -'%s' -> Exists", candidate.c_str());
      textfield::store(field, len, candidate);
      return WF_OK;
    }
    err_tracef("  -'%s' -> Not found", candidate.c_str());
    if (!have_first) {
      first = candidate;
      have_first = true;
    }
  }
  if (have_first) textfield::store(field, len, first);
  return WF_NOFILE;
}

}  // namespace

void search_path(const char* list, char* name, int* status, int listlen, int namelen) {
  (void)sccs_id;
  if (!name || namelen <= 0) {
    *status = WF_TOOSMALL;
    return;
  }
  *status = search_field(textfield::view(list, listlen), name, namelen);
}

int resolve_name(char* name, int size) {
  if (!name || size <= 0) return WF_TOOSMALL;
  size_t n = strnlen(name, static_cast<size_t>(size));
  if (n >= static_cast<size_t>(size)) return WF_TOOSMALL;
  if (n > kMaxName) return WF_TOOLONG;
  std::string_view text(name, n);
  size_t split = list_split(text);
  if (split != std::string_view::npos) {
    std::string list(text.substr(0, split));
    std::string rest(text.substr(split + 1));
    if (rest.size() >= static_cast<size_t>(size)) return WF_TOOSMALL;
    int len = size - 1;
    std::vector<char> field(static_cast<size_t>(len), ' ');
    std::memcpy(field.data(), rest.data(), rest.size());
    int st = search_field(list, field.data(), len);
    if (st == WF_OK || st == WF_NOFILE) {
      std::string_view out = textfield::view(field.data(), len);
      std::memcpy(name, out.data(), out.size());
      name[out.size()] = '\0';
    }
    return st;
  }
  if (text.find('?') != std::string_view::npos) return WF_NOPATH;
  int st = expfile_c(name, size);
  if (st == WF_OK && !file_exists(name)) return WF_NOFILE;
  return st;
}

void resolve_name_f(const char* text, int len, char* buffer, int buflen, int* status) {
  std::string_view name = textfield::trim_controls(textfield::view(text, len));
  if (name.size() >= kMaxName) {
    *status = WF_TOOLONG;
    return;
  }
  if (!buffer || buflen <= 0) {
    *status = WF_TOOSMALL;
    return;
  }
  // The text may live in the buffer itself.
  std::string copy(name);
  size_t split = list_split(copy);
  if (split != std::string::npos) {
    std::string rest = copy.substr(split + 1);
    if (rest.size() > static_cast<size_t>(buflen)) {
      *status = WF_TOOSMALL;
      return;
    }
    textfield::store(buffer, buflen, rest);
    *status = search_field(std::string_view(copy).substr(0, split), buffer, buflen);
    return;
  }
  expfile_f(copy.data(), static_cast<int>(copy.size()), buffer, buflen, status);
  // A name that does not fit the field stays refused as such; any other
  // result that does not exist is "not found", whatever the expansion said
  // (after a syntax error the field holds the name as it was given).
  if (*status == WF_TOOSMALL) return;
  std::string result(textfield::view(buffer, buflen));
  if (!file_exists(result.c_str())) *status = WF_NOFILE;
}

void file_exists_f(const char* text, int len, int* status) {
  std::string expanded;
  *status = expand_name(textfield::view(text, len), expanded);
  if (*status != WF_OK) return;
  *status = file_exists(expanded.c_str()) ? WF_OK : WF_NOFILE;
}

void dir_list_f(dirlist** handle, const char* pattern, int* status) {
  *handle = nullptr;
  std::string expanded;
  *status = expand_name(pattern ? std::string_view(pattern) : std::string_view(), expanded);
  if (*status != WF_OK) return;
  *handle = dir_list(expanded.c_str());
  if (!*handle) *status = WF_NOMEM;
}

void dir_count_f(dirlist** handle, int* count, int* status) {
  if (!handle || !*handle) {
    *count = 0;
    *status = WF_NOTOPEN;
    return;
  }
  *count = static_cast<int>(dir_count(*handle));
  *status = WF_OK;
}

void dir_next_f(dirlist** handle, char* buffer, int len, int* status) {
  if (!handle || !*handle) {
    *status = WF_NOTOPEN;
    return;
  }
  const char* name = dir_next(*handle);
  if (!name) {
    dir_free(*handle);
    *handle = nullptr;
    if (buffer && len > 0) std::memset(buffer, ' ', static_cast<size_t>(len));
    *status = WF_NOTOPEN;
    return;
  }
  if (!textfield::store(buffer, len, name)) {
    if (buffer && len > 0) std::memset(buffer, ' ', static_cast<size_t>(len));
    *status = WF_TOOSMALL;
    return;
  }
  *status = WF_OK;
}

void dir_free_f(dirlist** handle, int* status) {
  if (!handle || !*handle) {
    *status = WF_NOTOPEN;
    return;
  }
  dir_free(*handle);
  *handle = nullptr;
  *status = WF_OK;
}

void curdir_name_f(char* text, int len, int* status) {
  std::vector<char> buf;
  try {
    buf.resize(static_cast<size_t>(PATH_MAX) + 1);
  } catch (const std::bad_alloc&) {
    *status = WF_NOMEM;
    return;
  }
  if (!curdir_name(buf.data(), buf.size())) {
    *status = WF_NOMEM;
    return;
  }
  *status = textfield::store(text, len, buf.data()) ? WF_OK : WF_TOOSMALL;
}
