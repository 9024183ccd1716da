// String, path, file and directory routines of the windowed programs, and
// the text table.
#include "gui/common/strtable.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/forfile.h"
#include "gui/common/txtaccess.h"
#include "platform/platform.h"

namespace {

// Transfer size of FileCopy and CopyRange, in bytes.
constexpr std::size_t kBlock = 2048;

// These four strings hold the text behind the returned pointers. A result lasts only until the
// next call that fills the same string, so a caller who needs two results at once must copy the
// first. UpToChar, FromChar, BeforeChar and AfterChar all share g_sub.
std::string g_sub;    // SubString and the routines built on it
std::string g_tilde;  // TildeName
std::string g_part;   // PathPart
std::string g_line;   // ReadLine

int system_rename(const char* from, const char* to) { return std::rename(from, to); }
// FileMove renames through this pointer, which strtable_set_rename can replace.
strtable_rename_fn g_rename = system_rename;

// The path with one trailing '/' dropped; "/" stays "/".
std::string drop_trailing_separator(const char* path) {
  // Just one separator goes: "a//" becomes "a/". The path must not be null.
  std::string p(path);
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool is_regular(const char* path) {
  // stat follows symbolic links, so a link to a regular file counts as one, while a device or a
  // directory does not.
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool has_wildcard(const char* name) { return std::strpbrk(name, "?*") != nullptr; }

// A listing pattern with "*.*" as its last component made "*": every entry,
// as the original platform's search saw it.
std::string listing_pattern(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (pattern.compare(start, std::string::npos, "*.*") == 0) return pattern.substr(0, start) + "*";
  return pattern;
}

}  // namespace

// ---- strings ---------------------------------------------------------------

const char* SubString(const char* text, int a, int b) {
  // Both ends are inclusive, -1 stands for the last character, and reversed ends are swapped:
  // "abcdef" with 4 and 1 gives "bcde". An end outside the text gives null instead of a shortened
  // result.
  if (!text || !*text) return nullptr;
  const long len = static_cast<long>(std::strlen(text));
  long from = a == -1 ? len - 1 : a;
  long to = b == -1 ? len - 1 : b;
  if (from < 0 || to < 0 || from >= len || to >= len) return nullptr;
  if (from > to) std::swap(from, to);
  g_sub.assign(text + from, static_cast<size_t>(to - from + 1));
  return g_sub.c_str();
}

int CharPosition(const char* text, char c, int n) {
  // n counts from 1, and zero or less asks for the last occurrence: in "a/b/c" the second '/' is
  // at 3, and so is the last. A null character is refused because strrchr would find the
  // terminator.
  if (!text || c == '\0') return -1;
  if (n <= 0) {
    const char* p = std::strrchr(text, c);
    return p ? static_cast<int>(p - text) : -1;
  }
  int seen = 0;
  for (const char* p = text; *p; ++p)
    if (*p == c && ++seen == n) return static_cast<int>(p - text);
  return -1;
}

const char* UpToChar(const char* text, char c, int n) {
  // The character itself is kept: "a/b/c" up to the first '/' gives "a/".
  int pos = CharPosition(text, c, n);
  return pos < 0 ? nullptr : SubString(text, 0, pos);
}

const char* FromChar(const char* text, char c, int n) {
  int pos = CharPosition(text, c, n);
  return pos < 0 ? nullptr : SubString(text, pos, -1);
}

const char* BeforeChar(const char* text, char c, int n) {
  // Position 0 must be caught here as well: nothing precedes it, and pos - 1 would be -1, which
  // SubString takes as the last character.
  int pos = CharPosition(text, c, n);
  return pos <= 0 ? nullptr : SubString(text, 0, pos - 1);
}

const char* AfterChar(const char* text, char c, int n) {
  // When the character ends the text, pos + 1 equals the length and SubString answers null, so
  // "dir/" has nothing after its '/'.
  int pos = CharPosition(text, c, n);
  return pos < 0 ? nullptr : SubString(text, pos + 1, -1);
}

char* CopyBounded(char* buffer, const char* text, std::size_t size) {
  if (!buffer || size == 0) return buffer;
  // The whole buffer is cleared first and at most size - 1 characters are copied, so the result is
  // terminated even when cut: size 8 keeps 7 characters.
  std::memset(buffer, 0, size);
  if (text) std::strncpy(buffer, text, size - 1);
  return buffer;
}

std::string& ReplaceAll(std::string& target, const char* source, const char* pattern,
                        const char* replacement) {
  // The target is emptied before the source is read, so the source must not point into the target.
  target.clear();
  if (!source) return target;
  // An empty pattern would match at every position without moving p on, and the loop would never
  // end.
  if (!pattern || !*pattern) return target.assign(source);
  const size_t plen = std::strlen(pattern);
  const char* rep = replacement ? replacement : "";
  const char* p = source;
  while (const char* hit = std::strstr(p, pattern)) {
    target.append(p, static_cast<size_t>(hit - p));
    target.append(rep);
    // The search goes on behind the match in the source, so inserted text is never searched again:
    // "aaa" with "aa" replaced by "b" gives "ba".
    p = hit + plen;
  }
  target.append(p);
  return target;
}

char LastChar(const char* text) {
  if (!text || !*text) return 0;
  return text[std::strlen(text) - 1];
}

char SetLastChar(char* text, char c) {
  // An empty text has no last character and stays unchanged, yet c is still returned.
  if (!text) return 0;
  if (*text) text[std::strlen(text) - 1] = c;
  return c;
}

char* ToUpper(char* text) {
  // Works in place and changes only a to z, whatever the locale; accented letters and multibyte
  // characters keep their bytes.
  if (!text) return text;
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return text;
}

int CompareNoCase(const char* a, const char* b) {
  // A null text compares as an empty one. The order is that of the upper case forms, so '_' sorts
  // after the letters A to Z.
  std::string x(a ? a : ""), y(b ? b : "");
  ToUpper(x.data());
  ToUpper(y.data());
  return std::strcmp(x.c_str(), y.c_str());
}

const char* FindNoCase(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  std::string t(text), p(pattern);
  ToUpper(t.data());
  ToUpper(p.data());
  // ToUpper keeps the length, so an offset found in the copy is valid in the caller's text. An
  // empty pattern matches at the start.
  size_t at = t.find(p);
  return at == std::string::npos ? nullptr : text + at;
}

const char* ValueOf(const char* text) {
  if (!text) return nullptr;
  const char* sign = std::strchr(text, '=');
  // A ':' counts only when the text has no '=' at all: "a:b=c" yields "c". The result points into
  // the caller's text, with trailing blanks kept.
  if (!sign) sign = std::strchr(text, ':');
  if (!sign) return nullptr;
  const char* v = sign + 1;
  while (*v && std::isspace(static_cast<unsigned char>(*v))) ++v;
  return v;
}

bool IsDigits(const char* text) {
  // An empty text passes, here and in IsHexDigits, since no character fails the test; callers that
  // need a number must check for emptiness themselves.
  if (!text) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

bool IsHexDigits(const char* text) {
  if (!text) return false;
  for (const char* p = text; *p; ++p)
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// ---- files -----------------------------------------------------------------

int ErrnoToCode(int err) {
  switch (err) {
    case EPERM: return STR_NOTPERM;
    case ENOENT: case EEXIST: case ENAMETOOLONG: return STR_NONAME;
    case EACCES: return STR_DENIED;
    case ENODEV: return STR_NODEVICE;
    case ENOTDIR: case EISDIR: return STR_KIND;
    case ENFILE: case EMFILE: case EFBIG: case ENOSPC: return STR_NOROOM;
    default: return STR_OTHER;
  }
}

std::FILE* OpenFile(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  return std::fopen(name, mode);
}

const char* TildeName(const char* path) {
  g_tilde.clear();
  if (!path) return g_tilde.c_str();
  // The dot belongs to the extension and is what the tilde replaces: "dir/part.txt" becomes
  // "dir/part~txt", and "part" becomes "part~".
  PathParts parts;
  parts.path = path;
  if (SplitPath(parts) != 0) return g_tilde.c_str();
  if (parts.extension.empty()) parts.extension = "~";
  else parts.extension[0] = '~';
  JoinPath(parts);
  g_tilde = parts.path;
  return g_tilde.c_str();
}

int FileCopy(const char* source, const char* target) {
  if (!source || IsFile(source) != 0) return STR_NOSOURCE;
  std::FILE* in = std::fopen(source, "rb");
  if (!in) return STR_NOSOURCE;
  std::vector<char> block;
  try {
    block.resize(kBlock);
  } catch (const std::bad_alloc&) {
    std::fclose(in);
    return STR_NOMEM;
  }
  // A copy onto the source itself would truncate it before reading it.
  struct stat from, to;
  // Device and inode are compared rather than names, so another spelling, a symbolic link or a
  // hard link to the source is recognised too. Such a copy ends with STR_NOTARGET.
  bool same = target && ::stat(source, &from) == 0 && ::stat(target, &to) == 0 &&
              from.st_dev == to.st_dev && from.st_ino == to.st_ino;
  std::FILE* out = target && !same ? std::fopen(target, "w+b") : nullptr;
  if (!out) {
    std::fclose(in);
    return STR_NOTARGET;
  }
  int result = STR_OK;
  for (;;) {
    size_t got = std::fread(block.data(), 1, kBlock, in);
    if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) {
      result = STR_NOTARGET;
      break;
    }
    // A short read means end of file or a read error, and only ferror tells them apart.
    if (got < kBlock) {
      if (std::ferror(in)) result = STR_NOSOURCE;
      break;
    }
  }
  std::fclose(in);
  // The close flushes the last block: a failure there is a failed copy.
  if (std::fclose(out) != 0 && result == STR_OK) result = STR_NOTARGET;
  return result;
}

int FileMove(const char* old_name, const char* new_name) {
  if (!old_name || !new_name) return STR_NOTARGET;
  if (g_rename(old_name, new_name) == 0) return STR_OK;
  // EXDEV means that the two names lie on different file systems, where rename cannot work; only
  // then is the move done as a copy and a delete.
  if (errno != EXDEV) return STR_NOTARGET;
  if (FileCopy(old_name, new_name) != STR_OK) {
    // The old file stays; a partial copy is not left under the new name
    // (a device such as /dev/full is never removed).
    if (is_regular(new_name)) ::unlink(new_name);
    return STR_NOTARGET;
  }
  // The old file goes only after FileCopy has reported success, which includes closing the new
  // one.
  FileDelete(old_name);
  return STR_OK;
}

int CopyRange(std::FILE* source, std::FILE* target, long a, long b) {
  if (!source) return STR_NOSOURCE;
  if (!target) return STR_NOTARGET;
  if (a < 0 || (b != -1 && b < a)) return STR_OTHER;
  std::vector<char> block;
  try {
    block.resize(kBlock);
  } catch (const std::bad_alloc&) {
    return STR_NOMEM;
  }
  if (std::fseek(source, a, SEEK_SET) != 0) return STR_NOSOURCE;
  // Both ends are inclusive, so 10 to 19 is 10 bytes. The value -1 means up to the end of the file
  // and is never counted down.
  long left = b == -1 ? -1 : b - a + 1;
  while (left != 0) {
    // A range of 5000 bytes is read as 2048, 2048 and 904. If the file ends inside the range, the
    // copy stops there and still counts as done.
    size_t want = left < 0 || left > static_cast<long>(kBlock) ? kBlock : static_cast<size_t>(left);
    size_t got = std::fread(block.data(), 1, want, source);
    if (got > 0 && std::fwrite(block.data(), 1, got, target) != got) return STR_NOTARGET;
    if (left > 0) left -= static_cast<long>(got);
    if (got < want) {
      if (std::ferror(source)) return STR_NOSOURCE;
      break;
    }
  }
  // The target stays open for the caller, so a flush brings out write errors that a close would
  // otherwise show later.
  return std::fflush(target) == 0 ? STR_OK : STR_NOTARGET;
}

int IsFile(const char* path) {
  if (!path || !*path) return STR_OTHER;
  // Everything that exists and is not a directory counts as a file here, which is wider than
  // is_regular.
  platform::FileStatus st = platform::file_status(path);
  return st.exists && !st.is_dir ? STR_OK : STR_OTHER;
}

int ChangeMode(const char* path, unsigned mode) {
  if (!path || !*path) return STR_NONAME;
  return ::chmod(path, static_cast<mode_t>(mode)) == 0 ? STR_OK : ErrnoToCode(errno);
}

int FileDelete(const char* name) {
  if (!name || !*name) return STR_OK;
  if (!has_wildcard(name)) {
    if (is_regular(name) || (platform::exists(name) && !platform::is_directory(name)))
      ::unlink(name);
    return STR_OK;
  }
  // A pattern removes the matching entries of one directory only; subdirectories are skipped and
  // not entered.
  dirlist* list = dir_list(listing_pattern(name).c_str());
  if (!list) return STR_OK;
  while (const char* entry = dir_next(list)) {
    if (!platform::is_directory(entry)) ::unlink(entry);
  }
  dir_free(list);
  return STR_OK;
}

int MakeDirectory(const char* path) {
  if (!path || !*path) return STR_OTHER;
  // Only the last level is made, so the parent must exist. A directory that is already there gives
  // STR_NOMKDIR.
  std::string p = drop_trailing_separator(path);
  return ::mkdir(p.c_str(), 0777) == 0 ? STR_OK : STR_NOMKDIR;
}

int CanCreateDirectory(const char* path) {
  // The test really makes the directory and removes it again. Removal depends on success, so a
  // directory that existed before is left alone.
  int r = MakeDirectory(path);
  if (r == STR_OK) DeleteDirectory(path);
  return r;
}

int IsDirectory(const char* path) {
  if (!path || !*path) return STR_OTHER;
  return platform::is_directory(drop_trailing_separator(path).c_str()) ? STR_OK : STR_OTHER;
}

int DirectoryNotEmpty(const char* path) {
  // A null or empty path means the current directory. The answer is 1 for any entry besides "."
  // and "..", 0 for none, and an STR_ code when the path cannot be listed.
  std::string p = path && *path ? drop_trailing_separator(path) : std::string(".");
  int kind = IsDirectory(p.c_str());
  if (kind != STR_OK) return kind;
  std::vector<platform::DirEntry> entries;
  if (!platform::list_directory(p.c_str(), entries)) return STR_OTHER;
  for (const platform::DirEntry& e : entries)
    if (e.name != "." && e.name != "..") return 1;
  return 0;
}

char* CurrentDirectory(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = '\0';
  if (!curdir_name(buffer, size)) return buffer;  // empty: unknown or too long
  std::size_t n = std::strlen(buffer);
  if (n > 0 && buffer[n - 1] != '/') {
    // The separator and the terminator both need room: a path of 9 characters fits in 11 bytes but
    // not in 10. The buffer is then emptied, so no cut path is returned.
    if (n + 1 >= size) {
      buffer[0] = '\0';
      return buffer;
    }
    buffer[n] = '/';
    buffer[n + 1] = '\0';
  }
  return buffer;
}

int ChangeDirectory(const char* path) {
  if (!path || !*path) return STR_OTHER;
  std::string p = drop_trailing_separator(path);
  return ::chdir(p.c_str()) == 0 ? STR_OK : ErrnoToCode(errno);
}

int DeleteDirectory(const char* path) {
  std::string p = path && *path ? drop_trailing_separator(path) : std::string(".");
  if (IsDirectory(p.c_str()) != STR_OK) return STR_OTHER;
  FileDelete((p == "/" ? p : p + "/").append("*.*").c_str());
  return ::rmdir(p.c_str()) == 0 ? STR_OK : ErrnoToCode(errno);
}

int SplitPath(PathParts& parts) {
  // The drive stays empty here. The directory keeps its final '/' and the extension its dot, so
  // JoinPath can restore the path by plain joining: "a/b.tar.gz" splits into "a/", "b.tar" and
  // ".gz". A name such as ".profile" is all extension.
  parts.drive.clear();
  parts.directory.clear();
  parts.name.clear();
  parts.extension.clear();
  const std::string& path = parts.path;
  if (path.size() >= static_cast<size_t>(PATH_MAX)) return STR_KIND;
  size_t slash = path.rfind('/');
  std::string rest = slash == std::string::npos ? path : path.substr(slash + 1);
  // NAME_MAX does not count the terminator while PATH_MAX does, hence the different comparisons.
  if (rest.size() > static_cast<size_t>(NAME_MAX)) return STR_NONAME;
  if (slash != std::string::npos) parts.directory = path.substr(0, slash + 1);
  size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    parts.extension = rest.substr(dot);
    rest.resize(dot);
  }
  parts.name = rest;
  return STR_OK;
}

int JoinPath(PathParts& parts) {
  // No separator or dot is inserted, so whoever fills the parts must supply them.
  parts.path = parts.drive + parts.directory + parts.name + parts.extension;
  return STR_OK;
}

const char* PathPart(const char* path, int selector) {
  g_part.clear();
  if (!path) return g_part.c_str();
  PathParts parts;
  parts.path = path;
  if (SplitPath(parts) != STR_OK) return g_part.c_str();
  switch (selector) {
    case 0: g_part = parts.drive; break;
    case 1: g_part = parts.drive + parts.directory; break;
    case 2: g_part = parts.directory; break;
    case 3: g_part = parts.name + parts.extension; break;
    case 4: g_part = parts.name; break;
    case 5: g_part = parts.extension; break;
    default: break;
  }
  return g_part.c_str();
}

const char* ReadLine(std::FILE* file) {
  // Trailing white space goes along with the line end, while leading blanks stay. A blank line and
  // the end of the file both give an empty text; the caller must ask feof to tell them apart.
  g_line.clear();
  if (!file) return g_line.c_str();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    g_line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  while (!g_line.empty() && std::isspace(static_cast<unsigned char>(g_line.back()))) g_line.pop_back();
  return g_line.c_str();
}

int WriteString(std::FILE* file, const char* text) {
  if (!file) return STR_NONAME;
  if (!text) return STR_OTHER;
  return std::fputs(text, file) >= 0 ? STR_OK : ErrnoToCode(errno);
}

int WriteNewline(std::FILE* file) {
  if (!file) return STR_NONAME;
  return std::fputc('\n', file) != EOF ? STR_OK : ErrnoToCode(errno);
}

int WriteLine(std::FILE* file, const char* text) {
  int r = WriteString(file, text);
  return r != STR_OK ? r : WriteNewline(file);
}

strtable_rename_fn strtable_set_rename(strtable_rename_fn fn) {
  // The previous function is returned so that the caller can put it back; null restores the
  // system's rename.
  strtable_rename_fn old = g_rename;
  g_rename = fn ? fn : system_rename;
  return old;
}

// ---- text table ------------------------------------------------------------

bool SameName(const char* a, const char* b) {
  // Two null names are equal, but null and an empty name are not.
  if (!a || !b) return !a && !b;
  return std::strcmp(a, b) == 0;
}

// A constructor cannot return Load's code; until a load works, Lookup answers with the key.
TextTable::TextTable(const char* name) { Load(name); }

void TextTable::SetName(const char* name) {
  // The flag keeps a null name distinct from an empty one, which name_ alone could not do.
  has_name_ = name != nullptr;
  name_ = name ? name : "";
}

int TextTable::Load(const char* name) {
  if (!name || !*name) return STR_NONAME;
  // A name that is already loaded is not read again.
  if (SameName(Name(), name)) return STR_OK;
  std::string wanted = std::string("?TXT/") + name;
  // resolve_name works within this buffer, so PATH_MAX is added as room for the path that replaces
  // the prefix.
  std::vector<char> buf(wanted.size() + PATH_MAX + 1, '\0');
  std::memcpy(buf.data(), wanted.c_str(), wanted.size() + 1);
  resolve_name(buf.data(), static_cast<int>(buf.size()));
  if (IsFile(buf.data()) != STR_OK) return STR_NONAME;
  // The name is remembered only once its load worked: after a failure the
  // next call with the same name tries again instead of answering 0.
  if (load_txtdb(name, "?TXT") != 0) return STR_OTHER;
  SetName(name);
  loaded_ = true;
  return STR_OK;
}

const char* TextTable::Lookup(const char* section, const char* key, bool fallback) const {
  // Before a successful load the key comes back even when fallback is false.
  if (!loaded_) return key;
  const char* value = nullptr;
  if (section && key) {
    int index = txt_section(section);
    value = index < 0 ? nullptr : txt_value_i(index, key);
  }
  // With fallback an empty value counts as missing and the key is returned; without it the caller
  // gets the empty text, or null when there is no entry.
  if ((value && *value) || !fallback) return value;
  return key;
}
