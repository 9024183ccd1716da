// File search along path lists and name resolution, and by-reference forms
// of the directory services for the numerical modules.
#pragma once

struct dirlist;

// Searches the name held in the blank-padded field name (namelen
// characters) along the list expression (listlen characters): the field
// receives the first existing "dir/name", else the first entry's candidate
// with WF_NOFILE. Status 0, WF_NOFILE, WF_TOOSMALL, WF_TOOLONG or the
// expansion's status.
void search_path(const char* list, char* name, int* status, int listlen, int namelen);

// Resolves, in place, a NUL-terminated name in a buffer of size characters:
// a "?" list reference in a directory component is searched along the list;
// otherwise the name is expanded and must exist. Returns 0, WF_NOFILE,
// WF_NOPATH ("?" in the last component), WF_TOOLONG, WF_TOOSMALL or the
// expansion's status.
int resolve_name(char* name, int size);

// By-reference resolution into a blank-padded field; a "?" in the last
// component is expanded as a path list reference; WF_NOFILE whenever the
// result does not exist (also after an expansion failure), except that a
// result that does not fit the field gives WF_TOOSMALL.
void resolve_name_f(const char* text, int len, char* buffer, int buflen, int* status);

// 0 when the expanded name exists, WF_NOFILE when not; WF_TOOSMALL for a
// name too long to expand, or the expansion's status.
void file_exists_f(const char* text, int len, int* status);

// By-reference directory listings. The handle is a list from dir_list.
void dir_list_f(dirlist** handle, const char* pattern, int* status);
void dir_count_f(dirlist** handle, int* count, int* status);
void dir_next_f(dirlist** handle, char* buffer, int len, int* status);
void dir_free_f(dirlist** handle, int* status);

// The current directory, blank-padded: 0, WF_TOOSMALL or WF_NOMEM.
void curdir_name_f(char* text, int len, int* status);
