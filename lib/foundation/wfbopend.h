// Opening a direct binary data file by a name that is first expanded and,
// when it names a path list, searched.
#pragma once

void wfbopend(int* unit, const char* name, int namelen, const int* mode, const char* fields,
              int fieldslen, int* status);
int wfbopend_c(int* unit, const char* name, int mode, const char* fields);

// Expands a name and, when the result holds a comma (a path list was
// inserted), searches the name along that list: 0 or WF_UNDEF (passed over)
// with the name in out, else the failure.
#include <string>
int fb_expand_name(const char* name, int namelen, std::string& out);
