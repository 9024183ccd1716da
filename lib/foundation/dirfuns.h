// Directory services of the library: wildcard matching of names, directory
// listings, an existence test, the current directory, the directory test and
// the creation of a directory with its missing parents.
//
// Paths use '/'. Folding turns every run of '/' and '\' into one '/'.
#pragma once

#include <cstddef>

// A directory list: the names kept by dir_list, read one after the other
// with dir_next. The list owns its names; dir_free releases everything.
struct dirlist;

// 1 when name matches pattern: "*" matches any run (also empty), "?" any one
// character, other characters must be equal, ignoring case unless exact is
// nonzero. 1 also when pattern or name is NULL. With the older file-name
// matcher selected (wildmatch_digit_runs), "#" matches a run of one or more
// digits and "##" a literal "#".
int wildmatch(const char* pattern, const char* name, int exact);

// Selects the older file-name matcher with "#" for the whole process (the
// choice of the programs that use it). Returns the previous setting.
int wildmatch_digit_runs(int flag);

// Lists the names of a directory matching the pattern behind the last '/'
// of text (the directory "." when there is none), case ignored. Names are
// sorted by their bytes, "." and ".." included; outside "." each name is
// "directory/entry". Never NULL unless memory is exhausted.
dirlist* dir_list(const char* text);

// Number of names; -1 for NULL.
long dir_count(const dirlist* list);

// The next name, NULL at the end or for NULL.
const char* dir_next(dirlist* list);

// Releases the list and its names: 0, or -1 for NULL.
int dir_free(dirlist* list);

// 1 when the name exists, else 0. A name whose last component holds no
// wildcard is tested with the file status; otherwise dir_list must find it.
int file_exists(const char* name);

// Fills buffer (size bytes) with the current directory and returns its last
// component (behind the last '/'). NULL, with an empty buffer, when it does
// not fit or cannot be obtained.
char* curdir_name(char* buffer, std::size_t size);

// 1 when path (separators folded) is an existing directory, else 0.
int is_dir(const char* path);
// The same without folding.
int is_dir_plain(const char* path);

// Copies path into buffer (size bytes) with every run of '/' and '\'
// replaced by one '/'. Returns buffer, or NULL when it does not fit.
char* fold_separators(const char* path, char* buffer, std::size_t size);

// Creates one directory: 0 when created, -1 otherwise (also when it exists).
int make_dir_plain(const char* path);
// Folds separators, then make_dir_plain.
int make_dir(const char* path);
// Creates the directory and every missing parent: 0 when the directory
// exists at the end, else -1.
int make_dirs(const char* path);
