// Opening a direct binary data file whose records follow a field list.
#pragma once

// Field list: items such as "3I,2R,10C" or "12R" (count 1 to 999, default
// 1, types L C W I R D), separated by blanks and commas; adjacent items of
// one type merge. mode 1 read, 2 recreate, 3 update or create.
void fbopend(int* unit, const char* name, int namelen, const int* mode, const char* fields,
             int fieldslen, int* status);
int fbopend_c(int* unit, const char* name, int mode, const char* fields);

// Compiles a direct field list (len characters) into a descriptor text
// (room for 64 characters), its element table and the record length.
// 0, WF_SYNTAX or WF_TOOLONG (a merged count above 999).
int fb_compile_fields(const char* fields, int len, char* desc, int* desclen, int* reclen);
