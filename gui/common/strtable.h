// Small string, path, file and directory routines of the windowed programs,
// and TextTable, their translatable texts.
//
// Conventions:
// - Texts are NUL-terminated; an absent text is a null pointer. Routines that
//   are given an absent text answer with their "absent" result, never crash.
// - Results marked "static" live in a buffer of this module that stays valid
//   until the next call of a routine sharing it: SubString, UpToChar,
//   FromChar, BeforeChar and AfterChar share one; TildeName, PathPart and
//   ReadLine have one each. Copy a result before the next call. The buffers
//   grow as needed: no text is cut to a fixed size.
// - File routines return 0 for success and a small positive code for a
//   failure (the STR_* codes below); operating-system errors become codes
//   through ErrnoToCode.
// - Paths use '/'. There is no drive: the drive part of a path is always
//   empty and ':' is an ordinary character. "One trailing separator dropped"
//   never turns "/" into "".
// - The wildcard "*.*" means every entry, names without a dot included.
//
// Typical use (yesnobox, zonelaunch):
//   TextTable texts("yesnobox.txt");
//   std::string shown;
//   ReplaceAll(shown, texts.Lookup("dialog", "question", true), "\\n", "\n");
//   if (IsFile(answer_file) != 0) ...
//   char here[PATH_MAX + 2];
//   CurrentDirectory(here, sizeof here);            // ".../zone1/"
//   std::string parent = PathPart(here, 1);         // directory with its '/'
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// ---- codes -------------------------------------------------------------

constexpr int STR_OK = 0;
constexpr int STR_NOROOM = 3;      // too many open files, no space left, file too large
constexpr int STR_NOTPERM = 4;     // operation not permitted
constexpr int STR_NONAME = 5;      // not found, exists, name too long, no name given
constexpr int STR_KIND = 12;       // not a directory / is a directory; path too long
constexpr int STR_NOMKDIR = 13;    // directory cannot be created
constexpr int STR_NOSOURCE = 15;   // source cannot be opened or is no file
constexpr int STR_NOTARGET = 16;   // target cannot be opened or written; a move failed
constexpr int STR_NODEVICE = 17;   // no such device
constexpr int STR_DENIED = 18;     // access denied
constexpr int STR_NOMEM = 20;      // out of memory
constexpr int STR_OTHER = 23;      // any other failure (missing path, wrong kind, bad range, absent text)

// ---- string routines -----------------------------------------------------

// Characters a to b inclusive (indices from 0, in either order; -1 stands
// for the last character). Absent when the text is absent or empty, or when
// a or b is below -1 or beyond the end. Static (shared buffer).
//   SubString("abc", 2, 0) == "abc", SubString("abc", 1, -1) == "bc"
const char* SubString(const char* text, int a, int b);

// Index of the n-th occurrence of c (n from 1); n <= 0 gives the last one.
// -1 when there is none or the text is absent.
int CharPosition(const char* text, char c, int n);

// Built on CharPosition and SubString (static, shared buffer); absent when
// the occurrence does not exist:
//   UpToChar: the text up to and including the occurrence;
//   FromChar: from the occurrence to the end;
//   BeforeChar: before the occurrence (absent when it is the first character);
//   AfterChar: after the occurrence (absent when it is the last character).
const char* UpToChar(const char* text, char c, int n);
const char* FromChar(const char* text, char c, int n);
const char* BeforeChar(const char* text, char c, int n);
const char* AfterChar(const char* text, char c, int n);

// Fills buffer with size zero bytes and copies at most size - 1 characters
// of text (nothing for an absent text). Returns buffer.
char* CopyBounded(char* buffer, const char* text, std::size_t size);

// target := source with every occurrence of pattern, left to right and not
// overlapping, replaced by replacement. An absent or empty pattern copies
// the source; an absent source gives ""; an absent replacement removes the
// occurrences. Returns target.
std::string& ReplaceAll(std::string& target, const char* source, const char* pattern,
                        const char* replacement);

// The last character; 0 for an absent or empty text.
char LastChar(const char* text);

// Overwrites the last character with c (0 shortens the text by one);
// nothing for an absent or empty text. Returns c (0 for an absent text).
char SetLastChar(char* text, char c);

// Upper-cases the letters a to z in place; returns text.
char* ToUpper(char* text);

// strcmp of upper-cased copies (an absent text counts as "").
int CompareNoCase(const char* a, const char* b);

// The first occurrence of pattern in text, letters compared without case;
// null when there is none or either is absent.
const char* FindNoCase(const char* text, const char* pattern);

// The value after the first '=' or, when there is none, after the first
// ':', white space after the sign skipped; null when there is neither.
// Points into text.   ValueOf("key =  value") == "value"
const char* ValueOf(const char* text);

// True when every character is a decimal (hexadecimal) digit; "" is true,
// an absent text false.
bool IsDigits(const char* text);
bool IsHexDigits(const char* text);

// ---- file routines ---------------------------------------------------------

// The code of an errno value: EPERM 4; ENOENT, EEXIST, ENAMETOOLONG 5;
// EACCES 18; ENODEV 17; ENOTDIR, EISDIR 12; ENFILE, EMFILE, EFBIG, ENOSPC 3;
// anything else (0 included) 23.
int ErrnoToCode(int err);

// fopen of the name with the mode; null on failure or for an absent name.
// Nothing is removed before a "w" mode.
std::FILE* OpenFile(const char* name, const char* mode);

// The path with the '.' of its extension replaced by '~', or '~' appended
// when it has none ("a/b.txt" -> "a/b~txt", "a/b" -> "a/b~"); "" when
// SplitPath refuses the path. Static.
const char* TildeName(const char* path);

// Renames old_name to new_name. When they lie on different file systems
// (EXDEV) the file is copied (FileCopy) and the old one deleted only after
// the copy succeeded. 0, or 16 when the rename or the copy fails; the old
// file is then kept (a partial regular-file copy is removed).
int FileMove(const char* old_name, const char* new_name);

// Copies source to target (created or truncated) in 2048-byte blocks.
// 15 when the source is no existing file or cannot be read, 16 when the
// target cannot be opened (or is the source itself, which would be
// truncated), or a write or its close fails; else 0.
int FileCopy(const char* source, const char* target);

// Copies the bytes a to b inclusive (b = -1: to the end) of the open source
// to the target's current position, the target flushed at the end. 15 no
// source (or it cannot be positioned or read), 16 no target or a failed
// write, 23 when b is below a or a is negative, else 0.
int CopyRange(std::FILE* source, std::FILE* target, long a, long b);

// 0 when the path exists and is no directory, else 23.
int IsFile(const char* path);

// chmod(path, mode): 0 or the code of the error; 5 for an absent name.
int ChangeMode(const char* path, unsigned mode);

// Removes files only (never a directory). A name holding '?' or '*' is a
// pattern (the directory listing's matcher; "*.*" is every entry): every
// file it lists is removed. Always 0.
int FileDelete(const char* name);

// MakeDirectory, and when that worked DeleteDirectory at once; the result
// of MakeDirectory.
int CanCreateDirectory(const char* path);

// 0 when the path (one trailing '/' dropped) is an existing directory; 23
// otherwise, also for an absent or empty path.   IsDirectory("/tmp/") == 0
int IsDirectory(const char* path);

// For a directory (absent or empty: the current one; one trailing '/'
// dropped): 1 when it holds an entry other than "." and "..", 0 when it is
// empty; the code of IsDirectory when it is no directory.
int DirectoryNotEmpty(const char* path);

// Creates the directory (one trailing '/' dropped): 0, 13 when it cannot be
// created, 23 for an absent or empty path.
int MakeDirectory(const char* path);

// The current directory with a '/' at its end, in buffer (size bytes);
// an empty text when it cannot be read or does not fit. Returns buffer.
char* CurrentDirectory(char* buffer, std::size_t size);

// chdir (one trailing '/' dropped): 0, the code of the error, 23 for an
// absent or empty path.
int ChangeDirectory(const char* path);

// Removes the files of the directory (absent or empty: the current one; one
// trailing '/' dropped) with FileDelete and then the directory itself: 0, 23
// when it is no directory, else the code of the error (a subdirectory left
// inside makes the last step fail).
int DeleteDirectory(const char* path);

// A path and its parts. The directory keeps its separators ("/a.b/"), the
// extension its '.' (".gz"); drive is always empty.
struct PathParts {
  std::string path;
  std::string drive;
  std::string directory;
  std::string name;
  std::string extension;
};

// Fills drive, directory, name and extension from path: the directory up to
// and including the last '/', the extension from the last '.' of the rest.
// 0; 12 for a path of PATH_MAX characters or more; 5 for a last component
// longer than NAME_MAX. The parts are empty after a refusal.
//   "/a.b/file" -> "/a.b/", "file", ""      "file.tar.gz" -> "", "file.tar", ".gz"
int SplitPath(PathParts& parts);

// path := drive + directory + name + extension. Returns 0.
int JoinPath(PathParts& parts);

// One part of the path: selector 0 drive (always ""), 1 drive and directory,
// 2 directory, 3 name and extension, 4 name, 5 extension. "" for an absent
// path, a path SplitPath refuses or another selector. Static.
//   PathPart("/data/zone1/", 1) == "/data/zone1/", PathPart("/data/zone1", 1) == "/data/"
const char* PathPart(const char* path, int selector);

// The next line of the file, whatever its length, without its trailing
// white space (line end included); "" at the end of the file or for an
// absent file. Static.
const char* ReadLine(std::FILE* file);

// Write text, "\n", or text and "\n". 5 for an absent file, 23 for an
// absent text, the code of the error when the write fails, else 0.
int WriteString(std::FILE* file, const char* text);
int WriteNewline(std::FILE* file);
int WriteLine(std::FILE* file, const char* text);

// The rename FileMove uses (std::rename at start); tests replace it to meet
// another file system. Returns the previous one; null restores std::rename.
using strtable_rename_fn = int (*)(const char* from, const char* to);
strtable_rename_fn strtable_set_rename(strtable_rename_fn fn);

// ---- text table ---------------------------------------------------------

// True when both names are absent, or both present and equal (with case).
bool SameName(const char* a, const char* b);

// Translatable texts: a message file (sections and KEY = value entries)
// found along the TXT path list and loaded into the process's text
// database (shared by every table of the process), looked up by section and
// key with the key itself as the fallback, so that a program shows
// something sensible without any file.
//
//   TextTable texts("yesnobox.txt");     // a failed load is not an error here
//   const char* yes = texts.Lookup("buttons", "Yes", true);   // "Yes" without a file
class TextTable {
 public:
  // Not loaded, no name; then Load(name), whose result is not kept.
  explicit TextTable(const char* name = nullptr);
  ~TextTable() = default;
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;

  // Loads "?TXT/<name>" into the text database. 0 loaded, or nothing to do
  // (the name of the last load that worked); 5 no name or no such file; 23
  // the file was found but no database could be made. After 5 or 23 the
  // name is not remembered, so the next call with it tries again. A syntax
  // error in the file is fatal (the loader's rule).
  int Load(const char* name);

  // Remembers a copy of name (null: none).
  void SetName(const char* name);
  // The name of the last load that worked, null when none.
  const char* Name() const { return has_name_ ? name_.c_str() : nullptr; }
  bool Loaded() const { return loaded_; }

  // Not loaded: the key. Else the value of key in section when it exists and
  // is not empty; otherwise the key when fallback is set, else the value as
  // found (null or ""). The pointer is valid until the text database next
  // changes (or, for the key, as long as the caller's key).
  const char* Lookup(const char* section, const char* key, bool fallback) const;

 private:
  bool loaded_ = false;
  bool has_name_ = false;
  std::string name_;
};
